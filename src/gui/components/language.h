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

#include "common/textfiles.h"

#include <QObject>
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
    // data a window fills in, which no language file may replace.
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
