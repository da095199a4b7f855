// Two real copies of the program share one backup location, each with its
// own data folder and user: the first watches, the second saves.

#include "sessiontesthelpers.h"
#include "testenvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

// The test process plays neither user. It starts both copies, passes them the same project file
// and judges the watcher by its output: log lines as type, tab and text on standard output,
// questions with their answers on standard error.
class TestMonitorProcesses : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QProcessEnvironment environment(const QString& dataDir) const
    {
        // The child keeps the inherited environment, which it may need to start at all, and gets
        // just the data folder replaced. Separate data folders keep the settings of the two copies
        // apart.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELLUM_DATA_DIR"), dataDir);
        QDir().mkpath(dataDir);
        return env;
    }

private Q_SLOTS:
    void anotherCopysSaveAlertsTheWatcher_data()
    {
        QTest::addColumn<bool>("poll");
        QTest::newRow("notifications") << false;
        // What a copy on another machine sees of a network share.
        QTest::newRow("polling only") << true;
    }

    void anotherCopysSaveAlertsTheWatcher()
    {
        QFETCH(bool, poll);
        // Both rows share m_dir, so the polling row gets "/backup-poll" and does not start on the
        // file that bob saved in "/backup".
        const QString backup = m_dir.path() + QStringLiteral("/backup") + (poll ? QStringLiteral("-poll") : QString());
        QVERIFY(QDir().mkpath(backup));
        const QString file = backup + QStringLiteral("/Tool.hrp");
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 1));

        QProcess watcher;
        watcher.setProcessEnvironment(environment(m_dir.path() + QStringLiteral("/alice-data")));
        // "--no" answers the question beforehand, as nobody sits at the watcher's input to do so.
        QStringList args{QStringLiteral("project"),   QStringLiteral("watch"), file,
                         QStringLiteral("--user"),    QStringLiteral("alice"), QStringLiteral("--no"),
                         QStringLiteral("--seconds"), QStringLiteral("60")};
        if (poll)
            args << QStringLiteral("--poll");
        watcher.start(QStringLiteral(VELLUM_CLI_PATH), args);
        QVERIFY(watcher.waitForStarted());
        QByteArray out;
        QByteArray err;
        // Reading drains the process's buffers, so the pieces are added up. A line that arrives in
        // two parts would otherwise never be found whole.
        const auto collect = [&] {
            out += watcher.readAllStandardOutput();
            err += watcher.readAllStandardError();
        };
        // The comma expression fetches new output on each retry before testing it. Bob's copy may
        // start only after this line: the watch must be running to notice his save.
        QTRY_VERIFY_WITH_TIMEOUT((collect(), out.contains("\tMonitoring folder ")), 20000);
        QVERIFY(out.contains("50\tProject \"Tool\" opened.\n"));

        QProcess saver;
        saver.setProcessEnvironment(environment(m_dir.path() + QStringLiteral("/bob-data")));
        saver.start(QStringLiteral(VELLUM_CLI_PATH),
                    {QStringLiteral("project"), QStringLiteral("info"), file, QStringLiteral("--user"),
                     QStringLiteral("bob"), QStringLiteral("--set"), QStringLiteral("comments=bob was here")});
        QVERIFY(saver.waitForFinished(30000));
        QCOMPARE(saver.exitCode(), 0);
        tprojectrecord saved;
        // Reading the file here proves that the save itself worked, so a failure further down
        // points to the watcher.
        QVERIFY(ReadProjectFile(saved, file));
        QCOMPARE(saved.modifier, QStringLiteral("bob"));

        QTRY_VERIFY_WITH_TIMEOUT((collect(), err.contains("has updated project")), 20000);
        // The wait ends at the first matching fragment; this takes in what has arrived since, on
        // both streams.
        collect();
        // The question's line break appears as a space here, which keeps question and answer on
        // one line.
        QVERIFY2(err.contains("question: bob has updated project you've open! Do you want to re-open project? -> no"),
                 err.constData());
        // The alert line, type 100, names bob and the file's time.
        const QRegularExpression alert(QStringLiteral("(^|\n)100\tTool\\.hrp was updated \\S+ by bob!\n"));
        QVERIFY2(alert.match(QString::fromUtf8(out)).hasMatch(), out.constData());
        // Answered No: the watcher did not reopen.
        QCOMPARE(out.count("Project \"Tool\" opened."), 1);

        // The watcher is still running at this point and is asked to end, so that it does not
        // outlive the row.
        watcher.terminate();
        QVERIFY(watcher.waitForFinished(10000));
    }
};

VELLUM_TEST_MAIN(TestMonitorProcesses)
#include "tst_monitorprocesses.moc"
