#pragma once

// The question a save asks when another user changed what this copy changed
// too: which values to keep. Asked as a dialog request, so that a blanket
// Yes (vellum-cli --yes) never answers it; the command line settles it only
// with --keep.

#include "app/prompt.h"
#include "model/projectmerge.h"

#include <QString>
#include <QVector>

struct MergeConflictRequest : DialogRequest
{
    QString fileName;  // the project file, without its folder
    QString otherUser; // who saved the file meanwhile ("another user" when unknown)
    QVector<MergeConflict> conflicts;
    // The person's choice when `execute` is set.
    MergeKeep keep = MergeKeep::Theirs;

    // "alice changed "P.hrp" after you opened it; both of you changed: ..."
    QString text() const
    {
        return otherUser + QStringLiteral(" saved \"") + fileName
            + QStringLiteral("\" after you opened it, and changed the same values as you:\n")
            + DescribeConflicts(conflicts);
    }
};
