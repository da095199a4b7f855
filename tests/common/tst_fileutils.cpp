/*
 * Runs the file helpers for joining, measuring, finding, deleting, copying and moving against real
 * files, and checks what is left on disk afterwards. initTestCase builds one shared tree that the
 * search, size and volume tests look at, while tests that create, replace or delete files work in
 * temporary folders of their own. Deletes and replacements that should be recoverable are
 * confirmed by searching the test home for trash folders, so the trash is state that the tests
 * share. Where a helper refuses a request, the tests also check that the files involved still have
 * their old content.
 */
#include "common/daycount.h"
#include "common/fileutils.h"
#include "platform/lockfiles.h"
#include "scriptedprompt.h"
#include "testenvironment.h"
#include "testfiles.h"

#ifdef Q_OS_LINUX
#include "platform/linux/filesystemtypes.h"
#endif

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace {

// The result is in plain code order, not locale order: a leading dot comes first, then capitals,
// then small letters. Expected lists have to be written in that order, for example "Tool1.2.zip"
// before "dest".
QStringList entriesOf(const QString& folder)
{
    // Hidden brings in dot files, so a temporary file left by a copy shows up in the comparison.
    // System adds dangling links and special files, which AllEntries alone would pass over.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// What the trash of the test's home holds, wherever the desktop keeps that
// trash below the home.
QStringList trashedPaths()
{
    QStringList paths;
    QDirIterator it(TestEnvironment::instance()->homeDir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Only direct children of a "Trash/files" folder count. A trashed folder is therefore
        // listed once under its own name, and what lies inside it is not, although the walk visits
        // it.
        if (it.fileInfo().absolutePath().endsWith(QLatin1String("/Trash/files")))
            paths << it.filePath();
    }
    return paths;
}

QStringList trashedNames()
{
    QStringList names;
    for (const QString& path : trashedPaths())
        names << QFileInfo(path).fileName();
    return names;
}

// Gives the first item with exactly this name, or an empty string when there is none. Since the
// trash outlives a single test, each test that looks something up here needs a name that no
// earlier test has trashed.
QString trashedPath(const QString& name)
{
    for (const QString& path : trashedPaths()) {
        if (QFileInfo(path).fileName() == name)
            return path;
    }
    return QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, not in the order of the
// definitions below. A slot ending in _data runs before the slot it is named after and supplies
// its rows.
class TestFileUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this by name before the other slots, and skips them all if it fails, so they
    // can take the tree for granted.
    void initTestCase();

    void joinOverlapping_data();
    void joinOverlapping();
    void fileSize();
    void setFileDateTime();
    void universalName();

    void findFiles_data();
    void findFiles();
    void findFilesDetails();
    void findFilesStopAtFirst();
    void findFilesLinksAndSpecialFiles();
    void findFilesMissingFolder();

    void browseForFolder();

    void deleteFiles();
    void deleteFolder();
    void deleteFolderLeavesLinkedContent();
    void trashNeverLandsInCurrentFolder();
    void copyFile();
    void copyCollisions();
    void copyReplacesWithoutTornTarget();
    void copyWithUndoTrashesReplaced();
    void copyRemovesWhatKilledCopiesLeft();
    void moveFiles();
    void moveAcrossFileSystems();

    void volumeSerial();
    void localDrive();
    void networkTypes_data();
    void networkTypes();

private:
    // Lives as long as the test object, so the tree stays on disk across all slots and is removed
    // with the object. A change made to it by one test is seen by the tests after it.
    QTemporaryDir m_tree;
};

void TestFileUtils::initTestCase()
{
    // root: a.zip (10) b.ZIP (20) c.txt (5) ro.zip (40, read-only) .hidden.zip (7)
    //       sub/d.zip (100) sub/deeper/e.zip (1000) sub/note.txt (3) .git/f.zip (9)
    QVERIFY(m_tree.isValid());
    // The root folder is not created separately: writeFile has to make missing parent folders,
    // here and for "sub/deeper" below.
    const QString r = m_tree.path() + QStringLiteral("/root/");
    QVERIFY(writeFile(r + "a.zip", QByteArray(10, 'a')));
    QVERIFY(writeFile(r + "b.ZIP", QByteArray(20, 'b')));
    QVERIFY(writeFile(r + "c.txt", QByteArray(5, 'c')));
    QVERIFY(writeFile(r + "ro.zip", QByteArray(40, 'r')));
    // The permissions come after the writing, since a file that is already read-only could not be
    // filled by an ordinary user.
    QVERIFY(QFile::setPermissions(r + "ro.zip", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(writeFile(r + ".hidden.zip", QByteArray(7, 'h')));
    QVERIFY(writeFile(r + "sub/d.zip", QByteArray(100, 'd')));
    QVERIFY(writeFile(r + "sub/deeper/e.zip", QByteArray(1000, 'e')));
    QVERIFY(writeFile(r + "sub/note.txt", QByteArray(3, 'n')));
    QVERIFY(writeFile(r + ".git/f.zip", QByteArray(9, 'f')));
}

// Each row gives two pieces and the joined path. When the end of the first piece equals the start
// of the second, ignoring case, that part must appear only once.
void TestFileUtils::joinOverlapping_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no overlap") << "/x/"
                                << "y/z"
                                << "/x/y/z";
    // The tail "app/" matches "APP/" although the case differs. The four characters are dropped
    // from the first piece, leaving "/", and the second is appended whole, so its spelling
    // survives.
    QTest::newRow("overlap spelt as second") << "/app/"
                                             << "APP/f.txt"
                                             << "/APP/f.txt";
    QTest::newRow("backslash pieces") << "C:\\app\\"
                                      << "APP\\f.txt"
                                      << "C:\\APP\\f.txt";
    // Both "App/" and "App/App/" at the end of the first piece match the start of the second.
    // Taking the longer leaves "/d/" and gives the expected path; the shorter would give
    // "/d/App/App/App/f".
    QTest::newRow("longest tail wins") << "/d/App/App/"
                                       << "App/App/f"
                                       << "/d/App/App/f";
    QTest::newRow("folder named twice in second") << "/data/App/"
                                                  << "App/bin/f"
                                                  << "/data/App/bin/f";
    QTest::newRow("empty first") << ""
                                 << "b/c"
                                 << "b/c";
    QTest::newRow("empty second") << "/a/"
                                  << ""
                                  << "/a/";
    // The overlap may be the whole second piece: "b/" is cut from the end of "/a/b/" and put back,
    // so the first piece comes out unchanged.
    QTest::newRow("second inside first") << "/a/b/"
                                         << "b/"
                                         << "/a/b/";
}

void TestFileUtils::joinOverlapping()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    QCOMPARE(JoinOverlapping(first, second), expected);
}

// Minus one stands for no such file and covers a missing path, an empty path, a folder and a mask
// without a match. Zero is kept for a file that exists and is empty, so callers must not treat the
// two alike.
void TestFileUtils::fileSize()
{
    const QString r = m_tree.path() + QStringLiteral("/root/");
    QCOMPARE(GetFileSize64(r + "missing.zip"), qint64(-1));
    QCOMPARE(GetFileSize64(QString()), qint64(-1));
    QCOMPARE(GetFileSize64(r + "sub"), qint64(-1));
    QCOMPARE(GetFileSize64(r + "a.zip"), qint64(10));
    // The last part of the path may be a mask, and it ignores case: "*.ZIP" finds e.zip with its
    // 1000 bytes.
    QCOMPARE(GetFileSize64(r + "sub/deeper/*.ZIP"), qint64(1000));
    QCOMPARE(GetFileSize64(r + "*.rar"), qint64(-1));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("empty"), QByteArray()));
    QCOMPARE(GetFileSize64(dir.filePath("empty")), qint64(0));
}

