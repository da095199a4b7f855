#include "common/zip/zipentryreader.h"

#include "common/zip/zipcomponent.h"
#include "common/zip/zipformat.h"
#include "common/zip/zipprogress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using namespace ZipFormat;

// Entries up to this (plain and compressed) are read and inflated whole.
constexpr quint64 kWholeLimit = quint64(32) << 20;
constexpr qint64 kPiece = qint64(1) << 20;
// A stored deflate block's header: its type byte, LEN and NLEN.
constexpr int kStoredHeader = 5;
constexpr quint64 kWindow = quint64(1) << MAX_WBITS;
// Stored blocks read ahead in one read of the archive; the shortest block
// that counts as data that did not shrink, and how many more short ones
// than long ones are borne before zlib takes over.
constexpr int kGuesses = 32;
constexpr quint64 kMinStoredBlock = 4096;
constexpr quint64 kShortBlocksTolerated = 16;
// Read with the local header in one call; longer extra fields cost a second read.
constexpr int kExtraGuess = 64;

QString moreData()
{
    return QStringLiteral("it holds more data than its declared size");
}

QString lessData()
{
    return QStringLiteral("it holds less data than its declared size");
}

QString badCrc()
{
    return QStringLiteral("its data does not match its CRC-32");
}

QString damagedData()
{
    return QStringLiteral("its compressed data is damaged");
}

// A buffer of at least `size` bytes, grown without clearing.
char* room(std::vector<char>& buffer, quint64 size)
{
    // The buffer only grows, so it may be longer than the current entry; callers must use the
    // entry's own size, not the buffer's.
    if (buffer.size() < size)
        buffer.resize(size_t(size));
    return buffer.data();
}

} // namespace

// The state of an entry read with begin() and pull().
struct ZipEntryReader::Pull
{
    int index = -1;
    qint64 offset = 0; // of the next compressed byte not read yet
    quint64 left = 0;  // compressed bytes not read yet
    quint64 produced = 0;
    quint32 crc = 0;
    bool deflated = false;
    bool streamEnded = false;
    bool ended = false; // every byte handed over, and checked
    int failure = ZipOk;
    QString reason;
    z_stream z{};
    // Stored deflate blocks (what a deflater makes of data that does not
    // shrink) are read here straight into the caller's buffer, sparing
    // zlib's copy, until the stream holds a block of another kind.
    bool storedBlocks = false;
    quint64 blockLength = 0; // of the stored block in hand
    quint64 guessLength = 0; // of the last that was not short
    quint64 longBlocks = 0;
    quint64 shortBlocks = 0;
    quint64 blockLeft = 0;
    bool finalBlock = false;
    bool leaveAtHeader = false;
    unsigned char header[kStoredHeader] = {};
    int headerHave = 0; // bytes of the next block's header read, at offset
    // Where the last stored blocks' data lies in the archive: zlib's
    // window when the stream turns to another kind of block.
    std::deque<std::pair<qint64, quint64>> recent;
    quint64 recentBytes = 0;
    unsigned char guessed[kGuesses][kStoredHeader] = {}; // the headers read ahead
    ~Pull()
    {
        if (deflated)
            inflateEnd(&z);
    }
};

ZipEntryReader::ZipEntryReader(const QString& archivePath, const ZipCentralDirectory& dir,
                               const QVector<quint64>& limits)
    : m_path(archivePath)
    , m_dir(dir)
    , m_limits(limits)
{
}

ZipEntryReader::~ZipEntryReader()
{
    if (m_decompressor)
        libdeflate_free_decompressor(static_cast<libdeflate_decompressor*>(m_decompressor));
}

bool ZipEntryReader::open(QString& error)
{
    bool missing = false;
    m_source = OpenZipSource(m_path, error, &missing);
    if (!m_source && missing)
        error = ZipSourceMissingReason();
    return bool(m_source);
}

// Both sizes count, as both buffers would have to be held in memory: 1 MiB of compressed data that
// declares 100 MiB of plain data is read in pieces.
bool ZipEntryReader::readsWhole(const ZipCentralEntry& entry)
{
    return entry.size <= kWholeLimit && entry.compressedSize <= kWholeLimit;
}

int ZipEntryReader::readFailed(QString& reason)
{
    reason = QStringLiteral("the archive cannot be read: %1").arg(m_source->errorString());
    return ZipErrRead;
}

