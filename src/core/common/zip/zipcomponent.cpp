#include "common/zip/zipcomponent.h"

#include "common/textutils.h"
#include "common/zip/ziparchivefile.h"
#include "common/zip/zipcentraldir.h"
#include "common/zip/zipdeflater.h"
#include "common/zip/zipnames.h"
#include "platform/dirscan.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QThread>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QString fileErrorText(const QFileDevice& file, int err)
{
    if (err != 0)
        return QString::fromLocal8Bit(std::strerror(err));
    return file.errorString();
}

// Files above this are compressed in chunks (by several workers at once)
// or, when stored, streamed by the writer, rather than held whole.
constexpr qint64 kWholeLimit = qint64(8) << 20;
constexpr qint64 kChunkSize = qint64(4) << 20;
// Memory the compressing workers may hold ahead of the writer.
constexpr qint64 kDeflateWindow = qint64(48) << 20;
constexpr int kProgressIntervalMs = 100;
constexpr zip_uint16_t kExtendedTimestampId = 0x5455;

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

void setEntryTimes(zip_t* za, zip_uint64_t index, qint64 mtime)
{
    zip_file_set_mtime(za, index, time_t(mtime), 0);
    // The extended timestamp keeps the exact second that DOS time rounds away.
    const quint32 t = quint32(qBound<qint64>(0, mtime, 0xffffffffLL));
    const zip_uint8_t field[5] = {1, zip_uint8_t(t), zip_uint8_t(t >> 8), zip_uint8_t(t >> 16), zip_uint8_t(t >> 24)};
    zip_file_extra_field_delete_by_id(za, index, kExtendedTimestampId, ZIP_EXTRA_FIELD_ALL,
                                      ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
    zip_file_extra_field_set(za, index, kExtendedTimestampId, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                             ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
}

// Throttles progress events: a new percentage is always reported, anything
// else at most every kProgressIntervalMs.
class ProgressGate
{
public:
    explicit ProgressGate(const ZipComponent::ProgressHandler& handler)
        : m_handler(handler)
    {
        m_clock.start();
    }
    void report(int percent, const QString& item, qint64 position, qint64 size, bool force = false)
    {
        if (!m_handler)
            return;
        percent = qBound(0, percent, 100);
        if (!force && percent == m_lastPercent && m_clock.elapsed() < kProgressIntervalMs)
            return;
        m_lastPercent = percent;
        m_clock.restart();
        m_handler(percent, item, position, size);
    }

private:
    const ZipComponent::ProgressHandler& m_handler;
    QElapsedTimer m_clock;
    int m_lastPercent = -1;
};

QByteArray truncatedComment(const QString& comment)
{
    QByteArray bytes = comment.toUtf8();
    if (bytes.size() > 0xffff) {
        qsizetype cut = 0xffff;
        // never split a UTF-8 sequence
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes;
}

} // namespace

// ---------------------------------------------------------------------------
// Add

struct ZipWalkItem
{
    QString name; // entry name; folders end with "/"
    QString path; // absolute path of the file to read
    qint64 size = 0;
    qint64 mtime = 0;
    quint32 mode = 0;
    bool dir = false;
};

class ZipAddJob
{
public:
    explicit ZipAddJob(ZipComponent& owner)
        : m_owner(owner)
        , m_progress(owner.OnProgress)
    {
    }
    ~ZipAddJob();
    int run();

    zip_int64_t sourceCommand(int job, void* data, zip_uint64_t length, zip_source_cmd_t command);
    void libzipProgress(double fraction);
    bool cancelled() const;

private:
    // One entry's data: a range of deflater jobs, or (large stored files) the file itself.
    struct Source
    {
        ZipAddJob* owner = nullptr;
        int entry = 0;
        QString path;
        QString name;
        qint64 size = 0;
        qint64 mtime = 0;
        int firstJob = -1; // -1: streamed from the file by the writer
        int lastJob = -1;
        bool store = false;
        // reading state
        qint64 position = 0;     // plain bytes handed out so far (for progress)
        int cursor = 0;          // job being read
        qint64 cursorOffset = 0; // bytes of that job already read
        quint32 crc = 0;         // of the chunks read so far
        bool complete = false;   // every chunk read: the CRC is known
        std::unique_ptr<QFile> stream;
        zip_error_t error;
    };
    static zip_int64_t sourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command);

    int fail(int code, const QString& message) { return m_owner.fail(code, message); }
    bool walk(const QString& absolute, const QString& relative, int& added);
    void skipped(const QString& item, const QString& reason);
    int writeEmptyArchive(const QByteArray& comment);
    void sourceFailed(Source& source, int zipError, const QString& message);

    ZipComponent& m_owner;
    ProgressGate m_progress;
    ZipMaskList m_exclude;
    ZipMaskList m_include;
    QString m_canonicalRoot;
    QVector<ZipWalkItem> m_items;
    QString m_walkError;

    std::vector<ZipDeflateJob> m_jobs;
    size_t m_sourceCount = 0;
    std::unique_ptr<Source[]> m_sources;
    std::unique_ptr<ZipDeflater> m_deflater;
    std::unique_ptr<ZipArchiveFile> m_archiveFile;
    QString m_sourceError;
    int m_current = -1;
};

ZipAddJob::~ZipAddJob()
{
    m_deflater.reset();
    if (m_sources)
        for (size_t i = 0; i < m_sourceCount; ++i)
            zip_error_fini(&m_sources[i].error);
}

void ZipAddJob::skipped(const QString& item, const QString& reason)
{
    if (m_owner.OnSkipped)
        m_owner.OnSkipped(item, reason);
}

bool ZipAddJob::walk(const QString& absolute, const QString& relative, int& added)
{
    QVector<DirScanEntry> list;
    QString reason;
    if (!ScanDirectory(absolute, list, reason)) {
        m_walkError = QStringLiteral("Cannot read folder \"%1\": %2.").arg(QDir::toNativeSeparators(absolute), reason);
        return false;
    }
    std::sort(list.begin(), list.end(), [](const DirScanEntry& a, const DirScanEntry& b) { return a.name < b.name; });
    for (const DirScanEntry& entry : list) {
        const QString& name = entry.name;
        const QString rel = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        const QString path = absolute + QLatin1Char('/') + name;
        DirScanEntry content = entry;
        if (entry.isLink) {
            const QString target = QFileInfo(path).canonicalFilePath();
            if (target.isEmpty() || !StatPath(target, content)) {
                skipped(rel, QStringLiteral("broken symbolic link"));
                continue;
            }
            if (content.isDir) {
                skipped(rel, QStringLiteral("symbolic link to a folder"));
                continue;
            }
            if (!target.startsWith(m_canonicalRoot + QLatin1Char('/'))) {
                skipped(rel, QStringLiteral("symbolic link to a file outside the source folder"));
                continue;
            }
        }
        if (!m_exclude.isEmpty() && m_exclude.matches(rel, name))
            continue;
        if (content.isDir) {
            int inner = 0;
            const qsizetype at = m_items.size();
            if (!walk(path, rel, inner))
                return false;
            if (inner == 0) {
                // An empty folder (or one whose files were all left out) is kept as a folder entry.
                ZipWalkItem item;
                item.name = rel + QLatin1Char('/');
                item.dir = true;
                item.mtime = content.mtime;
                item.mode = 0040000 | content.mode;
                m_items.insert(at, item);
                inner = 1;
            }
            added += inner;
        } else if (content.isFile) {
            if (!m_include.isEmpty() && !m_include.matches(rel, name))
                continue;
            ZipWalkItem item;
            item.name = rel;
            item.path = path;
            item.size = content.size;
            item.mtime = content.mtime;
            item.mode = 0100000 | content.mode;
            m_items.append(item);
            ++added;
        } else {
            skipped(rel, QStringLiteral("not a regular file"));
        }
    }
    return true;
}

int ZipAddJob::writeEmptyArchive(const QByteArray& comment)
{
    // libzip removes an archive left without entries; an empty archive is
    // still a valid answer for an empty folder, so write its end record here.
    QByteArray data("PK\x05\x06", 4);
    data.append(QByteArray(16, '\0'));
    data.append(char(comment.size() & 0xff));
    data.append(char((comment.size() >> 8) & 0xff));
    data.append(comment);
    QSaveFile file(m_owner.ZipFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return fail(ZipErrWrite,
                    QStringLiteral("Cannot write archive \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(m_owner.ZipFileName), file.errorString()));
    return ZipOk;
}

zip_int64_t ZipAddJob::sourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<Source*>(userdata);
    return source->owner->sourceCommand(source->entry, data, length, command);
}

void ZipAddJob::sourceFailed(Source& source, int zipError, const QString& message)
{
    zip_error_set(&source.error, zipError, 0);
    if (m_sourceError.isEmpty())
        m_sourceError = message;
}

zip_int64_t ZipAddJob::sourceCommand(int index, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    Source& source = m_sources[size_t(index)];
    const bool streamed = source.firstJob < 0;
    const bool single = !streamed && source.firstJob == source.lastJob;
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(source.size);
        st->mtime = time_t(source.mtime);
        if (source.store)
            return sizeof(zip_stat_t); // libzip stores the bytes and computes the CRC
        // Deflate data: libzip copies it as it is, once it knows the method
        // here and the CRC by the time the copy is done.
        st->valid |= ZIP_STAT_COMP_METHOD;
        st->comp_method = ZIP_CM_DEFLATE;
        if (single) {
            if (!m_deflater->ready(source.firstJob) && !m_deflater->acquire(source.firstJob)) {
                sourceFailed(source, ZIP_ER_READ, m_jobs[size_t(source.firstJob)].error);
                return -1;
            }
            const ZipDeflateJob& job = m_jobs[size_t(source.firstJob)];
            st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
            st->comp_size = zip_uint64_t(job.dataSize);
            st->crc = job.crc;
        } else if (source.complete) {
            st->valid |= ZIP_STAT_CRC;
            st->crc = source.crc;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        source.position = 0;
        source.cursor = source.firstJob;
        source.cursorOffset = 0;
        source.crc = 0;
        source.complete = false;
        m_current = index;
        if (streamed) {
            source.stream = std::make_unique<QFile>(source.path);
            if (!source.stream->open(QIODevice::ReadOnly)) {
                sourceFailed(source, ZIP_ER_OPEN,
                             QStringLiteral("Cannot read \"%1\": %2.").arg(source.path, source.stream->errorString()));
                return -1;
            }
        }
        return 0;
    case ZIP_SOURCE_READ: {
        if (streamed) {
            const qint64 want = qMin<qint64>(qint64(length), source.size - source.position);
            if (want <= 0)
                return 0;
            const qint64 n = source.stream->read(static_cast<char*>(data), want);
            if (n < 0) {
                sourceFailed(source, ZIP_ER_READ,
                             QStringLiteral("Cannot read \"%1\": %2.").arg(source.path, source.stream->errorString()));
                return -1;
            }
            if (n == 0) {
                sourceFailed(
                    source, ZIP_ER_READ,
                    QStringLiteral("Cannot read \"%1\": the file became shorter while it was added.").arg(source.path));
                return -1;
            }
            source.position += n;
            return n;
        }
        // Stored bytes or finished deflate data, handed over as they are.
        zip_int64_t copied = 0;
        auto* out = static_cast<unsigned char*>(data);
        while (copied < zip_int64_t(length) && source.cursor <= source.lastJob) {
            if (source.cursorOffset == 0 && !m_deflater->acquire(source.cursor)) {
                sourceFailed(source, ZIP_ER_READ, m_jobs[size_t(source.cursor)].error);
                return -1;
            }
            const ZipDeflateJob& job = m_jobs[size_t(source.cursor)];
            const qint64 n = qMin<qint64>(zip_int64_t(length) - copied, job.dataSize - source.cursorOffset);
            memcpy(out + copied, job.data.get() + source.cursorOffset, size_t(n));
            copied += n;
            source.cursorOffset += n;
            if (source.cursorOffset == job.dataSize) {
                source.crc = quint32(crc32_combine(source.crc, job.crc, z_off_t(job.size)));
                source.position += job.size;
                m_deflater->release(source.cursor);
                ++source.cursor;
                source.cursorOffset = 0;
            }
        }
        if (source.cursor > source.lastJob)
            source.complete = true;
        return copied;
    }
    case ZIP_SOURCE_CLOSE:
        source.stream.reset();
        for (int j = qMax(source.firstJob, source.cursor); j >= 0 && j <= source.lastJob; ++j)
            m_deflater->release(j);
        return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE: return 0;
    default: zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

void ZipAddJob::libzipProgress(double fraction)
{
    if (m_current < 0) {
        m_progress.report(int(fraction * 100), QString(), 0, 0);
        return;
    }
    const Source& source = m_sources[size_t(m_current)];
    m_progress.report(int(fraction * 100), source.name, source.position, source.size);
}

bool ZipAddJob::cancelled() const
{
    return !m_sourceError.isEmpty() || (m_deflater && m_deflater->anyFailure());
}

int ZipAddJob::run()
{
    const QString archive = m_owner.ZipFileName;
    if (archive.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No archive name given."));
    const QString shownArchive = QDir::toNativeSeparators(archive);
    const QFileInfo rootInfo(m_owner.RootDir);
    if (m_owner.RootDir.isEmpty() || !rootInfo.isDir())
        return fail(
            ZipErrArguments,
            QStringLiteral("Source folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(m_owner.RootDir)));
    const QFileInfo archiveInfo(archive);
    if (!archiveInfo.absoluteDir().exists())
        return fail(ZipErrArguments,
                    QStringLiteral("Folder \"%1\" for archive \"%2\" does not exist.")
                        .arg(QDir::toNativeSeparators(archiveInfo.absolutePath()), shownArchive));
    if (archiveInfo.isDir())
        return fail(ZipErrArguments, QStringLiteral("Archive \"%1\" is a folder.").arg(shownArchive));

    m_exclude = ZipMaskList(m_owner.FSpecArgsExcl);
    m_include = ZipMaskList(m_owner.FSpecArgs);
    if (m_include.matchesAll())
        m_include = ZipMaskList();
    m_canonicalRoot = rootInfo.canonicalFilePath();
    m_progress.report(0, QDir::toNativeSeparators(m_owner.RootDir), 0, 0, true);
    int added = 0;
    if (!walk(QDir::cleanPath(rootInfo.absoluteFilePath()), QString(), added))
        return fail(ZipErrRead, m_walkError);

    // An existing archive is updated: its entries stay, new and newer files are written.
    ZipCentralDirectory existing;
    const bool update = archiveInfo.exists() && archiveInfo.size() > 0;
    if (update) {
        QString reason;
        if (!ReadZipCentralDirectory(archive, existing, reason))
            return fail(ZipErrOpen, QStringLiteral("Cannot update archive \"%1\": %2.").arg(shownArchive, reason));
    }
    QHash<QString, int> existingIndex;
    existingIndex.reserve(existing.entries.size());
    for (int i = 0; i < existing.entries.size(); ++i)
        existingIndex.insert(existing.entries[i].name, i);

    struct Planned
    {
        int item;
        int replace; // index in the archive, or -1 for a new entry
    };
    std::vector<Planned> plan;
    plan.reserve(size_t(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i) {
        const ZipWalkItem& item = m_items[i];
        const auto found = existingIndex.constFind(item.name);
        if (found == existingIndex.constEnd()) {
            plan.push_back({i, -1});
            continue;
        }
        if (item.dir)
            continue;
        const ZipCentralEntry& entry = existing.entries[*found];
        // DOS time has two-second steps; without the exact time allow for them.
        const bool newer =
            entry.hasUnixTime ? item.mtime > entry.unixTime : item.mtime > entry.modificationTime(false) + 1;
        if (newer)
            plan.push_back({i, *found});
    }
    const QByteArray comment = truncatedComment(m_owner.ZipComment);
    const bool commentChanges = !m_owner.ZipComment.isEmpty() && comment != existing.comment;

    if (existing.entries.isEmpty() && plan.empty()) {
        const int result = writeEmptyArchive(update && m_owner.ZipComment.isEmpty() ? existing.comment : comment);
        if (result == ZipOk) {
            m_owner.m_count = 0;
            m_progress.report(100, QString(), 0, 0, true);
        }
        return result;
    }
    if (plan.empty() && !commentChanges) {
        m_owner.m_count = int(existing.entries.size());
        m_progress.report(100, QString(), 0, 0, true);
        return ZipOk;
    }

    m_archiveFile = std::make_unique<ZipArchiveFile>(archive);
    zip_error_t openError;
    zip_error_init(&openError);
    zip_t* za = nullptr;
    if (zip_source_t* zs = m_archiveFile->createSource(true, &openError)) {
        za = zip_open_from_source(zs, update ? 0 : (ZIP_CREATE | ZIP_TRUNCATE), &openError);
        if (!za)
            zip_source_free(zs);
    }
    const QString openText = zipErrorText(&openError);
    zip_error_fini(&openError);
    if (!za)
        return fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(shownArchive, openText));
    struct Discard
    {
        zip_t*& za;
        ~Discard()
        {
            if (za)
                zip_discard(za);
        }
    } discard{za};
    if (zip_get_num_entries(za, 0) != zip_int64_t(existing.entries.size()))
        return fail(ZipErrCorrupt,
                    QStringLiteral("Cannot update archive \"%1\": its directory is damaged.").arg(shownArchive));

    // Replaced entries keep their place, new ones follow: the writer asks for
    // sources in that order, and so the workers compress in it.
    std::stable_sort(plan.begin(), plan.end(), [](const Planned& a, const Planned& b) {
        const qint64 ka = a.replace >= 0 ? a.replace : std::numeric_limits<int>::max();
        const qint64 kb = b.replace >= 0 ? b.replace : std::numeric_limits<int>::max();
        return ka < kb;
    });
    size_t fileCount = 0;
    size_t jobCount = 0;
    for (const Planned& p : plan) {
        const ZipWalkItem& item = m_items[p.item];
        if (item.dir)
            continue;
        ++fileCount;
        if (item.size <= kWholeLimit)
            ++jobCount;
        else if (!IsStoredExtension(item.name))
            jobCount += size_t((item.size + kChunkSize - 1) / kChunkSize);
    }
    m_jobs.resize(jobCount);
    m_sourceCount = fileCount;
    m_sources = std::make_unique<Source[]>(fileCount);
    for (size_t i = 0; i < fileCount; ++i) {
        zip_error_init(&m_sources[i].error);
        m_sources[i].owner = this;
        m_sources[i].entry = int(i);
    }

    size_t nextSource = 0;
    size_t nextJob = 0;
    for (const Planned& p : plan) {
        const ZipWalkItem& item = m_items[p.item];
        const QByteArray name = item.name.toUtf8();
        zip_int64_t index;
        if (item.dir) {
            index = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
            if (index < 0)
                return fail(ZipErrWrite,
                            QStringLiteral("Cannot add folder \"%1\" to archive \"%2\": %3.")
                                .arg(item.name, shownArchive, zipErrorText(zip_get_error(za))));
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (item.mode << 16) | 0x10);
            setEntryTimes(za, zip_uint64_t(index), item.mtime);
            continue;
        }
        Source& source = m_sources[nextSource++];
        source.path = item.path;
        source.name = item.name;
        source.size = item.size;
        source.mtime = item.mtime;
        source.store = item.size == 0 || IsStoredExtension(item.name);
        if (item.size <= kWholeLimit) {
            ZipDeflateJob& job = m_jobs[nextJob];
            job.path = item.path;
            job.size = item.size;
            job.kind = source.store ? ZipDeflateJob::Stored : ZipDeflateJob::Whole;
            source.firstJob = source.lastJob = int(nextJob++);
        } else if (!source.store) {
            source.firstJob = int(nextJob);
            for (qint64 offset = 0; offset < item.size; offset += kChunkSize) {
                ZipDeflateJob& job = m_jobs[nextJob++];
                job.path = item.path;
                job.offset = offset;
                job.size = qMin(kChunkSize, item.size - offset);
                job.kind = ZipDeflateJob::Chunk;
                job.last = offset + job.size == item.size;
            }
            source.lastJob = int(nextJob) - 1;
        }
        zip_source_t* zs = zip_source_function_create(&ZipAddJob::sourceCallback, &source, nullptr);
        if (!zs)
            return fail(ZipErrWrite, QStringLiteral("Out of memory."));
        if (p.replace >= 0) {
            index = p.replace;
            if (zip_file_replace(za, zip_uint64_t(index), zs, 0) < 0)
                index = -1;
        } else {
            index = zip_file_add(za, name.constData(), zs, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0) {
            zip_source_free(zs);
            return fail(ZipErrWrite,
                        QStringLiteral("Cannot add \"%1\" to archive \"%2\": %3.")
                            .arg(item.name, shownArchive, zipErrorText(zip_get_error(za))));
        }
        if (source.store)
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, item.mode << 16);
        setEntryTimes(za, zip_uint64_t(index), item.mtime);
    }
    if (!m_owner.ZipComment.isEmpty()
        && zip_set_archive_comment(za, comment.constData(), zip_uint16_t(comment.size())) < 0)
        return fail(ZipErrArguments,
                    QStringLiteral("Cannot set the comment of archive \"%1\": %2.")
                        .arg(shownArchive, zipErrorText(zip_get_error(za))));

    zip_register_progress_callback_with_state(
        za, 0.005, [](zip_t*, double fraction, void* self) { static_cast<ZipAddJob*>(self)->libzipProgress(fraction); },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        za, [](zip_t*, void* self) { return static_cast<ZipAddJob*>(self)->cancelled() ? 1 : 0; }, nullptr, this);

    const int workers = m_owner.workerCount();
    m_deflater = std::make_unique<ZipDeflater>(m_jobs, workers, kDeflateWindow);
    m_deflater->start();
    const int entries = int(zip_get_num_entries(za, 0));
    const int closed = zip_close(za);
    QString closeError;
    if (closed < 0)
        closeError = zipErrorText(zip_get_error(za));
    else
        za = nullptr; // closed: nothing left to discard
    m_deflater->stop();
    if (closed < 0) {
        zip_discard(za);
        za = nullptr;
        if (!m_sourceError.isEmpty())
            return fail(ZipErrRead, m_sourceError);
        if (m_deflater->anyFailure())
            return fail(ZipErrRead, m_deflater->firstFailure());
        if (!m_archiveFile->ioError().isEmpty())
            closeError += QStringLiteral(" (%1)").arg(m_archiveFile->ioError());
        return fail(ZipErrWrite, QStringLiteral("Cannot write archive \"%1\": %2.").arg(shownArchive, closeError));
    }
    m_owner.m_count = entries;
    m_progress.report(100, QString(), 0, 0, true);
    return ZipOk;
}

// ---------------------------------------------------------------------------
// Extract

class ZipExtractJob
{
public:
    explicit ZipExtractJob(ZipComponent& owner)
        : m_owner(owner)
        , m_progress(owner.OnProgress)
    {
    }
    int run();

private:
    struct Task
    {
        int entry;       // index in the archive
        int handleIndex; // index in the handle (differs when a view is used)
        QString name;    // stored name, for messages
        QString target;  // final path
        qint64 size;
        qint64 mtime;
        quint32 mode; // unix mode bits, 0 when unknown
    };

    int fail(int code, const QString& message) { return m_owner.fail(code, message); }
    bool ensureFolder(const QString& relative, QString& error);
    void worker();
    zip_t* openHandle(std::unique_ptr<ZipArchiveFile>& file);
    bool buildView(const ZipCentralDirectory& dir, const QVector<int>& entries);
    bool extractOne(zip_t* za, const Task& task, std::vector<char>& buffer, QString& error, int& code);
    void setFailure(int code, const QString& message);

    ZipComponent& m_owner;
    ProgressGate m_progress;
    QString m_base;
    QSet<QString> m_readyFolders;
    std::vector<Task> m_tasks;
    bool m_useView = false;
    QVector<ZipArchiveFile::Segment> m_view;

    std::atomic<size_t> m_next{0};
    std::atomic<qint64> m_written{0};
    std::atomic<int> m_currentTask{-1};
    std::atomic<bool> m_abort{false};
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_running = 0;
    int m_failureCode = ZipOk;
    QString m_failure;
};

void ZipExtractJob::setFailure(int code, const QString& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failureCode == ZipOk) {
        m_failureCode = code;
        m_failure = message;
    }
    m_abort = true;
}

// Creates the folders of a relative path below the target, refusing to pass
// through anything that is not a real folder (a symbolic link above all).
bool ZipExtractJob::ensureFolder(const QString& relative, QString& error)
{
    if (relative.isEmpty() || m_readyFolders.contains(relative))
        return true;
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !ensureFolder(relative.left(slash), error))
        return false;
    const QString path = m_base + QLatin1Char('/') + relative;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        error = QStringLiteral("\"%1\" is a symbolic link").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (info.exists() && !info.isDir()) {
        error = QStringLiteral("\"%1\" is a file, not a folder").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!info.exists() && !QDir().mkdir(path)) {
        error = QStringLiteral("cannot create folder \"%1\"").arg(QDir::toNativeSeparators(path));
        return false;
    }
    m_readyFolders.insert(relative);
    return true;
}

bool ZipExtractJob::extractOne(zip_t* za, const Task& task, std::vector<char>& buffer, QString& error, int& code)
{
    const QString shown = QDir::toNativeSeparators(task.target);
    zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(task.handleIndex), 0);
    if (!zf) {
        zip_error_t* e = zip_get_error(za);
        const int z = zip_error_code_zip(e);
        code = (z == ZIP_ER_NOPASSWD || z == ZIP_ER_WRONGPASSWD || z == ZIP_ER_ENCRNOTSUPP || z == ZIP_ER_COMPNOTSUPP)
            ? ZipErrUnsupported
            : ZipErrCorrupt;
        error = QStringLiteral("Cannot extract \"%1\": %2.").arg(task.name, zipErrorText(e));
        zip_error_clear(za);
        return false;
    }
    const QFileInfo targetInfo(task.target);
    const QString folder = targetInfo.absolutePath();
    // The data goes to a new name beside the target (O_EXCL: never through a
    // link) and takes the target's name only once it is complete and checked.
    std::unique_ptr<QFile> temp;
    for (int attempt = 0; attempt < 8 && !temp; ++attempt) {
        auto file = std::make_unique<QFile>(
            folder + QStringLiteral("/.vellum-%1.tmp").arg(QRandomGenerator::global()->generate64(), 0, 36));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            temp = std::move(file);
        } else if (!QFileInfo(file->fileName()).isSymLink() && !QFileInfo::exists(file->fileName())) {
            // not a name clash: the folder itself refuses the file
            error = QStringLiteral("Cannot write \"%1\": %2.").arg(shown, file->errorString());
            code = ZipErrWrite;
            zip_fclose(zf);
            return false;
        }
    }
    if (!temp) {
        error = QStringLiteral("Cannot write \"%1\": no free temporary name.").arg(shown);
        code = ZipErrWrite;
        zip_fclose(zf);
        return false;
    }
    bool ok = true;
    qint64 written = 0;
    for (;;) {
        if (m_abort) {
            ok = false;
            code = ZipOk;
            break;
        }
        const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
        if (n < 0) {
            error = QStringLiteral("Cannot extract \"%1\": %2.")
                        .arg(task.name, QString::fromLocal8Bit(zip_file_strerror(zf)));
            code = ZipErrCorrupt;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (written + n > task.size) {
            error = QStringLiteral("Cannot extract \"%1\": it holds more data than its declared size.").arg(task.name);
            code = ZipErrCorrupt;
            ok = false;
            break;
        }
        errno = 0;
        if (temp->write(buffer.data(), n) != n) {
            error = QStringLiteral("Cannot write \"%1\": %2.").arg(shown, fileErrorText(*temp, errno));
            code = ZipErrWrite;
            ok = false;
            break;
        }
        written += n;
        m_written += n;
    }
    const int closeResult = zip_fclose(zf);
    if (ok && closeResult != 0) {
        error = QStringLiteral("Cannot extract \"%1\": %2.").arg(task.name, zipErrorText(closeResult));
        code = ZipErrCorrupt;
        ok = false;
    }
    if (ok && written != task.size) {
        error = QStringLiteral("Cannot extract \"%1\": it holds less data than its declared size.").arg(task.name);
        code = ZipErrCorrupt;
        ok = false;
    }
    if (ok) {
        temp->setFileTime(QDateTime::fromSecsSinceEpoch(task.mtime), QFileDevice::FileModificationTime);
        if (task.mode & 0100) {
            QFile::Permissions p = temp->permissions() | QFile::ExeOwner | QFile::ExeUser;
            if (p & QFile::ReadGroup)
                p |= QFile::ExeGroup;
            if (p & QFile::ReadOther)
                p |= QFile::ExeOther;
            temp->setPermissions(p);
        }
        // A full disk shows up when the buffer is flushed; Qt's own text for
        // that is "Unknown error", so the system's reason is taken instead.
        errno = 0;
        const bool flushed = temp->flush();
        const int flushErrno = errno;
        temp->close();
        if (!flushed || temp->error() != QFileDevice::NoError) {
            error = QStringLiteral("Cannot write \"%1\": %2.").arg(shown, fileErrorText(*temp, flushErrno));
            code = ZipErrWrite;
            ok = false;
        }
    }
    if (ok) {
        // rename() replaces a link standing at the target instead of following it.
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp->fileName()).toStdString()),
                                std::filesystem::path(QFile::encodeName(task.target).toStdString()), ec);
        if (ec) {
            error = QStringLiteral("Cannot write \"%1\": %2.").arg(shown, QString::fromLocal8Bit(ec.message().c_str()));
            code = ZipErrWrite;
            ok = false;
        }
    }
    if (!ok)
        temp->remove();
    return ok;
}

zip_t* ZipExtractJob::openHandle(std::unique_ptr<ZipArchiveFile>& file)
{
    file = std::make_unique<ZipArchiveFile>(m_owner.ZipFileName);
    if (m_useView)
        file->setView(m_view);
    zip_error_t error;
    zip_error_init(&error);
    zip_t* za = nullptr;
    if (zip_source_t* zs = file->createSource(false, &error)) {
        za = zip_open_from_source(zs, ZIP_RDONLY, &error);
        if (!za)
            zip_source_free(zs);
    }
    if (!za)
        setFailure(ZipErrOpen,
                   QStringLiteral("Cannot open archive \"%1\": %2.")
                       .arg(QDir::toNativeSeparators(m_owner.ZipFileName), zipErrorText(&error)));
    zip_error_fini(&error);
    return za;
}

// libzip reads every record of the central directory when it opens an
// archive; for a few entries of a large one it is shown a small archive
// made of just their local records and a directory written here.
bool ZipExtractJob::buildView(const ZipCentralDirectory& dir, const QVector<int>& entries)
{
    QFile file(m_owner.ZipFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QVector<ZipArchiveFile::Segment> view;
    QByteArray directory;
    quint64 at = 0;
    for (int i : entries) {
        const ZipCentralEntry& e = dir.entries[i];
        if (e.localOffset >= 0xffffffffu || e.centralSize < 46 || !file.seek(qint64(e.localOffset)))
            return false;
        const QByteArray local = file.read(30);
        if (local.size() != 30 || !local.startsWith("PK\x03\x04"))
            return false;
        const auto u = [&local](int k) { return quint64(static_cast<unsigned char>(local[k])); };
        const quint64 span = 30 + (u(26) | (u(27) << 8)) + (u(28) | (u(29) << 8)) + e.compressedSize;
        if (e.localOffset + span > dir.fileSize || !file.seek(qint64(e.centralOffset)))
            return false;
        QByteArray record = file.read(e.centralSize);
        if (record.size() != qsizetype(e.centralSize) || at > 0xfffffffeu)
            return false;
        for (int k = 0; k < 4; ++k)
            record[42 + k] = char((at >> (8 * k)) & 0xff);
        directory += record;
        view.append(ZipArchiveFile::Segment{qint64(e.localOffset), qint64(span), QByteArray()});
        at += span;
    }
    if (at > 0xfffffffeu || entries.size() > 0xfffe)
        return false;
    QByteArray end("PK\x05\x06\0\0\0\0", 8);
    const auto put16 = [&end](quint32 v) {
        end += char(v & 0xff);
        end += char((v >> 8) & 0xff);
    };
    const auto put32 = [&put16](quint64 v) {
        put16(quint32(v & 0xffff));
        put16(quint32((v >> 16) & 0xffff));
    };
    put16(quint32(entries.size()));
    put16(quint32(entries.size()));
    put32(quint64(directory.size()));
    put32(at);
    put16(0);
    view.append(ZipArchiveFile::Segment{-1, 0, directory + end});
    m_view = view;
    return true;
}

void ZipExtractJob::worker()
{
    std::unique_ptr<ZipArchiveFile> file;
    zip_t* za = openHandle(file);
    std::vector<char> buffer(size_t(256) << 10);
    while (za && !m_abort) {
        const size_t k = m_next++;
        if (k >= m_tasks.size())
            break;
        m_currentTask = int(k);
        QString error;
        int code = ZipOk;
        if (!extractOne(za, m_tasks[k], buffer, error, code) && code != ZipOk)
            setFailure(code, error);
    }
    if (za)
        zip_discard(za);
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    m_done.notify_all();
}

int ZipExtractJob::run()
{
    const QString archive = m_owner.ZipFileName;
    if (archive.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No archive name given."));
    const QString shownArchive = QDir::toNativeSeparators(archive);
    if (!QFileInfo(archive).isFile())
        return fail(ZipErrOpen, QStringLiteral("Archive \"%1\" does not exist.").arg(shownArchive));
    if (m_owner.ExtrBaseDir.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No target folder given."));

    ZipCentralDirectory dir;
    QString reason;
    if (!ReadZipCentralDirectory(archive, dir, reason))
        return fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(shownArchive, reason));
    m_owner.m_count = int(dir.entries.size());

    const ZipExtrOptions options = m_owner.ExtrOptions;
    const bool dirNames = options.testFlag(ZipExtrOption::DirNames);
    const bool exactTimes = options.testFlag(ZipExtrOption::NTFSTimes);

    // Selection: everything, or the entries FSpecArgs names.
    const QString spec = m_owner.FSpecArgs.trimmed();
    const ZipMaskList masks(spec);
    const bool all = spec.isEmpty() || masks.matchesAll();
    QVector<int> selected;
    if (all) {
        for (int i = 0; i < dir.entries.size(); ++i)
            selected.append(i);
    } else {
        QString wanted = spec;
        wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
        for (int i = 0; i < dir.entries.size(); ++i)
            if (dir.entries[i].name == wanted || dir.entries[i].name == spec)
                selected.append(i);
        if (selected.isEmpty()) {
            for (int i = 0; i < dir.entries.size(); ++i) {
                QString name = dir.entries[i].name;
                name.replace(QLatin1Char('\\'), QLatin1Char('/'));
                if (masks.matches(name, name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)))
                    selected.append(i);
            }
        }
        if (selected.isEmpty())
            return fail(ZipErrNotFound,
                        QStringLiteral("Archive \"%1\" holds no entry \"%2\".").arg(shownArchive, spec));
    }

    // Everything that could make extraction unsafe is checked before a byte is written.
    const QString overlap = FindOverlappingEntry(dir);
    if (!overlap.isNull())
        return fail(ZipErrCorrupt,
                    QStringLiteral("Archive \"%1\" is damaged or hostile: entry \"%2\" overlaps "
                                   "another entry.")
                        .arg(shownArchive, overlap));
    quint64 declared = 0;
    struct Planned
    {
        int entry;
        QString relative;
    };
    QVector<Planned> files;
    QVector<QString> folders;
    for (int i : selected) {
        const ZipCentralEntry& e = dir.entries[i];
        QString relative;
        if (!SafeEntryPath(e.name, relative, reason))
            return fail(
                ZipErrUnsafe,
                QStringLiteral("Entry \"%1\" would be written outside the target folder: %2.").arg(e.name, reason));
        if (e.isDirectory()) {
            if (dirNames && !relative.isEmpty())
                folders.append(relative);
            else if (!all)
                return fail(ZipErrUnsafe, QStringLiteral("Entry \"%1\" is a folder, not a file.").arg(e.name));
            continue;
        }
        if (!dirNames) {
            QString bare;
            if (!SafeEntryBareName(e.name, bare, reason))
                return fail(ZipErrUnsafe, QStringLiteral("Entry \"%1\" cannot be extracted: %2.").arg(e.name, reason));
            relative = bare;
        } else if (relative.isEmpty()) {
            return fail(ZipErrUnsafe,
                        QStringLiteral("Entry \"%1\" cannot be extracted: it has no file name.").arg(e.name));
        }
        if (e.isSymLink()) {
            // Links are never made from an archive: one could lead later entries out of the target.
            if (m_owner.OnSkipped)
                m_owner.OnSkipped(e.name, QStringLiteral("symbolic link"));
            continue;
        }
        if (e.isEncrypted())
            return fail(ZipErrUnsupported, QStringLiteral("Cannot extract \"%1\": it needs a password.").arg(e.name));
        if (e.compressedSize > dir.fileSize)
            return fail(ZipErrCorrupt,
                        QStringLiteral("Archive \"%1\" is damaged: entry \"%2\" is larger than the "
                                       "archive.")
                            .arg(shownArchive, e.name));
        declared += e.size;
        if (declared > quint64(m_owner.MaxExtractSize))
            return fail(ZipErrLimit,
                        QStringLiteral("Archive \"%1\" would extract to more than %2; extraction "
                                       "stopped.")
                            .arg(shownArchive, FormatByteSize(m_owner.MaxExtractSize)));
        files.append({i, relative});
    }

    if (!QFileInfo(m_owner.ExtrBaseDir).exists()) {
        if (!options.testFlag(ZipExtrOption::ForceDirs))
            return fail(ZipErrArguments,
                        QStringLiteral("Target folder \"%1\" does not exist.")
                            .arg(QDir::toNativeSeparators(m_owner.ExtrBaseDir)));
        if (!QDir().mkpath(m_owner.ExtrBaseDir))
            return fail(
                ZipErrWrite,
                QStringLiteral("Cannot create folder \"%1\".").arg(QDir::toNativeSeparators(m_owner.ExtrBaseDir)));
    }
    m_base = QFileInfo(m_owner.ExtrBaseDir).absoluteFilePath();
    if (!QFileInfo(m_base).isDir())
        return fail(ZipErrWrite, QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(m_base)));

    QString error;
    for (const QString& folder : folders)
        if (!ensureFolder(folder, error))
            return fail(ZipErrUnsafe, QStringLiteral("Cannot extract into \"%1\": %2.").arg(folder, error));

    const bool overwrite = options.testFlag(ZipExtrOption::Overwrite);
    const bool freshen = options.testFlag(ZipExtrOption::Freshen);
    const bool update = options.testFlag(ZipExtrOption::Update);
    qint64 total = 0;
    for (const Planned& p : files) {
        const ZipCentralEntry& e = dir.entries[p.entry];
        const qsizetype slash = p.relative.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !ensureFolder(p.relative.left(slash), error))
            return fail(ZipErrUnsafe, QStringLiteral("Cannot extract \"%1\": %2.").arg(e.name, error));
        Task task;
        task.entry = p.entry;
        task.handleIndex = p.entry;
        task.name = e.name;
        task.target = m_base + QLatin1Char('/') + p.relative;
        task.size = qint64(e.size);
        task.mtime = e.modificationTime(exactTimes);
        task.mode = e.hostSystem == 3 ? (e.externalAttributes >> 16) & 07777 : 0;
        if (overwrite) {
            // Replacing anyway: a folder in the way is reported by the rename.
            total += task.size;
            m_tasks.push_back(task);
            continue;
        }
        const QFileInfo existing(task.target);
        if (existing.isDir() && !existing.isSymLink())
            return fail(ZipErrWrite,
                        QStringLiteral("Cannot extract \"%1\": \"%2\" is a folder.")
                            .arg(e.name, QDir::toNativeSeparators(task.target)));
        if (existing.exists() || existing.isSymLink()) {
            const qint64 there = existing.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch();
            if (!(freshen || update) || there >= task.mtime) {
                if (m_owner.OnSkipped)
                    m_owner.OnSkipped(e.name, QStringLiteral("existing file kept"));
                continue;
            }
        } else if (freshen && !update) {
            continue; // freshen only replaces files that are there
        }
        total += task.size;
        m_tasks.push_back(task);
    }

    m_progress.report(0, QString(), 0, total, true);
    if (!m_tasks.empty() && !all && m_tasks.size() * 4 < size_t(dir.entries.size())) {
        QVector<int> wanted;
        for (const Task& task : m_tasks)
            wanted.append(task.entry);
        m_useView = buildView(dir, wanted);
        if (m_useView)
            for (size_t k = 0; k < m_tasks.size(); ++k)
                m_tasks[k].handleIndex = int(k);
    }
    if (!m_tasks.empty()) {
        // One thread per core, each with its own handle: libzip handles are not shared between threads.
        const int threads = int(qMin<size_t>(size_t(m_owner.workerCount()), m_tasks.size()));
        if (threads <= 1 || total < (qint64(1) << 20)) {
            std::unique_ptr<ZipArchiveFile> file;
            zip_t* za = openHandle(file);
            if (!za)
                return fail(m_failureCode, m_failure);
            const size_t expected = m_useView ? m_tasks.size() : size_t(dir.entries.size());
            if (zip_get_num_entries(za, 0) != zip_int64_t(expected)) {
                zip_discard(za);
                return fail(
                    ZipErrCorrupt,
                    QStringLiteral("Archive \"%1\" is damaged: its directory is inconsistent.").arg(shownArchive));
            }
            std::vector<char> buffer(size_t(256) << 10);
            for (size_t k = 0; k < m_tasks.size() && m_failureCode == ZipOk; ++k) {
                const Task& task = m_tasks[k];
                m_progress.report(total ? int(m_written * 100 / total) : 0, task.name, 0, task.size);
                QString message;
                int code = ZipOk;
                if (!extractOne(za, task, buffer, message, code))
                    setFailure(code, message);
            }
            zip_discard(za);
        } else {
            std::vector<std::thread> pool;
            m_running = threads;
            for (int t = 0; t < threads; ++t)
                pool.emplace_back([this] { worker(); });
            std::unique_lock<std::mutex> lock(m_mutex);
            while (m_running > 0) {
                m_done.wait_for(lock, std::chrono::milliseconds(kProgressIntervalMs / 2));
                lock.unlock();
                const int current = m_currentTask;
                if (current >= 0) {
                    const Task& task = m_tasks[size_t(current)];
                    m_progress.report(total ? int(m_written * 100 / total) : 0, task.name, 0, task.size);
                }
                lock.lock();
            }
            lock.unlock();
            for (std::thread& t : pool)
                t.join();
        }
    }
    if (m_failureCode != ZipOk)
        return fail(m_failureCode, m_failure);
    m_progress.report(100, QString(), total, total, true);
    return ZipOk;
}

