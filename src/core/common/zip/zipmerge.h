#pragma once

// Updating an archive without rewriting it through libzip: the replaced
// and new entries are written into a small archive of their own (the
// delta), and the new archive is then put together from the two files.
// Unchanged entries are copied in runs, inside the kernel where the file
// system allows it, and keep their bytes; a replaced entry takes its old
// place, new ones follow; the central records are the old and the delta's
// own with their offsets moved. The result replaces the archive in one
// rename, so a failure leaves it as it was.

#include "common/zip/zipcentraldir.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

struct ZipMergeInput
{
    QString archive; // the archive being updated
    const ZipCentralDirectory* old = nullptr;
    QString delta; // empty when no entry changes (only the comment)
    const ZipCentralDirectory* deltaDir = nullptr;
    // For each delta entry in order, the old entry it replaces, or -1 for a new one.
    QVector<int> replaces;
    QByteArray comment;
    // Asked right before the merged archive takes its name; false leaves
    // the archive as it was (see ZipComponent::BeforeReplace).
    std::function<bool()> beforeReplace;
};

// True when the old archive can be updated this way: no ZIP64 records in
// it, and counts and offsets that stay within the 32-bit fields.
bool ZipMergeFits(const ZipCentralDirectory& old, quint64 addedBytes, int addedEntries);

// Writes the merged archive in place of input.archive. False with a message
// (without the archive's name) on failure; `progress` gets the bytes
// written so far and the total, and stops the merge by returning false
// (the archive then stays as it was).
bool MergeZipArchive(const ZipMergeInput& input, QString& error,
                     const std::function<bool(qint64 done, qint64 total)>& progress);
