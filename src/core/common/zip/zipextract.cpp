#include "common/zip/zipextract.h"

#include "common/textutils.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipformat.h"
#include "common/zip/zipnames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

QString fileErrorText(const QFileDevice& file, int err)
{
    if (err != 0)
        return QString::fromLocal8Bit(std::strerror(err));
    return file.errorString();
}

QString zipErrorText(zip_error_t* error)
{
    return ZipArchiveFile::errorText(error);
}

QString zipErrorText(int code)
{
    return ZipArchiveFile::errorText(code);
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
bool ZipExtractJob::buildView(const QVector<int>& entries)
{
    using namespace ZipFormat;
    QFile file(m_owner.ZipFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QVector<ZipArchiveFile::Segment> view;
    QByteArray directory;
    quint64 at = 0;
    for (int i : entries) {
        const ZipCentralEntry& e = m_dir.entries[i];
        if (e.localOffset >= Zip64Marker || e.centralSize < quint32(Central::FixedSize)
            || !file.seek(qint64(e.localOffset)))
            return false;
        const QByteArray local = file.read(Local::FixedSize);
        if (local.size() != Local::FixedSize || le32(local.constData()) != Local::Signature)
            return false;
        const quint64 span = quint64(Local::FixedSize) + le16(local.constData() + Local::NameLength)
            + le16(local.constData() + Local::ExtraLength) + e.compressedSize;
        if (e.localOffset + span > m_dir.fileSize || !file.seek(qint64(e.centralOffset)))
            return false;
        QByteArray record = file.read(e.centralSize);
        if (record.size() != qsizetype(e.centralSize) || at >= Zip64Marker)
            return false;
        put32(record.data() + Central::LocalOffset, at);
        directory += record;
        view.append(ZipArchiveFile::Segment{qint64(e.localOffset), qint64(span), QByteArray()});
        at += span;
    }
    if (at >= Zip64Marker || entries.size() > 0xfffe)
        return false;
    view.append(ZipArchiveFile::Segment{
        -1, 0, directory + EndRecord(quint64(entries.size()), quint64(directory.size()), at, QByteArray())});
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

int ZipExtractJob::checkArguments()
{
    const QString archive = m_owner.ZipFileName;
    if (archive.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No archive name given."));
    m_shownArchive = QDir::toNativeSeparators(archive);
    if (!QFileInfo(archive).isFile())
        return fail(ZipErrOpen, QStringLiteral("Archive \"%1\" does not exist.").arg(m_shownArchive));
    if (m_owner.ExtrBaseDir.isEmpty())
        return fail(ZipErrArguments, QStringLiteral("No target folder given."));
    return ZipOk;
}

int ZipExtractJob::readDirectory()
{
    QString reason;
    if (!ReadZipCentralDirectory(m_owner.ZipFileName, m_dir, reason))
        return fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(m_shownArchive, reason));
    m_owner.m_count = int(m_dir.entries.size());
    return ZipOk;
}

// Everything, or the entries FSpecArgs names: one stored path (either
// separator), else masks.
int ZipExtractJob::selectEntries()
{
    const QString spec = m_owner.FSpecArgs.trimmed();
    const ZipMaskList masks(spec);
    m_all = spec.isEmpty() || masks.matchesAll();
    const QVector<ZipCentralEntry>& entries = m_dir.entries;
    if (m_all) {
        for (int i = 0; i < entries.size(); ++i)
            m_selected.append(i);
        return ZipOk;
    }
    QString wanted = spec;
    wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].name == wanted || entries[i].name == spec)
            m_selected.append(i);
    if (m_selected.isEmpty()) {
        for (int i = 0; i < entries.size(); ++i) {
            QString name = entries[i].name;
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (masks.matches(name, name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)))
                m_selected.append(i);
        }
    }
    if (m_selected.isEmpty())
        return fail(ZipErrNotFound, QStringLiteral("Archive \"%1\" holds no entry \"%2\".").arg(m_shownArchive, spec));
    return ZipOk;
}

