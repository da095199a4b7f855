#pragma once

// Bringing two users' changes to one project together. Three copies take
// part: the file as this copy read it (`base`), this copy's records
// (`mine`), and the file as it is now (`theirs`, saved by someone else in
// between). Whatever only one side changed is taken from that side; only a
// true conflict (both changed one field of one record to different values,
// or one deleted a record the other changed) is reported, and settled by
// the side `keep` names.
//
// How a record is known across the copies: a revision by its name, since
// its archive's path is made of the name, so one name is one archive;
// a release by its name; a destination by its host and folder (what it
// points at), so a changed port or login is a change of the same
// destination; a custom source folder by its user. Names may repeat in a
// hand-edited file, so the key is the name together with how many records
// of that name come before it. Renaming a release is then a deletion and
// an addition.
//
// Who changed a record last and when ("modifier", "date") are no conflict
// of their own: they follow the side whose change is kept, and when both
// sides changed different fields of a record, the later one. The
// distribution history only ever grows: entries either side added are all
// kept, oldest first. The project's own "modifier" (who saved last) is this
// copy's whenever it brings any change.

#include "model/projectrecords.h"

#include <QString>
#include <QVector>

struct MergeConflict
{
    QString record; // "project", "revision \"1.2\"", "release \"R1\"", "destination \"[FTP] host (folder)\""...
    QString field;  // the field's key; empty when one side deleted the record and the other changed it
    QString mine;   // the value on this copy, or "(deleted)"
    QString theirs; // the value in the file now, or "(deleted)"

    // revision "1.2", description: "yours" here, "theirs" in the file
    QString describe() const;
};

enum class MergeKeep { Mine, Theirs };

struct ProjectMerge
{
    tprojectrecord merged;
    QVector<MergeConflict> conflicts;
    bool theirsChanged = false; // the file now differs from the base in something stored
};

// Pure: reads the three records and returns the merged one. Fields that are
// not stored (file name, unsaved-change time, export location) come from
// `mine`; the counts follow the merged lists.
ProjectMerge MergeProjects(const tprojectrecord& base, const tprojectrecord& mine, const tprojectrecord& theirs,
                           MergeKeep keep = MergeKeep::Theirs);

// The fields that are not stored, or say where a copy found the file (its
// name, its unsaved-change time, its export location): `merged` takes them
// from `own`, the copy that keeps the result.
void TakeUnstoredFields(tprojectrecord& merged, const tprojectrecord& own);

// The conflicts as lines for a message, at most `limit` of them and a count of the rest.
QString DescribeConflicts(const QVector<MergeConflict>& conflicts, int limit = 8);
