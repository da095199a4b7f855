/*
 * Keeps typed values in INI files and passes log-on and file type requests on to the desktop
 * services. Root picks the file, Key the section, and Access is tested before a value is read,
 * written or deleted, so these properties must be set before such a call. Each typed writer puts a
 * type prefix before its text and ends in write(); each typed reader goes through read() and
 * accepts only its own prefix. The file is loaded anew on every call, so no values are held in
 * memory between calls.
 */
#include "registry.h"

#include "common/inifile.h"
#include "common/pathutils.h"
#include "common/textutils.h"
#include "platform/autostart.h"
#include "platform/filetypes.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Bits tested in the result of AccessMask(): as_write (0x20006) holds 0x2 but not 0x1, as_read
// (0x20019) holds 0x1 but not 0x2, and as_all holds both.
constexpr quint32 kQueryValue = 0x1;
constexpr quint32 kSetValue = 0x2;

const QString kString = QStringLiteral("sz:");
const QString kDword = QStringLiteral("dword:");
const QString kBinary = QStringLiteral("binary:");

// Indexed by troottype, so the order must stay that of the enum.
const char* const kRootFiles[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                  "HKEY_CURRENT_CONFIG"};

bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// The value name as an INI key: the unnamed (default) value is "@"; a name
// the INI file could not hold is refused.
QString itemKey(const QString& item)
{
    // An empty result is kept for refusal, which is why the unnamed value needs a key of its own.
    if (item.isEmpty())
        return QStringLiteral("@");
    if (item.contains(u'=') || item.startsWith(u';') || item.startsWith(u'[') || holdsLineBreak(item)
        || item.trimmed() != item)
        return QString();
    return item;
}

} // namespace

// A value outside the enum gives 0, which grants neither reading nor writing.
quint32 TOrb_registry::AccessMask(taccesstype access)
{
    switch (access) {
    case as_all: return 0xF003F;
    case as_write: return 0x20006;
    case as_read: return 0x20019;
    case as_query: return 0x1;
    }
    return 0;
}

TOrb_registry::TOrb_registry(QObject* parent, const QString& storeFolder)
    : QObject(parent)
    , m_storeFolder(storeFolder)
{
}

// A folder given to the constructor is used as it is, without "/registry" added: "/tmp/x" with the
// root _HKEY_USERS gives "/tmp/x/HKEY_USERS.ini".
QString TOrb_registry::storeFile() const
{
    const QString folder = m_storeFolder.isEmpty()
        ? GetAppDataFolder(QStringLiteral("Vellum"), QString(), false, true) + QStringLiteral("/registry")
        : m_storeFolder;
    return folder + u'/' + QLatin1String(kRootFiles[m_root]) + QStringLiteral(".ini");
}

// Only the outer backslashes go: "\Software\Demo\" becomes "Software\Demo". Brackets and line
// breaks would break the section's header line, so such a key is refused, as is one made of
// backslashes alone.
QString TOrb_registry::section() const
{
    QString path = m_key;
    while (path.startsWith(u'\\'))
        path.remove(0, 1);
    while (path.endsWith(u'\\'))
        path.chop(1);
    if (path.isEmpty() || path.contains(u'[') || path.contains(u']') || holdsLineBreak(path))
        return QString();
    return path;
}

bool TOrb_registry::write(const QString& item, const QString& stored)
{
    const QString sec = section();
    const QString key = itemKey(item);
    // Values longer than the store reads back are refused, never cut.
    if (!(AccessMask(m_access) & kSetValue) || sec.isEmpty() || key.isEmpty()
        || stored.size() > IniFile::MaxValueLength)
        return false;
    const QString file = storeFile();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    IniFile ini;
    // A file that cannot be loaded is left alone; saving over it would lose the other values it
    // holds.
    if (!ini.load(file))
        return false;
    ini.writeString(sec, key, stored);
    return ini.save();
}

bool TOrb_registry::read(const QString& item, QString& stored, bool& found)
{
    // Set before the checks, so that every early return reports the value as not found.
    found = false;
    const QString sec = section();
    const QString key = itemKey(item);
    if (!(AccessMask(m_access) & kQueryValue) || sec.isEmpty() || key.isEmpty())
        return false;
    IniFile ini;
    if (!ini.load(storeFile()) || !ini.sectionExists(sec))
        return false;
    found = ini.valueExists(sec, key);
    stored = ini.readString(sec, key);
    return true;
}

// Escaping keeps a text with line breaks on the single line an INI value has. The length limit in
// write() counts the prefix and the escaped text, not the plain value.
bool TOrb_registry::WriteString(const QString& item, const QString& value)
{
    return write(item, kString + EscapeOneLine(value));
}

bool TOrb_registry::WriteInt(const QString& item, qint32 value)
{
    return write(item, kDword + QString::number(value));
}

