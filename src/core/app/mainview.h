#pragma once

// What the main window shows of the open project, computed from the
// records alone so that the refresh can be checked without widgets: the
// header's values, the tray hint, which commands the records allow and
// the table rows (newest record first).

#include <QString>
#include <QStringList>

struct tprojectrecord;
struct trevisionrecord;
struct treleaserecord;
struct tsettingsdata;

struct MainViewHeader
{
    bool projectOpen = false;
    bool hasRevisions = false;
    QString name;
    QString latestRevision;
    QString lastUpdated;
    QString lastRelease;
    QString location;
    bool locationIsUsers = false; // the user's own folder, shown in green with the name
    QString description;
    QString trayHint;
    bool locked = false; // the project has a lock owner
    bool deleteRevisionAllowed = false;
    bool distributeAllowed = false;
};

MainViewHeader ComputeMainViewHeader(const tprojectrecord& project, const tsettingsdata& settings);

// A caret list as a table cell shows it: one line per item, without the
// final line break.
QString CaretListToCellText(const QString& caretList);

QStringList RevisionRowTexts(const trevisionrecord& revision);
QStringList ReleaseRowTexts(const treleaserecord& release);
