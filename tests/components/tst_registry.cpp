// The registry component: typed values in the program's own store, the
// log-on start entries, and file types as the desktop's MIME packages and
// desktop entries. The private XDG folders of the test environment stand
// in for the person's.

#include "components/registry.h"
#include "testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Must name a throw-away folder: the file type tests delete this folder with everything in it
// before they build their own.
QString dataHome()
{
    return qEnvironmentVariable("XDG_DATA_HOME");
}

// Read at each call, like the data folder. Tests put files at fixed names below it and take them
// away again themselves, since init() renews nothing but the store.
QString configHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

// Makes missing parent folders first and replaces an existing file. The result of mkpath is not
// looked at, because a folder that could not be made shows up as a failed open. Callers wrap the
// call in QVERIFY, so a short write stops the test at its set-up.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A file that cannot be opened reads as empty, so a comparison cannot tell a missing file from an
// empty one. Where that matters the tests ask QFileInfo::exists as well.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below `root` with its contents, to compare a tree
// before and after.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> tree;
    // Hidden entries are listed too, so a leftover whose name starts with a dot still makes two
    // snapshots differ.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths relative to the root are the keys, and the map sorts them, so the order of the
        // directory listing does not matter. A folder gets the mark <dir>, which makes an empty
        // folder left behind count as a difference.
        tree.insert(QDir(root).relativeFilePath(path), it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return tree;
}

} // namespace

// Each test drives TOrb_registry and then checks the files behind it. Tests of values give the
// component m_store as its folder and look at one .ini file per root there. Tests of log-on
// entries and file types build it without a folder and look below the XDG folders, which outlive a
// test, so those tests clear what they use before or after.
class TestRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void missingAndMistypedValues();
    void accessRights_data();
    void accessRights();
    void keysAndRoots();
    void startAtLogOn();
    void startAtLogOnRefusals();
    void fileTypeComesAndGoes_data();
    void fileTypeComesAndGoes();
    void unreadableDefaultsAreLeftAlone();
    void exeOfAQuotedCommand();

private:
    // Holds the value store of the running test; replacing the pointer deletes the folder of the
    // test before it.
    std::unique_ptr<QTemporaryDir> m_store;
};

// Qt Test calls this before each test function and each data row, so no row sees a value that
// another row wrote.
void TestRegistry::init()
{
    m_store = std::make_unique<QTemporaryDir>();
}

void TestRegistry::valuesRoundTrip_data()
{
    // One QVariant column serves all types: the type held in the variant later picks the Write and
    // Read method, so a row must hold exactly QString, qint32, double or bool.
    QTest::addColumn<QVariant>("value");
    QTest::newRow("string") << QVariant(QStringLiteral("C:\\Program Files\\Vellum"));
    QTest::newRow("empty string") << QVariant(QString());
    // Holds real line breaks as well as a backslash followed by the letter n. Both must come back
    // as they were, so the store has to escape the backslash itself and not just the break.
    QTest::newRow("string over lines") << QVariant(QStringLiteral("one\r\ntwo\\nnot a break\n"));
    // The leading tab would be lost if the reader trimmed white space after the equals sign; the
    // last two characters are a backslash and a t, not a tab.
    QTest::newRow("string with tabs") << QVariant(QStringLiteral("\tcolumn\tcolumn\\t"));
    // Quotes, brackets, an equals sign and a semicolon all have a meaning in an .ini file, and the
    // last letter is outside ASCII.
    QTest::newRow("string in quotes") << QVariant(QStringLiteral("\"quoted\" = [x]; ü"));
    QTest::newRow("int") << QVariant(qint32(42));
    QTest::newRow("negative int") << QVariant(std::numeric_limits<qint32>::min());
    QTest::newRow("largest int") << QVariant(std::numeric_limits<qint32>::max());
    QTest::newRow("float") << QVariant(0.1);
    // The negative number nearest to zero that a double can hold; written with too few digits or
    // read without denormals it would become zero.
    QTest::newRow("tiny float") << QVariant(-4.9e-324);
    QTest::newRow("huge float") << QVariant(1.7976931348623157e308);
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
}

