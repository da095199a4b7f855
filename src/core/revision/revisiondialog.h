#pragma once

// The revision dialog's public fields and the rules it follows, kept out of
// the window so that vellum-cli and the tests run exactly what the dialog
// runs: what the boxes show when it opens, and what "Create", "Apply" or
// "Release" copies back into the record.

#include "app/prompt.h"
#include "model/projectrecords.h"

#include <QStringList>

struct RevisionDialogRequest : DialogRequest
{
    bool new_ = false; // a new revision or release (`new` is a keyword)
    bool make_revision = false;
    trevisionrecord revision;
    bool make_release = false;
    treleaserecord release;
    // Updating a revision shows its name but never changes it.
    bool nameeditable = true;
};

// What the dialog's boxes hold. The boxes are the rows of the revision
// table that name the form (ProjectFields::revisionFields, `edited`), kept in
// `values`; a release shares them by the same names.
struct RevisionFormFields
{
    QString caption;
    QString button;
    bool nameEnabled = true;
    QString date; // the label: the current date and time
    trevisionrecord values;
};

// Fills the boxes for a showing and clears `execute`.
RevisionFormFields RevisionFormOnShow(RevisionDialogRequest& request, const QString& user, double now);
// The first button: the boxes go into the record of the active mode, dated
// `now`, and `execute` becomes true.
void RevisionFormApply(RevisionDialogRequest& request, const RevisionFormFields& boxes, double now);
// However the dialog closes, the caller sets the mode again before the next showing.
void RevisionFormOnClose(RevisionDialogRequest& request);
