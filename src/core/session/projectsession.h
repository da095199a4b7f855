#pragma once

#include "model/projectmerge.h"

// The commands that replace, store and clear the open project: New, Open,
// Save, Save As, Close, the recent items, Reset Project Location and
// Project Information. They work on the core's records and reach the person
// only through its prompt.
//
// Several copies of the program may share a project file. Each copy keeps
// what it last read from or wrote to the file; when someone else saved in
// between, "Save Project" merges the file now with this copy's changes
// record by record (see model/projectmerge.h) and asks only about true
// conflicts (see session/mergeconflict.h).

#include "session/filestamp.h"
#include "storage/backupstore.h"

#include <QString>
#include <QStringList>

class VellumCore;
struct tprojectrecord;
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

    // Brings what others saved in the open project's file since this copy
    // read or wrote it into the open project, as "Save Project" does before
    // it writes; false (nothing changed) when a conflict was left unsettled.
    // Call while holding the file's lock.
    bool catchUp();

    // A dialog showed the project as `shown` and the person made `edited` of
    // it; meanwhile catchUp() may have brought in what others saved. Puts
    // the person's changes onto the project as it is now, asking, as a save
    // does, where another user changed one of the same values. False: left
    // unsettled, the project as it was.
    bool applyEdit(const tprojectrecord& shown, const tprojectrecord& edited);

private:
    // Asks which side to keep when `merge` found conflicts and merges again
    // for "Keep Mine"; false (logged after `refused`) when cancelled.
    bool settleConflicts(ProjectMerge& merge, const tprojectrecord& base, const tprojectrecord& mine,
                         const tprojectrecord& theirs, const QString& who, const QString& refused);
    // The step before the open project is replaced; `logType` < 0 logs nothing.
    bool askBeforeReplacing(int logType);
    bool save();
    bool saveToStore(const QString& file);
    // `lockLost`: refused because this core's lock of the file was taken over.
    bool writeProject(const QString& fileName, QString* error, bool* lockLost = nullptr);
    // Writes the open project to an object on a store under `condition`,
    // its previous version kept as ".bak" by the store.
    StoreWrite writeObject(const QString& file, const StoreCondition& condition, QString* error);
    StoreRead readProjectBytes(const QString& file);
    bool fileExists(const QString& path);
    int moveStoredProjectFiles(const QString& source, const QString& target, const QString& name);
    void noteBase(const FileStamp& stamp, const tprojectrecord& base, const QByteArray& bytes = QByteArray(),
                  const QString& version = QString());

    VellumCore& m_core;
};
