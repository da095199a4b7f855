#pragma once

// One entry of an archive read in order as its reader asks for it, from the
// archive straight into the reader's buffer: an upload takes a large entry
// this way without a work file, a thread or a copy in between. Every piece
// is checked as extraction checks the whole entry, and the bytes that
// complete it come only once its CRC-32 and size have passed, so a reader
// never reaches the end of a damaged entry. ZipComponent::OpenEntry makes
// one.

#include "common/zip/zipcentraldir.h"

#include <QString>
#include <QVector>

#include <memory>

class ZipEntryReader;

class ZipEntryStream
{
public:
    ~ZipEntryStream();
    ZipEntryStream(const ZipEntryStream&) = delete;
    ZipEntryStream& operator=(const ZipEntryStream&) = delete;

    // The entry's declared size.
    qint64 size() const;
    // Up to `maxSize` next bytes into `data`; 0 at the end; -1 when the
    // entry cannot be read or proves damaged (result() and errorString()).
    qint64 read(char* data, qint64 maxSize);
    // ZipOk, or the ZipResult of the failure.
    int result() const { return m_result; }
    // The failure as the archive component words it.
    QString errorString() const { return m_error; }

private:
    friend class ZipExtractJob;
    ZipEntryStream(const QString& archivePath, ZipCentralDirectory dir, QVector<quint64> limits, int index);
    // ZipOk once the reader found the entry; else the result, with the message.
    int open();
    void failed(const QString& reason);

    ZipCentralDirectory m_dir;
    QVector<quint64> m_limits;
    QString m_path;
    int m_index;
    std::unique_ptr<ZipEntryReader> m_reader;
    int m_result = 0; // ZipOk
    QString m_error;
};
