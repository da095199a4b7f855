#pragma once

// Entry names and masks: what may be written where, and what is left out.

#include <QString>
#include <QStringList>

// Turns a stored entry name into a relative path below the target folder
// ("a/b/c.txt", "/" separated, no "." or empty parts). Returns false with a
// reason when the name is absolute, carries a drive, climbs with "..", or
// holds a NUL or another control character. A name that reduces to nothing gives true and an
// empty path (callers decide whether that is acceptable).
bool SafeEntryPath(const QString& stored, QString& relative, QString& reason);

// The last part of a stored name, for extraction without folder names:
// empty, "." and ".." are refused.
bool SafeEntryBareName(const QString& stored, QString& bare, QString& reason);

// Wildcard masks as the archive component takes them: "|"-separated. A mask
// matches files only: without a path separator it matches the file name in
// any folder; with one ("/" or "\\") the path relative to the root. A mask
// ending in a separator names folders instead ("node_modules/" at any
// depth, "src/gen/" that one), which are then left out whole. Case is ignored.
class ZipMaskList
{
public:
    ZipMaskList() = default;
    explicit ZipMaskList(const QString& barSeparated);

    bool isEmpty() const { return m_nameMasks.isEmpty() && m_pathMasks.isEmpty() && !hasFolderMasks(); }
    bool hasFolderMasks() const { return !m_folderNameMasks.isEmpty() || !m_folderPathMasks.isEmpty(); }
    // True when every file name matches ("*.*" or "*").
    bool matchesAll() const { return m_all; }
    // A file; relativePath is "/" separated, name is its last part.
    bool matches(const QString& relativePath, const QString& name) const;
    // A folder, by the masks that end in a separator.
    bool matchesFolder(const QString& relativePath, const QString& name) const;

private:
    QStringList m_nameMasks;
    QStringList m_pathMasks;
    QStringList m_folderNameMasks;
    QStringList m_folderPathMasks;
    bool m_all = false;
};

// The extensions stored without compression.
bool IsStoredExtension(const QString& fileName);
