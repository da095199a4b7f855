/*
 * Maps the backup store's operations onto requests to an S3 object store, where folders are only
 * key prefixes. forPath() finds or creates the shared store for the current configuration. An
 * operation first turns its path into bucket and key through locate(), which also reports a
 * configuration error, then borrows an S3 client from the pool and translates the result into the
 * store's own types. Moving to the trash and back is built from copy() and remove(), since there
 * is no rename here. The pool and the last server time are shared between threads under one mutex.
 */
#include "objectstore.h"

#include "common/textutils.h"
#include "platform/lockfiles.h"
#include "storage/s3/s3path.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutexLocker>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A store's "folder" as a key prefix: "" for the bucket itself, else the key and "/".
QString prefixOf(const S3Path& folder)
{
    // The closing "/" keeps the folder "b" from also matching keys such as "backup/x".
    return folder.key.isEmpty() ? QString() : folder.key + u'/';
}

StoreEntry entryOf(const QString& bucket, const S3ListedObject& object)
{
    StoreEntry entry;
    entry.path = S3Path{bucket, object.key}.toString();
    // Without a slash lastIndexOf() gives -1, so the name starts at 0 and is the whole key.
    entry.name = object.key.mid(object.key.lastIndexOf(u'/') + 1);
    entry.exists = true;
    entry.size = object.size;
    entry.modified = object.lastModified;
    entry.version = object.etag;
    return entry;
}

constexpr qint64 kLargestSingleCopy = qint64(5) << 30;
constexpr qint64 kCopyPart = qint64(1) << 30;

} // namespace

std::shared_ptr<ObjectStore> ObjectStore::forPath(const QString& path)
{
    // The configuration alone selects the store, so paths in different buckets share one. It is
    // resolved on every call, so changed keys lead to another store.
    Q_UNUSED(path)
    S3Config config;
    QString error;
    // A failure is not reported here: its text becomes part of the identity and is kept in the
    // store, whose locate() then refuses every path with it.
    ResolveS3Config(config, error);
    // The keys decide which store this is; they are hashed, never kept as a key of their own.
    const QByteArray id =
        QCryptographicHash::hash((config.endpoint + u'\n' + config.region + u'\n' + config.accessKeyId + u'\n'
                                  + config.secretAccessKey + u'\n' + config.sessionToken + u'\n' + error)
                                     .toUtf8(),
                                 QCryptographicHash::Sha256);
    // The mutex guards the map through lookup and creation, so two threads asking at once get the
    // same store. Entries stay until the process ends.
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<ObjectStore>> stores;
    QMutexLocker lock(&mutex);
    std::shared_ptr<ObjectStore>& store = stores[id];
    if (!store)
        store = std::make_shared<ObjectStore>(config, error);
    return store;
}

ObjectStore::ObjectStore(const S3Config& config, const QString& configError)
    : m_config(config)
    , m_configError(configError)
{
}

// Takes the most recently returned client from the pool or makes a new one; the new one is built
// after the lock is released. Each borrower has a client to itself, so parallel work does not
// share one.
ObjectStore::Client ObjectStore::client()
{
    {
        QMutexLocker lock(&m_poolMutex);
        if (!m_pool.empty()) {
            std::unique_ptr<S3Client> pooled = std::move(m_pool.back());
            m_pool.pop_back();
            return Client(*this, std::move(pooled));
        }
    }
    return Client(*this, std::make_unique<S3Client>(m_config));
}

void ObjectStore::giveBack(std::unique_ptr<S3Client> client)
{
    QMutexLocker lock(&m_poolMutex);
    // Saved before the client is pooled or dropped, so that serverTime() can answer without a
    // request.
    if (client->serverTime().isValid())
        m_lastServerTime = client->serverTime();
    // The next borrower must not inherit the cancel flag, which may point to something that no
    // longer exists, nor a patience set for one special call.
    client->setCancelFlag(nullptr);
    client->setPatience(0, 0);
    // Enough for the parallel work of one command; more would only hold connections.
    if (m_pool.size() < 16)
        m_pool.push_back(std::move(client));
}

QDateTime ObjectStore::serverTime()
{
    QMutexLocker lock(&m_poolMutex);
    // Falls back to this machine's clock in UTC until some returned client has brought a time from
    // the store.
    return m_lastServerTime.isValid() ? m_lastServerTime : QDateTime::currentDateTimeUtc();
}

