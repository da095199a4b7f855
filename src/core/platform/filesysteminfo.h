#pragma once

// What the program asks the platform about volumes and machine-wide
// folders, and the one file call Qt lacks. Each platform supplies these in
// its own folder below platform/.

#include <QString>

// An identifier of the file system that holds `path` (which must exist), as
// 8 upper-case hexadecimal digits; empty when it cannot be read.
QString FileSystemSerial(const QString& path);

// True when `path` lies on a local file system (disk, removable medium,
// memory); false on a network file system or when nothing can be learnt.
// A path that does not exist yet is judged by its nearest existing parent.
bool FileSystemIsLocal(const QString& path);

// The folder for application data shared by all users of the machine; empty
// when the platform has none.
QString CommonAppDataLocation();

// Pushes an open file's written data down to the storage device, so a
// rename that follows cannot reach the disk before the data does.
bool FlushFileToStorage(int handle);

// True when `folder` is `path` itself or one of the folders above it, told
// by the file system's own identity of each folder rather than by their
// texts, so links, "..", and a second mount of the same folder are seen
// through. False when either cannot be examined.
bool FolderHoldsPath(const QString& folder, const QString& path);
