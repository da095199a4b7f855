#pragma once

// Change notification on one folder (optionally with its subfolders), for
// a worker thread that waits in short slices. The filter bits keep the
// meaning (and the values) of the classic change-notification filter, so
// callers say which kinds of change count, not how a platform reports them.

#include <QString>

#include <memory>

namespace DirWatchFilter {
constexpr unsigned FileName = 0x001; // files created, deleted or renamed
constexpr unsigned DirName = 0x002;  // folders created, deleted or renamed
constexpr unsigned Attributes = 0x004;
constexpr unsigned Size = 0x008;
constexpr unsigned LastWrite = 0x010;
constexpr unsigned Security = 0x100;
} // namespace DirWatchFilter

class DirectoryWatch
{
public:
    enum class Wait { Changed, Timeout, Failed };

    virtual ~DirectoryWatch() = default;

    // False when the folder cannot be watched (missing, no permission, no
    // notification resources left).
    virtual bool open(const QString& folder, bool subfolders, unsigned filter) = 0;
    // Waits at most `timeoutMs` for changes of the kinds asked for; every
    // change that arrived is consumed, so the next wait reports only newer
    // ones. Failed: the watch is not open or broke.
    virtual Wait wait(int timeoutMs) = 0;

    static std::unique_ptr<DirectoryWatch> create();
};
