/*
 * Checks path building, folder lookup, file dates, version numbers, temporary names and the
 * loading and saving of line lists, mostly on real files in a temporary folder of each test's own.
 * Folder lookup reads the VELLUM_DATA_DIR variable, which some tests change for one scope. The
 * tests of loading and saving look beyond the returned flag: timers show how long a call waits,
 * and a second thread shows what happens while a file is being replaced.
 */
#include "buildinfo.h"
#include "common/daycount.h"
#include "common/pathutils.h"
#include "common/textfiles.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class EnvironmentOverride
{
public:
    // A null pointer removes the variable, while a pointer to an empty array sets it to empty
    // text. The old state is taken in the initializers, before the body changes anything.
    EnvironmentOverride(const char* name, const QByteArray* value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvironmentOverride()
    {
        // The flag is needed because the saved text is empty both for a variable that was not set
        // and for one set to nothing.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestPathUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addBackslash_data();
    void addBackslash();
    void addBackslashAnsi();
    void changeFileExtension_data();
    void changeFileExtension();

    void specialFoldersStayInTestHome();
    void appDataFolderFromEnvironment();
    void appDataFolderCommonWithoutEnvironment();
    void appDataFolderPerUser();

    void fileDateTime();
    void fileDateTimeWildcard();
    void versionNumbers();
    void tempFileName();

    void loadLineEndings_data();
    void loadLineEndings();
    void loadMissingReturnsAtOnce_data();
    void loadMissingReturnsAtOnce();
    void loadUnreadableGivesUpAfterTimeout();
    void loadUnreadableNegativeTimeoutIsBounded();
    void loadSucceedsOnceFileIsFree();
    void saveWritesCrLfInLocaleEncoding();
    void saveReplacesWholeFileAtOnce();
    void saveKeepsPermissions();
    void saveFailures();
};

void TestPathUtils::addBackslash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // A slash added to an empty path would turn "nothing given" into the root folder.
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("root unchanged") << "/"
                                    << "/";
    QTest::newRow("appended") << "/a/b"
                              << "/a/b/";
    QTest::newRow("already there") << "/a/b/"
                                   << "/a/b/";
    QTest::newRow("relative") << "a"
                              << "a/";
}

void TestPathUtils::addBackslash()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(AddBackslash(path), expected);
}

void TestPathUtils::addBackslashAnsi()
{
    // The tests run in a UTF-8 locale: everything survives but a lone surrogate.
    QCOMPARE(AddBackslashAnsi(QString::fromUtf8("/data/Åsa")), QString::fromUtf8("/data/Åsa/"));
    QCOMPARE(AddBackslashAnsi(QString()), QString());
    // A lone surrogate has no UTF-8 form, so it cannot survive the trip through the locale's
    // encoding. The checks leave open what takes its place and ask only that the text on both
    // sides remains.
    const QString broken = QStringLiteral("/x") + QChar(0xD800) + QStringLiteral("y");
    const QString back = AddBackslashAnsi(broken);
    QVERIFY(!back.contains(QChar(0xD800)));
    QVERIFY(back.startsWith(QStringLiteral("/x")));
    QVERIFY(back.endsWith(QStringLiteral("y/")));
}

// The cut is made at the last dot of the whole string, and the new extension gets a dot if it
// comes without one. An empty extension adds nothing, not even the dot.
void TestPathUtils::changeFileExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    // The file name has no dot, so the last one is in the folder name: everything from ".b" on is
    // replaced and "C:/a.txt" remains.
    QTest::newRow("folder dot is taken") << "C:/a.b/file"
                                         << "txt"
                                         << "C:/a.txt";
    QTest::newRow("dotted extension") << "file.zip"
                                      << ".txt"
                                      << "file.txt";
    QTest::newRow("bare extension") << "file.zip"
                                    << "txt"
                                    << "file.txt";
    QTest::newRow("empty removes") << "file.zip"
                                   << ""
                                   << "file";
    QTest::newRow("no dot, empty") << "file"
                                   << ""
                                   << "file";
    QTest::newRow("no dot, added") << "file"
                                   << "bak"
                                   << "file.bak";
    QTest::newRow("last dot only") << "Tool1.2.zip"
                                   << ".txt"
                                   << "Tool1.2.txt";
    QTest::newRow("double extension") << "a.zip"
                                      << ".zip.bak"
                                      << "a.zip.bak";
}

