#pragma once

// Replaces the texts of the program's windows from a language file. It
// collects the texts every window shows (captions, titles, tool tips) as
// lines of key "=" text, the key naming the window, the part of it and
// the property ("TFVellum.actionLogin.Caption"), writes them out for a
// translator, reads a translated file back and puts its texts into the
// windows.
//
// The properties, for the Qt widgets the windows are made of:
//   Title   - a "Title" property of our own components;
//   Caption - a window's title, the text of a label, button, menu item or
//             check box, the title of a group box or menu, a tab's text,
//             or a "Caption" property of our own components;
//   Text    - a "Text" property of our own components (the captions of a
//             header strip, one caret list);
//   Hint    - the tool tip.
// Every named object of a window is collected under that window, however
// deep it sits; a dialog is a window of its own. What a person types or a
// window fills in from the records is not a text of the program: such
// widgets are marked with SetTranslated(widget, false) and never touched.
//
// A text a window sets at run time (a caption that changes with the mode,
// the fixed words of a value) is declared once in the window's
// TOrb_texts, so that it is collected and translated before it is ever
// shown, and the widget showing it is marked as not translated.

#include "common/textfiles.h"

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

class TOrb_Language : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_Language(QObject* parent = nullptr);

    // The texts found in the windows, in collection order.
    QStringList All;
    // The lines of the language file opened last.
    QStringList Translations;
    // The texts the last ApplyTexts found no translation for.
    QStringList UnTranslated;

    // Empties All and collects the texts of every window; always true.
    bool RetrieveTexts();
    // Collects, reads the file (a missing one reads as empty), merges its
    // texts into All and, when asked, applies them. False when the file
    // cannot be read or holds no line of key "=" text (LastError says why).
    bool OpenLanguage(const QString& fileName, bool applyTexts);
    // Puts the translations into the windows; always true.
    bool ApplyTexts();
    // Writes All to the file in the locale encoding.
    bool SaveLanguage(const QString& fileName);
    // Adds the untranslated lines to the translations (once) and writes
    // them to the file. False when nothing is untranslated or writing fails.
    bool AppendUnTranslated(const QString& fileName);

    QString LastError() const { return m_lastError; }
    QString Version() const { return QStringLiteral("1.0"); }

    // Whether the object's texts belong to the program (the default) or are
    // data a window fills in, which no language file may replace. Marked
    // on a window, it is the window's title that is set at run time.
    static void SetTranslated(QObject* object, bool translated);

    // The windows whose texts are collected: by default every top-level
    // window of the application; tests give their own.
    std::function<QList<QWidget*>()> Windows;

private:
    // Calls `visit` for every text property of every named object of the
    // windows: its key, and the object and property to read or write.
    void forEachText(const std::function<void(const QString& key, QObject* object, int property)>& visit) const;

    TextFormat m_format; // of the file opened last, for writing it back
    QString m_lastError;
};

// One text a window sets at run time, collected as
// "<window>.<name>.Caption"; a language applied replaces its Caption.
class TOrb_text : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    TOrb_text(const QString& name, const QString& english, QObject* window);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    QString English() const { return m_english; }

private:
    QString m_english;
    QString m_caption;
};

// The texts one window sets at run time, declared in its constructor:
//     m_texts.add("textNewProject", "New Project");
//     setWindowTitle(m_texts(form.caption));   // the core's English caption
// A text with places (%1, %2, ...) stands for every text the core makes
// of it: add("textFound", "%1 differences found.") translates "2
// differences found." with the 2 kept.
class TOrb_texts
{
public:
    explicit TOrb_texts(QObject* window)
        : m_window(window)
    {
    }
    TOrb_texts& add(const char* name, const QString& english);

    // The text shown for a declared English text. One nobody declared is
    // shown as it is and noted in Undeclared(), which tests read.
    QString operator()(const QString& english) const;
    // The same for a value that may be data as well (a name, a date):
    // passed on as it is when nothing declared matches it.
    QString value(const QString& englishOrData) const;
    // The text declared under `name` (a pattern with %1 and the like).
    QString text(const char* name) const;

    static QStringList Undeclared();

private:
    // The translation of `english`, or a null string when none is declared.
    QString translate(const QString& english) const;

    struct Pattern
    {
        QRegularExpression match;
        QList<int> places; // the place number of each captured part, in order
        TOrb_text* text;
    };

    QObject* m_window;
    QHash<QString, TOrb_text*> m_byEnglish;
    QHash<QString, TOrb_text*> m_byName;
    QList<Pattern> m_patterns;
};
