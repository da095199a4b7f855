#pragma once

// The desktop's trash (recycle bin): deleted files that can still be brought back.

#include <QString>

// Moves a file, folder or link into the user's trash; false when it stayed
// where it was, or when no trash could take it. `landed` receives where it
// went, for RestoreFromTrash. `shownAs`, when given, is the name and place
// the trash shows for it (an archive trashed from a hidden name it was set
// aside under is shown under its own).
bool MoveToTrash(const QString& path, QString* landed = nullptr, const QString& shownAs = QString());

// Puts an item MoveToTrash took back to `original` (where nothing may be
// now) and drops the trash's record of it.
bool RestoreFromTrash(const QString& landed, const QString& original);
