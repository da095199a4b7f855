/*
 * Extracts selected archive entries into a folder, or hands their data to a caller. Both ways
 * share selectAndCheck(), which reads the directory, picks entry indices into m_selected and sorts
 * them into m_files, m_folders and m_refusedLinks, failing before anything is written. run() then
 * creates the folders, turns m_files into m_tasks and lets one or more threads write them, each
 * with its own reader. Those threads share the first failure, the abort flag and the progress
 * counters, and the calling thread turns the outcome into the owner's error. readData() and
 * openEntry() need no target folder and read from the same checked list.
 */
#include "common/zip/zipextract.h"

#include "common/cancelflag.h"
#include "common/textutils.h"
#include "common/utf8bytes.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipentryreader.h"
#include "common/zip/zipentrystream.h"
#include "common/zip/zipformat.h"
#include "common/zip/zipnames.h"
#include "common/zip/zipsource.h"
#include "platform/nativefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// 1 MiB: an entry of 2.5 MiB is written as 1, 1 and 0.5 MiB, with progress counted after each
// piece.
constexpr qint64 kWritePiece = qint64(1) << 20;

// Entry names come from the archive: shown only with their control
// characters and raw bytes escaped.
QString shown(const QString& name)
{
    return PrintableText(name);
}

} // namespace

ZipExtractJob::ZipExtractJob(ZipComponent& owner)
    : m_owner(owner)
    , m_progress(owner.OnProgress)
{
}

int ZipExtractJob::fail(int code, const QString& message)
{
    return m_owner.fail(code, message);
}

// Called from the working threads, so the first failure is kept under the lock and later ones are
// dropped. Raising m_abort makes the stop callback of runTasks() true, so no new task starts, and
// it ends an entry being written in pieces at its next sink call. The message reaches the owner
// only in runTasks(), after the reading has ended.
void ZipExtractJob::setFailure(int code, const QString& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failureCode == ZipOk) {
        m_failureCode = code;
        m_failure = message;
    }
    m_abort = true;
}

QString ZipExtractJob::shownTarget(const Task& task) const
{
    return shown(QDir::toNativeSeparators(task.target));
}

QString ZipExtractJob::cannotWrite(const Task& task, const QString& reason) const
{
    return QStringLiteral("Cannot write \"%1\": %2.").arg(shownTarget(task), reason);
}

QString ZipExtractJob::cannotExtract(const Task& task, const QString& reason) const
{
    return QStringLiteral("Cannot extract \"%1\": %2.").arg(shown(m_dir.entries[task.entry].name), reason);
}

