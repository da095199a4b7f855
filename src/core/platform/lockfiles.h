#pragma once

// What a lock file shared with other machines needs from the platform: a
// file created only when no file of that name exists (an exclusive create
// also works on network shares, unlike advisory locks), who this process is
// as others sharing the folder can tell, whether a process of this machine
// still runs, and a clock of this machine's own to watch with.
//
// Nothing here trusts another machine's clock, process ids or host name:
// a process is looked up only when the whole machine identity matches, and
// whatever another machine left is judged by how long this machine has
// itself watched it stay unchanged.

#include <QByteArray>
#include <QString>

enum class ExclusiveCreate { Created, Exists, Failed };

// A file this process keeps open after creating it, so that it can rewrite
// the content of exactly that file later: once someone else removed it and
// made a new one of the same name, the rewrites go nowhere visible.
struct OpenFile
{
    qintptr handle = -1;
    bool isOpen() const { return handle >= 0; }
};

// Creates `path` holding `content`, flushed to the disk; Exists when a file
// of that name is already there. A file that was created but could not be
// written is removed again. In a folder that can make hard links the file
// appears whole at once; elsewhere it is created empty and then written.
// With `keep` the file stays open for RewriteOpenFile.
ExclusiveCreate CreateFileExclusively(const QString& path, const QByteArray& content, QString* error = nullptr,
                                      OpenFile* keep = nullptr);
// Writes `content` over the start of the kept file (same length or longer)
// and flushes it.
bool RewriteOpenFile(OpenFile& file, const QByteArray& content);
void CloseOpenFile(OpenFile& file);

// Whether `folder` can make hard links, found by trying once per folder and
// run (some network and FUSE file systems answer EIO or EPERM).
bool FolderMakesHardLinks(const QString& folder);

// The identity of this process, as a lock file names it.
qint64 CurrentProcessId();
// True when a process of this id runs in this process-id namespace (whoever owns it).
bool ProcessIsRunning(qint64 pid);

// This machine as seen by others sharing a folder, on one line: the host
// name, /etc/machine-id, the boot id and the process-id namespace. Machines
// and containers that share a host name differ here, and so does one
// machine after a restart.
QString MachineIdentity();
// A short form for file names: the host name's letters and digits, "~" and
// a hash of the whole identity.
QString MachineTag();
// MachineTag() + "-" + process id: what a process leaves in a shared folder
// carries it, so that others can tell whether its writer still runs.
QString ProcessTag();

// Milliseconds on this machine's monotonic clock, read from the kernel: a
// changed or faked wall clock does not move it. Comparable between the
// processes of one machine while it runs.
qint64 MonotonicMs();

// How long this process has watched `path` stay as it is now (size,
// modification time, file); 0 at the first look and after any change.
qint64 ObservedUnchangedMs(const QString& path);

// Whether the writer a tag names has stopped: on this machine (the whole
// identity matches), when its process no longer runs; otherwise when this
// process has watched its file `path` stay unchanged for `unchangedMs`.
// A text that is no tag counts as stopped.
bool TaggedWriterGone(const QString& tag, const QString& path, qint64 unchangedMs);
// The tag names this machine (whatever the process).
bool TagIsThisMachine(const QString& tag);

// Sets the file's modification time to now; false when it is gone.
bool RefreshFileTime(const QString& path);

// Gives `from` the name `to` only when nothing has that name yet; false
// (and `from` untouched) otherwise. On a file system that can neither
// rename without replacing nor make hard links, the check and the rename
// are two steps: call it only while holding the lock of what is renamed.
bool RenameNoReplace(const QString& from, const QString& to);

// Whether a new file can be made in `folder` now (a read-only share, a
// folder without write access cannot); `error` says why not.
bool CanCreateFileIn(const QString& folder, QString* error = nullptr);