// The time travels as a number of days with a fraction, so the check on lastModified also proves
// that the conversion there and back returns to the exact second.
void TestFileUtils::setFileDateTime()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("stamped.zip");
    QVERIFY(writeFile(file, "keep me"));
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    QVERIFY(SetFileDateTime(file, DateTimeToDays(when)));
    QCOMPARE(QFileInfo(file).lastModified(), when);
    // Setting the time must not touch the content.
    QCOMPARE(readFile(file), QByteArray("keep me"));

    // A missing file must be refused and must not be created by the attempt, which the next check
    // confirms. A folder is refused as well.
    QVERIFY(!SetFileDateTime(dir.filePath("missing.zip"), DateTimeToDays(when)));
    QVERIFY(!QFileInfo::exists(dir.filePath("missing.zip")));
    QVERIFY(!SetFileDateTime(dir.path(), DateTimeToDays(when)));
    // A day number that is no number, or one far outside the range of dates, has to be rejected
    // before the file is touched. The last check shows that the earlier stamp is still in place.
    QVERIFY(!SetFileDateTime(file, qQNaN()));
    QVERIFY(!SetFileDateTime(file, 1e12));
    QCOMPARE(QFileInfo(file).lastModified(), when);
}

// A path that is already usable as it stands comes back unchanged, and an empty one stays empty.
void TestFileUtils::universalName()
{
    QCOMPARE(GetUniversalName(QStringLiteral("/mnt/share/x.hrp")), QStringLiteral("/mnt/share/x.hrp"));
    QCOMPARE(GetUniversalName(QString()), QString());
}

// The totals are sums of the sizes written by initTestCase. The flat search gives 10 + 20 + 40 =
// 70, recursion adds 100 + 1000 for 1170, and the hidden file adds 7 for 1177. The 9 bytes below
// .git are in none of them, even with hidden files switched on.
void TestFileUtils::findFiles_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("base"); // relative to the tree; "-" for none
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<qint64>("total");

    // A placeholder that findFiles replaces with the real folder, which has a different name on
    // each run.
    const QString r = QStringLiteral("<root>/");
    QTest::newRow("flat, mask in capitals")
        << "*.ZIP" << false << false << "-" << QStringList{r + "a.zip", r + "b.ZIP", r + "ro.zip"} << qint64(70);
    QTest::newRow("recursive skips .git")
        << "*.zip" << true << false << "-"
        << QStringList{r + "a.zip", r + "b.ZIP", r + "ro.zip", r + "sub/d.zip", r + "sub/deeper/e.zip"} << qint64(1170);
    QTest::newRow("hidden files, .git still skipped")
        << "*.zip" << true << true << "-" << QStringList{r + ".hidden.zip", r + "a.zip",     r + "b.ZIP",
                                                         r + "ro.zip",      r + "sub/d.zip", r + "sub/deeper/e.zip"}
        << qint64(1177);
    QTest::newRow("relative to the folder")
        << "*.txt" << true << false << "root" << QStringList{"c.txt", "sub/note.txt"} << qint64(8);
    // Here the base is the folder above the searched one, so the result keeps the "root/" part.
    // With the searched folder itself as base, as in the row before, only "c.txt" would remain.
    QTest::newRow("relative to a parent") << "?.txt" << false << false << "." << QStringList{"root/c.txt"} << qint64(5);
    QTest::newRow("no match") << "*.rar" << true << true << "-" << QStringList() << qint64(0);
    QTest::newRow("all") << "*" << false << false << "root" << QStringList{"a.zip", "b.ZIP", "c.txt", "ro.zip"}
                         << qint64(75);
}

