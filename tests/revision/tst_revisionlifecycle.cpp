// A revision's whole life through vellum-cli on real folders: a project on
// a source tree with nested and hidden files, an empty folder, excluded
// files and a picture; a revision checked with unzip and zipinfo; an update
// after changes; an extraction compared byte for byte with the source;
// deletion; the history file line by line.

#include "buildinfo.h"
#include "common/inifile.h"
#include "common/localeformat.h"
#include "model/projectfile.h"
#include "revisiontesthelpers.h"
#include "testenvironment.h"

#include <QRegularExpression>
#include <QStandardPaths>

using namespace RevisionTest;

namespace {

// ZIP keeps times in steps of two seconds, so an odd second can't be stored exactly. Using one
// makes the rounding show up, and the comparison after extraction has to allow for it.
const QDateTime kOddSecond = QDateTime::fromSecsSinceEpoch(1700000001);

// The archive comment as stored: the bytes after the end-of-directory record.
QByteArray storedComment(const QString& archive)
{
    const QByteArray data = readFile(archive);
    // The record stands at the end of the archive, so the search goes backwards. The length 4 is
    // given because the signature holds control bytes and is meant as raw data, not as text.
    const qsizetype at = data.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The fixed part of the record is 22 bytes long. If fewer are left, the length field can't be
    // relied on, and the marker text returned makes the failing comparison readable.
    if (at < 0 || at + 22 > data.size())
        return QByteArray("<no end record>");
    // The comment length is two bytes at offset 20, low byte first: 0x2C 0x01 gives 44 + 256 =
    // 300. The casts to quint8 keep bytes from 0x80 up from turning negative.
    const int length = quint8(data[at + 20]) | (quint8(data[at + 21]) << 8);
    return data.mid(at + 22, length);
}

// What has to survive archiving and extraction. For a folder the content stays empty, so that
// comparing it does no harm.
struct FileFacts
{
    QByteArray content;
    qint64 mtime = 0;
    bool dir = false;
};

// Maps paths relative to root to their facts, so that two trees in different places can be
// compared key by key. Names in leaveOut have to match an entry exactly; they are not patterns.
QMap<QString, FileFacts> snapshot(const QString& root, const QStringList& leaveOut = {})
{
    QMap<QString, FileFacts> facts;
    for (const QString& entry : treeEntries(root)) {
        if (leaveOut.contains(entry))
            continue;
        const QFileInfo info(root + QLatin1Char('/') + entry);
        FileFacts f;
        // Folders are known by the trailing slash in the listing, the same way a ZIP archive marks
        // them.
        f.dir = entry.endsWith(QLatin1Char('/'));
        if (!f.dir)
            f.content = readFile(info.filePath());
        f.mtime = info.lastModified().toSecsSinceEpoch();
        facts.insert(entry, f);
    }
    return facts;
}

} // namespace

// One long test, in which each step works on what the last one left behind. The folders and the
// project are made once, in initTestCase.
class TestRevisionLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this by its name before the other slots. If it fails, wholeLife is not run.
    void initTestCase();
    void wholeLife();

private:
    CliRun cli(const QStringList& args);

    // Everything the test creates through the paths below lies in this folder, which is deleted
    // together with the object.
    QTemporaryDir m_dir;
    QString m_data;
    QString m_source;
    QString m_backup;
    QString m_project;
};

// Passing the same data folder each time lets every command see the settings written in
// initTestCase.
CliRun TestRevisionLifecycle::cli(const QStringList& args)
{
    return runCli(m_data, args);
}

void TestRevisionLifecycle::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_data = m_dir.filePath(QStringLiteral("data"));
    m_source = m_dir.filePath(QStringLiteral("src"));
    m_backup = m_dir.filePath(QStringLiteral("backup"));
    m_project = m_backup + QStringLiteral("/Tool.hrp");
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(QDir().mkpath(m_backup));

    // The switches a person would have set in the Settings menu.
    IniFile settings(m_data + QStringLiteral("/settings.ini"));
    settings.writeBool(QStringLiteral("common"), QStringLiteral("exportchanges"), true);
    settings.writeBool(QStringLiteral("common"), QStringLiteral("saveprojectonrevision"), true);
    // No command in this test passes --user, so "alice" in the project file and in the history has
    // to come from here.
    settings.writeString(QStringLiteral("common"), QStringLiteral("lastuser"), QStringLiteral("alice"));
    // The settings have to be on disk before the first command runs, since the commands read them
    // from the data folder.
    QVERIFY(settings.save());

    QByteArray picture(40000, Qt::Uninitialized);
    // A formula in place of random numbers gives the same 40000 bytes in each run. For i = 1 the
    // byte is 7919 & 0xff = 239.
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919 + i / 13) & 0xff);
    const QList<QPair<QString, QByteArray>> files{
        {"main.cpp", "int main()\n{\n    return 0;\n}\n"},
        {"README.md", QByteArray("# Tool\n\n").repeated(200)},
        {".hidden", "secret settings\n"},
        {".config/tool.ini", "[tool]\nkey=value\n"},
        {"lib/util.h", "#pragma once\nint util();\n"},
        {"lib/deep/nested/x.txt", QByteArray("nested line\n").repeated(50)},
        {"assets/logo.png", picture},
        {"build.bak", "left out\n"},
        {"lib/util.~h", "left out too\n"},
    };
    // One common time for the whole tree makes the files changed later stand out by their time as
    // well as by their contents.
    for (const auto& [name, content] : files)
        QVERIFY(writeFile(m_source + QLatin1Char('/') + name, content, kOddSecond));
    // An empty folder is in no file's path, so it survives just if the archive has an entry of its
    // own for it.
    QVERIFY(QDir().mkpath(m_source + QStringLiteral("/empty")));

    // Deleting revisions is a project option the project dialog sets.
    const CliRun made =
        cli({"project", "new", m_project, "--name", "Tool", "--source", m_source, "--set", "allowdelete=1"});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
}

