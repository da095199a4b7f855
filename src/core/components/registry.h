#pragma once

// Typed values under a key, and the desktop registrations that go with a
// program: starting at log-on and file types.
//
// The values live in a store of the program's own: one INI file per root
// in the data folder ("registry/HKEY_CURRENT_USER.ini"), one section per
// key path, each value with its type ("sz:", "dword:", "binary:"). The
// access rights are those of the key masks: reading needs the right to
// query values, writing and deleting the right to set them. Reads of a
// missing or mistyped number fail (false) instead of raising.
//
// Starting at log-on is the desktop's autostart entry named after the
// display name (the same implementation as the Settings switch); the file
// types are shared-mime-info packages and desktop entries in the user's
// data folder (platform/filetypes.h).

#include <QObject>
#include <QString>

class IniFile;

class TOrb_registry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(troottype Root READ Root WRITE SetRoot)
    Q_PROPERTY(QString Key READ Key WRITE SetKey)
    Q_PROPERTY(taccesstype Access READ Access WRITE SetAccess)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    enum troottype { _HKEY_CLASSES_ROOT, _HKEY_CURRENT_USER, _HKEY_LOCAL_MACHINE, _HKEY_USERS, _HKEY_CURRENT_CONFIG };
    Q_ENUM(troottype)
    enum taccesstype { as_all, as_write, as_read, as_query };
    Q_ENUM(taccesstype)

    // The key masks the access types stand for.
    static quint32 AccessMask(taccesstype access);

    // `storeFolder` holds the value files; empty: "registry" in the data folder.
    explicit TOrb_registry(QObject* parent = nullptr, const QString& storeFolder = QString());

    troottype Root() const { return m_root; }
    void SetRoot(troottype value) { m_root = value; }
    QString Key() const { return m_key; }
    void SetKey(const QString& value) { m_key = value; }
    taccesstype Access() const { return m_access; }
    void SetAccess(taccesstype value) { m_access = value; }
    QString Version() const { return QStringLiteral("1.0"); }

    // Starting at log-on, independent of Root, Key and Access.
    bool RunOnWinStartupSet(const QString& displayname, const QString& filename);
    bool RunOnWinStartupDelete(const QString& displayname);
    bool RunOnWinStartupExists(const QString& displayname);

    // Values of Key under Root; true when the key could be opened (writes
    // create it, reads and deletions do not) and the value was of its type.
    bool WriteString(const QString& item, const QString& value);
    bool WriteInt(const QString& item, qint32 value);
    bool WriteFloat(const QString& item, double value);
    bool WriteBool(const QString& item, bool value);
    // A missing string reads as empty.
    bool ReadString(const QString& item, QString& value);
    bool ReadInt(const QString& item, qint32& value);
    bool ReadFloat(const QString& item, double& value);
    bool ReadBool(const QString& item, bool& value);
    bool DeleteItem(const QString& item);
    bool KeyExists();

    // File types; the extension without its dot, except for GetExeByExtension.
    bool RegisterFileType(const QString& ExtName, const QString& AppName);
    // Beyond the classic set: takes back what RegisterFileType wrote.
    bool UnRegisterFileType(const QString& ExtName);
    bool RegisterFileTypeCommand(const QString& fileExtension, const QString& menuItemText, const QString& target);
    bool UnRegisterFileTypeCommand(const QString& fileExtension, const QString& menuItemText);
    QString GetExeByExtension(const QString& sExt);

private:
    QString storeFile() const;
    // The section the key maps to; empty when the key path cannot be one.
    QString section() const;
    bool write(const QString& item, const QString& stored);
    // The stored value of the item: false when the key is missing or
    // access is refused; `found` says whether the value exists.
    bool read(const QString& item, QString& stored, bool& found);

    troottype m_root = _HKEY_CURRENT_USER;
    QString m_key;
    taccesstype m_access = as_all;
    QString m_storeFolder;
};
