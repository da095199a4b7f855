#pragma once

// Revision archives on an object store, read by ranges: the archive
// component opens "s3://BUCKET/KEY" like a file (see common/zip/zipsource.h).
// Opening reads the archive's last 64 KiB, where its end record lies, in
// one request; everything else is read in blocks of 2 MiB on demand. The
// readers of one archive (the threads of one extraction, the listing and
// the entry taken right after it) share the blocks already read, as long
// as the object keeps its ETag; an archive replaced while it is read is
// refused, not mixed.

#include <QString>

// Makes "s3://" paths readable by the archive component; call once before
// the first archive operation (the core does at its start).
void RegisterObjectStoreArchives();

// How many requests archive reads made so far in this process (for tests
// and benchmarks that check what a listing costs).
qint64 ObjectStoreArchiveRequests();
