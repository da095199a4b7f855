// The Settings menu's languages on the real main window: the shipped
// translation applied to captions, menus and hints, remembered over a
// restart, English again on request; a missing file leaves English and
// says why in the log; the texts for translators.

#include "app/folders.h"
#include "app/languagemenu.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "app/projectpages.h"
#include "app/vellumcore.h"
#include "common/inifile.h"
#include "common/languagetexts.h"
#include "common/textfiles.h"
#include "components/headercontrol.h"
#include "guitestmain.h"
#include "platform/desktopservices.h"
#include "scriptedprompt.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Drives the language menu of a real TFVellum window through a fresh VellumCore per test, with
// prompts answered by script and log lines collected. A restart is played by destroying the
// window, calling newCore(), which reads the settings file again, and building another window.
// Expected texts are compared literally with the shipped German file, so changing a caption there
// or in the window means changing it here. Language files are copied into the core's data folder,
// and the tests pass full paths to choose() while the settings keep just the file name.
const QString kShipped = QStringLiteral(VELLUM_SOURCE_DIR "/resources/languages/Deutsch.lng");

// Looks the menu up by object name, which stays the same when a translation changes its title. The
// result is null if no menu has that name.
QMenu* menu(TFVellum& window, const char* name)
{
    return window.menuBar()->findChild<QMenu*>(QLatin1String(name));
}

} // namespace

class TestLanguageMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after each test slot, so every test starts with a
    // new core and Deutsch.lng as the one language file.
    void init();
    void cleanup();

    void shippedTranslationAppliesAndIsRemembered();
    void shippedTranslationCoversTheMainWindow();
    void missingRememberedFileLeavesEnglish();
    void menuListsTheFilesFound();
    void savingUntranslatedTexts();

private:
    // Plays a program start. The folders are set first because the settings file name is worked
    // out from the settings. User and firstafterinstall are assigned after reading, so stored
    // values cannot override them. The log is emptied and connected last, so m_log holds what this
    // core logs from here on, including lines from building a window.
    void newCore()
    {
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_core = std::make_unique<VellumCore>(*m_prompt);
        SetWorkingFolders(m_core->settings);
        ReadSettings(IniFile(SettingsFileName(m_core->settings)), m_core->settings, m_core->layout);
        m_core->settings.user = QStringLiteral("alice");
        m_core->settings.firstafterinstall = false;
        m_log.clear();
        connect(&m_core->log(), &AppLog::lineAdded, this, [this](const LogLine& line) { m_log << line; });
    }
    QString dataFolder() const { return m_core->settings.mainpath; }

    // Declared before m_core so that it is destroyed after it: the core is constructed on this
    // prompt.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<VellumCore> m_core;
    QList<LogLine> m_log;
};

void TestLanguageMenu::init()
{
    DesktopServices::setInstance(new RecordingDesktopServices);
    // This first core serves to find out where the settings file lies; the second one then starts
    // without it.
    newCore();
    // What an earlier test chose must not carry over: start from no settings.
    QFile::remove(SettingsFileName(m_core->settings));
    newCore();
    for (const QString& file : QDir(dataFolder()).entryList({QStringLiteral("*.lng")}))
        QFile::remove(dataFolder() + file);
    // QFile::copy does not overwrite, so a Deutsch.lng left by an earlier test would make this
    // fail without the removal above.
    QVERIFY(QFile::copy(kShipped, dataFolder() + QStringLiteral("Deutsch.lng")));
}

void TestLanguageMenu::cleanup()
{
    QCOMPARE(m_prompt->unexpected(), 0);
    m_core.reset();
    m_prompt.reset();
    DesktopServices::setInstance(nullptr);
}

void TestLanguageMenu::shippedTranslationAppliesAndIsRemembered()
{
    {
        // The inner scope ends the window before newCore() replaces the core it was built on.
        TFVellum window(*m_core);
        QCOMPARE(window.Action(MainAction::Login)->text(), QStringLiteral("&Login"));
        QVERIFY(window.Languages()->choose(dataFolder() + QStringLiteral("Deutsch.lng")));
        QCOMPARE(menu(window, "menuFile")->title(), QStringLiteral("&Datei"));
        QCOMPARE(window.Action(MainAction::Login)->text(), QStringLiteral("&Anmelden"));
        QCOMPARE(window.Pages()->tabText(int(Page::Notes)), QStringLiteral("Notizen"));
        QCOMPARE(window.RevisionHeader()->SectionText(0), QStringLiteral("Datum"));
        QCOMPARE(window.ProjectInfoButton()->toolTip(), QStringLiteral("Projektinformationen öffnen"));
        QCOMPARE(m_core->settings.language, QStringLiteral("Deutsch.lng"));
        QCOMPARE(m_log.constLast().message, QStringLiteral("Language \"Deutsch\" applied."));
    }
    // A new run with the saved settings starts in German.
    newCore();
    QCOMPARE(m_core->settings.language, QStringLiteral("Deutsch.lng"));
    {
        TFVellum window(*m_core);
        // Nothing called choose() on this window, so the German caption comes from the remembered
        // setting alone.
        QCOMPARE(window.Action(MainAction::Login)->text(), QStringLiteral("&Anmelden"));
        QCOMPARE(window.Languages()->current(), dataFolder() + QStringLiteral("Deutsch.lng"));
        // Back to English, without a restart.
        QVERIFY(window.Languages()->choose(QString()));
        QCOMPARE(window.Action(MainAction::Login)->text(), QStringLiteral("&Login"));
        QCOMPARE(menu(window, "menuFile")->title(), QStringLiteral("&File"));
        QCOMPARE(window.RevisionHeader()->SectionText(0), QStringLiteral("Date"));
        QCOMPARE(window.ProjectInfoButton()->toolTip(), QStringLiteral("Open project information view"));
    }
    newCore();
    QCOMPARE(m_core->settings.language, QString());
    // Read straight from the file as well, so the check does not rest on how ReadSettings fills
    // the field.
    QCOMPARE(
        IniFile(SettingsFileName(m_core->settings)).readString(QStringLiteral("common"), QStringLiteral("language")),
        QString());
}