// Finds the entry's data behind its local header, which must agree with
// the central record and leave the data room before the next record.
int ZipEntryReader::locate(int index, Located& where, QString& reason)
{
    const ZipCentralEntry& e = m_dir.entries[index];
    const quint64 limit = m_limits[index];
    if (e.localOffset >= limit) {
        reason = QStringLiteral("its local header is missing");
        return ZipErrCorrupt;
    }
    const quint64 wanted =
        quint64(Local::FixedSize) + e.rawNameLength + kExtraGuess + (readsWhole(e) ? e.compressedSize : 0);
    const qint64 length = qint64(std::min(wanted, limit - e.localOffset));
    where.head.resize(length);
    const qint64 got = m_source->readAt(qint64(e.localOffset), where.head.data(), length);
    if (got < 0)
        return readFailed(reason);
    const char* p = where.head.constData();
    if (got < Local::FixedSize || le32(p) != Local::Signature) {
        reason = QStringLiteral("its local header is missing or damaged");
        return ZipErrCorrupt;
    }
    const quint16 flags = le16(p + Local::Flags);
    const qint64 nameLength = le16(p + Local::NameLength);
    const qint64 headerSize = Local::FixedSize + nameLength + le16(p + Local::ExtraLength);
    if (headerSize > got || !e.hasName(QByteArray::fromRawData(p + Local::FixedSize, nameLength))
        || le16(p + Local::Method) != e.method || (flags & Flag::Encrypted) != (e.flags & Flag::Encrypted)) {
        reason = QStringLiteral("its local header does not match the central directory");
        return ZipErrCorrupt;
    }
    if (!(flags & Flag::DataDescriptor)) {
        const quint32 compressed = le32(p + Local::CompressedSize);
        const quint32 size = le32(p + Local::Size);
        if (le32(p + Local::Crc) != e.crc || (compressed != Zip64Marker && compressed != e.compressedSize)
            || (size != Zip64Marker && size != e.size)) {
            reason = QStringLiteral("its local header does not match the central directory");
            return ZipErrCorrupt;
        }
    }
    where.dataOffset = qint64(e.localOffset) + headerSize;
    // The lengths of the local header count here: they may differ from the central record's.
    if (quint64(where.dataOffset) > limit || e.compressedSize > limit - quint64(where.dataOffset)) {
        reason = QStringLiteral("its data overlaps the next entry");
        return ZipErrCorrupt;
    }
    where.headDataStart = qint64(e.compressedSize) <= got - headerSize ? headerSize : -1;
    return ZipOk;
}

namespace {

int checkReadable(const ZipCentralEntry& e, QString& reason)
{
    if (e.isEncrypted()) {
        reason = QStringLiteral("it needs a password");
        return ZipErrUnsupported;
    }
    if (e.method != Method::Stored && e.method != Method::Deflated) {
        reason = QStringLiteral("it is compressed with method %1, which is not supported").arg(e.method);
        return ZipErrUnsupported;
    }
    if (e.method == Method::Stored && e.compressedSize != e.size) {
        reason = QStringLiteral("its stored and declared sizes differ");
        return ZipErrCorrupt;
    }
    return ZipOk;
}

} // namespace

int ZipEntryReader::read(int index, const Sink& sink, QString& reason)
{
    reason.clear();
    const ZipCentralEntry& e = m_dir.entries[index];
    const int readable = checkReadable(e, reason);
    if (readable != ZipOk)
        return readable;
    Located where;
    const int located = locate(index, where, reason);
    if (located != ZipOk)
        return located;
    return readsWhole(e) ? readWhole(e, where, sink, reason) : readInPieces(e, where, sink, reason);
}

int ZipEntryReader::begin(int index, QString& reason)
{
    reason.clear();
    m_pull.reset();
    const ZipCentralEntry& e = m_dir.entries[index];
    int result = checkReadable(e, reason);
    Located where;
    if (result == ZipOk)
        result = locate(index, where, reason);
    if (result != ZipOk)
        return result;
    auto pull = std::make_unique<Pull>();
    pull->index = index;
    pull->offset = where.dataOffset;
    pull->left = e.compressedSize;
    if (e.method == Method::Deflated) {
        if (inflateInit2(&pull->z, -MAX_WBITS) != Z_OK) {
            reason = QStringLiteral("out of memory");
            return ZipErrRead;
        }
        pull->deflated = true;
        pull->storedBlocks = true;
        room(m_input, kPiece);
    }
    m_pull = std::move(pull);
    return ZipOk;
}

