#pragma once

// Files opened by the name the file system holds, for the archive
// component's bulk work: on Linux a name is bytes that need not be UTF-8
// (carried in a QString as utf8bytes.h describes), and every failure comes
// with the system's own reason. Reads and writes go straight to the system,
// without buffering of their own.

#include <QString>

class NativeFile
{
public:
    NativeFile() = default;
    ~NativeFile();
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    bool openRead(const QString& path);
    // Opens for reading only what is a regular file (a link to one
    // included): a pipe or a device is refused without waiting for a
    // writer, and `notRegular` says so.
    bool openRegularRead(const QString& path, bool* notRegular);
    // A new file with the usual permissions; fails when the name is taken
    // by anything, a link included, so nothing is written through a link.
    bool createNew(const QString& path);
    bool isOpen() const { return m_handle >= 0; }
    // The last failure was a create whose name was taken.
    bool nameTaken() const;

    // Reads up to `size` bytes at `offset`; fewer only at the end of the file; -1 on failure.
    qint64 readAt(qint64 offset, void* data, qint64 size);
    // Consecutive bytes at `offset` into each part in turn, in one call to
    // the system where it can; what readAt returns, for their total.
    struct Part
    {
        void* data;
        qint64 size;
    };
    qint64 readAtParts(qint64 offset, const Part* parts, int count);
    // Reads from the current position, as readAt does.
    qint64 read(void* data, qint64 size);
    bool write(const void* data, qint64 size);
    // Copies `size` bytes at `offset` of `source` to the end of what was
    // written here, inside the kernel where the file system allows it.
    bool copyFrom(NativeFile& source, qint64 offset, qint64 size);
    qint64 size();
    bool setModificationTime(qint64 secondsSinceEpoch);
    // Permission bits (octal 7777), as far as the umask allows.
    bool setPermissions(quint32 mode);
    quint32 permissions();
    // Pushes the data to the storage device before a rename makes it count.
    bool flushToStorage();
    // Closing reports failures some file systems keep until then.
    bool close();

    QString errorString() const;
    int handle() const { return m_handle; }

private:
    bool failed();

    int m_handle = -1;
    int m_error = 0;
};

enum class NativePathType { Missing, File, Folder, Link, Other };

// What is at the path, the last part not followed; its modification time
// (seconds since 1970) when asked for.
NativePathType NativeTypeOf(const QString& path, qint64* mtime = nullptr);
// Gives `from` the name `to`, replacing a file (or a link, not its target) there.
bool NativeRename(const QString& from, const QString& to, QString& error);
bool NativeRemove(const QString& path);
// Gives the storage of `size` bytes at `offset` of an open file back to the
// file system, the file keeping its size (reads there give zeros), for a
// file whose front is used up while its end is still being written; false
// where the file system cannot.
bool NativeReleaseRange(int handle, qint64 offset, qint64 size);
bool NativeMakeFolder(const QString& path, QString& error);
bool NativeSetModificationTime(const QString& path, qint64 secondsSinceEpoch);
// The path with every link and "." or ".." resolved; empty when it does not lead anywhere.
QString NativeCanonicalPath(const QString& path);
