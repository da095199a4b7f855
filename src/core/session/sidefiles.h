#pragma once

// The Notes and To-do texts kept beside a project file: "<file>.notes" and
// "<file>.todo", plain text, CR LF line ends, in the locale encoding. They
// are not part of the project file and are never archived.

#include <QString>
#include <QStringList>

class VellumCore;
struct tprojectrecord;

namespace SideFiles {

enum class Kind { Notes, Todo };

// Empty for a project without a file name.
QString fileName(const tprojectrecord& project, Kind kind);

// For the main window's refresh: both texts of the open project. False
// (both lists empty) when no project is open or it has no file name; a
// missing or unreadable side file gives an empty text.
//
// Beside a project file on an object store a window is never held up by
// the network: it gets the texts as last fetched, and a fetch behind its
// back refreshes the window when they changed. Without a window (the
// command line) the texts are read at once.
bool load(const VellumCore& core, QStringList& notes, QStringList& todo);

// The text as the person sees it: the memo's lines when a window shows
// them (VellumCore::view.memoLines), else the side file's.
QStringList shownLines(const VellumCore& core, Kind kind);

// When the focus leaves a memo: stores its lines, but only while a project
// with a file name is open and somebody is logged in. The result is for
// tests; the program does not report it.
bool save(VellumCore& core, Kind kind, const QStringList& lines);

} // namespace SideFiles