qint64 ZipEntryReader::pullFailed(int result, int& code, QString& reason)
{
    m_pull->failure = code = result;
    m_pull->reason = reason;
    return -1;
}

// The next piece of compressed data for the inflater.
bool ZipEntryReader::refill(int& code, QString& reason)
{
    Pull& p = *m_pull;
    const qint64 n = qint64(std::min<quint64>(p.left, quint64(kPiece)));
    const qint64 got = m_source->readAt(p.offset, m_input.data(), n);
    if (got != n) {
        if (got < 0)
            readFailed(reason);
        else
            reason = QStringLiteral("the archive ends inside its data");
        pullFailed(got < 0 ? ZipErrRead : ZipErrCorrupt, code, reason);
        return false;
    }
    p.offset += n;
    p.left -= quint64(n);
    p.z.next_in = reinterpret_cast<Bytef*>(m_input.data());
    p.z.avail_in = uInt(n);
    return true;
}

qint64 ZipEntryReader::pull(char* data, qint64 maxSize, int& code, QString& reason)
{
    code = ZipOk;
    if (!m_pull) {
        reason = QStringLiteral("it was not opened");
        code = ZipErrArguments;
        return -1;
    }
    Pull& p = *m_pull;
    if (p.failure != ZipOk) {
        code = p.failure;
        reason = p.reason;
        return -1;
    }
    const ZipCentralEntry& e = m_dir.entries[p.index];
    if (p.ended || maxSize <= 0)
        return 0;
    // Never more than the entry declares: what an entry holds beyond that is a fault, not data.
    const qint64 want = qint64(std::min<quint64>({quint64(maxSize), e.size - p.produced, quint64(1) << 30}));
    qint64 got = 0;
    if (!p.deflated) {
        got = want > 0 ? m_source->readAt(p.offset, data, want) : 0;
        if (got != want) {
            if (got < 0)
                readFailed(reason);
            else
                reason = QStringLiteral("the archive ends inside its data");
            return pullFailed(got < 0 ? ZipErrRead : ZipErrCorrupt, code, reason);
        }
        p.offset += got;
    } else {
        if (p.storedBlocks) {
            got = pullStored(data, want, code, reason);
            if (got < 0)
                return -1;
        }
        p.z.next_out = reinterpret_cast<Bytef*>(data + got);
        p.z.avail_out = uInt(want - got);
        // Without input left zlib may still hold output (the rest of a
        // match that did not fit): only a call that gives nothing ends it.
        while (!p.storedBlocks && p.z.avail_out > 0 && !p.streamEnded) {
            if (p.z.avail_in == 0 && p.left > 0 && !refill(code, reason))
                return -1;
            const int r = inflate(&p.z, Z_NO_FLUSH);
            if (r == Z_STREAM_END)
                p.streamEnded = true;
            else if (r == Z_BUF_ERROR && p.z.avail_in == 0 && p.left == 0)
                break;
            else if (r != Z_OK && !(r == Z_BUF_ERROR && p.z.avail_in == 0))
                return pullFailed(ZipErrCorrupt, code, reason = damagedData());
        }
        got = want - qint64(p.z.avail_out);
    }
    p.crc = quint32(libdeflate_crc32(p.crc, data, size_t(got)));
    p.produced += quint64(got);
    if (p.produced < e.size) {
        if (got > 0)
            return got;
        return pullFailed(ZipErrCorrupt, code, reason = p.streamEnded ? lessData() : damagedData());
    }
    // The last bytes are in hand: they go out only when the entry ends here and its CRC matches.
    if (p.storedBlocks && !p.streamEnded) {
        if (p.blockLeft > 0)
            return pullFailed(ZipErrCorrupt, code, reason = moreData());
        // What follows is zlib's to judge (an empty last block, or more data).
        if (!leaveStoredBlocks(code, reason))
            return -1;
    }
    char spare = 0;
    while (p.deflated && !p.streamEnded) {
        if (p.z.avail_in == 0 && p.left > 0 && !refill(code, reason))
            return -1;
        p.z.next_out = reinterpret_cast<Bytef*>(&spare);
        p.z.avail_out = 1;
        const int r = inflate(&p.z, Z_NO_FLUSH);
        if (p.z.avail_out == 0)
            return pullFailed(ZipErrCorrupt, code, reason = moreData());
        if (r == Z_STREAM_END)
            p.streamEnded = true;
        else if ((r == Z_BUF_ERROR && p.z.avail_in == 0 && p.left == 0) || (r != Z_OK && r != Z_BUF_ERROR))
            return pullFailed(ZipErrCorrupt, code, reason = damagedData());
    }
    if (p.crc != e.crc)
        return pullFailed(ZipErrCorrupt, code, reason = badCrc());
    p.ended = true;
    return got;
}

