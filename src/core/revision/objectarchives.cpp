/*
 * Writes, updates and removes revision archives on an object store, and clears up after runs that
 * were interrupted. A write goes through prepare, the tap or finishUpload, stillThere and place;
 * an update through fetch, backup and send; a removal through setAside and trash. Each of these
 * objects undoes its unfinished work in its destructor, guided by flags that the steps set as they
 * succeed. What a killed process could not undo is found by SettleObjectArchives, which relies on
 * the writer tag in an object's metadata or hidden name and on the presence objects beside the
 * archives.
 */
#include "objectarchives.h"

#include "app/applog.h"
#include "app/vellumcore.h"
#include "common/inifile.h"
#include "model/projectfile.h"
#include "platform/lockfiles.h"
#include "revision/revisionarchive.h"
#include "storage/objectpresence.h"
#include "storage/objectstore.h"
#include "storage/s3/s3path.h"
#include "storage/s3/s3spoolupload.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

const QString kTokenKey = QStringLiteral("vellum-token");
const QString kClaimKey = QStringLiteral("vellum-claim");
const QString kHiddenSuffix = QStringLiteral(".new");

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// The revision an archive name under the naming rule stands for (the name
// between the project's name and ".zip").
QString revisionOf(const tprojectrecord& project, const QString& archiveName)
{
    // The 4 is the length of ".zip". For project "Demo" and "Demo1.2.zip", 11 characters long,
    // this takes 11 - 4 - 4 = 3 characters from position 4: "1.2".
    return archiveName.mid(project.name.size(), archiveName.size() - project.name.size() - 4);
}

// ".<archive>.<machine>-<process>.new": a replacement waiting for its place.
QString hiddenUploadName(const QString& archiveName)
{
    return u'.' + archiveName + u'.' + ProcessTag() + kHiddenSuffix;
}

// The reverse of hiddenUploadName. The split is at the last dot because archive names contain dots
// themselves: ".Demo1.2.zip.PC-42.new" gives the archive "Demo1.2.zip" and the tag "PC-42". The
// ".zip" ending and the dash in the tag are required so that other hidden files are not taken for
// uploads.
bool parseHiddenUpload(const QString& name, QString& archiveName, QString& tag)
{
    if (!name.startsWith(u'.') || !name.endsWith(kHiddenSuffix))
        return false;
    const QString middle = name.mid(1, name.size() - 1 - kHiddenSuffix.size());
    const qsizetype dot = middle.lastIndexOf(u'.');
    if (dot <= 0)
        return false;
    tag = middle.mid(dot + 1);
    archiveName = middle.left(dot);
    return archiveName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) && tag.contains(u'-');
}

// The writer tag tells later commands whose object this is, and the token tells one write from
// another by the same process.
S3Client::Metadata writerMetadata(const QString& token)
{
    return {{StoreWriterKey(), ProcessTag()}, {kTokenKey, token}};
}

// A name under ".trash/" that nothing holds yet.
QString freeTrashName(ObjectStore& store, const QString& path)
{
    const QString trash = ObjectStore::trashPathFor(path);
    QString target = trash;
    // The first copy gets the plain trash name, later ones ".2", ".3" and so on, so earlier copies
    // of the same archive are not overwritten.
    for (int n = 2; n < 1000 && store.stat(target).exists; ++n)
        target = trash + u'.' + QString::number(n);
    return target;
}

// A folder of this process's own in `base` for one archive; what processes
// of this machine that are gone left there goes first (a killed run cannot
// clean up after itself, and an archive may be gigabytes).
QString spoolFolderIn(const QString& base)
{
    const QDir dir(base.isEmpty() ? QDir::tempPath() : base);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Folder names are "<tag>-<random>". The tag has a dash of its own, but the base 36 random
        // part has none, so cutting at the last dash gives the whole tag back.
        const QString tag = name.left(name.lastIndexOf(u'-'));
        if (!tag.isEmpty() && TagIsThisMachine(tag) && TaggedWriterGone(tag, QString(), 0))
            QDir(dir.filePath(name)).removeRecursively();
    }
    // The random part keeps several archives of one process apart, since they share the same tag.
    const QString folder =
        dir.filePath(ProcessTag() + u'-' + QString::number(QRandomGenerator::global()->generate64(), 36));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QString ObjectArchiveTakenText(const QString& archivePath)
{
    return QStringLiteral("Revision archive ") + quoted(StorePath::nameOf(archivePath))
        + QStringLiteral(" is being written by another user; the name is taken.");
}