// Everything that could make extraction unsafe is checked before a byte is written.
int ZipExtractJob::checkEntries()
{
    const QString overlap = FindOverlappingEntry(m_dir);
    if (!overlap.isNull())
        return fail(ZipErrCorrupt,
                    QStringLiteral("Archive \"%1\" is damaged or hostile: entry \"%2\" overlaps another entry.")
                        .arg(m_shownArchive, overlap));
    const bool dirNames = m_owner.ExtrOptions.testFlag(ZipExtrOption::DirNames);
    quint64 declared = 0;
    QString reason;
    for (int i : m_selected) {
        const ZipCentralEntry& e = m_dir.entries[i];
        QString relative;
        if (!SafeEntryPath(e.name, relative, reason))
            return fail(
                ZipErrUnsafe,
                QStringLiteral("Entry \"%1\" would be written outside the target folder: %2.").arg(e.name, reason));
        if (e.isDirectory()) {
            if (dirNames && !relative.isEmpty())
                m_folders.append(relative);
            else if (!m_all)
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
        if (e.compressedSize > m_dir.fileSize)
            return fail(ZipErrCorrupt,
                        QStringLiteral("Archive \"%1\" is damaged: entry \"%2\" is larger than the "
                                       "archive.")
                            .arg(m_shownArchive, e.name));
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
    m_base = QFileInfo(target).absoluteFilePath();
    if (!QFileInfo(m_base).isDir())
        return fail(ZipErrWrite, QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(m_base)));
    QString error;
    for (const QString& folder : m_folders)
        if (!ensureFolder(folder, error))
            return fail(ZipErrUnsafe, QStringLiteral("Cannot extract into \"%1\": %2.").arg(folder, error));
    return ZipOk;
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
            return fail(ZipErrUnsafe, QStringLiteral("Cannot extract \"%1\": %2.").arg(e.name, error));
        Task task;
        task.entry = p.entry;
        task.handleIndex = p.entry;
        task.name = e.name;
        task.target = m_base + QLatin1Char('/') + p.relative;
        task.size = qint64(e.size);
        task.mtime = e.modificationTime(exactTimes);
        task.mode = e.hostSystem == ZipFormat::Host::Unix ? (e.externalAttributes >> 16) & 07777 : 0;
        // With Overwrite a folder in the way is reported by the rename.
        if (!overwrite) {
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
        }
        m_total += task.size;
        m_tasks.push_back(task);
    }
    return ZipOk;
}

void ZipExtractJob::useViewForFewEntries()
{
    if (m_tasks.empty() || m_all || m_tasks.size() * 4 >= size_t(m_dir.entries.size()))
        return;
    QVector<int> wanted;
    for (const Task& task : m_tasks)
        wanted.append(task.entry);
    m_useView = buildView(wanted);
    if (m_useView)
        for (size_t k = 0; k < m_tasks.size(); ++k)
            m_tasks[k].handleIndex = int(k);
}

void ZipExtractJob::reportTask(int task)
{
    const Task& t = m_tasks[size_t(task)];
    m_progress.report(m_total ? int(m_written * 100 / m_total) : 0, t.name, 0, t.size);
}

int ZipExtractJob::runOnThisThread()
{
    std::unique_ptr<ZipArchiveFile> file;
    zip_t* za = openHandle(file);
    if (!za)
        return fail(m_failureCode, m_failure);
    const size_t expected = m_useView ? m_tasks.size() : size_t(m_dir.entries.size());
    if (zip_get_num_entries(za, 0) != zip_int64_t(expected)) {
        zip_discard(za);
        return fail(ZipErrCorrupt,
                    QStringLiteral("Archive \"%1\" is damaged: its directory is inconsistent.").arg(m_shownArchive));
    }
    std::vector<char> buffer(size_t(256) << 10);
    for (size_t k = 0; k < m_tasks.size() && m_failureCode == ZipOk; ++k) {
        reportTask(int(k));
        QString message;
        int code = ZipOk;
        if (!extractOne(za, m_tasks[k], buffer, message, code))
            setFailure(code, message);
    }
    zip_discard(za);
    return ZipOk;
}

// One thread per core, each with its own handle: libzip handles are not
// shared between threads. This thread reports progress meanwhile.
void ZipExtractJob::runOnWorkers(int threads)
{
    std::vector<std::thread> pool;
    m_running = threads;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([this] { worker(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running > 0) {
        m_done.wait_for(lock, std::chrono::milliseconds(ZipProgressGate::IntervalMs / 2));
        lock.unlock();
        const int current = m_currentTask;
        if (current >= 0)
            reportTask(current);
        lock.lock();
    }
    lock.unlock();
    for (std::thread& t : pool)
        t.join();
}

int ZipExtractJob::runTasks()
{
    m_progress.report(0, QString(), 0, m_total, true);
    useViewForFewEntries();
    if (!m_tasks.empty()) {
        const int threads = int(qMin<size_t>(size_t(m_owner.workerCount()), m_tasks.size()));
        if (threads <= 1 || m_total < (qint64(1) << 20)) {
            const int result = runOnThisThread();
            if (result != ZipOk)
                return result;
        } else {
            runOnWorkers(threads);
        }
    }
    if (m_failureCode != ZipOk)
        return fail(m_failureCode, m_failure);
    m_progress.report(100, QString(), m_total, m_total, true);
    return ZipOk;
}

int ZipExtractJob::run()
{
    int result = checkArguments();
    if (result == ZipOk)
        result = readDirectory();
    if (result == ZipOk)
        result = selectEntries();
    if (result == ZipOk)
        result = checkEntries();
    if (result == ZipOk)
        result = prepareTarget();
    if (result == ZipOk)
        result = planTasks();
    if (result == ZipOk)
        result = runTasks();
    return result;
}
