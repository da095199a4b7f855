#pragma once

// A backup location that is a folder: the file system, the desktop's
// trash, and the copy and listing routines the program always used.

#include "storage/backupstore.h"

class FolderStore : public BackupStore
{
public:
    bool isObjectStore() const override { return false; }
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
    bool makeFolder(const QString& path, QString* error = nullptr) override;
    bool checkWritable(const QString& folder, QString* why = nullptr) override;
};