// Writes with one component and reads with another, so the value has to pass through the file and
// cannot come from memory.
void TestRegistry::valuesRoundTrip()
{
    QFETCH(QVariant, value);
    {
        TOrb_registry writer(nullptr, m_store->path());
        writer.SetKey(QStringLiteral("Software\\Vellum\\Test"));
        bool ok = false;
        switch (value.typeId()) {
        case QMetaType::QString: ok = writer.WriteString(QStringLiteral("item"), value.toString()); break;
        case QMetaType::Int: ok = writer.WriteInt(QStringLiteral("item"), value.toInt()); break;
        case QMetaType::Double: ok = writer.WriteFloat(QStringLiteral("item"), value.toDouble()); break;
        case QMetaType::Bool: ok = writer.WriteBool(QStringLiteral("item"), value.toBool()); break;
        // A row of a type not listed here fails, where it would otherwise pass without testing
        // anything.
        default: QFAIL("type");
        }
        QVERIFY(ok);
    }
    // A new component reads it back from the file.
    TOrb_registry reader(nullptr, m_store->path());
    // The key differs from the written one in case and in its trailing backslash, and the string
    // row asks for ITEM instead of item: names are found whatever their case.
    reader.SetKey(QStringLiteral("software\\vellum\\test\\"));
    reader.SetAccess(TOrb_registry::as_read);
    switch (value.typeId()) {
    case QMetaType::QString: {
        // Starts with other text so that the empty string row proves the variable was set, not
        // just left empty.
        QString read = QStringLiteral("unchanged");
        QVERIFY(reader.ReadString(QStringLiteral("ITEM"), read));
        QCOMPARE(read, value.toString());
        break;
    }
    case QMetaType::Int: {
        qint32 read = 0;
        QVERIFY(reader.ReadInt(QStringLiteral("item"), read));
        QCOMPARE(read, value.toInt());
        break;
    }
    case QMetaType::Double: {
        double read = 0;
        QVERIFY(reader.ReadFloat(QStringLiteral("item"), read));
        // Compares the bits because QCOMPARE on doubles allows a small relative difference: 0.1
        // and 0.1 + 1e-14 would pass as equal.
        QCOMPARE(std::bit_cast<quint64>(read), std::bit_cast<quint64>(value.toDouble()));
        break;
    }
    case QMetaType::Bool: {
        // Starts as the opposite of the expected value, so a read that reports success without
        // setting it fails.
        bool read = !value.toBool();
        QVERIFY(reader.ReadBool(QStringLiteral("item"), read));
        QCOMPARE(read, value.toBool());
        break;
    }
    default: break;
    }
}

void TestRegistry::missingAndMistypedValues()
{
    TOrb_registry reg(nullptr, m_store->path());
    reg.SetKey(QStringLiteral("Software\\Vellum"));
    QString text = QStringLiteral("unchanged");
    qint32 number = 7;
    double real = 7;
    bool flag = true;

    // No key yet: nothing reads, nothing is created.
    QVERIFY(!reg.KeyExists());
    // Without the key even a string read fails, unlike the read of a missing value in an existing
    // key further down.
    QVERIFY(!reg.ReadString(QStringLiteral("a"), text));
    QVERIFY(!reg.DeleteItem(QStringLiteral("a")));
    // Looking up and deleting must not make the store file as a side effect.
    QVERIFY(!QFileInfo::exists(m_store->filePath(QStringLiteral("HKEY_CURRENT_USER.ini"))));

    QVERIFY(reg.WriteString(QStringLiteral("name"), QStringLiteral("Vellum")));
    QVERIFY(reg.KeyExists());
    // A missing string reads as empty; a missing number is an error.
    QVERIFY(reg.ReadString(QStringLiteral("missing"), text));
    QCOMPARE(text, QString());
    QVERIFY(!reg.ReadInt(QStringLiteral("missing"), number));
    QVERIFY(!reg.ReadFloat(QStringLiteral("missing"), real));
    QVERIFY(!reg.ReadBool(QStringLiteral("missing"), flag));
    // Mistyped reads fail and leave the variable alone.
    QVERIFY(reg.WriteInt(QStringLiteral("count"), 3));
    // The store keeps the type with the value: text is no integer, and the integer 3 is neither a
    // float nor a string.
    QVERIFY(!reg.ReadInt(QStringLiteral("name"), number));
    QVERIFY(!reg.ReadFloat(QStringLiteral("count"), real));
    QVERIFY(!reg.ReadString(QStringLiteral("count"), text));
    QCOMPARE(number, 7);
    QCOMPARE(real, 7.0);
    // Still the empty text from the read of the missing value above, so the refused read of count
    // did not put "3" here.
    QCOMPARE(text, QString());

    // The unnamed value is a value like any other.
    QVERIFY(reg.WriteString(QString(), QStringLiteral("default")));
    QVERIFY(reg.ReadString(QString(), text));
    QCOMPARE(text, QStringLiteral("default"));

    QVERIFY(reg.DeleteItem(QStringLiteral("count")));
    // The second delete reports false, which shows that the first one really took the value away.
    QVERIFY(!reg.DeleteItem(QStringLiteral("count")));
    QVERIFY(!reg.ReadInt(QStringLiteral("count"), number));
    // A string the store could not read back whole is refused, not cut.
    QVERIFY(!reg.WriteString(QStringLiteral("long"), QString(3000, u'x')));
    // Success with empty text is the answer for a missing value, so nothing of the 3000 characters
    // was stored.
    QVERIFY(reg.ReadString(QStringLiteral("long"), text));
    QCOMPARE(text, QString());
}

