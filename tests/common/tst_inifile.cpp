/*
 * Checks how IniFile reads, edits and saves ini text, and that IniScanner reads the same text
 * alike. Most tests stay in memory: they parse bytes or write values, serialize, and often parse
 * the result in a second IniFile to see what survives. The tests of saving and of refused paths
 * work in temporary folders. The one state shared between tests is the default locale, which
 * typedValuesRoundTrip changes and init sets back.
 */
#include "common/inifile.h"
#include "common/iniscanner.h"
#include "common/localeformat.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. typedValuesRoundTrip ends with German as
    // the default locale, and without this the tests after it would start with a decimal comma.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void readsValuesByProfileRules_data();
    void readsValuesByProfileRules();
    void integers_data();
    void integers();
    void writingKeepsLayoutOfExistingFile();
    void newSectionsAndKeysGoToTheEnd();
    void valuesNeverBreakTheirLine();
    void duplicateSectionsAndKeysUseTheFirst();
    void typedValuesRoundTrip();
    void badInputLoadsWithoutHarm_data();
    void badInputLoadsWithoutHarm();
    void byteOrderMarksRead_data();
    void byteOrderMarksRead();
    void saveReplacesFileAndReportsFailure();
    void saveIfChangedSparesAnUnchangedFile();
    void largeFileIsLinear();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void fileOfAnotherCodePageReads();
    void refusesWhatIsNoFileToRead_data();
    void refusesWhatIsNoFileToRead();
    void scannerReadsAsTheDocumentDoes_data();
    void scannerReadsAsTheDocumentDoes();
};

void TestIniFile::readsValuesByProfileRules_data()
{
    // The test passes "default" as the fallback, so a row expecting that word says that the key
    // must not be found.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[a]\r\nk=v\r\n") << "a"
                           << "k"
                           << "v";
    QTest::newRow("section case") << QByteArray("[Project]\nName=x\n") << "project"
                                  << "NAME"
                                  << "x";
    QTest::newRow("blanks around") << QByteArray("[a]\n  k  =  v w  \n") << "a"
                                   << "k"
                                   << "v w";
    // Blanks between the quotes belong to the value; the enclosing pair is taken off after the
    // outer blanks are gone.
    QTest::newRow("quotes removed") << QByteArray("[a]\nk=\"  quoted \"\n") << "a"
                                    << "k"
                                    << "  quoted ";
    QTest::newRow("one quote kept") << QByteArray("[a]\nk=\"half\n") << "a"
                                    << "k"
                                    << "\"half";
    QTest::newRow("missing key") << QByteArray("[a]\nk=v\n") << "a"
                                 << "other"
                                 << "default";
    QTest::newRow("missing section") << QByteArray("[a]\nk=v\n") << "b"
                                     << "k"
                                     << "default";
    // The first equals sign ends the key, and later ones are part of the value.
    QTest::newRow("equals in value") << QByteArray("[a]\nk=x=y\n") << "a"
                                     << "k"
                                     << "x=y";
    // A key with nothing after the equals sign exists, so it reads as empty text and not as the
    // fallback.
    QTest::newRow("empty value") << QByteArray("[a]\nk=\n") << "a"
                                 << "k"
                                 << "";
    QTest::newRow("key before sections ignored") << QByteArray("k=v\n[a]\n") << "a"
                                                 << "k"
                                                 << "default";
    // A line that starts with a bracket opens a section even when the closing one is absent, here
    // with the name "a".
    QTest::newRow("no closing bracket") << QByteArray("[a\nk=v\n") << "a"
                                        << "k"
                                        << "v";
    QTest::newRow("utf8") << QByteArray("[a]\nk=Å ä ö €\n") << "a"
                          << "k" << QString::fromUtf8("Å ä ö €");
    // Each of CR LF, LF and a lone CR ends a line.
    QTest::newRow("lone CR") << QByteArray("[a]\rk=v\r[b]\rj=w\r") << "b"
                             << "j"
                             << "w";
    QTest::newRow("lone CR ends the value") << QByteArray("[a]\rk=v\rj=w") << "a"
                                            << "k"
                                            << "v";
    QTest::newRow("LF CR is two breaks") << QByteArray("[a]\n\rk=v\n\r") << "a"
                                         << "k"
                                         << "v";
    QTest::newRow("mixed") << QByteArray("[a]\r\nk=v\rj=w\nl=x\r\n") << "a"
                           << "j"
                           << "w";
    // The value has 3000 characters in the file, and readString gives back the first 2047.
    QTest::newRow("cut to 2047") << (QByteArray("[a]\nk=") + QByteArray(3000, 'x')) << "a"
                                 << "k" << QString(2047, u'x');
}