int ZipExtractJob::checkArguments()
{
    const QString archive = m_owner.ZipFileName;
    if (archive.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No archive name given."));
    m_shownArchive = QDir::toNativeSeparators(archive);
    // A name with a source scheme is not looked up as a local file. If that archive is missing, it
    // shows when the directory is read, and cannotOpen() then words it the same way as here.
    if (!IsZipSourceScheme(archive) && !QFileInfo(archive).isFile())
        return fail(ZipErrOpen, QStringLiteral("Archive \"%1\" does not exist.").arg(m_shownArchive));
    if (m_owner.ExtrBaseDir.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No target folder given."));
    return ZipOk;
}

int ZipExtractJob::cannotOpen(const QString& reason)
{
    if (reason == ZipSourceMissingReason())
        return fail(ZipErrOpen, QStringLiteral("Archive \"%1\" does not exist.").arg(m_shownArchive));
    return fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(m_shownArchive, reason));
}

int ZipExtractJob::readDirectory()
{
    const QString spec = m_owner.FSpecArgs.trimmed();
    const QStringList& names = m_owner.FSpecNames;
    // A list of names rules out the "everything" case, even beside a spec that would match all.
    m_all = names.isEmpty() && (spec.isEmpty() || ZipMaskList(spec).matchesAll());
    QString reason;
    bool read = false;
    QList<QByteArray> wanted;
    if (!names.isEmpty()) {
        for (const QString& name : names)
            wanted.append(EncodeUtf8Bytes(name));
    } else if (!m_all && !spec.contains(u'*') && !spec.contains(u'?') && !spec.contains(u'|')) {
        // A spec without mask characters may be one stored path, so it is tried with forward
        // slashes and as typed: docs\a.txt looks for both docs/a.txt and docs\a.txt, as either can
        // be the stored name.
        QString path = spec;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        wanted = {EncodeUtf8Bytes(path), EncodeUtf8Bytes(spec)};
    }
    if (!wanted.isEmpty()) {
        // Named entries: the names of all the others need no decoding.
        if (!ReadZipCentralDirectory(m_owner.ZipFileName, m_dir, reason, wanted))
            return cannotOpen(reason);
        // Finding nothing for a plain spec is not final: selectEntries() may still match it as a
        // mask, for instance against a bare file name, and that takes the full directory, which is
        // read below. For listed names an empty result stands, and selectEntries() reports the
        // missing one.
        read = !m_dir.entries.isEmpty() || !names.isEmpty();
    }
    if (!read && !ReadZipCentralDirectory(m_owner.ZipFileName, m_dir, reason))
        return cannotOpen(reason);
    // Taken from totalEntries, as the list itself may hold fewer entries after a read for wanted
    // names.
    m_owner.m_count = int(m_dir.totalEntries);
    m_limits = ZipRecordLimits(m_dir);
    return ZipOk;
}

// Everything, the stored paths FSpecNames lists, or the entries FSpecArgs
// names: one stored path (either separator), else masks.
int ZipExtractJob::selectEntries()
{
    const QString spec = m_owner.FSpecArgs.trimmed();
    const QVector<ZipCentralEntry>& entries = m_dir.entries;
    if (m_all) {
        for (int i = 0; i < entries.size(); ++i)
            m_selected.append(i);
        return ZipOk;
    }
    if (!m_owner.FSpecNames.isEmpty()) {
        // The selection follows the order of the directory, not of the list, and a name stored
        // twice is selected twice. The loop after it walks the caller's list, so the first name
        // there without a match is the one reported.
        const QSet<QString> names(m_owner.FSpecNames.cbegin(), m_owner.FSpecNames.cend());
        QSet<QString> found;
        for (int i = 0; i < entries.size(); ++i) {
            if (names.contains(entries[i].name)) {
                m_selected.append(i);
                found.insert(entries[i].name);
            }
        }
        for (const QString& name : m_owner.FSpecNames) {
            if (!found.contains(name))
                return fail(ZipErrNotFound,
                            QStringLiteral("Archive \"%1\" holds no entry \"%2\".").arg(m_shownArchive, shown(name)));
        }
        return ZipOk;
    }
    QString wanted = spec;
    wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].name == wanted || entries[i].name == spec)
            m_selected.append(i);
    if (m_selected.isEmpty()) {
        // Masks are tried only when no stored path was equal. Each gets the full path and the part
        // after the last slash, so docs/a.txt is offered as docs/a.txt and as a.txt. Without a
        // slash lastIndexOf() gives -1, and mid(0) is the whole name.
        const ZipMaskList masks(spec);
        for (int i = 0; i < entries.size(); ++i) {
            QString name = entries[i].name;
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (masks.matches(name, name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)))
                m_selected.append(i);
        }
    }
    if (m_selected.isEmpty())
        return fail(ZipErrNotFound,
                    QStringLiteral("Archive \"%1\" holds no entry \"%2\".").arg(m_shownArchive, shown(spec)));
    return ZipOk;
}

