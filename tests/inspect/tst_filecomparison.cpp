// Comparing two files as the compare window does: loading in any of the
// encodings a byte-order mark names, the list items, the walk from one
// difference to the next, and the changed characters of a changed pair.

#include "../revision/revisiontesthelpers.h"
#include "app/settings.h"
#include "inspect/filecomparison.h"
#include "testenvironment.h"

#include <QStringEncoder>

using namespace RevisionTest;

namespace {

// Encodes the text in the given encoding. With bom set, the encoder puts the byte-order mark in
// front; otherwise the bytes carry no mark at all.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding, bool bom)
{
    // A QStringEncoder keeps state and writes its mark only once, at the start of its output. A
    // fresh encoder for each call is what gives every marked result its own mark.
    QStringEncoder encode(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encode(text);
}

// Two files of these bytes in a temporary folder, compared.
FileComparison compareBytes(const QByteArray& first, const QByteArray& second, const QString& name1 = QString(),
                            const QString& name2 = QString())
{
    // The folder and both files are gone when this function returns, so callers can use only what
    // the comparison itself holds, such as its lines and its message.
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("1"));
    const QString b = dir.filePath(QStringLiteral("2"));
    // QVERIFY returns without a value, so it cannot stand in a function that returns one. A failed
    // write yields a default comparison instead, and the caller's own checks have to catch it.
    if (!writeFile(a, first) || !writeFile(b, second))
        return FileComparison();
    // Empty names are passed on as they are; binaryFiles() gives both and finds them in the
    // message in place of the temporary paths.
    return CompareFiles::compare(a, b, DiffOptions(), name1, name2);
}

// One string for each step, in step order, so that a test can check the whole list, equal rows
// included, in one comparison.
QStringList items(const FileComparison& comparison)
{
    QStringList result;
    for (int i = 0; i < comparison.outcome.steps.size(); ++i)
        result << CompareFiles::itemText(comparison, i);
    return result;
}

// Writes each range as start+length, with starts counted from 0 and a space between ranges: "6+1
// 9+1" is one character at 6 and one at 9. No ranges give an empty string.
QString rangesText(const CharRanges& ranges)
{
    QStringList parts;
    for (const auto& range : ranges)
        parts << QString::number(range.first) + QLatin1Char('+') + QString::number(range.second);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The slots share no members, so each can run alone or in any order. Qt Test calls a slot ending
// in _data first and then runs the slot of the same name once for each row.
class TestFileComparison : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodingsAndLineBreaks_data();
    void encodingsAndLineBreaks();
    void itemsAndDifferences();
    void unreadableFile();
    void bytesStayDistinct_data();
    void bytesStayDistinct();
    void binaryFiles_data();
    void binaryFiles();
    void largeFilesRefusedBeforeReading();
    void stopAskedForBeforeReading();
    void changedCharacters_data();
    void changedCharacters();
    void openDialogStartsBesideTheField();
};

// The rows give two files and the number of differing rows expected. Encoding, mark and kind of
// line break must not count as differences; a changed letter must.
void TestFileComparison::encodingsAndLineBreaks_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("differences");

    // The umlaut takes two bytes in UTF-8 and one unit in UTF-16, the empty line must survive
    // splitting, and there is no final break.
    const QString text = QStringLiteral("Grüße\nline two\n\nend");
    const QByteArray utf8 = text.toUtf8();
    QTest::newRow("UTF-8 with and without a mark") << encoded(text, QStringConverter::Utf8, true) << utf8 << 0;
    QTest::newRow("UTF-16 LE and BE") << encoded(text, QStringConverter::Utf16LE, true)
                                      << encoded(text, QStringConverter::Utf16BE, true) << 0;
    // Both files split into the same four lines. Only the first ends in a break, so a final break
    // must not add an empty fifth line.
    QTest::newRow("CR LF, CR, LF and a final break")
        << QByteArray("Grüße\r\nline two\r\n\r\nend\r\n") << QByteArray("Grüße\rline two\r\rend") << 0;
    // A changed line counts twice, once as missing from the second file and once as missing from
    // the first, hence 2 for a single letter.
    QTest::newRow("a changed umlaut") << utf8 << QString(text).replace(u'ü', u'u').toUtf8() << 2;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << 0;
}

