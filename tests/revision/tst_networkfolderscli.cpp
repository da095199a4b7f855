// A project on the file systems teams share it through: sshfs over a
// loopback sshd (two mounts of one folder, used as two machines with their
// own host names), and an rclone mount of a folder (how cloud and WebDAV
// drives are mounted), where hard links fail with EIO. Copies of vellum-cli
// work at once; every command that exits 0 has its record in the file,
// every record its archive (unzip -t), every archive its record. Needs
// root and FUSE; skipped with a message otherwise.

#include "model/projectfile.h"
#include "revisiontesthelpers.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <unistd.h>

using namespace RevisionTest;

namespace {

QString missingTool(const QStringList& tools)
{
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()
            && QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}).isEmpty())
            return tool;
    }
    return QString();
}

QString skipReason(const QStringList& tools)
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting FUSE file systems here needs root");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("/dev/fuse is not available");
    const QString missing = missingTool(tools);
    if (!missing.isEmpty())
        return missing + QStringLiteral(" is not installed (scripts/install-deps --test)");
    return QString();
}

bool isMounted(const QString& folder)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = ' ' + QFile::encodeName(QFileInfo(folder).absoluteFilePath()) + ' ';
    return mounts.readAll().contains(needle);
}

bool waitMounted(const QString& folder)
{
    QElapsedTimer waited;
    waited.start();
    while (!isMounted(folder)) {
        if (waited.elapsed() > 20000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

void unmount(const QString& folder)
{
    QElapsedTimer waited;
    waited.start();
    // A mount still busy for a moment (a file being flushed) is tried again;
    // one that stays busy is detached, so nothing outlives the test.
    while (isMounted(folder) && waited.elapsed() < 10000) {
        if (runTool(QStringLiteral("fusermount3"), {QStringLiteral("-u"), folder}).exitCode != 0)
            QThread::msleep(100);
    }
    if (isMounted(folder))
        runTool(QStringLiteral("fusermount3"), {QStringLiteral("-uz"), folder});
}

int freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Workers on the given project files (one per "machine"), each with a
// prefix to start vellum-cli through; revisions and every third a release.
QList<MixOutcome> runMix(const QString& data, const QList<QPair<QString, QStringList>>& machines, int perMachine,
                         int rounds)
{
    return runCopiesAtOnce(int(machines.size()) * perMachine, rounds, [&](int copy, int r) {
        const int m = copy / perMachine;
        const int w = copy % perMachine;
        const bool release = r % 3 == 2;
        const QString name = (release ? QStringLiteral("R%1-%2.%3") : QStringLiteral("%1-%2.%3")).arg(m).arg(w).arg(r);
        return runMixCommand(data, machines.at(m).first, release, name, QStringLiteral("user%1%2").arg(m).arg(w),
                             machines.at(m).second, {QStringLiteral("--wait"), QStringLiteral("120")});
    });
}

// Checks the folder as the server holds it; the counts for the log line.
void checkOutcomes(const QString& what, const QList<MixOutcome>& outcomes, const QString& projectFile)
{
    tprojectrecord p;
    QVERIFY2(ReadProjectFile(p, projectFile), qPrintable(outcomes.value(0).run.err));
    int succeeded = 0;
    const QStringList lost = lostEffects(outcomes, p, &succeeded);
    QStringList failures;
    for (const MixOutcome& o : outcomes) {
        if (o.run.exitCode != 0)
            failures << o.name + QStringLiteral(": ") + o.run.err.trimmed();
    }
    const int archives = checkArchivesMatchRecords(p, QFileInfo(projectFile).absolutePath() + QStringLiteral("/Tool"));
    qInfo().noquote() << QStringLiteral(
                             "%1: %2 commands, %3 exited 0, %4 of those without their record; %5 records, %6 "
                             "archives checked")
                             .arg(what)
                             .arg(outcomes.size())
                             .arg(succeeded)
                             .arg(lost.size())
                             .arg(p.revisions + p.releases)
                             .arg(archives);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u' ')));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

bool startProjectOn(const QString& data, const QString& project, const QString& source)
{
    for (int i = 0; i < 6; ++i) {
        if (!writeFile(source + QStringLiteral("/f%1.txt").arg(i), QByteArray(3000 + i, char('a' + i))))
            return false;
    }
    CliRun run = runCli(data, {"project", "new", project, "--name", "Tool", "--source", source, "--user", "alice"});
    if (run.exitCode == 0)
        run = runCli(data, {"revision", "new", project, "--name", "base", "--tested-by", "tess", "--user", "alice"});
    if (run.exitCode != 0)
        qWarning().noquote() << run.err;
    return run.exitCode == 0;
}

} // namespace

class TestNetworkFoldersCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sshfsTwoMountsTwoHostNames();
    void rcloneMountWithoutHardLinks();
};

void TestNetworkFoldersCli::sshfsTwoMountsTwoHostNames()
{
    const QString skip = skipReason({QStringLiteral("sshfs"), QStringLiteral("sshd"), QStringLiteral("ssh-keygen"),
                                     QStringLiteral("fusermount3"), QStringLiteral("unshare")});
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* sub : {"share", "mountA", "mountB", "data", "src"})
        QVERIFY(QDir().mkpath(root + u'/' + QLatin1String(sub)));
    QCOMPARE(runTool(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-f", root + "/hostkey"}).exitCode,
             0);
    QCOMPARE(runTool(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-f", root + "/userkey"}).exitCode,
             0);
    QVERIFY(QFile::copy(root + QStringLiteral("/userkey.pub"), root + QStringLiteral("/authorized_keys")));
    const int port = freePort();
    QVERIFY(port > 0);
    QVERIFY(writeFile(root + QStringLiteral("/sshd_config"),
                      QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/hostkey\nAuthorizedKeysFile "
                                     "%2/authorized_keys\nPidFile %2/sshd.pid\nPermitRootLogin prohibit-password\n"
                                     "PasswordAuthentication no\nStrictModes no\nUsePAM no\nSubsystem sftp "
                                     "internal-sftp\n")
                          .arg(port)
                          .arg(root)
                          .toUtf8()));
    QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege-separation folder
    const QString sshd = QStandardPaths::findExecutable(QStringLiteral("sshd"), {QStringLiteral("/usr/sbin")});
    const ToolResult started = runTool(sshd, {"-f", root + "/sshd_config", "-E", root + "/sshd.log"});
    QVERIFY2(started.exitCode == 0, qPrintable(started.output));
    struct Cleanup
    {
        QString root;
        ~Cleanup()
        {
            unmount(root + QStringLiteral("/mountA"));
            unmount(root + QStringLiteral("/mountB"));
            const pid_t pid = pid_t(readFile(root + QStringLiteral("/sshd.pid")).trimmed().toLongLong());
            if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
                return;
            // Gone before its folder is removed (it still writes its log).
            QElapsedTimer waited;
            waited.start();
            while (::kill(pid, 0) == 0 && waited.elapsed() < 5000)
                QThread::msleep(20);
        }
    } cleanup{root};

    const QString options =
        QStringLiteral("port=%1,IdentityFile=%2/userkey,StrictHostKeyChecking=no,"
                       "UserKnownHostsFile=/dev/null,BatchMode=yes,ConnectTimeout=10,ServerAliveInterval=5,"
                       "ServerAliveCountMax=3")
            .arg(port)
            .arg(root);
    for (const char* mount : {"mountA", "mountB"}) {
        QElapsedTimer waited;
        waited.start();
        ToolResult mounted;
        // sshd may take a moment to accept connections.
        do {
            mounted = runTool(QStringLiteral("sshfs"),
                              {"-o", options, "root@127.0.0.1:" + root + "/share", root + u'/' + QLatin1String(mount)});
        } while (mounted.exitCode != 0 && waited.elapsed() < 10000 && (QThread::msleep(100), true));
        QVERIFY2(mounted.exitCode == 0, qPrintable(mounted.output));
        QVERIFY(waitMounted(root + u'/' + QLatin1String(mount)));
    }

    const QString data = root + QStringLiteral("/data");
    QVERIFY(startProjectOn(data, root + QStringLiteral("/mountA/Tool.hrp"), root + QStringLiteral("/src")));
    // The second machine: its own host name (a UTS namespace) on its own mount.
    const QStringList otherHost{QStringLiteral("unshare"),
                                QStringLiteral("--uts"),
                                QStringLiteral("sh"),
                                QStringLiteral("-c"),
                                QStringLiteral("hostname machine-b && exec \"$@\""),
                                QStringLiteral("sh")};
    const QList<MixOutcome> outcomes = runMix(
        data, {{root + QStringLiteral("/mountA/Tool.hrp"), {}}, {root + QStringLiteral("/mountB/Tool.hrp"), otherHost}},
        2, 6);
    unmount(root + QStringLiteral("/mountA"));
    unmount(root + QStringLiteral("/mountB"));
    checkOutcomes(QStringLiteral("sshfs, 2 mounts x 2 copies x 6 rounds"), outcomes,
                  root + QStringLiteral("/share/Tool.hrp"));
}