// Everything the central directory tells about the selected entries is
// checked before a byte is written.
int ZipExtractJob::checkEntries()
{
    const QString overlap = FindOverlappingEntry(m_dir, m_limits);
    // Null, not empty, stands for "no overlap": an empty name that is not null still counts as a
    // finding.
    if (!overlap.isNull())
        return fail(ZipErrCorrupt,
                    QStringLiteral("Archive \"%1\" is damaged or hostile: entry \"%2\" overlaps another entry.")
                        .arg(m_shownArchive, shown(overlap)));
    const bool dirNames = m_owner.ExtrOptions.testFlag(ZipExtrOption::DirNames);
    const bool exactTimes = m_owner.ExtrOptions.testFlag(ZipExtrOption::NTFSTimes);
    quint64 declared = 0;
    QString reason;
    for (int i : m_selected) {
        const ZipCentralEntry& e = m_dir.entries[i];
        QString relative;
        if (!SafeEntryPath(e.name, relative, reason))
            return fail(ZipErrUnsafe,
                        QStringLiteral("Entry \"%1\" would be written outside the target folder: %2.")
                            .arg(shown(e.name), reason));
        // Folder entries do not go into m_files. With DirNames they are queued, to be created and
        // to get their times. Without it, or when no path is left, they are passed over if
        // everything is extracted, but are an error if the caller picked them.
        if (e.isDirectory()) {
            if (dirNames && !relative.isEmpty())
                m_folders.append({relative, e.modificationTime(exactTimes)});
            else if (!m_all)
                return fail(ZipErrUnsafe, QStringLiteral("Entry \"%1\" is a folder, not a file.").arg(shown(e.name)));
            continue;
        }
        // Without DirNames the files land directly in the target, so only the bare name counts.
        // SafeEntryPath() had to accept the full name first, so a path it refuses fails in this
        // mode too.
        if (!dirNames) {
            QString bare;
            if (!SafeEntryBareName(e.name, bare, reason))
                return fail(ZipErrUnsafe,
                            QStringLiteral("Entry \"%1\" cannot be extracted: %2.").arg(shown(e.name), reason));
            relative = bare;
        } else if (relative.isEmpty()) {
            return fail(ZipErrUnsafe,
                        QStringLiteral("Entry \"%1\" cannot be extracted: it has no file name.").arg(shown(e.name)));
        }
        if (e.isSymLink()) {
            // Links are never made from an archive: one could lead later
            // entries out of the target. The rest is extracted, and the
            // operation then fails naming them.
            m_refusedLinks.append(e.name);
            if (m_owner.OnSkipped)
                m_owner.OnSkipped(e.name, QStringLiteral("symbolic link"));
            continue;
        }
        if (e.isEncrypted())
            return fail(ZipErrUnsupported,
                        QStringLiteral("Cannot extract \"%1\": it needs a password.").arg(shown(e.name)));
        // Compressed data cannot be longer than the file that holds it, so a false size is caught
        // here before any of the entry is read.
        if (e.compressedSize > m_dir.fileSize)
            return fail(ZipErrCorrupt,
                        QStringLiteral("Archive \"%1\" is damaged: entry \"%2\" is larger than the "
                                       "archive.")
                            .arg(m_shownArchive, shown(e.name)));
        // Folders and links have left the loop by now, so only files count. With a limit of 100,
        // declared sizes of 60 and 50 stop at the second, as 110 is over. Files that planTasks()
        // later leaves out because one is already there are still part of this sum.
        declared += e.size;
        if (declared > quint64(m_owner.MaxExtractSize))
            return fail(ZipErrLimit,
                        QStringLiteral("Archive \"%1\" would extract to more than %2; extraction "
                                       "stopped.")
                            .arg(m_shownArchive, FormatByteSize(m_owner.MaxExtractSize)));
        m_files.append({i, relative});
    }
    return ZipOk;
}

