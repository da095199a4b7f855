/*
 * Switches the texts of the windows between English and a language file, and keeps the menu's
 * items in step. applyRemembered() has to run first, since it takes the English texts that
 * restoreEnglish() later puts back. choose() returns to English before it applies another file, so
 * m_current is either empty or the file whose texts are shown. The same m_language object also
 * collects the texts that are written out for translators.
 */
#include "languagemenu.h"

#include "app/applog.h"
#include "app/languagefiles.h"
#include "app/mainactions.h"
#include "app/prompt.h"
#include "app/vellumcore.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

LanguageMenu::LanguageMenu(VellumCore& core, MainActions& actions, QMenu* menu, QObject* parent)
    : QObject(parent)
    , m_core(core)
    , m_menu(menu)
{
    actions.bind(MainAction::SaveUntranslatedTexts, [this] { saveUntranslatedTexts(); });
    // The recent projects' items show file names.
    for (int i = 0; i < 4; ++i)
        TOrb_Language::SetTranslated(actions[MainActions::recent(i)], false);
    if (m_menu) {
        // Built anew at each opening, so language files added or removed while the program runs
        // are noticed.
        connect(m_menu, &QMenu::aboutToShow, this, &LanguageMenu::rebuild);
        rebuild();
    }
}

void LanguageMenu::rebuild()
{
    // The language items are children of the group, so deleting it also takes them out of the
    // menu. On the first call the pointer is null and nothing happens.
    delete m_group;
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    // Looked up after the old items are gone, so it is the first fixed item and the languages go
    // above it in order. In an empty menu it is null and insertAction() appends.
    QAction* first = m_menu->actions().value(0);
    auto add = [this, first](const QString& caption, const QString& file) {
        auto* item = new QAction(caption, m_group);
        item->setCheckable(true);
        // Only the names are compared, without folders. English has an empty name, which matches
        // while m_current is empty.
        item->setChecked(QFileInfo(file).fileName() == QFileInfo(m_current).fileName());
        // Language names are data, not texts of the program.
        TOrb_Language::SetTranslated(item, false);
        connect(item, &QAction::triggered, this, [this, file] { choose(file); });
        m_menu->insertAction(first, item);
    };
    add(QStringLiteral("English"), QString());
    for (const QString& file : LanguageFiles(m_core.settings))
        add(LanguageCaption(file), file);
}

void LanguageMenu::restoreEnglish()
{
    // English is already shown, so there is nothing to put back.
    if (m_current.isEmpty())
        return;
    // The saved English texts take the place of a translation and are applied like one.
    m_language.Translations = m_english;
    m_language.RetrieveTexts();
    m_language.ApplyTexts();
    m_current.clear();
}

bool LanguageMenu::apply(const QString& file, QString& error)
{
    // choose() handles the empty name itself, so here it counts as a file that was not found.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        error =
            QStringLiteral("The language file \"") + file + QStringLiteral("\" was not found; the texts stay English.");
        return false;
    }
    if (!m_language.OpenLanguage(file, true)) {
        error = m_language.LastError() + QStringLiteral(" The texts stay English.");
        return false;
    }
    // Set only on success; a failed call leaves m_current as it was.
    m_current = file;
    return true;
}

void LanguageMenu::applyRemembered()
{
    // Must come before any language is applied, or translated texts would be kept as the English
    // ones.
    m_language.RetrieveTexts();
    m_english = m_language.All;
    const QString name = m_core.settings.language;
    if (name.isEmpty())
        return;
    const QString file = FindLanguageFile(m_core.settings, name);
    QString error;
    if (file.isEmpty())
        error =
            QStringLiteral("The language file \"") + name + QStringLiteral("\" was not found; the texts stay English.");
    // When the lookup has already failed, apply() is skipped and the lookup's message is the one
    // logged.
    if (!error.isEmpty() || !apply(file, error)) {
        m_core.addtolog(error, LogType::Failure);
        return;
    }
    Q_EMIT languageChanged();
}

bool LanguageMenu::choose(const QString& file)
{
    // Done before the file is tried, so a failure leaves the windows in English, as the error text
    // says.
    restoreEnglish();
    if (file.isEmpty()) {
        m_core.settings.language.clear();
        m_core.addtolog(QStringLiteral("The windows show their English texts."), LogType::Normal);
        Q_EMIT languageChanged();
        return true;
    }
    QString error;
    if (!apply(file, error)) {
        m_core.prompt().warning(error);
        m_core.addtolog(error, LogType::Failure);
        // Sent on failure too, because the windows may just have gone from another language back
        // to English.
        Q_EMIT languageChanged();
        return false;
    }
    Q_EMIT languageChanged();
    // Only the name is remembered; applyRemembered() searches for the file again at the next
    // start.
    m_core.settings.language = QFileInfo(file).fileName();
    m_core.addtolog(QStringLiteral("Language \"") + LanguageCaption(file) + QStringLiteral("\" applied."),
                    LogType::Normal);
    return true;
}

void LanguageMenu::saveUntranslatedTexts()
{
    Prompt& prompt = m_core.prompt();
    if (m_current.isEmpty()) {
        FileDialogRequest request;
        request.title = QStringLiteral("Save untranslated texts");
        request.startFolder = m_core.settings.mainpath;
        request.proposedName = QStringLiteral("Language.lng");
        request.filter = QStringLiteral("Language files (*.lng)|*.lng");
        const QString file = prompt.saveFileName(request);
        if (file.isEmpty())
            return;
        // Collected at the moment of saving, so windows created since the start are included.
        m_language.RetrieveTexts();
        if (!m_language.SaveLanguage(file)) {
            prompt.error(QStringLiteral("Unable to write to ") + file + QLatin1Char('.'));
            return;
        }
        prompt.information(QString::number(m_language.All.size()) + QStringLiteral(" texts were written to \"") + file
                           + QStringLiteral("\" for translating."));
        return;
    }
    // Collected again: windows created since the language was applied count too.
    m_language.OpenLanguage(m_current, true);
    if (m_language.UnTranslated.isEmpty()) {
        prompt.information(QStringLiteral("Every text of the windows is translated in \"") + m_current
                           + QStringLiteral("\"."));
        return;
    }
    // Taken beforehand, so the message does not depend on what AppendUnTranslated() does to the
    // list.
    const qsizetype count = m_language.UnTranslated.size();
    if (!m_language.AppendUnTranslated(m_current)) {
        prompt.error(QStringLiteral("Unable to write to ") + m_current
                     + QStringLiteral(". Copy the file into the data folder to extend it."));
        return;
    }
    prompt.information(QString::number(count)
                       + (count == 1 ? QStringLiteral(" untranslated text was added to \"")
                                     : QStringLiteral(" untranslated texts were added to \""))
                       + m_current + QStringLiteral("\"."));
}
