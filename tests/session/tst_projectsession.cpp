/*
 * Runs the project commands (new, open, save, save as, close, recent list, project information)
 * against real files in a temporary folder. Each test makes a SessionRig, which holds the core
 * with its settings and open project, a scripted prompt and the captured log. Replies are queued
 * first, then the command runs, and the outcome is read from its return value, the core, the disk,
 * and the prompted and logged texts. The open project lives in the core and not in ProjectSession,
 * so a fresh ProjectSession for each command works as well as a shared one.
 */
#include "common/inifile.h"
#include "common/textutils.h"
#include "platform/safefile.h"
#include "session/mergeconflict.h"
#include "session/projectbrowser.h"
#include "session/projectinfo.h"
#include "session/projectsession.h"
#include "sessiontesthelpers.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using Kind = ScriptedPrompt::Kind;

namespace {

// Answers the project browser with a file, as a person picking a line would.
ScriptedPrompt::DialogScript browseTo(const QString& file)
{
    // The script runs later, when the command opens the dialog, so it keeps its own copy of the
    // path. A cast to a reference throws if another dialog is opened instead.
    return [file](DialogRequest& r) {
        auto& request = dynamic_cast<BrowseProjectRequest&>(r);
        request.filename = file;
        // execute marks the dialog as confirmed. Scripts that leave the request alone stand for
        // Cancel.
        request.execute = true;
    };
}

// Answers the project information dialog in new mode through its form.
ScriptedPrompt::DialogScript createProject(const tsettingsdata& settings, const QString& name, const QString& source)
{
    // The settings are held by reference and must outlive the script; they are read when the
    // dialog opens, so changes made after queuing still count. The two strings are copied.
    return [&settings, name, source](DialogRequest& r) {
        auto& request = dynamic_cast<ProjectInfoRequest&>(r);
        ProjectInfoForm form(settings);
        form.open(request);
        form.fields.values.name = name;
        form.fields.values.location = source;
        // This prompt has no replies queued, so callers must pass a valid name and a source
        // folder; an empty folder would make confirm() ask its question here.
        ScriptedPrompt none;
        // A failed QVERIFY returns from this lambda only. The failure is recorded, but the command
        // under test carries on with the request as it is.
        QVERIFY(form.confirm(request, none));
    };
}

} // namespace