void TestNetworkFoldersCli::rcloneMountWithoutHardLinks()
{
    const QString skip = skipReason({QStringLiteral("rclone"), QStringLiteral("fusermount3")});
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* sub : {"share", "mount", "data", "src", "cache"})
        QVERIFY(QDir().mkpath(root + u'/' + QLatin1String(sub)));
    QProcess rclone;
    rclone.setProcessChannelMode(QProcess::MergedChannels);
    // Uploads 5 s after a file is closed, rclone's default. With 0 s, this
    // rclone (1.60) forgets a rename that comes while the renamed file is
    // still being uploaded: the folder behind keeps the old project file and
    // the new one under its temporary name, which no program can prevent.
    rclone.start(QStringLiteral("rclone"),
                 {"mount", root + "/share", root + "/mount", "--vfs-cache-mode", "writes", "--vfs-write-back", "5s",
                  "--cache-dir", root + "/cache", "--config", root + "/rclone.conf"});
    struct Cleanup
    {
        QString mount;
        QProcess& process;
        ~Cleanup()
        {
            unmount(mount);
            if (!process.waitForFinished(10000)) {
                process.terminate();
                if (!process.waitForFinished(5000))
                    process.kill();
                process.waitForFinished(5000);
            }
        }
    } cleanup{root + QStringLiteral("/mount"), rclone};
    QVERIFY2(waitMounted(root + QStringLiteral("/mount")), qPrintable(QString::fromLocal8Bit(rclone.readAll())));

    // What the mount answers: no hard links, but exclusive create and rename over.
    QVERIFY(writeFile(root + QStringLiteral("/mount/probe"), "x"));
    QVERIFY(::link(QFile::encodeName(root + QStringLiteral("/mount/probe")).constData(),
                   QFile::encodeName(root + QStringLiteral("/mount/probe2")).constData())
            != 0);
    QVERIFY(QFile::remove(root + QStringLiteral("/mount/probe")));

    const QString data = root + QStringLiteral("/data");
    const QString project = root + QStringLiteral("/mount/Tool.hrp");
    QVERIFY(startProjectOn(data, project, root + QStringLiteral("/src")));
    // One copy at a time: with several at once, this rclone (1.60) was seen
    // to stop answering an unlink for good, which no program can work around.
    const QList<MixOutcome> outcomes = runMix(data, {{project, {}}}, 1, 12);
    checkOutcomes(QStringLiteral("rclone mount, 1 copy x 12 rounds, as the mount shows it"), outcomes, project);
    // The mount uploads what was written some seconds later: then the
    // folder behind it holds the same.
    const auto listing = [](const QString& folder) {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    QTRY_COMPARE_WITH_TIMEOUT(listing(root + QStringLiteral("/share/Tool")),
                              listing(root + QStringLiteral("/mount/Tool")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(root + QStringLiteral("/share/Tool.hrp")), readFile(project), 30000);
    unmount(root + QStringLiteral("/mount"));
    QVERIFY(rclone.waitForFinished(30000));
    checkOutcomes(QStringLiteral("rclone mount, the folder behind it"), outcomes,
                  root + QStringLiteral("/share/Tool.hrp"));
}

VELLUM_TEST_MAIN(TestNetworkFoldersCli)
#include "tst_networkfolderscli.moc"
