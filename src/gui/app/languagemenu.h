#pragma once

// The Settings menu's "Language" submenu: "English" and every language
// file found (app/languagefiles.h), the chosen one checked and remembered
// in settings.ini, and "Save untranslated texts" for translators. A
// language is applied to every window at once and again at the next start.

#include "components/language.h"

#include <QObject>

class MainActions;
class QActionGroup;
class QMenu;
class VellumCore;

class LanguageMenu : public QObject
{
    Q_OBJECT

public:
    LanguageMenu(VellumCore& core, MainActions& actions, QMenu* menu, QObject* parent = nullptr);

    // After every window exists: takes the English texts as they are and
    // applies the language settings.ini remembers. A file that is missing
    // or cannot be used is logged and the texts stay English.
    void applyRemembered();
    // Applies a language file; an empty name goes back to English. False,
    // with a warning, when the file cannot be used.
    bool choose(const QString& file);
    // The language file shown now; empty for English.
    QString current() const { return m_current; }
    TOrb_Language& language() { return m_language; }

    // For translators: with a language shown, adds the texts it lacks to its
    // file; with English, writes every text into a new file.
    void saveUntranslatedTexts();

Q_SIGNALS:
    // Another language is shown: windows redraw the texts they set themselves.
    void languageChanged();

private:
    void rebuild();
    void restoreEnglish();
    bool apply(const QString& file, QString& error);

    VellumCore& m_core;
    QMenu* m_menu;
    TOrb_Language m_language;
    QStringList m_english;
    QString m_current;
    QActionGroup* m_group = nullptr;
};