void TestRegistry::accessRights_data()
{
    // The access kind travels as an int and is cast back in the test, which spares registering the
    // enumeration with Qt's meta types.
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("mayRead");
    QTest::addColumn<bool>("mayWrite");
    QTest::newRow("all") << int(TOrb_registry::as_all) << true << true;
    QTest::newRow("write") << int(TOrb_registry::as_write) << false << true;
    QTest::newRow("read") << int(TOrb_registry::as_read) << true << false;
    QTest::newRow("query") << int(TOrb_registry::as_query) << true << false;
}

void TestRegistry::accessRights()
{
    QFETCH(int, access);
    QFETCH(bool, mayRead);
    QFETCH(bool, mayWrite);

    // A separate component with its default access makes the value, so the one under test never
    // needs a right it is not meant to have.
    TOrb_registry setup(nullptr, m_store->path());
    setup.SetKey(QStringLiteral("Software\\Vellum"));
    QVERIFY(setup.WriteInt(QStringLiteral("n"), 1));
    const QByteArray before = readFile(m_store->filePath(QStringLiteral("HKEY_CURRENT_USER.ini")));

    TOrb_registry reg(nullptr, m_store->path());
    reg.SetKey(QStringLiteral("Software\\Vellum"));
    reg.SetAccess(TOrb_registry::taccesstype(access));
    qint32 n = 0;
    QCOMPARE(reg.ReadInt(QStringLiteral("n"), n), mayRead);
    // The order matters: for the write-only row the value must still exist when DeleteItem is
    // called, as its result is compared with the same right.
    QCOMPARE(reg.WriteInt(QStringLiteral("n"), 2), mayWrite);
    QCOMPARE(reg.DeleteItem(QStringLiteral("n")), mayWrite);
    // Refusing is not enough: in the two rows without write access the file must also be the same
    // byte for byte.
    if (!mayWrite)
        QCOMPARE(readFile(m_store->filePath(QStringLiteral("HKEY_CURRENT_USER.ini"))), before);
    QCOMPARE(TOrb_registry::AccessMask(TOrb_registry::as_read), 0x20019u);
}

