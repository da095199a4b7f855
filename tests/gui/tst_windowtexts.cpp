// The texts of every window as a person meets them: each dialog is shown
// through its request, in each of its modes, in English and in German.
// In a shown window no two controls share a mnemonic (nor two items of a
// menu); in German no caption is left in English; and what a window fills
// in at run time (dates, versions, names) is never collected as a text to
// translate, so "Save untranslated texts" gives the same file however the
// windows were used.

#include "app/folders.h"
#include "app/languagemenu.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "app/settings.h"
#include "app/vellumcore.h"
#include "common/inifile.h"
#include "common/languagetexts.h"
#include "components/headercontrol.h"
#include "components/language.h"
#include "distribution/distribution.h"
#include "guitestmain.h"
#include "inspect/filecomparison.h"
#include "inspect/fileviewer.h"
#include "inspect/revisionfilelist.h"
#include "platform/desktopservices.h"
#include "revision/backuplocations.h"
#include "revision/filehistory.h"
#include "revision/revisiondialog.h"
#include "revision/revisionverify.h"
#include "scriptedprompt.h"
#include "session/mergeconflict.h"
#include "session/projectbrowser.h"
#include "session/projectinfo.h"
#include "shell/shellcommands.h"
#include "tableproject.h"
#include "testfiles.h"
#include "update/updatecommands.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// The path is fixed at compile time and points into the source tree, so the tests read the shipped
// language file itself and not a copy.
const QString kGerman = QStringLiteral(VELLUM_SOURCE_DIR "/resources/languages/Deutsch.lng");
// The name of a dynamic property. A widget that never had it set gives an invalid value, which
// toBool() reads as false, so an unmarked widget counts as showing a text to translate.
constexpr const char* kUntranslated = "vellumUntranslated";

// The Alt letter of a caption, or a null character.
QChar mnemonic(const QString& text)
{
    // Stops one short of the end, since each step looks at the next character: a lone ampersand at
    // the end gives no mnemonic, and an empty text skips the loop. "Save && E&xit" passes over the
    // doubled ampersand and gives X.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) == u'&') {
            // Steps over the second ampersand of the pair. Without this, "&&x" would be read again
            // from its second character and give X, though it shows a plain ampersand.
            ++i;
            continue;
        }
        // Upper case, so that "&Save" and "Clo&se" count as the same key.
        return text.at(i + 1).toUpper();
    }
    return QChar();
}

// Whether the language component leaves the widget's text alone: it (or
// a part it belongs to) shows data, not a text of the program.
bool showsData(const QObject* object, const QWidget* window)
{
    // Climbs from the widget through its parents, so a mark on a container covers all that lies in
    // it. The window itself is left out: its own mark speaks for its title alone, which shownTexts
    // asks about separately, and must not exempt the controls inside.
    for (const QObject* o = object; o && o != window; o = o->parent()) {
        if (o->property(kUntranslated).toBool())
            return true;
    }
    return false;
}

// One caption with the place it was found, for the failure message. With `data` set, the German
// test lets a caption pass even where it equals an English text; the mnemonic test ignores the
// flag.
struct ShownText
{
    QString where;
    QString text;
    bool data = false;
};

// Every caption a person sees in the window: its title, labels, buttons,
// check boxes, group titles and tabs (hidden ones left out).
QList<ShownText> shownTexts(QWidget* window)
{
    QList<ShownText> texts;
    texts.append({window->objectName() + QStringLiteral(" (title)"), window->windowTitle(),
                  window->property(kUntranslated).toBool()});
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // findChildren also goes down into child windows. The main window holds the dialogs as
        // children, so without the first condition their captions would be counted as its own.
        if (widget->window() != window || widget->isHidden())
            continue;
        const QString where = window->objectName() + u'.' + widget->objectName();
        const bool data = showsData(widget, window);
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts.append({where, button->text(), data});
        else if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append({where, label->text(), data});
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts.append({where, group->title(), data});
        // Asked apart from the chain above, because a tab widget or a header has a caption for
        // each tab or section and not one of its own.
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            // Goes through all tabs, not just the current one. Each asks about its own page, so a
            // page marked as data exempts its tab and leaves the other tabs to be checked.
            for (int i = 0; i < tabs->count(); ++i)
                texts.append({where + QStringLiteral(" tab"), tabs->tabText(i), showsData(tabs->widget(i), window)});
        }
        if (auto* header = qobject_cast<TOrb_headercontrol*>(widget)) {
            for (int i = 0; i < header->SectionCount(); ++i)
                texts.append({where + QStringLiteral(" column"), header->SectionText(i), data});
        }
    }
    return texts;
}

