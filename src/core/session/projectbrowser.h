#pragma once

// The project browser (Tf_browseforproject) without its widgets: the public
// fields "Open Project" reads (BrowseProjectRequest), and the lines the
// list shows for the project files of the backup locations, their order,
// the line of the open project and what "Open" returns.

#include "app/prompt.h"

#include <QString>
#include <QStringList>

struct tsettingsdata;
class WindowStore;

struct BrowseProjectRequest : DialogRequest
{
    QString filename;  // the picked project file; empty when nothing was picked
    int sortbycol = 0; // the column the list is sorted by
};

namespace ProjectBrowser {

enum Column { Filename = 0, Revision = 1, Modified = 2, By = 3, Locked = 4, Location = 5 };
constexpr int ColumnCount = 6;

QString allLocations(); // "All Locations"
QStringList headerCaptions();
QList<int> designedWidths();

// The browser's section of "settings.ini": its place, and what it keeps
// besides, read when it is created and written when it is destroyed.
QString settingsSection(); // "browseproject"
struct StoredState
{
    QList<int> widths; // of the header sections, "hc1w" + i
    int sortby = 0;    // a column, 0 to ColumnCount - 1
    QString locationfilter;
};
StoredState readStoredState(const WindowStore& store);
void writeStoredState(WindowStore& store, const StoredState& state);

// The "Location(s):" list: "All Locations", then every backup location.
QStringList locationItems(const tsettingsdata& settings);
// The entry to select for a remembered text: its position when found after
// the first, otherwise 0 ("All Locations").
int locationIndex(const QStringList& items, const QString& remembered);

// One line per "*.hrp" file directly in each backup location (hidden files
// left out); only `location` when it is not empty. Columns as the list
// shows them, each followed by "||".
QStringList projectLines(const tsettingsdata& settings, const QString& location = QString());
QString projectLine(const QString& location, const QString& fileName);

// Column 2 by date and time, newest first; every other column as text, ascending.
void sortLines(QStringList& lines, int column);

// The first line naming the open project's file, or -1.
int openProjectLine(const QStringList& lines, const QString& projectFileName);

// "Open": the picked line's full path into the request; the error
// "No project selected" when no line is picked.
bool pick(BrowseProjectRequest& request, const QString& line, Prompt& prompt);
QString pathOfLine(const QString& line);

} // namespace ProjectBrowser