void TestIniFile::readsValuesByProfileRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    IniFile ini;
    ini.parse(content);
    QCOMPARE(ini.readString(section, key, QStringLiteral("default")), expected);
}

void TestIniFile::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // A row expecting -99 means the text was not accepted, because the test passes -99 as the
    // default and no row has that number as its text.
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("hex") << "0x1F" << 31;
    QTest::newRow("hex upper") << "0XfF" << 255;
    // Hex digits fill the 32 bits of the int, so 0xFFFFFFFF has the sign bit set and reads as -1
    // instead of being too big.
    QTest::newRow("hex all bits") << "0xFFFFFFFF" << -1;
    // One wrong character rejects the whole text; the leading 12 is not used.
    QTest::newRow("trailing text") << "12abc" << -99;
    QTest::newRow("float") << "1.5" << -99;
    QTest::newRow("empty") << "" << -99;
    // One more than the largest int. It has to give the default and not wrap to a negative number.
    QTest::newRow("too big") << "2147483648" << -99;
    QTest::newRow("max") << "2147483647" << 2147483647;
    QTest::newRow("word") << "true" << -99;
    QTest::newRow("hex without digits") << "0x" << -99;
    QTest::newRow("sign alone") << "-" << -99;
    // Leading zeros neither mean octal, which would give 34, nor count as too many digits.
    QTest::newRow("leading zeros") << "000000000000042" << 42;
}

void TestIniFile::integers()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    IniFile ini;
    ini.writeString(QStringLiteral("s"), QStringLiteral("k"), text);
    QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), -99), expected);
    // Booleans are integers: anything but 0 is true, unreadable is the default.
    QCOMPARE(ini.readBool(QStringLiteral("s"), QStringLiteral("k"), false), expected != -99 && expected != 0);
}

void TestIniFile::writingKeepsLayoutOfExistingFile()
{
    const QByteArray original = "; written by hand\r\n[first]\r\nKey = old\r\nkeep=me\r\n\r\n[second]\r\nx=1\r\n";
    IniFile ini;
    ini.parse(original);
    // The names differ in case from those in the file, so this must find the existing key.
    // Everything up to the equals sign stays as it was and what follows is replaced, blank
    // included: "Key = old" becomes "Key =new".
    ini.writeString(QStringLiteral("FIRST"), QStringLiteral("key"), QStringLiteral("new"));
    QCOMPARE(ini.serialize(),
             QByteArray("; written by hand\r\n[first]\r\nKey =new\r\nkeep=me\r\n\r\n[second]\r\nx=1\r\n"));
}

