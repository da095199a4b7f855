// The install step that lets a double click on a ".hrp" file open Vellum.

#include "testenvironment.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The source folder is fixed when the test is built, so the script that runs is the one in the
// source tree, whatever the current folder is.
QString script()
{
    return QStringLiteral(VELLUM_SOURCE_DIR "/scripts/install-desktop-entry");
}

// Runs the script with the test's private home and data folders.
int run(const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    // Puts error messages into the same output, so a test can look for a refusal's text wherever
    // the script prints it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(script(), args);
    // Also false when the script could not be started. The -1 keeps both cases apart from the
    // script's own exit code 1, which the refusal test expects.
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitCode();
}

} // namespace

class TestDesktopEntry : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_data;

    // Creates a small shell script that can stand in for the program, folders included. Gives an
    // empty string if the file cannot be written.
    QString makeProgram(const QString& relative)
    {
        const QString path = m_dir.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
        // The script writes to and deletes from this folder. If it lay outside the test's root,
        // the tests would change the person's own desktop entries; a failure here keeps the test
        // functions from running.
        QVERIFY(m_data.startsWith(TestEnvironment::instance()->root()));
    }

    void registersEntryTypeAndIcon()
    {
        // The space in the folder name makes the quotes around the path necessary; %f stays
        // outside them.
        const QString program = makeProgram(QStringLiteral("my programs/vellum"));
        QByteArray output;
        QCOMPARE(run({program}, &output), 0);
        const QByteArray entry = readFile(m_data + QStringLiteral("/applications/vellum.desktop"));
        QVERIFY2(entry.contains(QByteArray("\nExec=\"" + program.toUtf8() + "\" %f\n")), entry.constData());
        QVERIFY(entry.contains("\nMimeType=application/x-vellum-project;\n"));
        QVERIFY(QFileInfo::exists(m_data + QStringLiteral("/mime/packages/vellum-project.xml")));
        QVERIFY(QFileInfo::exists(m_data + QStringLiteral("/icons/hicolor/64x64/apps/vellum.png")));

        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QProcess validate;
            validate.start(QStringLiteral("desktop-file-validate"),
                           {m_data + QStringLiteral("/applications/vellum.desktop")});
            QVERIFY(validate.waitForFinished(30000));
            QCOMPARE(validate.exitCode(), 0);
        }
        // Comes after the checks that need no extra tool, so those still count when the rest is
        // skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QSKIP("no update-mime-database: the file type cannot be looked up");
        // The shared MIME database now knows "*.hrp".
        const QByteArray globs = readFile(m_data + QStringLiteral("/mime/globs2"));
        QVERIFY2(globs.contains("application/x-vellum-project:*.hrp"), globs.constData());
    }

    void refusesPathsAnEntryCannotCarry()
    {
        // The name holds a shell command substitution, which quotes alone would not make harmless.
        const QString program = makeProgram(QStringLiteral("odd$(touch pwned)/vellum"));
        QByteArray output;
        QCOMPARE(run({program}, &output), 1);
        QVERIFY(output.contains("cannot carry safely"));
        QCOMPARE(run({m_dir.path() + QStringLiteral("/missing/vellum")}), 1);
    }

    void uninstallRemovesTheFiles()
    {
        // Installs first, so the removal checks do not depend on another test having run.
        QCOMPARE(run({makeProgram(QStringLiteral("bin/vellum"))}), 0);
        QCOMPARE(run({QStringLiteral("--uninstall")}), 0);
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/applications/vellum.desktop")));
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/mime/packages/vellum-project.xml")));
    }
};

VELLUM_TEST_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
