/*
 * Does file work through direct Linux system calls, with paths turned into bytes by nativeName
 * just before each call. In the class, an open method stores the descriptor in m_handle, and the
 * reads, writes and metadata calls then work on it. A failing call leaves its errno in m_error,
 * which errorString later puts into words. The open methods don't close a descriptor already held,
 * so close() must come before a second open. The free functions work on paths or a bare handle and
 * keep no state.
 */
#include "platform/nativefile.h"

#include "common/utf8bytes.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

QByteArray nativeName(const QString& path)
{
    return EncodeUtf8Bytes(path);
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

NativeFile::~NativeFile()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

// Must run straight after the failing call, before anything else can change errno. It returns
// false so that callers can write "call succeeded || failed()".
bool NativeFile::failed()
{
    m_error = errno;
    return false;
}

bool NativeFile::openRead(const QString& path)
{
    m_handle = ::open(nativeName(path).constData(), O_RDONLY | O_CLOEXEC);
    return m_handle >= 0 || failed();
}

bool NativeFile::openRegularRead(const QString& path, bool* notRegular)
{
    *notRegular = false;
    // Without O_NONBLOCK the open of a pipe waits for a writer forever.
    m_handle = ::open(nativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_handle < 0)
        return failed();
    struct stat info
    {
    };
    if (::fstat(m_handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Saved first because the close below may overwrite errno.
        const int error = errno;
        *notRegular = S_ISREG(info.st_mode) == 0;
        ::close(m_handle);
        m_handle = -1;
        m_error = *notRegular ? 0 : error;
        return false;
    }
    // O_NONBLOCK was needed only to get through the open; later reads should behave as on a plain
    // descriptor. If the flags can't be read, the file still counts as opened.
    const int flags = ::fcntl(m_handle, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_handle, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

bool NativeFile::createNew(const QString& path)
{
    // O_EXCL makes the check and the creation one step, so two processes can't both create the
    // name.
    m_handle = ::open(nativeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return m_handle >= 0 || failed();
}

bool NativeFile::nameTaken() const
{
    // Success doesn't reset m_error, so ask only right after createNew has returned false.
    return m_error == EEXIST;
}

// Reads until `size` bytes or the end, through `call` (read or pread at an offset).
template <typename Call>
qint64 readFully(char* out, qint64 size, int& error, Call call)
{
    qint64 done = 0;
    while (done < size) {
        // A short read isn't the end. With size 100 and 60 bytes delivered, the next call asks for
        // 40 bytes at out + 60 and gets done = 60, which readAt adds to its offset. Only a result
        // of 0 ends the loop early.
        const ssize_t n = call(out + done, size_t(size - done), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

qint64 NativeFile::readAt(qint64 offset, void* data, qint64 size)
{
    return readFully(static_cast<char*>(data), size, m_error, [this, offset](char* out, size_t n, qint64 done) {
        return ::pread(m_handle, out, n, off_t(offset + done));
    });
}

qint64 NativeFile::readAtParts(qint64 offset, const Part* parts, int count)
{
    // One preadv accepts at most IOV_MAX vectors, so longer lists take several rounds of the outer
    // loop.
    iovec vectors[IOV_MAX];
    qint64 done = 0;
    int first = 0;
    qint64 skip = 0; // of parts[first], read already
    while (first < count) {
        int n = 0;
        for (int i = first; i < count && n < IOV_MAX; ++i, ++n) {
            const qint64 at = i == first ? skip : 0;
            vectors[n] = {static_cast<char*>(parts[i].data) + at, size_t(parts[i].size - at)};
        }
        const ssize_t got = ::preadv(m_handle, vectors, n, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
        // Moves first and skip past what arrived. With parts of 10, 20 and 30 bytes and got = 25,
        // part 0 is used up, 15 bytes remain, and they end inside part 1: first = 1, skip = 15.
        // The next round starts 15 bytes into part 1, at offset + 25.
        for (qint64 left = got; left > 0;) {
            const qint64 rest = parts[first].size - skip;
            if (left < rest) {
                skip += left;
                break;
            }
            left -= rest;
            skip = 0;
            ++first;
        }
    }
    return done;
}

qint64 NativeFile::read(void* data, qint64 size)
{
    return readFully(static_cast<char*>(data), size, m_error,
                     [this](char* out, size_t n, qint64) { return ::read(m_handle, out, n); });
}

bool NativeFile::write(const void* data, qint64 size)
{
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_handle, in, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed();
        }
        in += n;
        size -= n;
    }
    return true;
}

bool NativeFile::copyFrom(NativeFile& source, qint64 offset, qint64 size)
{
    // The kernel advances this itself, while the null output offset makes the copy land at this
    // file's own position and move it.
    loff_t from = offset;
    while (size > 0) {
        const ssize_t n = ::copy_file_range(source.m_handle, &from, m_handle, nullptr, size_t(size), 0);
        if (n > 0) {
            size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            m_error = EIO; // the source ended early
            return false;
        }
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return failed();
        // No copy in the kernel between these two: through a buffer.
        char buffer[1 << 16];
        // from and size already count what the kernel copied, so the buffer carries on exactly
        // there.
        while (size > 0) {
            const qint64 got = source.readAt(from, buffer, qMin<qint64>(size, qint64(sizeof buffer)));
            if (got <= 0) {
                // readAt recorded its error in source, but the caller asks this object.
                m_error = got < 0 ? source.m_error : EIO;
                return false;
            }
            if (!write(buffer, got))
                return false;
            from += got;
            size -= got;
        }
    }
    return true;
}

qint64 NativeFile::size()
{
    struct stat st;
    if (::fstat(m_handle, &st) != 0) {
        failed();
        return -1;
    }
    return qint64(st.st_size);
}

bool NativeFile::setModificationTime(qint64 secondsSinceEpoch)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(secondsSinceEpoch), 0}};
    return ::futimens(m_handle, times) == 0 || failed();
}

bool NativeFile::setPermissions(quint32 mode)
{
    return ::fchmod(m_handle, mode_t(mode & 07777)) == 0 || failed();
}

quint32 NativeFile::permissions()
{
    struct stat st;
    if (::fstat(m_handle, &st) != 0) {
        failed();
        return 0;
    }
    return quint32(st.st_mode & 07777);
}

bool NativeFile::flushToStorage()
{
    // EINVAL and EROFS mean this file can't be synced at all, which is accepted as success.
    return ::fsync(m_handle) == 0 || errno == EINVAL || errno == EROFS || failed();
}

bool NativeFile::close()
{
    if (m_handle < 0)
        return true;
    const int result = ::close(m_handle);
    // Cleared whatever the result: Linux frees the descriptor even when close fails, and a second
    // close could hit a number reused by another file.
    m_handle = -1;
    return result == 0 || errno == EINTR || failed();
}

QString NativeFile::errorString() const
{
    return reason(m_error ? m_error : EIO);
}

NativePathType NativeTypeOf(const QString& path, qint64* mtime)
{
    struct stat st;
    // Any lstat failure counts as Missing, a folder that may not be searched included, and mtime
    // is then left untouched.
    if (::lstat(nativeName(path).constData(), &st) != 0)
        return NativePathType::Missing;
    if (mtime)
        *mtime = qint64(st.st_mtim.tv_sec);
    if (S_ISREG(st.st_mode))
        return NativePathType::File;
    if (S_ISDIR(st.st_mode))
        return NativePathType::Folder;
    if (S_ISLNK(st.st_mode))
        return NativePathType::Link;
    return NativePathType::Other;
}

bool NativeRename(const QString& from, const QString& to, QString& error)
{
    if (::rename(nativeName(from).constData(), nativeName(to).constData()) == 0)
        return true;
    error = reason(errno);
    return false;
}

bool NativeRemove(const QString& path)
{
    return ::unlink(nativeName(path).constData()) == 0;
}

bool NativeReleaseRange(int handle, qint64 offset, qint64 size)
{
    // The kernel accepts PUNCH_HOLE only together with KEEP_SIZE, and rejects a length of zero, so
    // an empty range succeeds without a call.
    return size <= 0
        || ::fallocate(handle, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(size)) == 0;
}

bool NativeMakeFolder(const QString& path, QString& error)
{
    if (::mkdir(nativeName(path).constData(), 0777) == 0)
        return true;
    error = reason(errno);
    return false;
}

bool NativeSetModificationTime(const QString& path, qint64 secondsSinceEpoch)
{
    // UTIME_OMIT leaves the access time as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(secondsSinceEpoch), 0}};
    return ::utimensat(AT_FDCWD, nativeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QString NativeCanonicalPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(nativeName(path).constData(), resolved))
        return QString();
    return DecodeUtf8Bytes(QByteArrayView(resolved));
}