void TestIniFile::newSectionsAndKeysGoToTheEnd()
{
    IniFile ini;
    ini.parse("[a]\r\nk1=1\r\n\r\n[b]\r\nx=1\r\n");
    ini.writeString(QStringLiteral("a"), QStringLiteral("k2"), QStringLiteral("2"));
    ini.writeString(QStringLiteral("c"), QStringLiteral("y"), QStringLiteral("3"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("k3"), QStringLiteral("4"));
    // A new key goes after the last key of its section and before the blank line that parts it
    // from the next one. "A" finds section a, so k3 follows k2 there. The new section c comes
    // last, with no blank line added.
    QCOMPARE(ini.serialize(), QByteArray("[a]\r\nk1=1\r\nk2=2\r\nk3=4\r\n\r\n[b]\r\nx=1\r\n[c]\r\ny=3\r\n"));
    QCOMPARE(ini.keys(QStringLiteral("a")), QStringList({"k1", "k2", "k3"}));
    QCOMPARE(ini.sections(), QStringList({"a", "b", "c"}));
}

void TestIniFile::valuesNeverBreakTheirLine()
{
    IniFile ini;
    // Written as it stands, the line break would end the value and turn the rest into a key named
    // locked. CR and LF each become a blank, which is why the expected text has two of them.
    ini.writeString(QStringLiteral("project"), QStringLiteral("description"), QStringLiteral("one\r\nlocked=bob"));
    IniFile reread;
    reread.parse(ini.serialize());
    QVERIFY(!reread.valueExists(QStringLiteral("project"), QStringLiteral("locked")));
    QCOMPARE(reread.readString(QStringLiteral("project"), QStringLiteral("description")),
             QStringLiteral("one  locked=bob"));
}

void TestIniFile::duplicateSectionsAndKeysUseTheFirst()
{
    IniFile ini;
    ini.parse("[a]\nk=first\nk=second\n[A]\nk=third\nz=only\n");
    QCOMPARE(ini.readString(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("first"));
    // Keys of a repeated section are not merged into the first.
    QVERIFY(!ini.valueExists(QStringLiteral("a"), QStringLiteral("z")));
    // Writing follows the same rule as reading: it changes the first k of the first [a] and leaves
    // the later ones alone. The input ends its lines with LF, while serialize ends them with CR
    // LF.
    ini.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("new"));
    QCOMPARE(ini.serialize(), QByteArray("[a]\r\nk=new\r\nk=second\r\n[A]\r\nk=third\r\nz=only\r\n"));
}

void TestIniFile::typedValuesRoundTrip()
{
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        // Floats are written and read in the default locale, so it has to be set before both. 2.5
        // is stored as "2.5" in the first round and as "2,5" in the second.
        QLocale::setDefault(locale);
        IniFile ini;
        ini.writeFloat(QStringLiteral("s"), QStringLiteral("f"), 2.5);
        ini.writeFloat(QStringLiteral("s"), QStringLiteral("pi"), 3.14159265358979);
        // The half must survive the way through text, so the stored form has to carry more than
        // the whole number.
        ini.writeDateTime(QStringLiteral("s"), QStringLiteral("d"), 46000.5);
        ini.writeBool(QStringLiteral("s"), QStringLiteral("b"), true);
        IniFile reread;
        reread.parse(ini.serialize());
        QCOMPARE(reread.readFloat(QStringLiteral("s"), QStringLiteral("f"), 0), 2.5);
        QCOMPARE(reread.readFloat(QStringLiteral("s"), QStringLiteral("pi"), 0), 3.14159265358979);
        QCOMPARE(reread.readDateTime(QStringLiteral("s"), QStringLiteral("d"), 0), 46000.5);
        QCOMPARE(reread.readString(QStringLiteral("s"), QStringLiteral("b")), QStringLiteral("1"));
        const QString decimal = locale.language() == QLocale::German ? QStringLiteral("2,5") : QStringLiteral("2.5");
        QCOMPARE(reread.readString(QStringLiteral("s"), QStringLiteral("f")), decimal);
        // Unreadable text and a missing key give the default.
        QCOMPARE(reread.readFloat(QStringLiteral("s"), QStringLiteral("b2"), 7.0), 7.0);
        // The key f exists and holds "2.5" or "2,5", which is no date, so this covers unreadable
        // text, while b2 above was never written.
        QCOMPARE(reread.readDateTime(QStringLiteral("s"), QStringLiteral("f"), 9.0), 9.0);
    }
}

