#pragma once

// The archive file as libzip sees it: a zip_source that reads through a
// large buffer and writes the new archive into a temporary file beside the
// old one (QSaveFile), taking its place only on commit. libzip's own file
// source moves data in 4-8 KiB system calls; here they become one per MiB.
//
// A view can stand in for the whole file: some ranges of it followed by
// bytes made here. Opening a large archive makes libzip parse every entry
// of its directory; to take a few entries out, it is shown an archive that
// holds only those.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QVector>

#include <zip.h>

#include <memory>
#include <vector>

class ZipArchiveFile
{
public:
    struct Segment
    {
        qint64 fileOffset = -1; // a range of the file, or -1 for bytes
        qint64 length = 0;
        QByteArray bytes;
    };

    explicit ZipArchiveFile(const QString& path);
    ~ZipArchiveFile();
    ZipArchiveFile(const ZipArchiveFile&) = delete;
    ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

    void setView(const QVector<Segment>& segments);
    // A source for zip_open_from_source; this object must outlive the archive handle.
    zip_source_t* createSource(bool writable, zip_error_t* error);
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

    QString m_path;
    bool m_writable = false;
    zip_error_t m_error;
    QString m_ioError;

    // reading
    QFile m_in;
    bool m_exists = false;
    qint64 m_fileSize = 0;
    qint64 m_mtime = 0;
    QVector<Segment> m_segments;
    QVector<qint64> m_segmentStarts;
    qint64 m_size = 0; // of the view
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
};
