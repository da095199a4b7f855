/*
 * Moves data between the request a caller prepares and the boxes a person edits.
 * RevisionFormOnShow turns the record of the chosen mode into box contents, RevisionFormApply
 * writes the edited boxes back, and RevisionFormOnClose resets the mode. The request carries all
 * the state between these steps. Showing and applying both test the revision flag first, so it
 * wins if both are set.
 */
#include "revisiondialog.h"

#include "common/localeformat.h"
#include "common/textutils.h"

RevisionFormFields RevisionFormOnShow(RevisionDialogRequest& request, const QString& user, double now)
{
    // Cleared at each showing so that a request reused after an earlier Apply does not still read
    // as confirmed.
    request.execute = false;
    RevisionFormFields f;
    f.date = LocaleFormat::DateTimeToStr(now);
    f.nameEnabled = request.nameeditable;
    if (request.make_revision) {
        const trevisionrecord& r = request.revision;
        f.name = r.name;
        // A new revision takes only its name from the record; description, notes, hours and the
        // two sign-off names keep their empty defaults, whatever the record holds.
        if (request.new_) {
            f.caption = QStringLiteral("New Revision");
            f.button = QStringLiteral("Create");
            f.modifier = user;
        } else {
            f.caption = QStringLiteral("Revision Information");
            f.button = QStringLiteral("Apply");
            f.modifier = r.modifier;
            f.description = SplitCaretList(r.description);
            f.notes = SplitCaretList(r.notes);
            f.hours = r.hours;
            f.testedby = r.testedby;
            f.acceptedby = r.acceptedby;
        }
    } else if (request.make_release) {
        const treleaserecord& r = request.release;
        f.name = r.name;
        f.caption = request.new_ ? QStringLiteral("New Release") : QStringLiteral("Release Information");
        f.button = request.new_ ? QStringLiteral("Release") : QStringLiteral("Apply");
        f.modifier = request.new_ ? user : r.modifier;
        // A new release starts from the notes and names its revision carries.
        f.notes = SplitCaretList(r.notes);
        f.testedby = r.testedby;
        f.acceptedby = r.acceptedby;
        if (!request.new_) {
            f.description = SplitCaretList(r.description);
            f.hours = r.hours;
        }
    } else {
        f.caption = QStringLiteral("New Revision");
        f.button = QStringLiteral("Create");
    }
    return f;
}

namespace {

// Revisions and releases share every field the boxes edit.
template <typename Record>
void copyBoxes(Record& r, const RevisionFormFields& boxes, double now)
{
    r.name = boxes.name;
    r.modifier = boxes.modifier;
    // The date is replaced on updates too, so applying a change to an old revision moves its date
    // to `now`.
    r.date = now;
    r.description = JoinCaretList(boxes.description);
    r.notes = JoinCaretList(boxes.notes);
    r.hours = boxes.hours;
    r.testedby = boxes.testedby;
    r.acceptedby = boxes.acceptedby;
}

} // namespace

void RevisionFormApply(RevisionDialogRequest& request, const RevisionFormFields& boxes, double now)
{
    if (request.make_revision)
        copyBoxes(request.revision, boxes, now);
    else if (request.make_release)
        copyBoxes(request.release, boxes, now);
    request.execute = true;
}

void RevisionFormOnClose(RevisionDialogRequest& request)
{
    // Only the mode is reset; `execute` and the edited record stay, so the caller can still read
    // the outcome after closing.
    request.make_revision = false;
    request.make_release = false;
}
