#pragma once

// Pieces of the freedesktop.org desktop-entry and base-directory rules that
// the autostart entry and the file-type registration share.

#include <QString>
#include <QStringList>

namespace DesktopEntry {

// $XDG_CONFIG_HOME, or ~/.config when unset or not absolute.
QString configHome();
// $XDG_DATA_HOME, or ~/.local/share.
QString dataHome();
// $XDG_CONFIG_DIRS, or /etc/xdg.
QStringList configDirs();
// $XDG_DATA_DIRS, or /usr/local/share and /usr/share.
QStringList dataDirs();

// One argument of an Exec line: quoted when it holds anything the launcher
// would otherwise split or expand, so a program path with blanks, quotes
// or "$" starts exactly that file.
QString execArgument(const QString& argument);
// A string value: backslashes escaped, line breaks as "\n".
QString value(const QString& text);
// The program of an Exec line (its first argument, quotes and escapes
// undone); empty for an empty line.
QString execProgram(const QString& exec);

// A file or folder name made of the text: what could leave the folder
// ("/", a leading ".") or upset a launcher becomes "_".
QString fileNamePart(const QString& text);

} // namespace DesktopEntry