void TestFileUtils::findFiles()
{
    QFETCH(QString, mask);
    QFETCH(bool, recurse);
    QFETCH(bool, hidden);
    QFETCH(QString, base);
    QFETCH(QStringList, expected);
    QFETCH(qint64, total);

    const QString root = m_tree.path() + QStringLiteral("/root");
    // An empty base makes FindFiles return full paths. Any other value is taken below the
    // temporary tree, so "root" is the searched folder and "." its parent.
    const QString basePath = base == QLatin1String("-") ? QString() : QDir(m_tree.path()).filePath(base);
    // The list starts with an entry of its own because FindFiles must append to what the caller
    // passes. Taking that entry off the front again proves that it was neither cleared nor moved.
    QStringList list{"kept"};
    QCOMPARE(FindFiles(list, root, mask, basePath, recurse, hidden, QChar(), false), total);
    QCOMPARE(list.takeFirst(), QStringLiteral("kept"));
    // The order in which a folder yields its files is not fixed, so both lists are sorted before
    // they are compared. The expected one is sorted after the placeholder is replaced, so that
    // both sides hold final paths.
    list.sort();
    expected.replaceInStrings(QStringLiteral("<root>"), root);
    expected.sort();
    QCOMPARE(list, expected);
}

// With a separator given, each entry carries the name, the day number, the size and the
// attributes, each followed by the separator. The test takes the entries apart and checks them
// field by field.
void TestFileUtils::findFilesDetails()
{
    const QString root = m_tree.path() + QStringLiteral("/root/");
    const QDateTime when(QDate(2023, 7, 1), QTime(13, 14, 15));
    // This changes the shared tree for good, which is harmless as long as no other test looks at
    // the time of a.zip.
    QVERIFY(setModified(root + "a.zip", when));

    // The day number is written in the user's locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QStringList list;
    FindFiles(list, root, "*.zip", root, false, true, QLatin1Char('|'), false);
    // The default locale belongs to the whole process. It is put back before the first check,
    // because a failing check returns at once and would leave German number formats to the tests
    // that follow.
    QLocale::setDefault(saved);
    list.sort();
    QCOMPARE(list.size(), 4);

    QMap<QString, QStringList> fields;
    for (const QString& entry : std::as_const(list)) {
        QVERIFY2(entry.endsWith(QLatin1Char('|')), qPrintable(entry));
        const QStringList parts = entry.split(QLatin1Char('|'));
        // Four fields with a separator after each split into five parts, the last one empty.
        // mid(1, 3) then keeps day number, size and attributes under the name as key.
        QCOMPARE(parts.size(), 5);
        fields.insert(parts[0], parts.mid(1, 3));
    }
    const QStringList a = fields.value("a.zip");
    // The time of day is not midnight, so the day number has a fraction, and the fraction must be
    // written with the German decimal comma.
    QVERIFY(a[0].contains(QLatin1Char(',')));
    QCOMPARE(QLocale(QLocale::German).toDouble(a[0]), DateTimeToDays(when));
    QCOMPARE(a[1], QStringLiteral("10"));
    // A plain file has the attribute value 32. The read-only file adds 1 to give 33, and the
    // hidden one adds 2 to give 34.
    QCOMPARE(a[2], QStringLiteral("32"));
    QCOMPARE(fields.value("ro.zip").value(2), QStringLiteral("33"));
    QCOMPARE(fields.value(".hidden.zip").value(2), QStringLiteral("34"));
    QCOMPARE(fields.value("b.ZIP").value(1), QStringLiteral("20"));
}

void TestFileUtils::findFilesStopAtFirst()
{
    const QString root = m_tree.path() + QStringLiteral("/root");
    QStringList list;
    const qint64 total = FindFiles(list, root, "*.zip", QString(), false, false, QChar(), true);
    QCOMPARE(list.size(), 1);
    // Which of the matching files comes first is up to the file system, so the total is compared
    // with the size of whichever file was returned, not with a fixed number.
    QCOMPARE(total, GetFileSize64(list.first()));

    // Each folder stops on its own: one file from each of two subfolders.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"x/1.zip", "x/2.zip", "y/3.zip", "y/4.zip", "top.txt"})
        QVERIFY(writeFile(dir.filePath(name), "z"));
    list.clear();
    // The top folder has no match of its own. x and y each contribute one file of a single byte,
    // which makes the total 2, and the two filters below accept either file of each pair.
    QCOMPARE(FindFiles(list, dir.path(), "*.zip", dir.path(), true, false, QChar(), true), qint64(2));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.filter(QRegularExpression("^x/[12]\\.zip$")).size(), 1);
    QCOMPARE(list.filter(QRegularExpression("^y/[34]\\.zip$")).size(), 1);
}

