/*
 * Exercises a store that keeps window places and small per-window values beside the settings in
 * one ini file. Each test starts from init(), which leaves a fresh settings record and no ini
 * file. A test then writes the ini file it needs, makes a store from the settings, changes values
 * through it and calls save(), after which the file on disk is checked. Changes stay in the store
 * until save(), so other code may write the same file in between. The last test checks the pure
 * position arithmetic on its own.
 */
#include "app/settings.h"
#include "app/windowstore.h"
#include "common/inifile.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class TestWindowStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void placeIsReadWithDefaultsAndPulledOntoTheScreen();
    void newSectionStartsWithThePlace();
    void saveKeepsWhatTheSettingsWroteMeanwhile();
    void unchangedValuesWriteNothing();
    void noDataFolderWritesNothing();
    void windowCorrection_data();
    void windowCorrection();

private:
    QTemporaryDir m_dir;
    tsettingsdata m_settings;
    QString m_file;
};

// Qt Test runs this before each test function. m_dir lives as long as the test object, so a
// settings file from the previous test has to be removed here. The slash is added because
// QTemporaryDir::path() ends without one.
void TestWindowStore::init()
{
    QFile::remove(m_dir.filePath(QStringLiteral("settings.ini")));
    m_settings = tsettingsdata();
    m_settings.mainpath = m_dir.path() + u'/';
    m_file = SettingsFileName(m_settings);
}

void TestWindowStore::placeIsReadWithDefaultsAndPulledOntoTheScreen()
{
    IniFile ini(m_file);
    ini.writeInteger(QStringLiteral("viewfile"), QStringLiteral("left"), 5000);
    ini.writeInteger(QStringLiteral("viewfile"), QStringLiteral("width"), 300);
    QVERIFY(ini.save());
    WindowStore store(m_settings);
    // Top and height from the defaults; the left ends the window at the screen's edge.
    QCOMPARE(store.place(QStringLiteral("viewfile"), QRect(10, 20, 400, 200), QRect(0, 0, 1920, 1080)),
             QRect(1620, 20, 300, 200));
    // An empty screen rectangle switches the correction off, so the stored left of 5000 comes back
    // as it was. With the 1920 wide screen above it became 1920 - 300 = 1620.
    QCOMPARE(store.place(QStringLiteral("viewfile"), QRect(10, 20, 400, 200), QRect()), QRect(5000, 20, 300, 200));
}

void TestWindowStore::newSectionStartsWithThePlace()
{
    WindowStore store(m_settings);
    store.setPlace(QStringLiteral("revform"), QRect(1, 2, 3, 4));
    store.writeInteger(QStringLiteral("revform"), QStringLiteral("notesheight"), 80);
    // Handed back again at the end: replaced in place, the order kept.
    store.setPlace(QStringLiteral("revform"), QRect(5, 6, 7, 8));
    // A read sees the pending value before save(); the default of -1 would show up if it looked
    // only at the file, which does not exist yet.
    QCOMPARE(store.readInteger(QStringLiteral("revform"), QStringLiteral("left"), -1), 5);
    QVERIFY(!QFile::exists(m_file));
    QVERIFY(store.save());
    QCOMPARE(readFile(m_file), QByteArray("[revform]\r\nleft=5\r\ntop=6\r\nwidth=7\r\nheight=8\r\nnotesheight=80\r\n"));
}

void TestWindowStore::saveKeepsWhatTheSettingsWroteMeanwhile()
{
    WindowStore store(m_settings);
    store.setPlace(QStringLiteral("proform"), QRect(10, 10, 400, 300));
    store.writeString(QStringLiteral("browseproject"), QStringLiteral("locationfilter"), QStringLiteral("/srv"));
    m_settings.user = QStringLiteral("alice");
    m_settings.recent0 = QStringLiteral("/srv/Tool.hrp");
    // The settings write the same file while the store still holds unsaved changes. The store's
    // save() must merge into what is on disk now; writing back what it read at the start would
    // lose user and recent0.
    QVERIFY(SaveSettings(m_settings, MainWindowLayout()));
    QVERIFY(store.save());

    tsettingsdata back;
    back.mainpath = m_settings.mainpath;
    MainWindowLayout layout;
    const IniFile ini(m_file);
    ReadSettings(ini, back, layout);
    QCOMPARE(back.user, QStringLiteral("alice"));
    QCOMPARE(back.recent0, QStringLiteral("/srv/Tool.hrp"));
    QCOMPARE(ini.readInteger(QStringLiteral("proform"), QStringLiteral("width"), -1), 400);
    QCOMPARE(ini.readString(QStringLiteral("browseproject"), QStringLiteral("locationfilter")), QStringLiteral("/srv"));
}

void TestWindowStore::unchangedValuesWriteNothing()
{
    IniFile ini(m_file);
    ini.writeInteger(QStringLiteral("logbook"), QStringLiteral("left"), 1);
    ini.writeInteger(QStringLiteral("logbook"), QStringLiteral("top"), 2);
    ini.writeInteger(QStringLiteral("logbook"), QStringLiteral("width"), 3);
    ini.writeInteger(QStringLiteral("logbook"), QStringLiteral("height"), 4);
    ini.writeBool(QStringLiteral("distribute"), QStringLiteral("includesubfolders"), true);
    QVERIFY(ini.save());
    // A time far in the past makes a rewrite visible: saving again, even with identical bytes,
    // would move the modification time to the present.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    QVERIFY(setModified(m_file, old));

    WindowStore store(m_settings);
    store.setPlace(QStringLiteral("logbook"), QRect(1, 2, 3, 4));
    store.writeBool(QStringLiteral("distribute"), QStringLiteral("includesubfolders"), true);
    QVERIFY(store.save());
    QCOMPARE(QFileInfo(m_file).lastModified(), old);
}

void TestWindowStore::noDataFolderWritesNothing()
{
    // Without a folder the file name could become a relative one, so the test works inside an
    // empty current folder, where a stray file would be seen.
    m_settings.mainpath.clear();
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    WindowStore store(m_settings);
    store.setPlace(QStringLiteral("logbook"), QRect(1, 2, 3, 4));
    QVERIFY(store.save());
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(QDir(cwd.path()).isEmpty());
}

void TestWindowStore::windowCorrection_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside") << QRect(10, 10, 800, 600) << QRect(10, 10, 800, 600);
    QTest::newRow("negative") << QRect(-50, -5, 800, 600) << QRect(0, 0, 800, 600);
    // The window is moved and never shrunk: 1920 - 800 gives 1120 here, and 1080 - 600 gives 480
    // in the next row.
    QTest::newRow("far right") << QRect(5000, 10, 800, 600) << QRect(1120, 10, 800, 600);
    QTest::newRow("far down") << QRect(10, 3000, 800, 600) << QRect(10, 480, 800, 600);
}

void TestWindowStore::windowCorrection()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    QCOMPARE(CorrectWindowPosition(stored, QSize(1920, 1080)), expected);
}

VELLUM_TEST_MAIN(TestWindowStore)
#include "tst_windowstore.moc"