// The eight bytes are stored as hex in a fixed byte order, so the number comes back exactly and on
// any machine: 1.0 is stored as "binary:000000000000f03f".
bool TOrb_registry::WriteFloat(const QString& item, double value)
{
    char bytes[sizeof(double)];
    qToLittleEndian(value, bytes);
    return write(item, kBinary + QString::fromLatin1(QByteArray(bytes, sizeof bytes).toHex()));
}

// Has no type of its own: ReadInt() reads the same item as 1 or 0.
bool TOrb_registry::WriteBool(const QString& item, bool value)
{
    return WriteInt(item, value ? 1 : 0);
}

bool TOrb_registry::ReadString(const QString& item, QString& value)
{
    QString stored;
    bool found = false;
    if (!read(item, stored, found))
        return false;
    if (!found) {
        value.clear();
        return true;
    }
    // A value of another type fails and leaves the caller's string unchanged, while a missing one
    // has cleared it above.
    if (!stored.startsWith(kString))
        return false;
    value = UnescapeOneLine(stored.mid(kString.size()));
    return true;
}

bool TOrb_registry::ReadInt(const QString& item, qint32& value)
{
    QString stored;
    bool found = false;
    if (!read(item, stored, found) || !found || !stored.startsWith(kDword))
        return false;
    bool ok = false;
    // Text that is no number, or one beyond 32 bits, clears ok, and the caller's value then stays
    // as it was.
    const qint32 number = stored.mid(kDword.size()).toInt(&ok);
    if (ok)
        value = number;
    return ok;
}

bool TOrb_registry::ReadFloat(const QString& item, double& value)
{
    QString stored;
    bool found = false;
    if (!read(item, stored, found) || !found || !stored.startsWith(kBinary))
        return false;
    const QByteArray bytes = QByteArray::fromHex(stored.mid(kBinary.size()).toLatin1());
    // fromHex() skips characters that are not hex digits, so damaged text shows up here as a wrong
    // length; only 16 digits give the 8 bytes needed.
    if (bytes.size() != sizeof(double))
        return false;
    value = qFromLittleEndian<double>(bytes.constData());
    return true;
}

bool TOrb_registry::ReadBool(const QString& item, bool& value)
{
    qint32 number = 0;
    if (!ReadInt(item, number))
        return false;
    value = number != 0;
    return true;
}

// Needs only the right to set values, so it works with as_write, which cannot read. A value that
// is not there gives false and the file is not saved.
bool TOrb_registry::DeleteItem(const QString& item)
{
    const QString sec = section();
    const QString key = itemKey(item);
    if (!(AccessMask(m_access) & kSetValue) || sec.isEmpty() || key.isEmpty())
        return false;
    IniFile ini;
    if (!ini.load(storeFile()) || !ini.valueExists(sec, key))
        return false;
    ini.deleteKey(sec, key);
    return ini.save();
}

// Does not look at Access, so it can be true where read() refuses.
bool TOrb_registry::KeyExists()
{
    const QString sec = section();
    IniFile ini;
    return !sec.isEmpty() && ini.load(storeFile()) && ini.sectionExists(sec);
}

bool TOrb_registry::RunOnWinStartupSet(const QString& displayname, const QString& filename)
{
    if (!QFileInfo(filename).isFile())
        return false;
    // The path is made absolute because the working directory at log-on is not the one of this
    // process.
    return Autostart::instance().enable(QFileInfo(filename).absoluteFilePath(), {}, displayname);
}

bool TOrb_registry::RunOnWinStartupDelete(const QString& displayname)
{
    Autostart& autostart = Autostart::instance();
    return autostart.isEnabled(displayname) && autostart.disable(displayname);
}

bool TOrb_registry::RunOnWinStartupExists(const QString& displayname)
{
    return Autostart::instance().isEnabled(displayname);
}

bool TOrb_registry::RegisterFileType(const QString& ExtName, const QString& AppName)
{
    return FileTypes::instance().registerType(ExtName, AppName);
}

bool TOrb_registry::UnRegisterFileType(const QString& ExtName)
{
    return FileTypes::instance().unregisterType(ExtName);
}

bool TOrb_registry::RegisterFileTypeCommand(const QString& fileExtension, const QString& menuItemText,
                                            const QString& target)
{
    return FileTypes::instance().registerCommand(fileExtension, menuItemText, target);
}

// Takes no target: the extension and the menu text are what identify the command.
bool TOrb_registry::UnRegisterFileTypeCommand(const QString& fileExtension, const QString& menuItemText)
{
    return FileTypes::instance().unregisterCommand(fileExtension, menuItemText);
}

QString TOrb_registry::GetExeByExtension(const QString& sExt)
{
    return FileTypes::instance().programFor(sExt);
}