void TestIniFile::badInputLoadsWithoutHarm_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the bytes include zeros; without it the array would end at the
    // first one and the row would be empty.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01[\x00]=\x00\n\x80\x81", 12);
    QTest::newRow("only brackets") << QByteArray("[[[]]]\n[\n]\n=\n==\n");
    QTest::newRow("long line") << (QByteArray("[a]\nk=") + QByteArray(100000, 'y') + "\n" + QByteArray(100000, '['));
    QTest::newRow("lone CRs") << QByteArray("[a]\rk=v\r\r\r");
}

void TestIniFile::badInputLoadsWithoutHarm()
{
    QFETCH(QByteArray, content);
    IniFile ini;
    ini.parse(content);
    // The result is ignored on purpose, since the rows have no common value; the call just has to
    // return. What counts is that a value written afterwards survives saving and parsing, whatever
    // the bytes before it were.
    ini.readString(QStringLiteral("a"), QStringLiteral("k"));
    ini.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("v"));
    IniFile reread;
    reread.parse(ini.serialize());
    QCOMPARE(reread.readString(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("v"));
}

void TestIniFile::byteOrderMarksRead_data()
{
    const QString text = QStringLiteral("[a]\r\nk=Grüße\r\n");
    // Builds the UTF-16 bytes by hand so that the order does not depend on the machine: the ü
    // (U+00FC) becomes FC 00 in little endian and 00 FC in big endian. The mark is copied up to
    // its terminating zero, so it may hold no zero byte itself.
    const auto utf16 = [&](const char* mark, bool bigEndian) {
        QByteArray data(mark);
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xff);
            data.append(bigEndian ? high : low).append(bigEndian ? low : high);
        }
        return data;
    };
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("UTF-16 LE") << utf16("\xFF\xFE", false);
    QTest::newRow("UTF-16 BE") << utf16("\xFE\xFF", true);
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
    // A mark repeated would otherwise stick to the first section's name, and
    // be saved as a mark that the next read takes away.
    QTest::newRow("UTF-16 BE, mark repeated") << utf16("\xFE\xFF\xFE\xFF\xFE\xFF", true);
    QTest::newRow("UTF-16 LE, mark repeated") << utf16("\xFF\xFE\xFF\xFE\xFF\xFE", false);
    QTest::newRow("UTF-8, mark repeated") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" + text.toUtf8());
}

void TestIniFile::byteOrderMarksRead()
{
    QFETCH(QByteArray, data);
    IniFile ini;
    ini.parse(data);
    // Finding section "a" shows that no mark was left on its name, and the value shows that the
    // encoding was recognised.
    QCOMPARE(ini.readString(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("Grüße"));
    // What is saved reads back to the same bytes.
    const QByteArray saved = ini.serialize();
    // A second round through parse and serialize must change nothing. A mark left in the text
    // would show here, as it would be gone after the second read.
    IniFile again;
    again.parse(saved);
    QCOMPARE(again.serialize(), saved);
}

void TestIniFile::saveReplacesFileAndReportsFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    IniFile ini(path);
    ini.writeInteger(QStringLiteral("s"), QStringLiteral("n"), 5);
    QVERIFY(ini.save());
    // A new object loads the file, so the value comes from the disk and not from the memory of
    // ini.
    QCOMPARE(IniFile(path).readInteger(QStringLiteral("s"), QStringLiteral("n"), 0), 5);
    // Hidden files are listed too, so a temporary file left behind by the save would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.ini")});

    IniFile elsewhere;
    // saveAs does not create the folders of the path; it returns false and leaves the reason in
    // errorString.
    QVERIFY(!elsewhere.saveAs(dir.filePath(QStringLiteral("missing/folder/x.ini"))));
    QVERIFY2(elsewhere.errorString().startsWith(QStringLiteral("Unable to write to ")),
             qPrintable(elsewhere.errorString()));
}