// A link to a file counts only when its target lies inside the searched folder. Folder links are
// not entered, which keeps the search from running in circles, and dangling links and pipes are
// left out.
void TestFileUtils::findFilesLinksAndSpecialFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath("root");
    const QString outside = dir.filePath("outside");
    QVERIFY(writeFile(root + "/real.zip", "12345"));
    QVERIFY(writeFile(outside + "/secret.zip", "s"));
    QVERIFY(writeFile(outside + "/deep/more.zip", "m"));
    QVERIFY(QFile::link(root, root + "/loop"));                       // folder link back up: a loop
    QVERIFY(QFile::link(outside, root + "/away"));                    // folder link out of the tree
    QVERIFY(QFile::link(outside + "/secret.zip", root + "/out.zip")); // file link out of the tree
    QVERIFY(QFile::link(root + "/real.zip", root + "/alias.zip"));    // file link inside
    QVERIFY(QFile::link(root + "/gone.zip", root + "/dead.zip"));     // dangling
    // A named pipe has a name that matches but no content to measure, and opening one for reading
    // can block until a writer appears.
    QCOMPARE(::mkfifo(QFile::encodeName(root + "/pipe.zip").constData(), 0600), 0);

    QStringList list;
    const qint64 total = FindFiles(list, root, "*", root, true, true, QChar(), false);
    list.sort();
    QCOMPARE(list, (QStringList{"alias.zip", "real.zip"}));
    // The file and its alias are both counted with the five bytes of the target, not with the
    // length of the link.
    QCOMPARE(total, qint64(10));
}

// A missing folder, a file given as the folder and an empty path all give a total of zero and
// leave the caller's list as it was.
void TestFileUtils::findFilesMissingFolder()
{
    QStringList list{"x"};
    QCOMPARE(FindFiles(list, m_tree.path() + "/nothing", "*", QString(), true, true, QChar(), false), qint64(0));
    QCOMPARE(FindFiles(list, m_tree.path() + "/root/a.zip", "*", QString(), true, true, QChar(), false), qint64(0));
    QCOMPARE(FindFiles(list, QString(), "*", QString(), true, true, QChar(), false), qint64(0));
    QCOMPARE(list, QStringList{"x"});
}

void TestFileUtils::browseForFolder()
{
    ScriptedPrompt prompt;
    prompt.answerFolder(QStringLiteral("/chosen/place"));
    QCOMPARE(BrowseForFolder(prompt, "Select Backup Location", "/start", false), QStringLiteral("/chosen/place"));
    QCOMPARE(prompt.lastFolderStart, QStringLiteral("/start"));
    QVERIFY(prompt.has(ScriptedPrompt::Kind::Folder, "Select Backup Location"));
    // Cancelled.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unscripted folder picker"));
    QCOMPARE(BrowseForFolder(prompt, "Extract", "/start", true), QString());
    QCOMPARE(prompt.unexpected(), 1);
}

// The last argument decides where the file goes: true sends it to the trash, false removes it for
// good. The return value is false when there was no file to delete, in both modes.
void TestFileUtils::deleteFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!ShellDeleteFiles(dir.filePath("missing.zip"), false, false, true));
    QVERIFY(!ShellDeleteFiles(QString(), false, false, false));
    // A folder is no file.
    QVERIFY(QDir().mkdir(dir.filePath("folder")));
    QVERIFY(!ShellDeleteFiles(dir.filePath("folder"), false, false, false));
    QVERIFY(QFileInfo(dir.filePath("folder")).isDir());

    const QStringList trashedBefore = trashedNames();
    QVERIFY(writeFile(dir.filePath("gone-for-good.zip"), "x"));
    QVERIFY(ShellDeleteFiles(dir.filePath("gone-for-good.zip"), false, false, false));
    QVERIFY(!QFileInfo::exists(dir.filePath("gone-for-good.zip")));
    // An unchanged trash proves that the permanent delete really bypassed it; the file being gone
    // would not show that.
    QCOMPARE(trashedNames(), trashedBefore);

    QVERIFY(writeFile(dir.filePath("to-trash.zip"), "in the bin"));
    QVERIFY(ShellDeleteFiles(dir.filePath("to-trash.zip"), true, true, true));
    QVERIFY(!QFileInfo::exists(dir.filePath("to-trash.zip")));
    const QString trashed = trashedPath("to-trash.zip");
    QVERIFY2(!trashed.isEmpty(), "the file did not reach the trash in the test home");
    QCOMPARE(readFile(trashed), QByteArray("in the bin"));

    // A link goes, its target stays.
    QVERIFY(writeFile(dir.filePath("target.zip"), "t"));
    QVERIFY(QFile::link(dir.filePath("target.zip"), dir.filePath("link.zip")));
    QVERIFY(ShellDeleteFiles(dir.filePath("link.zip"), false, false, false));
    // isSymLink looks at the link itself, whereas exists follows it to the target.
    QVERIFY(!QFileInfo(dir.filePath("link.zip")).isSymLink());
    QCOMPARE(readFile(dir.filePath("target.zip")), QByteArray("t"));
}