// A text compared without its mnemonic and line breaks.
QString plain(QString text)
{
    // Doubled ampersands are parked as a control character while the single ones are removed, then
    // come back as one ampersand: "Save && E&xit" becomes "Save & Exit". Removing the single ones
    // first would lose the real ampersand too. simplified() then turns line breaks and runs of
    // spaces into one space.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text.simplified();
}

// Each on a line of its own: a failure message is cut after a few hundred characters.
bool report(const QString& heading, const QStringList& lines)
{
    // True means there was nothing to report, so a caller can verify the result at once, or keep
    // it and print further lists before failing.
    if (lines.isEmpty())
        return true;
    qInfo().noquote() << heading;
    for (const QString& line : lines)
        qInfo().noquote() << "   " << line;
    return false;
}

} // namespace

// Each test makes its own main window on the core that init prepared, and most of the work goes
// through tour, which hands each request to show and lets the test's `look` examine the window
// while it is up. The main window is a local of the test, so it is gone before cleanup takes the
// core away.
class TestWindowTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sets the C locale for the whole run, so that dates and numbers formatted with the default
    // locale do not depend on the machine.
    void initTestCase();
    // Runs before each data row as well as each test, so the German row of mnemonicsAreUnique does
    // not inherit the state of the English one.
    void init();
    void cleanup();

    void mnemonicsAreUnique_data();
    void mnemonicsAreUnique();
    void germanLeavesNoCaptionInEnglish();
    void runTimeValuesAreNotCollected();

private:
    // Shows every dialog the main window holds, each mode in turn, and
    // calls `look` while it is up; names the dialogs that were never shown.
    void tour(TFVellum& window, const std::function<void(QWidget*, const QString& mode)>& look);
    void show(TFVellum& window, DialogRequest& request, const QString& mode,
              const std::function<void(QWidget*, const QString&)>& look);
    void checkMenus(TFVellum& window, const QString& language);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<VellumCore> m_core;
    // Object names of the windows seen so far. Only init clears it, so the names add up when a
    // test makes more than one tour.
    QSet<QString> m_shown;
};

void TestWindowTexts::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestWindowTexts::init()
{
    // Assigning the new folder deletes the one of the test before; cleanup leaves it alone.
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_core = std::make_unique<VellumCore>(*m_prompt);
    SetWorkingFolders(m_core->settings);
    // The name depends on the settings, so the working folders have to be set first. Removing the
    // file keeps what an earlier test saved out of this one.
    QFile::remove(SettingsFileName(m_core->settings));
    m_core->settings.user = QStringLiteral("alice");
    m_core->settings.firstafterinstall = false;
    const QString backup = m_dir->filePath(QStringLiteral("backup"));
    QVERIFY(QDir().mkpath(backup + QStringLiteral("/Tool")));
    m_core->settings.backuplocation = {backup};
    // Has to agree with the length of the list above, which holds one folder.
    m_core->settings.backuplocations = 1;
    // tour takes this path as the root for the archive it hands to the dialogs, so the project's
    // folder "Tool" must lie directly below it.
    m_core->settings.projectpath = backup;
    QVERIFY(TableProject::write(backup + QStringLiteral("/Tool.hrp")));
    QVERIFY(ReadProjectFile(m_core->project, backup + QStringLiteral("/Tool.hrp")));
    // No update server answers here, and none is waited for.
    QVERIFY(writeFile(m_core->settings.mainpath + QStringLiteral("InternetUpdate.ini"),
                      "[UpdateSettings]\nHost=127.0.0.1\nPort=1\nConnectTimeout=1\n"));
    DesktopServices::setInstance(new RecordingDesktopServices);
    m_shown.clear();
}

void TestWindowTexts::cleanup()
{
    // The core was built on the prompt, so it goes first.
    m_core.reset();
    m_prompt.reset();
    DesktopServices::setInstance(nullptr);
}