// The file is replaced (a new file renamed over it) only when its bytes
// would change; a missing file is written even for an empty document.
void TestIniFile::saveIfChangedSparesAnUnchangedFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    // Tells whether the file was replaced: a new file renamed over the old one has another inode,
    // while a file left alone keeps its own. It gives -1 if the path cannot be examined.
    const auto inode = [&path] {
        struct stat info = {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_ino) : qint64(-1);
    };
    IniFile empty(path);
    QVERIFY(empty.saveIfChanged());
    QVERIFY(QFileInfo(path).isFile());

    IniFile first(path);
    first.writeInteger(QStringLiteral("s"), QStringLiteral("n"), 5);
    first.writeString(QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("text"));
    QVERIFY(first.saveIfChanged());
    const qint64 written = inode();
    QVERIFY(first.saveIfChanged()); // what it wrote is what it holds
    QCOMPARE(inode(), written);

    // Loads the file afresh and writes the values it already holds. The bytes stay the same, so
    // writing a value alone must not lead to a save.
    IniFile again(path);
    again.writeInteger(QStringLiteral("s"), QStringLiteral("n"), 5);
    again.writeString(QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("text"));
    QVERIFY(again.saveIfChanged());
    QCOMPARE(inode(), written);

    again.writeInteger(QStringLiteral("s"), QStringLiteral("n"), 6);
    QVERIFY(again.saveIfChanged());
    // The new file exists beside the old one until the rename, so the two cannot share an inode
    // number.
    QVERIFY(inode() != written);
    QCOMPARE(IniFile(path).readInteger(QStringLiteral("s"), QStringLiteral("n"), 0), 6);

    // Loaded from one file, saved to another: always written.
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    // The content has not changed since the last save, but other.ini does not hold it yet, so a
    // comparison with the earlier file must not suppress this save.
    again.setFileName(other);
    QVERIFY(again.saveIfChanged());
    QCOMPARE(IniFile(other).readInteger(QStringLiteral("s"), QStringLiteral("n"), 0), 6);
}

void TestIniFile::largeFileIsLinear()
{
    // Not a timing test: a quadratic parser would take minutes here, a
    // linear one a fraction of a second. The benchmark measures speed.
    QByteArray data;
    for (int i = 0; i < 20000; ++i)
        data += "[rev" + QByteArray::number(i) + "]\r\nname=1.0." + QByteArray::number(i) + "\r\nnotes=n^\r\n";
    IniFile ini;
    ini.parse(data);
    QCOMPARE(ini.readString(QStringLiteral("rev19999"), QStringLiteral("name")), QStringLiteral("1.0.19999"));
    // Each write looks up one of 20000 sections by name. A search from the start each time would
    // take about 200 million comparisons.
    for (int i = 0; i < 20000; ++i)
        ini.writeString(QStringLiteral("rev") + QString::number(i), QStringLiteral("hours"), QStringLiteral("1"));
    QCOMPARE(ini.sectionCount(), 20000);
    // Three lines for each section come from the input and one from the added key: 20000 * 4 =
    // 80000.
    QCOMPARE(ini.serialize().count('\n'), 80000);
}

