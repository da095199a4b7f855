#pragma once

// Copying a file's bytes by the cheapest way its file systems offer. An
// archive of hundreds of megabytes is copied for its ".bak" on every
// update; through the program's own buffers that costs more than the
// update itself.

#include <QFileDevice>
#include <QString>

// All of `from` (open for reading, at its start) into `to` (open for
// writing, empty): a shared copy of the extents (a reflink) where the file
// system has them, a copy inside the kernel otherwise, and reading and
// writing where neither works. False when the copy failed.
bool CopyFileContents(QFileDevice& from, QFileDevice& to);

// A second name for an existing file (a hard link); false where the file
// system has none or refuses it.
bool LinkFile(const QString& existing, const QString& newName);
