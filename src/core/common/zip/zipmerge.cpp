#include "common/zip/zipmerge.h"

#include "common/zip/zipformat.h"
#include "platform/nativefile.h"
#include "platform/safefile.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using namespace ZipFormat;

// Progress is reported at least this often while a long run is copied.
constexpr qint64 kCopyPiece = qint64(8) << 20;
constexpr quint64 kLimit32 = Zip64Marker - 1;

// One entry of the new archive: its local record and data in one of the
// two files, and its central record.
struct Piece
{
    int file; // 0 the old archive, 1 the delta
    qint64 offset;
    qint64 length;
    const char* central;
    qint64 centralSize;
};

struct Source
{
    NativeFile file;
    const ZipCentralDirectory* dir = nullptr;
    QVector<quint64> limits;
    QByteArray central; // the central directory as it is in the file

    bool open(const QString& path, const ZipCentralDirectory* directory, QString& error)
    {
        dir = directory;
        if (!file.openRead(path)) {
            error = file.errorString();
            return false;
        }
        central.resize(qsizetype(dir->directorySize));
        if (file.readAt(qint64(dir->directoryOffset), central.data(), central.size()) != central.size()) {
            error = QStringLiteral("the archive changed while it was read");
            return false;
        }
        limits = ZipRecordLimits(*dir);
        return true;
    }

    // Needs a successful open() first. The length runs from the local offset to the entry's limit:
    // 100 and 250 give 150 bytes. The central record is found by its place in the buffer: one at
    // 5046 in a directory starting at 5000 begins at byte 46.
    Piece piece(int fileIndex, int entry) const
    {
        const ZipCentralEntry& e = dir->entries[entry];
        return Piece{fileIndex, qint64(e.localOffset), qint64(limits[entry] - e.localOffset),
                     central.constData() + (e.centralOffset - dir->directoryOffset), qint64(e.centralSize)};
    }
};

// Carries this writer's tag, so that what a killed run leaves is removed by
// the next writer of the archive (or the next command that holds the project).
QString temporaryBeside(const QString& path)
{
    RemoveAbandonedTemporaries(path);
    return TemporaryNameFor(path);
}

} // namespace

bool ZipMergeFits(const ZipCentralDirectory& old, quint64 addedBytes, int addedEntries)
{
    // 65,000 old and 535 added entries make 65,535 and are refused, since ZIP reserves that count
    // for ZIP64.
    if (quint64(old.entries.size()) + quint64(addedEntries) >= 0xffff)
        return false;
    if (old.directoryOffset + old.directorySize + addedBytes >= kLimit32)
        return false;
    return std::none_of(old.entries.cbegin(), old.entries.cend(), [](const ZipCentralEntry& e) { return e.zip64; })
        && FindOverlappingEntry(old).isNull();
}

bool MergeZipArchive(const ZipMergeInput& input, QString& error,
                     const std::function<bool(qint64 done, qint64 total)>& progress)
{
    Source sources[2];
    if (!sources[0].open(input.archive, input.old, error))
        return false;
    const bool withDelta = !input.delta.isEmpty();
    if (withDelta && !sources[1].open(input.delta, input.deltaDir, error))
        return false;

    // The new order: old entries in their places, replaced ones by their
    // successors, then the new ones.
    QVector<int> replacedBy(input.old->entries.size(), -1);
    QVector<Piece> pieces;
    for (int k = 0; k < input.replaces.size(); ++k)
        if (input.replaces[k] >= 0)
            replacedBy[input.replaces[k]] = k;
    for (int i = 0; i < replacedBy.size(); ++i)
        pieces.append(replacedBy[i] >= 0 ? sources[1].piece(1, replacedBy[i]) : sources[0].piece(0, i));
    for (int k = 0; k < input.replaces.size(); ++k)
        if (input.replaces[k] < 0)
            pieces.append(sources[1].piece(1, k));
    qint64 total = 0;
    for (const Piece& p : pieces)
        total += p.length + p.centralSize;
    if (quint64(total) >= kLimit32 || pieces.size() >= 0xffff) {
        error = QStringLiteral("the archive would need ZIP64 records");
        return false;
    }

    const QString temporary = temporaryBeside(input.archive);
    NativeFile out;
    if (!out.createNew(temporary)) {
        error = out.errorString();
        return false;
    }
    const auto failed = [&](const QString& message) {
        error = message;
        out.close();
        NativeRemove(temporary);
        return false;
    };
    // Runs of pieces that follow each other in one file go in one copy.
    QVector<quint64> newOffsets;
    qint64 written = 0;
    for (int i = 0; i < pieces.size();) {
        const Piece& first = pieces[i];
        qint64 length = first.length;
        newOffsets.append(quint64(written));
        int j = i + 1;
        for (; j < pieces.size() && pieces[j].file == first.file && pieces[j].offset == first.offset + length; ++j) {
            newOffsets.append(quint64(written + length));
            length += pieces[j].length;
        }
        for (qint64 done = 0; done < length; done += kCopyPiece) {
            const qint64 n = std::min(kCopyPiece, length - done);
            if (!out.copyFrom(sources[first.file].file, first.offset + done, n))
                return failed(out.errorString());
            written += n;
            if (!progress(written, total))
                return failed(QStringLiteral("stopped"));
        }
        i = j;
    }
    QByteArray central;
    central.reserve(qsizetype(total - written));
    for (int i = 0; i < pieces.size(); ++i) {
        const qsizetype at = central.size();
        central.append(pieces[i].central, pieces[i].centralSize);
        put32(central.data() + at + Central::LocalOffset, newOffsets[i]);
    }
    central.append(EndRecord(quint64(pieces.size()), quint64(central.size()), quint64(written), input.comment));
    QString reason;
    if (!out.write(central.constData(), central.size()) || !out.flushToStorage() || !out.close())
        return failed(out.errorString());
    if (input.beforeReplace && !input.beforeReplace())
        return failed(QStringLiteral("refused"));
    if (!NativeRename(temporary, input.archive, reason))
        return failed(reason);
    progress(total, total);
    return true;
}
