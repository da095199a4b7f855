/*
 * Checks the watch on the backup folder against real project files in a temporary directory. Most
 * tests open a project in a SessionRig, rewrite its file as some user and then call handleChange()
 * directly, so the reaction is judged without waiting for the file system; the last test lets the
 * running monitor deliver the notice. Results are read from the rig's recorded log and its
 * scripted prompt. Order matters inside a test: the project is opened before its file is
 * rewritten, answers are queued before the change is handled, and handling follows soon after the
 * write, because files with an old modification time are passed over.
 */
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "session/foldermonitoring.h"
#include "session/projectsession.h"
#include "sessiontesthelpers.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using Kind = ScriptedPrompt::Kind;

class TestFolderMonitoring : public QObject
{
    Q_OBJECT

private:
    // One directory serves all tests of this object. init() empties just the backup folder below
    // it, so a folder such as "other" stays behind once a test has made it.
    QTemporaryDir m_dir;
    QString m_backup;

    QString projectPath(const QString& name) const { return m_backup + u'/' + name + QStringLiteral(".hrp"); }

    // A project saved by `user`, its file written now.
    void saveAs(const QString& name, const QString& user, const QString& comments = QString())
    {
        tprojectrecord p = sampleProject(name, user, 1);
        p.comments = comments;
        // Writing gives the file the current modification time, and that is what makes
        // handleChange() treat it as a fresh save.
        writeProjectFile(projectPath(name), p);
    }

private Q_SLOTS:
    void init()
    {
        m_backup = m_dir.path() + QStringLiteral("/backup");
        // A project file left by the previous test would still be recent enough to be reported,
        // and would add lines to the exact log lists compared below.
        QDir(m_backup).removeRecursively();
        // When this check fails in init(), Qt Test skips the test function instead of running it
        // without a backup folder.
        QVERIFY(QDir().mkpath(m_backup));
    }

    void monitoringFollowsTheSettings()
    {
        SessionRig rig;
        FolderMonitoring& monitoring = FolderMonitoring::of(rig.core);
        // The same core gives the same object again, so later tests can call of() afresh at each
        // step and still reach the state they set up before.
        QCOMPARE(&FolderMonitoring::of(rig.core), &monitoring);
        QVERIFY(!monitoring.monitor().Subs());
        QCOMPARE(monitoring.monitor().Options(), TOrb_DirMonitor::TOrb_NotifyOptions(TOrb_DirMonitor::fmLastWrite));

        // Off by default.
        rig.core.settings.projectpath = m_backup;
        // A valid folder alone does not start the monitor: the settings' default for
        // disablemonitoring wins over the path.
        monitoring.apply();
        QVERIFY(!monitoring.monitor().Active());
        QVERIFY(rig.logged(QStringLiteral("Folder monitoring disabled."), LogType::Detail));

        rig.core.settings.disablemonitoring = false;
        monitoring.apply();
        QVERIFY(monitoring.monitor().Active());
        QCOMPARE(monitoring.monitor().Folder(), m_backup);
        QVERIFY(rig.logged(QStringLiteral("Monitoring folder ") + m_backup, LogType::Detail));
        // Another refresh leaves it running without a line.
        const int lines = int(rig.log.size());
        // Applying unchanged settings has to be harmless, as the log would otherwise gain a line
        // with each refresh. The count is taken just before, so a line of whatever text would
        // show.
        monitoring.apply();
        QCOMPARE(rig.log.size(), lines);

        // Another backup location: the monitor moves.
        const QString other = m_dir.path() + QStringLiteral("/other");
        // The folder has to exist before apply() looks at it; a missing one stops the monitor, as
        // the "unplugged" case below shows.
        QDir().mkpath(other);
        rig.core.settings.projectpath = other;
        monitoring.apply();
        QCOMPARE(monitoring.monitor().Folder(), other);
        QVERIFY(rig.logged(QStringLiteral("Monitoring folder ") + other, LogType::Detail));

        // Unreachable backup location, or switched off.
        rig.core.settings.projectpath = m_dir.path() + QStringLiteral("/unplugged");
        // This folder is never created. The monitor stops and forgets its folder, so the old
        // location is not watched in place of the configured one.
        monitoring.apply();
        QVERIFY(!monitoring.monitor().Active());
        QVERIFY(monitoring.monitor().Folder().isEmpty());
        rig.core.settings.projectpath = m_backup;
        monitoring.apply();
        // A lost location is no lasting state: the next apply() with a reachable folder starts the
        // monitor again.
        QVERIFY(monitoring.monitor().Active());
        rig.core.settings.disablemonitoring = true;
        monitoring.apply();
        QVERIFY(!monitoring.monitor().Active());
        // The same text was logged at the start of this test, so looking for it anywhere in the
        // log would prove nothing. It must be the last line.
        QCOMPARE(rig.log.last().text, QStringLiteral("Folder monitoring disabled."));
    }