int ZipExtractJob::prepareTarget()
{
    const QString& target = m_owner.ExtrBaseDir;
    if (!QFileInfo(target).exists()) {
        if (!m_owner.ExtrOptions.testFlag(ZipExtrOption::ForceDirs))
            return fail(ZipErrArguments,
                        QStringLiteral("Target folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(target)));
        if (!QDir().mkpath(target))
            return fail(ZipErrWrite,
                        QStringLiteral("Cannot create folder \"%1\".").arg(QDir::toNativeSeparators(target)));
    }
    // Made absolute, so that the paths built on it do not depend on the working directory.
    // QFileInfo follows links, so the target itself may be a link to a folder; ensureFolder()
    // refuses links only below it.
    m_base = QFileInfo(target).absoluteFilePath();
    if (!QFileInfo(m_base).isDir())
        return fail(ZipErrWrite, QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(m_base)));
    QString error;
    for (const Folder& folder : m_folders)
        if (!ensureFolder(folder.relative, error))
            return fail(ZipErrUnsafe,
                        QStringLiteral("Cannot extract into \"%1\": %2.").arg(shown(folder.relative), error));
    return ZipOk;
}

// Creates the folders of a relative path below the target, refusing to pass
// through anything that is not a real folder (a symbolic link above all).
bool ZipExtractJob::ensureFolder(const QString& relative, QString& error)
{
    if (relative.isEmpty() || m_readyFolders.contains(relative))
        return true;
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    // Parents come first: for a/b/c the calls settle a, then a/b, then a/b/c, so a path is looked
    // at only after the folders above it were accepted. m_readyFolders spares a second look at a
    // folder that many files share.
    if (slash > 0 && !ensureFolder(relative.left(slash), error))
        return false;
    const QString path = m_base + QLatin1Char('/') + relative;
    const QString shownPath = shown(QDir::toNativeSeparators(path));
    switch (NativeTypeOf(path)) {
    case NativePathType::Folder: break;
    case NativePathType::Link: error = QStringLiteral("\"%1\" is a symbolic link").arg(shownPath); return false;
    case NativePathType::Missing: {
        QString reason;
        if (!NativeMakeFolder(path, reason)) {
            error = QStringLiteral("cannot create folder \"%1\": %2").arg(shownPath, reason);
            return false;
        }
        break;
    }
    default: error = QStringLiteral("\"%1\" is a file, not a folder").arg(shownPath); return false;
    }
    m_readyFolders.insert(relative);
    return true;
}

// What is written: with Overwrite every selected file, else what Freshen
// and Update allow against the file already there.
int ZipExtractJob::planTasks()
{
    const ZipExtrOptions options = m_owner.ExtrOptions;
    const bool exactTimes = options.testFlag(ZipExtrOption::NTFSTimes);
    const bool overwrite = options.testFlag(ZipExtrOption::Overwrite);
    const bool freshen = options.testFlag(ZipExtrOption::Freshen);
    const bool update = options.testFlag(ZipExtrOption::Update);
    QString error;
    for (const Planned& p : m_files) {
        const ZipCentralEntry& e = m_dir.entries[p.entry];
        const qsizetype slash = p.relative.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !ensureFolder(p.relative.left(slash), error))
            return fail(ZipErrUnsafe, QStringLiteral("Cannot extract \"%1\": %2.").arg(shown(e.name), error));
        Task task;
        task.entry = p.entry;
        task.target = m_base + QLatin1Char('/') + p.relative;
        task.size = qint64(e.size);
        task.mtime = e.modificationTime(exactTimes);
        // Unix hosts keep the file mode in the upper 16 bits: 0x81ED0000 shifted is 0100755 in
        // octal, and the mask leaves 0755. For other hosts 0 means that there are no permissions
        // to carry over.
        task.mode = e.hostSystem == ZipFormat::Host::Unix ? (e.externalAttributes >> 16) & 07777 : 0;
        // With Overwrite a folder in the way is reported when the file takes its name.
        if (!overwrite) {
            qint64 there = 0;
            const NativePathType type = NativeTypeOf(task.target, &there);
            if (type == NativePathType::Folder)
                return fail(
                    ZipErrWrite,
                    QStringLiteral("Cannot extract \"%1\": \"%2\" is a folder.").arg(shown(e.name), shownTarget(task)));
            if (type != NativePathType::Missing) {
                // Without Freshen or Update an existing file is kept whatever its age. With
                // either, it is replaced only by a strictly newer entry: a file time of 1000 is
                // kept against an entry time of 1000 and replaced at 1001. With both options set,
                // files not there yet are written too, as with Update alone.
                if (!(freshen || update) || there >= task.mtime) {
                    if (m_owner.OnSkipped)
                        m_owner.OnSkipped(e.name, QStringLiteral("existing file kept"));
                    continue;
                }
            } else if (freshen && !update) {
                continue; // freshen only replaces files that are there
            }
        }
        // Only files that will be written count, since m_total is the base of the percentage and
        // decides the number of threads.
        m_total += task.size;
        m_tasks.push_back(task);
    }
    return ZipOk;
}

