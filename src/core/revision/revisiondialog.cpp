/*
 * Moves a revision or release record into the dialog's boxes and back. RevisionFormOnShow fills
 * the boxes, RevisionFormApply copies them into the request's record and RevisionFormOnClose drops
 * the mode. The two mode flags in the request choose the record in both directions, so they must
 * stay unchanged between showing and applying.
 */
#include "revisiondialog.h"

#include "common/localeformat.h"
#include "common/textutils.h"
#include "model/projectfields.h"

namespace {

using namespace ProjectFields;

// The boxes of a record of either kind.
template <typename R>
void showRecord(const QVector<Field<R>>& table, const R& record, RevisionFormFields& f)
{
    copyFormFields(table, record, revisionFields(), f.values);
}

} // namespace

RevisionFormFields RevisionFormOnShow(RevisionDialogRequest& request, const QString& user, double now)
{
    // Clears what an earlier showing left, so that closing without the first button does not read
    // as a confirmation.
    request.execute = false;
    RevisionFormFields f;
    f.date = LocaleFormat::DateTimeToStr(now);
    f.nameEnabled = request.nameeditable;
    trevisionrecord& v = f.values;
    if (request.make_revision) {
        const trevisionrecord& r = request.revision;
        if (request.new_) {
            f.caption = QStringLiteral("New Revision");
            f.button = QStringLiteral("Create");
            // Only the name and the user go into a new revision's boxes; the others keep their
            // defaults, whatever else request.revision holds.
            v.name = r.name;
            v.modifier = user;
        } else {
            f.caption = QStringLiteral("Revision Information");
            f.button = QStringLiteral("Apply");
            showRecord(revisionFields(), r, f);
        }
    } else if (request.make_release) {
        const treleaserecord& r = request.release;
        f.caption = request.new_ ? QStringLiteral("New Release") : QStringLiteral("Release Information");
        f.button = request.new_ ? QStringLiteral("Release") : QStringLiteral("Apply");
        showRecord(releaseFields(), r, f);
        if (request.new_) {
            // A new release starts from the notes and names its revision
            // carries; what it describes and took is its own.
            v.modifier = user;
            v.description.clear();
            v.hours = 0;
        }
    } else {
        f.caption = QStringLiteral("New Revision");
        f.button = QStringLiteral("Create");
    }
    return f;
}

void RevisionFormApply(RevisionDialogRequest& request, const RevisionFormFields& boxes, double now)
{
    if (request.make_revision) {
        copyFormFields(revisionFields(), boxes.values, revisionFields(), request.revision);
        // Updating a revision stamps it as well, so the record's earlier date is replaced.
        request.revision.date = now;
    } else if (request.make_release) {
        copyFormFields(revisionFields(), boxes.values, releaseFields(), request.release);
        request.release.date = now;
    }
    request.execute = true;
}

void RevisionFormOnClose(RevisionDialogRequest& request)
{
    // With both flags off, a showing without a newly set mode gets the "New Revision" captions,
    // and RevisionFormApply then writes no record.
    request.make_revision = false;
    request.make_release = false;
}
