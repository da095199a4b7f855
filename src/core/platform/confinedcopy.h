#pragma once

// Copying a file to a place below a folder without ever leaving it: each
// folder level below the root is opened without following a symbolic
// link, so a link planted inside the destination (docs -> /elsewhere)
// cannot carry the copy out of it. The root itself may be a link.

#include <QString>

#include <functional>

enum class ConfinedCopy {
    Copied,
    FolderFailed, // a missing folder could not be made
    LinkRefused,  // a folder level below the root is a symbolic link
    CopyFailed,
    Cancelled,
};

// Copies `source` to `relative` ("/" separated, no "." or ".." parts) below
// `root`, making missing folders and replacing a file there (a link of that
// name is replaced, never written through). The new content goes under a
// temporary name first, so a failed copy leaves the old file as it was.
// `where` names the folder that could not be made or the link that was in
// the way; `error` says why. `cancelled` is asked between blocks.
ConfinedCopy CopyConfined(const QString& source, const QString& root, const QString& relative, QString& where,
                          QString& error, const std::function<bool()>& cancelled = {});