bool ZipExtractJob::createTemporary(const QString& folder, NativeFile& file, QString& path, QString& error)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The callers pass the target's own folder, so the final rename stays within one folder.
        // Only a name already taken is worth another try; other errors end the loop at once with
        // their reason.
        path = folder + QStringLiteral("/.vellum-%1.tmp").arg(QRandomGenerator::global()->generate64(), 0, 36);
        if (file.createNew(path))
            return true;
        if (!file.nameTaken()) {
            error = file.errorString();
            return false;
        }
    }
    error = QStringLiteral("no free temporary name");
    return false;
}

// Times and permissions, then the close that may still report a full disk.
bool ZipExtractJob::finishFile(NativeFile& file, const Task& task, QString& error)
{
    bool ok = file.setModificationTime(task.mtime);
    // Only the owner's execute bit is taken from the archive; group and others get theirs where
    // they may already read. A new file with 0644 becomes 0744, then 0754, then 0755, while one
    // with 0600 becomes just 0700. Other bits of the stored mode are not applied.
    if (ok && (task.mode & 0100)) {
        quint32 mode = file.permissions() | 0100;
        mode |= (mode & 0040) ? 0010 : 0;
        mode |= (mode & 0004) ? 0001 : 0;
        ok = file.setPermissions(mode);
    }
    // close() stands first in the condition so that it runs even when setting the time or the
    // permissions failed.
    if (!file.close() || !ok) {
        error = cannotWrite(task, file.errorString());
        return false;
    }
    return true;
}

// The data is checked already: it goes straight to its name when nothing
// is there, else beside it first and then over it.
bool ZipExtractJob::writeWhole(const Task& task, const char* data, qint64 size, QString& error)
{
    NativeFile file;
    QString path = task.target;
    // createNew() reports a name already taken instead of opening what is there, so an existing
    // file keeps its content until the rename at the end replaces it.
    if (!file.createNew(path)) {
        if (!file.nameTaken()) {
            error = cannotWrite(task, file.errorString());
            return false;
        }
        QString reason;
        if (!createTemporary(QFileInfo(task.target).absolutePath(), file, path, reason)) {
            error = cannotWrite(task, reason);
            return false;
        }
    }
    // In pieces, so that the bar and the text move while a large entry is written.
    bool ok = true;
    // The write result is looked at before each further piece, so the first failed write ends the
    // loop. An empty entry skips it altogether and leaves an empty file.
    for (qint64 done = 0; ok && done < size;) {
        const qint64 piece = qMin(size - done, kWritePiece);
        ok = file.write(data + done, piece);
        done += piece;
        countWritten(task, done, piece);
    }
    if (!ok)
        error = cannotWrite(task, file.errorString());
    ok = ok && finishFile(file, task, error);
    QString reason;
    if (ok && path != task.target && !NativeRename(path, task.target, reason)) {
        error = cannotWrite(task, reason);
        ok = false;
    }
    // At this point path is a file created by this call, either the new target or the temporary
    // one, so an older file under the target name is not what gets removed.
    if (!ok)
        NativeRemove(path);
    return ok;
}