void TestPathUtils::changeFileExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QCOMPARE(ChangeFileExtension(name, extension), expected);
}

// Both data folders must lie below the test home, or tests that create folders would write into
// the real user's data. For the documents folder it is enough that there is one.
void TestPathUtils::specialFoldersStayInTestHome()
{
    const QString home = TestEnvironment::instance()->homeDir();
    for (const SpecialFolder folder : {SpecialFolder::UserAppData, SpecialFolder::CommonAppData}) {
        const QString path = GetSpecialFolder(folder);
        QVERIFY2(path.startsWith(home), qPrintable(path));
    }
    QVERIFY(!GetSpecialFolder(SpecialFolder::UserDocuments).isEmpty());
}

void TestPathUtils::appDataFolderFromEnvironment()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The configured path ends in a slash, but the results below do not.
    const QString configured = dir.path() + QStringLiteral("/vellum-data/");
    const QByteArray value = configured.toUtf8();
    EnvironmentOverride env("VELLUM_DATA_DIR", &value);

    // The variable names the program's own folder: no name is added.
    QCOMPARE(GetAppDataFolder(QStringLiteral("Vellum.exe"), QString(), false, false), dir.path() + "/vellum-data");
    // With the last argument false the path is only worked out; the folder must not appear on
    // disk.
    QVERIFY(!QFileInfo::exists(configured));

    // With the last argument true the folder is created, including the levels in between, here
    // both "logs" and "old".
    const QString withSub = GetAppDataFolder(QStringLiteral("Vellum"), QStringLiteral("logs/old"), false, true);
    QCOMPARE(withSub, dir.path() + "/vellum-data/logs/old");
    QVERIFY(QFileInfo(withSub).isDir());

    const QByteArray empty;
    // A variable set to empty text counts as not set, so the common folder and the program's name
    // are used again. This object saved the value set by env and is destroyed first, so the two
    // restore the variable in the right order.
    EnvironmentOverride cleared("VELLUM_DATA_DIR", &empty);
    QCOMPARE(GetAppDataFolder(QStringLiteral("Tool.exe"), QString(), false, false),
             GetSpecialFolder(SpecialFolder::CommonAppData) + "/Tool");
}

// Without the variable the path is the common folder, then the subfolder, then the program's name
// without its extension. For "/opt/bin/my.tool.exe" and "Sub/" that gives "Sub/my.tool": the
// program's own folder is dropped, and the slash after "Sub" is not doubled.
void TestPathUtils::appDataFolderCommonWithoutEnvironment()
{
    EnvironmentOverride env("VELLUM_DATA_DIR", nullptr);
    const QString common = GetSpecialFolder(SpecialFolder::CommonAppData);
    QVERIFY(!common.isEmpty());
    QCOMPARE(GetAppDataFolder(QStringLiteral("Tool.exe"), QString(), false, false), common + "/Tool");
    // Only the name part counts, and only its last extension goes.
    QCOMPARE(GetAppDataFolder(QStringLiteral("/opt/bin/my.tool.exe"), QStringLiteral("Sub/"), false, false),
             common + "/Sub/my.tool");
    const QString created = GetAppDataFolder(QStringLiteral("Created"), QString(), false, true);
    QVERIFY(QFileInfo(created).isDir());
    QVERIFY(created.startsWith(TestEnvironment::instance()->homeDir()));
}

void TestPathUtils::appDataFolderPerUser()
{
    // Per user, VELLUM_DATA_DIR (set by the test environment) plays no part.
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QCOMPARE(GetAppDataFolder(QStringLiteral("Tool.exe"), QStringLiteral("Sub"), true, false), user + "/Sub/Tool");
    // An empty program name and subfolder add nothing, so the base folder comes back without a
    // slash at its end.
    QCOMPARE(GetAppDataFolder(QString(), QString(), true, false), user);
}