void TestFileUtils::deleteFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!ShellDeleteFolder(dir.filePath("missing"), false, false, false));
    QVERIFY(writeFile(dir.filePath("plain.txt"), "p"));
    QVERIFY(!ShellDeleteFolder(dir.filePath("plain.txt"), false, false, false));
    QVERIFY(QFileInfo::exists(dir.filePath("plain.txt")));
    // An empty path must not be taken for the current folder.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const bool emptyDeleted = ShellDeleteFolder(QString(), false, false, false);
    // The current folder is shared by the whole process, so it is restored before the result is
    // checked. A failing check would otherwise leave later tests inside a temporary folder that is
    // about to be deleted.
    QDir::setCurrent(cwd);
    QVERIFY(!emptyDeleted);
    QVERIFY(QFileInfo::exists(dir.filePath("plain.txt")));

    QVERIFY(writeFile(dir.filePath("extract/a/b/c.txt"), "c"));
    QVERIFY(writeFile(dir.filePath("extract/.hidden"), "h"));
    // A trailing slash is accepted, and hidden files inside do not stop the folder from being
    // removed.
    QVERIFY(ShellDeleteFolder(dir.filePath("extract/"), false, false, false));
    QVERIFY(!QFileInfo::exists(dir.filePath("extract")));

    QVERIFY(writeFile(dir.filePath("old-extract/a/file.txt"), "keep a copy"));
    QVERIFY(ShellDeleteFolder(dir.filePath("old-extract"), true, false, true));
    QVERIFY(!QFileInfo::exists(dir.filePath("old-extract")));
    const QString trashed = trashedPath("old-extract");
    QVERIFY2(!trashed.isEmpty(), "the folder did not reach the trash in the test home");
    // The folder must arrive in the trash as a whole, with its inner structure kept, so that it
    // could be brought back.
    QCOMPARE(readFile(trashed + "/a/file.txt"), QByteArray("keep a copy"));
}

void TestFileUtils::deleteFolderLeavesLinkedContent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("precious/data.txt"), "precious"));
    QVERIFY(writeFile(dir.filePath("work/own.txt"), "own"));
    // Deleting has to remove this link as an entry of the folder. Walking through it would empty
    // the folder it points to.
    QVERIFY(QFile::link(dir.filePath("precious"), dir.filePath("work/linked")));
    QVERIFY(ShellDeleteFolder(dir.filePath("work"), false, false, false));
    QVERIFY(!QFileInfo::exists(dir.filePath("work")));
    QCOMPARE(readFile(dir.filePath("precious/data.txt")), QByteArray("precious"));

    // The folder given is itself a link: the link goes, not its target's content.
    QVERIFY(QFile::link(dir.filePath("precious"), dir.filePath("shortcut")));
    QVERIFY(ShellDeleteFolder(dir.filePath("shortcut"), false, false, false));
    QVERIFY(!QFileInfo(dir.filePath("shortcut")).isSymLink());
    QCOMPARE(readFile(dir.filePath("precious/data.txt")), QByteArray("precious"));
}

void TestFileUtils::trashNeverLandsInCurrentFolder()
{
    // With no data folder yet, or a trash that cannot be made, the item must
    // end in the home's trash or stay where it is, never in the current folder.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // This must come before the removal below, which wipes the whole data folder. It makes sure
    // that the folder lies in the test home and not in that of the person running the tests.
    QVERIFY(dataHome.startsWith(TestEnvironment::instance()->homeDir()));
    QVERIFY(QDir(dataHome).removeRecursively());
    QTemporaryDir work;
    QTemporaryDir dir;
    QVERIFY(work.isValid() && dir.isValid());
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));

    QVERIFY(writeFile(dir.filePath("first-trashed.txt"), "1"));
    const bool firstTrashed = ShellDeleteFiles(dir.filePath("first-trashed.txt"), false, false, true);

    QVERIFY(QDir(dataHome).removeRecursively());
    // A plain file under the name of the trash folder keeps that folder from being created, so
    // both deletes below have to fail and leave their items in place.
    QVERIFY(writeFile(dataHome + "/Trash", "a file where the trash should be"));
    QVERIFY(writeFile(dir.filePath("stays.txt"), "2"));
    const bool secondTrashed = ShellDeleteFiles(dir.filePath("stays.txt"), false, false, true);
    QVERIFY(writeFile(dir.filePath("folder/x.txt"), "3"));
    const bool folderTrashed = ShellDeleteFolder(dir.filePath("folder"), false, false, true);

    // The outcomes were stored in variables so that the current folder and the trash are usable
    // again before the first check can return. Later tests still need a working trash.
    QDir::setCurrent(cwd);
    QFile::remove(dataHome + "/Trash");
    QVERIFY(firstTrashed);
    QVERIFY(!QFileInfo::exists(dir.filePath("first-trashed.txt")));
    QVERIFY(!secondTrashed);
    QVERIFY(!folderTrashed);
    QCOMPARE(readFile(dir.filePath("stays.txt")), QByteArray("2"));
    QCOMPARE(readFile(dir.filePath("folder/x.txt")), QByteArray("3"));
    // The current folder was empty at the start, so anything in it now would be an item or a trash
    // folder that landed in the wrong place.
    QCOMPARE(entriesOf(work.path()), QStringList());
}

