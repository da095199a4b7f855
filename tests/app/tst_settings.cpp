/*
 * Checks how settings and the main window's layout are read from and written to the settings file:
 * defaults, stored values, older forms of the backup locations, damaged or oversized input, and
 * the exact text written. Reading tests mostly parse INI text held in memory, while saving tests
 * write into a temporary folder and then inspect the file or read it back. Settings and layout are
 * separate structures that ReadSettings fills together and SaveSettings writes together. The main
 * folder must be set before either call, since the settings file and the default log file are
 * located from it.
 */
#include "app/settings.h"
#include "common/inifile.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The folder is given without a trailing slash, which is added here: "/data" becomes "/data/", and
// the default log file is then expected at "/data/log.txt".
tsettingsdata freshSettings(const QString& folder)
{
    tsettingsdata s;
    s.mainpath = folder + u'/';
    return s;
}

// The macro and "/settings/" are joined at compile time, so the macro has to be a plain string
// literal.
QString fixturePath(const QString& name)
{
    return QStringLiteral(VELLUM_TEST_DATA "/settings/") + name;
}

// Parses the text directly, so a reading test needs no file on disk.
IniFile iniFrom(const QByteArray& text)
{
    IniFile ini;
    ini.parse(text);
    return ini;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data to supply
// the rows for its namesake. The class has no fields: each test makes its own settings and layout,
// so none depends on one that ran earlier.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunDefaults();
    void storedValuesAreRead();
    void singleLocationMigration_data();
    void singleLocationMigration();
    void forgottenUserIsDropped();
    void absurdLocationCountIsBounded();
    void saveWritesKeysInOrderAndRoundTrips();
    void saveKeepsStaleLocationKeys();
    void saveFailureIsReported();
    void unreadableFileIsNeverReplaced();
    void savedFileMatchesFixture_data();
    void savedFileMatchesFixture();
    void fontSizes_data();
    void fontSizes();
};

void TestSettings::firstRunDefaults()
{
    tsettingsdata s = freshSettings(QStringLiteral("/data"));
    MainWindowLayout layout;
    // An empty IniFile has no keys, as on a first start, so what is checked below comes from the
    // defaults.
    ReadSettings(IniFile(), s, layout);
    QVERIFY(s.disablemonitoring); // monitoring off
    QVERIFY(s.saveprojectonrevision);
    QVERIFY(s.rememberusername);
    QVERIFY(s.openlastproject);
    QVERIFY(s.clearonextract);
    QVERIFY(s.allowcustomizelocation);
    QVERIFY(s.firstafterinstall);
    QVERIFY(!s.enablelogfile);
    QVERIFY(!s.nosourcebackup);
    QVERIFY(!s.exportchanges);
    QCOMPARE(s.logfile, QStringLiteral("/data/log.txt"));
    QCOMPARE(s.backuplocations, 0);
    QCOMPARE(layout.geometry, MainWindowLayout::DesignedGeometry);
    QCOMPARE(layout.revisionColumns, MainWindowLayout::DesignedRevisionColumns);
    QCOMPARE(layout.releaseColumns, MainWindowLayout::DesignedReleaseColumns);
    QCOMPARE(MemoFontSize(layout), 10);
    QCOMPARE(TableFontSize(layout), 8);
}

void TestSettings::storedValuesAreRead()
{
    tsettingsdata s = freshSettings(QStringLiteral("/data"));
    MainWindowLayout layout;
    // Some columns and recent files are left out on purpose: a missing key must not disturb the
    // entries around it.
    ReadSettings(iniFrom("[common]\nmonitoring=0\nlastuser=alice\nbackuplocations=2\nbackuplocation0=/a\n"
                         "backuplocation1=/b\nprojectpath=/a\nnobackup=1\ndisablebakfiles=1\nactivepage=3\n"
                         "logfile=/var/log/v.txt\nenablelogfile=1\n[files]\nrecent0=/a/x.hrp\nrecent3=/b/y.hrp\n"
                         "[form]\nleft=10\ntop=20\nwidth=800\nheight=600\n[list]\nsec0=50\nsec4=99\n[list2]\nsec5=7\n"),
                 s, layout);
    QVERIFY(!s.disablemonitoring); // "monitoring" 0 turns monitoring on
    QCOMPARE(s.user, QStringLiteral("alice"));
    QCOMPARE(s.backuplocation, QVector<QString>({QStringLiteral("/a"), QStringLiteral("/b")}));
    QVERIFY(s.nosourcebackup);
    QVERIFY(s.disablecreatingbaks);
    QVERIFY(s.enablelogfile);
    QCOMPARE(s.logfile, QStringLiteral("/var/log/v.txt"));
    QCOMPARE(s.recent0, QStringLiteral("/a/x.hrp"));
    QCOMPARE(s.recent3, QStringLiteral("/b/y.hrp"));
    QCOMPARE(layout.activepage, 3);
    QCOMPARE(layout.geometry, QRect(10, 20, 800, 600));
    // Only sec0 and sec4 were stored, so the first and last widths change to 50 and 99, while 90,
    // 125 and 370 between them stay at the designed widths.
    QCOMPARE(layout.revisionColumns, QVector<int>({50, 90, 125, 370, 99}));
    QCOMPARE(layout.releaseColumns.at(5), 7);
}

