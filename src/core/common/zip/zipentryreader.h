#pragma once

// Reads entries' data straight from the archive file. Each entry's local
// header is checked against its central record and against where the next
// record starts; the data is inflated by libdeflate in one call (by zlib in
// pieces for entries too large to hold whole), and its CRC-32 and size are
// checked. One reader per thread; the directory and limits are shared.

#include "common/zip/zipcentraldir.h"
#include "common/zip/zipsource.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class ZipEntryReader
{
public:
    // Gets the plain data in order; false stops the reading (its own failure).
    using Sink = std::function<bool(const char* data, qint64 size)>;

    // `limits` from ZipRecordLimits(dir); both must outlive the reader.
    ZipEntryReader(const QString& archivePath, const ZipCentralDirectory& dir, const QVector<quint64>& limits);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // False with the system's reason when the archive cannot be opened.
    bool open(QString& error);

    // True when read() checks the whole entry before the sink sees it, in
    // one call; larger entries reach the sink in pieces, checked at the end.
    static bool readsWhole(const ZipCentralEntry& entry);

    // Reads entry `index` into the sink. Returns ZipOk, or a ZipResult with
    // the reason (without the entry's name) in `reason`; a sink that stops
    // gives ZipErrWrite with an empty reason.
    int read(int index, const Sink& sink, QString& reason);

    // Entry `index` read as the caller asks for it, straight into the
    // caller's buffer: begin() finds it (ZipOk, or a ZipResult and the
    // reason), pull() gives its next bytes, 0 at its end, -1 when it cannot
    // be read or proves damaged (the result in `code`, with the reason). The
    // bytes that complete the entry come only once its CRC-32 and size have
    // passed, so a caller never reaches the end of a damaged entry.
    int begin(int index, QString& reason);
    qint64 pull(char* data, qint64 maxSize, int& code, QString& reason);

private:
    struct Located
    {
        qint64 dataOffset = 0;
        QByteArray head;           // what was read from the local header on
        qint64 headDataStart = -1; // where the data starts in head, -1 when not in it
    };
    int locate(int index, Located& where, QString& reason);
    int readWhole(const ZipCentralEntry& e, const Located& where, const Sink& sink, QString& reason);
    int readInPieces(const ZipCentralEntry& e, const Located& where, const Sink& sink, QString& reason);
    int readFailed(QString& reason);
    struct Pull;
    qint64 pullFailed(int result, int& code, QString& reason);
    bool refill(int& code, QString& reason);
    qint64 pullStored(char* data, qint64 want, int& code, QString& reason);
    bool leaveStoredBlocks(int& code, QString& reason);
    bool takeStoredHeader(const unsigned char* header);

    QString m_path;
    const ZipCentralDirectory& m_dir;
    const QVector<quint64>& m_limits;
    std::unique_ptr<ZipSource> m_source;
    void* m_decompressor = nullptr;
    std::vector<char> m_input;
    std::vector<char> m_output;
    std::unique_ptr<Pull> m_pull;
    std::vector<ZipSource::Part> m_parts;
};

// Runs work(reader, k) for k = 0 .. count-1 on `threads` threads (this one
// when 1), each with its own reader, while this thread calls poll() about
// every ZipProgressGate::IntervalMs / 2 (after each item when alone). No
// new item is started once stop() says so. False with the reason when the
// archive cannot be opened.
bool ZipReadInParallel(const QString& archivePath, const ZipCentralDirectory& dir, const QVector<quint64>& limits,
                       size_t count, int threads, const std::function<void(ZipEntryReader&, size_t)>& work,
                       const std::function<bool()>& stop, const std::function<void()>& poll, QString& error);