// The arguments after the two paths end with one flag for keeping the replaced file in the trash
// and one for renaming on a collision. Both are off here, so an existing target is simply
// replaced.
void TestFileUtils::copyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("Tool1.2.zip");
    QVERIFY(!ShellCopyFiles(source, dir.filePath("copy.zip"), false, false, false, false));
    QVERIFY(!QFileInfo::exists(dir.filePath("copy.zip")));

    QVERIFY(writeFile(source, "archive bytes"));
    const QDateTime when(QDate(2019, 1, 2), QTime(3, 4, 5));
    QVERIFY(setModified(source, when));
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(source, mode));

    const QString bak = source + ".bak";
    QVERIFY(ShellCopyFiles(source, bak, false, false, false, false));
    QCOMPARE(readFile(bak), QByteArray("archive bytes"));
    QCOMPARE(QFileInfo(bak).lastModified(), when);
    // Qt also reports the rights of the current user, which were not part of the mode that was
    // set. For the owner the file reads back as 0x6644, and the mask 0x7077 drops that user digit,
    // leaving 0x6044, the value of mode.
    QCOMPARE(int(QFileInfo(bak).permissions() & 0x7077), int(mode));

    // Into an existing folder, under the source's name.
    QVERIFY(QDir().mkdir(dir.filePath("dest")));
    QVERIFY(ShellCopyFiles(source, dir.filePath("dest"), false, false, false, false));
    QCOMPARE(readFile(dir.filePath("dest/Tool1.2.zip")), QByteArray("archive bytes"));

    // Replacing leaves nothing else behind.
    QVERIFY(writeFile(source, "newer bytes"));
    QVERIFY(ShellCopyFiles(source, bak, false, false, false, false));
    QCOMPARE(readFile(bak), QByteArray("newer bytes"));
    QCOMPARE(entriesOf(dir.path()), (QStringList{"Tool1.2.zip", "Tool1.2.zip.bak", "dest"}));

    // Failures change nothing.
    QVERIFY(!ShellCopyFiles(source, dir.filePath("no/such/folder/x.zip"), false, false, false, false));
    // Copying a file onto itself is refused when renaming is off. Opening the target for writing
    // would otherwise destroy the source.
    QVERIFY(!ShellCopyFiles(source, source, false, false, false, false));
    QCOMPARE(readFile(source), QByteArray("newer bytes"));
    QVERIFY(!ShellCopyFiles(dir.filePath("dest"), dir.filePath("dest2"), false, false, false, false));
    QVERIFY(!ShellCopyFiles(source, QString(), false, false, false, false));
    // The same list as before shows that the failed copies left no temporary file, no "dest2" and
    // no part of the missing folder path.
    QCOMPARE(entriesOf(dir.path()), (QStringList{"Tool1.2.zip", "Tool1.2.zip.bak", "dest"}));
}

// With the last flag set, an existing target is kept and the copy gets the first free number,
// starting at 2. The number goes before the extension, or at the end of a name without one.
void TestFileUtils::copyCollisions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("src/report.txt"), "new"));
    QVERIFY(writeFile(dir.filePath("src/README"), "readme"));
    QVERIFY(writeFile(dir.filePath("dst/report.txt"), "old"));
    QVERIFY(writeFile(dir.filePath("dst/README"), "old readme"));

    const QString dst = dir.filePath("dst");
    QVERIFY(ShellCopyFiles(dir.filePath("src/report.txt"), dst, false, false, false, true));
    // The target may be given as a folder or as a full file name, and both collide in the same
    // way. The first copy took " (2)", so this one gets " (3)".
    QVERIFY(ShellCopyFiles(dir.filePath("src/report.txt"), dst + "/report.txt", false, false, false, true));
    QVERIFY(ShellCopyFiles(dir.filePath("src/README"), dst, false, false, false, true));
    QCOMPARE(readFile(dst + "/report.txt"), QByteArray("old"));
    QCOMPARE(readFile(dst + "/report (2).txt"), QByteArray("new"));
    QCOMPARE(readFile(dst + "/report (3).txt"), QByteArray("new"));
    QCOMPARE(readFile(dst + "/README (2)"), QByteArray("readme"));
    // A space sorts before a dot, which is why the numbered reports come ahead of "report.txt".
    QCOMPARE(entriesOf(dst), (QStringList{"README", "README (2)", "report (2).txt", "report (3).txt", "report.txt"}));

    // A copy onto itself with renaming makes a second file.
    QVERIFY(ShellCopyFiles(dst + "/README", dst + "/README", false, false, false, true));
    QCOMPARE(readFile(dst + "/README (3)"), QByteArray("old readme"));
    // Without a collision the name is kept.
    QVERIFY(ShellCopyFiles(dir.filePath("src/README"), dst + "/fresh", false, false, false, true));
    QCOMPARE(readFile(dst + "/fresh"), QByteArray("readme"));
}

void TestFileUtils::copyReplacesWithoutTornTarget()
{
    // Someone reading the ".bak" while it is being replaced sees either the
    // old or the new archive, never a part of one.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The two archives differ in every byte and in length, 3 MiB against 2 MiB, so a mixture, a
    // shortened file or an empty read equals neither of them and is counted as torn.
    const QByteArray first(3 << 20, 'A');
    const QByteArray second(2 << 20, 'B');
    QVERIFY(writeFile(dir.filePath("first.zip"), first));
    QVERIFY(writeFile(dir.filePath("second.zip"), second));
    const QString target = dir.filePath("archive.zip.bak");
    // The target has to exist before the reader starts, or its first reads would count as torn.
    QVERIFY(ShellCopyFiles(dir.filePath("first.zip"), target, false, false, false, false));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done) {
            const QByteArray seen = readFile(target);
            if (seen != first && seen != second)
                ++torn;
            ++reads;
        }
    });
    bool allCopied = true;
    for (int round = 0; round < 30; ++round) {
        const QString from = dir.filePath(round % 2 ? "first.zip" : "second.zip");
        // The copy stands to the left of the operator so that it still runs after an earlier
        // failure; the other way round, the remaining rounds would be skipped.
        allCopied = ShellCopyFiles(from, target, false, false, false, false) && allCopied;
    }
    done = true;
    // The thread is joined before any check, because a failing check returns, and destroying a
    // thread that is still joinable ends the whole program. It also uses the local variables by
    // reference.
    reader.join();
    QVERIFY(allCopied);
    // Without at least one completed read, a torn count of zero would prove nothing.
    QVERIFY(reads > 0);
    QCOMPARE(torn.load(), 0);
    QCOMPARE(entriesOf(dir.path()), (QStringList{"archive.zip.bak", "first.zip", "second.zip"}));
}

