#pragma once

// Folders, file names and file information that start-up already needs.

#include <QString>

// Appends the native separator unless the path is empty or already ends with it.
QString AddBackslash(const QString& path);
// As AddBackslash, after a round trip through the system's locale encoding.
QString AddBackslashAnsi(const QString& path);

// The platform's counterparts of the shell's special folders.
enum class SpecialFolder {
    UserAppData,   // per-user application data
    UserDocuments, // the user's documents
    CommonAppData, // application data shared by the machine's users
};
QString GetSpecialFolder(SpecialFolder folder);

// The application-data folder, optionally below a subfolder, without a
// trailing separator; created with its parents when `create` is set.
// - perUser: the user's data folder (GenericDataLocation, ~/.local/share),
//   or the documents folder when there is none, then the subfolder, then
//   the program name without folder and extension ("Tool.exe" -> "Tool").
// - all users: VELLUM_DATA_DIR, when set and not empty, is the program's data
//   folder itself: it is returned with the subfolder but without the name.
//   Otherwise the common folder (CommonAppData; on Linux the user's data
//   folder, there being no machine-wide one a user may write) + subfolder
//   + name as above.
QString GetAppDataFolder(const QString& name, const QString& subfolder, bool perUser, bool create);

QString ChangeFileExtension(const QString& name, const QString& extension);

// The first file (not folder) that `path` names; its last component may hold
// "*" and "?" (matched as MatchWildcard does, ignoring case). Empty when none.
QString FindFirstMatchingFile(const QString& path);

// Last-write time (local, two-second resolution) as a day count; 0 when missing.
double GetFileDateTime(const QString& path);

// The build's version for the program's own file; false for any other file.
bool GetFileVersionNumbers(const QString& fileName, int& major, int& minor, int& release, int& build);

// Creates a new empty file named "~..." in the system temporary folder and
// returns its full path; empty when that fails.
QString MakeTempFileName();
