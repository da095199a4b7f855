#pragma once

// Entry names and masks: what may be written where, and what is left out.

#include <QString>
#include <QStringList>

// Turns a stored entry name into a relative path below the target folder
// ("a/b/c.txt", "/" separated, no "." or empty parts). Returns false with a
// reason when the name is absolute, carries a drive, climbs with "..", or
// holds a NUL character. A name that reduces to nothing gives true and an
// empty path (callers decide whether that is acceptable).
bool SafeEntryPath(const QString& stored, QString& relative, QString& reason);

// The last part of a stored name, for extraction without folder names:
// empty, "." and ".." are refused.
bool SafeEntryBareName(const QString& stored, QString& bare, QString& reason);

// Wildcard masks as the archive component takes them: "|"-separated. A mask
// without a path separator matches the file name in any folder; one with a
// separator ("/" or "\") matches the path relative to the root. Case is ignored.
class ZipMaskList
{
public:
    ZipMaskList() = default;
    explicit ZipMaskList(const QString& barSeparated);

    bool isEmpty() const { return m_nameMasks.isEmpty() && m_pathMasks.isEmpty(); }
    // True when every name matches ("*.*" or "*").
    bool matchesAll() const { return m_all; }
    // relativePath is "/" separated; name is its last part.
    bool matches(const QString& relativePath, const QString& name) const;

private:
    QStringList m_nameMasks;
    QStringList m_pathMasks;
    bool m_all = false;
};

// The extensions stored without compression.
bool IsStoredExtension(const QString& fileName);
