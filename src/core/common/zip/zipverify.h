#pragma once

// Reads every entry of an archive in full and checks it without writing
// anything: the local header against the central directory, the data
// inflated, its CRC-32 and sizes. The entries are shared out to one thread
// per core; the calling thread reports progress and can stop the check.

#include "common/cancelflag.h"

#include <QString>
#include <QVector>

#include <functional>

struct ZipEntryProblem
{
    QString entry;  // the stored name
    QString reason; // why the entry cannot be read back as it was stored
};

struct ZipVerifyResult
{
    // ZipOk, or why the archive as a whole cannot be read (with `error`).
    int code = 0;
    QString error;
    int entries = 0;
    QVector<ZipEntryProblem> problems; // in archive order
    bool cancelled = false;
    bool ok() const { return code == 0 && problems.isEmpty() && !cancelled; }
};

struct ZipVerifyOptions
{
    int threads = 0; // 0: one per core
    const CancelFlag* cancel = nullptr;
    // The entry being read, the bytes read of all, and how many there are.
    std::function<void(const QString& entry, qint64 done, qint64 total)> progress;
};

ZipVerifyResult VerifyZipArchive(const QString& archivePath, const ZipVerifyOptions& options = ZipVerifyOptions());
