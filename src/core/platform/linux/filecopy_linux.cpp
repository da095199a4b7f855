#include "platform/filecopy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// What a file system answers when it cannot do the cheaper copy at all;
// the next way is tried then.
bool notOffered(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == EINVAL || error == ENOSYS
        || error == EBADF || error == EPERM;
}

bool readAndWrite(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

} // namespace

bool CopyFileContents(QFileDevice& from, QFileDevice& to)
{
    // Qt's own buffers must not hold anything the descriptors do not.
    if (!to.flush())
        return false;
    const int in = from.handle();
    const int out = to.handle();
    if (in < 0 || out < 0)
        return false;
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    bool copied = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            copied = true;
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Midway a failure is a failure; before the first byte the file
        // system may simply not offer it.
        if (copied || !notOffered(errno))
            return false;
        break;
    }
    return readAndWrite(in, out);
}

bool LinkFile(const QString& existing, const QString& newName)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0;
}