void TestFileComparison::encodingsAndLineBreaks()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, differences);
    const FileComparison comparison = compareBytes(first, second);
    QCOMPARE(comparison.result, FileComparison::Result::Compared);
    QCOMPARE(comparison.outcome.differences, differences);
    if (differences == 0 && !first.isEmpty())
        QCOMPARE(comparison.first.line(0), QStringLiteral("Grüße"));
}

// The seven rows are B, A, same, new, extra, old, end, numbered from 0. changedPairs() gives each
// row the row of its partner: A and B point at each other, "new" (3) pairs with "old" (5), and
// "extra" (4) has no counterpart left and gets -1, as equal rows do.
void TestFileComparison::itemsAndDifferences()
{
    const FileComparison comparison = compareBytes("A\nsame\nold\nend\n", "B\nsame\nnew\nextra\nend\n");
    // An equal row reads "first||second||". A row found in one file only starts with "|--]" and
    // leaves the other side empty. Within a run of differences the second file's lines come before
    // the first's.
    QCOMPARE(items(comparison),
             (QStringList{"|--]||B||", "|--]A||||", "same||same||", "|--]||new||", "|--]||extra||", "|--]old||||",
                          "end||end||"}));
    // Rows are counted, not pairs: B, A, new, extra and old make 5.
    QCOMPARE(comparison.outcome.differences, 5);
    QCOMPARE(CompareFiles::statusText(5), QStringLiteral("5 differences found."));

    // From nothing selected, the first row; then each following difference; -1 past the last.
    const QVector<DiffStep>& steps = comparison.outcome.steps;
    // Each call starts from the row the last one returned, so the equal row 2 is stepped over, and
    // after row 5 the answer is -1, which ends the loop.
    QList<int> visited;
    for (int row = CompareFiles::nextDifference(steps, -1); row >= 0; row = CompareFiles::nextDifference(steps, row))
        visited << row;
    QCOMPARE(visited, (QList<int>{0, 1, 3, 4, 5}));

    // Within a run of differences the k-th line of each file makes a pair.
    QCOMPARE(CompareFiles::changedPairs(steps), (QVector<int>{1, 0, -1, 5, -1, 3, -1}));
}

void TestFileComparison::unreadableFile()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("1")), "a\n"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    FileComparison comparison = CompareFiles::compare(dir.filePath(QStringLiteral("1")), missing);
    QCOMPARE(comparison.result, FileComparison::Result::Unreadable);
    // Only the start is checked, up to the colon after the path, because the reason that follows
    // comes from the system and can vary.
    QVERIFY(comparison.message.startsWith(QLatin1String("Failed to open source files for comparision.\n")
                                          + QDir::toNativeSeparators(missing) + QStringLiteral(": ")));
    // The status text is the first line of the message alone, without path or reason.
    QCOMPARE(CompareFiles::statusText(comparison), QStringLiteral("Failed to open source files for comparision."));
    // A folder cannot be read as a text file either.
    comparison = CompareFiles::compare(dir.path(), dir.filePath(QStringLiteral("1")));
    QCOMPARE(comparison.result, FileComparison::Result::Unreadable);
    // The folder does exist, but bothExist() must accept files only.
    QVERIFY(!CompareFiles::bothExist(dir.path(), dir.filePath(QStringLiteral("1"))));
}

