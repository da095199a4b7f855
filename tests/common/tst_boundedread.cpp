/*
 * Checks readBounded by its results and by who reads around it. The first test builds one kind of
 * path for each data row in a fresh temporary folder, reads it with the row's cap and compares
 * failure, data and reason. The second walks the .cpp and .h files under src line by line and
 * reports calls that read whole files another way, apart from a short list of exceptions. That
 * walk reads its sources with readBounded too, so it leans on the behaviour the first test checks.
 */
#include "common/boundedread.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Qt Test runs the private slots in the order declared and feeds readsOrSaysWhy from the slot of
// the same name with _data added, so the two must be renamed together.
class TestBoundedRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOrSaysWhy_data();
    void readsOrSaysWhy();
    void noWholeFileReadGoesAroundIt();
};

void TestBoundedRead::readsOrSaysWhy_data()
{
    // The failure column is an int, so the rows cast the enum and need no metatype for it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QByteArray>("data");

    const int none = int(BoundedRead::Failure::None);
    QTest::newRow("small file") << "file" << qint64(100) << none << QByteArray("abc\n");
    QTest::newRow("exactly the cap") << "file" << qint64(4) << none << QByteArray("abc\n");
    // Size equal to the cap is accepted even at 0, so a cap of 0 still reads an empty file.
    QTest::newRow("empty file") << "file" << qint64(0) << none << QByteArray();
    // The file holds 4 bytes, so a cap of 3 must refuse it and not succeed with the first three.
    QTest::newRow("one byte over") << "file" << qint64(3) << int(BoundedRead::Failure::TooLarge) << QByteArray();
    QTest::newRow("link to a file") << "link" << qint64(100) << none << QByteArray("abc\n");
    QTest::newRow("missing") << "missing" << qint64(100) << int(BoundedRead::Failure::Missing) << QByteArray();
    QTest::newRow("folder") << "folder" << qint64(100) << int(BoundedRead::Failure::NotRegular) << QByteArray();
    // A pipe without a writer must not hold the reader.
    QTest::newRow("pipe") << "fifo" << qint64(100) << int(BoundedRead::Failure::NotRegular) << QByteArray();
    // The device would yield more than the 1048576 bytes of this cap, yet NotRegular is expected
    // and not TooLarge: the kind of file decides before its size.
    QTest::newRow("endless device") << "zero" << qint64(1 << 20) << int(BoundedRead::Failure::NotRegular)
                                    << QByteArray();
}

void TestBoundedRead::readsOrSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(qint64, cap);
    QFETCH(int, failure);
    QFETCH(QByteArray, data);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    const QString path = dir.filePath(QStringLiteral("target"));
    // Written for each row as the source to copy or link. The kind "missing" matches no branch
    // below, so nothing is made at path.
    QVERIFY(writeFile(file, "abc\n"));
    if (kind == QLatin1String("file"))
        QVERIFY(QFile::copy(file, path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(file, path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    // Picks out the "empty file" row and empties its copy. "one byte over" expects no data either,
    // but its failure is TooLarge, so it keeps its 4 bytes.
    if (kind == QLatin1String("file") && data.isEmpty() && failure == int(BoundedRead::Failure::None))
        QVERIFY(writeFile(path, QByteArray()));

    const BoundedRead read = readBounded(path, cap);
    QCOMPARE(int(read.failure), failure);
    QCOMPARE(read.ok(), failure == int(BoundedRead::Failure::None));
    if (read.ok())
        QCOMPARE(read.data, data);
    else
        QVERIFY2(!read.reason.isEmpty(), "a refusal says why");
}

// Every whole file the program reads goes through readBounded with a cap
// of its own. This fails when code in src reads all of something another
// way, outside the few reads of what is no file on a disk.
void TestBoundedRead::noWholeFileReadGoesAroundIt()
{
    const QRegularExpression wholeRead(
        QStringLiteral("\\.(readAll|readLine)\\(|\\bstd::ifstream\\b|istreambuf_iterator|\\bfread\\(|\\.map\\("));
    struct Allowed
    {
        const char* file; // the end of its path
        const char* text; // on the line
        const char* why;
    };
    const Allowed allowed[] = {
        {"src/core/common/boundedread.cpp", "", "the one way itself"},
        {"src/core/shell/shellcommands.cpp", "source.readAll()", "the help page built into the program"},
        {"src/cli/distributioncommands.cpp", "in.readLine()", "a password typed on standard input"},
    };
    QStringList offenders;
    QSet<QString> used;
    int scanned = 0;
    QDirIterator it(QStringLiteral(VELLUM_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The cap is 4 MiB (4 << 20 = 4194304 bytes). A source file above that fails the test with
        // its path as the message.
        const BoundedRead source = readBounded(path, 4 << 20);
        QVERIFY2(source.ok(), qPrintable(path));
        ++scanned;
        const QStringList lines = QString::fromUtf8(source.data).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            if (!wholeRead.match(line).hasMatch())
                continue;
            bool fine = false;
            for (const Allowed& a : allowed) {
                // Both the end of the path and the text on the line must match, so another whole
                // read added to an excepted file with a text of its own is still reported.
                if (path.endsWith(QLatin1String(a.file)) && line.contains(QLatin1String(a.text))) {
                    fine = true;
                    used.insert(QLatin1String(a.file));
                }
            }
            if (!fine)
                offenders << QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(line.trimmed());
        }
    }
    // Without this floor a wrong source folder would give no files, hence no offenders, and the
    // test would pass having checked nothing.
    QVERIFY2(scanned > 100, "no sources found");
    QVERIFY2(offenders.isEmpty(),
             qPrintable(QStringLiteral("\nread whole files with readBounded(path, cap):\n") + offenders.join(u'\n')));
    // An exception nobody needs any more goes from the list.
    for (const Allowed& a : allowed)
        QVERIFY2(used.contains(QLatin1String(a.file)) || QLatin1String(a.text).isEmpty(), a.file);
}

// The .moc include has to follow the class, because a class with Q_OBJECT in a .cpp file gets its
// meta-object code from there.
VELLUM_TEST_MAIN(TestBoundedRead)
#include "tst_boundedread.moc"