// An entry too large to hold whole: its CRC is known only at the end, so
// it takes its name only then.
bool ZipExtractJob::writeThroughTemporary(const Task& task, ZipEntryReader& reader, QString& error, int& code)
{
    NativeFile file;
    QString path;
    QString reason;
    if (!createTemporary(QFileInfo(task.target).absolutePath(), file, path, reason)) {
        code = ZipErrWrite;
        error = cannotWrite(task, reason);
        return false;
    }
    // read() gives ZipErrWrite with an empty reason whenever the sink returns false. This flag
    // tells a failed write, which needs a message, from a stop, which does not.
    bool writeFailed = false;
    qint64 done = 0;
    const auto sink = [&](const char* data, qint64 size) {
        // A stop leaves no partly written file: this one goes with its temporary name.
        if (m_abort || m_owner.cancelled())
            return false;
        writeFailed = !file.write(data, size);
        done += size;
        countWritten(task, done, size);
        return !writeFailed;
    };
    code = reader.read(task.entry, sink, reason);
    if (code == ZipOk && finishFile(file, task, error) && NativeRename(path, task.target, reason))
        return true;
    // The data was good, but finishing or renaming failed. finishFile() words its own error, while
    // a failed rename leaves only a reason. After a stop the error stays empty, so extractOne()
    // records no failure and runTasks() is left to report the cancelling.
    if (code == ZipOk) {
        code = ZipErrWrite;
        if (error.isEmpty())
            error = cannotWrite(task, reason);
    } else if (writeFailed) {
        error = cannotWrite(task, file.errorString());
    } else if (!m_abort && !m_owner.cancelled()) {
        error = cannotExtract(task, reason);
    }
    file.close();
    NativeRemove(path);
    return false;
}

void ZipExtractJob::extractOne(ZipEntryReader& reader, const Task& task)
{
    QString error;
    int code = ZipOk;
    if (!ZipEntryReader::readsWhole(m_dir.entries[task.entry])) {
        if (writeThroughTemporary(task, reader, error, code))
            ++m_filesWritten;
        else if (!error.isEmpty())
            setFailure(code, error);
        return;
    }
    QString reason;
    // The sink gets the whole checked entry in one call. When writeWhole() fails, its message is
    // in error and goes first, because read() has no reason of its own to give then. The reason is
    // used when the entry itself could not be read.
    code = reader.read(
        task.entry, [&](const char* data, qint64 size) { return writeWhole(task, data, size, error); }, reason);
    if (code == ZipOk)
        ++m_filesWritten;
    else if (!error.isEmpty())
        setFailure(code, error);
    else if (code != ZipOk)
        setFailure(code, cannotExtract(task, reason));
}

// Written bytes move the bar; the text names the task they were written
// to, with `done` of its bytes, so that both tell of the same moment even
// while several tasks run at once.
void ZipExtractJob::countWritten(const Task& task, qint64 done, qint64 size)
{
    m_written += size;
    {
        const std::lock_guard<std::mutex> lock(m_currentLock);
        // The index is the distance from the start of m_tasks, so task must be a reference to an
        // element of that vector, not a copy, and the vector must not change while tasks run.
        m_currentTask = int(&task - m_tasks.data());
        m_currentWritten = done;
    }
    // Set only when a single thread does the work. With several, runTasks() reports through its
    // poll callback, so progress is still told from the calling thread and not from the working
    // ones.
    if (m_reportWhileWriting)
        reportCurrent();
}

void ZipExtractJob::reportCurrent()
{
    int k;
    qint64 written;
    {
        const std::lock_guard<std::mutex> lock(m_currentLock);
        k = m_currentTask;
        written = m_currentWritten;
    }
    // A negative index means that there is no task to name yet.
    if (k < 0)
        return;
    const qint64 size = m_tasks[size_t(k)].size;
    // The percentage covers all tasks: 300 of 1200 bytes written gives 25. When m_total is 0, as
    // with nothing but empty files, it stays 0 and the division is avoided. The count for the
    // current entry is capped at its declared size.
    m_progress.report(m_total ? int(m_written * 100 / m_total) : 0, shown(m_dir.entries[m_tasks[size_t(k)].entry].name),
                      qMin<qint64>(written, size), size);
}

