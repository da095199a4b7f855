#pragma once

// The archive file as libzip sees it when it writes: a zip_source that
// reads the old archive through a large buffer and writes the new one into
// a temporary file beside it (QSaveFile), taking its place only on commit.
// libzip's own file source moves data in 4-8 KiB system calls; here they
// become one per MiB.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QString>

#include <zip.h>

#include <functional>
#include <memory>
#include <vector>

class ZipArchiveFile
{
public:
    explicit ZipArchiveFile(const QString& path);
    ~ZipArchiveFile();
    ZipArchiveFile(const ZipArchiveFile&) = delete;
    ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

    // A source for zip_open_from_source; this object must outlive the archive handle.
    zip_source_t* createSource(bool writable, zip_error_t* error);
    // Told what is written, as it settles (see zipoutputtap.h).
    void setTap(class ZipOutputTap* tap) { m_tap = tap; }
    // Asked right before the new file takes its name; false rolls it back.
    void setBeforeCommit(std::function<bool()> check) { m_beforeCommit = std::move(check); }
    // An entry name whose bytes are not UTF-8 although libzip takes them for
    // UTF-8 (an overlong form such as C0 AF): libzip refuses such a name as
    // code page 437 and flags it as UTF-8 otherwise. Its headers lose the
    // flag as they are written, so it is stored as raw bytes like any other
    // name that is not UTF-8.
    void keepUnflagged(const QByteArray& name) { m_unflagged.insert(name); }
    // The last input/output failure, in words, or empty.
    QString ioError() const { return m_ioError; }

    // libzip's words for an error.
    static QString errorText(zip_error_t* error);
    static QString errorText(int zipErrorCode);

private:
    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t read(char* out, zip_uint64_t length);
    bool flushWrite();
    zip_int64_t failed(int zipError, int systemError, const QString& message);
    zip_int64_t writeFailed(int systemError);
    void watchHeader(const char* data, qint64 length);
    bool unflagHeader();

    QString m_path;
    bool m_writable = false;
    zip_error_t m_error;
    QString m_ioError;

    // reading
    QFile m_in;
    bool m_exists = false;
    qint64 m_fileSize = 0;
    qint64 m_mtime = 0;
    qint64 m_position = 0;
    std::vector<char> m_readBuffer;
    qint64 m_bufferStart = 0; // file offset of the buffer
    qint64 m_bufferLength = 0;

    // writing
    std::unique_ptr<QSaveFile> m_out;
    std::vector<char> m_writeBuffer;
    qint64 m_writeBufferStart = 0;
    qint64 m_writeBufferLength = 0;
    qint64 m_writePosition = 0;
    qint64 m_writeEnd = 0;

    // libzip writes a header's fixed part and then its name, one call each.
    QSet<QByteArray> m_unflagged;
    qint64 m_headerAt = -1; // of the fixed part just written, if its UTF-8 flag is set
    qint64 m_headerEnd = 0;
    int m_headerFlags = 0; // offset of the flags in it
    qint64 m_headerNameLength = 0;

    class ZipOutputTap* m_tap = nullptr;
    bool m_tapOpen = false;
    std::function<bool()> m_beforeCommit;
};
