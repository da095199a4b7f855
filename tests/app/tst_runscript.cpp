// A newcomer's first start on a machine without a display: scripts/run
// starts Vellum on a virtual display of its own, says which one, how to
// look at it and how to stop it, and stopping it ends Vellum and the
// display together. The tree is built already, so the script's build of
// the program has nothing to do.

#include "testenvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString kSource = QStringLiteral(VELLUM_SOURCE_DIR);

// The processes whose parent is `parent` and whose name is `name`.
QList<int> childProcesses(int parent, const QString& name)
{
    QList<int> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, the ")" ends it.
        const QString line = QString::fromLocal8Bit(stat.readAll());
        const qsizetype open = line.indexOf(u'(');
        const qsizetype close = line.lastIndexOf(u')');
        const QStringList rest = line.mid(close + 2).split(u' ');
        if (open < 0 || close < 0 || rest.size() < 2)
            continue;
        if (rest.at(1).toInt() == parent && line.mid(open + 1, close - open - 1) == name)
            found << pid;
    }
    return found;
}

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsOnAVirtualDisplayAndSaysSo();
};

void TestRunScript::startsOnAVirtualDisplayAndSaysSo()
{
    for (const char* program : {"Xvfb", "openbox", "import"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps --test)").arg(program)));
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("VELLUM_DATA_DIR"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    // The tree these tests belong to: its program is built already.
    const QString programs = QFileInfo(QStringLiteral(VELLUM_CLI_PATH)).absolutePath();
    if (!QFileInfo(programs + QStringLiteral("/vellum")).isExecutable())
        QSKIP("built without the window program");
    const QString build = programs + QStringLiteral("/..");
    env.insert(QStringLiteral("VELLUM_BUILD_DIR"), QDir(build).absolutePath());
    env.insert(QStringLiteral("VELLUM_JOBS"), QStringLiteral("1"));

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setWorkingDirectory(dir.path());
    run.start(QStringLiteral("bash"), {kSource + QStringLiteral("/scripts/run")});
    QVERIFY(run.waitForStarted());
    QString output;
    const auto said = [&] {
        output += QString::fromLocal8Bit(run.readAll());
        return output.contains(QLatin1String("Stop it:"));
    };
    // Two minutes of the clock (QTRY would go on for three times as long),
    // or until the script ended without saying it: either way, what it
    // printed says why.
    QDeadlineTimer deadline(120000);
    while (!said() && run.state() != QProcess::NotRunning && !deadline.hasExpired())
        run.waitForReadyRead(100);
    QVERIFY2(said(),
             qPrintable(QStringLiteral("state %1, exit %2: %3").arg(int(run.state())).arg(run.exitCode()).arg(output)));
    const QRegularExpressionMatch shown = QRegularExpression(QStringLiteral("virtual display (:\\d+)")).match(output);
    QVERIFY2(shown.hasMatch(), qPrintable(output));
    const QString display = shown.captured(1);
    QVERIFY2(output.contains(QStringLiteral("scripts/screenshot --display ") + display), qPrintable(output));
    if (!QStandardPaths::findExecutable(QStringLiteral("x11vnc")).isEmpty()) {
        QVERIFY2(QRegularExpression(QStringLiteral("VNC viewer on localhost:\\d+, password \\S{8}"))
                     .match(output)
                     .hasMatch(),
                 qPrintable(output));
    }
    const QRegularExpressionMatch stop = QRegularExpression(QStringLiteral("kill (\\d+)")).match(output);
    QVERIFY2(stop.hasMatch(), qPrintable(output));
    const int script = stop.captured(1).toInt();
    QVERIFY2(run.state() == QProcess::Running, qPrintable(output + QString::fromLocal8Bit(run.readAll())));
    QCOMPARE(qint64(script), run.processId());

    // Vellum runs under the script, and the way to look at it works.
    QTRY_COMPARE_WITH_TIMEOUT(childProcesses(script, QStringLiteral("vellum")).size(), 1, 20000);
    const QString picture = dir.filePath(QStringLiteral("screen.png"));
    QProcess look;
    look.start(QStringLiteral("bash"),
               {kSource + QStringLiteral("/scripts/screenshot"), QStringLiteral("--display"), display, picture});
    QVERIFY(look.waitForFinished(30000));
    QCOMPARE(look.exitCode(), 0);
    QFile png(picture);
    QVERIFY(png.open(QIODevice::ReadOnly));
    QCOMPARE(png.read(8), QByteArray("\x89PNG\r\n\x1a\n"));

    // The way to stop it ends all it started.
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
    QVERIFY(QFile::exists(socket));
    ::kill(pid_t(script), SIGTERM);
    QVERIFY(run.waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(socket), 10000);
    QVERIFY(childProcesses(script, QStringLiteral("vellum")).isEmpty());
}

VELLUM_TEST_MAIN(TestRunScript)
#include "tst_runscript.moc"