// Small work runs here; more goes to one thread per core while this one
// reports progress.
int ZipExtractJob::runTasks()
{
    m_progress.report(0, QString(), 0, m_total, true);
    // Below 1 MiB in total one thread does it all: 300 files of 1 KiB are 307200 bytes and stay
    // here. Above that there are no more threads than tasks, so 3 large files with 8 workers use
    // 3.
    const bool small = m_total < (qint64(1) << 20);
    const int threads = small ? 1 : int(qMin<size_t>(size_t(m_owner.workerCount()), m_tasks.size()));
    m_reportWhileWriting = threads <= 1;
    QString error;
    const bool opened = ZipReadInParallel(
        m_owner.ZipFileName, m_dir, m_limits, m_tasks.size(), threads,
        [&](ZipEntryReader& reader, size_t k) { extractOne(reader, m_tasks[k]); },
        [this] { return m_abort || m_owner.cancelled(); }, [this] { reportCurrent(); }, error);
    // Passed on before the results are looked at, so the owner has the right count after a failure
    // or a cancelled run too.
    m_owner.m_written = m_filesWritten;
    if (!opened)
        return fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(m_shownArchive, error));
    // A recorded failure goes before cancelling. A cancel that comes after the last file was
    // written is ignored, as nothing is missing then.
    if (m_failureCode != ZipOk)
        return fail(m_failureCode, m_failure);
    if (m_owner.cancelled() && m_filesWritten < int(m_tasks.size()))
        return fail(ZipErrCancelled,
                    QStringLiteral("Extracting from archive \"%1\" was cancelled: %2 of %3 files "
                                   "were written.")
                        .arg(m_shownArchive)
                        .arg(m_filesWritten.load())
                        .arg(m_tasks.size()));
    m_progress.report(100, QString(), m_total, m_total, true);
    return ZipOk;
}

// Folders get their times back last, deepest first: writing into a folder
// moves its time.
void ZipExtractJob::restoreFolderTimes()
{
    // Sorting by the number of slashes puts a/b/c (2) before a/b (1) and a (0). The list holds
    // folders that have an entry of their own; those made only to hold a file have no stored time
    // to restore. A time that cannot be set does not fail the extraction.
    std::sort(m_folders.begin(), m_folders.end(),
              [](const Folder& a, const Folder& b) { return a.relative.count(u'/') > b.relative.count(u'/'); });
    for (const Folder& folder : m_folders)
        NativeSetModificationTime(m_base + QLatin1Char('/') + folder.relative, folder.mtime);
}

int ZipExtractJob::reportRefusedLinks()
{
    if (m_refusedLinks.isEmpty())
        return ZipOk;
    QStringList names;
    for (const QString& name : m_refusedLinks)
        names.append(QLatin1Char('"') + shown(name) + QLatin1Char('"'));
    return fail(ZipErrUnsafe,
                QStringLiteral("Not extracted: %1 (symbolic links are never made from an archive); "
                               "the other entries were extracted.")
                    .arg(names.join(QStringLiteral(", "))));
}

int ZipExtractJob::runData(const ZipComponent::DataSink& sink)
{
    // The index is dropped, since exactly one file may be selected here.
    return readData(true, [&sink](int, const char* data, qint64 size) { return sink(data, size); });
}

