// The archive component on real folders and real archives: what it writes
// must satisfy unzip, what it reads may be hostile.

#include "common/cancelflag.h"
#include "common/daycount.h"
#include "common/utf8bytes.h"
#include "common/zip/zipcentraldir.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipentrystream.h"
#include "common/zip/zipnames.h"
#include "common/zip/zipsource.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const qint64 kBaseTime = 1600000001; // odd second: DOS time alone would lose it

// Every source file gets a known time, an odd second by default.
bool writeSource(const QString& path, const QByteArray& data, qint64 mtime = kBaseTime)
{
    return writeFile(path, data, QDateTime::fromSecsSinceEpoch(mtime));
}

// Whole seconds: any fraction the file system keeps is dropped, so two files count as equal in
// time when their seconds agree.
qint64 mtimeOf(const QString& path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch();
}

void setFolderTime(const QString& path, qint64 mtime)
{
    // The two entries are the access and the modification time. The system call is used because
    // QFile cannot open a folder to set its time. Call this after the folder's contents are in
    // place, since adding something to a folder changes its modification time.
    const struct timespec times[2] = {{time_t(mtime), 0}, {time_t(mtime), 0}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A file whose name is bytes that are not UTF-8 (Qt's own file classes cannot make one).
void writeRawNamedFile(const QByteArray& path, const QByteArray& data)
{
    // The path goes to the system as the bytes given, with no conversion through QString on the
    // way. An existing file is cut to nothing first, so the result holds exactly data.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
}

// The general-purpose flags of the local header at `offset`.
quint16 readLocalFlags(const QString& archive, qint64 offset)
{
    QFile file(archive);
    // A local header starts with a 4-byte signature and a 2-byte version, so its flags are at
    // offset 6. The failure value 0xffff has bit 0x0800 set, and the raw-name test requires that
    // bit to be clear, so a header that cannot be read fails that test.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset + 6))
        return 0xffff;
    const QByteArray two = file.read(2);
    return two.size() == 2 ? quint16(quint8(two[0]) | quint8(two[1]) << 8) : 0xffff;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    // The generator fills whole 32-bit words, so size has to be a multiple of 4: 50000 bytes are
    // 12500 words, while 50001 would leave the last byte unset. The same size and seed give the
    // same bytes again; a different seed keeps files of equal size distinguishable.
    rng.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    return data;
}

QByteArray textBytes(qsizetype size)
{
    QByteArray data;
    data.reserve(size);
    int line = 0;
    // The loop may run past size by part of a line, and truncate then cuts to the exact length, so
    // the last line can end midway. The running number makes the lines differ, while the repeated
    // words compress well.
    while (data.size() < size)
        data += "line " + QByteArray::number(line++) + ": the quick brown fox jumps over the lazy dog\n";
    data.truncate(size);
    return data;
}

// The result of one outside program. exitCode stays -1 unless the program ended normally, so a
// check for 0 also catches a tool that is not installed, crashed or ran too long.
struct ToolResult
{
    int exitCode = -1;
    QByteArray output;
};

ToolResult runTool(const QString& program, const QStringList& args, const QString& workDir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    ToolResult r;
    // Two minutes is the limit. waitForFinished is also false when the program could not be
    // started, and both cases return exitCode -1 with no output.
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = p.readAll();
    return r;
}

// Every file (relative path -> content) and every folder below root.
struct Tree
{
    QMap<QString, QByteArray> files;
    QStringList folders;
};

Tree readTree(const QString& root)
{
    Tree t;
    // Hidden brings in names that begin with a dot, and System brings in special files and broken
    // links, so something unexpected in a folder does not go unseen. Links to folders are not
    // descended into, as FollowSymlinks is not given.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(root).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir())
            t.folders.append(rel);
        else
            t.files.insert(rel, readFile(it.filePath()));
    }
    // The iterator promises no order. The folder list is sorted so that two trees can be compared
    // directly; the files need no sorting because QMap keeps its keys in order.
    t.folders.sort();
    return t;
}

QStringList entryNames(const QString& archive)
{
    ZipComponent zip;
    zip.ZipFileName = archive;
    // A failed listing comes back as a single made-up name that holds the message. It equals no
    // expected list, so the comparison fails and prints the reason.
    if (zip.List() != 0)
        return {QStringLiteral("<list failed: %1>").arg(zip.ErrMessage())};
    QStringList names;
    for (int i = 0; i < zip.Count(); ++i)
        names.append(zip.DirEntry(i).FileName);
    names.sort();
    return names;
}

// Adds a whole folder to an archive and returns the result of Add, 0 for success. An archive
// already at that path is updated, which the tests with two calls rely on. excl holds masks with a
// bar after each; error, when given, receives ErrMessage whatever the result was.
int addFolder(const QString& root, const QString& archive, const QString& excl = QString(),
              const QString& comment = QString(), QString* error = nullptr)
{
    ZipComponent zip;
    zip.ZipFileName = archive;
    zip.RootDir = root;
    zip.FSpecArgs = QStringLiteral("*.*");
    zip.FSpecArgsExcl = excl;
    zip.ZipComment = comment;
    const int r = zip.Add();
    if (error)
        *error = zip.ErrMessage();
    return r;
}

// For whole archives: DirNames recreates the stored folders below the target. kSingleOptions lacks
// it and ForceDirs, so an entry such as sub/deep/file.txt lands in the target as file.txt.
const ZipExtrOptions kWholeOptions = ZipExtrOption::DirNames | ZipExtrOption::Overwrite | ZipExtrOption::Freshen
    | ZipExtrOption::Update | ZipExtrOption::ForceDirs | ZipExtrOption::NTFSTimes;
const ZipExtrOptions kSingleOptions =
    ZipExtrOption::Overwrite | ZipExtrOption::Freshen | ZipExtrOption::Update | ZipExtrOption::NTFSTimes;

} // namespace

class TestZipComponent : public QObject
{
    Q_OBJECT

private:
    // Filled once by initTestCase and shared by the tests, which read archives from it through
    // hostile() and write their own output elsewhere.
    QTemporaryDir m_fixtures;
    QString hostile(const QString& name) const { return m_fixtures.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixtures.isValid());
        const ToolResult r = runTool(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral(VELLUM_TEST_DATA "/zip/make_hostile.py"), m_fixtures.path()});
        // When this fails Qt Test runs none of the test functions, so the script's own output is
        // printed as the hint to the cause.
        QVERIFY2(r.exitCode == 0, r.output.constData());
    }

    // A real folder goes in and comes back out the same, through us and through unzip.
    void roundTripRealFolder()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/readme.txt", "read me\n"));
        QVERIFY(writeSource(src + "/.hidden", "hidden file\n", kBaseTime + 2));
        QVERIFY(writeSource(src + "/sub/deep/code.cpp", textBytes(200000), kBaseTime + 4));
        QVERIFY(writeSource(src + "/sub/picture.png", randomBytes(50000, 1)));
        QVERIFY(writeSource(src + "/sub/noise.bin", randomBytes(600000, 2))); // incompressible, not by extension
        QVERIFY(writeSource(src + "/large.log", textBytes(9 << 20)));         // compressed in chunks
        QVERIFY(writeSource(src + "/large.jpg", randomBytes(9 << 20, 3)));    // stored and streamed
        QVERIFY(writeSource(src + "/empty.txt", QByteArray()));
        QVERIFY(writeSource(src + QStringLiteral("/ünïcödé ä.txt"), "nordic\n"));
        // The folder empty has no file, just the folder inner, so one entry for the innermost
        // folder is enough to bring both back. The time of inner is set after it was made, and
        // nothing is put into it later.
        QVERIFY(QDir().mkpath(src + "/empty/inner"));
        setFolderTime(src + "/empty/inner", kBaseTime + 6);
        // The execute bit is set to see that permissions travel with the file; it is looked for
        // again on the extracted readme.txt.
        QVERIFY(QFile::setPermissions(src + "/readme.txt",
                                      QFile::permissions(src + "/readme.txt") | QFile::ExeOwner | QFile::ExeUser));
        const QString archive = work.filePath(QStringLiteral("out.zip"));

        QList<int> percents;
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.RootDir = src;
        zip.FSpecArgs = QStringLiteral("*.*");
        // The comment mixes carriage return, CRLF and line feed, because ArchiveComment must
        // return it unchanged, with no line end converted.
        zip.ZipComment = QStringLiteral("Vellum\rhttp://example.invalid\r\r- - now - -\r\rline one\r\nline two");
        zip.OnProgress = [&](int percent, const QString&, qint64, qint64) { percents.append(percent); };
        QCOMPARE(zip.Add(), 0);
        QCOMPARE(zip.Count(), 10); // nine files and one folder-only entry
        QCOMPARE(zip.ZipFileSize(), QFileInfo(archive).size());
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));

        const ToolResult test = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
        QVERIFY2(test.exitCode == 0, test.output.constData());
        // methods: listed extensions stored, the rest deflated
        const ToolResult info = runTool(QStringLiteral("zipinfo"), {archive});
        // zipinfo prints stor for stored entries and defN for deflated ones at normal level. Both
        // must occur somewhere, and the loop below then ties the method to the file's extension.
        QVERIFY2(info.output.contains("stor") && info.output.contains("defN"), info.output.constData());
        for (const QByteArray& line : info.output.split('\n')) {
            if (line.endsWith(".png") || line.endsWith(".jpg"))
                QVERIFY2(line.contains("stor"), line.constData());
            if (line.endsWith(".cpp") || line.endsWith(".log"))
                QVERIFY2(line.contains("defN"), line.constData());
        }

        QCOMPARE(zip.List(), 0);
        QCOMPARE(zip.ArchiveComment(), zip.ZipComment);
        QStringList names;
        for (int i = 0; i < zip.Count(); ++i) {
            const ZipDirEntry e = zip.DirEntry(i);
            names.append(e.FileName);
            QCOMPARE(e.IsDirOnly, e.FileName.endsWith(QLatin1Char('/')));
            if (e.FileName == QLatin1String("sub/deep/code.cpp")) {
                QCOMPARE(e.UncompressedSize, qint64(200000));
                // The entry's time is a day count and is turned back into seconds. kBaseTime + 4
                // is odd as well, so the two-second steps of DOS time could not give this result.
                QCOMPARE(DaysToDateTime(e.DateTime).toSecsSinceEpoch(), kBaseTime + 4);
            }
        }
        QVERIFY2(names.contains(QStringLiteral("empty/inner/")), qPrintable(names.join(',')));
        // The folder empty/ gets no entry of its own because empty/inner/ implies it, which is
        // also why the count above is 10 and not 11.
        QVERIFY(!names.contains(QStringLiteral("empty/")));
        QVERIFY(names.contains(QStringLiteral(".hidden")));
        QVERIFY(names.contains(QStringLiteral("ünïcödé ä.txt")));

        const Tree original = readTree(src);
        const QString ours = work.filePath(QStringLiteral("ours"));
        ZipComponent extract;
        extract.ZipFileName = archive;
        extract.FSpecArgs = QStringLiteral("*.*");
        extract.ExtrBaseDir = ours;
        extract.ExtrOptions = kWholeOptions;
        QCOMPARE(extract.Extract(), 0);
        QCOMPARE(extract.Count(), 10);
        const Tree back = readTree(ours);
        // Folders and file names are compared first, so that a difference is printed by name. The
        // contents follow in a QVERIFY, which does not print megabytes of data when they differ.
        QCOMPARE(back.folders, original.folders);
        QCOMPARE(back.files.keys(), original.files.keys());
        QVERIFY(back.files == original.files);
        for (const QString& rel : original.files.keys())
            QCOMPARE(mtimeOf(ours + '/' + rel), mtimeOf(src + '/' + rel));
        QVERIFY(QFileInfo(ours + "/readme.txt").permissions() & QFile::ExeOwner);
        QCOMPARE(mtimeOf(ours + "/empty/inner"), kBaseTime + 6); // an empty folder gets its time back

        // single entries of a larger archive are read through a view of just them
        for (const QString& entry : {QStringLiteral("sub/deep/code.cpp"), QStringLiteral("large.log")}) {
            // ForceDirs lets the target folder be created, as it does not exist yet, but without
            // DirNames the stored path is not rebuilt: sub/deep/code.cpp arrives as one/code.cpp.
            ZipComponent one;
            one.ZipFileName = archive;
            one.FSpecArgs = entry;
            one.ExtrBaseDir = work.filePath(QStringLiteral("one"));
            one.ExtrOptions = kSingleOptions | ZipExtrOption::ForceDirs;
            QCOMPARE(one.Extract(), 0);
            const QString name = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
            QVERIFY(readFile(one.ExtrBaseDir + '/' + name) == original.files.value(entry));
            QCOMPARE(mtimeOf(one.ExtrBaseDir + '/' + name), mtimeOf(src + '/' + entry));
        }

        const QString theirs = work.filePath(QStringLiteral("theirs"));
        const ToolResult unzip =
            runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), theirs});
        QVERIFY2(unzip.exitCode == 0, unzip.output.constData());
        // diff -r ends with 0 only when both trees hold the same names and bytes, so this checks
        // the archive independently of our own Extract.
        const ToolResult diff = runTool(QStringLiteral("diff"), {QStringLiteral("-r"), src, theirs});
        QVERIFY2(diff.exitCode == 0, diff.output.constData());
        QCOMPARE(mtimeOf(theirs + "/.hidden"), kBaseTime + 2); // unzip reads our exact time too
    }

    // Progress follows bytes: a hundred small files before one large file
    // are a sliver of the bar, and the large file's events say how far into
    // it the work is. Every event names its item within its size.
    void progressFollowsBytes_data()
    {
        QTest::addColumn<QString>("large");
        QTest::addColumn<qint64>("largeSize");
        // Large enough to be extracted in pieces rather than read whole.
        QTest::newRow("deflated in chunks") << QStringLiteral("zz.log") << (qint64(40) << 20);
        QTest::newRow("stored and streamed") << QStringLiteral("zz.jpg") << (qint64(40) << 20);
        // Read whole, and written in pieces that move the text.
        QTest::newRow("stored and held whole") << QStringLiteral("zz.jpg") << (qint64(20) << 20);
    }

    void progressFollowsBytes()
    {
        QFETCH(QString, large);
        QFETCH(qint64, largeSize);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        // The numbers are padded to three digits, small000 to small099, and sort before the zz
        // names. Together these files are 100,000 bytes against 41,943,040 or 20,971,520 for the
        // large one, which is below half a percent.
        for (int i = 0; i < 100; ++i)
            writeFile(src + QStringLiteral("/small%1.txt").arg(i, 3, 10, QLatin1Char('0')), textBytes(1000));
        writeFile(src + u'/' + large, randomBytes(largeSize, 7));

        // One call of OnProgress: the percentage of the whole job, the item worked on, and how far
        // into that item, out of its size, the work has come.
        struct Event
        {
            int percent;
            QString item;
            qint64 position;
            qint64 size;
        };
        QList<Event> events;
        const auto record = [&events](int percent, const QString& item, qint64 position, qint64 size) {
            events.append({percent, item, position, size});
        };
        // Shared by the add and the extract below. It reads what record has collected, so events
        // must be cleared between the two. A failed check leaves this lambda and not the test,
        // though the failure still counts.
        const auto check = [&events, &large, largeSize]() {
            QVERIFY(!events.isEmpty());
            QCOMPARE(events.last().percent, 100);
            bool inside = false;
            for (qsizetype i = 0; i < events.size(); ++i) {
                const Event& e = events.at(i);
                QVERIFY(i == 0 || e.percent >= events.at(i - 1).percent);
                // Should an item report a size below zero, qMax makes 0 the upper bound, so its
                // position has to be 0.
                QVERIFY2(e.position >= 0 && e.position <= qMax(e.size, qint64(0)), qPrintable(e.item));
                // The small files are under half a percent in total, so 1 leaves room for
                // rounding. A bar that counted files would already stand at 99 after the last of
                // them.
                if (e.item.startsWith(QLatin1String("small")))
                    QVERIFY2(e.percent <= 1, qPrintable(e.item + u' ' + QString::number(e.percent)));
                if (e.item == large && e.position > 0 && e.position < largeSize) {
                    inside = true;
                    // For an event strictly inside the large item the two figures must be close:
                    // 20 MiB of 40 is 50 by position, and the bar may then show 48 to 52. The gap
                    // allows for the small files and for rounding.
                    QCOMPARE(e.size, largeSize);
                    // the bar and the position tell the same story
                    QVERIFY(qAbs(e.percent - int(e.position * 100 / largeSize)) <= 2);
                }
            }
            QVERIFY(inside);
        };

        const QString archive = work.filePath(QStringLiteral("out.zip"));
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.RootDir = src;
        zip.FSpecArgs = QStringLiteral("*.*");
        zip.OnProgress = record;
        QCOMPARE(zip.Add(), 0);
        check();

        events.clear();
        ZipComponent extract;
        extract.ZipFileName = archive;
        extract.FSpecArgs = QStringLiteral("*.*");
        extract.ExtrBaseDir = work.filePath(QStringLiteral("out"));
        extract.ExtrOptions = kWholeOptions;
        // One thread, so that no other entry is being written alongside the large one and adding
        // its own events and bytes to the bar.
        extract.Threads = 1;
        extract.OnProgress = record;
        QCOMPARE(extract.Extract(), 0);
        check();
    }

    // An archive written by zip reads back the same through us.
    void extractsArchiveWrittenByZip()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/a.txt", textBytes(30000)));
        QVERIFY(writeSource(src + "/d/b.png", randomBytes(2000, 4)));
        QVERIFY(QDir().mkpath(src + "/e"));
        const QString archive = work.filePath(QStringLiteral("zip.zip"));
        // zip runs inside src and packs the current folder, so the stored names are relative to
        // src and the two trees can be compared without a prefix.
        const ToolResult r = runTool(QStringLiteral("zip"),
                                     {QStringLiteral("-r"), QStringLiteral("-q"), archive, QStringLiteral(".")}, src);
        QVERIFY2(r.exitCode == 0, r.output.constData());
        // FSpecArgs is left unset here, and Extract then takes the whole archive.
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.ExtrBaseDir = work.filePath(QStringLiteral("out"));
        zip.ExtrOptions = kWholeOptions;
        QCOMPARE(zip.Extract(), 0);
        const Tree a = readTree(src);
        const Tree b = readTree(zip.ExtrBaseDir);
        QCOMPARE(b.folders, a.folders);
        QVERIFY(b.files == a.files);
    }

    // One mask against one file, through each of the matcher's shortcuts.
    void maskMatches_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain name") << "notes.txt"
                                    << "sub/NOTES.TXT" << true;
        QTest::newRow("plain name, other") << "notes.txt"
                                           << "notes.txt.old" << false;
        // Head AB and tail BA need four characters between them. ABA has three, and a matcher that
        // tested start and end separately would use the B twice and accept it.
        QTest::newRow("head and tail overlap") << "AB*BA"
                                               << "ABA" << false;
        QTest::newRow("head and tail meet") << "AB*BA"
                                            << "ABBA" << true;
        QTest::newRow("head and tail apart") << "ab*ba"
                                             << "abXba" << true;
        QTest::newRow("star alone in the middle") << "a*a"
                                                  << "a" << false;
        // The parts ab, b and ba need five characters, and abba has four: the middle part has to
        // fit between head and tail without sharing their letters.
        QTest::newRow("two stars, overlap") << "ab*b*ba"
                                            << "abba" << false;
        // Each question mark stands for one character, so a?*?a needs at least four, and aba has
        // three.
        QTest::newRow("question marks, overlap") << "a?*?a"
                                                 << "aba" << false;
        QTest::newRow("path mask, overlap") << "d/ab*ba"
                                            << "d/aba" << false;
    }

    void maskMatches()
    {
        QFETCH(QString, mask);
        QFETCH(QString, path);
        QFETCH(bool, expected);
        // The mask list is text with a bar after each mask. matches takes the path and the bare
        // name; for a path without a slash lastIndexOf gives -1, so mid(0) passes the whole path
        // as the name.
        const ZipMaskList masks(mask + QLatin1Char('|'));
        QCOMPARE(masks.matches(path, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)), expected);
    }

    void exclusionMasks_data()
    {
        QTest::addColumn<QString>("masks");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QString() << QStringList{"build/x.o",      "keep.bak.txt", "notes.txt", "old.bak",
                                                          "sub/deep/x.tmp", "sub/old.BAK",  "sub/x.tmp"};
        QTest::newRow("name in every folder, any case")
            << QStringLiteral("*.bak|")
            << QStringList{"build/x.o", "keep.bak.txt", "notes.txt", "sub/deep/x.tmp", "sub/x.tmp"};
        // With build/x.o left out nothing of build remains, so the folder itself appears as the
        // entry build/. The next row expects the same from a backslash in the mask.
        QTest::newRow("folder contents, slash")
            << QStringLiteral("build/*|") << QStringList{"build/",         "keep.bak.txt", "notes.txt", "old.bak",
                                                         "sub/deep/x.tmp", "sub/old.BAK",  "sub/x.tmp"};
        QTest::newRow("folder contents, backslash")
            << QStringLiteral("build\\*|") << QStringList{"build/",         "keep.bak.txt", "notes.txt", "old.bak",
                                                          "sub/deep/x.tmp", "sub/old.BAK",  "sub/x.tmp"};
        QTest::newRow("path mask below one folder")
            << QStringLiteral("sub/*.tmp|")
            << QStringList{"build/x.o", "keep.bak.txt", "notes.txt", "old.bak", "sub/deep/", "sub/old.BAK"};
        // The blanks around a mask are not part of it. The three masks take out both .tmp files,
        // notes.txt and build/x.o, which leaves build/ and sub/deep/ as folder entries.
        QTest::newRow("several masks, blanks around")
            << QStringLiteral(" *.tmp | notes.txt |*.o|")
            << QStringList{"build/", "keep.bak.txt", "old.bak", "sub/deep/", "sub/old.BAK"};
    }

    void exclusionMasks()
    {
        QFETCH(QString, masks);
        QFETCH(QStringList, expected);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        for (const char* name :
             {"build/x.o", "keep.bak.txt", "notes.txt", "old.bak", "sub/deep/x.tmp", "sub/old.BAK", "sub/x.tmp"})
            QVERIFY(writeSource(src + '/' + QLatin1String(name), name));
        const QString archive = work.filePath(QStringLiteral("m.zip"));
        QCOMPARE(addFolder(src, archive, masks), 0);
        QStringList names = entryNames(archive);
        // a folder whose files are all left out stays as a folder entry
        expected.sort();
        QCOMPARE(names, expected);
    }

    // An existing archive takes new and newer files; everything else stays.
    void updateAddsNewAndNewerOnly()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/same.txt", "same v1"));
        QVERIFY(writeSource(src + "/newer.txt", "newer v1"));
        QVERIFY(writeSource(src + "/sametime.txt", "content v1"));
        QVERIFY(writeSource(src + "/deleted.txt", "deleted v1"));
        const QString archive = work.filePath(QStringLiteral("u.zip"));
        QCOMPARE(addFolder(src, archive, QString(), QStringLiteral("first")), 0);

        QVERIFY(writeSource(src + "/newer.txt", "newer v2", kBaseTime + 1)); // one second: only the exact time tells
        QVERIFY(writeSource(src + "/sametime.txt", "content v2"));           // changed, same time: not newer
        QVERIFY(writeSource(src + "/added/new.txt", "new"));
        QVERIFY(QFile::remove(src + "/deleted.txt"));
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.RootDir = src;
        zip.FSpecArgs = QStringLiteral("*.*");
        zip.ZipComment = QStringLiteral("second");
        QCOMPARE(zip.Add(), 0);
        // The count covers the whole archive and not just what this run wrote: same, newer,
        // sametime and deleted from before, plus added/new.txt.
        QCOMPARE(zip.Count(), 5);
        QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode == 0);

        const QString out = work.filePath(QStringLiteral("out"));
        zip.ExtrBaseDir = out;
        zip.ExtrOptions = kWholeOptions;
        QCOMPARE(zip.Extract(), 0);
        QCOMPARE(readFile(out + "/same.txt"), QByteArray("same v1"));
        QCOMPARE(readFile(out + "/newer.txt"), QByteArray("newer v2"));
        QCOMPARE(mtimeOf(out + "/newer.txt"), kBaseTime + 1);
        QCOMPARE(readFile(out + "/sametime.txt"), QByteArray("content v1"));
        QCOMPARE(readFile(out + "/deleted.txt"), QByteArray("deleted v1"));
        QCOMPARE(readFile(out + "/added/new.txt"), QByteArray("new"));
        QCOMPARE(zip.List(), 0);
        QCOMPARE(zip.ArchiveComment(), QStringLiteral("second"));
    }

    // A file that vanishes after the folder walk makes the add fail; the
    // earlier archive stays as it was and nothing is left beside it.
    void failedAddKeepsPreviousArchive()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/a.txt", "version 1"));
        QVERIFY(writeSource(src + "/b.txt", "b"));
        const QString archive = work.filePath(QStringLiteral("keep.zip"));
        QCOMPARE(addFolder(src, archive), 0);
        const QByteArray before = readFile(archive);

        // The later time makes a.txt newer than its entry, so the add has to read it again and
        // will miss it. With the old time the entry would simply be kept and nothing would fail.
        QVERIFY(writeSource(src + "/a.txt", "version 2", kBaseTime + 100));
        // The walk meets the pipe after a.txt and reports it as skipped; the
        // handler removes a.txt before anything reads it.
        QCOMPARE(mkfifo(QFile::encodeName(src + "/zz.pipe").constData(), 0600), 0);
        QStringList skipped;
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.RootDir = src;
        zip.FSpecArgs = QStringLiteral("*.*");
        zip.ZipComment = QStringLiteral("changed");
        // Removing the file from within the handler makes the failure happen at the same point in
        // each run, with no second thread to race against.
        zip.OnSkipped = [&](const QString& item, const QString&) {
            skipped.append(item);
            QFile::remove(src + "/a.txt");
        };
        const int result = zip.Add();
        QVERIFY(result != 0);
        QVERIFY2(zip.ErrMessage().contains(QLatin1String("a.txt")), qPrintable(zip.ErrMessage()));
        QCOMPARE(skipped, QStringList{QStringLiteral("zz.pipe")});
        QVERIFY(readFile(archive) == before);
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.zip")});

        // The same with no earlier archive: nothing at all is left.
        QVERIFY(writeSource(src + "/a.txt", "again"));
        // The pipe is still in src, so the handler fires again in this walk and removes the
        // rewritten a.txt. This time there is no archive to fall back on, and none may appear.
        const QString fresh = work.filePath(QStringLiteral("fresh.zip"));
        zip.ZipFileName = fresh;
        QVERIFY(zip.Add() != 0);
        QVERIFY(!QFileInfo::exists(fresh));
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.zip")});
    }

    // A stop asked for before or while an add writes: the result says so,
    // a new archive is not there, an updated one is byte for byte what it
    // was, and no temporary file is left beside it.
    void cancelledAddChangesNothing_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("stopAtPercent"); // -1: asked for before the add begins
        QTest::newRow("new, before") << false << -1;
        QTest::newRow("new, while writing") << false << 20;
        QTest::newRow("update, before") << true << -1;
        QTest::newRow("update, while writing") << true << 20;
    }
    void cancelledAddChangesNothing()
    {
        QFETCH(bool, update);
        QFETCH(int, stopAtPercent);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/small.txt", "small"));
        const QString archive = work.filePath(QStringLiteral("t.zip"));
        QByteArray before;
        if (update) {
            QCOMPARE(addFolder(src, archive), 0);
            before = readFile(archive);
        }
        // Enough to be read in many pieces, both chunked and whole files.
        for (int i = 0; i < 6; ++i)
            QVERIFY(writeSource(src + QStringLiteral("/big%1.bin").arg(i), randomBytes(3 << 20, quint32(i)),
                                kBaseTime + 100));
        // With this file the new data comes to 38 MiB of random bytes, six times 3 and once 20, so
        // the bar passes 20 percent well before the work is done.
        QVERIFY(writeSource(src + "/huge.bin", randomBytes(20 << 20, 99), kBaseTime + 100));

        CancelFlag cancel;
        // A negative stopAtPercent raises the flag before Add is called. Otherwise OnProgress
        // raises it from the first event at or above that value.
        if (stopAtPercent < 0)
            cancel.request();
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.RootDir = src;
        zip.FSpecArgs = QStringLiteral("*.*");
        zip.ZipComment = QStringLiteral("changed");
        zip.Cancel = &cancel;
        int highest = 0;
        zip.OnProgress = [&](int percent, const QString&, qint64, qint64) {
            highest = std::max(highest, percent);
            if (stopAtPercent >= 0 && percent >= stopAtPercent)
                cancel.request();
        };
        QCOMPARE(zip.Add(), int(ZipErrCancelled));
        QVERIFY2(zip.ErrMessage().contains(QLatin1String("cancelled")), qPrintable(zip.ErrMessage()));
        // The bar must not reach 100 for a run that was given up, since whoever watches it would
        // take that for success.
        QVERIFY(highest < 100);
        if (update)
            QVERIFY(readFile(archive) == before);
        else
            QVERIFY(!QFileInfo::exists(archive));
        // Hidden files are listed too, so a temporary file whose name begins with a dot would be
        // found.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden),
                 update ? QStringList{QStringLiteral("t.zip")} : QStringList());
    }

    // A check that says no right before the written archive would take its
    // name (a lock lost meanwhile): whichever way the archive is written,
    // the result names the reason, a new archive is not there, an updated
    // one is as it was, and nothing is left beside it.
    void refusedReplaceChangesNothing_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("empty");
        QTest::newRow("new archive") << false << false;
        QTest::newRow("new archive of an empty folder") << false << true;
        QTest::newRow("update") << true << false;
        QTest::newRow("update to an empty archive") << true << true;
    }
    void refusedReplaceChangesNothing()
    {
        QFETCH(bool, update);
        QFETCH(bool, empty);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src));
        const QString archive = work.filePath(QStringLiteral("t.zip"));
        QByteArray before;
        if (update) {
            if (!empty)
                QVERIFY(writeSource(src + "/small.txt", "small"));
            // With empty set, src holds nothing and this writes an archive without entries. The
            // second add then finds no file to add either, but the archive is still written anew
            // with the changed comment, so BeforeReplace is asked in that row as well.
            QCOMPARE(addFolder(src, archive), 0);
            before = readFile(archive);
        }
        if (!empty)
            QVERIFY(writeSource(src + "/more.bin", randomBytes(200000, 5), kBaseTime + 100));

        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.RootDir = src;
        zip.FSpecArgs = QStringLiteral("*.*");
        zip.ZipComment = QStringLiteral("changed");
        int asked = 0;
        // Returning false refuses the archive, and the text put into why becomes ErrMessage word
        // for word. The counter shows that the question is asked once per add, whichever row runs.
        zip.BeforeReplace = [&asked](QString* why) {
            ++asked;
            *why = QStringLiteral("the lock is gone");
            return false;
        };
        QCOMPARE(zip.Add(), int(ZipErrRefused));
        QCOMPARE(zip.ErrMessage(), QStringLiteral("the lock is gone"));
        QCOMPARE(asked, 1);
        if (update)
            QVERIFY(readFile(archive) == before);
        else
            QVERIFY(!QFileInfo::exists(archive));
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden),
                 update ? QStringList{QStringLiteral("t.zip")} : QStringList());
    }

    // A stop while extracting: the files written so far are whole, the one
    // being written when it came is not left half done, and Written() says
    // how many there are.
    void cancelledExtractStopsAtTheNextFile()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        // Twelve files of 2 MiB and one of 40 make 64 MiB. The small ones end at 24/64, or 37.5
        // percent, so with the entries taken one by one in name order the stop at 40 percent falls
        // inside zz_huge.bin, after twelve whole files.
        for (int i = 0; i < 12; ++i)
            QVERIFY(writeSource(src + QStringLiteral("/f%1.bin").arg(i, 2, 10, QLatin1Char('0')),
                                randomBytes(2 << 20, quint32(i))));
        QVERIFY(writeSource(src + "/zz_huge.bin", randomBytes(40 << 20, 77)));
        const QString archive = work.filePath(QStringLiteral("t.zip"));
        QCOMPARE(addFolder(src, archive), 0);

        const QString target = work.filePath(QStringLiteral("out"));
        CancelFlag cancel;
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.FSpecArgs = QStringLiteral("*.*");
        zip.ExtrBaseDir = target;
        zip.ExtrOptions = kWholeOptions;
        zip.Threads = 1;
        zip.Cancel = &cancel;
        zip.OnProgress = [&](int percent, const QString&, qint64, qint64) {
            if (percent >= 40)
                cancel.request();
        };
        QCOMPARE(zip.Extract(), int(ZipErrCancelled));
        const int written = zip.Written();
        QVERIFY2(written > 0 && written < 13, qPrintable(QString::number(written)));
        QVERIFY2(zip.ErrMessage().contains(QStringLiteral("%1 of 13 files").arg(written)),
                 qPrintable(zip.ErrMessage()));
        // The folder must hold as many files as Written() reports, so neither a partial file nor a
        // temporary one is left. The loop then compares each with its source.
        const QStringList left = QDir(target).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), written);
        for (const QString& name : left)
            QVERIFY2(readFile(target + u'/' + name) == readFile(src + u'/' + name), qPrintable(name));
    }

    // A full disk, on adding and on extracting: a clear error, the earlier
    // archive untouched, and no half-written files left behind.
    void fullDiskFailsCleanly()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small disk needs root");
        QTemporaryDir work;
        const QString disk = work.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=256k"), QStringLiteral("tmpfs"), disk})
            != 0)
            QSKIP("cannot mount a tmpfs here");
        // The destructor unmounts on each way out, including a failed check that returns early.
        // unmount is declared after work, so it is destroyed first and the disk is gone before
        // QTemporaryDir removes the folder under it.
        struct Unmount
        {
            QString where;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), {where}); }
        } unmount{disk};

        const QString small = work.filePath(QStringLiteral("small"));
        QVERIFY(writeSource(small + "/a.txt", "small"));
        const QString archive = disk + QStringLiteral("/keep.zip");
        QCOMPARE(addFolder(small, archive), 0);
        const QByteArray before = readFile(archive);

        // Random bytes do not compress: this cannot fit in what is left.
        const QString big = work.filePath(QStringLiteral("big"));
        QByteArray noise(1 << 20, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QVERIFY(writeSource(big + "/noise.bin", noise));
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.RootDir = big;
        zip.FSpecArgs = QStringLiteral("*.*");
        QVERIFY(zip.Add() != 0);
        QVERIFY2(zip.ErrMessage().contains(QLatin1String("No space left")), qPrintable(zip.ErrMessage()));
        QVERIFY2(!zip.ErrMessage().contains(QLatin1String("Unknown error")), qPrintable(zip.ErrMessage()));
        QCOMPARE(readFile(archive), before);
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("keep.zip")});

        const QString bigArchive = work.filePath(QStringLiteral("big.zip"));
        // This archive is written outside the small disk, so the add has room and it is the
        // extraction that meets the full disk.
        QCOMPARE(addFolder(big, bigArchive), 0);
        ZipComponent extract;
        extract.ZipFileName = bigArchive;
        extract.FSpecArgs = QStringLiteral("*.*");
        extract.ExtrBaseDir = disk + QStringLiteral("/out");
        extract.ExtrOptions = kWholeOptions;
        QVERIFY(extract.Extract() != 0);
        QVERIFY2(extract.ErrMessage().contains(QLatin1String("No space left")), qPrintable(extract.ErrMessage()));
        QVERIFY(!QFileInfo::exists(disk + QStringLiteral("/out/noise.bin")));
    }

    void emptyFolderGivesValidEmptyArchive()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(src));
        const QString archive = work.filePath(QStringLiteral("e.zip"));
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.RootDir = src;
        zip.ZipComment = QStringLiteral("nothing here");
        QCOMPARE(zip.Add(), 0);
        QCOMPARE(zip.Count(), 0);
        // An archive without entries still consists of its end record and the comment, so the file
        // itself is not empty.
        QVERIFY(QFileInfo(archive).size() > 0);
        const ToolResult r = runTool(QStringLiteral("zipinfo"), {archive});
        QVERIFY2(r.output.contains("Empty zipfile") || r.output.contains("number of entries: 0"), r.output.constData());
        QCOMPARE(zip.List(), 0);
        QCOMPARE(zip.Count(), 0);
        QCOMPARE(zip.ArchiveComment(), QStringLiteral("nothing here"));
        // and it can be updated later
        QVERIFY(writeSource(src + "/late.txt", "late"));
        // The same component adds again: the archive without entries is opened as an update and
        // takes late.txt.
        QCOMPARE(zip.Add(), 0);
        QCOMPARE(entryNames(archive), QStringList{QStringLiteral("late.txt")});
    }

    // Links in the source: files inside the folder are taken, everything else skipped.
    void sourceLinks()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/real.txt", "real"));
        QVERIFY(writeSource(work.filePath(QStringLiteral("outside/secret.txt")), "secret"));
        // QFile::link takes the target first and the link's own name second. This one leads to a
        // file within src; the following ones lead to a file outside, a folder outside and nothing
        // at all.
        QVERIFY(QFile::link(src + "/real.txt", src + "/inside-link.txt"));
        QVERIFY(QFile::link(work.filePath(QStringLiteral("outside/secret.txt")), src + "/outside-link.txt"));
        QVERIFY(QFile::link(work.filePath(QStringLiteral("outside")), src + "/folder-link"));
        QVERIFY(QFile::link(src + "/missing", src + "/broken-link"));
        QStringList skipped;
        ZipComponent zip;
        zip.ZipFileName = work.filePath(QStringLiteral("l.zip"));
        zip.RootDir = src;
        zip.OnSkipped = [&](const QString& item, const QString&) { skipped.append(item); };
        QCOMPARE(zip.Add(), 0);
        skipped.sort();
        // Skipped links are reported through OnSkipped and do not make Add fail. The names are
        // sorted before comparing, since the order of the walk is not what is tested.
        QCOMPARE(skipped, (QStringList{"broken-link", "folder-link", "outside-link.txt"}));
        QCOMPARE(entryNames(zip.ZipFileName), (QStringList{"inside-link.txt", "real.txt"}));
    }

    void singleEntryLandsInTarget()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/sub/deep/file.txt", "from archive"));
        QVERIFY(writeSource(src + "/other.txt", "other"));
        const QString archive = work.filePath(QStringLiteral("s.zip"));
        QCOMPARE(addFolder(src, archive), 0);

        const QString view = work.filePath(QStringLiteral("view"));
        // The local copy is newer than the entry, so it is Overwrite that lets the entry replace
        // it; Update and Freshen alone would keep it.
        QVERIFY(writeSource(view + "/file.txt", "older local copy", kBaseTime + 5000));
        // The entry may be named with either separator. view holds a single file before and after,
        // so the stored folders sub and deep were not created.
        for (const QString& spec : {QStringLiteral("sub/deep/file.txt"), QStringLiteral("sub\\deep\\file.txt")}) {
            ZipComponent zip;
            zip.ZipFileName = archive;
            zip.FSpecArgs = spec;
            zip.ExtrBaseDir = view;
            zip.ExtrOptions = kSingleOptions;
            QCOMPARE(zip.Extract(), 0);
            QCOMPARE(readFile(view + "/file.txt"), QByteArray("from archive"));
            QCOMPARE(QDir(view).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{QStringLiteral("file.txt")});
            // Puts a different, newer file back, so that the second spelling has something to
            // replace and cannot pass on the first one's work.
            QVERIFY(writeSource(view + "/file.txt", "changed again", kBaseTime + 5000));
        }
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.FSpecArgs = QStringLiteral("sub/nothing.txt");
        zip.ExtrBaseDir = view;
        zip.ExtrOptions = kSingleOptions;
        QCOMPARE(zip.Extract(), int(ZipErrNotFound));
        QVERIFY(zip.ErrMessage().contains(QLatin1String("sub/nothing.txt")));
    }

    // Exact stored names select those entries only, whatever a mask would
    // make of their characters; a name the archive lacks is an error.
    void exactNamesSelectEntries()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        // The names are chosen against being read as masks: a*.txt would also take a1.txt, [b].txt
        // as a bracket pattern would mean b.txt, and the bar in c|d.txt separates masks. Each file
        // holds its own name, so the content tells which entry was written.
        for (const char* name : {"a*.txt", "a1.txt", "[b].txt", "b.txt", "sub/c|d.txt", "sub/c.txt"})
            QVERIFY(writeSource(src + QLatin1Char('/') + QLatin1String(name), name));
        const QString archive = work.filePath(QStringLiteral("n.zip"));
        QCOMPARE(addFolder(src, archive), 0);

        const QString view = work.filePath(QStringLiteral("view"));
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.FSpecArgs = QStringLiteral("*.*"); // not read
        zip.FSpecNames = {QStringLiteral("a*.txt"), QStringLiteral("[b].txt"), QStringLiteral("sub/c|d.txt")};
        zip.ExtrBaseDir = view;
        zip.ExtrOptions = ZipExtrOption::DirNames | ZipExtrOption::Overwrite | ZipExtrOption::ForceDirs;
        QCOMPARE(zip.Extract(), 0);
        QStringList written;
        for (QDirIterator it(view, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            written << QDir(view).relativeFilePath(it.next());
        written.sort();
        QCOMPARE(written,
                 QStringList({QStringLiteral("[b].txt"), QStringLiteral("a*.txt"), QStringLiteral("sub/c|d.txt")}));
        QCOMPARE(readFile(view + QStringLiteral("/sub/c|d.txt")), QByteArray("sub/c|d.txt"));

        // b.txt exists and sub/missing.txt does not: one name without an entry is enough to fail
        // the call, and the message says which.
        zip.FSpecNames = {QStringLiteral("b.txt"), QStringLiteral("sub/missing.txt")};
        QCOMPARE(zip.Extract(), int(ZipErrNotFound));
        QVERIFY(zip.ErrMessage().contains(QLatin1String("sub/missing.txt")));
    }

    // Without Overwrite: Update writes missing and older files, Freshen only older ones.
    void freshenAndUpdate_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QByteArray>("older");
        QTest::addColumn<QByteArray>("newer");
        QTest::addColumn<QByteArray>("missing");
        QTest::newRow("update") << int(ZipExtrOption::Update) << QByteArray("archive") << QByteArray("local")
                                << QByteArray("archive");
        QTest::newRow("freshen") << int(ZipExtrOption::Freshen) << QByteArray("archive") << QByteArray("local")
                                 << QByteArray("<missing>");
        // With neither option, files that exist are kept whatever their age and missing ones are
        // written. Freshen is what holds back missing files; its "<missing>" is the text expected
        // for a file that is not there.
        QTest::newRow("neither") << 0 << QByteArray("local") << QByteArray("local") << QByteArray("archive");
        QTest::newRow("overwrite") << int(ZipExtrOption::Overwrite) << QByteArray("archive") << QByteArray("archive")
                                   << QByteArray("archive");
    }

    void freshenAndUpdate()
    {
        QFETCH(int, options);
        QFETCH(QByteArray, older);
        QFETCH(QByteArray, newer);
        QFETCH(QByteArray, missing);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        for (const char* name : {"older.txt", "newer.txt", "missing.txt"})
            QVERIFY(writeSource(src + '/' + QLatin1String(name), "archive", kBaseTime + 100));
        const QString archive = work.filePath(QStringLiteral("f.zip"));
        QCOMPARE(addFolder(src, archive), 0);
        const QString out = work.filePath(QStringLiteral("out"));
        // The entries carry kBaseTime + 100. The local files are set 100 seconds to either side of
        // it, so one is plainly older and the other newer.
        QVERIFY(writeSource(out + "/older.txt", "local", kBaseTime));
        QVERIFY(writeSource(out + "/newer.txt", "local", kBaseTime + 200));
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.ExtrBaseDir = out;
        zip.ExtrOptions = ZipExtrOptions(options) | ZipExtrOption::DirNames | ZipExtrOption::NTFSTimes;
        QCOMPARE(zip.Extract(), 0);
        QCOMPARE(readFile(out + "/older.txt"), older);
        QCOMPARE(readFile(out + "/newer.txt"), newer);
        QCOMPARE(readFile(out + "/missing.txt"), missing);
    }

    // Names that would leave the target: refused with the entry named, nothing written at all.
    void refusesEscapingNames_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("entry");
        QTest::newRow("parent") << "bad_parent.zip"
                                << "../evil.txt";
        QTest::newRow("nested parent") << "bad_nested.zip"
                                       << "a/../../evil.txt";
        QTest::newRow("backslash parent") << "bad_backslash.zip"
                                          << "..\\evil.txt";
        QTest::newRow("absolute") << "bad_absolute.zip"
                                  << "/tmp/evil.txt";
        QTest::newRow("unc") << "bad_unc.zip"
                             << "//srv/share/evil.txt";
        QTest::newRow("drive") << "bad_drive.zip"
                               << "C:/evil.txt";
        QTest::newRow("drive relative") << "bad_driverel.zip"
                                        << "W:../evil.txt";
        QTest::newRow("parent at the end") << "bad_dotdotend.zip"
                                           << "a/b/..";
    }

    void refusesEscapingNames()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, entry);
        QTemporaryDir work;
        // The target is three levels below work, so an entry that climbed out by one or two parent
        // steps would still land inside work, where readTree finds it: ../evil.txt would become
        // a/b/evil.txt.
        const QString target = work.filePath(QStringLiteral("a/b/target"));
        QVERIFY(QDir().mkpath(target));
        // Once as part of the whole archive and once named on its own. The single form drops
        // stored folders, so without a check of the full name ../evil.txt would quietly become
        // evil.txt in the target.
        for (bool whole : {true, false}) {
            ZipComponent zip;
            zip.ZipFileName = hostile(fixture);
            zip.FSpecArgs = whole ? QStringLiteral("*.*") : entry;
            zip.ExtrBaseDir = target;
            zip.ExtrOptions = whole ? kWholeOptions : kSingleOptions;
            QCOMPARE(zip.Extract(), int(ZipErrUnsafe));
            QVERIFY2(zip.ErrMessage().contains(entry), qPrintable(zip.ErrMessage()));
            const Tree t = readTree(work.path());
            QVERIFY2(t.files.isEmpty(), qPrintable(t.files.keys().join(',')));
        }
    }

    void refusesNamelessSingleEntries_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("entry");
        // A single entry is written under the last part of its name. For "." and "dir/" no file
        // name is left, so the entry is refused and the target stays empty.
        QTest::newRow("dot") << "dotname.zip"
                             << ".";
        QTest::newRow("folder") << "good.zip"
                                << "dir/";
    }

    void refusesNamelessSingleEntries()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, entry);
        QTemporaryDir work;
        ZipComponent zip;
        zip.ZipFileName = hostile(fixture);
        zip.FSpecArgs = entry;
        zip.ExtrBaseDir = work.path();
        zip.ExtrOptions = kSingleOptions;
        QCOMPARE(zip.Extract(), int(ZipErrUnsafe));
        QVERIFY(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // No link is made from an entry, and none already in the target is followed.
    void links()
    {
        QTemporaryDir work;
        const QString target = work.filePath(QStringLiteral("target"));
        const QString outside = work.filePath(QStringLiteral("outside"));
        QVERIFY(writeSource(outside + "/file.txt", "outside stays"));
        QVERIFY(QDir().mkpath(target));

        QStringList skipped;
        ZipComponent zip;
        zip.ZipFileName = hostile(QStringLiteral("symlink.zip"));
        zip.ExtrBaseDir = target;
        zip.ExtrOptions = kWholeOptions;
        zip.OnSkipped = [&](const QString& item, const QString&) { skipped.append(item); };
        // The link is refused and named; everything else is extracted.
        QCOMPARE(zip.Extract(), int(ZipErrUnsafe));
        QVERIFY2(zip.ErrMessage().contains(QLatin1String("\"link\"")), qPrintable(zip.ErrMessage()));
        QCOMPARE(skipped, QStringList{QStringLiteral("link")});
        QVERIFY(!QFileInfo(target + "/link").isSymLink());
        // Since no link was made, link is an ordinary folder here, and the entry below it is
        // written inside the target. Had the link been made first, evil.txt would have gone
        // wherever it pointed.
        QCOMPARE(readFile(target + "/link/evil.txt"), QByteArray("evil"));
        QCOMPARE(readFile(target + "/plain.txt"), QByteArray("plain"));

        // A folder link in the target: refused, nothing written through it.
        QVERIFY(QFile::link(outside, target + "/out"));
        zip.ZipFileName = hostile(QStringLiteral("through_link.zip"));
        QCOMPARE(zip.Extract(), int(ZipErrUnsafe));
        // out was made a link to the folder outside, so an extraction that followed it would have
        // put evil.txt there.
        QVERIFY(!QFileInfo::exists(outside + "/evil.txt"));

        // A file link in the target: replaced by the entry, its target untouched.
        QVERIFY(QFile::link(outside + "/file.txt", target + "/linkfile"));
        zip.ZipFileName = hostile(QStringLiteral("onto_link.zip"));
        QCOMPARE(zip.Extract(), 0);
        // The entry takes over the name instead of being written through it: the link disappears
        // and the file it led to keeps its text.
        QVERIFY(!QFileInfo(target + "/linkfile").isSymLink());
        QCOMPARE(readFile(target + "/linkfile"), QByteArray("archive content"));
        QCOMPARE(readFile(outside + "/file.txt"), QByteArray("outside stays"));
    }

    // Damaged, foreign and hostile archives: a result, a message, no file under a final name.
    void damagedArchives_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("listResult");
        QTest::addColumn<int>("extractResult");
        QTest::addColumn<QString>("message");
        // In this row and the next four List gives 0, because the directory can be read and the
        // fault shows when an entry is checked or read. From "truncated" on the archive cannot be
        // opened at all, and both calls fail with ZipErrOpen.
        QTest::newRow("crc mismatch") << "crc.zip" << 0 << int(ZipErrCorrupt) << "damaged.txt";
        QTest::newRow("longer than declared") << "longer.zip" << 0 << int(ZipErrCorrupt) << "long.txt";
        QTest::newRow("overlapping entries") << "overlap.zip" << 0 << int(ZipErrCorrupt) << "overlaps";
        QTest::newRow("overlap by the local header's lengths")
            << "local_overlap.zip" << 0 << int(ZipErrCorrupt) << "overlaps the next entry";
        QTest::newRow("needs a password") << "encrypted.zip" << 0 << int(ZipErrUnsupported) << "password";
        QTest::newRow("truncated") << "truncated.zip" << int(ZipErrOpen) << int(ZipErrOpen) << "truncated.zip";
        QTest::newRow("not a zip") << "notzip.zip" << int(ZipErrOpen) << int(ZipErrOpen) << "not a ZIP archive";
        QTest::newRow("empty file") << "empty_file.zip" << int(ZipErrOpen) << int(ZipErrOpen) << "empty_file.zip";
        QTest::newRow("missing") << "no-such.zip" << int(ZipErrOpen) << int(ZipErrOpen) << "does not exist";
    }

    void damagedArchives()
    {
        QFETCH(QString, fixture);
        QFETCH(int, listResult);
        QFETCH(int, extractResult);
        QFETCH(QString, message);
        ZipComponent zip;
        zip.ZipFileName = hostile(fixture);
        QCOMPARE(zip.List(), listResult);
        // A successful List has no message to check, so the text is compared only for the rows
        // that fail here. Extract below is expected to fail in each row.
        if (listResult != 0)
            QVERIFY2(zip.ErrMessage().contains(message), qPrintable(zip.ErrMessage()));
        QTemporaryDir work;
        zip.ExtrBaseDir = work.path();
        zip.ExtrOptions = kWholeOptions;
        QCOMPARE(zip.Extract(), extractResult);
        QVERIFY2(zip.ErrMessage().contains(message), qPrintable(zip.ErrMessage()));
        // a damaged entry never appears, nor does any temporary file
        const QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // first.txt is a good entry that may have been written before the damaged one was met.
        // Anything else, such as the bad entry or a temporary file, is a failure.
        QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("first.txt")}, qPrintable(left.join(',')));
    }

    void extractionSizeLimit()
    {
        QTemporaryDir work;
        ZipComponent zip;
        zip.ZipFileName = hostile(QStringLiteral("good.zip"));
        zip.ExtrBaseDir = work.path();
        zip.ExtrOptions = kWholeOptions;
        // The entries of good.zip together come to more than 2000 bytes and fit within 10000. The
        // target is still empty after the refusal, so the limit does not leave a part of the files
        // behind.
        zip.MaxExtractSize = 2000;
        QCOMPARE(zip.Extract(), int(ZipErrLimit));
        QVERIFY(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        zip.MaxExtractSize = 10000;
        QCOMPARE(zip.Extract(), 0);
    }

    // Listing converts exact times to local day counts without the C
    // library; across daylight-saving changes it must agree with it.
    void localDayCountsAcrossDaylightSaving()
    {
        // isNull tells a variable that was not set from one set to nothing, and the restore below
        // treats the two differently. tzset makes the C library take up the change of TZ.
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", "Europe/Helsinki");
        tzset();
        // The range starts two hours before the spring change and ends one hour after the autumn
        // one, so samples lie on both sides of each jump.
        const qint64 first = 1616893200 - 7200; // around the spring change of 2021
        const qint64 last = 1635638400 + 7200;  // and the autumn one
        const ZipLocalOffsets offsets(first, last);
        // 1799 is one second short of half an hour, so the samples slide through the hour instead
        // of hitting the same minutes each time.
        for (qint64 t = first; t <= last; t += 1799) {
            ZipCentralEntry e;
            e.hasUnixTime = true;
            e.unixTime = t;
            const double expected = DateTimeToDays(QDateTime::fromSecsSinceEpoch(t).toLocalTime());
            // Day counts are fractions of a day, so the allowed difference of half a second is 0.5
            // / 86400. An offset wrong by one hour would be 1/24 and far above it.
            if (qAbs(e.dayCount(true, offsets) - expected) > 0.5 / 86400) {
                QFAIL(qPrintable(
                    QStringLiteral("time %1: %2 instead of %3").arg(t).arg(e.dayCount(true, offsets)).arg(expected)));
            }
        }
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        tzset();
    }

    void codePage437Names()
    {
        QCOMPARE(entryNames(hostile(QStringLiteral("cp437.zip"))), QStringList{QStringLiteral("käse.txt")});
    }

    void rawByteNamesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("rawName");
        // As UTF-8, e9 opens a three-byte character, and the dot after it cannot continue one, so
        // the name is not valid UTF-8.
        QTest::newRow("latin-1") << QByteArray("caf\xe9.txt");
        // Bytes of the shape of UTF-8 that decode to nothing valid: libzip
        // takes them for UTF-8, so neither its code page nor its flag fits.
        QTest::newRow("overlong slash") << QByteArray("bad\xc0\xafname.txt");
        QTest::newRow("encoded surrogate") << QByteArray("s\xed\xa0\x80.txt");
        // The bytes f4 90 80 80 follow the pattern of a four-byte character and would give 110000
        // in hexadecimal, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("big\xf4\x90\x80\x80.txt");
    }

    // A file name that is not UTF-8 goes in as its bytes, without the UTF-8
    // flag, and comes back out byte for byte, through us and through unzip;
    // also when an update adds it to an existing archive.
    void rawByteNamesRoundTrip()
    {
        QFETCH(QByteArray, rawName);
        QTemporaryDir work;
        // Qt cannot remove files with such names: the shell does, before the folder goes.
        struct RemoveAll
        {
            // The object is declared after work, so its destructor runs first and the folder is
            // already gone when QTemporaryDir comes to remove it.
            QString path;
            ~RemoveAll() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path}); }
        } removeAll{work.path()};
        const QString src = work.filePath(QStringLiteral("src"));
        const QByteArray rawFolder = QByteArray("sub").append(rawName);
        QVERIFY(QDir().mkpath(src + "/sub"));
        // The folder is made with the system call because its name is not valid text either. It is
        // empty in the first pass and therefore gets an entry of its own.
        QCOMPARE(::mkdir(QFile::encodeName(src).append('/').append(rawFolder).constData(), 0755), 0);
        const QByteArray rawPath = QByteArray("sub/").append(rawName);
        const QByteArray later = rawFolder + "/later";
        const auto below = [](const QString& folder, const QByteArray& raw) {
            return QFile::encodeName(folder).append('/').append(raw);
        };
        writeRawNamedFile(below(src, rawPath), "latin-1 name\n");
        writeFile(src + "/plain.txt", "plain");
        const QString archive = work.filePath(QStringLiteral("raw.zip"));
        // The first pass writes a new archive, the second updates it, and the same checks follow
        // both. plain.txt is changed in between, with its time ten seconds ahead, so the update
        // replaces an entry as well as adding one.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                // an update writes its new entries apart and merges them in
                writeRawNamedFile(below(src, later), "added\n");
                writeFile(src + "/plain.txt", "plain, changed");
                setModified(src + "/plain.txt", QDateTime::currentDateTime().addSecs(10));
            }
            QString error;
            QVERIFY2(addFolder(src, archive, QString(), QString(), &error) == 0, qPrintable(error));
            const ToolResult test = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
            QVERIFY2(test.exitCode == 0, test.output.constData());
            const QByteArray listed = runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}).output;
            QVERIFY(listed.contains(rawPath));
            // later is created in the second pass, so its name must be absent from the first
            // listing and present in the second.
            QCOMPARE(listed.contains(later), pass == 1);

            ZipCentralDirectory dir;
            QVERIFY(ReadZipCentralDirectory(archive, dir, error));
            int raw = 0;
            for (const ZipCentralEntry& e : std::as_const(dir.entries)) {
                if (!HasRawBytes(e.name))
                    continue;
                ++raw;
                // 0x0800 is the flag that declares a name to be UTF-8. It is stored in the central
                // directory and again in the local header, and a reader may use either, so both
                // must leave it off for these names.
                QVERIFY2(!(e.flags & 0x0800), qPrintable(PrintableText(e.name)));
                QVERIFY2(!(readLocalFlags(archive, e.localOffset) & 0x0800), qPrintable(PrintableText(e.name)));
            }
            // First pass: the file below sub, and the empty folder. The second adds later inside
            // that folder, whose own entry stays although it is no longer empty, which makes
            // three.
            QCOMPARE(raw, pass == 0 ? 2 : 3); // the file, its folder (and the later file)
        }

        ZipCentralDirectory dir;
        QString error;
        QVERIFY(ReadZipCentralDirectory(archive, dir, error));
        // A listed name is a QString, so the raw bytes appear in it in the form DecodeUtf8Bytes
        // gives them. The same text names the entry for the single extraction further down.
        const QString stored = DecodeUtf8Bytes(rawPath);
        QVERIFY(std::any_of(dir.entries.cbegin(), dir.entries.cend(),
                            [&](const ZipCentralEntry& e) { return e.name == stored; }));

        const QString out = work.filePath(QStringLiteral("out"));
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.ExtrBaseDir = out;
        zip.ExtrOptions = kWholeOptions;
        QVERIFY2(zip.Extract() == 0, qPrintable(zip.ErrMessage()));
        struct stat st;
        QCOMPARE(::stat(below(out, rawPath).constData(), &st), 0);
        // The text "latin-1 name" and its line break are 13 bytes, so the size shows that the
        // content arrived and not just the name.
        QCOMPARE(qint64(st.st_size), qint64(13));
        QCOMPARE(::stat(below(out, later).constData(), &st), 0);

        // the listed name takes the entry out on its own, too
        zip.FSpecArgs = stored;
        zip.ExtrBaseDir = work.filePath(QStringLiteral("one"));
        zip.ExtrOptions = kSingleOptions | ZipExtrOption::ForceDirs;
        QVERIFY2(zip.Extract() == 0, qPrintable(zip.ErrMessage()));
        QCOMPARE(::stat(QFile::encodeName(zip.ExtrBaseDir).append('/').append(rawName).constData(), &st), 0);

        const QString theirs = work.filePath(QStringLiteral("theirs"));
        QCOMPARE(
            runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), theirs}).exitCode,
            0);
        QCOMPARE(::stat(below(theirs, rawPath).constData(), &st), 0);
        QCOMPARE(::stat(below(theirs, later).constData(), &st), 0);
    }

    // A file that cannot be read stops the archive with its name and the
    // system's own reason, and leaves no archive behind.
    void unreadableFileNamesTheReason()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/a.txt", "a"));
        QVERIFY(writeSource(src + "/sub/secret.txt", "secret"));
        // An empty set of permissions takes away reading even from the owner. Root ignores this,
        // which is why the test is skipped for it.
        QVERIFY(QFile::setPermissions(src + "/sub/secret.txt", QFileDevice::Permissions()));
        const QString archive = work.filePath(QStringLiteral("out.zip"));
        QString error;
        QVERIFY(addFolder(src, archive, QString(), QString(), &error) != 0);
        QVERIFY2(error.contains(QLatin1String("secret.txt")), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("Permission denied")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(archive));
    }

    // Control characters in a name never reach a message or a file name.
    void refusesControlCharacters()
    {
        QTemporaryDir work;
        const QString target = work.filePath(QStringLiteral("target"));
        for (bool whole : {true, false}) {
            ZipComponent zip;
            zip.ZipFileName = hostile(QStringLiteral("control.zip"));
            // The entry's name holds an escape and a bell character. They would act on a terminal
            // that printed the message, so the message must show them as \x1B and \x07 instead.
            zip.FSpecArgs = whole ? QStringLiteral("*.*") : QStringLiteral("\x1b]0;pwned\x07.txt");
            zip.ExtrBaseDir = target;
            zip.ExtrOptions = (whole ? kWholeOptions : kSingleOptions) | ZipExtrOption::ForceDirs;
            QCOMPARE(zip.Extract(), int(ZipErrUnsafe));
            QVERIFY2(zip.ErrMessage().contains(QLatin1String("\\x1B]0;pwned\\x07.txt")), qPrintable(zip.ErrMessage()));
            QVERIFY(!zip.ErrMessage().contains(QChar(0x1b)));
            QVERIFY(readTree(work.path()).files.isEmpty());
        }
        // a source file with such a name is refused when adding, named the same way
        const QString src = work.filePath(QStringLiteral("src"));
        writeFile(src + "/ok.txt", "ok");
        writeFile(src + "/line\nbreak.txt", "x");
        const QString archive = work.filePath(QStringLiteral("c.zip"));
        QString error;
        // A line break is legal in a file name on Unix. It is refused when adding, and the message
        // writes it as \x0A, so the report stays on one line.
        QCOMPARE(addFolder(src, archive, QString(), QString(), &error), int(ZipErrRead));
        QVERIFY2(error.contains(QLatin1String("line\\x0Abreak.txt")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(archive));
        // left out by a mask, it is no obstacle
        QCOMPARE(addFolder(src, archive, QStringLiteral("line*|")), 0);
    }

    // Masks leave out files; only a mask ending in a separator leaves out folders.
    void folderMasks_data()
    {
        QTest::addColumn<QString>("masks");
        QTest::addColumn<QStringList>("expected");
        // The seven files, in the sorted order entryNames returns. Expected lists are not sorted
        // in this test, so new rows have to keep that order, where a dot comes before a slash.
        const QStringList all{".git/config",           "node_modules.txt",    "node_modules/a.js",    "old.bak",
                              "pkg.egg-info/PKG-INFO", "site.bak/index.html", "web/node_modules/b.js"};
        QTest::newRow("a name mask leaves out files only")
            << QStringLiteral("*.bak|") << QStringList(all).filter(QRegularExpression(QStringLiteral("^(?!old.bak)")));
        QTest::newRow("a bare folder name leaves out no folder") << QStringLiteral(".git|node_modules|") << all;
        // Both node_modules folders go, at the top and below web, and the file node_modules.txt
        // stays. web then holds nothing else and is kept as the entry web/.
        QTest::newRow("a trailing separator names folders at any depth")
            << QStringLiteral("node_modules/|")
            << QStringList{".git/config",           "node_modules.txt",    "old.bak",
                           "pkg.egg-info/PKG-INFO", "site.bak/index.html", "web/"};
        QTest::newRow("a folder with its path")
            << QStringLiteral("web/node_modules/|")
            << QStringList{".git/config", "node_modules.txt",      "node_modules/a.js",
                           "old.bak",     "pkg.egg-info/PKG-INFO", "site.bak/index.html",
                           "web/"};
        // Case does not count for folder masks either, and a backslash at the end serves as well
        // as a slash. A folder left out by name gets no entry, unlike one that merely became
        // empty.
        QTest::newRow("wildcards and a backslash") << QStringLiteral("*.EGG-INFO\\|.git/|")
                                                   << QStringList{"node_modules.txt", "node_modules/a.js", "old.bak",
                                                                  "site.bak/index.html", "web/node_modules/b.js"};
    }

    void folderMasks()
    {
        QFETCH(QString, masks);
        QFETCH(QStringList, expected);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        for (const char* name : {".git/config", "node_modules.txt", "node_modules/a.js", "old.bak",
                                 "pkg.egg-info/PKG-INFO", "site.bak/index.html", "web/node_modules/b.js"})
            writeFile(src + '/' + QLatin1String(name), name);
        const QString archive = work.filePath(QStringLiteral("m.zip"));
        QCOMPARE(addFolder(src, archive, masks), 0);
        QCOMPARE(entryNames(archive), expected);
    }

    // An entry too large to be checked in memory is written under a
    // temporary name and takes its own only once its CRC is right.
    // Several named entries read into memory in one pass, each under its
    // place in the list; the entries not named are not read.
    void dataOfSeveralEntries()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        const QByteArray text = textBytes(70000);
        const QByteArray noise = randomBytes(40000, 3);
        QVERIFY(writeSource(src + "/a.txt", text));
        QVERIFY(writeSource(src + "/sub/b.png", noise)); // stored, not deflated
        QVERIFY(writeSource(src + "/empty.txt", QByteArray()));
        QVERIFY(writeSource(src + "/c.bin", "not asked for"));
        const QString archive = work.filePath(QStringLiteral("d.zip"));
        QCOMPARE(addFolder(src, archive), 0);

        ZipComponent zip;
        zip.ZipFileName = archive;
        // The order differs from the alphabetical one, so data filed by its place in a sorted
        // archive would not compare equal below.
        zip.FSpecNames = {QStringLiteral("sub/b.png"), QStringLiteral("empty.txt"), QStringLiteral("a.txt")};
        QVector<QByteArray> got(3);
        // name is the index into FSpecNames, not a place in the archive. Data may arrive in
        // several pieces, so it is appended. Returning false turns down an index out of range
        // instead of writing past the three slots.
        const auto sink = [&](int name, const char* data, qint64 size) {
            if (name < 0 || name >= got.size())
                return false;
            got[name].append(data, size);
            return true;
        };
        QVERIFY2(zip.ExtractDataEach(sink) == 0, qPrintable(zip.ErrMessage()));
        QVERIFY(got.at(0) == noise);
        // An entry without data is no error: the call succeeds and its slot is still empty.
        QCOMPARE(got.at(1), QByteArray());
        QVERIFY(got.at(2) == text);

        // A stop asked for before reads nothing.
        CancelFlag cancel;
        cancel.request();
        zip.Cancel = &cancel;
        got = QVector<QByteArray>(3);
        QCOMPARE(zip.ExtractDataEach(sink), int(ZipErrCancelled));
        QCOMPARE(got, QVector<QByteArray>(3));
    }

    // What Extract refuses, the reading into memory refuses, and the refused
    // entry's data never reaches the sink; so does a name the archive holds
    // twice, since which entry is meant cannot be told.
    void dataOfSeveralEntriesRefused_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("names"); // the refused one last
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged") << "crc.zip" << QStringList{"first.txt", "damaged.txt"} << int(ZipErrCorrupt)
                                 << "damaged.txt";
        QTest::newRow("not in the archive")
            << "good.zip" << QStringList{"a.txt", "nope.txt"} << int(ZipErrNotFound) << "nope.txt";
        QTest::newRow("a link") << "symlink.zip" << QStringList{"plain.txt", "link"} << int(ZipErrUnsafe) << "\"link\"";
        QTest::newRow("leaves the folder")
            << "bad_parent.zip" << QStringList{"good.txt", "../evil.txt"} << int(ZipErrUnsafe) << "outside";
        QTest::newRow("needs a password")
            << "encrypted.zip" << QStringList{"secret.txt"} << int(ZipErrUnsupported) << "password";
        QTest::newRow("shares its data") << "overlap.zip" << QStringList{"kernel3.bin"} << int(ZipErrCorrupt)
                                         << "overlaps another entry";
        QTest::newRow("runs into the next")
            << "local_overlap.zip" << QStringList{"a.txt"} << int(ZipErrCorrupt) << "overlaps the next entry";
        QTest::newRow("one name, two entries")
            << "twice.zip" << QStringList{"other.txt", "same.txt"} << int(ZipErrCorrupt) << "more than once";
        QTest::newRow("no names") << "good.zip" << QStringList() << int(ZipErrArguments) << "No entries";
    }

    void dataOfSeveralEntriesRefused()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, names);
        QFETCH(int, result);
        QFETCH(QString, message);
        ZipComponent zip;
        zip.ZipFileName = hostile(fixture);
        zip.FSpecNames = names;
        QSet<int> seen;
        // The sink only notes which places received data. Entries ahead of the refused one may be
        // delivered, so seen need not be empty.
        QCOMPARE(zip.ExtractDataEach([&](int name, const char*, qint64) {
            seen.insert(name);
            return true;
        }),
                 result);
        QVERIFY2(zip.ErrMessage().contains(message), qPrintable(zip.ErrMessage()));
        // The refused name is last, so its index is size - 1: with first.txt and damaged.txt, 0
        // may be in seen and 1 must not. The row without names has no such index and is let
        // through.
        QVERIFY(names.isEmpty() || !seen.contains(int(names.size()) - 1));
    }

    // An entry read in order as the reader asks, in pieces of any size:
    // deflated text over several pieces of the archive, incompressible data
    // (deflated as stored blocks), a stored file, an empty one.
    void entryReadInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("piece");
        QTest::newRow("deflated, large pieces") << "text.log" << 300000;
        // 4099 is no power of two and does not divide the entry's size, so reads end at shifting
        // places in the data and the last one is short.
        QTest::newRow("deflated, small pieces") << "text.log" << 4099;
        QTest::newRow("stored blocks") << "noise.bin" << 65536;
        QTest::newRow("stored") << "photo.png" << 100000;
        QTest::newRow("byte by byte") << "short.txt" << 1;
        QTest::newRow("empty") << "empty.txt" << 512;
    }

    void entryReadInOrder()
    {
        QFETCH(QString, name);
        QFETCH(int, piece);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(writeSource(src + "/text.log", textBytes(3 << 20)));
        QVERIFY(writeSource(src + "/noise.bin", randomBytes(2 << 20, 11)));
        QVERIFY(writeSource(src + "/photo.png", randomBytes(1 << 20, 12)));
        QVERIFY(writeSource(src + "/short.txt", textBytes(5000)));
        QVERIFY(writeSource(src + "/empty.txt", QByteArray()));
        const QString archive = work.filePath(QStringLiteral("s.zip"));
        QCOMPARE(addFolder(src, archive), 0);

        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.FSpecNames = {name};
        // OpenEntry gives null on failure, with the reason in ErrMessage. The stream is read by
        // the caller at its own pace, and size() is known before the first read.
        std::unique_ptr<ZipEntryStream> stream = zip.OpenEntry();
        QVERIFY2(stream, qPrintable(zip.ErrMessage()));
        const QByteArray expected = readFile(src + QLatin1Char('/') + name);
        QCOMPARE(stream->size(), qint64(expected.size()));
        QByteArray got;
        QByteArray buffer(piece, Qt::Uninitialized);
        // read may return fewer bytes than asked, 0 at the end and -1 on failure. The last two
        // both end the loop, so result() has to be checked to tell a full read from a broken one.
        for (qint64 n; (n = stream->read(buffer.data(), piece)) > 0;) {
            QVERIFY(n <= piece);
            got.append(buffer.constData(), n);
        }
        QCOMPARE(stream->result(), int(ZipOk));
        QVERIFY(got == expected);
        QCOMPARE(stream->read(buffer.data(), piece), qint64(0));
    }

    // A damaged entry read in order fails with the component's message
    // before its reader has every byte: the end of a damaged entry is
    // never reached. An entry that cannot be opened says why at once.
    void entryReadInOrderDamaged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("at"); // where its stored data is damaged, -1 for not
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("message");
        // at is a fraction of the entry's stored data: 0.5 is its middle. Deflated text can break
        // while it is decoded, but stored bytes are accepted whatever they are, so in the next two
        // rows the CRC-32 is what finds the damage.
        QTest::newRow("deflated, midway") << "text.log" << 0.5 << QString() << "text.log";
        QTest::newRow("stored blocks, found by the CRC") << "noise.bin" << 0.7 << QString() << "CRC-32";
        QTest::newRow("stored, found by the CRC") << "photo.png" << 0.99 << QString() << "CRC-32";
        QTest::newRow("longer than declared") << "long.txt" << -1.0 << "longer.zip"
                                              << "more data";
        QTest::newRow("stored blocks, a damaged header") << "nlen.bin" << -1.0 << "stored_nlen.zip"
                                                         << "damaged";
        QTest::newRow("stored blocks, longer than declared") << "longer.bin" << -1.0 << "stored_longer.zip"
                                                             << "more data";
        QTest::newRow("stored blocks, shorter than declared") << "shorter.bin" << -1.0 << "stored_shorter.zip"
                                                              << "less data";
        QTest::newRow("stored blocks, cut off") << "past.bin" << -1.0 << "stored_past.zip"
                                                << "damaged";
        QTest::newRow("CRC of a small one") << "damaged.txt" << -1.0 << "crc.zip"
                                            << "CRC-32";
        QTest::newRow("overlapping") << "kernel.bin" << -1.0 << "overlap.zip"
                                     << "overlaps";
        QTest::newRow("a link") << "link" << -1.0 << "symlink.zip"
                                << "\"link\"";
        QTest::newRow("not there") << "nope.txt" << -1.0 << "good.zip"
                                   << "nope.txt";
    }

    void entryReadInOrderDamaged()
    {
        QFETCH(QString, name);
        QFETCH(double, at);
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        QTemporaryDir work;
        // A row either names a ready archive or leaves fixture empty; then an archive is built
        // here and one entry damaged in it. The three sources are the same as in entryReadInOrder,
        // which reads them without an error.
        QString archive = fixture.isEmpty() ? QString() : hostile(fixture);
        if (archive.isEmpty()) {
            const QString src = work.filePath(QStringLiteral("src"));
            QVERIFY(writeSource(src + "/text.log", textBytes(3 << 20)));
            QVERIFY(writeSource(src + "/noise.bin", randomBytes(2 << 20, 11)));
            QVERIFY(writeSource(src + "/photo.png", randomBytes(1 << 20, 12)));
            archive = work.filePath(QStringLiteral("s.zip"));
            QCOMPARE(addFolder(src, archive), 0);
            QVERIFY(damageZipEntry(archive, name.toUtf8(), at));
        }
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.FSpecNames = {name};
        int opened = ZipOk;
        std::unique_ptr<ZipEntryStream> stream = zip.OpenEntry(&opened);
        // Some faults are known before the caller reads any data, such as a link, an overlap or a
        // missing name. The message is then the component's, and there is no stream to go on with.
        if (!stream) {
            QVERIFY(opened != ZipOk);
            QVERIFY2(zip.ErrMessage().contains(message), qPrintable(zip.ErrMessage()));
            return;
        }
        qint64 total = 0;
        qint64 n;
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        while ((n = stream->read(buffer.data(), buffer.size())) > 0)
            total += n;
        // The loop also ends at 0, so n is compared with -1: damage must not look like an ordinary
        // end.
        QCOMPARE(n, qint64(-1));
        // The bytes handed out must stay short of size(), so that a caller who counts them cannot
        // take a damaged entry for a whole one.
        QVERIFY(total < stream->size());
        QCOMPARE(stream->result(), int(ZipErrCorrupt));
        QVERIFY2(stream->errorString().contains(message), qPrintable(stream->errorString()));
        QVERIFY2(stream->errorString().contains(name), qPrintable(stream->errorString()));
        // The failure lasts: a further read gives -1 again and not 0.
        QCOMPARE(stream->read(buffer.data(), buffer.size()), qint64(-1));
    }

    // Streams as other deflaters write them, read in order in pieces that
    // end anywhere in a block or its header, give what unzip gives: stored
    // blocks of all kinds, and zlib's text (pieces shorter than a match
    // leave output in zlib when the input is used up).
    // (Also from a source that reads one range at a time, as an object
    // store's does.)
    void entryReadInOrderOtherDeflaters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("piece");
        QTest::addColumn<bool>("byRanges");
        for (const char* name : {"lengths.bin", "flushes.bin", "turns.bin", "endsempty.bin", "tiny.bin", "text.log"}) {
            // The pieces range from larger than a stored deflate block, which holds at most 65535
            // bytes, down to 7, shorter than many matches. Block headers thus fall at changing
            // places within a read.
            for (const int piece : {512 * 1024, 65538, 4099, 7})
                QTest::addRow("%s, pieces of %d", name, piece) << QString::fromLatin1(name) << piece << false;
            QTest::addRow("%s, by ranges", name) << QString::fromLatin1(name) << 65538 << true;
        }
        QTest::newRow("byte by byte") << "flushes.bin" << 1 << false;
    }

    void entryReadInOrderOtherDeflaters()
    {
        QFETCH(QString, name);
        QFETCH(int, piece);
        QFETCH(bool, byRanges);
        const QString archive = hostile(QStringLiteral("other_deflaters.zip"));
        // unzip -p writes the entry's content without any message around it, so its output can
        // serve as the expected bytes.
        const ToolResult unzip = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, name});
        QCOMPARE(unzip.exitCode, 0);
        // Whatever follows the scheme is the path of a file read by ranges.
        class Ranges : public ZipSource
        {
        public:
            explicit Ranges(QByteArray data)
                : m_data(std::move(data))
            {
            }
            qint64 size() const override { return m_data.size(); }
            // The length is cut to what is left: of 10 bytes, 4 asked for at offset 8 give 2, and
            // an offset at the end gives 0. The object holds the whole file in memory, so a read
            // within it cannot fail and errorString stays empty.
            qint64 readAt(qint64 offset, void* data, qint64 length) override
            {
                const qint64 n = qBound<qint64>(0, m_data.size() - offset, length);
                std::memcpy(data, m_data.constData() + offset, size_t(n));
                return n;
            }
            QString errorString() const override { return QString(); }

        private:
            QByteArray m_data;
        };
        RegisterZipSourceScheme(QStringLiteral("ranges://"), [](const QString& path, QString&, bool&) {
            return std::make_unique<Ranges>(readFile(path.mid(9)));
        });
        ZipComponent zip;
        zip.ZipFileName = byRanges ? QStringLiteral("ranges://") + archive : archive;
        zip.FSpecNames = {name};
        std::unique_ptr<ZipEntryStream> stream = zip.OpenEntry();
        QVERIFY2(stream, qPrintable(zip.ErrMessage()));
        QCOMPARE(stream->size(), qint64(unzip.output.size()));
        QByteArray got;
        QByteArray buffer(piece, Qt::Uninitialized);
        for (qint64 n; (n = stream->read(buffer.data(), piece)) > 0;)
            got.append(buffer.constData(), n);
        QVERIFY2(stream->result() == ZipOk, qPrintable(stream->errorString()));
        QVERIFY(got == unzip.output);
    }

    void largeEntryTakesItsNameWhenChecked()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        const QByteArray big = textBytes(33 << 20);
        writeFile(src + "/big.log", big);
        const QString archive = work.filePath(QStringLiteral("big.zip"));
        QCOMPARE(addFolder(src, archive), 0);
        ZipComponent zip;
        zip.ZipFileName = archive;
        zip.ExtrBaseDir = work.filePath(QStringLiteral("good"));
        zip.ExtrOptions = kWholeOptions;
        QVERIFY2(zip.Extract() == 0, qPrintable(zip.ErrMessage()));
        QVERIFY(readFile(zip.ExtrBaseDir + "/big.log") == big);

        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The archive holds one entry, so its middle lies in that entry's data and clear of the
        // headers. Reading the byte moves the position on by one, hence the second seek before
        // writing.
        QVERIFY(file.seek(file.size() / 2));
        const char byte = file.read(1).at(0);
        QVERIFY(file.seek(file.size() / 2));
        QCOMPARE(file.write(QByteArray(1, char(byte ^ 0x55))), qint64(1));
        file.close();
        zip.ExtrBaseDir = work.filePath(QStringLiteral("bad"));
        QCOMPARE(zip.Extract(), int(ZipErrCorrupt));
        QVERIFY2(zip.ErrMessage().contains(QLatin1String("big.log")), qPrintable(zip.ErrMessage()));
        // Neither big.log nor a temporary file may remain, hidden ones included.
        QCOMPARE(QDir(zip.ExtrBaseDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void argumentErrors()
    {
        QTemporaryDir work;
        ZipComponent zip;
        // Nothing is set yet, not even the archive's name; the result just has to be an error with
        // a message.
        QVERIFY(zip.Add() != 0);
        QVERIFY(!zip.ErrMessage().isEmpty());
        zip.ZipFileName = work.filePath(QStringLiteral("x.zip"));
        zip.RootDir = work.filePath(QStringLiteral("missing"));
        QCOMPARE(zip.Add(), int(ZipErrArguments));
        QVERIFY(zip.ErrMessage().contains(QLatin1String("missing")));
        zip.RootDir = work.path();
        // The folder for the archive has to exist already; Add does not create it.
        zip.ZipFileName = work.filePath(QStringLiteral("no/such/folder/x.zip"));
        QCOMPARE(zip.Add(), int(ZipErrArguments));
        // an existing file that is not an archive is not overwritten by an add
        QVERIFY(writeSource(work.filePath(QStringLiteral("src/a.txt")), "a"));
        QVERIFY(writeSource(work.filePath(QStringLiteral("plain.zip")), "not an archive"));
        zip.RootDir = work.filePath(QStringLiteral("src"));
        zip.ZipFileName = work.filePath(QStringLiteral("plain.zip"));
        QCOMPARE(zip.Add(), int(ZipErrOpen));
        // The name ends in .zip but the content is no archive, so Add fails to open it for an
        // update and leaves its bytes alone.
        QCOMPARE(readFile(zip.ZipFileName), QByteArray("not an archive"));
    }

    void entryPathRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QString>("relative");
        QTest::newRow("plain") << "a/b.txt" << true << "a/b.txt";
        QTest::newRow("backslashes") << "a\\b.txt" << true << "a/b.txt";
        // Single dots and empty parts are dropped and the rest is joined again: "./a//./b.txt"
        // leaves a and b.txt.
        QTest::newRow("dots and doubles") << "./a//./b.txt" << true << "a/b.txt";
        QTest::newRow("three dots is a name") << "a/.../b" << true << "a/.../b";
        QTest::newRow("colon inside") << "a/b:c.txt" << true << "a/b:c.txt";
        QTest::newRow("parent") << "../x" << false << "";
        // a/../x would stay within the target once resolved, but a name with a ".." part is
        // refused rather than worked out.
        QTest::newRow("inner parent") << "a/../x" << false << "";
        QTest::newRow("backslash parent") << "a\\..\\x" << false << "";
        QTest::newRow("absolute") << "/x" << false << "";
        QTest::newRow("unc") << "\\\\srv\\x" << false << "";
        // The colon is judged by its place: after a single letter at the start it makes a drive,
        // while in a/b:c.txt above it is part of a name.
        QTest::newRow("drive") << "c:x" << false << "";
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false << "";
    }

    void entryPathRules()
    {
        QFETCH(QString, stored);
        QFETCH(bool, safe);
        QFETCH(QString, relative);
        QString got, reason;
        // got is compared only when the name is accepted; for a refused one the reason must be
        // filled in, since callers have nothing else to report.
        QCOMPARE(SafeEntryPath(stored, got, reason), safe);
        if (safe)
            QCOMPARE(got, relative);
        else
            QVERIFY(!reason.isEmpty());
    }
};

VELLUM_TEST_MAIN(TestZipComponent)
#include "tst_zipcomponent.moc"
