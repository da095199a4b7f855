#pragma once

// Folders, file names and file information that start-up already needs.

#include <QString>

// Appends the native separator unless the path is empty or already ends with it.
QString AddBackslash(const QString& path);
// As AddBackslash, after a round trip through the system's locale encoding.
QString AddBackslashAnsi(const QString& path);

// The platform's counterparts of the shell's special folders.
enum class SpecialFolder {
    UserAppData,     // per-user application data
    UserDocuments,   // the user's documents
    CommonAppData,   // application data shared by the machine's users
};
QString GetSpecialFolder(SpecialFolder folder);

// The application-data folder for a program name (its extension dropped),
// optionally below a subfolder; VELLUM_DATA_DIR overrides the common folder.
QString GetAppDataFolder(const QString& name, const QString& subfolder, bool perUser, bool create);

QString ChangeFileExtension(const QString& name, const QString& extension);

// Last-write time (local, two-second resolution) as a day count; 0 when missing.
double GetFileDateTime(const QString& path);

// The build's version for the program's own file; false for any other file.
bool GetFileVersionNumbers(const QString& fileName, int& major, int& minor, int& release, int& build);

// Creates a new empty file named "~..." in the system temporary folder.
QString MakeTempFileName();
