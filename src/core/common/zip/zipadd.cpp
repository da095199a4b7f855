/*
 * Adds the files of a folder tree to a ZIP archive, or brings an existing archive up to date with
 * them. run() walks the tree into m_items, reads the old directory and plans which items are new
 * or newer; it then writes an empty archive, leaves the archive alone, merges in an archive of the
 * changes, or has libzip write the result. When libzip writes, workers compress m_jobs while
 * zip_close pulls their output through sourceCallback, so m_jobs and m_sources must be filled
 * beforehand and stay in place until it returns. Failures travel back as result codes through
 * fail().
 */
#include "common/zip/zipadd.h"

#include "common/cancelflag.h"
#include "common/utf8bytes.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipformat.h"
#include "common/zip/zipmerge.h"
#include "platform/dirscan.h"
#include "platform/nativefile.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <QSaveFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Names from the folder are shown with control characters and raw bytes escaped.
QString shown(const QString& path)
{
    return PrintableText(QDir::toNativeSeparators(path));
}

// Files above this are compressed in chunks (by several workers at once)
// or, when stored, streamed by the writer, rather than held whole.
constexpr qint64 kWholeLimit = qint64(8) << 20;
// A file of 9 MiB is above the whole-file limit and becomes three chunks of 4, 4 and 1 MiB.
constexpr qint64 kChunkSize = qint64(4) << 20;
// Memory the compressing workers may hold ahead of the writer.
constexpr qint64 kDeflateWindow = qint64(48) << 20;

QString zipErrorText(zip_error_t* error)
{
    return ZipArchiveFile::errorText(error);
}

// A name that is not UTF-8 is stored as the bytes the file system holds,
// without the UTF-8 flag, so that extraction gives those bytes back.
// A name that is not UTF-8 is left to libzip's guess, which never refuses
// it; ZipArchiveFile takes away the UTF-8 flag the guess may give it.
zip_flags_t nameEncoding(const QByteArray& name, ZipArchiveFile& file)
{
    if (IsValidUtf8(name.constData(), name.size()))
        return ZIP_FL_ENC_UTF_8;
    file.keepUnflagged(name);
    return ZIP_FL_ENC_GUESS;
}