ObjectArchiveWrite::ObjectArchiveWrite(const QString& archivePath, bool replacing, const QString& spoolBase)
    : m_store(ObjectStore::forPath(archivePath))
    , m_archive(archivePath)
    , m_replacing(replacing)
{
    const QString name = StorePath::nameOf(archivePath);
    // A new archive is uploaded straight to its final name, which prepare() claims first. A
    // replacement goes to the hidden name, so the old archive stays readable until place().
    m_upload = replacing ? StorePath::join(StorePath::folderOf(archivePath), hiddenUploadName(name)) : archivePath;
    m_spool = spoolFolderIn(spoolBase) + u'/' + name;
}

ObjectArchiveWrite::~ObjectArchiveWrite()
{
    // Members are destroyed only after this body has run, so the sender is ended explicitly before
    // the object and the local file it works on are deleted.
    m_sender.reset();
    // A new archive's name may be deleted only if this write claimed it; otherwise the object
    // there belongs to someone else. A hidden name needs no claim because it carries this
    // process's own tag.
    if (!m_placed && !m_kept && (m_claimed || m_replacing))
        m_store->remove(m_upload);
    QDir(StorePath::folderOf(m_spool)).removeRecursively();
}

bool ObjectArchiveWrite::prepare(QString* error)
{
    // Presence comes before the first object is written, so that other copies judging this writer
    // can see that it is alive.
    KeepStorePresence(StorePath::folderOf(m_archive));
    // The claim and the upload that follows it carry the same token, by which this write can
    // recognise its own object.
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    m_sender = std::make_unique<S3SpoolUpload>(m_store, m_upload, writerMetadata(token));
    if (m_replacing)
        return true;
    S3Client::Metadata claim = writerMetadata(token);
    claim.insert(kClaimKey, QStringLiteral("1"));
    QString why;
    // The claim is an empty object written on the condition that the name is absent, so of two
    // copies trying the same name only one succeeds.
    const StoreWrite written =
        m_store->writeWith(m_archive, QByteArray(), StoreCondition::absent(), claim, nullptr, &why);
    if (written == StoreWrite::Written) {
        m_claimed = true;
        return true;
    }
    if (written == StoreWrite::Lost) {
        // A claim whose answer was lost on the way is this copy's own.
        StoreEntry entry;
        S3Client::Metadata metadata;
        // A matching token means the earlier attempt did reach the store; any other token, or
        // none, means that the name is taken.
        if (m_store->describe(m_archive, entry, metadata) && metadata.value(kTokenKey) == token) {
            m_claimed = true;
            return true;
        }
        why = ObjectArchiveTakenText(m_archive);
    }
    if (error)
        *error = why;
    return false;
}

ZipOutputTap* ObjectArchiveWrite::tap()
{
    return m_sender.get();
}

void ObjectArchiveWrite::setCancelFlag(const CancelFlag* cancel)
{
    if (m_sender)
        m_sender->setCancelFlag(cancel);
}

void ObjectArchiveWrite::setUploadProgress(std::function<void(qint64 sent, qint64 total)> progress)
{
    if (m_sender)
        m_sender->setProgress(std::move(progress));
}

