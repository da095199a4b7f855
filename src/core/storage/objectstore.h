#pragma once

// A backup location on an S3-compatible object store. Besides what every
// location offers (backupstore.h) it gives the revision commands what the
// store's own concurrency rests on: conditional writes, the claim of a new
// archive's name, the objects' metadata and the store's clock.

#include "storage/backupstore.h"
#include "storage/s3/s3client.h"
#include "storage/s3/s3config.h"

#include <QMutex>

#include <memory>
#include <vector>

class ObjectStore : public BackupStore
{
public:
    // One store per endpoint and keys, made at first use; its failure to
    // find keys is reported by every call.
    static std::shared_ptr<ObjectStore> forPath(const QString& path);

    ObjectStore(const S3Config& config, const QString& configError);

    bool isObjectStore() const override { return true; }
    StoreEntry stat(const QString& path) override;
    bool list(const QString& folder, const QString& mask, QVector<StoreEntry>& entries,
              QString* error = nullptr) override;
    StoreRead read(const QString& path, qint64 cap) override;
    StoreWrite write(const QString& path, const QByteArray& data, const StoreCondition& condition,
                     QString* version = nullptr, QString* error = nullptr) override;
    bool copy(const QString& from, const QString& to, QString* error = nullptr) override;
    bool moveToTrash(const QString& path, QString* landed = nullptr, QString* error = nullptr) override;
    bool restoreFromTrash(const QString& landed, const QString& original, QString* error = nullptr) override;
    bool remove(const QString& path, QString* error = nullptr) override;
    bool makeFolder(const QString&, QString* = nullptr) override { return true; }
    bool checkWritable(const QString& folder, QString* why = nullptr) override;

    // Every object below `folder` (not only directly in it).
    bool listAll(const QString& folder, QVector<StoreEntry>& entries, QString* error = nullptr);
    // An object's metadata (x-amz-meta-*), with stat's facts; false with the
    // reason when it cannot be looked up, `exists` false when it is not there.
    bool describe(const QString& path, StoreEntry& entry, S3Client::Metadata& metadata, QString* error = nullptr);
    // Writes with metadata, as write() does.
    StoreWrite writeWith(const QString& path, const QByteArray& data, const StoreCondition& condition,
                         const S3Client::Metadata& metadata, QString* version = nullptr, QString* error = nullptr);
    // The store's clock at its last answer (this machine's when none came yet).
    QDateTime serverTime();

    const S3Config& config() const { return m_config; }
    // Empty when keys were found.
    QString configError() const { return m_configError; }

    // Where a deleted object of `path` goes: the location's ".trash/" with
    // the project folder and name below it.
    static QString trashPathFor(const QString& path);

    // A client of this store for one thread's use; back into the pool when
    // the handle goes.
    class Client
    {
    public:
        Client(ObjectStore& store, std::unique_ptr<S3Client> client)
            : m_store(store)
            , m_client(std::move(client))
        {
        }
        ~Client() { m_store.giveBack(std::move(m_client)); }
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;
        S3Client* operator->() { return m_client.get(); }
        S3Client& operator*() { return *m_client; }

    private:
        ObjectStore& m_store;
        std::unique_ptr<S3Client> m_client;
    };
    Client client();

private:
    void giveBack(std::unique_ptr<S3Client> client);
    // False with the message when the path is no object or no keys were found.
    bool locate(const QString& path, S3Path& where, QString* error);
    // The objects below `folder` (its "folders" too, with a delimiter).
    bool listed(const QString& folder, const QString& delimiter, S3Path& where, QVector<S3ListedObject>& objects,
                QStringList* folders, QString* error);

    S3Config m_config;
    QString m_configError;
    QMutex m_poolMutex;
    std::vector<std::unique_ptr<S3Client>> m_pool;
    QDateTime m_lastServerTime;
};