// Covers files that name one backup folder in "projectpath" instead of a numbered list. That path
// becomes the sole location when the count is 0 or absent; once a list exists, the list wins and
// "/old" is not added to it.
void TestSettings::singleLocationMigration_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVector<QString>>("expected");
    QTest::newRow("old single path") << QByteArray("[common]\nbackuplocations=0\nprojectpath=/old\n")
                                     << QVector<QString>{QStringLiteral("/old")};
    QTest::newRow("no count key") << QByteArray("[common]\nprojectpath=/old\n")
                                  << QVector<QString>{QStringLiteral("/old")};
    QTest::newRow("list kept") << QByteArray("[common]\nbackuplocations=1\nbackuplocation0=/new\nprojectpath=/old\n")
                               << QVector<QString>{QStringLiteral("/new")};
    QTest::newRow("nothing") << QByteArray("[common]\nbackuplocations=0\n") << QVector<QString>{};
}

void TestSettings::singleLocationMigration()
{
    QFETCH(QByteArray, content);
    QFETCH(QVector<QString>, expected);
    tsettingsdata s = freshSettings(QStringLiteral("/d"));
    MainWindowLayout layout;
    ReadSettings(iniFrom(content), s, layout);
    QCOMPARE(s.backuplocation, expected);
    // The count has to follow the migrated list: the file said 0, but one location was taken over,
    // so 1 is expected.
    QCOMPARE(s.backuplocations, int(expected.size()));
}

void TestSettings::forgottenUserIsDropped()
{
    tsettingsdata s = freshSettings(QStringLiteral("/d"));
    MainWindowLayout layout;
    // The name is present in the file, yet "rememberuser=0" makes reading discard it.
    ReadSettings(iniFrom("[common]\nlastuser=bob\nrememberuser=0\n"), s, layout);
    QVERIFY(s.user.isEmpty());
}

void TestSettings::absurdLocationCountIsBounded()
{
    tsettingsdata s = freshSettings(QStringLiteral("/d"));
    MainWindowLayout layout;
    // Taken literally, this count would mean two billion lookups and list entries. Only one
    // location is really there, and the page number is out of range as well.
    ReadSettings(iniFrom("[common]\nbackuplocations=2000000000\nbackuplocation0=/a\nactivepage=99\n"), s, layout);
    QVERIFY(s.backuplocations <= 3);
    // Count and list length must agree after the limit is applied, or code that loops up to the
    // count would run past the list.
    QCOMPARE(s.backuplocations, int(s.backuplocation.size()));
    // value() gives an empty string for a missing entry, so an empty list would fail the
    // comparison instead of stopping the program.
    QCOMPARE(s.backuplocation.value(0), QStringLiteral("/a"));
    // A page that does not exist falls back to the first one, whereas storedValuesAreRead shows
    // that page 3 is kept.
    QCOMPARE(layout.activepage, 0);
}

