/*
 * Answers libzip's source commands for one archive path, reading the old file through one buffer
 * and writing the new one through another into a QSaveFile. Requests enter through the static
 * callback and are handled by the switch in command. Reading and writing keep separate files and
 * positions, so the old archive stays readable while the new one grows. A write starts with
 * BEGIN_WRITE, passes through writes and seeks, and ends in COMMIT_WRITE or ROLLBACK_WRITE.
 * Failures are left in m_error, which libzip collects with ZIP_SOURCE_ERROR.
 */
#include "common/zip/ziparchivefile.h"

#include "common/zip/zipoutputtap.h"

#include "common/zip/zipformat.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {
// Each buffer is allocated at first use, so an archive that is only read never takes up the write
// buffer.
constexpr size_t kReadBuffer = size_t(1) << 20;
constexpr size_t kWriteBuffer = size_t(1) << 20;
} // namespace

QString ZipArchiveFile::errorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString ZipArchiveFile::errorText(int zipErrorCode)
{
    zip_error_t error;
    zip_error_init_with_code(&error, zipErrorCode);
    // The text belongs to the zip_error_t, so it has to be copied into the QString before
    // zip_error_fini releases it.
    const QString text = errorText(&error);
    zip_error_fini(&error);
    return text;
}

// Size and time are taken once, here, and later STAT, SEEK and READ commands work from them. A
// missing path or a folder leaves m_exists false and the size 0.
ZipArchiveFile::ZipArchiveFile(const QString& path)
    : m_path(path)
{
    zip_error_init(&m_error);
    const QFileInfo info(path);
    m_exists = info.isFile();
    if (m_exists) {
        m_fileSize = info.size();
        m_mtime = info.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch();
    }
}

ZipArchiveFile::~ZipArchiveFile()
{
    // m_tapOpen is true only between begin and finish or abandon, so a tap is abandoned here only
    // if a write was left without commit or rollback.
    if (m_tapOpen)
        m_tap->abandon();
    zip_error_fini(&m_error);
}

zip_source_t* ZipArchiveFile::createSource(bool writable, zip_error_t* error)
{
    // Must be set before the source is created, because libzip asks for the supported commands
    // during creation and the answer depends on it.
    m_writable = writable;
    return zip_source_function_create(&ZipArchiveFile::callback, this, error);
}

zip_int64_t ZipArchiveFile::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    return static_cast<ZipArchiveFile*>(self)->command(data, length, command);
}

// m_error takes the latest failure, while m_ioError keeps the first one, which is the cause when
// others follow. The -1 is what libzip expects from a failed command, so callers return it
// directly.
zip_int64_t ZipArchiveFile::failed(int zipError, int systemError, const QString& message)
{
    zip_error_set(&m_error, zipError, systemError);
    if (m_ioError.isEmpty())
        m_ioError = message;
    return -1;
}

// Copies from the buffer and refills it at the current position as often as needed. With a buffer
// filled from offset 0 and m_position at 1048570, a read of 10 bytes takes 6 from the buffer,
// refills at 1048576 and takes the other 4. At the end of the file it returns what it has,
// possibly 0.
zip_int64_t ZipArchiveFile::read(char* out, zip_uint64_t length)
{
    zip_int64_t done = 0;
    while (done < zip_int64_t(length) && m_position < m_fileSize) {
        const qint64 want = qMin<qint64>(zip_int64_t(length) - done, m_fileSize - m_position);
        // A buffer length of 0 makes this true for every position, which is how the first read and
        // the first read after a commit are forced to go to the file.
        if (m_position < m_bufferStart || m_position >= m_bufferStart + m_bufferLength) {
            if (m_readBuffer.empty())
                m_readBuffer.resize(kReadBuffer);
            if (!m_in.seek(m_position))
                return failed(ZIP_ER_SEEK, EIO, m_in.errorString());
            const qint64 n = m_in.read(m_readBuffer.data(), qint64(m_readBuffer.size()));
            // A read of 0 bytes before m_fileSize means the file has shrunk since its size was
            // taken; without this exit the loop would never end.
            if (n <= 0)
                return n < 0 ? failed(ZIP_ER_READ, EIO, m_in.errorString())
                             : failed(ZIP_ER_EOF, 0, QStringLiteral("the archive is shorter than it was"));
            m_bufferStart = m_position;
            m_bufferLength = n;
        }
        const qint64 n = qMin(want, m_bufferStart + m_bufferLength - m_position);
        std::memcpy(out + done, m_readBuffer.data() + (m_position - m_bufferStart), size_t(n));
        done += n;
        m_position += n;
    }
    return done;
}

// Qt's own words for a failed write are often "Unknown error": the
// system's reason is kept instead (a full disk above all).
zip_int64_t ZipArchiveFile::writeFailed(int systemError)
{
    // Qt can fail without a system error being set, and strerror(0) would describe a success, so
    // EIO stands in.
    const int error = systemError ? systemError : EIO;
    return failed(ZIP_ER_WRITE, error, QString::fromLocal8Bit(std::strerror(error)));
}