// Stored blocks from where the stream stands, into data, in one read of
// the archive for as many blocks as the buffer holds: the blocks after the
// one in hand are taken to be as long as the last long one (a deflater
// writes its stored blocks at one length), each header read into a place
// of its own, and a header that says otherwise only ends the read's use
// there.
qint64 ZipEntryReader::pullStored(char* data, qint64 want, int& code, QString& reason)
{
    Pull& p = *m_pull;
    qint64 got = 0;
    while (got < want && p.storedBlocks && !p.streamEnded) {
        if (p.blockLeft == 0) {
            if (p.finalBlock) {
                p.streamEnded = true;
                break;
            }
            // An empty last block of another kind is two bytes.
            const int have = int(std::min<quint64>(kStoredHeader, p.left));
            if (have == 0)
                return pullFailed(ZipErrCorrupt, code, reason = damagedData());
            if (p.headerHave < have) {
                const qint64 n =
                    m_source->readAt(p.offset + p.headerHave, p.header + p.headerHave, have - p.headerHave);
                if (n < 0)
                    return pullFailed(readFailed(reason), code, reason);
                if (n != have - p.headerHave)
                    return pullFailed(ZipErrCorrupt, code, reason = damagedData());
                p.headerHave = have;
            }
            if (p.leaveAtHeader || ((p.header[0] >> 1) & 3) != 0) {
                if (!leaveStoredBlocks(code, reason))
                    return -1;
                break;
            }
            if (have < kStoredHeader || !takeStoredHeader(p.header))
                return pullFailed(ZipErrCorrupt, code, reason = damagedData());
            continue;
        }
        const quint64 length = p.guessLength;
        const qint64 take = qint64(std::min<quint64>(quint64(want - got), p.blockLeft));
        std::vector<ZipSource::Part>& parts = m_parts;
        parts.assign(1, {data + got, take});
        qint64 span = take;
        qint64 room = want - got - take;
        // The blocks taken to follow: their headers' places, their data's length.
        int guesses = 0;
        if (quint64(take) == p.blockLeft && !p.finalBlock && length > 0) {
            while (guesses < kGuesses && room > 0 && quint64(span) + kStoredHeader <= p.left) {
                parts.push_back({p.guessed[guesses], kStoredHeader});
                span += kStoredHeader;
                const qint64 n = qint64(std::min<quint64>({quint64(room), length, p.left - quint64(span)}));
                parts.push_back({data + want - room, n});
                span += n;
                room -= n;
                ++guesses;
                if (quint64(n) < length)
                    break;
            }
        }
        const qint64 n = m_source->readAtParts(p.offset, parts.data(), int(parts.size()));
        if (n != span) {
            if (n < 0)
                return pullFailed(readFailed(reason), code, reason);
            return pullFailed(ZipErrCorrupt, code, reason = QStringLiteral("the archive ends inside its data"));
        }
        p.offset += take;
        p.left -= quint64(take);
        p.blockLeft -= quint64(take);
        got += take;
        for (int g = 0; g < guesses; ++g) {
            const unsigned char* header = p.guessed[g];
            if (p.leaveAtHeader || ((header[0] >> 1) & 3) != 0) {
                // Another kind of block: zlib's from its header on.
                std::memcpy(p.header, header, kStoredHeader);
                p.headerHave = kStoredHeader;
                break;
            }
            if (!takeStoredHeader(header))
                return pullFailed(ZipErrCorrupt, code, reason = damagedData());
            const qint64 read = parts[size_t(2 * g + 2)].size;
            const qint64 used = qint64(std::min<quint64>(quint64(read), p.blockLeft));
            p.offset += used;
            p.left -= quint64(used);
            p.blockLeft -= quint64(used);
            got += used;
            if (p.blockLength != length || p.finalBlock || used < read || p.leaveAtHeader)
                break;
        }
    }
    if (p.storedBlocks && p.blockLeft == 0 && p.finalBlock)
        p.streamEnded = true;
    return got;
}