void TestLanguageMenu::shippedTranslationCoversTheMainWindow()
{
    TFVellum window(*m_core);
    QVERIFY(window.Languages()->choose(dataFolder() + QStringLiteral("Deutsch.lng")));
    QStringList missing;
    // Texts of other windows may still be untranslated; just the lines under the two TFVellum
    // prefixes count, and a failure prints them.
    for (const QString& line : window.Languages()->language().UnTranslated) {
        if (line.startsWith(QLatin1String("TFVellum.")) || line.startsWith(QLatin1String("Application.TFVellum.")))
            missing << line;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

void TestLanguageMenu::missingRememberedFileLeavesEnglish()
{
    // Set before the window is built, since the remembered language is applied during
    // construction.
    m_core->settings.language = QStringLiteral("Klingon.lng");
    TFVellum window(*m_core);
    QCOMPARE(window.Action(MainAction::Login)->text(), QStringLiteral("&Login"));
    QVERIFY(window.Languages()->current().isEmpty());
    QCOMPARE(m_log.constLast().message,
             QStringLiteral("The language file \"Klingon.lng\" was not found; the texts stay English."));
    QCOMPARE(m_log.constLast().type, LogType::Failure);
    // At start a missing file is only logged; the failed choice below does raise a warning.
    QVERIFY(m_prompt->entries().isEmpty());

    // Chosen from the menu, a broken file says so and changes nothing.
    const QString broken = dataFolder() + QStringLiteral("Broken.lng");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no translations in here\n");
    file.close();
    QVERIFY(!window.Languages()->choose(broken));
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Warning).size(), 1);
    QVERIFY(m_prompt->lastText().contains(QStringLiteral("holds no line of the form key=text")));
    QCOMPARE(window.Action(MainAction::Login)->text(), QStringLiteral("&Login"));
    // A failed choice keeps the remembered name, even though that file was not found either.
    QCOMPARE(m_core->settings.language, QStringLiteral("Klingon.lng"));
}

void TestLanguageMenu::menuListsTheFilesFound()
{
    TFVellum window(*m_core);
    QMenu* languages = menu(window, "menuLanguage");
    QVERIFY(languages);
    // Copied after the window exists, so Suomi can be listed only if the menu looks for files
    // again on aboutToShow.
    QFile::copy(kShipped, dataFolder() + QStringLiteral("Suomi.lng"));
    Q_EMIT languages->aboutToShow();
    QStringList captions;
    for (QAction* item : languages->actions())
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(captions, (QStringList{"English", "Deutsch", "Suomi", "-", "Save &untranslated texts"}));
    QVERIFY(languages->actions().at(0)->isChecked());

    languages->actions().at(1)->trigger();
    QCOMPARE(window.Action(MainAction::Login)->text(), QStringLiteral("&Anmelden"));
    // Emitted again so the check marks are brought up to date before they are read.
    Q_EMIT languages->aboutToShow();
    QVERIFY(languages->actions().at(1)->isChecked());
    QVERIFY(!languages->actions().at(0)->isChecked());
    // The language names themselves are never translated.
    QCOMPARE(languages->actions().at(0)->text(), QStringLiteral("English"));
}

void TestLanguageMenu::savingUntranslatedTexts()
{
    TFVellum window(*m_core);
    // English: every text into a new file.
    const QString all = dataFolder() + QStringLiteral("Neu.lng");
    m_prompt->answerFile(all);
    window.Action(MainAction::SaveUntranslatedTexts)->trigger();
    TextFileLines written;
    QVERIFY(ReadTextLines(all, kMostStringsRead, written));
    QStringList lines = written.lines;
    QVERIFY(lines.contains(QStringLiteral("TFVellum.actionLogin.Caption=&Login")));
    QVERIFY(!lines.join(u'\n').contains(QStringLiteral("labelName")));
    QCOMPARE(m_prompt->lastText(),
             QString::number(lines.size()) + QStringLiteral(" texts were written to \"") + all
                 + QStringLiteral("\" for translating."));

    // A translation that lacks a line gets it added, once.
    lines.removeAll(QStringLiteral("TFVellum.actionLogin.Caption=&Login"));
    QVERIFY(WriteTextLines(all, {lines, written.format}));
    QVERIFY(window.Languages()->choose(all));
    // No file answer is scripted here: with a translation chosen, the missing text goes into that
    // file, at its end.
    window.Action(MainAction::SaveUntranslatedTexts)->trigger();
    QCOMPARE(m_prompt->lastText(), QStringLiteral("1 untranslated text was added to \"") + all + QStringLiteral("\"."));
    QVERIFY(ReadTextLines(all, kMostStringsRead, written));
    QCOMPARE(written.lines.constLast(), QStringLiteral("TFVellum.actionLogin.Caption=&Login"));
    // Saved again without another choose(), so the line just added must already count as present;
    // otherwise it would be appended twice.
    window.Action(MainAction::SaveUntranslatedTexts)->trigger();
    QCOMPARE(m_prompt->lastText(),
             QStringLiteral("Every text of the windows is translated in \"") + all + QStringLiteral("\"."));
}

VELLUM_GUI_TEST_MAIN(TestLanguageMenu)
#include "tst_languagemenu.moc"