void TestPathUtils::fileDateTime()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Zero is the answer for "no such file": a missing path, an empty one and a folder all give
    // it, without a separate error.
    QCOMPARE(GetFileDateTime(dir.filePath("missing.txt")), 0.0);
    QCOMPARE(GetFileDateTime(QString()), 0.0);
    QCOMPARE(GetFileDateTime(dir.path()), 0.0);

    const QString file = dir.filePath("a.txt");
    QVERIFY(writeFile(file, "x"));
    // An odd second with milliseconds falls back to the even second below.
    QVERIFY(setModified(file, QDateTime(QDate(2024, 5, 6), QTime(10, 20, 31, 700))));
    QCOMPARE(GetFileDateTime(file), DateTimeToDays(QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30))));
    QVERIFY(setModified(file, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))));
    QCOMPARE(GetFileDateTime(file), DateTimeToDays(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))));
}

// The folder "folder.log" fits the pattern "*.log" too, so the expected date shows that only files
// count. Matching ignores case, while the path that FindFirstMatchingFile returns keeps the
// spelling on disk.
void TestPathUtils::fileDateTimeWildcard()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("folder.log"));
    QVERIFY(writeFile(dir.filePath("Report.LOG"), "x"));
    const QDateTime when(QDate(2020, 2, 29), QTime(12, 0, 0));
    QVERIFY(setModified(dir.filePath("Report.LOG"), when));
    QCOMPARE(GetFileDateTime(dir.filePath("*.log")), DateTimeToDays(when));
    QCOMPARE(GetFileDateTime(dir.filePath("*.txt")), 0.0);
    QCOMPARE(FindFirstMatchingFile(dir.filePath("r?port.*")), dir.filePath("Report.LOG"));
}

void TestPathUtils::versionNumbers()
{
    int major = -1, minor = -1, release = -1, build = -1;
    const QString self = QCoreApplication::applicationFilePath();
    // The running test program is asked about itself, and the answer must equal the constants it
    // was built with.
    QVERIFY(GetFileVersionNumbers(self, major, minor, release, build));
    QCOMPARE(major, VELLUM_VERSION_MAJOR);
    QCOMPARE(minor, VELLUM_VERSION_MINOR);
    QCOMPARE(release, VELLUM_VERSION_RELEASE);
    QCOMPARE(build, VELLUM_VERSION_BUILD);
    QCOMPARE(QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build),
             QStringLiteral(VELLUM_VERSION_STRING));

    // The same file under another spelling is still the program.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("linked-program");
    QVERIFY(QFile::link(self, link));
    QVERIFY(GetFileVersionNumbers(link, major, minor, release, build));

    const QString other = dir.filePath("other.exe");
    QVERIFY(writeFile(other, "MZ"));
    QVERIFY(!GetFileVersionNumbers(other, major, minor, release, build));
    // The variable still held the program's version from the call before, so the zero shows that a
    // failed call resets it.
    QCOMPARE(major, 0);
    QVERIFY(!GetFileVersionNumbers(dir.filePath("missing.exe"), major, minor, release, build));
    QVERIFY(!GetFileVersionNumbers(QString(), major, minor, release, build));
}

// The file already exists and is empty when its name is returned, which keeps the name taken.
// Removing it is left to the caller, as the loop does at its end.
void TestPathUtils::tempFileName()
{
    const QString first = MakeTempFileName();
    const QString second = MakeTempFileName();
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    for (const QString& path : {first, second}) {
        const QFileInfo info(path);
        QVERIFY2(info.isFile(), qPrintable(path));
        QCOMPARE(info.size(), 0);
        QVERIFY(info.fileName().startsWith(QLatin1Char('~')));
        QCOMPARE(info.absolutePath(), QDir(QDir::tempPath()).absolutePath());
        QVERIFY(QFile::remove(path));
    }
}