// The stored block whose header is at the stream's position becomes the
// one in hand; false when the header is damaged or the block runs past
// the entry's data.
bool ZipEntryReader::takeStoredHeader(const unsigned char* header)
{
    Pull& p = *m_pull;
    const quint16 length = quint16(header[1] | header[2] << 8);
    if (quint16(header[3] | header[4] << 8) != quint16(~length))
        return false;
    p.offset += kStoredHeader;
    p.left -= kStoredHeader;
    p.headerHave = 0;
    if (length > p.left)
        return false;
    p.finalBlock = header[0] & 1;
    p.blockLength = p.blockLeft = length;
    // Short blocks are a deflater's flushes or the ends of its pieces; many
    // of them are no data that did not shrink, and zlib reads on.
    if (length >= kMinStoredBlock) {
        p.guessLength = length;
        ++p.longBlocks;
    } else if (++p.shortBlocks > p.longBlocks + kShortBlocksTolerated) {
        p.leaveAtHeader = true;
    }
    p.recent.emplace_back(p.offset, p.blockLeft);
    p.recentBytes += p.blockLeft;
    while (p.recentBytes - p.recent.front().second >= kWindow) {
        p.recentBytes -= p.recent.front().second;
        p.recent.pop_front();
    }
    return true;
}

// Hands the stream to zlib at the block header in hand, with the last
// stored data as its window.
bool ZipEntryReader::leaveStoredBlocks(int& code, QString& reason)
{
    Pull& p = *m_pull;
    p.storedBlocks = false;
    p.headerHave = 0;
    p.z.avail_in = 0;
    std::vector<char> window;
    for (auto block = p.recent.rbegin(); block != p.recent.rend() && window.size() < kWindow; ++block) {
        const quint64 n = std::min<quint64>(block->second, kWindow - window.size());
        std::vector<char> piece(n);
        const qint64 at = block->first + qint64(block->second - n);
        if (n > 0 && m_source->readAt(at, piece.data(), qint64(n)) != qint64(n)) {
            pullFailed(readFailed(reason), code, reason);
            return false;
        }
        window.insert(window.begin(), piece.begin(), piece.end());
    }
    p.recent.clear();
    p.recentBytes = 0;
    if (!window.empty()
        && inflateSetDictionary(&p.z, reinterpret_cast<const Bytef*>(window.data()), uInt(window.size())) != Z_OK) {
        pullFailed(ZipErrCorrupt, code, reason = damagedData());
        return false;
    }
    return true;
}

int ZipEntryReader::readWhole(const ZipCentralEntry& e, const Located& where, const Sink& sink, QString& reason)
{
    const char* in;
    if (where.headDataStart >= 0) {
        in = where.head.constData() + where.headDataStart;
    } else {
        in = room(m_input, e.compressedSize);
        const qint64 got = m_source->readAt(where.dataOffset, m_input.data(), qint64(e.compressedSize));
        if (got < 0)
            return readFailed(reason);
        if (quint64(got) != e.compressedSize) {
            reason = QStringLiteral("the archive ends inside its data");
            return ZipErrCorrupt;
        }
    }
    const char* plain = in;
    if (e.method == Method::Deflated) {
        if (!m_decompressor)
            m_decompressor = libdeflate_alloc_decompressor();
        if (!m_decompressor) {
            reason = QStringLiteral("out of memory");
            return ZipErrRead;
        }
        char* out = room(m_output, e.size);
        size_t produced = 0;
        const libdeflate_result result =
            libdeflate_deflate_decompress(static_cast<libdeflate_decompressor*>(m_decompressor), in,
                                          size_t(e.compressedSize), out, size_t(e.size), &produced);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            reason = moreData();
            return ZipErrCorrupt;
        }
        if (result != LIBDEFLATE_SUCCESS) {
            reason = damagedData();
            return ZipErrCorrupt;
        }
        if (produced != e.size) {
            reason = lessData();
            return ZipErrCorrupt;
        }
        plain = out;
    }
    if (quint32(libdeflate_crc32(0, plain, size_t(e.size))) != e.crc) {
        reason = badCrc();
        return ZipErrCorrupt;
    }
    return sink(plain, qint64(e.size)) ? ZipOk : ZipErrWrite;
}

