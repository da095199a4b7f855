/*
 * Checks an archive by reading its entries on several threads and collecting a reason for each one
 * that fails. The directory is read first; the entry indexes are then sorted by file position and
 * shared out to the readers. Workers and the reporting callback share only the atomics and one
 * reason slot per entry, so no lock is needed. The problems are gathered after the threads are
 * done.
 */
#include "common/zip/zipverify.h"

#include "common/zip/zipcentraldir.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipentryreader.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

ZipVerifyResult VerifyZipArchive(const QString& archivePath, const ZipVerifyOptions& options)
{
    ZipVerifyResult result;
    ZipCentralDirectory dir;
    if (!ReadZipCentralDirectory(archivePath, dir, result.error)) {
        result.code = ZipErrOpen;
        return result;
    }
    result.entries = int(dir.entries.size());
    const QVector<quint64> limits = ZipRecordLimits(dir);

    // In file order, so that the archive is read front to back.
    QVector<int> order(dir.entries.size());
    qint64 total = 0;
    for (int i = 0; i < order.size(); ++i) {
        order[i] = i;
        // The size comes from the directory and may be damaged, so each entry counts for no more
        // than the whole file. The workers add the same capped figure to done, which lets it reach
        // total.
        total += qint64(std::min<quint64>(dir.entries[i].compressedSize, dir.fileSize));
    }
    std::sort(order.begin(), order.end(),
              [&dir](int a, int b) { return dir.entries[a].localOffset < dir.entries[b].localOffset; });

    const auto cancelled = [&options] { return options.cancel && options.cancel->requested(); };
    QVector<QString> reasons(dir.entries.size());
    std::atomic<qint64> done{0};
    std::atomic<int> current{-1};
    const int threads = options.threads > 0 ? options.threads : qMax(1, QThread::idealThreadCount());
    const bool opened = ZipReadInParallel(
        archivePath, dir, limits, size_t(order.size()), std::min(threads, int(order.size())),
        [&](ZipEntryReader& reader, size_t k) {
            const int index = order[int(k)];
            // The entry started last by whichever thread; progress stays silent while this is
            // still -1.
            current = index;
            QString reason;
            const int code = reader.read(
                index, [&cancelled](const char*, qint64) { return !cancelled(); }, reason);
            if (code != ZipOk && !reason.isEmpty())
                reasons[index] = reason; // each index is written by one thread only
            done += qint64(std::min<quint64>(dir.entries[index].compressedSize, dir.fileSize));
        },
        cancelled,
        [&] {
            const int index = current;
            if (options.progress && index >= 0)
                options.progress(dir.entries[index].name, done, total);
        },
        result.error);
    if (!opened) {
        result.code = ZipErrOpen;
        return result;
    }
    result.cancelled = cancelled();
    // Walks the directory's order, not the sorted one, so the list does not depend on thread
    // timing.
    for (int i = 0; i < dir.entries.size(); ++i)
        if (!reasons[i].isEmpty())
            result.problems.append({dir.entries[i].name, reasons[i]});
    return result;
}