// ---------------------------------------------------------------------------

ZipComponent::ZipComponent() = default;
ZipComponent::~ZipComponent() = default;

int ZipComponent::fail(int code, const QString& message)
{
    m_errMessage = message;
    return code;
}

void ZipComponent::finish()
{
    const QFileInfo info(ZipFileName);
    m_zipFileSize = info.isFile() ? info.size() : 0;
}

int ZipComponent::workerCount() const
{
    return Threads > 0 ? Threads : qMax(1, QThread::idealThreadCount());
}

ZipDirEntry ZipComponent::DirEntry(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return ZipDirEntry();
    return m_entries[index];
}

int ZipComponent::Add()
{
    m_errMessage.clear();
    m_count = 0;
    int result;
    {
        ZipAddJob job(*this);
        result = job.run();
    }
    finish();
    return result;
}

int ZipComponent::Extract()
{
    m_errMessage.clear();
    m_count = 0;
    int result;
    {
        ZipExtractJob job(*this);
        result = job.run();
    }
    finish();
    return result;
}

int ZipComponent::List()
{
    m_errMessage.clear();
    m_count = 0;
    m_entries.clear();
    m_archiveComment.clear();
    int result = ZipOk;
    const QString shown = QDir::toNativeSeparators(ZipFileName);
    ZipCentralDirectory dir;
    QString reason;
    if (ZipFileName.isEmpty()) {
        result = fail(ZipErrArguments, QStringLiteral("No archive name given."));
    } else if (!QFileInfo(ZipFileName).isFile()) {
        result = fail(ZipErrOpen, QStringLiteral("Archive \"%1\" does not exist.").arg(shown));
    } else if (!ReadZipCentralDirectory(ZipFileName, dir, reason)) {
        result = fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(shown, reason));
    } else {
        ProgressGate progress(OnProgress);
        progress.report(0, shown, 0, qint64(dir.fileSize), true);
        m_entries.reserve(dir.entries.size());
        qint64 first = std::numeric_limits<qint64>::max();
        qint64 last = std::numeric_limits<qint64>::min();
        for (const ZipCentralEntry& e : dir.entries) {
            if (e.hasUnixTime) {
                first = qMin(first, e.unixTime);
                last = qMax(last, e.unixTime);
            }
        }
        const ZipLocalOffsets offsets(first <= last ? first : 0, first <= last ? last : 0);
        for (const ZipCentralEntry& e : dir.entries) {
            ZipDirEntry entry;
            entry.FileName = e.name;
            entry.DateTime = e.dayCount(true, offsets);
            entry.UncompressedSize = qint64(qMin<quint64>(e.size, quint64(std::numeric_limits<qint64>::max())));
            entry.IsDirOnly = e.isDirectory();
            m_entries.append(entry);
        }
        m_count = int(m_entries.size());
        m_archiveComment = DecodeZipName(dir.comment, false);
        progress.report(100, shown, qint64(dir.fileSize), qint64(dir.fileSize), true);
    }
    finish();
    return result;
}