// CR LF, a lone LF and a lone CR each end one line. A break at the very end closes the last line
// and does not start another, so "a\nb" and "a\r\nb\r\n" give the same two lines.
void TestPathUtils::loadLineEndings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("LF, no final break") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    // The breaks are CR LF, LF and CR, in that order; LF followed by CR is not a pair. Three
    // breaks leave two empty lines between a and b.
    QTest::newRow("mixed with empty lines") << QByteArray("a\r\n\n\rb") << QStringList{"a", "", "", "b"};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("UTF-8") << QByteArray("\xc3\x85sa\r\n") << QStringList{QString::fromUtf8("Åsa")};
    QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbfx\r\n") << QStringList{"x"};
    // The length is given because each of these UTF-16 characters has a zero byte, which would
    // otherwise end the array early.
    QTest::newRow("UTF-16 with mark") << QByteArray("\xff\xfex\0\r\0\n\0y\0", 10) << QStringList{"x", "y"};
}

void TestPathUtils::loadLineEndings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("notes.txt");
    QVERIFY(writeFile(file, bytes));
    // The old entry must be gone afterwards: loading replaces the list and does not append to it.
    QStringList loaded{"stale"};
    QVERIFY(LoadStringsRetry(file, loaded, true, 1000));
    QCOMPARE(loaded, lines);
}

void TestPathUtils::loadMissingReturnsAtOnce_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("retry");
    QTest::newRow("no bound") << -1 << true;
    QTest::newRow("zero") << 0 << true;
    QTest::newRow("long") << 60000 << true;
    QTest::newRow("no retry") << 60000 << false;
}

// A file that does not exist is not waited for, whatever the timeout and the retry flag say. Even
// the rows with 60000 ms have to return within a second.
void TestPathUtils::loadMissingReturnsAtOnce()
{
    QFETCH(int, timeout);
    QFETCH(bool, retry);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList list;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!LoadStringsRetry(dir.filePath("missing.notes"), list, retry, timeout));
    QVERIFY(timer.elapsed() < 1000);
}

void TestPathUtils::loadUnreadableGivesUpAfterTimeout()
{
    // A folder where the file should be exists but cannot be read as a file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString busy = dir.filePath("busy.notes");
    QVERIFY(QDir().mkdir(busy));
    QStringList list;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!LoadStringsRetry(busy, list, true, 150));
    QVERIFY(timer.elapsed() >= 150);
    // The upper bound is far above 150 ms, so that a slow machine does not fail the test.
    QVERIFY(timer.elapsed() < 4000);
    timer.restart();
    // Even with the retry flag off, the call lasts at least the given timeout before it reports
    // failure.
    QVERIFY(!LoadStringsRetry(busy, list, false, 50));
    QVERIFY(timer.elapsed() >= 50);
}

// A negative timeout is not a wait without end: the call still has to give up by itself within 30
// seconds when the path stays unreadable.
void TestPathUtils::loadUnreadableNegativeTimeoutIsBounded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString busy = dir.filePath("busy.todo");
    QVERIFY(QDir().mkdir(busy));
    QStringList list;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!LoadStringsRetry(busy, list, true, -1));
    QVERIFY2(timer.elapsed() < 30000, "an unreadable file held the caller");
}

void TestPathUtils::loadSucceedsOnceFileIsFree()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("side.notes");
    // Unreadable until a writer replaces it in one step, as writers do: a
    // link to a folder, which a rename swaps for the file.
    QVERIFY(QDir().mkdir(dir.filePath("folder")));
    QVERIFY(QFile::link(dir.filePath("folder"), path));
    // The writer thread sets this and the test reads it after the join. A failed rename then shows
    // up as such and is not mistaken for a loader that gave up.
    std::atomic<bool> freed{false};
    std::thread other([&] {
        // The new file is made in the same folder, because a rename replaces its target in one
        // step only within one file system. It replaces the link itself, not the folder behind it.
        const QString temp = path + ".new";
        writeFile(temp, "one\r\ntwo\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        freed = ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
    });
    QStringList list;
    const bool loaded = LoadStringsRetry(path, list, true, -1);
    // The thread is joined before any check, because a failing QVERIFY returns from the function,
    // and destroying a thread that is still joinable ends the program.
    other.join();
    QVERIFY(freed);
    QVERIFY(loaded);
    QCOMPARE(list, (QStringList{"one", "two"}));
}