    void ownSaveLogsAGrayLine()
    {
        SessionRig rig;
        saveAs(QStringLiteral("Tool"), QStringLiteral("alice"));
        QVERIFY(ProjectSession(rig.core).openProject(projectPath(QStringLiteral("Tool"))));
        // The name in the log line comes from the modifier stored in the file, so it is set before
        // the save writes the record.
        rig.core.project.modifier = QStringLiteral("alice");
        QVERIFY(ProjectSession(rig.core).saveProject());
        // Opening and saving write log lines of their own. Clearing here leaves those of
        // handleChange(), and the exact comparison below then also rules out extra lines.
        rig.log.clear();

        FolderMonitoring::of(rig.core).handleChange();
        QCOMPARE(rig.logTexts(), QStringList{QStringLiteral("Tool.hrp was updated by alice.")});
        QCOMPARE(rig.log.first().type, int(LogType::Detail));
        QVERIFY(rig.prompt.texts(Kind::Question).isEmpty());
    }

    void anotherUsersSaveRaisesTheAlert_data()
    {
        // The row's value is the answer given to the question whether to re-open the project.
        QTest::addColumn<bool>("reopen");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void anotherUsersSaveRaisesTheAlert()
    {
        QFETCH(bool, reopen);
        SessionRig rig;
        saveAs(QStringLiteral("Tool"), QStringLiteral("alice"));
        QVERIFY(ProjectSession(rig.core).openProject(projectPath(QStringLiteral("Tool"))));
        // Rewrites the file behind the open project. The comment serves as a marker: alice's
        // version has none, so the comments in memory later tell which version is loaded.
        saveAs(QStringLiteral("Tool"), QStringLiteral("bob"), QStringLiteral("bob was here"));
        // The spy has to be connected before handleChange(), since it cannot count signals sent
        // earlier.
        QSignalSpy raise(&FolderMonitoring::of(rig.core), &FolderMonitoring::bringToFrontRequested);
        rig.log.clear();
        // The question is asked from within handleChange(), so its answer must be waiting by then.
        rig.prompt.answer(reopen);

        FolderMonitoring::of(rig.core).handleChange();
        // The message carries the file's own modification time, which the test cannot know in
        // advance, so it is read back from the file.
        const QString time = LocaleFormat::TimeToStr(GetFileDateTime(projectPath(QStringLiteral("Tool"))));
        QVERIFY(
            rig.logged(QStringLiteral("Tool.hrp was updated ") + time + QStringLiteral(" by bob!"), LogType::Alert));
        QCOMPARE(raise.count(), 1);
        QCOMPARE(rig.prompt.texts(Kind::Question),
                 QStringList{QStringLiteral("bob has updated project you've open!\nDo you want to re-open project?")});
        // With "yes" the file is loaded again and the comments become "bob was here"; with "no"
        // the record in memory keeps alice's empty comments although the file has changed.
        QCOMPARE(rig.core.project.comments, reopen ? QStringLiteral("bob was here") : QString());
        QCOMPARE(rig.loggedText(QStringLiteral("Project \"Tool\" opened.")), reopen);
    }

    void aNoticeDuringLongWorkWaitsForItsEnd()
    {
        SessionRig rig;
        saveAs(QStringLiteral("Tool"), QStringLiteral("alice"));
        QVERIFY(ProjectSession(rig.core).openProject(projectPath(QStringLiteral("Tool"))));
        saveAs(QStringLiteral("Tool"), QStringLiteral("bob"), QStringLiteral("bob was here"));
        rig.prompt.answer(false);

        // The notice arrives while a command archives: the command is not
        // interrupted by a question, and the question comes afterwards.
        rig.core.runLongWork([&rig] { FolderMonitoring::of(rig.core).handleChange(); });
        // The long work has returned, but control has not yet gone back to the event loop, so the
        // postponed question must still be outstanding.
        QVERIFY(rig.prompt.texts(Kind::Question).isEmpty());
        // The retrying comparison runs the event loop while it waits, and that gives the postponed
        // notice its chance. A plain comparison here would still see no question.
        QTRY_COMPARE(rig.prompt.texts(Kind::Question).size(), 1);
        QVERIFY(rig.logged(QStringLiteral("Tool.hrp was updated ")
                               + LocaleFormat::TimeToStr(GetFileDateTime(projectPath(QStringLiteral("Tool"))))
                               + QStringLiteral(" by bob!"),
                           LogType::Alert));
    }

    void otherProjectsAndOldFiles()
    {
        SessionRig rig;
        saveAs(QStringLiteral("Tool"), QStringLiteral("alice"));
        QVERIFY(ProjectSession(rig.core).openProject(projectPath(QStringLiteral("Tool"))));
        // Tool's own file is old now.
        QFile tool(projectPath(QStringLiteral("Tool")));
        // Qt changes a file's time through an open file, hence the open and close around a step
        // that writes no data.
        QVERIFY(tool.open(QIODevice::ReadWrite));
        // Thirty seconds back is too old to count as a fresh save, so Tool gets no line even
        // though it is the open project.
        QVERIFY(tool.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime));
        tool.close();
        saveAs(QStringLiteral("Other"), QStringLiteral("bob"));
        // A file that cannot be read as a project is still reported. No modifier can be taken from
        // it, which leaves the name before the full stop empty.
        QVERIFY(writeFile(m_backup + QStringLiteral("/Broken.hrp"), "\x01\x02 no project"));
        rig.log.clear();

        FolderMonitoring::of(rig.core).handleChange();
        QStringList lines = rig.logTexts();
        // The order in which a folder lists its files is not part of what is tested.
        lines.sort();
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("Broken.hrp was updated by ."),
                              QStringLiteral("Other.hrp was updated by bob.")}));
        // Bob's save of a project that is not open ends in a full stop and asks nothing; the alert
        // and the question belong to the open project.
        QVERIFY(rig.prompt.texts().isEmpty());
    }

    void unreadableOpenProjectFileAlertsWithAnEmptyName()
    {
        SessionRig rig;
        saveAs(QStringLiteral("Tool"), QStringLiteral("alice"));
        QVERIFY(ProjectSession(rig.core).openProject(projectPath(QStringLiteral("Tool"))));
        // Replaces the open project's file with content that yields no modifier. The empty name
        // does not match alice, so this counts as someone else's change and not as her own save.
        QVERIFY(writeFile(projectPath(QStringLiteral("Tool")), "garbage without sections"));
        rig.prompt.answer(false);
        rig.log.clear();
        FolderMonitoring::of(rig.core).handleChange();
        QCOMPARE(rig.log.size(), 1);
        QCOMPARE(rig.log.first().type, int(LogType::Alert));
        // The time in the middle of the line varies, so just the ending is compared: an empty name
        // followed by the alert's exclamation mark.
        QVERIFY(rig.log.first().text.endsWith(QStringLiteral(" by !")));
        QCOMPARE(rig.prompt.texts(Kind::Question).size(), 1);
    }

    // The real monitor and two copies, one of them saving.
    void endToEndWithinOneProcess()
    {
        // The file must exist before both sessions open it, so that each starts from alice's
        // version with empty comments.
        saveAs(QStringLiteral("Tool"), QStringLiteral("alice"));
        SessionRig alice(QStringLiteral("alice"));
        SessionRig bob(QStringLiteral("bob"));
        QVERIFY(ProjectSession(alice.core).openProject(projectPath(QStringLiteral("Tool"))));
        QVERIFY(ProjectSession(bob.core).openProject(projectPath(QStringLiteral("Tool"))));
        alice.core.settings.disablemonitoring = false;
        FolderMonitoring::of(alice.core).apply();
        QVERIFY(FolderMonitoring::of(alice.core).monitor().Active());
        // Gives the freshly started monitor time to settle and runs pending events before the
        // first save.
        QTest::qWait(150);

        // Alice's own save: gray line, no question.
        alice.core.project.modifier = QStringLiteral("alice");
        QVERIFY(ProjectSession(alice.core).saveProject());
        // The notice comes through the real monitor at a time of its own, so the test retries for
        // up to three seconds instead of calling handleChange().
        QTRY_VERIFY_WITH_TIMEOUT(alice.logged(QStringLiteral("Tool.hrp was updated by alice."), LogType::Detail), 3000);
        QVERIFY(alice.prompt.texts(Kind::Question).isEmpty());

        // Bob's save (over alice's, which he is asked about): the alert and the question.
        alice.prompt.answer(false);
        // The two prompts answer different questions: alice declines to re-open, while bob agrees
        // to save over a file that changed after he opened it.
        bob.prompt.answer(true);
        bob.core.project.modifier = QStringLiteral("bob");
        bob.core.project.comments = QStringLiteral("from bob");
        QVERIFY(ProjectSession(bob.core).saveProject());
        QTRY_COMPARE_WITH_TIMEOUT(alice.prompt.texts(Kind::Question).size(), 1, 3000);
        bool alerted = false;
        // The alert contains the time of the save, so the lines are searched by type and ending
        // instead of by full text.
        for (const LoggedLine& line : alice.log)
            alerted = alerted || (line.type == LogType::Alert && line.text.endsWith(QStringLiteral(" by bob!")));
        QVERIFY(alerted);
        // Alice answered no, so bob's comments must not have reached her record.
        QVERIFY(alice.core.project.comments.isEmpty());
    }
};

VELLUM_TEST_MAIN(TestFolderMonitoring)
#include "tst_foldermonitoring.moc"
