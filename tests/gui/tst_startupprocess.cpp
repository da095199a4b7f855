// The program itself, started as real processes: one copy per session,
// and a project named on the command line is opened at start.

#include "guitestmain.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

class TestStartupProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void secondCopyEndsAndFirstKeepsRunning();
    void secondStartHandsOverItsProject();
    void endRequestSavesTheSettings_data();
    void endRequestSavesTheSettings();

private:
    // The lock the running copy holds names its process.
    QString lockHolder() const
    {
        return QString::fromLocal8Bit(readFile(m_runtime + QStringLiteral("/Vellum.lock"))).trimmed();
    }
    QProcess* start(const QStringList& arguments);

    QString m_runtime;
    QString m_data;
    QTemporaryDir m_projects;
    QList<QProcess*> m_started;
};

void TestStartupProcess::init()
{
    m_runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    m_data = qEnvironmentVariable("VELLUM_DATA_DIR");
    QVERIFY(!m_runtime.isEmpty() && !m_data.isEmpty());
    for (const char* name : {"Tool.hrp", "Tool.hrp.notes", "Tool.hrp.todo"})
        QFile::copy(QStringLiteral(VELLUM_TEST_DATA "/shell/") + QLatin1String(name),
                    m_projects.filePath(QLatin1String(name)));
    // Each test reads a log of its own.
    QFile::remove(m_data + QStringLiteral("/log.txt"));
    // An earlier run's settings: nothing to ask at start, and the log goes to a file we can read.
    QFile settings(m_data + QStringLiteral("/settings.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[common]\nfirsttime=0\nlastuser=alice\nopenlastproject=0\nenablelogfile=1\n"
                                  "logfile=%1/log.txt\nprojectpath=%2\nbackuplocations=1\nbackuplocation0=%2\n")
                       .arg(m_data, m_projects.path())
                       .toUtf8());
}

void TestStartupProcess::cleanup()
{
    for (QProcess* process : std::as_const(m_started)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        delete process;
    }
    m_started.clear();
}

QProcess* TestStartupProcess::start(const QStringList& arguments)
{
    auto* process = new QProcess;
    m_started << process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VELLUM_OPEN_COMMAND"), QStringLiteral("true"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(VELLUM_GUI_PATH), arguments);
    if (!process->waitForStarted(10000))
        qWarning("cannot start %s: %s", VELLUM_GUI_PATH, qPrintable(process->errorString()));
    return process;
}

void TestStartupProcess::secondCopyEndsAndFirstKeepsRunning()
{
    QProcess& first = *start({m_projects.filePath(QStringLiteral("Tool.hrp"))});
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), QString::number(first.processId()), 20000);
    // The project named on the command line was opened by the first activation.
    QTRY_VERIFY_WITH_TIMEOUT(QString::fromLocal8Bit(readFile(m_data + QStringLiteral("/log.txt")))
                                 .contains(QLatin1String("alice> Project \"Tool\" opened.")),
                             20000);

    QProcess& second = *start({});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The first copy is untouched: still running, still holding the lock,
    // and the second wrote nothing into the shared log.
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(lockHolder(), QString::number(first.processId()));
    QCOMPARE(QString::fromLocal8Bit(readFile(m_data + QStringLiteral("/log.txt"))).count(QLatin1String("opened.")), 1);

    // Once the first copy has ended, a new one starts normally.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QProcess& third = *start({});
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), QString::number(third.processId()), 20000);
    QTest::qWait(300);
    QCOMPARE(third.state(), QProcess::Running);
}

// A second start with a project hands it to the running copy, which opens
// it; a minimized start on a desktop without a tray is a plain window.
void TestStartupProcess::secondStartHandsOverItsProject()
{
    const QString log = m_data + QStringLiteral("/log.txt");
    QProcess& first = *start({QStringLiteral("--minimized")});
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), QString::number(first.processId()), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        readFile(log).contains(QLatin1String("No notification area on this desktop: started as a window.")), 20000);
    QVERIFY(!readFile(log).contains(QLatin1String("opened.")));

    QProcess& second = *start({m_projects.filePath(QStringLiteral("Tool.hrp"))});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains(QLatin1String("alice> Project \"Tool\" opened.")), 20000);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(lockHolder(), QString::number(first.processId()));
}

void TestStartupProcess::endRequestSavesTheSettings_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM (logging out)") << int(SIGTERM);
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP);
}

// A desktop that logs out sends SIGTERM: the program ends as a closed
// window does, with its settings written, and nothing left asking.
void TestStartupProcess::endRequestSavesTheSettings()
{
    QFETCH(int, signal);
    const QString log = m_data + QStringLiteral("/log.txt");
    const QString project = m_projects.filePath(QStringLiteral("Tool.hrp"));
    QProcess& running = *start({project});
    QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains(QLatin1String("alice> Project \"Tool\" opened.")), 20000);
    // Whatever is in the file now was written at the open: what is there at
    // the end was written by the ending.
    const QString settings = m_data + QStringLiteral("/settings.ini");
    QVERIFY(QFile::remove(settings));

    QCOMPARE(::kill(pid_t(running.processId()), signal), 0);
    QVERIFY(running.waitForFinished(20000));
    QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    QCOMPARE(running.exitCode(), 0);
    const QByteArray written = readFile(settings);
    QVERIFY2(written.contains(QByteArray(QByteArray("lastproject=") + QFile::encodeName(project))),
             written.constData());
    QVERIFY(written.contains("lastuser=alice"));
    QVERIFY(readFile(log).contains("Ending at the system's request."));
}

VELLUM_GUI_TEST_MAIN(TestStartupProcess)
#include "tst_startupprocess.moc"
