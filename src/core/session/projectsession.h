#pragma once

// The commands that replace, store and clear the open project: New, Open,
// Save, Save As, Close, the recent items, Reset Project Location and
// Project Information. They work on the core's records and reach the person
// only through its prompt.
//
// Several copies of the program may share a project file. Each copy notes
// the file's stamp whenever it reads or writes it, and "Save Project" asks
// before it overwrites a file someone else rewrote since (see
// overwriteQuestion).

#include "session/filestamp.h"

#include <QString>
#include <QStringList>

class VellumCore;
struct tsettingsdata;

class ProjectSession
{
public:
    explicit ProjectSession(VellumCore& core);

    bool newProject();
    // With a file name the project browser is skipped (reopening the last
    // project, a recent item, a changed file, a file given on the command line).
    bool openProject(const QString& knownFile = QString());
    bool saveProject();
    bool saveProjectAs();
    bool closeProject();
    // Item k (0 to 3) of the recent list; nothing happens when its file is gone.
    bool openRecent(int index);
    void resetProjectLocation();
    bool projectInformation();

    // Moves the open project's file to the front of the recent list.
    void updateRecentList();
    // The captions of the four recent items: the file, or "[no project]".
    static QStringList recentCaptions(const tsettingsdata& settings);
    static QString recentFile(const tsettingsdata& settings, int index);

    // Moves the archives an older version left in `source` (name + "*.zip")
    // into `target`; an archive already present there stays where it is.
    // The number of archives found, or -1 when they could not be moved.
    int moveProjectFiles(const QString& source, const QString& target, const QString& name);

    // Asks now what "Save Project" would ask about a project file someone
    // else changed since this copy last read or wrote it; false when the
    // person keeps their changes. Call while holding the file's lock.
    bool mayOverwrite();

    // The question "Save Project" asks before overwriting a project file
    // that `modifier` changed since this copy last read or wrote it.
    static QString overwriteQuestion(const QString& fileName, const QString& modifier);
    static QString reopenAfterConflictQuestion(bool unsavedChanges);
    // The stamp noted at the last read or write of the open project's file.
    static FileStamp projectFileStamp(VellumCore& core);

private:
    // The step before the open project is replaced; `logType` < 0 logs nothing.
    bool askBeforeReplacing(int logType);
    bool save(bool offerReopen);
    bool writeProject(const QString& fileName, QString* error);
    // False when the person keeps the file someone else changed.
    bool confirmOverwrite(bool offerReopen);
    void noteStamp(const FileStamp& stamp);

    VellumCore& m_core;
};