// Shared first step of the operations that send requests: `where` is usable only after true. The
// configuration error comes first, as no path could work with it.
bool ObjectStore::locate(const QString& path, S3Path& where, QString* error)
{
    if (!m_configError.isEmpty()) {
        setError(error, m_configError);
        return false;
    }
    QString reason;
    where = ParseS3Path(path, &reason);
    if (!where.valid()) {
        setError(error,
                 QStringLiteral("\"") + path + QStringLiteral("\" names no place on an object store: ") + reason
                     + u'.');
        return false;
    }
    return true;
}

QString ObjectStore::trashPathFor(const QString& path)
{
    const S3Path where = ParseS3Path(path);
    QStringList parts = where.key.split(u'/');
    // The last two parts stay together below ".trash": "b/Tool/x.zip" has three parts, keeps one
    // and becomes "b/.trash/Tool/x.zip". For a key of one part the difference is -1, so it is held
    // at 0 and "x" becomes ".trash/x".
    const qsizetype keep = qMax<qsizetype>(0, parts.size() - 2);
    QStringList key = parts.mid(0, keep);
    key << QStringLiteral(".trash");
    key += parts.mid(keep);
    return S3Path{where.bucket, key.join(u'/')}.toString();
}

StoreEntry ObjectStore::stat(const QString& path)
{
    StoreEntry entry;
    S3Client::Metadata metadata;
    // The result is dropped, so a store that could not be asked looks like a missing path here;
    // call describe() where the difference matters.
    describe(path, entry, metadata);
    return entry;
}

// True means the store answered, even when nothing is there: look at entry.exists for that. False
// means the question itself failed. Metadata is filled only for an object.
bool ObjectStore::describe(const QString& path, StoreEntry& entry, S3Client::Metadata& metadata, QString* error)
{
    entry = StoreEntry();
    entry.path = path;
    S3Path where;
    if (!locate(path, where, error))
        return false;
    entry.name = where.key.mid(where.key.lastIndexOf(u'/') + 1);
    Client c = client();
    S3ObjectInfo info;
    // The bucket itself has no key to ask about, so a made-up "not found" sends it straight to the
    // folder check below.
    const S3Result result = where.key.isEmpty() ? S3Result{S3Result::Code::NotFound, 404, {}, false, {}}
                                                : c->head(where.bucket, where.key, info);
    if (result.ok()) {
        entry.exists = true;
        entry.size = info.size;
        entry.modified = info.lastModified;
        entry.version = info.etag;
        metadata = info.metadata;
        return true;
    }
    if (!result.notFound()) {
        setError(error, result.message);
        return false;
    }
    // No object of that name: a prefix with objects below it stands for a folder.
    QVector<S3ListedObject> below;
    QStringList folders;
    const S3Result listed = c->list(where.bucket, prefixOf(where), QStringLiteral("/"), below, &folders, 1);
    if (!listed.ok()) {
        setError(error, listed.message);
        return false;
    }
    // A bucket that could be listed counts as an existing folder even when it is empty; any other
    // prefix needs at least one object or subfolder below it.
    entry.exists = entry.isFolder = !below.isEmpty() || !folders.isEmpty() || where.key.isEmpty();
    return true;
}

// The common part of list() and listAll(). With "/" as delimiter the store returns the objects
// directly in the folder and groups deeper ones into `folders`; with an empty one it returns
// everything below.
bool ObjectStore::listed(const QString& folder, const QString& delimiter, S3Path& where,
                         QVector<S3ListedObject>& objects, QStringList* folders, QString* error)
{
    if (!locate(folder, where, error))
        return false;
    Client c = client();
    const S3Result result = c->list(where.bucket, prefixOf(where), delimiter, objects, folders);
    if (!result.ok())
        setError(error, result.message);
    return result.ok();
}