void TestPathUtils::saveWritesCrLfInLocaleEncoding()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("changes.txt");
    // Each line gets its own CR LF, the last one too, so the empty middle entry becomes a bare CR
    // LF.
    QVERIFY(SaveStringsRetry(file, {QString::fromUtf8("Åsa"), QString(), "end"}, false));
    QCOMPARE(readFile(file), QByteArray("\xc3\x85sa\r\n\r\nend\r\n"));
    // An empty list gives an empty file without any line break, which loads as an empty list
    // again.
    QVERIFY(SaveStringsRetry(file, {}, true));
    QCOMPARE(readFile(file), QByteArray());
    QStringList back;
    QVERIFY(SaveStringsRetry(file, {"a", "b"}, true));
    QVERIFY(LoadStringsRetry(file, back, false, 0));
    QCOMPARE(back, (QStringList{"a", "b"}));
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"changes.txt"});
}

void TestPathUtils::saveReplacesWholeFileAtOnce()
{
    // A reader polling the file while it is rewritten must only ever see
    // one complete version, never a mixture or a cut-off file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("shared.notes");
    // The versions differ in length, 400000 bytes against 240000, so a shorter text written over
    // the longer one would leave a tail that matches neither.
    const QStringList first(20000, QStringLiteral("first version line"));
    const QStringList second(30000, QStringLiteral("second"));
    QVERIFY(SaveStringsRetry(file, first, true));
    // The bytes are read back from the saved file, so the reader's comparison does not depend on
    // how lines are encoded.
    const QByteArray firstBytes = readFile(file);
    QVERIFY(SaveStringsRetry(file, second, true));
    const QByteArray secondBytes = readFile(file);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        // The thread only counts what it sees; the checks are made in the main thread after the
        // join.
        while (!done) {
            const QByteArray seen = readFile(file);
            if (seen != firstBytes && seen != secondBytes)
                ++torn;
            ++reads;
        }
    });
    // Failures are gathered here because a QVERIFY inside the loop could return while the reader
    // is still running. The save stands left of the &&, so later rounds still run after one has
    // failed.
    bool allSaved = true;
    for (int round = 0; round < 60; ++round)
        allSaved = SaveStringsRetry(file, round % 2 ? first : second, true) && allSaved;
    done = true;
    reader.join();
    QVERIFY(allSaved);
    // If the reader never got a turn, a count of zero torn reads would prove nothing.
    QVERIFY(reads > 0);
    QCOMPARE(torn.load(), 0);
}

// Saving puts a new file in place of the old one, and a new file would get default permissions. A
// file shared with a group must keep its group access, so the old permissions have to be carried
// over.
void TestPathUtils::saveKeepsPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("project.hrp.notes");
    QVERIFY(writeFile(file, "old\r\n"));
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    QVERIFY(QFile::setPermissions(file, shared));
    QVERIFY(SaveStringsRetry(file, {"new"}, true));
    // Owner, group and others; the "user" bits repeat whichever applies to us.
    QCOMPARE(int(QFileInfo(file).permissions() & 0x7077), int(shared));
    QCOMPARE(readFile(file), QByteArray("new\r\n"));
}

// Saving does not create missing folders and does not accept an empty path. Where a folder already
// has the name, the call fails and the folder stays.
void TestPathUtils::saveFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!SaveStringsRetry(dir.filePath("no/such/folder/x.txt"), {"a"}, true));
    QVERIFY(QDir().mkdir(dir.filePath("taken")));
    QVERIFY(!SaveStringsRetry(dir.filePath("taken"), {"a"}, false));
    QVERIFY(QFileInfo(dir.filePath("taken")).isDir());
    QVERIFY(!SaveStringsRetry(QString(), {"a"}, false));
}

VELLUM_TEST_MAIN(TestPathUtils)
#include "tst_pathutils.moc"