// Sets the entry's time twice, as DOS time and as an extended timestamp field. The field holds 32
// bits, so a time before 1970 becomes 0 there and one beyond the range becomes the largest value.
void setEntryTimes(zip_t* za, zip_uint64_t index, qint64 mtime)
{
    zip_file_set_mtime(za, index, time_t(mtime), 0);
    // The extended timestamp keeps the exact second that DOS time rounds away.
    const quint32 t = quint32(qBound<qint64>(0, mtime, 0xffffffffLL));
    // A flag byte saying that a modification time follows, then the seconds in little-endian
    // order: 1700000000 (0x6553F100) is written as 01 00 F1 53 65.
    const zip_uint8_t field[5] = {1, zip_uint8_t(t), zip_uint8_t(t >> 8), zip_uint8_t(t >> 16), zip_uint8_t(t >> 24)};
    // A replaced entry may already carry this field. Since the next call appends a new one, the
    // old must go first or the entry would hold two times.
    zip_file_extra_field_delete_by_id(za, index, ZipFormat::ExtraField::ExtendedTimestamp, ZIP_EXTRA_FIELD_ALL,
                                      ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
    zip_file_extra_field_set(za, index, ZipFormat::ExtraField::ExtendedTimestamp, ZIP_EXTRA_FIELD_NEW, field,
                             sizeof field, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
}

// The archive's end record has a 16-bit length for the comment, so at most 65535 bytes fit.
// bytes[cut] is the first byte to be dropped: if a three-byte character starts at 65534, the byte
// at 65535 is a continuation, the cut moves back to 65534 and the whole character is left out.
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

ZipAddJob::ZipAddJob(ZipComponent& owner)
    : m_owner(owner)
    , m_progress(owner.OnProgress)
{
}

ZipAddJob::~ZipAddJob()
{
    // The deflater works on m_jobs, so it has to be gone before the members are destroyed.
    // m_sources is still null when the run ended before createJobs.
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

// Appends to m_items depth first and adds to `added` the number of items that came from this
// folder, folder entries included. False means either a stop or a failure; only a failure sets
// m_walkError, so the caller has to ask cancelled() first.
bool ZipAddJob::walk(const QString& absolute, const QString& relative, int& added)
{
    // A large tree takes a while to walk: a stop is seen at every folder.
    if (m_owner.cancelled())
        return false;
    QVector<DirScanEntry> list;
    QString reason;
    if (!ScanDirectory(absolute, list, reason)) {
        m_walkError = QStringLiteral("Cannot read folder \"%1\": %2.").arg(shown(absolute), reason);
        return false;
    }
    // Directory listings come in no dependable order; sorting makes the order of new entries the
    // same from run to run.
    std::sort(list.begin(), list.end(), [](const DirScanEntry& a, const DirScanEntry& b) { return a.name < b.name; });
    for (const DirScanEntry& entry : list) {
        const QString& name = entry.name;
        const QString rel = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        const QString path = absolute + QLatin1Char('/') + name;
        // For a link, followLink overwrites this copy with the data of the target, while name and
        // path stay those of the link. The entry thus appears under the link's name with the size,
        // time and mode of the file behind it.
        DirScanEntry content = entry;
        if (entry.isLink && !followLink(path, rel, content))
            continue;
        if (content.isDir) {
            // A match leaves out the whole subtree, because the folder is never entered. The
            // include masks are not asked about folders, only about the files in them.
            if (m_exclude.matchesFolder(rel, name))
                continue;
            int inner = 0;
            const qsizetype at = m_items.size();
            // Links to folders were refused by followLink, so the recursion enters real folders
            // only and a link cannot lead it round in a circle.
            if (!walk(path, rel, inner))
                return false;
            // With a/b holding no files, b yields the entry "a/b/" and counts as 1, so a is no
            // longer empty and gets no entry of its own.
            if (inner == 0) {
                // An empty folder (or one whose files were all left out) is kept as a folder entry.
                ZipWalkItem item;
                // The trailing slash is how ZIP marks a folder. It also keeps the folder's name
                // distinct from a file's when planEntries looks it up.
                item.name = rel + QLatin1Char('/');
                item.dir = true;
                item.mtime = content.mtime;
                // 0040000 is the Unix file type for a directory and 0100000, used below, the one
                // for a regular file. The entry's external attributes need the type along with the
                // permission bits.
                item.mode = 0040000 | content.mode;
                m_items.insert(at, item);
                inner = 1;
            }
            added += inner;
        } else if (content.isFile) {
            // An empty include list takes every file. Masks are tested before the name is checked,
            // so a file left out by a mask cannot stop the run through its name.
            if (m_exclude.matches(rel, name) || (!m_include.isEmpty() && !m_include.matches(rel, name)))
                continue;
            if (HasControlCharacters(name)) {
                // Such a name would be refused on extraction and could steer a terminal that lists it.
                m_walkError = QStringLiteral("Cannot add \"%1\": its name holds control characters; rename the "
                                             "file or leave it out with a mask.")
                                  .arg(shown(path));
                return false;
            }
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

// A link is archived as the file it leads to, when that file lies inside
// the source folder; anything else is skipped with the reason.
bool ZipAddJob::followLink(const QString& path, const QString& rel, DirScanEntry& content)
{
    // Both sides of the later prefix test must be canonical, or a link reached through another
    // link could seem to lie outside the root or inside it. On success StatPath has filled
    // `content` with the target's data.
    const QString target = NativeCanonicalPath(path);
    if (target.isEmpty() || !StatPath(target, content)) {
        skipped(rel, QStringLiteral("broken symbolic link"));
        return false;
    }
    if (content.isDir) {
        skipped(rel, QStringLiteral("symbolic link to a folder"));
        return false;
    }
    // The added slash keeps a sibling from passing as a child: with the root /data/src, the target
    // /data/src-old/a does not match.
    if (!target.startsWith(m_canonicalRoot + QLatin1Char('/'))) {
        skipped(rel, QStringLiteral("symbolic link to a file outside the source folder"));
        return false;
    }
    return true;
}

int ZipAddJob::writeEmptyArchive(const QByteArray& comment)
{
    // libzip removes an archive left without entries; an empty archive is
    // still a valid answer for an empty folder, so write its end record here.
    const QByteArray data = ZipFormat::EndRecord(0, 0, 0, comment);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so an archive already
    // there survives a failed write.
    QSaveFile file(m_owner.ZipFileName);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    // The owner is asked as late as possible, when the data is written and only the commit is
    // left; a refusal drops the temporary file.
    if (written && !mayReplace()) {
        file.cancelWriting();
        return fail(ZipErrRefused, m_refusal);
    }
    if (!written || !file.commit())
        return fail(ZipErrWrite,
                    QStringLiteral("Cannot write archive \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(m_owner.ZipFileName), file.errorString()));
    return ZipOk;
}

// libzip knows only a C function and a pointer. The pointer is an element of m_sources, so that
// array must not be reallocated while the archive is open.
zip_int64_t ZipAddJob::sourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<Source*>(userdata);
    return source->owner->sourceCommand(source->entry, data, length, command);
}

// Records the failure for libzip and keeps the first message for the user. An empty message, used
// for a stop, leaves m_sourceError empty so that writeArchive does not take the stop for a read
// error. A recorded message also makes cancelled() true, which ends the writing.
void ZipAddJob::sourceFailed(Source& source, int zipError, const QString& message)
{
    zip_error_set(&source.error, zipError, 0);
    if (m_sourceError.isEmpty() && !message.isEmpty())
        m_sourceError = message;
}

// Tells libzip what is known about the data so far. For stored entries the size and time are
// enough; for deflate data the answer depends on whether one job or several make up the file.
int ZipAddJob::sourceStat(Source& source, zip_stat_t* st)
{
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
    // One job means a file up to kWholeLimit: its compressed size and CRC can be given before any
    // byte is read, at the price of waiting for the job. A file in chunks has no compressed size
    // to offer here, and its CRC comes only after sourceRead has passed the last chunk.
    const bool single = source.firstJob >= 0 && source.firstJob == source.lastJob;
    if (single) {
        // Needs m_deflater, which writeArchive creates before it calls zip_close.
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

// Follows libzip's read convention: the number of bytes delivered, 0 at the end, or -1 after the
// error was set in the source. Files without jobs come straight from disk, the others from the
// buffers of their jobs.
zip_int64_t ZipAddJob::sourceRead(Source& source, unsigned char* out, zip_uint64_t length)
{
    if (m_owner.cancelled()) {
        sourceFailed(source, ZIP_ER_CANCELLED, QString());
        return -1;
    }
    if (source.firstJob < 0) {
        // a large stored file, streamed as it is read
        const qint64 want = qMin<qint64>(qint64(length), source.size - source.position);
        // Reading stops at the size seen during the walk, so bytes appended to the file since then
        // are not taken.
        if (want <= 0)
            return 0;
        const qint64 n = source.stream->read(out, want);
        if (n < 0) {
            sourceFailed(
                source, ZIP_ER_READ,
                QStringLiteral("Cannot read \"%1\": %2.").arg(shown(source.path), source.stream->errorString()));
            return -1;
        }
        // No data although `want` was above zero: the file ends before the size already announced
        // in sourceStat, and the entry would be short.
        if (n == 0) {
            sourceFailed(source, ZIP_ER_READ,
                         QStringLiteral("Cannot read \"%1\": the file became shorter while it was added.")
                             .arg(shown(source.path)));
            return -1;
        }
        source.position += n;
        reportSource(source);
        return n;
    }
    // Stored bytes or finished deflate data, handed over as they are.
    zip_int64_t copied = 0;
    // One call may cross job borders. With length 100 and jobs of 60 and 70 bytes it copies 60,
    // releases the first job, copies 40 of the second and leaves cursorOffset at 40 for the next
    // call.
    while (copied < zip_int64_t(length) && source.cursor <= source.lastJob) {
        // The offset is 0 only at the start of a job, so each is acquired once per pass and then
        // read in as many pieces as libzip asks for.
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
            // Joins the CRC of the chunks so far with that of the next without reading the data
            // again. The length must be the uncompressed one, job.size, because the CRC covers the
            // file's own bytes; position counts in the same bytes for the progress.
            source.crc = quint32(crc32_combine(source.crc, job.crc, z_off_t(job.size)));
            source.position += job.size;
            // Releasing the job gives its share of the memory window back to the workers. The
            // buffer must not be touched after this.
            m_deflater->release(source.cursor);
            ++source.cursor;
            source.cursorOffset = 0;
        }
    }
    if (source.cursor > source.lastJob)
        source.complete = true;
    reportSource(source);
    return copied;
}

zip_int64_t ZipAddJob::sourceCommand(int index, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    Source& source = m_sources[size_t(index)];
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not offered, so libzip has to take the data from front to back. That is what
        // allows a job to be released as soon as it has been read.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
        return st ? sourceStat(source, st) : -1;
    }
    // Starts a fresh pass: everything sourceRead advances is set back here. Only a source without
    // jobs opens its file itself.
    case ZIP_SOURCE_OPEN:
        source.position = 0;
        source.cursor = source.firstJob;
        source.cursorOffset = 0;
        source.crc = 0;
        source.complete = false;
        reportSource(source);
        if (source.firstJob < 0) {
            source.stream = std::make_unique<NativeFile>();
            if (!source.stream->openRead(source.path)) {
                sourceFailed(
                    source, ZIP_ER_OPEN,
                    QStringLiteral("Cannot read \"%1\": %2.").arg(shown(source.path), source.stream->errorString()));
                return -1;
            }
        }
        return 0;
    case ZIP_SOURCE_READ: return sourceRead(source, static_cast<unsigned char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        source.stream.reset();
        // After an early end, the jobs from the cursor on are still unreleased. After a full read
        // the cursor is past lastJob and the loop does nothing, as it does for a streamed file
        // with its negative indexes.
        for (int j = qMax(source.firstJob, source.cursor); j >= 0 && j <= source.lastJob; ++j)
            m_deflater->release(j);
        return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, length);
    // The sources belong to m_sources, and their error objects are finished in the destructor.
    case ZIP_SOURCE_FREE: return 0;
    default: zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// The percentage follows the file bytes written, whatever the sizes of the
// files: libzip's own fraction counts entries and races through small files.
void ZipAddJob::reportSource(const Source& source)
{
    // start is the sum of the sizes before this file. The lower bound of 1 avoids a division by
    // zero when all files are empty. With a writer share of 25 and half the bytes done, the report
    // says 12.
    const double done = double(source.start + source.position) / double(qMax<qint64>(1, m_totalBytes));
    m_progress.report(int(done * m_writerShare), shown(source.name), source.position, source.size);
}

// libzip polls this during zip_close. A failed source or worker counts as a stop too, so that
// writing ends early; writeArchive then sorts out which of them it was.
bool ZipAddJob::cancelled() const
{
    return m_owner.cancelled() || !m_sourceError.isEmpty() || (m_deflater && m_deflater->anyFailure());
}

int ZipAddJob::fail(int code, const QString& message)
{
    return m_owner.fail(code, message);
}

int ZipAddJob::failCancelled()
{
    return fail(ZipErrCancelled, QStringLiteral("Adding to archive \"%1\" was cancelled.").arg(m_shownArchive));
}

// Without a BeforeReplace callback the answer is yes. After a refusal m_refusal is never empty,
// and the writing methods rely on that to tell a refusal from other failures.
bool ZipAddJob::mayReplace()
{
    QString why;
    if (!m_owner.BeforeReplace || m_owner.BeforeReplace(&why))
        return true;
    m_refusal = why.isEmpty() ? QStringLiteral("Archive \"%1\" was not written.").arg(m_shownArchive) : why;
    return false;
}

int ZipAddJob::checkArguments()
{
    const QString archive = m_owner.ZipFileName;
    if (archive.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No archive name given."));
    m_shownArchive = QDir::toNativeSeparators(archive);
    const QFileInfo rootInfo(m_owner.RootDir);
    if (m_owner.RootDir.isEmpty() || !rootInfo.isDir())
        return fail(
            ZipErrArguments,
            QStringLiteral("Source folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(m_owner.RootDir)));
    const QFileInfo archiveInfo(archive);
    if (!archiveInfo.absoluteDir().exists())
        return fail(ZipErrArguments,
                    QStringLiteral("Folder \"%1\" for archive \"%2\" does not exist.")
                        .arg(QDir::toNativeSeparators(archiveInfo.absolutePath()), m_shownArchive));
    if (archiveInfo.isDir())
        return fail(ZipErrArguments, QStringLiteral("Archive \"%1\" is a folder.").arg(m_shownArchive));
    // An existing file of zero bytes has no directory to read and is treated as if there were no
    // archive.
    m_update = archiveInfo.exists() && archiveInfo.size() > 0;
    return ZipOk;
}

int ZipAddJob::walkSource()
{
    m_exclude = ZipMaskList(m_owner.FSpecArgsExcl);
    // walk() takes an empty include list to mean every file, so a list that matches everything is
    // replaced by an empty one and the matching is saved.
    m_include = ZipMaskList(m_owner.FSpecArgs);
    if (m_include.matchesAll())
        m_include = ZipMaskList();
    const QFileInfo rootInfo(m_owner.RootDir);
    // Used only to judge link targets in followLink; the walk itself starts from the cleaned
    // absolute path.
    m_canonicalRoot = NativeCanonicalPath(rootInfo.absoluteFilePath());
    m_progress.report(0, QDir::toNativeSeparators(m_owner.RootDir), 0, 0, true);
    int added = 0;
    if (!walk(QDir::cleanPath(rootInfo.absoluteFilePath()), QString(), added))
        return m_owner.cancelled() ? failCancelled() : fail(ZipErrRead, m_walkError);
    return m_owner.cancelled() ? failCancelled() : ZipOk;
}

// An existing archive is updated: its entries stay, new and newer files are written.
int ZipAddJob::readExisting()
{
    QString reason;
    // When there is nothing to update, m_existing stays empty, and planning then finds every item
    // to be new.
    if (m_update && !ReadZipCentralDirectory(m_owner.ZipFileName, m_existing, reason))
        return fail(ZipErrOpen, QStringLiteral("Cannot update archive \"%1\": %2.").arg(m_shownArchive, reason));
    return ZipOk;
}

// Replaced entries keep their place, new ones follow: the writer asks for
// sources in that order, and so the workers compress in it.
std::vector<ZipAddJob::Planned> ZipAddJob::planEntries() const
{
    QHash<QString, int> existingIndex;
    existingIndex.reserve(m_existing.entries.size());
    // If the archive holds a name twice, the later index overwrites the earlier one, so the last
    // entry is the one compared and replaced.
    for (int i = 0; i < m_existing.entries.size(); ++i)
        existingIndex.insert(m_existing.entries[i].name, i);

    std::vector<Planned> plan;
    plan.reserve(size_t(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i) {
        const ZipWalkItem& item = m_items[i];
        const auto found = existingIndex.constFind(item.name);
        if (found == existingIndex.constEnd()) {
            // A replace index of -1 marks an entry that the archive does not have yet.
            plan.push_back({i, -1});
            continue;
        }
        // A folder entry already in the archive is left as it is, whatever its time.
        if (item.dir)
            continue;
        const ZipCentralEntry& entry = m_existing.entries[*found];
        // DOS time has two-second steps; without the exact time allow for them.
        const bool newer =
            entry.hasUnixTime ? item.mtime > entry.unixTime : item.mtime > entry.modificationTime(false) + 1;
        // With a DOS time read as 10, a file time of 11 is left alone and 12 counts as newer; with
        // an exact time of 10, 11 is already newer.
        if (newer)
            plan.push_back({i, *found});
    }
    // New items get the largest key and so go last, and the stable sort keeps them in walk order.
    // Replace indexes 7, -1, 2 become 2, 7, -1.
    std::stable_sort(plan.begin(), plan.end(), [](const Planned& a, const Planned& b) {
        const qint64 ka = a.replace >= 0 ? a.replace : std::numeric_limits<int>::max();
        const qint64 kb = b.replace >= 0 ? b.replace : std::numeric_limits<int>::max();
        return ka < kb;
    });
    return plan;
}

// Leaves `za` null when opening fails. After the entry count check fails it is still open, and
// writeWithLibzip discards it.
int ZipAddJob::openArchive(const QString& path, bool update, zip_t*& za)
{
    m_archiveFile = std::make_unique<ZipArchiveFile>(path);
    // Only the archive itself, never the delta of a merge.
    if (path == m_owner.ZipFileName) {
        m_archiveFile->setTap(m_owner.OutputTap);
        m_archiveFile->setBeforeCommit([this] { return mayReplace(); });
    }
    zip_error_t openError;
    zip_error_init(&openError);
    // The opened archive takes over the source only on success; on failure it still belongs to
    // this method and is freed here.
    if (zip_source_t* zs = m_archiveFile->createSource(true, &openError)) {
        za = zip_open_from_source(zs, update ? 0 : (ZIP_CREATE | ZIP_TRUNCATE), &openError);
        if (!za)
            zip_source_free(zs);
    }
    // The text must be taken before zip_error_fini, which frees what the error holds.
    const QString openText = zipErrorText(&openError);
    zip_error_fini(&openError);
    if (!za)
        return fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(m_shownArchive, openText));
    // The plan's replace indexes come from m_existing. If libzip sees a different number of
    // entries, those indexes could point at the wrong ones.
    if (update && zip_get_num_entries(za, 0) != zip_int64_t(m_existing.entries.size()))
        return fail(ZipErrCorrupt,
                    QStringLiteral("Cannot update archive \"%1\": its directory is damaged.").arg(m_shownArchive));
    return ZipOk;
}

// The deflater's jobs: one per file up to kWholeLimit, one per chunk above
// it; large stored files have none (the writer streams them).
void ZipAddJob::createJobs(const std::vector<Planned>& plan)
{
    // The first pass only counts, so that both arrays get their final size before anyone holds a
    // pointer into them. Its conditions have to match those of the second pass, or nextJob would
    // run past m_jobs.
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
    size_t nextSource = 0;
    size_t nextJob = 0;
    for (const Planned& p : plan) {
        const ZipWalkItem& item = m_items[p.item];
        if (item.dir)
            continue;
        Source& source = m_sources[nextSource];
        zip_error_init(&source.error);
        source.owner = this;
        source.entry = int(nextSource++);
        source.path = item.path;
        source.name = item.name;
        source.size = item.size;
        source.mtime = item.mtime;
        // An empty file is stored because even an empty deflate stream takes a few bytes.
        source.store = item.size == 0 || IsStoredExtension(item.name);
        if (item.size <= kWholeLimit) {
            ZipDeflateJob& job = m_jobs[nextJob];
            job.path = item.path;
            job.size = item.size;
            job.kind = source.store ? ZipDeflateJob::Stored : ZipDeflateJob::Whole;
            // Small stored files get a job as well, so the workers read them ahead. A large stored
            // file passes both branches, and its firstJob must remain negative, since that is what
            // sends sourceRead to the disk.
            source.firstJob = source.lastJob = int(nextJob++);
        } else if (!source.store) {
            source.firstJob = int(nextJob);
            for (qint64 offset = 0; offset < item.size; offset += kChunkSize) {
                ZipDeflateJob& job = m_jobs[nextJob++];
                job.path = item.path;
                job.offset = offset;
                job.size = qMin(kChunkSize, item.size - offset);
                job.kind = ZipDeflateJob::Chunk;
                // A deflate stream has a single final block, so the chunk that ends the file is
                // marked. For 9 MiB, the third chunk starts at 8 MiB, has 1 MiB and is the last.
                job.last = offset + job.size == item.size;
            }
            source.lastJob = int(nextJob) - 1;
        }
    }
}

int ZipAddJob::addFolderEntry(zip_t* za, const ZipWalkItem& item)
{
    const QByteArray name = EncodeUtf8Bytes(item.name);
    const zip_int64_t index = zip_dir_add(za, name.constData(), nameEncoding(name, *m_archiveFile));
    if (index < 0)
        return fail(ZipErrWrite,
                    QStringLiteral("Cannot add folder \"%1\" to archive \"%2\": %3.")
                        .arg(shown(item.name), m_shownArchive, zipErrorText(zip_get_error(za))));
    // The Unix mode goes into the upper 16 bits and 0x10 is the DOS directory attribute: mode
    // 040755 gives 0x41ED0010.
    zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (item.mode << 16) | 0x10);
    setEntryTimes(za, zip_uint64_t(index), item.mtime);
    return ZipOk;
}

// The source object passes to libzip once the add or replace succeeds; before that, each failure
// has to free it here.
int ZipAddJob::addFileEntry(zip_t* za, const ZipWalkItem& item, Source& source, int replace)
{
    zip_source_t* zs = zip_source_function_create(&ZipAddJob::sourceCallback, &source, nullptr);
    if (!zs)
        return fail(ZipErrWrite, QStringLiteral("Out of memory."));
    zip_int64_t index;
    if (replace >= 0) {
        // A replacement keeps the old entry's index and name, so no name or encoding is passed.
        index = replace;
        if (zip_file_replace(za, zip_uint64_t(index), zs, 0) < 0)
            index = -1;
    } else {
        const QByteArray name = EncodeUtf8Bytes(item.name);
        index = zip_file_add(za, name.constData(), zs, nameEncoding(name, *m_archiveFile));
    }
    if (index < 0) {
        zip_source_free(zs);
        return fail(ZipErrWrite,
                    QStringLiteral("Cannot add \"%1\" to archive \"%2\": %3.")
                        .arg(shown(item.name), m_shownArchive, zipErrorText(zip_get_error(za))));
    }
    // Left to its default, libzip would compress the data, so storing has to be asked for.
    if (source.store)
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
    zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, item.mode << 16);
    setEntryTimes(za, zip_uint64_t(index), item.mtime);
    return ZipOk;
}

// Sources are handed out in the order createJobs filled them: both walk the same plan and skip
// folders. Sizes of 10, 30 and 60 give starts of 0, 10 and 40 and a total of 100, complete before
// any data is read.
int ZipAddJob::addEntries(zip_t* za, const std::vector<Planned>& plan, bool replaceInPlace)
{
    size_t nextSource = 0;
    m_totalBytes = 0;
    for (const Planned& p : plan) {
        const ZipWalkItem& item = m_items[p.item];
        if (!item.dir) {
            m_sources[nextSource].start = m_totalBytes;
            m_totalBytes += item.size;
        }
        const int result = item.dir ? addFolderEntry(za, item)
                                    : addFileEntry(za, item, m_sources[nextSource++], replaceInPlace ? p.replace : -1);
        if (result != ZipOk)
            return result;
    }
    // An empty ZipComment means no change, so the comment of an updated archive is kept.
    if (!m_owner.ZipComment.isEmpty()
        && zip_set_archive_comment(za, m_comment.constData(), zip_uint16_t(m_comment.size())) < 0)
        return fail(ZipErrArguments,
                    QStringLiteral("Cannot set the comment of archive \"%1\": %2.")
                        .arg(m_shownArchive, zipErrorText(zip_get_error(za))));
    return ZipOk;
}

// libzip writes the new archive beside the old one while the workers
// compress; the old one is replaced only when everything was written.
int ZipAddJob::writeArchive(zip_t*& za)
{
    zip_register_cancel_callback_with_state(
        za, [](zip_t*, void* self) { return static_cast<ZipAddJob*>(self)->cancelled() ? 1 : 0; }, nullptr, this);

    m_deflater = std::make_unique<ZipDeflater>(m_jobs, m_owner.workerCount(), kDeflateWindow);
    m_deflater->start();
    // Has to be read now, because a successful zip_close frees the archive.
    const int entries = int(zip_get_num_entries(za, 0));
    // The actual work happens in this call: it asks each source for its data, and sourceRead waits
    // for the workers where needed. The deflater must therefore be running already.
    const int closed = zip_close(za);
    QString closeError;
    if (closed < 0)
        closeError = zipErrorText(zip_get_error(za));
    else
        za = nullptr; // closed: nothing left to discard
    // Done on failure as well, when jobs may be left that nobody is going to read.
    m_deflater->stop();
    if (closed < 0) {
        // The causes below can all surface as a failed close, and cancelled() is true for several
        // of them, so libzip's own text would not tell which it was. The specific ones are tested
        // first, and its text serves when none applies.
        if (!m_refusal.isEmpty())
            return fail(ZipErrRefused, m_refusal);
        if (m_owner.cancelled())
            return failCancelled();
        if (!m_sourceError.isEmpty())
            return fail(ZipErrRead, m_sourceError);
        if (m_deflater->anyFailure())
            return fail(ZipErrRead, m_deflater->firstFailure());
        const QString ioError = m_archiveFile->ioError();
        if (!ioError.isEmpty() && !closeError.contains(ioError))
            closeError += QStringLiteral(" (%1)").arg(ioError);
        return fail(ZipErrWrite, QStringLiteral("Cannot write archive \"%1\": %2.").arg(m_shownArchive, closeError));
    }
    m_owner.m_count = entries;
    return ZipOk;
}

// The replaced and new entries go into an archive of their own, which is
// then merged with the old one (zipmerge.h): the unchanged entries are
// copied, not rewritten.
int ZipAddJob::writeByMerge(const std::vector<Planned>& plan, qint64 plannedBytes)
{
    ZipMergeInput input;
    input.archive = m_owner.ZipFileName;
    input.old = &m_existing;
    input.comment = m_owner.ZipComment.isEmpty() ? m_existing.comment : m_comment;
    input.beforeReplace = [this] { return mayReplace(); };
    ZipCentralDirectory delta;
    const QFileInfo info(m_owner.ZipFileName);
    // Splits the progress by bytes: with 10 MB planned and an old archive of 30 MB, writing the
    // delta fills 0 to 25 percent and the merge the rest. A mere change of comment has no planned
    // bytes and gives the merge everything.
    m_writerShare = 100.0 * double(plannedBytes) / double(qMax<qint64>(1, plannedBytes + info.size()));
    struct RemoveDelta
    {
        QString path;
        ~RemoveDelta()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } removeDelta;
    if (!plan.empty()) {
        const QString deltaOf = info.absoluteFilePath() + QStringLiteral(".delta");
        RemoveAbandonedTemporaries(deltaOf);
        input.delta = TemporaryNameFor(deltaOf);
        // Set before the delta is written, so that a partly written one is removed too on every
        // way out of this method.
        removeDelta.path = input.delta;
        const int result = writeWithLibzip(input.delta, false, plan);
        if (result != ZipOk)
            return result;
        QString reason;
        // Reading the delta back provides the positions the merge needs. The count must equal the
        // plan's, since entry i of the delta is paired with replaces[i].
        if (!ReadZipCentralDirectory(input.delta, delta, reason) || delta.entries.size() != qsizetype(plan.size()))
            return fail(ZipErrWrite,
                        QStringLiteral("Cannot write archive \"%1\": the new entries could not be read "
                                       "back (%2).")
                            .arg(m_shownArchive, reason));
        input.deltaDir = &delta;
        for (const Planned& p : plan)
            input.replaces.append(p.replace);
    }
    QString error;
    // The merge reports from here up to 100: with a share of 25, half the merge gives 62.
    // Returning false from the callback asks the merge to stop.
    const double share = m_writerShare;
    if (!MergeZipArchive(input, error, [this, share](qint64 done, qint64 total) {
            m_progress.report(int(share + (100 - share) * double(done) / double(qMax<qint64>(1, total))), QString(),
                              done, total);
            return !m_owner.cancelled();
        }))
        return !m_refusal.isEmpty() ? fail(ZipErrRefused, m_refusal)
            : m_owner.cancelled()
            ? failCancelled()
            : fail(ZipErrWrite, QStringLiteral("Cannot write archive \"%1\": %2.").arg(m_shownArchive, error));
    // Overwrites the count writeArchive left, which covered the delta alone. With 100 old entries
    // and 5 in the delta, 3 of them replacements, the result is 102.
    m_owner.m_count = int(m_existing.entries.size() + delta.entries.size())
        - int(std::count_if(plan.cbegin(), plan.cend(), [](const Planned& p) { return p.replace >= 0; }));
    return ZipOk;
}

// Into the archive itself (update: replaced entries keep their place), or
// into a new one of just the planned entries.
int ZipAddJob::writeWithLibzip(const QString& path, bool update, const std::vector<Planned>& plan)
{
    // createJobs has to come before addEntries, which gives libzip pointers to the sources.
    // writeArchive sets `za` to null on success, so whatever is still open at the end belongs to a
    // failed run and is discarded without being written.
    zip_t* za = nullptr;
    int result = openArchive(path, update, za);
    if (result == ZipOk) {
        createJobs(plan);
        result = addEntries(za, plan, update);
    }
    if (result == ZipOk)
        result = writeArchive(za);
    if (za)
        zip_discard(za);
    return result;
}

int ZipAddJob::run()
{
    int result = checkArguments();
    if (result == ZipOk)
        result = walkSource();
    if (result == ZipOk)
        result = readExisting();
    if (result != ZipOk)
        return result;

    const std::vector<Planned> plan = planEntries();
    m_comment = truncatedComment(m_owner.ZipComment);
    // The cut comment is compared, so one that was too long and is already stored in its cut form
    // does not count as a change.
    const bool commentChanges = !m_owner.ZipComment.isEmpty() && m_comment != m_existing.comment;
    // Local and central records, with room for data that does not shrink.
    qint64 plannedBytes = 0;
    for (const Planned& p : plan) {
        const ZipWalkItem& item = m_items[p.item];
        // For a file of 6400 bytes with a name of 10 characters this gives 6400 + 100 + 20 + 256 =
        // 6776. The sum steers the choice of method and the progress shares; it is not a limit on
        // what is written.
        plannedBytes += item.size + item.size / 64 + 2 * item.name.size() + 256;
    }
    if (m_existing.entries.isEmpty() && plan.empty()) {
        // With no new comment given, an existing archive without entries keeps the one it has.
        result = writeEmptyArchive(m_update && m_owner.ZipComment.isEmpty() ? m_existing.comment : m_comment);
        if (result == ZipOk)
            m_owner.m_count = 0;
    } else if (plan.empty() && !commentChanges) {
        // Nothing to write: the archive is not touched, but the count is still reported.
        m_owner.m_count = int(m_existing.entries.size());
    } else if (m_update && ZipMergeFits(m_existing, quint64(plannedBytes), int(plan.size()))) {
        result = writeByMerge(plan, plannedBytes);
    } else {
        // Used for a new archive, and for an update that ZipMergeFits turns down.
        result = writeWithLibzip(m_owner.ZipFileName, m_update, plan);
    }
    if (result == ZipOk)
        m_progress.report(100, QString(), 0, 0, true);
    return result;
}
