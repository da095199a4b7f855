#pragma once

// Linux only: how a file system type is judged local or remote.

#include <QString>

// `magic` is statfs's f_type; `mountType` the type named in the mount table
// ("fuse.sshfs"), needed only for FUSE, whose magic says nothing.
bool IsNetworkFileSystemType(quint64 magic, const QString& mountType);