int ZipExtractJob::runDataEach(const ZipComponent::EntryDataSink& sink)
{
    // The index given to the sink is a position in FSpecNames, so without that list it would mean
    // nothing.
    if (m_owner.FSpecNames.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No entries named."));
    return readData(false, sink);
}

int ZipExtractJob::selectForData(bool one)
{
    if (m_owner.ZipFileName.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No archive name given."));
    m_shownArchive = QDir::toNativeSeparators(m_owner.ZipFileName);
    int result = selectAndCheck();
    // Unlike in run(), a refused link fails here at once, before any data is handed out.
    if (result == ZipOk)
        result = reportRefusedLinks();
    if (result == ZipOk && one && m_files.size() != 1)
        result = fail(ZipErrArguments, QStringLiteral("Select one file of archive \"%1\".").arg(m_shownArchive));
    return result;
}

std::unique_ptr<ZipEntryStream> ZipExtractJob::openEntry(int& result)
{
    result = selectForData(true);
    if (result != ZipOk)
        return nullptr;
    // The stream keeps only what it needs of the directory: its entry and where that entry must end.
    const int index = m_files.first().entry;
    // With a single entry in the list its index becomes 0, and its limit is taken over as already
    // computed rather than worked out again from the shortened list.
    ZipCentralDirectory dir;
    dir.entries = {m_dir.entries[index]};
    dir.directoryOffset = m_dir.directoryOffset;
    dir.directorySize = m_dir.directorySize;
    dir.fileSize = m_dir.fileSize;
    dir.totalEntries = m_dir.totalEntries;
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not.
    std::unique_ptr<ZipEntryStream> stream(
        new ZipEntryStream(m_owner.ZipFileName, std::move(dir), {m_limits[index]}, 0));
    result = stream->open();
    if (result != ZipOk) {
        fail(result, stream->errorString());
        return nullptr;
    }
    return stream;
}

int ZipExtractJob::readData(bool one, const ZipComponent::EntryDataSink& sink)
{
    int result = selectForData(one);
    if (result != ZipOk)
        return result;
    QHash<QString, int> place;
    // Filled from the back, so that a name listed twice ends with its first position: for a, b, a
    // the inserts are a=2, b=1, a=0, and the entry is reported as 0.
    for (int i = int(m_owner.FSpecNames.size()) - 1; i >= 0; --i)
        place.insert(m_owner.FSpecNames.at(i), i);
    // Each name reaches the sink once: which of two same-named entries is meant cannot be told.
    QSet<QString> seen;
    for (const Planned& file : std::as_const(m_files)) {
        const QString& name = m_dir.entries[file.entry].name;
        // All files are looked at before the first one is read, so the sink gets no data at all
        // from an archive that fails this test.
        if (!one && seen.contains(name))
            return fail(
                ZipErrCorrupt,
                QStringLiteral("Archive \"%1\" holds entry \"%2\" more than once.").arg(m_shownArchive, shown(name)));
        seen.insert(name);
    }
    ZipEntryReader reader(m_owner.ZipFileName, m_dir, m_limits);
    QString reason;
    if (!reader.open(reason))
        return fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(m_shownArchive, reason));
    for (const Planned& file : std::as_const(m_files)) {
        if (m_owner.cancelled())
            return fail(ZipErrCancelled,
                        QStringLiteral("Extracting from archive \"%1\" was cancelled.").arg(m_shownArchive));
        const ZipCentralEntry& entry = m_dir.entries[file.entry];
        // Entries arrive in the order of the directory, and this index tells the sink which of the
        // listed names it gets. When the entry was chosen by FSpecArgs the table is empty and 0 is
        // passed.
        const int name = place.value(entry.name, 0);
        result = reader.read(
            file.entry, [&](const char* data, qint64 size) { return sink(name, data, size); }, reason);
        if (result != ZipOk) {
            // A sink that stops leaves the reason empty, which would end the message with nothing
            // after the colon.
            if (reason.isEmpty())
                reason = QStringLiteral("the reading was stopped");
            return fail(result, QStringLiteral("Cannot extract \"%1\": %2.").arg(shown(entry.name), reason));
        }
    }
    return ZipOk;
}

int ZipExtractJob::selectAndCheck()
{
    int result = readDirectory();
    if (result == ZipOk)
        result = selectEntries();
    if (result == ZipOk)
        result = checkEntries();
    return result;
}

int ZipExtractJob::run()
{
    int result = checkArguments();
    if (result == ZipOk)
        result = selectAndCheck();
    // The target is touched only after the whole selection has passed. planTasks() needs m_base
    // from this step, and runTasks() needs the finished task list.
    if (result == ZipOk)
        result = prepareTarget();
    if (result == ZipOk)
        result = planTasks();
    if (result == ZipOk)
        result = runTasks();
    if (result != ZipOk)
        return result;
    // Reached only when every task went through; a failed or cancelled run leaves the folder times
    // as they are. Refused links come last, so their error is given with the other files already
    // in place.
    restoreFolderTimes();
    return reportRefusedLinks();
}