bool ObjectStore::list(const QString& folder, const QString& mask, QVector<StoreEntry>& entries, QString* error)
{
    entries.clear();
    S3Path where;
    QVector<S3ListedObject> objects;
    QStringList folders;
    if (!listed(folder, QStringLiteral("/"), where, objects, &folders, error))
        return false;
    const QString prefix = prefixOf(where);
    const QString lowerMask = LowerCaseNordic(mask);
    // An empty name is an object whose key is the prefix itself, as some tools create to mark a
    // folder. The dot rule hides ".trash", the presence objects and the write probe. Both sides
    // are lowered so that case does not matter.
    const auto shown = [&lowerMask](const QString& name) {
        return !name.isEmpty() && !name.startsWith(u'.') && MatchWildcard(LowerCaseNordic(name), lowerMask, true);
    };
    for (const S3ListedObject& object : objects) {
        if (shown(object.key.mid(prefix.size())))
            entries.append(entryOf(where.bucket, object));
    }
    for (const QString& sub : folders) {
        QString name = sub.mid(prefix.size());
        // Grouped prefixes end in "/": with the prefix "b/", "b/Tool/" is first cut to "Tool/" and
        // then to "Tool".
        name.chop(1);
        if (!shown(name))
            continue;
        StoreEntry entry;
        entry.path = S3Path{where.bucket, prefix + name}.toString();
        entry.name = name;
        entry.exists = entry.isFolder = true;
        entries.append(entry);
    }
    return true;
}

// Unlike list() this goes down through all levels, applies no mask and keeps dot names, so
// presence objects and trash below the folder are included. An entry's name is just its last part;
// use its path to tell levels apart.
bool ObjectStore::listAll(const QString& folder, QVector<StoreEntry>& entries, QString* error)
{
    entries.clear();
    S3Path where;
    QVector<S3ListedObject> objects;
    if (!listed(folder, QString(), where, objects, nullptr, error))
        return false;
    for (const S3ListedObject& object : objects)
        entries.append(entryOf(where.bucket, object));
    return true;
}

StoreRead ObjectStore::read(const QString& path, qint64 cap)
{
    StoreRead out;
    S3Path where;
    if (!locate(path, where, &out.reason)) {
        out.failure = BoundedRead::Failure::System;
        return out;
    }
    Client c = client();
    S3ObjectInfo info;
    const S3Result result = c->get(where.bucket, where.key, cap, out.data, &info);
    if (result.ok()) {
        out.version = info.etag;
        return out;
    }
    // Bytes that arrived before the failure must not pass for the file's content.
    out.data.clear();
    out.reason = result.message;
    // A missing bucket also answers "not found", but it means the location is wrong, not that the
    // file was never written, so it is reported as a system failure.
    if (result.notFound() && result.serverCode != QLatin1String("NoSuchBucket"))
        out.failure = BoundedRead::Failure::Missing;
    else if (result.tooLarge)
        out.failure = BoundedRead::Failure::TooLarge;
    else
        out.failure = BoundedRead::Failure::System;
    return out;
}

StoreWrite ObjectStore::write(const QString& path, const QByteArray& data, const StoreCondition& condition,
                              QString* version, QString* error)
{
    return writeWith(path, data, condition, S3Client::Metadata(), version, error);
}

StoreWrite ObjectStore::writeWith(const QString& path, const QByteArray& data, const StoreCondition& condition,
                                  const S3Client::Metadata& metadata, QString* version, QString* error)
{
    S3Path where;
    if (!locate(path, where, error))
        return StoreWrite::Failed;
    // Stays unconditional for Kind::None, which overwrites whatever is there.
    S3Condition s3;
    if (condition.kind == StoreCondition::Kind::Absent)
        s3 = S3Condition::ifAbsent();
    else if (condition.kind == StoreCondition::Kind::Version)
        s3 = S3Condition::ifMatch(condition.version);
    Client c = client();
    QString etag;
    const S3Result result = c->put(where.bucket, where.key, data, s3, metadata, &etag);
    if (result.ok()) {
        if (version)
            *version = etag;
        return StoreWrite::Written;
    }
    // The text is set for a lost condition too, so callers should decide by the return value and
    // not by whether there is an error.
    setError(error, result.message);
    return result.preconditionFailed() ? StoreWrite::Lost : StoreWrite::Failed;
}