// Showing a modal dialog does not return until it is closed, so the look must come from within its
// event loop: a timer waits for the dialog, looks and rejects it, which lets the request return.
// If the request returns without that, the window was not modal and is looked at afterwards. A
// failed check here leaves only this helper; the caller goes on, with the test marked as failed.
void TestWindowTexts::show(TFVellum& window, DialogRequest& request, const QString& mode,
                           const std::function<void(QWidget*, const QString&)>& look)
{
    bool looked = false;
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Catching the locals by reference holds because the handler runs while this function is still
    // waiting in the request. The timer is caught by value.
    connect(timer, &QTimer::timeout, timer, [&, timer] {
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog may not be up yet at this tick; the next one tries again.
        if (!modal)
            return;
        // Stopped before the look, so that events handled during it cannot bring a second tick for
        // the same dialog.
        timer->stop();
        // The timer is still sending the signal that runs this code, so its deletion has to wait
        // for the event loop.
        timer->deleteLater();
        m_shown.insert(modal->objectName());
        look(modal, mode);
        looked = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    timer->start();
    QVERIFY2(window.Dialogs().show(request), qPrintable(mode));
    if (!looked) {
        // A window that is not modal shows and returns at once.
        delete timer;
        QWidget* shown = QApplication::activeWindow();
        // A visible dialog of the main window goes before the active window, which may still be
        // the main window itself.
        for (QDialog* dialog : window.findChildren<QDialog*>()) {
            if (dialog->isVisible())
                shown = dialog;
        }
        QVERIFY2(shown, qPrintable(mode));
        m_shown.insert(shown->objectName());
        look(shown, mode);
        // Closed so that the search above does not find it still visible for a later request.
        shown->close();
    }
}

// Needs the project that init read. The mode names only label failures, while the check at the end
// goes by object names. A dialog newly added to the main window makes that check fail until a step
// here shows it.
void TestWindowTexts::tour(TFVellum& window, const std::function<void(QWidget*, const QString&)>& look)
{
    const QString backup = m_core->settings.projectpath;
    const QString archive = backup + QStringLiteral("/Tool/Tool1.3.zip");
    {
        LoginRequest r;
        r.user = QStringLiteral("alice");
        show(window, r, QStringLiteral("login"), look);
    }
    {
        LogSettingsRequest r;
        r.logfile = m_core->settings.logfile;
        show(window, r, QStringLiteral("log settings"), look);
    }
    {
        LogBookRequest r;
        r.logfile = m_core->settings.logfile;
        show(window, r, QStringLiteral("log book"), look);
    }
    {
        AboutRequest r = MakeAboutRequest(QStringLiteral(VELLUM_GUI_PATH), QStringLiteral("https://h.example.org/"));
        show(window, r, QStringLiteral("about"), look);
    }
    {
        HelpRequest r;
        r.page = QStringLiteral(":/help/vellum.html");
        show(window, r, QStringLiteral("help"), look);
    }
    for (const bool isNew : {true, false}) {
        ProjectInfoRequest r;
        r.isNew = isNew;
        r.project = m_core->project;
        show(window, r, isNew ? QStringLiteral("new project") : QStringLiteral("project info"), look);
    }
    {
        BrowseProjectRequest r;
        show(window, r, QStringLiteral("browse projects"), look);
    }
    const struct
    {
        const char* mode;
        bool isNew;
        bool revision;
    } revisionModes[] = {{"new revision", true, true},
                         {"view revision", false, true},
                         {"new release", true, false},
                         {"view release", false, false}};
    for (const auto& m : revisionModes) {
        RevisionDialogRequest r;
        r.new_ = m.isNew;
        r.make_revision = m.revision;
        // Exactly one of the two flags is set in each mode, so the four rows cover new and
        // existing, each for a revision and a release.
        r.make_release = !m.revision;
        // Both records are filled in whatever the mode, so the project must hold at least one
        // revision and one release: last() and first() need a list that is not empty.
        r.revision = m_core->project.revision.last();
        r.release = m_core->project.release.first();
        show(window, r, QLatin1String(m.mode), look);
    }
    {
        BackupLocationsRequest r;
        show(window, r, QStringLiteral("backup locations"), look);
    }
    {
        // The request keeps only a pointer to it, so it must live until show returns.
        const RevisionVerifier verifier({{QStringLiteral("1.3"), archive}}, {});
        VerifyRevisionsRequest r;
        r.verifier = &verifier;
        show(window, r, QStringLiteral("verify"), look);
    }
    {
        FileHistoryRequest r;
        r.path = QStringLiteral("docs/readme.txt");
        // No versions at all: the captions are wanted here, not the contents.
        r.read = [](const CancelFlag&) { return QVector<FileVersion>(); };
        show(window, r, QStringLiteral("file history"), look);
    }
    {
        FileListRequest r;
        r.filename = archive;
        show(window, r, QStringLiteral("file list"), look);
    }
    {
        const QString a = m_dir->filePath(QStringLiteral("a.txt"));
        const QString b = m_dir->filePath(QStringLiteral("b.txt"));
        // The files agree in the first line and differ in the second, so the comparison has
        // something to show.
        QVERIFY(writeFile(a, "one\ntwo\n"));
        QVERIFY(writeFile(b, "one\nthree\n"));
        CompareFilesRequest r;
        r.file1 = a;
        r.file2 = b;
        show(window, r, QStringLiteral("compare"), look);
        ViewFileRequest v;
        v.filename = a;
        show(window, v, QStringLiteral("view file"), look);
    }
    {
        DistributeRequest r;
        r.ProjectArchive = archive;
        // `revisions` is a count and the index starts at zero: with three revisions this is 2, the
        // last one.
        r.ProjectIndex = m_core->project.revisions - 1;
        show(window, r, QStringLiteral("distribute"), look);
    }
    {
        UpdateWindowRequest r;
        show(window, r, QStringLiteral("update"), look);
    }
    {
        MergeConflictRequest r;
        r.fileName = QStringLiteral("Tool.hrp");
        r.otherUser = QStringLiteral("bob");
        show(window, r, QStringLiteral("merge conflict"), look);
    }
    // The windows no request opens: Find, and the comparison's selected lines.
    for (const char* name : {"f_find", "Tf_selectedlines"}) {
        // Found by object name among the children of the main window, then shown without a modal
        // loop, so `look` can be called directly.
        auto* dialog = window.findChild<QDialog*>(QLatin1String(name));
        QVERIFY2(dialog, name);
        dialog->show();
        m_shown.insert(dialog->objectName());
        look(dialog, QLatin1String(name));
        dialog->close();
    }
    QStringList never;
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (!m_shown.contains(dialog->objectName()))
            never << dialog->objectName() + u'(' + QLatin1String(dialog->metaObject()->className()) + u')';
    }
    QVERIFY2(never.isEmpty(), qPrintable(QStringLiteral("never shown: ") + never.join(QStringLiteral(", "))));
}

void TestWindowTexts::checkMenus(TFVellum& window, const QString& language)
{
    // The menu bar is a group of its own beside each menu: a letter may come back in another menu,
    // but not within one group.
    QList<QPair<QString, QList<QAction*>>> groups{{QStringLiteral("menu bar"), window.menuBar()->actions()}};
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        Q_EMIT menu->aboutToShow(); // the language menu lists its files then
        groups.append({menu->objectName(), menu->actions()});
    }
    for (const auto& [name, actions] : std::as_const(groups)) {
        // Keeps the text along with the letter, so the failure can name both items.
        QHash<QChar, QString> seen;
        for (QAction* action : actions) {
            const QChar key = action->isSeparator() ? QChar() : mnemonic(action->text());
            if (key.isNull())
                continue;
            QVERIFY2(!seen.contains(key),
                     qPrintable(language + u' ' + name + QStringLiteral(": ") + seen.value(key) + QStringLiteral(" / ")
                                + action->text()));
            seen.insert(key, action->text());
        }
    }
}