bool ObjectArchiveWrite::finishUpload(QString* error)
{
    if (!m_sender)
        return false;
    QString why;
    // If the tap already began sending, the archive is not sent a second time; otherwise the whole
    // local file goes up now.
    if (!m_sender->begun() && !m_sender->uploadFile(m_spool, why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

// Fails both when the store cannot answer and when the object is gone. An empty reason from the
// store marks the second case, which gets its own message.
bool ObjectArchiveWrite::stillThere(QString* error)
{
    StoreEntry entry;
    S3Client::Metadata metadata;
    QString why;
    if (m_store->describe(m_upload, entry, metadata, &why) && entry.exists && !entry.isFolder)
        return true;
    if (error)
        *error = why.isEmpty() ? QStringLiteral("The archive ") + quoted(StorePath::nameOf(m_archive))
                + QStringLiteral(" was removed from the store before its revision was recorded.")
                               : why;
    return false;
}

bool ObjectArchiveWrite::retireOld(QString* error)
{
    // Nothing to retire is a success: either the archive is new, or the one to be replaced is no
    // longer there.
    if (!m_replacing || !m_store->stat(m_archive).exists)
        return true;
    const QString target = freeTrashName(*m_store, m_archive);
    // A copy, not a move: until the project file is saved, its record still needs the old archive
    // at its place.
    if (!m_store->copy(m_archive, target, error))
        return false;
    m_retired = target;
    return true;
}

bool ObjectArchiveWrite::restoreOld()
{
    // The old archive never left its place: only its copy goes again.
    if (!m_retired.isEmpty() && m_store->remove(m_retired))
        m_retired.clear();
    // True even if the copy could not be removed, because the archive itself was not touched. In
    // that case m_retired keeps the name, so a second call tries again.
    return true;
}

bool ObjectArchiveWrite::place(QString* error)
{
    // A new archive already lies under its final name, so placing it only stops the destructor
    // from deleting it.
    if (!m_replacing) {
        m_placed = true;
        return true;
    }
    if (!m_store->copy(m_upload, m_archive, error)) {
        // The hidden upload holds the new content, which did not reach its place, so the
        // destructor must leave it on the store.
        m_kept = true;
        return false;
    }
    m_placed = true;
    m_store->remove(m_upload);
    return true;
}

ObjectArchiveUpdate::ObjectArchiveUpdate(const QString& archivePath, const QString& spoolBase)
    : m_store(ObjectStore::forPath(archivePath))
    , m_archive(archivePath)
{
    m_spool = spoolFolderIn(spoolBase) + u'/' + StorePath::nameOf(archivePath);
}

ObjectArchiveUpdate::~ObjectArchiveUpdate()
{
    QDir(StorePath::folderOf(m_spool)).removeRecursively();
}

bool ObjectArchiveUpdate::fetch(QString* error)
{
    QFile file(m_spool);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const S3Path where = ParseS3Path(m_archive);
    ObjectStore::Client client = m_store->client();
    // The data goes to disk piece by piece, so a large archive is not held in memory; a short
    // write is reported as false to the download.
    const S3Result result = client->getInto(
        where.bucket, where.key, [&file](const char* data, qint64 size) { return file.write(data, size) == size; });
    file.close();
    if (result.ok())
        return true;
    // A partial file must not stay: backup() takes the existence of the local copy as the sign
    // that an archive was fetched.
    QFile::remove(m_spool);
    // A missing object is a valid start for an update, but a missing bucket is an error and is
    // reported.
    if (result.notFound() && result.serverCode != QLatin1String("NoSuchBucket"))
        return true;
    if (error)
        *error = result.message;
    return false;
}

bool ObjectArchiveUpdate::backup(QString* error)
{
    // Without a local copy there was no archive to fetch, so there is nothing to back up and the
    // step succeeds.
    return !QFile::exists(m_spool) || m_store->copy(m_archive, m_archive + QStringLiteral(".bak"), error);
}

bool ObjectArchiveUpdate::send(QString* error, const CancelFlag* cancel)
{
    KeepStorePresence(StorePath::folderOf(m_archive));
    S3SpoolUpload upload(m_store, m_archive,
                         writerMetadata(QString::number(QRandomGenerator::global()->generate64(), 36)));
    upload.setCancelFlag(cancel);
    QString why;
    if (upload.uploadFile(m_spool, why))
        return true;
    if (error)
        *error = why;
    return false;
}

ObjectArchiveRemoval::ObjectArchiveRemoval(const QString& archivePath)
    : m_store(ObjectStore::forPath(archivePath))
    , m_archive(archivePath)
{
}

ObjectArchiveRemoval::~ObjectArchiveRemoval()
{
    // Until trash() has finished, the archive is still in its place and the copy is surplus.
    if (!m_done && !m_copy.isEmpty())
        m_store->remove(m_copy);
}

bool ObjectArchiveRemoval::setAside()
{
    if (!m_store->stat(m_archive).exists)
        return false;
    const QString target = freeTrashName(*m_store, m_archive);
    if (!m_store->copy(m_archive, target))
        return false;
    m_copy = target;
    return true;
}

// Usable with or without an earlier setAside(). The archive is removed only once its copy exists;
// if the removal fails, m_done stays false and the destructor drops the copy.
bool ObjectArchiveRemoval::trash()
{
    if (m_copy.isEmpty() && !setAside())
        return false;
    if (!m_store->remove(m_archive))
        return false;
    m_done = true;
    return true;
}

// Works in three passes: it collects the presence times, then removes dead writers' presence
// objects and hidden uploads while gathering unrecorded archives, and at last checks those against
// a fresh read of the project file. An object of a live writer, or one without a writer tag, is
// left alone.
void SettleObjectArchives(VellumCore& core)
{
    const tprojectrecord& p = core.project;
    if (p.name.isEmpty())
        return;
    const QString folder = ProjectBackupFolder(core.settings, p.name);
    const std::shared_ptr<ObjectStore> store = ObjectStore::forPath(folder);
    QString error;
    // Hidden names too: a listing of everything below, not list().
    QVector<StoreEntry> all;
    if (!core.runLongWork([&] { return store->listAll(folder, all, &error); }))
        return;
    const QString prefix = folder + u'/';
    QHash<QString, QDateTime> seen;
    QVector<StoreEntry> direct;
    for (const StoreEntry& e : all) {
        // The listing covers everything below the folder, including ".trash/", so only direct
        // children are kept: "a.zip" passes, ".trash/a.zip" does not.
        if (!e.path.startsWith(prefix) || e.path.mid(prefix.size()).contains(u'/'))
            continue;
        direct.append(e);
        const QString tag = StorePresenceTag(e.name);
        if (!tag.isEmpty())
            seen.insert(tag, e.modified);
    }
    // Ages are measured by the store's clock, which also dated the presence objects, so a wrong
    // local clock does not make a live writer look gone.
    const QDateTime now = store->serverTime();

    // First whose writers are gone, then what the project file records now:
    // a writer judged gone saves nothing more, so whatever it recorded
    // before is in that read. A record read earlier could miss a save made
    // in between, and its archive would go.
    QVector<StoreEntry> orphans;
    for (const StoreEntry& e : direct) {
        const QString& name = e.name;
        const QString presenceTag = StorePresenceTag(name);
        if (!presenceTag.isEmpty()) {
            // Removing the presence object does not disturb later judgements in this loop, because
            // its time is already in `seen`.
            if (presenceTag != ProcessTag() && StoreWriterGone(presenceTag, seen, now))
                core.runLongWork([&] { return store->remove(e.path); });
            continue;
        }
        QString archiveName;
        QString tag;
        if (parseHiddenUpload(name, archiveName, tag)) {
            if (tag != ProcessTag() && StoreWriterGone(tag, seen, now)
                && core.runLongWork([&] { return store->remove(e.path); }))
                core.addtolog(QStringLiteral("Removed ") + quoted(name)
                                  + QStringLiteral(" left by an interrupted run."),
                              LogType::Detail);
            continue;
        }
        // A cheap first choice by name and by the records in memory, which spares a request to the
        // store for each archive that is already recorded.
        const bool underRule = !name.startsWith(u'.') && name.startsWith(p.name)
            && name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) && FindRevision(p, revisionOf(p, name)) < 0;
        if (!underRule)
            continue;
        StoreEntry described;
        S3Client::Metadata metadata;
        if (!core.runLongWork([&] { return store->describe(e.path, described, metadata); }) || !described.exists)
            continue;
        // Only this program's own writers are judged; anything else someone put there stays.
        const QString writer = metadata.value(StoreWriterKey());
        if (writer.isEmpty() || writer == ProcessTag() || !StoreWriterGone(writer, seen, now))
            continue;
        // The isFolder field is borrowed here as the mark of a claim. Both signs are needed, the
        // claim key and a size of 0, so an object with content is never deleted as a claim.
        described.isFolder = metadata.value(kClaimKey) == QLatin1String("1") && described.size == 0;
        orphans.append(described);
    }
    if (orphans.isEmpty())
        return;
    const QString file = p.filename;
    const StoreRead read = core.runLongWork([&file] { return StoreFor(file)->read(file, IniFile::MaxFileSize); });
    // Without the current records no archive can be called unrecorded, so nothing is moved.
    if (!read.ok())
        return;
    tprojectrecord current;
    ReadProjectData(current, read.data);
    for (const StoreEntry& orphan : orphans) {
        // Recorded since the project was loaded into memory, so the archive belongs to a revision
        // and stays.
        if (FindRevision(current, revisionOf(current, orphan.name)) >= 0)
            continue;
        // A claim is an empty object: it goes for good.
        if (orphan.isFolder) {
            if (core.runLongWork([&] { return store->remove(orphan.path); }))
                core.addtolog(QStringLiteral("Removed the claim of ") + quoted(orphan.name)
                                  + QStringLiteral(" left by an interrupted run."),
                              LogType::Detail);
            continue;
        }
        QString landed;
        if (core.runLongWork([&] { return store->moveToTrash(orphan.path, &landed, &error); }))
            core.addtolog(QStringLiteral("Revision archive ") + quoted(orphan.name)
                              + QStringLiteral(" that no record names, left by an interrupted run, moved to ")
                              + quoted(landed) + u'.',
                          LogType::Normal);
        else
            core.addtolog(error, LogType::Failure);
    }
}