// Writes the buffer at the offset it was filled for, which need not be where the file stands after
// libzip has gone back. On failure the buffer keeps its length and the caller has to give up the
// command.
bool ZipArchiveFile::flushWrite()
{
    if (m_writeBufferLength == 0)
        return true;
    // Cleared so that an error left by some earlier call is not reported as the reason for this
    // one.
    errno = 0;
    if (!m_out->seek(m_writeBufferStart)
        || m_out->write(m_writeBuffer.data(), m_writeBufferLength) != m_writeBufferLength) {
        writeFailed(errno);
        return false;
    }
    m_writeBufferLength = 0;
    return true;
}

// Recognises a local or central header by its exact length and signature, and remembers where it
// lies only if its UTF-8 flag is set. It runs after the name check in ZIP_SOURCE_WRITE, since it
// forgets the previous header first.
void ZipArchiveFile::watchHeader(const char* data, qint64 length)
{
    // A remembered header counts for the very next write only; any other write in between drops
    // it.
    m_headerAt = -1;
    const auto u16 = [data](int at) { return quint16(quint8(data[at]) | quint8(data[at + 1]) << 8); };
    const auto u32 = [&u16](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    if (length == ZipFormat::Local::FixedSize && u32(0) == ZipFormat::Local::Signature) {
        m_headerFlags = ZipFormat::Local::Flags;
        m_headerNameLength = u16(ZipFormat::Local::NameLength);
    } else if (length == ZipFormat::Central::FixedSize && u32(0) == ZipFormat::Central::Signature) {
        m_headerFlags = ZipFormat::Central::Flags;
        m_headerNameLength = u16(ZipFormat::Central::NameLength);
    } else {
        return;
    }
    if (u16(m_headerFlags) & ZipFormat::Flag::Utf8) {
        m_headerAt = m_writePosition;
        m_headerEnd = m_writePosition + length;
    }
}

// The header's fixed part was the write just before: it is still in the buffer.
bool ZipArchiveFile::unflagHeader()
{
    // The flags are stored low byte first and the UTF-8 bit lies in the high one, hence the + 1
    // here and the shift by 8 below.
    const qint64 at = m_headerAt + m_headerFlags + 1; // the flag's byte
    if (at < m_writeBufferStart || at >= m_writeBufferStart + m_writeBufferLength)
        return false;
    m_writeBuffer[size_t(at - m_writeBufferStart)] &= char(~(ZipFormat::Flag::Utf8 >> 8));
    return true;
}

zip_int64_t ZipArchiveFile::command(void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_SUPPORTS: {
        zip_int64_t bits = zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                          ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                          ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
        // Without these commands libzip treats the source as read-only.
        if (m_writable)
            bits |= zip_source_make_command_bitmap(ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                                   ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                                   ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        return bits;
    }
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
        if (!st)
            return -1;
        if (!m_exists) {
            // libzip takes this for "no archive yet" and starts an empty one
            zip_error_set(&m_error, ZIP_ER_READ, ENOENT);
            return -1;
        }
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(m_fileSize);
        st->mtime = time_t(m_mtime);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        // The file may still be open from an earlier round, because CLOSE leaves it so; then only
        // the position is reset.
        if (!m_in.isOpen()) {
            m_in.setFileName(m_path);
            if (!m_in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                return failed(ZIP_ER_OPEN, ENOENT, m_in.errorString());
        }
        m_position = 0;
        return 0;
    case ZIP_SOURCE_READ: return read(static_cast<char*>(data), length);
    // The handle is kept for the next open. COMMIT_WRITE and REMOVE close it themselves before the
    // file at the path changes.
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_SEEK: {
        // libzip's helper applies the seek origin and refuses targets outside 0 to m_fileSize,
        // setting m_error itself.
        const zip_int64_t to =
            zip_source_seek_compute_offset(zip_uint64_t(m_position), zip_uint64_t(m_fileSize), data, length, &m_error);
        if (to < 0)
            return -1;
        m_position = to;
        return 0;
    }
    case ZIP_SOURCE_TELL: return m_position;
    case ZIP_SOURCE_BEGIN_WRITE:
        m_out = std::make_unique<QSaveFile>(m_path);
        if (!m_out->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            // Copied first, because the reset destroys the object that holds the message.
            const QString message = m_out->errorString();
            m_out.reset();
            return failed(ZIP_ER_TMPOPEN, EACCES, message);
        }
        if (m_writeBuffer.empty())
            m_writeBuffer.resize(kWriteBuffer);
        // Everything starts at 0, so nothing of an earlier write that was broken off can be taken
        // for data of this one.
        m_writeBufferStart = m_writeBufferLength = m_writePosition = m_writeEnd = 0;
        if (m_tap) {
            m_tap->begin(int(m_out->handle()));
            m_tapOpen = true;
        }
        return 0;
    case ZIP_SOURCE_WRITE: {
        const char* in = static_cast<const char*>(data);
        const qint64 n = qint64(length);
        // The name has to be checked before watchHeader sees this write, as that would forget the
        // header the name belongs to.
        if (!m_unflagged.isEmpty()) {
            const bool nameOfHeader = m_headerAt >= 0 && m_writePosition == m_headerEnd && n == m_headerNameLength;
            if (nameOfHeader && m_unflagged.contains(QByteArray::fromRawData(in, qsizetype(n))) && !unflagHeader())
                return failed(ZIP_ER_INTERNAL, EIO, QStringLiteral("a header left the buffer before its name"));
            watchHeader(in, n);
        }
        const qint64 bufferEnd = m_writeBufferStart + m_writeBufferLength;
        // The data may append to the buffer or overwrite part of it, but must not leave a gap.
        // With 500 bytes buffered from offset 1000, a short write at 1500 appends, one at 1200
        // overwrites in place, and one at 1600 has to flush first.
        const bool fits = m_writePosition >= m_writeBufferStart && m_writePosition <= bufferEnd
            && m_writePosition + n - m_writeBufferStart <= qint64(m_writeBuffer.size());
        if (!fits) {
            if (!flushWrite())
                return -1;
            m_writeBufferStart = m_writePosition;
        }
        // Data larger than the buffer never fits, so the buffer was flushed just above and the
        // direct write cannot overtake older bytes.
        if (n > qint64(m_writeBuffer.size())) {
            errno = 0;
            if (!m_out->seek(m_writePosition) || m_out->write(in, n) != n)
                return writeFailed(errno);
        } else {
            std::memcpy(m_writeBuffer.data() + (m_writePosition - m_writeBufferStart), in, size_t(n));
            // The maximum keeps the bytes behind an overwrite: 100 bytes written at offset 200 of
            // a 500-byte buffer leave its length at 500.
            m_writeBufferLength = qMax(m_writeBufferLength, m_writePosition + n - m_writeBufferStart);
        }
        m_writePosition += n;
        m_writeEnd = qMax(m_writeEnd, m_writePosition);
        return n;
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(m_writePosition), zip_uint64_t(m_writeEnd),
                                                              data, length, &m_error);
        if (to < 0)
            return -1;
        // Only the position moves; buffered bytes stay where they are. The tap is therefore told
        // of nothing beyond the buffer's start while it holds data: with 500 bytes buffered from
        // 1000, a return to 1500 settles 1000.
        m_writePosition = to;
        // libzip goes back only to finish the header of the entry it just
        // wrote, and then returns to the end: from there on everything
        // before the end stays, as far as it reached the file.
        if (m_tapOpen && to == m_writeEnd)
            m_tap->settled(m_writeBufferLength > 0 ? qMin(to, m_writeBufferStart) : to);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return m_writePosition;
    // The order matters: the last bytes reach the file, the tap finishes with the final length,
    // the check is asked, the old file is closed and only then is the new one renamed over it.
    case ZIP_SOURCE_COMMIT_WRITE: {
        if (!flushWrite())
            return -1;
        if (m_tapOpen) {
            // Cleared before finish, so that a rollback after a failure does not abandon a tap
            // that has already ended.
            m_tapOpen = false;
            QString error;
            const bool sent = m_tap->finish(m_writeEnd, error);
            if (!sent || !m_tap->keepsLocalCopy()) {
                // Sent on: the local file was only the way there, worth no flush to the disk.
                m_out->cancelWriting();
                m_out.reset();
                if (!sent)
                    return failed(ZIP_ER_WRITE, EIO, error);
                m_in.close();
                m_exists = false;
                return 0;
            }
        }
        // Reached only when the new file is to stay here. A refusal drops the temporary file and
        // leaves the old archive untouched.
        if (m_beforeCommit && !m_beforeCommit()) {
            m_out->cancelWriting();
            m_out.reset();
            return failed(ZIP_ER_WRITE, EPERM, QStringLiteral("refused"));
        }
        // the old file is read no more: let the new one take its place
        m_in.close();
        // The buffer still holds bytes of the old file, which a later read would otherwise hand
        // out as the new archive's.
        m_bufferLength = 0;
        errno = 0;
        if (!m_out->commit()) {
            // Taken at once, since the calls that follow may change errno. If it is 0, Qt's own
            // message is the only reason there is.
            const int error = errno;
            const QString message = m_out->errorString();
            m_out.reset();
            return error ? writeFailed(error) : failed(ZIP_ER_RENAME, EIO, message);
        }
        m_out.reset();
        const QFileInfo info(m_path);
        m_exists = true;
        m_fileSize = info.size();
        return 0;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE:
        if (m_tapOpen) {
            m_tapOpen = false;
            m_tap->abandon();
        }
        // There is no output file if BEGIN_WRITE failed or a commit already let go of it.
        if (m_out)
            m_out->cancelWriting();
        m_out.reset(); // an uncommitted QSaveFile removes its temporary file
        m_writeBufferLength = 0;
        return 0;
    case ZIP_SOURCE_REMOVE:
        m_in.close();
        // A file that was not there counts as removed.
        if (m_exists && !QFile::remove(m_path))
            return failed(ZIP_ER_REMOVE, EACCES, QStringLiteral("cannot remove the archive"));
        m_exists = false;
        return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&m_error, data, length);
    // The object belongs to whoever created it, so libzip's release of the source frees nothing
    // here.
    case ZIP_SOURCE_FREE: return 0;
    default: zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}