// Files without a byte-order mark are UTF-8 when they are valid UTF-8 and
// Windows-1252 otherwise; a mark names UTF-8 or UTF-16 only. However the
// bytes differ, the texts differ: nothing is dropped or replaced.
void TestFileComparison::bytesStayDistinct_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("an incomplete sequence at the end")
        << QByteArray("a\n\xC3") << QByteArray("a\n") << QStringList{"a||a||", "|--]\u00C3||||"};
    // E9 opens a three-byte sequence in UTF-8 and nothing follows it, so the whole file is read as
    // Windows-1252, where E9 is é.
    QTest::newRow("a Windows-1252 letter")
        << QByteArray("caf\xE9") << QByteArray("caf") << QStringList{"|--]||caf||", "|--]caf\u00E9||||"};
    // Putting one replacement character for every invalid byte would make these two files equal.
    QTest::newRow("two Windows-1252 letters")
        << QByteArray("caf\xE9") << QByteArray("caf\xE8") << QStringList{"|--]||caf\u00E8||", "|--]caf\u00E9||||"};
    // Decoded text is compared, not bytes: E9 and C3 A9 are both é, 80 and E2 82 AC are both the
    // euro sign, so a single equal row remains.
    QTest::newRow("Windows-1252 against the same text in UTF-8")
        << QByteArray("caf\xE9 \x80") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC")
        << QStringList{"caf\u00E9 \u20AC||caf\u00E9 \u20AC||"};
    // Bytes without a Windows-1252 character keep their value as a control character, 81 as U+0081
    // and 8D as U+008D, and so stay different.
    QTest::newRow("bytes Windows-1252 leaves unassigned")
        << QByteArray("x\x81") << QByteArray("x\x8D") << QStringList{"|--]||x\u008D||", "|--]x\u0081||||"};
    // The mark settles UTF-8, so there is no falling back to Windows-1252. A broken byte becomes
    // the lone surrogate 0xDC00 plus its value: FF gives U+DCFF and FE gives U+DCFE.
    QTest::newRow("a marked UTF-8 file with a broken byte")
        << QByteArray("\xEF\xBB\xBFok \xFF") << QByteArray("\xEF\xBB\xBFok \xFE")
        << QStringList{QStringLiteral("|--]||ok ") + QChar(0xDCFE) + QStringLiteral("||"),
                       QStringLiteral("|--]ok ") + QChar(0xDCFF) + QStringLiteral("||||")};
    // FF FE 00 00 starts UTF-16 (little-endian) with a NUL, not UTF-32.
    QTest::newRow("no UTF-32 mark") << QByteArray("\xFF\xFE\0\0\n\0x\0", 8) << QByteArray("x")
                                    << QStringList{QStringLiteral("|--]") + QChar(0) + QStringLiteral("||||"),
                                                   "x||x||"};
}

void TestFileComparison::bytesStayDistinct()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, items);
    const FileComparison comparison = compareBytes(first, second);
    QCOMPARE(comparison.result, FileComparison::Result::Compared);
    // The fetched column hides the helper of the same name; the leading :: reaches the function.
    QCOMPARE(::items(comparison), items);
}

// A NUL byte in the first block makes a file binary, as for diff and git:
// the two are the same or not, never lines of garbage.
void TestFileComparison::binaryFiles_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("identical");

    // The explicit length keeps the NUL bytes, where a plain literal would end at the first one.
    // The padding brings the file to 300,016 bytes, so its end lies far behind its start.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + QByteArray(300000, '\x7F');
    QByteArray changedAtTheEnd = picture;
    // Writing through the index detaches the shared data, so picture itself keeps its last byte.
    changedAtTheEnd[changedAtTheEnd.size() - 1] = 'x';
    QTest::newRow("identical") << picture << picture << true;
    // Size and beginning are equal here, so only reading through to the last byte can tell the
    // files apart.
    QTest::newRow("one byte far in") << picture << changedAtTheEnd << false;
    QTest::newRow("other sizes") << picture << picture + 'x' << false;
    // One binary file is enough for the whole comparison to be binary, even when the other is text
    // of the same size.
    QTest::newRow("binary against text") << QByteArray("a\0b", 3) << QByteArray("a b") << false;
}

void TestFileComparison::binaryFiles()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, identical);
    const FileComparison comparison =
        compareBytes(first, second, QStringLiteral("1.0: logo.png"), QStringLiteral("Working copy"));
    QCOMPARE(comparison.result, FileComparison::Result::Binary);
    QCOMPARE(comparison.identical, identical);
    QVERIFY(comparison.outcome.steps.isEmpty());
    const QString expected = QStringLiteral("Binary files \"1.0: logo.png\" and \"Working copy\" ")
        + (identical ? QStringLiteral("are identical.") : QStringLiteral("differ."));
    QCOMPARE(comparison.message, expected);
    QCOMPARE(CompareFiles::statusText(comparison), expected);
}