int ZipEntryReader::readInPieces(const ZipCentralEntry& e, const Located& where, const Sink& sink, QString& reason)
{
    char* in = room(m_input, kPiece);
    char* out = room(m_output, kPiece);
    quint32 crc = 0;
    quint64 produced = 0;
    qint64 offset = where.dataOffset;
    quint64 left = e.compressedSize;
    z_stream z{};
    const bool deflated = e.method == Method::Deflated;
    if (deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        reason = QStringLiteral("out of memory");
        return ZipErrRead;
    }
    struct End
    {
        z_stream& z;
        bool on;
        ~End()
        {
            if (on)
                inflateEnd(&z);
        }
    } end{z, deflated};
    bool streamEnded = !deflated;
    while (left > 0 && (!deflated || !streamEnded)) {
        const qint64 n = qint64(std::min<quint64>(left, quint64(kPiece)));
        const qint64 got = m_source->readAt(offset, in, n);
        if (got < 0)
            return readFailed(reason);
        if (got != n) {
            reason = QStringLiteral("the archive ends inside its data");
            return ZipErrCorrupt;
        }
        offset += n;
        left -= quint64(n);
        if (!deflated) {
            crc = quint32(libdeflate_crc32(crc, in, size_t(n)));
            produced += quint64(n);
            if (!sink(in, n))
                return ZipErrWrite;
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(in);
        z.avail_in = uInt(n);
        for (;;) {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = uInt(kPiece);
            const int r = inflate(&z, Z_NO_FLUSH);
            if (r == Z_BUF_ERROR)
                break; // wants more input
            if (r != Z_OK && r != Z_STREAM_END) {
                reason = damagedData();
                return ZipErrCorrupt;
            }
            const qint64 made = kPiece - qint64(z.avail_out);
            produced += quint64(made);
            if (produced > e.size) {
                reason = moreData();
                return ZipErrCorrupt;
            }
            crc = quint32(libdeflate_crc32(crc, out, size_t(made)));
            if (made > 0 && !sink(out, made))
                return ZipErrWrite;
            streamEnded = r == Z_STREAM_END;
            if (streamEnded || (z.avail_in == 0 && z.avail_out > 0))
                break;
        }
    }
    if (!streamEnded) {
        reason = damagedData();
        return ZipErrCorrupt;
    }
    if (produced != e.size) {
        reason = lessData();
        return ZipErrCorrupt;
    }
    if (crc != e.crc) {
        reason = badCrc();
        return ZipErrCorrupt;
    }
    return ZipOk;
}

// Calls work once for each index below count until stop() returns true. With several threads, work
// and stop run in the workers at the same time and must allow for that, while poll stays on the
// calling thread. The result is false only when a reader could not open the archive; work has to
// record failures of single entries itself.
bool ZipReadInParallel(const QString& archivePath, const ZipCentralDirectory& dir, const QVector<quint64>& limits,
                       size_t count, int threads, const std::function<void(ZipEntryReader&, size_t)>& work,
                       const std::function<bool()>& stop, const std::function<void()>& poll, QString& error)
{
    if (count == 0)
        return true;
    if (threads <= 1) {
        ZipEntryReader reader(archivePath, dir, limits);
        if (!reader.open(error))
            return false;
        for (size_t k = 0; k < count && !stop(); ++k) {
            work(reader, k);
            poll();
        }
        return true;
    }
    std::atomic<size_t> next{0};
    // Set to the full number before any thread starts, so the wait loop cannot end early.
    std::atomic<int> running{threads};
    std::mutex errorLock;
    bool failed = false;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            ZipEntryReader reader(archivePath, dir, limits);
            QString reason;
            // A worker that cannot open the archive takes no index, so the others still work
            // through the entries, but the call as a whole fails.
            if (!reader.open(reason)) {
                std::lock_guard<std::mutex> lock(errorLock);
                failed = true;
                error = reason;
            } else {
                // The atomic increment gives each index to one worker. With three entries and two
                // threads, 0, 1 and 2 are worked on, and the workers leave on drawing 3 and 4.
                for (size_t k = next++; k < count && !stop(); k = next++)
                    work(reader, k);
            }
            --running;
        });
    }
    while (running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ZipProgressGate::IntervalMs / 2));
        poll();
    }
    // A worker lowers the counter before its reader is destroyed, so the join is still needed. It
    // also makes reading failed without the lock correct.
    for (std::thread& t : pool)
        t.join();
    return !failed;
}