void TestFileUtils::copyRemovesWhatKilledCopiesLeft()
{
    // A copy killed half-way leaves its hidden temporary file beside the
    // target; the next copy to that target removes it, but not the file of
    // a copy that still runs.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("Tool1.0.zip"), "archive"));
    const QString tag = ProcessTag();
    // The tag ends in a dash and the process number. Cutting at the last dash keeps the part
    // before it, so dashes within that part do no harm.
    const QString machine = tag.left(tag.lastIndexOf(u'-'));
    // Both names follow the pattern of target name, tag, random part and ".tmp". Process number
    // 999999999 is beyond what Linux hands out, so its owner counts as dead, while process 1
    // exists as long as the system runs.
    const QString gone = QStringLiteral(".Tool1.0.zip.bak.") + machine + QStringLiteral("-999999999.a1b2c3.tmp");
    const QString running = QStringLiteral(".Tool1.0.zip.bak.") + machine + QStringLiteral("-1.d4e5f6.tmp");
    QVERIFY(writeFile(dir.filePath(gone), "half"));
    QVERIFY(writeFile(dir.filePath(running), "busy"));
    QVERIFY(ShellCopyFiles(dir.filePath("Tool1.0.zip"), dir.filePath("Tool1.0.zip.bak"), false, false, false, false));
    QCOMPARE(entriesOf(dir.path()), (QStringList{running, "Tool1.0.zip", "Tool1.0.zip.bak"}));
}

// With the undo flag set, the replaced file goes to the trash under its own name while the new
// content takes its place.
void TestFileUtils::copyWithUndoTrashesReplaced()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("settings-new.ini"), "new"));
    QVERIFY(writeFile(dir.filePath("undo-target.ini"), "replaced content"));
    QVERIFY(
        ShellCopyFiles(dir.filePath("settings-new.ini"), dir.filePath("undo-target.ini"), false, false, true, false));
    QCOMPARE(readFile(dir.filePath("undo-target.ini")), QByteArray("new"));
    const QString trashed = trashedPath("undo-target.ini");
    QVERIFY(!trashed.isEmpty());
    QCOMPARE(readFile(trashed), QByteArray("replaced content"));
}

void TestFileUtils::moveFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!ShellMoveFiles(dir.filePath("missing.ini"), dir.filePath("x.ini"), false, false, false));

    // The settings move at start-up: into a folder, replacing the file there.
    QVERIFY(writeFile(dir.filePath("app/settings.ini"), "from the program folder"));
    QVERIFY(writeFile(dir.filePath("data/settings.ini"), "older"));
    QVERIFY(ShellMoveFiles(dir.filePath("app/settings.ini"), dir.filePath("data"), false, false, false));
    QVERIFY(!QFileInfo::exists(dir.filePath("app/settings.ini")));
    QCOMPARE(readFile(dir.filePath("data/settings.ini")), QByteArray("from the program folder"));
    // Without the undo flag the replaced file is gone for good. This holds only while no earlier
    // test puts a "settings.ini" into the trash.
    QCOMPARE(trashedPath("settings.ini"), QString());

    // Renaming a file, and a folder.
    QVERIFY(ShellMoveFiles(dir.filePath("data/settings.ini"), dir.filePath("data/renamed.ini"), false, false, false));
    QCOMPARE(readFile(dir.filePath("data/renamed.ini")), QByteArray("from the program folder"));
    QVERIFY(ShellMoveFiles(dir.filePath("data"), dir.filePath("moved"), false, false, false));
    QCOMPARE(readFile(dir.filePath("moved/renamed.ini")), QByteArray("from the program folder"));

    // A folder is not poured into an existing one of the same name, nor onto a file.
    QVERIFY(writeFile(dir.filePath("x/moved/keep.txt"), "keep"));
    // Moving into x would give "x/moved", which already exists. The move is refused instead of
    // merging the two folders, and both keep their files.
    QVERIFY(!ShellMoveFiles(dir.filePath("moved"), dir.filePath("x"), false, false, false));
    QVERIFY(writeFile(dir.filePath("file.txt"), "f"));
    QVERIFY(!ShellMoveFiles(dir.filePath("moved"), dir.filePath("file.txt"), false, false, false));
    QCOMPARE(readFile(dir.filePath("moved/renamed.ini")), QByteArray("from the program folder"));
    QCOMPARE(readFile(dir.filePath("x/moved/keep.txt")), QByteArray("keep"));

    // With undo, the file that is replaced goes to the trash.
    QVERIFY(writeFile(dir.filePath("one.cfg"), "one"));
    QVERIFY(writeFile(dir.filePath("replaced-by-move.cfg"), "two"));
    QVERIFY(ShellMoveFiles(dir.filePath("one.cfg"), dir.filePath("replaced-by-move.cfg"), false, false, true));
    QCOMPARE(readFile(dir.filePath("replaced-by-move.cfg")), QByteArray("one"));
    QCOMPARE(readFile(trashedPath("replaced-by-move.cfg")), QByteArray("two"));

    // Moving a file onto itself changes nothing.
    QVERIFY(!ShellMoveFiles(dir.filePath("file.txt"), dir.filePath("file.txt"), false, false, false));
    QCOMPARE(readFile(dir.filePath("file.txt")), QByteArray("f"));
}

