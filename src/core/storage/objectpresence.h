#pragma once

// Who is at work in a project folder on an object store. A store has no
// lock files, yet the next command must tell what an interrupted run left
// (a claimed name, an uploaded archive its project file never recorded)
// from what a copy elsewhere is still writing. So every process that writes
// archives there keeps a small object ".vellum-alive.<machine>-<process>" in
// the folder fresh while it runs, and removes it when it ends.
//
// Whether a writer is gone: a process of this machine is asked directly;
// one of another machine counts as gone once its object was left unrefreshed
// for the stale bound, measured on the store's own clock (the object's time
// against the time the store answers with), never on another machine's.

#include <QDateTime>
#include <QHash>
#include <QString>

// From now until this process ends, keeps this process's presence object
// in `projectFolder` ("s3://bucket/prefix/Name") fresh.
void KeepStorePresence(const QString& projectFolder);
// Removes this process's presence objects (at the end of a run).
void EndStorePresence();

// "vellum-writer": the metadata key that names an object's writer.
QString StoreWriterKey();
// The name of a presence object of `tag`, and the tag a name carries (empty
// for other names).
QString StorePresenceName(const QString& tag);
QString StorePresenceTag(const QString& name);

// The writer `tag` has stopped, judged as said above; `seen` holds the last
// refresh of every presence object in the folder, by tag.
bool StoreWriterGone(const QString& tag, const QHash<QString, QDateTime>& seen, const QDateTime& storeNow);

// How long an unrefreshed presence still counts, and how often this
// process refreshes its own; tests shorten both.
void SetStorePresenceTimings(int staleAfterMs, int refreshEveryMs);
