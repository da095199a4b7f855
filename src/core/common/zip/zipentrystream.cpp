/*
 * Hands out one archive entry as a stream that the caller pulls from. open() must come first: it
 * builds the reader over the directory and limits kept in this object and finds the entry, and
 * read() then passes each request on to that reader. A failure in either is kept as a result with
 * its message.
 */
#include "common/zip/zipentrystream.h"

#include "common/utf8bytes.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipentryreader.h"

#include <QDir>

#include <utility>

ZipEntryStream::ZipEntryStream(const QString& archivePath, ZipCentralDirectory dir, QVector<quint64> limits, int index)
    : m_dir(std::move(dir))
    , m_limits(std::move(limits))
    , m_path(archivePath)
    , m_index(index)
{
}

// Defined here because the header only declares ZipEntryReader, and unique_ptr needs the complete
// type to delete it.
ZipEntryStream::~ZipEntryStream() = default;

int ZipEntryStream::open()
{
    // The reader keeps references to the directory and the limits, which live here.
    m_reader = std::make_unique<ZipEntryReader>(m_path, m_dir, m_limits);
    QString reason;
    if (!m_reader->open(reason)) {
        m_result = ZipErrOpen;
        m_error = QStringLiteral("Cannot open archive \"%1\": %2.").arg(QDir::toNativeSeparators(m_path), reason);
        return m_result;
    }
    m_result = m_reader->begin(m_index, reason);
    if (m_result != ZipOk)
        failed(reason);
    return m_result;
}

void ZipEntryStream::failed(const QString& reason)
{
    m_error = QStringLiteral("Cannot extract \"%1\": %2.").arg(PrintableText(m_dir.entries[m_index].name), reason);
}

qint64 ZipEntryStream::size() const
{
    return qint64(m_dir.entries[m_index].size);
}

qint64 ZipEntryStream::read(char* data, qint64 maxSize)
{
    // Once failed, the reader is not asked again.
    if (m_result != ZipOk)
        return -1;
    int code = ZipOk;
    QString reason;
    const qint64 n = m_reader->pull(data, maxSize, code, reason);
    if (n < 0) {
        m_result = code;
        failed(reason);
    }
    return n;
}