void TestRegistry::keysAndRoots()
{
    TOrb_registry reg(nullptr, m_store->path());
    reg.SetKey(QStringLiteral("Software\\Vellum"));
    QVERIFY(reg.WriteString(QStringLiteral("root"), QStringLiteral("user")));
    // Changing the root keeps the key path but moves to another file, so the key just written for
    // the user does not exist here.
    reg.SetRoot(TOrb_registry::_HKEY_LOCAL_MACHINE);
    QVERIFY(!reg.KeyExists());
    QVERIFY(reg.WriteString(QStringLiteral("root"), QStringLiteral("machine")));
    QString text;
    QVERIFY(reg.ReadString(QStringLiteral("root"), text));
    QCOMPARE(text, QStringLiteral("machine"));
    QVERIFY(QFileInfo::exists(m_store->filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini"))));
    reg.SetRoot(TOrb_registry::_HKEY_CURRENT_USER);
    QVERIFY(reg.ReadString(QStringLiteral("root"), text));
    QCOMPARE(text, QStringLiteral("user"));

    // A key or value name the store cannot hold is refused.
    reg.SetKey(QStringLiteral("Software]\r\n[common"));
    QVERIFY(!reg.WriteString(QStringLiteral("x"), QStringLiteral("y")));
    reg.SetKey(QStringLiteral("Software\\Vellum"));
    // The equals sign would end the name early, giving x the value "y=z"; a line break in the name
    // would split the entry in two.
    QVERIFY(!reg.WriteString(QStringLiteral("x=y"), QStringLiteral("z")));
    QVERIFY(!reg.WriteString(QStringLiteral("x\ny"), QStringLiteral("z")));
    reg.SetKey(QString());
    QVERIFY(!reg.WriteString(QStringLiteral("x"), QStringLiteral("y")));
}

void TestRegistry::startAtLogOn()
{
    const QString entry = configHome() + QStringLiteral("/autostart/VellumStart.desktop");
    const QString own = configHome() + QStringLiteral("/autostart/vellum.desktop");
    TOrb_registry reg;
    QVERIFY(!reg.RunOnWinStartupExists(QStringLiteral("VellumStart")));
    // A program that does not exist is not entered.
    QVERIFY(!reg.RunOnWinStartupSet(QStringLiteral("VellumStart"), m_store->filePath(QStringLiteral("missing"))));
    QVERIFY(!QFileInfo::exists(entry));

    // The blank in the folder name makes quotes necessary in the Exec line, which the check below
    // looks for.
    const QString program = m_store->filePath(QStringLiteral("my tools/vellum"));
    QVERIFY(writeFile(program, "#!/bin/sh\n"));
    QVERIFY(reg.RunOnWinStartupSet(QStringLiteral("VellumStart"), program));
    QVERIFY(reg.RunOnWinStartupExists(QStringLiteral("VellumStart")));
    const QByteArray text = readFile(entry);
    QVERIFY2(text.contains(QByteArray("\nExec=\"" + program.toUtf8() + "\"\n")), text.constData());
    QVERIFY(text.contains("\nName=VellumStart\n"));
    // The Settings switch's own entry is another one.
    QVERIFY(!QFileInfo::exists(own));

    QVERIFY(reg.RunOnWinStartupDelete(QStringLiteral("VellumStart")));
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!reg.RunOnWinStartupExists(QStringLiteral("VellumStart")));
    // Deleting an entry that is gone reports false, like DeleteItem for values.
    QVERIFY(!reg.RunOnWinStartupDelete(QStringLiteral("VellumStart")));
}

void TestRegistry::startAtLogOnRefusals()
{
    TOrb_registry reg;
    const QString program = m_store->filePath(QStringLiteral("vellum"));
    QVERIFY(writeFile(program, "#!/bin/sh\n"));
    // A name that would leave the autostart folder.
    QVERIFY(!reg.RunOnWinStartupSet(QStringLiteral("../escape"), program));
    QVERIFY(!QFileInfo::exists(configHome() + QStringLiteral("/escape.desktop")));
    QVERIFY(!reg.RunOnWinStartupExists(QStringLiteral("..")));

    // The autostart folder cannot be written (a file stands in its place).
    const QString folder = configHome() + QStringLiteral("/autostart");
    // The folder has to go first, since a file cannot take the name of an existing folder.
    QDir(folder).removeRecursively();
    QVERIFY(writeFile(folder, "not a folder"));
    QVERIFY(!reg.RunOnWinStartupSet(QStringLiteral("VellumStart"), program));
    QCOMPARE(readFile(folder), QByteArray("not a folder"));
    // Takes the blocking file away so that a later test can have an autostart folder again.
    QVERIFY(QFile::remove(folder));
}

void TestRegistry::fileTypeComesAndGoes_data()
{
    QTest::addColumn<bool>("othersBefore");
    QTest::newRow("empty folders") << false;
    QTest::newRow("with another program's type and default") << true;
}

void TestRegistry::fileTypeComesAndGoes()
{
    QFETCH(bool, othersBefore);
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        QSKIP("shared-mime-info is not installed (scripts/install-deps)");

    // Both rows begin from a known state, because the XDG folders still hold what earlier tests
    // left.
    QDir(dataHome()).removeRecursively();
    QDir().mkpath(dataHome());
    QFile::remove(configHome() + QStringLiteral("/mimeapps.list"));
    if (othersBefore) {
        QVERIFY(writeFile(dataHome() + QStringLiteral("/mime/packages/other.xml"),
                          "<?xml version=\"1.0\"?>\n<mime-info "
                          "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "<mime-type type=\"text/x-other\"><glob pattern=\"*.oth\"/></mime-type>\n</mime-info>\n"));
        // Run before the snapshot, so the tables this tool generates are part of the state that
        // must be restored.
        QCOMPARE(QProcess::execute(QStringLiteral("update-mime-database"), {dataHome() + QStringLiteral("/mime")}), 0);
        QVERIFY(writeFile(dataHome() + QStringLiteral("/applications/other.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=text/x-other;\n"));
        QCOMPARE(QProcess::execute(QStringLiteral("update-desktop-database"),
                                   {dataHome() + QStringLiteral("/applications")}),
                 0);
        QVERIFY(writeFile(configHome() + QStringLiteral("/mimeapps.list"),
                          "[Default Applications]\ntext/x-other=other.desktop;\n\n[Added Associations]\n"
                          "text/plain=other.desktop;\n"));
    }
    // Taken with the other program's files in place; after unregistering, the tree must match this
    // exactly, generated files included.
    const QMap<QString, QByteArray> data = snapshot(dataHome());
    const QByteArray mimeapps = readFile(configHome() + QStringLiteral("/mimeapps.list"));

    TOrb_registry reg;
    QCOMPARE(reg.GetExeByExtension(QStringLiteral(".hrp")), QString());
    const QString program = QStringLiteral("/opt/my apps/vellum");
    // Registers the extension without its dot, while the look-ups pass it with the dot. The blank
    // in the program path checks that the command is not cut at the first space.
    QVERIFY(reg.RegisterFileType(QStringLiteral("hrp"), program));
    QVERIFY(reg.RegisterFileTypeCommand(QStringLiteral("hrp"), QStringLiteral("Open read-only"),
                                        QStringLiteral("/usr/bin/viewer")));
    // The extra command added for the type must not take the place of the main program.
    QCOMPARE(reg.GetExeByExtension(QStringLiteral(".hrp")), program);
    QCOMPARE(reg.GetExeByExtension(QStringLiteral(".HRP")), program);
    QVERIFY(readFile(dataHome() + QStringLiteral("/mime/globs2")).contains("application/x-hrpfile:*.hrp"));
    QVERIFY(readFile(configHome() + QStringLiteral("/mimeapps.list"))
                .contains("application/x-hrpfile=vellum-hrpfile.desktop;"));
    // The other program's type still resolves while ours is registered, so its entries were kept
    // and not replaced.
    if (othersBefore)
        QCOMPARE(reg.GetExeByExtension(QStringLiteral(".oth")), QStringLiteral("other"));

    QVERIFY(reg.UnRegisterFileTypeCommand(QStringLiteral("hrp"), QStringLiteral("Open read-only")));
    QVERIFY(!reg.UnRegisterFileTypeCommand(QStringLiteral("hrp"), QStringLiteral("Open read-only")));
    QVERIFY(reg.UnRegisterFileType(QStringLiteral("hrp")));
    QCOMPARE(reg.GetExeByExtension(QStringLiteral(".hrp")), QString());
    QCOMPARE(snapshot(dataHome()), data);
    QCOMPARE(readFile(configHome() + QStringLiteral("/mimeapps.list")), mimeapps);
}

// The person's list of default applications that cannot be read (here a
// named pipe, which would also stop anything opening it) is not rewritten
// from nothing: the registration says it failed and leaves the list.
void TestRegistry::unreadableDefaultsAreLeftAlone()
{
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        QSKIP("shared-mime-info is not installed (scripts/install-deps)");
    QDir(dataHome()).removeRecursively();
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    const QString list = configHome() + QStringLiteral("/mimeapps.list");
    QFile::remove(list);
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {list}), 0);
    TOrb_registry reg;
    QVERIFY(!reg.RegisterFileType(QStringLiteral("hrp"), QStringLiteral("/opt/vellum")));
    // Exists but is no regular file, so it is still the pipe and was not exchanged for a new list.
    QVERIFY(QFileInfo(list).exists() && !QFileInfo(list).isFile());
    QVERIFY(QFile::remove(list));
    // Takes away what the failed registration may have written before it came to the list. The
    // result is not checked, as there may be nothing to remove.
    reg.UnRegisterFileType(QStringLiteral("hrp"));
}

void TestRegistry::exeOfAQuotedCommand()
{
    // A command whose program is quoted and followed by a quoted argument
    // gives the program alone.
    QDir(dataHome()).removeRecursively();
    // The table is written by hand, so this test needs no update-mime-database and has no reason
    // to skip.
    QVERIFY(writeFile(dataHome() + QStringLiteral("/mime/globs2"), "50:application/x-tool:*.tool\n"));
    // In the file each inner quote stands behind two backslashes. The desktop entry's string rule
    // turns those into one, and the quoting rule of Exec then turns backslash and quote into a
    // plain quote.
    QVERIFY(writeFile(dataHome() + QStringLiteral("/applications/tool.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Tool\n"
                      "Exec=\"/opt/a \\\\\"b\\\\\" c/tool\" \"--open\" %f\nMimeType=application/x-tool;\n"));
    TOrb_registry reg;
    QCOMPARE(reg.GetExeByExtension(QStringLiteral(".tool")), QStringLiteral("/opt/a \"b\" c/tool"));
    QCOMPARE(reg.GetExeByExtension(QStringLiteral(".none")), QString());
    QDir(dataHome()).removeRecursively();
}

VELLUM_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