void TestWindowTexts::mnemonicsAreUnique_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QString();
    QTest::newRow("German") << kGerman;
}

void TestWindowTexts::mnemonicsAreUnique()
{
    QFETCH(QString, language);
    TFVellum window(*m_core);
    // Chosen before the menus and dialogs are looked at; the English row leaves the window with
    // the texts it starts with.
    if (!language.isEmpty())
        QVERIFY(window.Languages()->choose(language));
    checkMenus(window, QTest::currentDataTag());
    QStringList clashes;
    // Clashes are gathered, not verified on the spot: a failed check would leave only the lambda,
    // and the list shows all of them in one run.
    tour(window, [&clashes](QWidget* dialog, const QString& mode) {
        QHash<QChar, QString> seen;
        for (const ShownText& shown : shownTexts(dialog)) {
            const QChar key = mnemonic(shown.text);
            // An ampersand in a window title is no shortcut, so titles take no part.
            if (key.isNull() || shown.where.endsWith(QLatin1String("(title)")))
                continue;
            if (seen.contains(key))
                clashes << mode + QStringLiteral(": ") + seen.value(key) + QStringLiteral(" / ") + shown.text;
            // Replaces the earlier text, so a third caption with the same letter is reported
            // against the second.
            seen.insert(key, shown.text);
        }
    });
    QVERIFY(report(QStringLiteral("mnemonics used twice:"), clashes));
}

