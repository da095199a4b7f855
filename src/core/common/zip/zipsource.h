#pragma once

// Where the archive component reads an archive from: the file at a path,
// or, for a path whose scheme registered an opener ("s3://" for archives on
// an object store), whatever that opener returns, read by ranges. Listing
// then costs the end of the archive and its central directory, and an
// entry costs its own bytes, never the whole archive first.

#include "platform/nativefile.h"

#include <QString>

#include <functional>
#include <memory>

class ZipSource
{
public:
    virtual ~ZipSource() = default;
    // The archive's size in bytes.
    virtual qint64 size() const = 0;
    // Up to `length` bytes at `offset`; fewer only at the end; -1 on failure.
    virtual qint64 readAt(qint64 offset, void* data, qint64 length) = 0;
    // Consecutive bytes at `offset` into each part in turn; what readAt
    // returns, for their total. This reads each part alone.
    using Part = NativeFile::Part;
    virtual qint64 readAtParts(qint64 offset, const Part* parts, int count);
    // The reason of the last failure.
    virtual QString errorString() const = 0;
};

// Opens `path` for reading; nullptr with the reason otherwise, `missing`
// telling a missing archive from one that cannot be read.
std::unique_ptr<ZipSource> OpenZipSource(const QString& path, QString& error, bool* missing = nullptr);

// The reason a reader gives for an archive that is not there.
QString ZipSourceMissingReason(); // "it does not exist"

// True for a path an opener serves, not the file system.
bool IsZipSourceScheme(const QString& path);

using ZipSourceOpener = std::function<std::unique_ptr<ZipSource>(const QString& path, QString& error, bool& missing)>;
// Paths beginning with `scheme` (compared without case) open through
// `opener`; registering a scheme again replaces its opener.
void RegisterZipSourceScheme(const QString& scheme, const ZipSourceOpener& opener);