// The order of the steps matters: the update needs revision 1.0, the extraction checks what the
// update wrote, and the history lists what is left after the deletion.
void TestRevisionLifecycle::wholeLife()
{
    // --- a revision -------------------------------------------------------
    CliRun run = cli({"revision", "new", m_project, "--name", "1.0", "--description", "First cut", "--description",
                      "with two lines", "--hours", "1.5"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString archive = m_backup + QStringLiteral("/Tool/Tool1.0.zip");
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    const QMap<QString, QString> methods = zipMethods(archive);
    // Nine files less the two excluded ones, plus the empty folder, make eight entries. Folders
    // with files in them get no entry. The map sorts its keys by character code: dots, then
    // capitals, then small letters.
    QCOMPARE(methods.keys(),
             (QStringList{".config/tool.ini", ".hidden", "README.md", "assets/logo.png", "empty/",
                          "lib/deep/nested/x.txt", "lib/util.h", "main.cpp"}));
    QCOMPARE(methods.value(QStringLiteral("assets/logo.png")), QStringLiteral("stor"));
    // zipinfo writes deflate as "def" and a letter for the level, so the beginning alone is
    // compared.
    for (const char* text : {"README.md", "lib/deep/nested/x.txt", "main.cpp"})
        QVERIFY2(methods.value(QLatin1String(text)).startsWith(QLatin1String("def")), text);

    const QByteArray comment = storedComment(archive);
    // The header lines of the comment end in a bare CR, while the user's text uses CRLF. The home
    // page is escaped because its dots would match any character. The one capture is the date and
    // time.
    const QRegularExpression layout(
        QStringLiteral("^Vellum\\r%1\\r\\r- - (.+) - -\\r\\r\\nFirst cut\\r\\nwith two lines$")
            .arg(QRegularExpression::escape(QStringLiteral(VELLUM_HOME_PAGE))));
    const QRegularExpressionMatch match = layout.match(QString::fromUtf8(comment));
    QVERIFY2(match.hasMatch(), comment.constData());
    double stamped = 0;
    // The stamp depends on the locale and on the moment, so it is not compared with a fixed text.
    // It just has to parse back as a date.
    QVERIFY(LocaleFormat::TryStrToDateTime(match.captured(1), stamped));
    QVERIFY(zipComment(archive).contains(QStringLiteral("First cut")));

    // In the text file each line ends in CRLF, the last one too. In the archive comment above
    // nothing follows the last line.
    QCOMPARE(readFile(m_backup + QStringLiteral("/Tool/Tool1.0.txt")), QByteArray("First cut\r\nwith two lines\r\n"));
    tprojectrecord stored;
    // Read from disk, as the test has no project in memory: what is checked is what the command
    // saved.
    QVERIFY(ReadProjectFile(stored, m_project));
    QCOMPARE(stored.revisions, 1);
    QCOMPARE(stored.revision[0].name, QStringLiteral("1.0"));
    QCOMPARE(stored.revision[0].hours, 1.5);
    QCOMPARE(stored.revision[0].modifier, QStringLiteral("alice"));

    // --- changes, then the update ------------------------------------------
    const QDateTime later = kOddSecond.addSecs(3601);
    QVERIFY(writeFile(m_source + QStringLiteral("/main.cpp"), "int main()\n{\n    return 42;\n}\n", later));
    QVERIFY(writeFile(m_source + QStringLiteral("/lib/new.h"), "#pragma once\n", later));
    // Taken after the changes but before README.md is deleted. The update leaves that entry in the
    // archive, so the extraction has to bring the file back, and a later snapshot would lack it.
    const QMap<QString, FileFacts> expected = snapshot(m_source, {"build.bak", "lib/util.~h"});
    QVERIFY(QFile::remove(m_source + QStringLiteral("/README.md")));

    run = cli({"revision", "update", m_project, "--revision", "1.0", "--description", "Refreshed", "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("Update files for revision from source")));
    // The archive as it was before the update is kept beside the new one.
    QVERIFY(QFileInfo(archive + QStringLiteral(".bak")).isFile());
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    QVERIFY(zipMethods(archive).contains(QStringLiteral("lib/new.h")));
    QVERIFY(zipMethods(archive).contains(QStringLiteral("README.md"))); // updating never removes entries
    // The new description has taken the place of the two old lines, as the history further down
    // confirms.
    QVERIFY(storedComment(archive).endsWith("\r\nRefreshed"));

    // --- extraction into a fresh folder ------------------------------------
    const QString out = m_dir.filePath(QStringLiteral("out"));
    run = cli({"revision", "extract", m_project, "--revision", "1.0", "--to", out, "--no"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Seven files from the start, lib/new.h and the entry for the empty folder make nine, so the
    // folder is counted as a file here.
    QVERIFY(run.out.contains(QStringLiteral("extracted to \"") + out + QStringLiteral("\" succesfully (9 files)")));
    // Nothing is left out this time: an excluded file that had found its way into the archive must
    // show up as an extra key.
    const QMap<QString, FileFacts> extracted = snapshot(out);
    QCOMPARE(extracted.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const FileFacts& got = extracted[it.key()];
        QCOMPARE(got.dir, it->dir);
        QVERIFY2(got.content == it->content, qPrintable(it.key()));
        // The rounding to even seconds can move a time by up to two. Folders are skipped, because
        // writing files into a folder changes its time.
        if (!it->dir)
            QVERIFY2(qAbs(got.mtime - it->mtime) <= 2, qPrintable(it.key()));
    }

    // --- two more revisions, one deleted ------------------------------------
    QCOMPARE(cli({"revision", "new", m_project, "--name", "1.1", "--description", "Short-lived"}).exitCode, 0);
    QCOMPARE(cli({"revision", "new", m_project, "--name", "1.2", "--description", "Kept", "--description", "for good"})
                 .exitCode,
             0);
    const QString doomed = m_backup + QStringLiteral("/Tool/Tool1.1.zip");
    QVERIFY(QFileInfo(doomed).isFile());
    run = cli({"revision", "delete", m_project, "--revision", "1.1", "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(doomed));
    // Deleting moves the archive to the trash of the home folder, so it can still be brought back.
    QVERIFY(QFileInfo(QDir::homePath() + QStringLiteral("/.local/share/Trash/files/Tool1.1.zip")).isFile());

    // --- the history --------------------------------------------------------
    const QString history = m_dir.filePath(QStringLiteral("Tool_History.TXT"));
    run = cli({"history", "export", m_project, "--output", history});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The dates in the expected history come from the saved project, read again after the
    // deletion. Three revisions were made and one deleted, so index 0 is 1.0 and index 1 is 1.2.
    QVERIFY(ReadProjectFile(stored, m_project));
    QCOMPARE(stored.revisions, 2);
    // Uses the program's own date functions, so the expected text follows the locale the test runs
    // in.
    const auto when = [](double days) -> QString {
        return LocaleFormat::DateToStr(days) + QLatin1Char(' ') + LocaleFormat::TimeToStr(days);
    };
    const QString equals(29, QLatin1Char('='));
    // The newest revision comes first, with a line of dashes between revisions and a line of
    // equals signs at the end. The star marks text that can't be known beforehand.
    const QStringList expectedLines{"Tool",
                                    equals,
                                    "",
                                    "File updated: *",
                                    "By: alice",
                                    "",
                                    "Description: ",
                                    "",
                                    "State: Started",
                                    "",
                                    "Revisions: 2",
                                    "",
                                    equals,
                                    "",
                                    "1.2; " + when(stored.revision[1].date) + "; alice",
                                    "  Kept",
                                    "  for good",
                                    "",
                                    QString(29, QLatin1Char('-')),
                                    "",
                                    "1.0; " + when(stored.revision[0].date) + "; alice",
                                    "  Refreshed",
                                    "",
                                    equals};
    const QByteArray written = readFile(history);
    QVERIFY(written.endsWith("\r\n"));
    // Dropping the last CRLF before the split avoids an empty string at the end, which would make
    // the list one line too long.
    const QStringList lines = QString::fromLocal8Bit(written.chopped(2)).split(QStringLiteral("\r\n"));
    // This has to come before the loop, which uses one index for both lists.
    QCOMPARE(lines.size(), expectedLines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // With a star at the end, just the part before it has to match. Other lines are compared
        // whole, including the trailing space of "Description: ".
        if (expectedLines[i].endsWith(QLatin1Char('*')))
            QVERIFY2(lines[i].startsWith(expectedLines[i].chopped(1)), qPrintable(lines[i]));
        else
            QCOMPARE(lines[i], expectedLines[i]);
    }
}

VELLUM_TEST_MAIN(TestRevisionLifecycle)
#include "tst_revisionlifecycle.moc"
