// The file viewer without its window: what it shows for a file, and
// "Save File As.." with its question, the write-back of edits and the copy.

#include "../revision/revisiontesthelpers.h"
#include "inspect/fileviewer.h"
#include "testenvironment.h"

#include <QStringEncoder>

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

// The saving tests queue their answers on the fixture's scripted prompt before they call saveAs(),
// then read back the messages it recorded and the bytes on disk.
class TestFileViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void load_data();
    void load();
    void saveAs_data();
    void saveAs();
    void binaryShownAsSuch();
    void tooLargeToShow();
    void characterWithoutBytes();
};

// Each row gives the bytes of a file, the lines the viewer must show, and the line break it must
// remember for writing edits back.
void TestFileViewer::load_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("lineBreak");

    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // The mark must not show up in the first line, and the final break must not add an empty third
    // one.
    QTest::newRow("UTF-8 mark, CR LF") << QByteArray("\xEF\xBB\xBFzwei\r\nZeilen\r\n") << QStringList{"zwei", "Zeilen"}
                                       << QByteArray("\r\n");
    // The line break is remembered as plain text, one byte here, although it takes two bytes in
    // the file.
    QTest::newRow("UTF-16 mark") << QByteArray(utf16(QStringLiteral("ä\nb"))) << QStringList{QStringLiteral("ä"), "b"}
                                 << QByteArray("\n");
    QTest::newRow("no mark, no final break") << QByteArray("x\ny") << QStringList{"x", "y"} << QByteArray("\n");
    // An empty file has no lines at all, not one empty line, and with no break to go by the format
    // falls back to LF.
    QTest::newRow("empty") << QByteArray() << QStringList{} << QByteArray("\n");
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9\r\n\x80 5")
                                  << QStringList{QStringLiteral("caf\u00E9"), QStringLiteral("\u20AC 5")}
                                  << QByteArray("\r\n");
    // C3 alone is not valid UTF-8, so the file is read as Windows-1252 and the byte shows as Ã.
    QTest::newRow("incomplete UTF-8 at the end")
        << QByteArray("a\n\xC3") << QStringList{"a", QStringLiteral("\u00C3")} << QByteArray("\n");
}

void TestFileViewer::load()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, lineBreak);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    QVERIFY(writeFile(file, bytes));
    const FileViewer::Content content = FileViewer::load(file);
    // Loaded must be true for the empty file too; having no lines is not a failure.
    QVERIFY(content.loaded);
    QCOMPARE(content.text.lines, lines);
    QCOMPARE(content.text.format.lineBreak, lineBreak);

    const QString missing = dir.filePath(QStringLiteral("gone.txt"));
    // An error arrives as the only line of the text, so the viewer can show it in the place of the
    // content.
    QCOMPARE(FileViewer::load(missing).text.lines,
             QStringList{QStringLiteral("Error: File \"") + missing + QStringLiteral("\" doesn't exist")});
    // A folder exists but does not load.
    QCOMPARE(FileViewer::load(dir.path()).text.lines,
             QStringList{QStringLiteral("Error: Failed to load  \"") + dir.path() + QLatin1Char('"')});
}

// An edited row has its last line replaced by ZWEI. The column yes is both the answer to the
// replace question and the result expected of saveAs(); rows without an existing target have it
// true because the save must succeed.
void TestFileViewer::saveAs_data()
{
    QTest::addColumn<QByteArray>("original"); // the work copy; "<none>" for a missing one
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QByteArray>("saved"); // the chosen file afterwards

    // The literal is split because "e" is a hexadecimal digit: written in one piece, \xBF would
    // run on into "eins".
    const QByteArray crlf("\xEF\xBB\xBF"
                          "eins\r\nzwei");
    // Without edits the missing final break stays missing.
    QTest::newRow("unedited: the bytes as they are") << crlf << false << false << true << crlf;
    // Writing back keeps the mark and CR LF but ends the last line too, so a final break appears
    // that the original did not have.
    QTest::newRow("edited: written back the way it was read") << crlf << true << false << true
                                                              << QByteArray("\xEF\xBB\xBF"
                                                                            "eins\r\nZWEI\r\n");
    QTest::newRow("replacing: yes") << QByteArray("a\n") << false << true << true << QByteArray("a\n");
    QTest::newRow("replacing: no") << QByteArray("a\n") << true << true << false << QByteArray("theirs");
    QTest::newRow("edited Windows-1252: written back in Windows-1252")
        << QByteArray("caf\xE9\r\nzwei") << true << false << true << QByteArray("caf\xE9\r\nZWEI\r\n");
    // The result has 16 bytes: 2 for the mark, 2 each for x and its break, 8 for ZWEI and 2 for
    // the final break.
    QTest::newRow("edited UTF-16: written back in UTF-16") << QByteArray("\xFF\xFEx\0\n\0y\0", 8) << true << false
                                                           << true << QByteArray("\xFF\xFEx\0\n\0Z\0W\0E\0I\0\n\0", 16);
    // With no file to copy, the text shown is written instead, ended by a line break.
    QTest::newRow("missing work copy: the error line")
        << QByteArray("<none>") << false << false << true << QByteArray("<error line>\n");
}