void TestSettings::saveWritesKeysInOrderAndRoundTrips()
{
    QTemporaryDir dir;
    tsettingsdata s = freshSettings(dir.path());
    MainWindowLayout layout;
    // Loads the defaults first, so that the fields not changed below have known values in the
    // expected text.
    ReadSettings(IniFile(), s, layout);
    s.user = QStringLiteral("alice");
    s.rememberusername = false;
    s.projectpath = QStringLiteral("/backup");
    // backuplocations is still 0 from the read above, yet "backuplocations=2" is expected in the
    // file: the count written follows the list.
    s.backuplocation = {QStringLiteral("/backup"), QStringLiteral("/second")};
    s.recent1 = QStringLiteral("/backup/a.hrp");
    s.firstafterinstall = false;
    layout.geometry = QRect(1, 2, 700, 500);
    // The flags are independent, so choosing size 12 means switching off 8, the default for
    // tables, as well as switching on 12.
    layout.font2size8 = false;
    layout.font2size12 = true;
    QVERIFY(SaveSettings(s, layout));

    const QString text = QString::fromUtf8(readFile(SettingsFileName(s)));
    // Pieces ending in "=" pin the key and its place but leave the value open: "logfile=" matches
    // whatever path follows. "monitoring=1" stands for monitoring being off, as the key holds the
    // value of disablemonitoring.
    const QStringList order = {"[form]",
                               "left=1",
                               "top=2",
                               "width=700",
                               "height=500",
                               "[common]",
                               "activepage=0",
                               "projectpath=/backup",
                               "logfile=",
                               "enablelogfile=0",
                               "maximizeonstartup=0",
                               "openlastproject=1",
                               "lastproject=",
                               "nobackup=0",
                               "firsttime=0",
                               "monitoring=1",
                               "exportautomatically=0",
                               "disablebakfiles=0",
                               "lastuser=alice",
                               "rememberuser=0",
                               "saveprojectonrevision=1",
                               "customizelocation=1",
                               "clearonextract=1",
                               "backuplocations=2",
                               "exportchanges=0",
                               "backuplocation0=/backup",
                               "backuplocation1=/second",
                               "font1size8=0",
                               "font1size10=1",
                               "font1size12=0",
                               "font2size8=0",
                               "font2size10=0",
                               "font2size12=1",
                               "[list]",
                               "sec0=125",
                               "sec4=220",
                               "[list2]",
                               "sec5=220",
                               "[files]",
                               "recent0=",
                               "recent1=/backup/a.hrp",
                               "recent3="};
    // Each search begins where the previous match ended, so a key that is present but too early
    // counts as missing. This also tells repeated names apart: the "sec0=" wanted is the one after
    // "[list]".
    qsizetype at = 0;
    for (const QString& piece : order) {
        const qsizetype found = text.indexOf(piece, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing or out of order: ") + piece));
        at = found + piece.size();
    }

    tsettingsdata back = freshSettings(dir.path());
    MainWindowLayout backLayout;
    // Reads into fresh structures, so a value that was never written cannot pass by being left
    // over in memory.
    ReadSettings(IniFile(SettingsFileName(s)), back, backLayout);
    QVERIFY(back.user.isEmpty()); // not remembered: dropped on reading
    QCOMPARE(back.backuplocation, s.backuplocation);
    QCOMPARE(back.recent1, s.recent1);
    QVERIFY(!back.firstafterinstall);
    QCOMPARE(backLayout.geometry, layout.geometry);
    QCOMPARE(TableFontSize(backLayout), 12);
}

// Saving updates the keys it writes and leaves others in the file. Going from three locations to
// one therefore leaves "/c" under backuplocation2, and it is the stored count of 1 that keeps the
// old entries from coming back on reading.
void TestSettings::saveKeepsStaleLocationKeys()
{
    QTemporaryDir dir;
    tsettingsdata s = freshSettings(dir.path());
    MainWindowLayout layout;
    s.backuplocation = {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
    QVERIFY(SaveSettings(s, layout));
    s.backuplocation = {QStringLiteral("/z")};
    QVERIFY(SaveSettings(s, layout));
    const IniFile ini(SettingsFileName(s));
    QCOMPARE(ini.readString(QStringLiteral("common"), QStringLiteral("backuplocation2")), QStringLiteral("/c"));
    tsettingsdata back = freshSettings(dir.path());
    ReadSettings(ini, back, layout);
    QCOMPARE(back.backuplocation, QVector<QString>{QStringLiteral("/z")});
}

void TestSettings::saveFailureIsReported()
{
    // The folder does not exist, so the save is bound to fail; the error must name the full path
    // of the file it tried to write.
    tsettingsdata s = freshSettings(QStringLiteral("/nonexistent/folder/for/vellum"));
    QString error;
    QVERIFY(!SaveSettings(s, MainWindowLayout(), &error));
    QVERIFY2(error.startsWith(QStringLiteral("Unable to write to /nonexistent/folder/for/vellum/settings.ini")),
             qPrintable(error));
}

// Whatever could not be read may hold what the person needs: a save that
// would write the defaults over it refuses.
void TestSettings::unreadableFileIsNeverReplaced()
{
    QTemporaryDir dir;
    const tsettingsdata s = freshSettings(dir.path());
    const QString file = SettingsFileName(s);
    QByteArray content = "[common]\nbackuplocations=1\nbackuplocation0=/shared\n;";
    // The padding alone is as long as the limit, so with the lines before it the file is too large
    // whatever MaxFileSize is. The backup location at the top stands for the data that a careless
    // save would lose.
    content += QByteArray(IniFile::MaxFileSize, 'x');
    QVERIFY(writeFile(file, content));
    QString error;
    QVERIFY(!SaveSettings(s, MainWindowLayout(), &error));
    QVERIFY2(error.startsWith(QStringLiteral("Cannot read ") + file + QStringLiteral(": it is larger than")),
             qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("The settings were not saved, so as not to replace it.")),
             qPrintable(error));
    // Comparing the size first reports a shortened or replaced file as two numbers, before the
    // contents are compared byte by byte.
    QCOMPARE(QFileInfo(file).size(), qint64(content.size()));
    QCOMPARE(readFile(file), content);
}

// Every stored field away from its default, written into a new file and
// into an older file with keys of its own; the fixtures hold the bytes the
// program has always written, so any change of key, order or encoding shows.
void TestSettings::savedFileMatchesFixture_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("fixture");
    // Empty content means that no file is put in place beforehand, so the save has to create it.
    QTest::newRow("new file") << QByteArray() << QStringLiteral("saved-new.ini");
    QTest::newRow("existing file") << readFile(fixturePath(QStringLiteral("existing.ini")))
                                   << QStringLiteral("saved-existing.ini");
}