VELLUM_TEST_MAIN(TestIniFile)
void TestIniFile::scannerReadsAsTheDocumentDoes_data()
{
    // The rows carry no expected result, because what IniFile makes of the content is the measure
    // for the scanner.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("plain") << QByteArray("[a]\r\nk=v\r\nj = \" w \" \r\n");
    // "[ Sect ]" and "[sect]" are the same name once blanks and case are set aside, so the second
    // is a repeat and its key=3 must not be seen.
    QTest::newRow("case and blanks") << QByteArray("[ Sect ]\nKey=1\n  key = 2\n[sect]\nkey=3\n");
    QTest::newRow("keys before sections") << QByteArray("k=x\n[a]\nk=y\n");
    QTest::newRow("no closing bracket, empty name") << QByteArray("[a\nk=v\n[]\nk=w\n=x\nnokey\n");
    QTest::newRow("every line end") << QByteArray("[a]\rk=1\n\rj=2\r\n[b]\rk=3");
    QTest::newRow("long section") << ([] {
        QByteArray text("[big]\n");
        // The names wrap at 150, so K0 to K49 occur twice. The first must win: K0 stays 0 although
        // a later line gives it 150.
        for (int i = 0; i < 200; ++i)
            text += "K" + QByteArray::number(i % 150) + "=" + QByteArray::number(i) + "\n";
        return text;
    }());
    // The bytes e9 and a0 are not valid UTF-8 here, so both readers must fall back to the same
    // code page and treat the a0 around the key alike.
    QTest::newRow("windows code page") << QByteArray("[a]\nk=caf\xe9\n\xa0x\xa0=nbsp\n");
    QTest::newRow("UTF-8 mark") << QByteArray("\xef\xbb\xbf[a]\nk=\xc3\xa9\n");
    QTest::newRow("mark twice") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf[a]\nk=v\n");
    QTest::newRow("UTF-16 mark twice") << QByteArray("\xff\xfe\xff\xfe[\0a\0]\0\n\0k\0=\0v\0", 20);
    QTest::newRow("UTF-16 mark") << QByteArray("\xff\xfe[\0a\0]\0\n\0k\0=\0v\0", 18);
    QTest::newRow("cut to 2047") << (QByteArray("[a]\nk=") + QByteArray(3000, 'x'));
    // Each file in the corpus folder becomes a row under its own name, so a new sample is tested
    // by putting it there.
    for (const QString& name : QDir(QStringLiteral(VELLUM_TEST_DATA "/corpus_ini")).entryList(QDir::Files)) {
        QFile file(QStringLiteral(VELLUM_TEST_DATA "/corpus_ini/") + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(name)) << file.readAll();
    }
}

// The one-pass reader that large project files go through and the document
// read every file alike: the same sections (the first of a name), keys (the
// first of a name, without regard to case) and values.
void TestIniFile::scannerReadsAsTheDocumentDoes()
{
    QFETCH(QByteArray, content);
    IniFile ini;
    ini.parse(content);
    // Keyed by the name as the scanner reports it, which has to be trimmed and case-folded
    // already: the document's names are brought to that form below before they are looked up.
    QHash<QString, IniSectionValues> scanned;
    QStringList order;
    IniScanner scan(content);
    IniSectionValues* into = nullptr;
    for (IniScanner::Item item = scan.next(); item != IniScanner::Item::End; item = scan.next()) {
        if (item == IniScanner::Item::Section) {
            order << scan.section();
            // A repeated section sets into to null, so its keys are skipped and the first one
            // stays as it was. Inserting into the hash can move its values, but into is set anew
            // at each insertion, so no old pointer is used.
            into = scanned.contains(scan.section()) ? nullptr : &scanned[scan.section()];
        } else if (into) {
            into->add(scan);
        }
    }
    QStringList documentOrder;
    for (const QString& section : ini.sections())
        documentOrder << section.trimmed().toCaseFolded();
    // Repeated sections were added to order as well, so the document must list them again too. It
    // also ensures that the lookups below find an entry and do not create an empty one.
    QCOMPARE(order, documentOrder);
    for (const QString& section : ini.sections()) {
        const IniSectionValues& values = scanned[section.trimmed().toCaseFolded()];
        QCOMPARE(values.keyCount(), ini.keyCount(section));
        for (const QString& key : ini.keys(section)) {
            QCOMPARE(values.readString(key, QStringLiteral("<none>")), ini.readString(section, key));
            QCOMPARE(values.readString(key.toUpper(), QStringLiteral("<none>")),
                     ini.readString(section, key.toUpper()));
        }
        QCOMPARE(values.readString(QStringLiteral("absent"), QStringLiteral("<none>")), QStringLiteral("<none>"));
    }
}

#include "tst_inifile.moc"

