#pragma once

// What a lock file shared with other machines needs from the platform: a
// file created only when no file of that name exists (an exclusive create
// also works on network shares, unlike advisory locks), whether a process
// of this machine still runs, and a modification time a live holder keeps
// fresh so that others on other machines can tell a lock left by a crash.

#include <QByteArray>
#include <QString>

enum class ExclusiveCreate { Created, Exists, Failed };

// Creates `path` holding `content`, flushed to the disk; Exists when a file
// of that name is already there. A file that was created but could not be
// written is removed again.
ExclusiveCreate CreateFileExclusively(const QString& path, const QByteArray& content, QString* error = nullptr);

// The identity of this process, as a lock file names it.
qint64 CurrentProcessId();
// True when a process of this id runs on this machine (whoever owns it).
bool ProcessIsRunning(qint64 pid);

// "<machine>-<process>", as it may stand in a file name: what a process
// leaves in a shared folder carries it, so that others can tell whether
// its writer still runs.
QString ProcessTag();
// Whether the writer a tag names has stopped: on this machine, when its
// process no longer runs; on another, when what it left (`ageMs` old) is
// older than `foreignAgeMs`. A text that is no tag counts as stopped.
bool TaggedWriterGone(const QString& tag, qint64 ageMs, qint64 foreignAgeMs);

// Sets the file's modification time to now; false when it is gone.
bool RefreshFileTime(const QString& path);

// Gives `from` the name `to` only when nothing has that name yet; false
// (and `from` untouched) otherwise.
bool RenameNoReplace(const QString& from, const QString& to);

// Whether a new file can be made in `folder` now (a read-only share, a
// folder without write access cannot); `error` says why not.
bool CanCreateFileIn(const QString& folder, QString* error = nullptr);