void TestSettings::savedFileMatchesFixture()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    tsettingsdata s = freshSettings(dir.path());
    if (!before.isEmpty())
        QVERIFY(writeFile(SettingsFileName(s), before));
    s.firstafterinstall = false;
    s.projectpath = QStringLiteral("/srv/backup one");
    // These values hold blanks, letters outside ASCII, and "=" and ";", which have a meaning of
    // their own in INI syntax, so a change in quoting or encoding would alter the bytes.
    s.backuplocation = {QStringLiteral("/srv/backup one"), QStringLiteral("/mnt/ünï=code"), QStringLiteral("x;y")};
    s.enablelogfile = true;
    // Given explicitly because the default path lies under the main folder, here a temporary one
    // whose name changes from run to run and could not match a fixture.
    s.logfile = QStringLiteral("/var/log/vellum log.txt");
    s.nosourcebackup = true;
    s.maximizeonstartup = true;
    s.disablecreatingbaks = true;
    s.openlastproject = false;
    s.lastproject = QStringLiteral("/srv/backup one/Tool.hrp");
    s.user = QStringLiteral("Zoë");
    s.rememberusername = false;
    s.saveprojectonrevision = false;
    s.disablemonitoring = false;
    s.exportautomatically = true;
    s.allowcustomizelocation = false;
    s.clearonextract = false;
    s.recent0 = QStringLiteral("/a.hrp");
    s.recent1 = QStringLiteral("/b.hrp");
    s.recent2 = QStringLiteral("/c.hrp");
    s.recent3 = QStringLiteral("/d.hrp");
    s.exportchanges = true;
    MainWindowLayout layout;
    // The left edge is negative, as for a window that lies partly off the screen.
    layout.geometry = QRect(-7, 12, 1001, 702);
    layout.activepage = 2;
    layout.revisionColumns = {1, 22, 333, 4444, 5};
    layout.releaseColumns = {6, 7, 8, 9, 10, 11};
    // Sizes 8 and 12 are both on for the first font, so the fixture also settles how a
    // contradictory choice is written.
    layout.font1size8 = true;
    layout.font1size10 = false;
    layout.font1size12 = true;
    layout.font2size8 = false;
    layout.font2size10 = true;
    layout.font2size12 = false;
    QVERIFY(SaveSettings(s, layout));
    // Compares raw bytes, so line endings and the order of keys count too. A new stored setting
    // needs both fixtures updated.
    QCOMPARE(readFile(SettingsFileName(s)), readFile(fixturePath(fixture)));
}

void TestSettings::fontSizes_data()
{
    QTest::addColumn<bool>("size8");
    QTest::addColumn<bool>("size10");
    QTest::addColumn<bool>("size12");
    QTest::addColumn<int>("expected");
    // With no flag set the size falls back to 8, which is not the 10 that a fresh layout gives.
    QTest::newRow("none checked") << false << false << false << 8;
    QTest::newRow("12") << false << false << true << 12;
    // Flags 10 and 12 are both on and 10 is expected, so the smaller size is tried first.
    QTest::newRow("first wins") << false << true << true << 10;
}

void TestSettings::fontSizes()
{
    QFETCH(bool, size8);
    QFETCH(bool, size10);
    QFETCH(bool, size12);
    QFETCH(int, expected);
    MainWindowLayout layout;
    layout.font1size8 = size8;
    layout.font1size10 = size10;
    layout.font1size12 = size12;
    QCOMPARE(MemoFontSize(layout), expected);
    // The "none checked" row starts with all three flags off, so this passes only because
    // MemoFontSize switches one on in the layout it is given. The check must therefore come after
    // that call.
    QVERIFY(layout.font1size8 || layout.font1size10 || layout.font1size12);
}

// Q_OBJECT is used in a .cpp here, so the moc output has to be included at the end, once the class
// is defined; without it the program would not link.
VELLUM_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