// A file past the limit is refused from its size, before either file is
// read; the message says why and it never reads as a result.
void TestFileComparison::largeFilesRefusedBeforeReading()
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.txt"));
    const QString large = dir.filePath(QStringLiteral("large.txt"));
    QVERIFY(writeFile(small, "text\n"));
    // The file begins as plain text, so the refusal cannot be owed to a NUL byte at its start; the
    // bytes that resizing adds read as zeros.
    QVERIFY(writeFile(large, QByteArray(8000, 'x') + '\n'));
    // Sparse: the size is there, the disk holds a few blocks.
    QVERIFY(QFile::resize(large, kMostBytesCompared + (qint64(44) << 20)));
    const FileComparison comparison = CompareFiles::compare(small, large);
    QCOMPARE(comparison.result, FileComparison::Result::TooLarge);
    // The limit is 256 MB and 44 << 20 bytes were added to it, which gives the 300.00 MB named
    // here.
    QCOMPARE(comparison.message,
             QStringLiteral("The files are not compared: \"") + QDir::toNativeSeparators(large)
                 + QStringLiteral("\" holds 300.00 MB, more than the 256.00 MB a comparison reads of each file."));
    // The small file could have been read, but its lines must not be there either.
    QVERIFY(comparison.first.isEmpty() && comparison.second.isEmpty());
    QVERIFY(!CompareFiles::statusText(comparison).contains(QLatin1String("differences found")));
}

// Asked to stop, the comparison reads no further file: large files take a
// while to read and split before the search begins.
void TestFileComparison::stopAskedForBeforeReading()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    QVERIFY(writeFile(a, "one\ntwo\n"));
    QVERIFY(writeFile(b, "one\nthree\n"));
    CancelFlag cancel;
    cancel.request();
    DiffOptions options;
    // The options hold only a pointer, so the flag has to outlive the call. It is raised
    // beforehand, which makes the outcome independent of timing.
    options.cancel = &cancel;
    const FileComparison comparison = CompareFiles::compare(a, b, options);
    QCOMPARE(comparison.result, FileComparison::Result::Cancelled);
    QVERIFY(comparison.first.isEmpty() && comparison.second.isEmpty());
    QCOMPARE(CompareFiles::statusText(comparison), CompareFiles::notComparedText());
}

// The column marked tells whether the two lines are alike enough to have their changes shown; the
// last two columns are written as rangesText() writes them.
void TestFileComparison::changedCharacters_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("inFirst");
    QTest::addColumn<QString>("inSecond");

    QTest::newRow("one character") << "int a = 1;"
                                   << "int a = 2;" << true << "8+1"
                                   << "8+1";
    // The seven characters of " // end" were added at position 1. Nothing changed in the first
    // line, so its ranges are empty although the pair is marked.
    QTest::newRow("added comment") << "}"
                                   << "} // end" << true << ""
                                   << "1+7";
    // The inserted 2 at position 6 has no counterpart in the first line. It also shifts the rest
    // by one, so y at 8 answers to z at 9.
    QTest::newRow("two places") << "call(x, y);"
                                << "call(x2, z);" << true << "8+1"
                                << "6+1 9+1";
    QTest::newRow("nothing alike") << "abc"
                                   << "xyz" << false << ""
                                   << "";
    // The lines do share an e and an n in the same order, but that is too little: the answer is
    // false and no range is given.
    QTest::newRow("too little alike") << "while (i < n)"
                                      << "return;" << false << ""
                                      << "";
}

void TestFileComparison::changedCharacters()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, marked);
    QFETCH(QString, inFirst);
    QFETCH(QString, inSecond);
    CharRanges a;
    CharRanges b;
    QCOMPARE(CompareFiles::changedCharacters(first, second, a, b), marked);
    QCOMPARE(rangesText(a), inFirst);
    QCOMPARE(rangesText(b), inSecond);
}

void TestFileComparison::openDialogStartsBesideTheField()
{
    tsettingsdata settings;
    settings.appfolder = QStringLiteral("/opt/vellum/");
    // An empty field gives no folder to start from, so the application folder is used, exactly as
    // set.
    FileDialogRequest request = CompareFiles::openRequest(QString(), settings);
    QCOMPARE(request.startFolder, settings.appfolder);
    QCOMPARE(request.filter, QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    // A path in the field leads to its own folder, without a final slash. The test creates no such
    // file.
    request = CompareFiles::openRequest(QStringLiteral("/home/ann/src/main.c"), settings);
    QCOMPARE(request.startFolder, QStringLiteral("/home/ann/src"));
}

VELLUM_TEST_MAIN(TestFileComparison)
#include "tst_filecomparison.moc"