// Collects the English texts first, then switches to German and tours again, comparing captions by
// their plain form. The order matters: the English set must be complete before the language
// changes.
void TestWindowTexts::germanLeavesNoCaptionInEnglish()
{
    TFVellum window(*m_core);
    // Every English text the program collects or declares...
    TOrb_Language& language = window.Languages()->language();
    // Looks at nothing; it opens each window so that the texts set on the way are there when
    // RetrieveTexts collects them.
    tour(window, [](QWidget*, const QString&) {});
    language.RetrieveTexts();
    QSet<QString> english;
    for (const QString& line : std::as_const(language.All))
        english.insert(plain(LanguageTexts::shownText(LanguageTexts::textOf(line))));

    QVERIFY(window.Languages()->choose(kGerman));
    // ...has its German text in the shipped file...
    QStringList missing;
    for (const QString& line : std::as_const(language.UnTranslated))
        missing << line;
    QSet<QString> german;
    for (const QString& line : std::as_const(language.Translations))
        german.insert(plain(LanguageTexts::shownText(LanguageTexts::textOf(line))));
    // (words both languages spell alike are not English only)
    const QSet<QString> englishOnly = english - german;

    // ...and no window shows an English caption.
    QStringList shownInEnglish;
    // Leaves out captions marked as data: a project's own value may happen to equal an English
    // text.
    const auto look = [&](QWidget* dialog, const QString& mode) {
        for (const ShownText& shown : shownTexts(dialog)) {
            if (!shown.data && englishOnly.contains(plain(shown.text)))
                shownInEnglish << mode + QStringLiteral(": ") + shown.where + QStringLiteral(" = ") + shown.text;
        }
    };
    tour(window, look);
    window.RefreshView();
    look(&window, QStringLiteral("main window"));
    // Emptied only after the tour, which reads the project's last revision and first release.
    m_core->project = tprojectrecord();
    ResetProject(m_core->project);
    window.RefreshView();
    look(&window, QStringLiteral("empty main window"));
    // With no project loaded, the parts marked as data have no project values to show, so an
    // English text in them is a caption of the program. `look` passes over these, hence the second
    // loop.
    for (const ShownText& shown : shownTexts(&window)) {
        if (shown.data && englishOnly.contains(plain(shown.text)))
            shownInEnglish << QStringLiteral("empty main window: ") + shown.where + QStringLiteral(" = ") + shown.text;
    }
    // All three lists are printed before the first check can end the test, so one failure does not
    // hide the others.
    const bool complete = report(QStringLiteral("not in Deutsch.lng:"), missing);
    const bool inGerman = report(QStringLiteral("shown in English:"), shownInEnglish);
    const bool declared = report(QStringLiteral("set at run time, never declared:"), TOrb_texts::Undeclared());
    QVERIFY(complete);
    QVERIFY(inGerman);
    QVERIFY(declared);
}

// Collects the texts before and after every window has been used and compares the two lists.
void TestWindowTexts::runTimeValuesAreNotCollected()
{
    TFVellum window(*m_core);
    TOrb_Language& language = window.Languages()->language();
    language.RetrieveTexts();
    // A copy, which keeps its lines when the second RetrieveTexts changes the list.
    const QStringList before = language.All;
    tour(window, [](QWidget*, const QString&) {});
    window.RefreshView();
    language.RetrieveTexts();
    QStringList changed;
    for (const QString& line : std::as_const(language.All)) {
        if (!before.contains(line))
            changed << line;
    }
    QVERIFY(report(QStringLiteral("collected after use:"), changed));
    // The loop above finds only lines that are new; the count also catches lines that were lost or
    // collected twice.
    QCOMPARE(language.All.size(), before.size());
    // Nothing a window filled in is among them: no date, no version, no path.
    const QRegularExpression value(
        QStringLiteral("\\d+\\.\\d+\\.\\d+ \\(\\d+\\)|\\d{4}-\\d\\d-\\d\\d|/tmp/|Tool\\.hrp"));
    // The first comparison cannot see a value that was already there before the tour; this one
    // checks the texts themselves.
    for (const QString& line : std::as_const(language.All))
        QVERIFY2(!value.match(LanguageTexts::textOf(line)).hasMatch(), qPrintable(line));
}

VELLUM_GUI_TEST_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