void TestIniFile::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    // Quotes are added just where reading would otherwise take something away: blanks or tabs at
    // either end, or a pair of quotes around the value.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "1.0" << QByteArray("k=1.0");
    QTest::newRow("leading blank") << " 1.0" << QByteArray("k=\" 1.0\"");
    QTest::newRow("trailing blank") << "1.0 " << QByteArray("k=\"1.0 \"");
    QTest::newRow("tab") << "\t1.0" << QByteArray("k=\"\t1.0\"");
    // Reading removes one enclosing pair, so a value with quotes of its own needs a second pair
    // around it.
    QTest::newRow("enclosed in quotes") << "\"x\"" << QByteArray("k=\"\"x\"\"");
    // A single quote is no pair and is not removed on reading, so it is written as it is.
    QTest::newRow("one quote") << "\"x" << QByteArray("k=\"x");
    QTest::newRow("blank inside") << "a b" << QByteArray("k=a b");
    QTest::newRow("only a blank") << " " << QByteArray("k=\" \"");
}

void TestIniFile::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    IniFile ini;
    ini.writeString(QStringLiteral("s"), QStringLiteral("k"), value);
    QCOMPARE(ini.serialize(), QByteArray("[s]\r\n") + line + "\r\n");
    IniFile reread;
    reread.parse(ini.serialize());
    QCOMPARE(reread.readString(QStringLiteral("s"), QStringLiteral("k")), value);
}

void TestIniFile::fileOfAnotherCodePageReads()
{
    // Written by an older copy on Windows: "M\xfcller" is "Müller" there.
    IniFile ini;
    ini.parse("[project]\r\npublisher=M\xfcller \x80\r\nname=Caf\xe9\r\n");
    // The bytes fc and 80 do not form valid UTF-8, so the text is read by the Windows code page,
    // where they are ü and €.
    QCOMPARE(ini.readString(QStringLiteral("project"), QStringLiteral("publisher")), QStringLiteral("Müller €"));
    ini.writeString(QStringLiteral("project"), QStringLiteral("state"), QStringLiteral("ok"));
    // Saving converts the whole document to UTF-8, including the lines that were not touched: fc
    // becomes c3 bc, and 80 becomes e2 82 ac.
    QCOMPARE(ini.serialize(),
             QByteArray("[project]\r\npublisher=M\xc3\xbcller \xe2\x82\xac\r\nname=Caf\xc3\xa9\r\n"
                        "state=ok\r\n"));
    // A file that is valid UTF-8 stays UTF-8.
    ini.parse("[a]\nk=Gr\xc3\xbc\xc3\x9f"
              "e\n");
    // The literal above is split before its last e because that letter is a hex digit and would be
    // taken into the escape \x9f.
    QCOMPARE(ini.readString(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("Grüße"));
}

void TestIniFile::refusesWhatIsNoFileToRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("pipe") << "pipe"
                          << "it is not a regular file";
    QTest::newRow("device") << "device"
                            << "it is not a regular file";
    QTest::newRow("folder") << "folder"
                            << "it is not a regular file";
    // The test makes this file from IniFile::MaxFileSize, so the figure in the text has to stay in
    // step with that constant.
    QTest::newRow("too large") << "large"
                               << "it is larger than 32.00 MB, the most this program reads there";
}

void TestIniFile::refusesWhatIsNoFileToRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    if (kind == QLatin1String("pipe")) {
        // The pipe has no writer, so a load that opened it in the ordinary blocking way would wait
        // here and never return.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte above the limit is the smallest size that must be refused.
        QVERIFY(file.resize(IniFile::MaxFileSize + 1)); // sparse: costs no disk
    }
    IniFile ini;
    QVERIFY(!ini.load(path));
    QCOMPARE(ini.errorString(), QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + reason);
    // A refused file leaves the object without sections, so no part of it was taken in before the
    // refusal.
    QCOMPARE(ini.sectionCount(), 0);
}