bool ObjectStore::copy(const QString& from, const QString& to, QString* error)
{
    S3Path source;
    S3Path target;
    if (!locate(from, source, error) || !locate(to, target, error))
        return false;
    // The copy requests below name only one bucket, so a copy across buckets is refused before
    // anything is sent.
    if (source.bucket != target.bucket) {
        setError(error, QStringLiteral("\"%1\" and \"%2\" lie in different buckets").arg(from, to));
        return false;
    }
    Client c = client();
    S3ObjectInfo info;
    // Gives the size that decides the way of copying, and the metadata a multipart copy needs; a
    // missing source already fails here.
    S3Result result = c->head(source.bucket, source.key, info);
    if (result.ok() && info.size > kLargestSingleCopy) {
        // One copy request takes at most 5 GiB; larger objects go part by part.
        QString uploadId;
        // A multipart upload does not take over the source's metadata by itself, so it is passed
        // on explicitly.
        result = c->createMultipart(target.bucket, target.key, info.metadata, uploadId);
        QStringList parts;
        // An object of 5.5 GiB goes in six parts: five of 1 GiB and a last one of 0.5 GiB. Part
        // numbers start at 1, and the ETags are collected in the same order for the completion.
        for (qint64 offset = 0; result.ok() && offset < info.size; offset += kCopyPart) {
            QString etag;
            result = c->uploadPartCopy(target.bucket, target.key, uploadId, int(parts.size()) + 1, source.key, offset,
                                       qMin(kCopyPart, info.size - offset), etag);
            parts << etag;
        }
        // When a part failed the upload is aborted, because S3 keeps the parts already sent until
        // then. An empty id means the upload was never created.
        if (result.ok())
            result = c->completeMultipart(target.bucket, target.key, uploadId, parts);
        else if (!uploadId.isEmpty())
            c->abortMultipart(target.bucket, target.key, uploadId);
    } else if (result.ok()) {
        result = c->copy(source.bucket, source.key, target.key);
    }
    if (!result.ok())
        setError(error, result.message);
    return result.ok();
}

bool ObjectStore::moveToTrash(const QString& path, QString* landed, QString* error)
{
    const QString trash = trashPathFor(path);
    // A name deleted before keeps its copy: the new one gets a number.
    QString target = trash;
    // A second deletion of "Tool.hrp" lands as "Tool.hrp.2", the next as "Tool.hrp.3".
    for (int n = 2; n < 1000 && stat(target).exists; ++n)
        target = trash + u'.' + QString::number(n);
    if (!copy(path, target, error))
        return false;
    // The original goes only after its copy is complete. If it cannot be removed, the copy is
    // taken away again so that a failed move does not leave the file in both places; that second
    // removal passes no error pointer, which keeps the first reason.
    if (!remove(path, error)) {
        remove(target);
        return false;
    }
    if (landed)
        *landed = target;
    return true;
}

bool ObjectStore::restoreFromTrash(const QString& landed, const QString& original, QString* error)
{
    // Something saved under the old name in the meantime is not overwritten.
    if (stat(original).exists) {
        setError(error, QStringLiteral("\"%1\" is there again").arg(original));
        return false;
    }
    // The trash copy is removed only after the copy back succeeded. False can therefore also mean
    // that the original is back but its trash copy remains.
    return copy(landed, original, error) && remove(landed, error);
}

bool ObjectStore::remove(const QString& path, QString* error)
{
    S3Path where;
    if (!locate(path, where, error))
        return false;
    Client c = client();
    const S3Result result = c->remove(where.bucket, where.key);
    if (!result.ok())
        setError(error, result.message);
    return result.ok();
}

bool ObjectStore::checkWritable(const QString& folder, QString* why)
{
    S3Path where;
    if (!locate(folder, where, why))
        return false;
    Client c = client();
    QVector<S3ListedObject> objects;
    // Tests the right to list, and finds a missing bucket or refused keys, before anything is
    // written. A prefix with nothing below it passes, since folders need not exist.
    S3Result result = c->list(where.bucket, prefixOf(where), QStringLiteral("/"), objects, nullptr, 1);
    if (!result.ok()) {
        setError(why, result.message);
        return false;
    }
    // A write and its removal, under a name no listing shows.
    const QString probe = prefixOf(where) + QStringLiteral(".vellum-probe.") + ProcessTag();
    result = c->put(where.bucket, probe, QByteArray("probe"));
    // The right to delete is tested as well, as moving to the trash depends on it; after a failed
    // write there is nothing to remove and the write's reason is kept.
    if (result.ok())
        result = c->remove(where.bucket, probe);
    if (!result.ok()) {
        setError(why, result.message);
        return false;
    }
    return true;
}