// Tests share the temporary folder but nothing else: init() empties the backup location before
// each test and each data row, and every test builds its own rig.
class TestProjectSession : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object. Folders made beside the backup location, such as "other"
    // and "moved", therefore stay until the last test is done.
    QTemporaryDir m_dir;
    QString m_backup;

    QString projectPath(const QString& name) const { return m_backup + u'/' + name + QStringLiteral(".hrp"); }

    // A saved project `name` in the backup location, open in `rig`.
    void openSaved(SessionRig& rig, const QString& name)
    {
        // A file that is already there is kept, so a test can write its own version first. A
        // missing one is written with two revisions and the rig's current user as creator, so the
        // user name has to be set before the call. A failed check leaves this helper only, not the
        // calling test.
        const QString file = projectPath(name);
        if (!QFileInfo::exists(file))
            writeProjectFile(file, sampleProject(name, rig.core.settings.user, 2));
        QVERIFY(ProjectSession(rig.core).openProject(file));
        QVERIFY(IsProjectOpen(rig.core.project));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_backup = m_dir.path() + QStringLiteral("/backup");
        // Archives and project files of the previous test would otherwise be found by open, which
        // also looks for archives beside the project file.
        QDir(m_backup).removeRecursively();
        QVERIFY(QDir().mkpath(m_backup));
        // The hook is global. A test that stops at a failed check skips its own reset, and without
        // this line the next test would inherit the fault.
        SafeFileTesting::setFaultHook(nullptr);
    }

    // Follows a project from the dialog to its first file. The form's values reach the core
    // through the request, and the project has no file name until the first save asks for one.
    void newProjectThenSaveAsksForAFileName()
    {
        SessionRig rig;
        // The list has one entry, so the form's preselected index 0 is m_backup, and newProject()
        // makes it the current path.
        rig.core.settings.backuplocation = {m_backup};
        int refreshes = 0;
        connect(&rig.core, &VellumCore::refreshRequested, this, [&refreshes] { ++refreshes; });
        rig.prompt.answerDialog(createProject(rig.core.settings, QStringLiteral("Tool"), m_dir.path()));

        ProjectSession session(rig.core);
        QVERIFY(session.newProject());
        QCOMPARE(rig.core.settings.projectpath, m_backup);
        QCOMPARE(rig.core.project.name, QStringLiteral("Tool"));
        QCOMPARE(rig.core.project.creator, QStringLiteral("alice"));
        QCOMPARE(rig.core.project.modifier, QStringLiteral("alice"));
        QVERIFY(rig.core.project.filename.isEmpty());
        // A new project counts as unsaved from the start, so closing it at this point would ask
        // first.
        QVERIFY(HasUnsavedChanges(rig.core.project));
        QVERIFY(rig.logged(QStringLiteral("New project created."), LogType::Normal));
        // A lower bound, so further refreshes during the command do not break the test.
        QVERIFY(refreshes >= 2);

        // No file yet: saving asks for one, proposing name + ".hrp" in the backup location.
        const QString file = projectPath(QStringLiteral("Tool"));
        rig.prompt.answerFile(file);
        QVERIFY(session.saveProject());
        QCOMPARE(rig.prompt.lastFileRequest.startFolder, m_backup);
        QCOMPARE(rig.prompt.lastFileRequest.proposedName, QStringLiteral("Tool.hrp"));
        QCOMPARE(rig.prompt.lastFileRequest.filter, QStringLiteral("Revision Projects (*.hrp)|*.hrp"));
        QCOMPARE(rig.core.project.filename, file);
        QVERIFY(!HasUnsavedChanges(rig.core.project));
        QVERIFY(rig.logged(QStringLiteral("Project saved as \"Tool.hrp\"."), LogType::Normal));
        tprojectrecord back;
        QVERIFY(ReadProjectFile(back, file));
        QCOMPARE(back.name, QStringLiteral("Tool"));
        // Nobody typed this state: it is the form's default for new projects, carried through the
        // request and the core into the file.
        QCOMPARE(back.state, QStringLiteral("Started"));
        // The settings were written after the save.
        QCOMPARE(IniFile(SettingsFileName(rig.core.settings))
                     .readString(QStringLiteral("common"), QStringLiteral("projectpath")),
                 m_backup);
        QCOMPARE(rig.prompt.unexpected(), 0);
    }

    void newProjectRefusalsAndCancel()
    {
        // The braces matter: with parentheses this line would declare a function named rig instead
        // of creating a rig without a user name.
        SessionRig rig{QString()};
        rig.core.settings.enablelogfile = true;
        // The refusal comes before the dialog; no dialog reply is queued at this point.
        QVERIFY(!ProjectSession(rig.core).newProject());
        QVERIFY(rig.prompt.has(Kind::Error, QStringLiteral("No user name specified.")));

        // Without file logging nobody needs to be logged in; Cancel leaves no project.
        rig.core.settings.enablelogfile = false;
        rig.prompt.clear();
        rig.prompt.answerDialog([](DialogRequest&) {});
        QVERIFY(!ProjectSession(rig.core).newProject());
        QVERIFY(!IsProjectOpen(rig.core.project));
        QVERIFY(!rig.loggedText(QStringLiteral("New project created.")));
        QCOMPARE(rig.prompt.unexpected(), 0);
    }

    // All six rows ask the same question. What differs is the log line after a Yes: new logs the
    // dropped changes as Normal, open logs them as Failure, and close logs nothing.
    void askingBeforeReplacing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("logType"); // -1: no line
        QTest::newRow("new, no") << "new" << false << -1;
        QTest::newRow("new, yes") << "new" << true << int(LogType::Normal);
        QTest::newRow("open, no") << "open" << false << -1;
        QTest::newRow("open, yes") << "open" << true << int(LogType::Failure);
        QTest::newRow("close, no") << "close" << false << -1;
        QTest::newRow("close, yes") << "close" << true << -1;
    }

    // After a No, the project, its unsaved state and the current path must all be as before. After
    // a Yes, the old project must be gone.
    void askingBeforeReplacing()
    {
        QFETCH(QString, command);
        QFETCH(bool, answer);
        QFETCH(int, logType);

        SessionRig rig;
        openSaved(rig, QStringLiteral("First"));
        writeProjectFile(projectPath(QStringLiteral("Second")),
                         sampleProject(QStringLiteral("Second"), QStringLiteral("alice")));
        QDir().mkpath(m_dir.path() + QStringLiteral("/elsewhere"));
        // Edited in memory only. The description alone does not mark the project as changed; the
        // time stamp in modified does.
        rig.core.project.description = QStringLiteral("unsaved^");
        rig.core.project.modified = Clock::now();
        // No command here would arrive at this path by itself, so a refused command that still
        // touched the setting is noticed.
        rig.core.settings.projectpath = QStringLiteral("/kept/path");
        rig.prompt.clear();
        rig.log.clear();

        rig.prompt.answer(answer);
        ProjectSession session(rig.core);
        if (command == QLatin1String("new")) {
            if (answer)
                rig.prompt.answerDialog([](DialogRequest&) {});
            // In the Yes row the old project is dropped before the dialog opens, so cancelling the
            // dialog does not bring First back.
            session.newProject();
        } else if (command == QLatin1String("open")) {
            session.openProject(projectPath(QStringLiteral("Second")));
        } else {
            session.closeProject();
        }
        QCOMPARE(rig.prompt.texts(Kind::Question),
                 QStringList{QStringLiteral("Last project is not saved, continue anyway?")});
        if (!answer) {
            QCOMPARE(rig.core.project.name, QStringLiteral("First"));
            QCOMPARE(rig.core.project.description, QStringLiteral("unsaved^"));
            QVERIFY(HasUnsavedChanges(rig.core.project));
            QCOMPARE(rig.core.settings.projectpath, QStringLiteral("/kept/path"));
        } else {
            // What remains depends on the command: Second after open, no project after close or
            // the cancelled new.
            QVERIFY(rig.core.project.name != QLatin1String("First"));
        }
        QCOMPARE(rig.loggedText(QStringLiteral("Project closed without saving.")), logType >= 0);
        if (logType >= 0)
            QVERIFY(rig.logged(QStringLiteral("Project closed without saving."), logType));
        QCOMPARE(rig.prompt.unexpected(), 0);
    }

    // With saveprojectonrevision set, a command that would replace a changed project saves it
    // first, and the usual question is not asked.
    void automaticSavingSavesInsteadOfAsking()
    {
        SessionRig rig;
        openSaved(rig, QStringLiteral("First"));
        rig.core.settings.saveprojectonrevision = true;
        rig.core.project.comments = QStringLiteral("kept by the automatic save");
        rig.core.project.modified = Clock::now();
        rig.prompt.clear();

        QVERIFY(ProjectSession(rig.core).closeProject());
        QVERIFY(!IsProjectOpen(rig.core.project));
        QVERIFY(rig.prompt.texts(Kind::Question).isEmpty());
        tprojectrecord back;
        QVERIFY(ReadProjectFile(back, projectPath(QStringLiteral("First"))));
        QCOMPARE(back.comments, QStringLiteral("kept by the automatic save"));
    }

    // When the automatic save fails, the command falls back to the question it would have asked
    // without automatic saving, so changes are not lost silently.
    void failedAutomaticSaveAsksBeforeDroppingChanges()
    {
        SessionRig rig;
        openSaved(rig, QStringLiteral("First"));
        rig.core.settings.saveprojectonrevision = true;
        rig.core.project.comments = QStringLiteral("only in memory");
        rig.core.project.modified = Clock::now();
        const QString file = projectPath(QStringLiteral("First"));
        // Returning true makes that step fail. The hook sees other files too, so it compares the
        // target and leaves, for instance, the settings file alone.
        SafeFileTesting::setFaultHook([file](SafeFileTesting::Stage stage, const QString& target) {
            return stage == SafeFileTesting::Stage::Write && target == file;
        });
        rig.prompt.clear();
        // Replies are used in the order they are queued: the first goes to "Retry save?", the
        // second to "continue anyway?". Swapping questions in the code would need them swapped
        // here.
        rig.prompt.answer(false); // no retry
        rig.prompt.answer(false); // do not continue
        QVERIFY(!ProjectSession(rig.core).closeProject());
        // Reset before the checks, since a failing check would leave the method at once.
        SafeFileTesting::setFaultHook(nullptr);
        QCOMPARE(rig.prompt.texts(Kind::Question),
                 (QStringList{QStringLiteral("Failed to save project file \"First.hrp\".\nRetry save?"),
                              QStringLiteral("Last project is not saved, continue anyway?")}));
        QCOMPARE(rig.core.project.comments, QStringLiteral("only in memory"));
        QVERIFY(HasUnsavedChanges(rig.core.project));
    }

    // An unchanged project is opened and closed without a question. Closing with nothing open is
    // an error each time, so the first and the last close give the two errors counted at the end.
    void withoutAProjectNothingAsks()
    {
        SessionRig rig;
        writeProjectFile(projectPath(QStringLiteral("Tool")),
                         sampleProject(QStringLiteral("Tool"), QStringLiteral("alice")));
        ProjectSession session(rig.core);
        QVERIFY(!session.closeProject());
        QCOMPARE(rig.prompt.texts(), QStringList{QStringLiteral("No project open.")});
        QVERIFY(session.openProject(projectPath(QStringLiteral("Tool"))));
        QVERIFY(session.closeProject());
        QVERIFY(!session.closeProject());
        QVERIFY(rig.prompt.texts(Kind::Question).isEmpty());
        QCOMPARE(rig.prompt.texts(Kind::Error).size(), 2);
    }

    void openThroughTheBrowser()
    {
        SessionRig rig;
        const QString file = projectPath(QStringLiteral("Tool"));
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("bob"), 3));
        rig.prompt.answerDialog(browseTo(file));

        // Without an argument the command asks the project browser; with a path it opens that file
        // directly, as openSaved() does.
        QVERIFY(ProjectSession(rig.core).openProject());
        QCOMPARE(rig.core.project.name, QStringLiteral("Tool"));
        QCOMPARE(rig.core.project.revisions, 3);
        QCOMPARE(rig.core.settings.projectpath, m_backup);
        QCOMPARE(rig.core.settings.lastproject, file);
        // Zero means unchanged since it was read, so closing now would not ask.
        QCOMPARE(rig.core.project.modified, 0.0);
        QVERIFY(rig.logged(QStringLiteral("Project \"Tool\" opened."), LogType::Normal));
        // Opening also creates the project's folder, named after the project, beside the project
        // file. Archives are kept in it.
        QVERIFY(QFileInfo(m_backup + QStringLiteral("/Tool")).isDir());
        QCOMPARE(IniFile(SettingsFileName(rig.core.settings))
                     .readString(QStringLiteral("common"), QStringLiteral("lastproject")),
                 file);

        // Cancelling the browser changes nothing.
        rig.prompt.answerDialog([](DialogRequest&) {});
        QVERIFY(!ProjectSession(rig.core).openProject());
        QCOMPARE(rig.core.project.name, QStringLiteral("Tool"));
    }

    // The project file was saved under its first path and then copied by the file system, so the
    // opened path and the saved one differ. The opened path wins, and later saves go to the copy.
    void openingACopiedFileFollowsItsNewPlace()
    {
        SessionRig rig;
        const QString original = projectPath(QStringLiteral("Tool"));
        writeProjectFile(original, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice")));
        const QString moved = m_dir.path() + QStringLiteral("/other/Tool.hrp");
        QDir().mkpath(m_dir.path() + QStringLiteral("/other"));
        // QFile::copy does not overwrite, so this needs a folder in which no other test leaves a
        // Tool.hrp.
        QVERIFY(QFile::copy(original, moved));

        QVERIFY(ProjectSession(rig.core).openProject(moved));
        QCOMPARE(rig.core.project.filename, moved);
        QCOMPARE(rig.core.settings.projectpath, m_dir.path() + QStringLiteral("/other"));
        QVERIFY(rig.logged(QStringLiteral("Project filename changed to match new location."), LogType::Normal));
        // Correcting the path does not count as an edit, so closing right afterwards asks nothing.
        QVERIFY(!HasUnsavedChanges(rig.core.project));
    }

    // Archives named after the project and lying beside its file belong in the project's folder.
    // Opening announces the move, then moves what it can; a name already taken in the folder is
    // not overwritten.
    void openMovesArchivesOfOlderVersions()
    {
        SessionRig rig;
        const QString file = projectPath(QStringLiteral("Tool"));
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice")));
        QVERIFY(writeFile(m_backup + QStringLiteral("/Tool1.0.zip"), "one"));
        // Upper case in both name and extension: archives are matched without regard to case.
        QVERIFY(writeFile(m_backup + QStringLiteral("/TOOL1.1.ZIP"), "two"));
        // Starts with another project's name, so it must stay where it is.
        QVERIFY(writeFile(m_backup + QStringLiteral("/Other1.0.zip"), "other"));
        QDir().mkpath(m_backup + QStringLiteral("/Tool"));
        QVERIFY(writeFile(m_backup + QStringLiteral("/Tool/TOOL1.1.ZIP"), "already there"));

        QVERIFY(ProjectSession(rig.core).openProject(file));
        const QString target = m_backup + QStringLiteral("/Tool");
        QCOMPARE(rig.prompt.texts(Kind::Information),
                 QStringList{QStringLiteral("Revision files will be moved to new location:\n") + target
                             + QStringLiteral(
                                 "\nMoving will be executed after this dialog.\nPlease wait until it's completed.")});
        QVERIFY(rig.logged(QStringLiteral("Project files moved to ") + target + u'.', LogType::Detail));
        QCOMPARE(readFile(target + QStringLiteral("/Tool1.0.zip")), QByteArray("one"));
        QVERIFY(!QFileInfo::exists(m_backup + QStringLiteral("/Tool1.0.zip")));
        // The one already present stays in both places, and is found again next time.
        QCOMPARE(readFile(m_backup + QStringLiteral("/TOOL1.1.ZIP")), QByteArray("two"));
        QCOMPARE(readFile(target + QStringLiteral("/TOOL1.1.ZIP")), QByteArray("already there"));
        QVERIFY(QFileInfo::exists(m_backup + QStringLiteral("/Other1.0.zip")));
        // Called directly a second time, the method has one archive left to match: TOOL1.1.ZIP.
        // Tool1.0.zip was moved by the open, and Other1.0.zip is not the project's.
        QCOMPARE(ProjectSession(rig.core).moveProjectFiles(m_backup, target, QStringLiteral("Tool")), 1);
    }

    // A failed move is reported and logged, but it does not fail the open: the project can be
    // used, and the archive stays where it was.
    void moveFailsWhenTheProjectFolderCannotBeMade()
    {
        SessionRig rig;
        const QString file = projectPath(QStringLiteral("Tool"));
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice")));
        QVERIFY(writeFile(m_backup + QStringLiteral("/Tool1.0.zip"), "one"));
        // A file where the project folder should be.
        QVERIFY(writeFile(m_backup + QStringLiteral("/Tool"), "in the way"));

        QVERIFY(ProjectSession(rig.core).openProject(file));
        const QString target = m_backup + QStringLiteral("/Tool");
        QVERIFY(rig.prompt.has(Kind::Error, QStringLiteral("Failed to move project files to \n") + target));
        QVERIFY(rig.logged(QStringLiteral("Failed to move project files to ") + target + u'.', LogType::Failure));
        QVERIFY(QFileInfo::exists(m_backup + QStringLiteral("/Tool1.0.zip")));
    }

    // Each of these files opens. A damaged file yields whatever could be read, down to a project
    // without a name, and must not crash or stall the program.
    void openBadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QByteArray() << true << QString();
        // The length is given because the content has zero bytes in it; without it the array would
        // end before the first of them.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe\x89PNG\r\n\x1a\n\x00\x00[", 15) << true << QString();
        QTest::newRow("not a project") << QByteArray("[other]\nkey=value\n") << true << QString();
        // Announces five revisions but breaks off inside the first one, so the announced number
        // cannot be trusted.
        QTest::newRow("truncated") << QByteArray("[project]\nname=Tool\nrevisions=5\n[rev0]\nname=1.0\nmodif") << true
                                   << QStringLiteral("Tool");
        // Both counts are impossible: one far larger than the file can back up, one negative.
        // Making room for the first as stated would exhaust memory.
        QTest::newRow("huge count") << QByteArray("[project]\nname=Tool\nrevisions=2000000000\nreleases=-7\n") << true
                                    << QStringLiteral("Tool");
    }

    void openBadFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, opens);
        QFETCH(QString, name);
        SessionRig rig;
        const QString file = m_backup + QStringLiteral("/bad.hrp");
        QVERIFY(writeFile(file, content));
        // Archives are named project name plus revision name, as in Tool1.0.zip. For a project
        // with an empty name a bare 1.0.zip would fit that pattern, and it must not be taken for
        // one of its archives.
        QVERIFY(writeFile(m_backup + QStringLiteral("/1.0.zip"), "not to be moved"));
        QCOMPARE(ProjectSession(rig.core).openProject(file), opens);
        QCOMPARE(rig.core.project.name, name);
        // Code that loops up to revisions relies on the list having that many entries, whatever
        // number the file claims.
        QCOMPARE(rig.core.project.revision.size(), rig.core.project.revisions);
        QVERIFY(QFileInfo::exists(m_backup + QStringLiteral("/1.0.zip")));
        QVERIFY(rig.prompt.texts(Kind::Information).isEmpty());
    }

    void failedOpenKeepsTheOpenProject_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder named like the file") << "folder";
        QTest::newRow("vanished drive") << "vanished";
    }

    // The new file has to be read before the old project is dropped. Even after a Yes to losing
    // the changes, a failed open leaves the project, its unsaved state and the path as they were.
    void failedOpenKeepsTheOpenProject()
    {
        QFETCH(QString, kind);
        SessionRig rig;
        openSaved(rig, QStringLiteral("First"));
        rig.core.project.notes = QStringLiteral("not saved yet^");
        rig.core.project.modified = Clock::now();
        const QString pathBefore = rig.core.settings.projectpath;

        QString file;
        if (kind == QLatin1String("folder")) {
            file = m_backup + QStringLiteral("/Folder.hrp");
            // A directory with the name of a project file: the path exists, but there is nothing
            // to read.
            QVERIFY(QDir().mkpath(file));
        } else {
            // The folder of a project that was open on a drive now unplugged.
            QTemporaryDir drive;
            file = drive.path() + QStringLiteral("/share/Gone.hrp");
            QDir().mkpath(drive.path() + QStringLiteral("/share"));
            writeProjectFile(file, sampleProject(QStringLiteral("Gone"), QStringLiteral("bob")));
            // Takes away the file together with its folder, so the path leads nowhere by the time
            // it is opened.
            drive.remove();
        }
        rig.prompt.clear();
        rig.prompt.answer(true); // continue without saving
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!ProjectSession(rig.core).openProject(file));
        // A path that is gone has to fail quickly; the bound catches an open that keeps waiting
        // for it.
        QVERIFY(clock.elapsed() < 5000);
        QString message =
            QStringLiteral("Failed to open project file \"") + QFileInfo(file).fileName() + QStringLiteral("\".");
        // For the directory the message carries a second line with the reason.
        if (kind == QLatin1String("folder"))
            message += QStringLiteral("\nCannot read ") + file + QStringLiteral(": it is not a regular file.");
        QVERIFY(rig.prompt.has(Kind::Error, message));
        QCOMPARE(rig.core.project.name, QStringLiteral("First"));
        QCOMPARE(rig.core.project.notes, QStringLiteral("not saved yet^"));
        QVERIFY(HasUnsavedChanges(rig.core.project));
        QCOMPARE(rig.core.settings.projectpath, pathBefore);
    }

    // Saving keeps the previous version as Tool.hrp.bak. When the file itself is missing, open
    // reports the failure and returns false, yet loads that copy, so false does not mean that no
    // project is open.
    void missingFileFallsBackToItsBackupCopy()
    {
        SessionRig rig;
        const QString file = projectPath(QStringLiteral("Tool"));
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 1));
        // The second write turns the first version into the backup. The two differ in their number
        // of revisions, so the 1 found below shows that the older one was loaded.
        writeProjectFile(file,
                         sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 2)); // leaves Tool.hrp.bak
        QVERIFY(QFile::remove(file));

        QVERIFY(!ProjectSession(rig.core).openProject(file));
        QVERIFY(rig.prompt.has(Kind::Error, QStringLiteral("Failed to open project file \"Tool.hrp\".")));
        // The backup stands in, so saving restores the file.
        QCOMPARE(rig.core.project.name, QStringLiteral("Tool"));
        QCOMPARE(rig.core.project.revisions, 1);
        // The project keeps the path of the missing file, so a plain save writes it again without
        // asking for a name.
        QVERIFY(ProjectSession(rig.core).saveProject());
        QVERIFY(QFileInfo::exists(file));
    }

    // Save and Save As refuse for the same two reasons, a missing user name and a lock held by
    // somebody else. Each refusal must be shown once per command and leave the file alone.
    void saveRefusals()
    {
        SessionRig rig;
        openSaved(rig, QStringLiteral("Tool"));
        // Taken as raw bytes, so a rewrite with the same values but a different layout would show
        // as well.
        const QByteArray before = readFile(projectPath(QStringLiteral("Tool")));
        ProjectSession session(rig.core);

        rig.core.settings.user.clear();
        QVERIFY(!session.saveProject());
        QVERIFY(!session.saveProjectAs());
        QCOMPARE(rig.prompt.texts(Kind::Error),
                 (QStringList{QStringLiteral("No user name specified."), QStringLiteral("No user name specified.")}));

        rig.prompt.clear();
        rig.core.settings.user = QStringLiteral("alice");
        // The field holds the name of the user who locked the project. With alice logged in, "bob"
        // blocks both commands; this is a value inside the project, apart from the lock file
        // beside it.
        rig.core.project.locked = QStringLiteral("bob");
        QVERIFY(!session.saveProject());
        QVERIFY(!session.saveProjectAs());
        QCOMPARE(rig.prompt.texts(Kind::Warning),
                 (QStringList{QStringLiteral("Project is locked by another user."),
                              QStringLiteral("Project is locked by another user.")}));
        QCOMPARE(readFile(projectPath(QStringLiteral("Tool"))), before);

        // No project: Save does nothing, Save As says so.
        rig.prompt.clear();
        // The project is still locked by bob here: the lock stops saving, not closing.
        QVERIFY(session.closeProject());
        QVERIFY(!session.saveProject());
        QVERIFY(rig.prompt.texts().isEmpty());
        QVERIFY(!session.saveProjectAs());
        QCOMPARE(rig.prompt.texts(), QStringList{QStringLiteral("No project open.")});
    }

    // A failed write leads to a question. Yes tries again, No gives up, logs the failure and
    // leaves the project marked as unsaved.
    void failedSaveIsOfferedForRetry()
    {
        SessionRig rig;
        openSaved(rig, QStringLiteral("Tool"));
        const QString file = projectPath(QStringLiteral("Tool"));
        int failures = 1;
        // The counter is captured by reference, so the hook fails one write and lets the next
        // through. Setting failures to 1 again further down arms it for the second half.
        SafeFileTesting::setFaultHook([&failures, file](SafeFileTesting::Stage stage, const QString& target) {
            if (stage == SafeFileTesting::Stage::Write && target == file && failures > 0) {
                --failures;
                return true;
            }
            return false;
        });
        // modified is not stamped here: an explicit save writes the project whether or not it is
        // marked as changed.
        rig.core.project.comments = QStringLiteral("second try");
        rig.prompt.answer(true);
        QVERIFY(ProjectSession(rig.core).saveProject());
        QCOMPARE(rig.prompt.texts(Kind::Question),
                 QStringList{QStringLiteral("Failed to save project file \"Tool.hrp\".\nRetry save?")});
        tprojectrecord back;
        QVERIFY(ReadProjectFile(back, file));
        QCOMPARE(back.comments, QStringLiteral("second try"));

        failures = 1;
        rig.prompt.clear();
        rig.prompt.answer(false);
        // The successful save above cleared the mark, so it has to be set again for the unsaved
        // check after the failure.
        rig.core.project.modified = Clock::now();
        QVERIFY(!ProjectSession(rig.core).saveProject());
        QVERIFY(rig.logged(QStringLiteral("Failed to save project file \"Tool.hrp\"."), LogType::Failure));
        QVERIFY(HasUnsavedChanges(rig.core.project));
        // The hook refers to the local counter, so it has to be gone before the method ends.
        SafeFileTesting::setFaultHook(nullptr);
    }

    // Saving under another name asks up to three things in order: whether to leave the current
    // file, the new file name, and whether to overwrite. The project takes the new name only after
    // the last of them is agreed to.
    void saveAsOntoAnExistingFile()
    {
        SessionRig rig;
        openSaved(rig, QStringLiteral("Tool"));
        const QString first = projectPath(QStringLiteral("Tool"));
        const QString other = projectPath(QStringLiteral("Other"));
        writeProjectFile(other, sampleProject(QStringLiteral("Other"), QStringLiteral("bob")));
        const QByteArray otherBefore = readFile(other);
        ProjectSession session(rig.core);

        // Already saved: asks first, then proposes the current name; No to overwriting keeps everything.
        rig.prompt.answer(true);
        rig.prompt.answerFile(other);
        // Answers the overwrite question, which comes after the file was picked.
        rig.prompt.answer(false);
        QVERIFY(!session.saveProjectAs());
        QCOMPARE(rig.prompt.texts(Kind::Question),
                 (QStringList{QStringLiteral("Current project is already saved as\n\"") + first
                                  + QStringLiteral("\", are you sure to continue?"),
                              QStringLiteral("File \"") + other
                                  + QStringLiteral("\" already exists.\nOverwrite existing file?")}));
        QCOMPARE(rig.prompt.lastFileRequest.proposedName, QStringLiteral("Tool.hrp"));
        // Logged once the first question has been answered with Yes, so the line is there although
        // the overwriting was then refused.
        QVERIFY(rig.logged(QStringLiteral("Project file \"") + first
                               + QStringLiteral("\" will be saved as different name."),
                           LogType::Failure));
        QCOMPARE(rig.core.project.filename, first);
        QCOMPARE(readFile(other), otherBefore);

        // The next Save goes to the previous file.
        rig.core.project.comments = QStringLiteral("still here");
        QVERIFY(session.saveProject());
        tprojectrecord back;
        QVERIFY(ReadProjectFile(back, first));
        QCOMPARE(back.comments, QStringLiteral("still here"));

        // Yes to both: written under the new name, backup location follows.
        rig.prompt.clear();
        const QString moved = m_dir.path() + QStringLiteral("/moved");
        QDir().mkpath(moved);
        // Any existing file brings up the overwrite question; it need not be a project.
        QVERIFY(writeFile(moved + QStringLiteral("/New.hrp"), "old"));
        rig.prompt.answer(true);
        rig.prompt.answerFile(moved + QStringLiteral("/New.hrp"));
        rig.prompt.answer(true);
        QVERIFY(session.saveProjectAs());
        QVERIFY(rig.logged(QStringLiteral("Overwriting \"") + moved + QStringLiteral("/New.hrp\"."), LogType::Normal));
        QVERIFY(rig.logged(QStringLiteral("Project saved as \"New.hrp\"."), LogType::Normal));
        QCOMPARE(rig.core.settings.projectpath, moved);
        QCOMPARE(rig.core.project.filename, moved + QStringLiteral("/New.hrp"));
        QCOMPARE(rig.prompt.unexpected(), 0);
    }

    // Two copies hold one project; the second saves first. What each
    // changed survives; only one field changed two ways is asked about.
    void saveMergesAnotherUsersChanges_data()
    {
        // Alice changes either "state", which bob leaves alone, or "comments", which he changes
        // too. Only the second can end in a conflict, so an empty answer means that no dialog is
        // expected.
        QTest::addColumn<QString>("aliceChanges"); // "comments" or "state"
        QTest::addColumn<QString>("answer");       // the conflict dialog: "", "mine", "theirs", "cancel"
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("different fields and records: no question") << "state"
                                                                   << "" << false;
        // Only bob's name changes, to one as long as the old one, within one
        // tick of the file system's clock: size and time stay the same.
        QTest::newRow("same size, same time") << "state"
                                              << "" << true;
        QTest::newRow("one field two ways, keep mine") << "comments"
                                                       << "mine" << false;
        QTest::newRow("one field two ways, keep theirs") << "comments"
                                                         << "theirs" << false;
        // Cancel must leave both sides whole: the file as bob saved it, and alice's project still
        // unsaved in memory.
        QTest::newRow("one field two ways, cancel") << "comments"
                                                    << "cancel" << false;
    }

    // The merge needs three versions: the one both opened, the one in the file now, and alice's. A
    // field changed on one side takes that side's value, and the conflict dialog appears for a
    // field changed differently on both.
    void saveMergesAnotherUsersChanges()
    {
        QFETCH(QString, aliceChanges);
        QFETCH(QString, answer);
        QFETCH(bool, sameSize);
        const QString file = projectPath(QStringLiteral("Tool"));
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 1));
        SessionRig alice(QStringLiteral("alice"));
        // "bobby" has five letters like "alice", so replacing the modifier leaves the file's size
        // the same. "bob" would make it two bytes shorter.
        const QString other = sameSize ? QStringLiteral("bobby") : QStringLiteral("bob");
        SessionRig bob(other);
        QVERIFY(ProjectSession(alice.core).openProject(file));
        // Both must open the file before either saves, so that they start from the same version.
        QVERIFY(ProjectSession(bob.core).openProject(file));
        const qint64 sizeBefore = QFileInfo(file).size();
        const QDateTime timeBefore = QFileInfo(file).lastModified();

        if (!sameSize) {
            trevisionrecord r;
            r.name = QStringLiteral("2.0");
            r.modifier = other;
            AddRevision(bob.core.project, r);
            bob.core.project.comments = QStringLiteral("bob's change");
        }
        bob.core.project.modifier = other;
        bob.core.project.modified = Clock::now();
        QVERIFY(ProjectSession(bob.core).saveProject());
        if (sameSize) {
            // Confirms what the row depends on. With the time set back as well, size and time say
            // nothing, and the change can be noticed from the content alone.
            QCOMPARE(QFileInfo(file).size(), sizeBefore);
            QVERIFY(setModified(file, timeBefore));
        }
        const QByteArray bobs = readFile(file);

        if (aliceChanges == QLatin1String("comments"))
            alice.core.project.comments = QStringLiteral("alice's change");
        else
            alice.core.project.state = QStringLiteral("beta");
        alice.core.project.modified = Clock::now();
        alice.core.project.modifier = QStringLiteral("alice");
        QString asked;
        if (!answer.isEmpty()) {
            // The script captures locals by reference, which works because it runs inside the
            // saveProject() call below.
            alice.prompt.answerDialog([&](DialogRequest& request) {
                // The pointer form of the cast gives null for a different dialog, which the check
                // turns into an ordinary test failure instead of an exception.
                auto* conflict = dynamic_cast<MergeConflictRequest*>(&request);
                QVERIFY(conflict);
                asked = conflict->text();
                request.execute = answer != QLatin1String("cancel");
                // On cancel this sets Theirs as well, which must have no effect because execute is
                // false.
                conflict->keep = answer == QLatin1String("mine") ? MergeKeep::Mine : MergeKeep::Theirs;
            });
        }
        const bool saved = ProjectSession(alice.core).saveProject();
        QCOMPARE(saved, answer != QLatin1String("cancel"));
        QVERIFY(alice.prompt.texts(Kind::WarningQuestion).isEmpty());
        QVERIFY(alice.prompt.texts(Kind::Question).isEmpty());
        QCOMPARE(alice.prompt.unexpected(), 0);
        if (!answer.isEmpty())
            QCOMPARE(asked,
                     QStringLiteral("bob saved \"Tool.hrp\" after you opened it, and changed the same values as "
                                    "you:\nproject, comments: \"alice's change\" here, \"bob's change\" in the file"));

        tprojectrecord back;
        QVERIFY(ReadProjectFile(back, file));
        if (answer == QLatin1String("cancel")) {
            QCOMPARE(readFile(file), bobs);
            QVERIFY(HasUnsavedChanges(alice.core.project));
            QCOMPARE(alice.core.project.comments, QStringLiteral("alice's change"));
            return;
        }
        // bob's revision and alice's change, in the file and in alice's window.
        QCOMPARE(back.revisions, sameSize ? 1 : 2);
        // One revision from the start plus bob's 2.0 makes two. The merged result must also be in
        // alice's memory, or her next save would drop bob's revision again.
        QCOMPARE(alice.core.project.revisions, back.revisions);
        if (aliceChanges == QLatin1String("state"))
            QCOMPARE(back.state, QStringLiteral("beta"));
        // Three outcomes: alice's text if she kept hers; nothing in the same-size row, where
        // nobody touched the comments; otherwise bob's. That last case covers the "state" row too,
        // where bob's is the only change and is taken without a question.
        const QString comments = answer == QLatin1String("mine") ? QStringLiteral("alice's change")
            : sameSize                                           ? QString()
                                                                 : QStringLiteral("bob's change");
        QCOMPARE(back.comments, comments);
        // Both sides changed the modifier as well, but that is no conflict: whoever saves last is
        // the modifier.
        QCOMPARE(back.modifier, QStringLiteral("alice"));
        if (!sameSize)
            QVERIFY(alice.loggedText(QStringLiteral("Merged the changes bob saved in \"Tool.hrp\".")));
        // Having merged, alice saves again without a question.
        alice.core.project.notes = QStringLiteral("again");
        alice.core.project.modified = Clock::now();
        QVERIFY(ProjectSession(alice.core).saveProject());
        QCOMPARE(alice.prompt.unexpected(), 0);
    }

    // A save may treat the file as changed by others only if its content really differs from what
    // this copy last read or wrote. Its own earlier saves, a new time stamp or a missing file must
    // not lead to a question.
    void unchangedOrMerelyTouchedFilesSaveWithoutAsking()
    {
        const QString file = projectPath(QStringLiteral("Tool"));
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice")));
        SessionRig rig;
        QVERIFY(ProjectSession(rig.core).openProject(file));
        // Repeated saves show that each one remembers what it wrote; comparing with the version
        // first opened would make the second save look like a clash with somebody else.
        for (int i = 0; i < 3; ++i) {
            rig.core.project.comments = QString::number(i);
            QVERIFY(ProjectSession(rig.core).saveProject());
        }
        // Same content, new time (a copy tool, a backup program).
        QVERIFY(setModified(file, QDateTime::currentDateTime().addSecs(-3600)));
        QVERIFY(ProjectSession(rig.core).saveProject());
        // Deleted meanwhile: nothing of anyone's to lose.
        QVERIFY(QFile::remove(file));
        QVERIFY(ProjectSession(rig.core).saveProject());
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(rig.prompt.unexpected(), 0);
        QVERIFY(rig.prompt.texts(Kind::WarningQuestion).isEmpty());
    }

    // The list has four places, newest first. Reopening a listed project moves it to the front
    // instead of listing it twice.
    void recentList()
    {
        SessionRig rig;
        QStringList files;
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            files << projectPath(QLatin1String(name));
            writeProjectFile(files.last(), sampleProject(QLatin1String(name), QStringLiteral("alice")));
        }
        // Unused places get a placeholder, so there are four captions even before the first
        // project.
        QCOMPARE(ProjectSession::recentCaptions(rig.core.settings), QStringList(4, QStringLiteral("[no project]")));
        ProjectSession session(rig.core);
        for (const QString& f : files) {
            QVERIFY(session.openProject(f));
            session.updateRecentList();
        }
        // A reference into the core, so the checks below see each update without fetching the
        // settings again.
        const tsettingsdata& s = rig.core.settings;
        // Five projects for four places: after A to E the list reads E, D, C, B, and A has dropped
        // out.
        QCOMPARE((QStringList{s.recent0, s.recent1, s.recent2, s.recent3}),
                 (QStringList{files[4], files[3], files[2], files[1]}));
        // The project at recent1 swaps the first two.
        QVERIFY(session.openRecent(1));
        session.updateRecentList();
        // From E, D, C, B, opening place 1 gives D, E, C, B; the last two keep their places.
        QCOMPARE((QStringList{s.recent0, s.recent1, s.recent2, s.recent3}),
                 (QStringList{files[3], files[4], files[2], files[1]}));
        // recent2 moves to the front, the others shift down behind it.
        QVERIFY(session.openRecent(2));
        session.updateRecentList();
        // From D, E, C, B, opening place 2 gives C, D, E, B. B stood behind the opened one and
        // does not move.
        QCOMPARE((QStringList{s.recent0, s.recent1, s.recent2, s.recent3}),
                 (QStringList{files[2], files[3], files[4], files[1]}));
        QCOMPARE(ProjectSession::recentCaptions(s), (QStringList{files[2], files[3], files[4], files[1]}));

        // A deleted file does nothing.
        QVERIFY(QFile::remove(files[1]));
        // Place 3 is B, whose file was just deleted. The command returns false without a message,
        // and C stays open.
        QVERIFY(!session.openRecent(3));
        QCOMPARE(rig.core.project.name, QStringLiteral("C"));
        // A place outside the list is refused in the same quiet way.
        QVERIFY(!session.openRecent(7));
        QCOMPARE(rig.prompt.unexpected(), 0);

        // No project, or no file name: the list stays.
        QVERIFY(session.closeProject());
        session.updateRecentList();
        QCOMPARE(s.recent0, files[2]);
    }

    // Drops the current user's own source folder, so that user gets the project's folder again.
    // Other users' entries stay, and with nothing to drop the project is not marked as changed.
    void resetProjectLocation()
    {
        SessionRig rig;
        openSaved(rig, QStringLiteral("Tool"));
        ProjectSession session(rig.core);
        session.resetProjectLocation();
        QVERIFY(!HasUnsavedChanges(rig.core.project));

        SetCustomLocation(rig.core.project, QStringLiteral("bob"), QStringLiteral("/bob/src"));
        SetCustomLocation(rig.core.project, QStringLiteral("alice"), QStringLiteral("/alice/src"));
        // Cleared after the two entries are made, so the mark found at the end can come only from
        // the reset itself.
        rig.core.project.modified = 0;
        session.resetProjectLocation();
        QCOMPARE(GetProjectLocationForUser(rig.core.project, QStringLiteral("alice")), rig.core.project.location);
        QCOMPARE(GetProjectLocationForUser(rig.core.project, QStringLiteral("bob")), QStringLiteral("/bob/src"));
        QVERIFY(HasUnsavedChanges(rig.core.project));
    }

    void projectInformationRefusals()
    {
        SessionRig rig;
        ProjectSession session(rig.core);
        QVERIFY(!session.projectInformation());
        QCOMPARE(rig.prompt.texts(), QStringList{QStringLiteral("No project open.")});

        openSaved(rig, QStringLiteral("Tool"));
        // A full copy, so it keeps the original state whatever the commands do to the project in
        // the core.
        const tprojectrecord before = rig.core.project;
        // Confirms an edit as the dialog would. The checks inside make sure the command opened it
        // for an existing project with the name fixed.
        const auto edit = [](DialogRequest& r) {
            auto& request = dynamic_cast<ProjectInfoRequest&>(r);
            QVERIFY(!request.isNew);
            QVERIFY(!request.nameEnabled);
            request.project.state = QStringLiteral("edited");
            request.execute = true;
        };

        // Cancel.
        rig.prompt.clear();
        rig.prompt.answerDialog([](DialogRequest&) {});
        QVERIFY(!session.projectInformation());
        QCOMPARE(rig.core.project.state, before.state);

        // Locked by another user: warned after the dialog, nothing changes.
        rig.core.project.locked = QStringLiteral("bob");
        rig.prompt.answerDialog(edit);
        // The edited state sits in the request only; the lock is looked at after the dialog and
        // before anything is copied into the project.
        QVERIFY(!session.projectInformation());
        QVERIFY(rig.prompt.has(Kind::Warning, QStringLiteral("Project is locked by another user.")));
        QCOMPARE(rig.core.project.state, before.state);

        // Nobody logged in while logging to a file.
        rig.core.project.locked.clear();
        rig.core.settings.user.clear();
        rig.core.settings.enablelogfile = true;
        rig.prompt.answerDialog(edit);
        QVERIFY(!session.projectInformation());
        QVERIFY(rig.prompt.has(Kind::Error, QStringLiteral("No user name specified.")));
        QCOMPARE(rig.core.project.state, before.state);
        QVERIFY(!HasUnsavedChanges(rig.core.project));
    }

    // Two folders are checked: the project's own and the one the user ends up with. With
    // customizing off, anyone's edit changes the project's. With it on, bob's edit becomes his own
    // entry, and the creator is asked which of the two to change.
    void projectInformationSourceFolder_data()
    {
        QTest::addColumn<bool>("customize");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("ownFolder");
        QTest::newRow("customizing off") << false << "bob" << -1 << "/new"
                                         << "/new";
        QTest::newRow("another user") << true << "bob" << -1 << "/src/Tool"
                                      << "/new";
        QTest::newRow("creator, yes") << true << "alice" << 1 << "/new"
                                      << "/new";
        // No does not discard the folder: it becomes alice's own entry, and the project keeps
        // /src/Tool.
        QTest::newRow("creator, no") << true << "alice" << 0 << "/src/Tool"
                                     << "/new";
    }

    void projectInformationSourceFolder()
    {
        QFETCH(bool, customize);
        QFETCH(QString, user);
        QFETCH(int, answer);
        QFETCH(QString, location);
        QFETCH(QString, ownFolder);

        SessionRig rig(QStringLiteral("alice"));
        openSaved(rig, QStringLiteral("Tool"));
        // Switched after the project was made and opened by alice, so she stays its creator while
        // bob edits.
        rig.core.settings.user = user;
        rig.core.settings.allowcustomizelocation = customize;
        // Makes the command save at once, which is why the project is unchanged and the file up to
        // date at the end.
        rig.core.settings.saveprojectonrevision = true;
        const double date = rig.core.project.date;
        if (answer >= 0)
            rig.prompt.answer(answer == 1);
        rig.prompt.answerDialog([&rig](DialogRequest& r) {
            auto& request = dynamic_cast<ProjectInfoRequest&>(r);
            ProjectInfoForm form(rig.core.settings);
            form.open(request);
            form.fields.values.location = QStringLiteral("/new");
            form.fields.values.comments = QStringLiteral("commented");
            form.fields.values.description = JoinCaretList({QStringLiteral("one"), QStringLiteral("two")});
            // Uses the rig's own prompt, so a question from the form would show up in the texts
            // checked below.
            QVERIFY(form.confirm(request, rig.prompt));
        });
        QVERIFY(ProjectSession(rig.core).projectInformation());
        QCOMPARE(rig.core.project.location, location);
        QCOMPARE(GetProjectLocationForUser(rig.core.project, user), ownFolder);
        QCOMPARE(rig.core.project.comments, QStringLiteral("commented"));
        QCOMPARE(rig.core.project.description, QStringLiteral("one^two^"));
        // The project's date stays as it was; an edit shows in the modifier instead.
        QCOMPARE(rig.core.project.date, date);
        QCOMPARE(rig.core.project.modifier, user);
        QVERIFY(rig.logged(QStringLiteral("Project \"Tool\" information updated."), LogType::Normal));
        if (answer >= 0)
            QCOMPARE(rig.prompt.texts(Kind::Question),
                     QStringList{QStringLiteral("Do you want to change project's source location to\n/new?")});
        // Saved at once.
        QVERIFY(!HasUnsavedChanges(rig.core.project));
        tprojectrecord back;
        QVERIFY(ReadProjectFile(back, projectPath(QStringLiteral("Tool"))));
        QCOMPARE(back.comments, QStringLiteral("commented"));
        QCOMPARE(rig.prompt.unexpected(), 0);
    }
};

VELLUM_TEST_MAIN(TestProjectSession)
#include "tst_projectsession.moc"