void TestFileViewer::saveAs()
{
    QFETCH(QByteArray, original);
    QFETCH(bool, edited);
    QFETCH(bool, targetExists);
    QFETCH(bool, yes);
    QFETCH(QByteArray, saved);

    Fixture f;
    const QString work = f.root + QStringLiteral("/view/file.txt");
    QVERIFY(QDir().mkpath(f.root + QStringLiteral("/view")));
    if (original != "<none>")
        QVERIFY(writeFile(work, original));
    const QString target = f.root + QStringLiteral("/out/chosen.txt");
    QVERIFY(QDir().mkpath(f.root + QStringLiteral("/out")));
    if (targetExists)
        QVERIFY(writeFile(target, "theirs"));

    FileViewer::Content content = FileViewer::load(work);
    // The error line contains the temporary path, which the table cannot know, so the placeholder
    // is replaced once the text is loaded.
    if (saved == "<error line>\n")
        saved = content.text.lines.first().toUtf8() + '\n';
    // last() needs at least one line, which each edited row provides.
    if (edited)
        content.text.lines.last() = QStringLiteral("ZWEI");
    f.prompt.answerFile(target);
    // The question about replacing is expected only where the target exists, so only then is an
    // answer queued.
    if (targetExists)
        f.prompt.answer(yes);

    QCOMPARE(FileViewer::saveAs(f.core, work, content.text, edited), yes);
    QCOMPARE(f.prompt.lastFileRequest.proposedName, QStringLiteral("file.txt"));
    // The dialog proposes the name of the work copy but opens in the fixture's source folder, not
    // in the folder the work copy lies in.
    QCOMPARE(f.prompt.lastFileRequest.startFolder, f.source);
    QCOMPARE(readFile(target), saved);
    if (yes) {
        QCOMPARE(f.prompt.texts(Kind::Information), QStringList{QStringLiteral("File saved succesfully.")});
        QCOMPARE(readFile(work), saved); // edits reach the work copy too
    } else {
        // No writes nothing, not even the work copy.
        QCOMPARE(readFile(work), original);
    }
    QCOMPARE(f.prompt.unexpected(), 0);

    // Cancelling the save dialog ends it quietly.
    f.prompt.clear();
    f.prompt.answerFile(QString());
    QVERIFY(!FileViewer::saveAs(f.core, work, content.text, true));
    // The prompt was cleared before this second save, so a message from the first one cannot be
    // mistaken for a new one.
    QVERIFY(f.prompt.texts(Kind::Information).isEmpty() && f.prompt.texts(Kind::Error).isEmpty());
}

// A NUL byte in the first block: the start as hexadecimal, not as text, and
// Save copies the file itself.
void TestFileViewer::binaryShownAsSuch()
{
    Fixture f;
    const QString work = f.root + QStringLiteral("/view/logo.png");
    // 16 bytes of header and 70,000 of padding make 70,016, or 68.38 KB, which is more than the 64
    // KB shown.
    const QByteArray bytes = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + QByteArray(70000, 'A');
    QVERIFY(writeFile(work, bytes));
    const FileViewer::Content content = FileViewer::load(work);
    QVERIFY(content.loaded && content.binary);
    QCOMPARE(content.text.lines.first(),
             QStringLiteral("Binary file of 68.38 KB (70,016 bytes), its first 64.00 KB shown."));
    // A row holds the offset, 16 bytes in two groups of eight, and the same bytes as characters,
    // with a dot for each one that cannot be printed.
    QCOMPARE(content.text.lines.at(1),
             QStringLiteral("00000000  89 50 4e 47 0d 0a 1a 0a  00 00 00 0d 49 48 44 52  |.PNG........IHDR|"));
    // One heading, then 65,536 bytes at 16 to a row, which makes 4096 rows.
    QCOMPARE(content.text.lines.size(), 1 + 4096);

    const QString target = f.root + QStringLiteral("/logo copy.png");
    f.prompt.answerFile(target);
    QVERIFY(FileViewer::saveAs(f.core, work, content.text, false));
    // All 70,016 bytes arrive, although the text handed to saveAs() is the shortened hexadecimal
    // view.
    QCOMPARE(readFile(target), bytes);
}

void TestFileViewer::tooLargeToShow()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("huge.log"));
    // Text as far as the viewer looks for binary data, then a sparse rest.
    QVERIFY(writeFile(file, QByteArray(FileViewer::kBinaryShown, 'x') + '\n'));
    // One byte over the limit, the smallest size that must be refused.
    QVERIFY(QFile::resize(file, FileViewer::kMostViewed + 1));
    const FileViewer::Content content = FileViewer::load(file);
    QVERIFY(!content.loaded);
    // The first line is the one a folder gives too; the second adds the reason.
    QCOMPARE(content.text.lines,
             (QStringList{QStringLiteral("Error: Failed to load  \"") + file + QLatin1Char('"'),
                          QStringLiteral("The file is larger than 16.00 MB, the most the viewer shows.")}));
}

// An edit the file's encoding cannot hold is refused, and nothing is written.
void TestFileViewer::characterWithoutBytes()
{
    Fixture f;
    const QString work = f.root + QStringLiteral("/view/file.txt");
    // The lone E9 makes this a Windows-1252 file, and saving has to keep to that encoding.
    QVERIFY(writeFile(work, "caf\xE9\n"));
    FileViewer::Content content = FileViewer::load(work);
    // U+2603, a snowman, has no place in Windows-1252.
    content.text.lines.first() += QStringLiteral(" \u2603");
    const QString target = f.root + QStringLiteral("/chosen.txt");
    f.prompt.answerFile(target);
    QVERIFY(!FileViewer::saveAs(f.core, work, content.text, true));
    QCOMPARE(f.prompt.texts(Kind::Error),
             QStringList{QStringLiteral("Failed to save file.\nThe text holds characters that Windows-1252, the file's "
                                        "encoding, has no bytes for.")});
    // Neither file may be touched, so the text has to be encoded in full before one of them is
    // opened for writing.
    QCOMPARE(readFile(work), QByteArray("caf\xE9\n"));
    QVERIFY(!QFileInfo::exists(target));
}

VELLUM_TEST_MAIN(TestFileViewer)
#include "tst_fileviewer.moc"