// A plain rename cannot cross file systems, so the file has to be copied and its source removed.
// Content and time stamp must survive that, and the file at the target must be replaced.
void TestFileUtils::moveAcrossFileSystems()
{
    QTemporaryDir here;
    QVERIFY(here.isValid());
    QTemporaryDir there(QStringLiteral("/dev/shm/vellum-move-XXXXXX"));
    if (!there.isValid())
        QSKIP("no second file system (/dev/shm) to move to");
    // The keyword struct is required because stat is also the name of the function called below.
    // The empty braces set all fields to zero.
    struct stat a
    {
    };
    struct stat b
    {
    };
    QCOMPARE(::stat(QFile::encodeName(here.path()).constData(), &a), 0);
    QCOMPARE(::stat(QFile::encodeName(there.path()).constData(), &b), 0);
    // Two folders share a file system when their device numbers are equal. A move between them
    // could be a simple rename and would not test the copying, so the test is skipped.
    if (a.st_dev == b.st_dev)
        QSKIP("/dev/shm is on the same file system here");

    const QDateTime when(QDate(2018, 8, 8), QTime(8, 8, 8));
    QVERIFY(writeFile(here.filePath("settings.ini"), "moved across"));
    QVERIFY(setModified(here.filePath("settings.ini"), when));
    QVERIFY(writeFile(there.filePath("settings.ini"), "old"));
    QVERIFY(ShellMoveFiles(here.filePath("settings.ini"), there.path(), false, false, false));
    QVERIFY(!QFileInfo::exists(here.filePath("settings.ini")));
    QCOMPARE(readFile(there.filePath("settings.ini")), QByteArray("moved across"));
    QCOMPARE(QFileInfo(there.filePath("settings.ini")).lastModified(), when);
    // The only entry is the moved file, so the copying left no temporary file at the target.
    QCOMPARE(entriesOf(there.path()), QStringList{"settings.ini"});

    // Folders cannot be carried across.
    QVERIFY(writeFile(here.filePath("folder/f.txt"), "f"));
    QVERIFY(!ShellMoveFiles(here.filePath("folder"), there.filePath("folder"), false, false, false));
    QCOMPARE(readFile(here.filePath("folder/f.txt")), QByteArray("f"));
}

void TestFileUtils::volumeSerial()
{
    const QRegularExpression eightHex(QStringLiteral("^[0-9A-F]{8}$"));
    const QString root = m_tree.path() + QStringLiteral("/root");
    const QString serial = GetVolumeSerial(root);
    QVERIFY2(eightHex.match(serial).hasMatch(), qPrintable(serial));
    // The same volume gives the same serial, from a file or a folder on it.
    QCOMPARE(GetVolumeSerial(root + "/a.zip"), serial);
    QCOMPARE(GetVolumeSerial(root + "/sub/deeper"), serial);
    // A path that does not exist gives an empty serial; its existing parent folder is not used in
    // its place.
    QCOMPARE(GetVolumeSerial(root + "/no/such/place"), QString());
    QCOMPARE(GetVolumeSerial(QString()), QString());
}

// Unlike GetVolumeSerial, this accepts a path that does not exist yet. An empty path has no place
// to judge and counts as not local.
void TestFileUtils::localDrive()
{
    QVERIFY(IsLocalDrive(m_tree.path()));
    QVERIFY(IsLocalDrive(m_tree.path() + "/root/a.zip"));
    // A folder still to be made is judged by where it would be.
    QVERIFY(IsLocalDrive(m_tree.path() + "/not/yet/made"));
    QVERIFY(IsLocalDrive(QCoreApplication::applicationFilePath()));
    QVERIFY(!IsLocalDrive(QString()));
}

void TestFileUtils::networkTypes_data()
{
#ifdef Q_OS_LINUX
    QTest::addColumn<quint64>("magic");
    QTest::addColumn<QString>("mountType");
    QTest::addColumn<bool>("network");
    QTest::newRow("ext4") << quint64(0xEF53) << "ext4" << false;
    QTest::newRow("tmpfs") << quint64(0x01021994) << "tmpfs" << false;
    QTest::newRow("btrfs") << quint64(0x9123683E) << "btrfs" << false;
    QTest::newRow("nfs") << quint64(0x6969) << "nfs4" << true;
    QTest::newRow("cifs") << quint64(0xFF534D42) << "cifs" << true;
    QTest::newRow("smb2") << quint64(0xFE534D42) << "smb3" << true;
    QTest::newRow("9p") << quint64(0x01021997) << "9p" << true;
    QTest::newRow("afs") << quint64(0x6B414653) << "afs" << true;
    // This row and the next three share one number, so only the mount type can tell them apart.
    // "fuse.sshfs" and "fuse.rclone" count as network, while "fuseblk" and an unknown type count
    // as local.
    QTest::newRow("sshfs") << quint64(0x65735546) << "fuse.sshfs" << true;
    QTest::newRow("rclone") << quint64(0x65735546) << "fuse.rclone" << true;
    QTest::newRow("ntfs via fuse") << quint64(0x65735546) << "fuseblk" << false;
    QTest::newRow("unknown fuse") << quint64(0x65735546) << "" << false;
#endif
}

void TestFileUtils::networkTypes()
{
#ifdef Q_OS_LINUX
    // The columns exist only on Linux, so the condition here has to match the one in
    // networkTypes_data; fetching a column that was never added aborts the test.
    QFETCH(quint64, magic);
    QFETCH(QString, mountType);
    QFETCH(bool, network);
    QCOMPARE(IsNetworkFileSystemType(magic, mountType), network);
#else
    QSKIP("Linux file system types");
#endif
}

// The include that follows is needed because a class with Q_OBJECT is defined in a source file and
// not in a header. Without it the program would not link.
VELLUM_TEST_MAIN(TestFileUtils)
#include "tst_fileutils.moc"
