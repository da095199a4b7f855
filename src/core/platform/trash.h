#pragma once

// The desktop's trash (recycle bin): deleted files that can still be brought back.

#include <QString>

// Moves a file, folder or link into the user's trash; false when it stayed
// where it was, or when no trash could take it.
bool MoveToTrash(const QString& path);
