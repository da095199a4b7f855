/*
 * Ties the revision subsystem to the main window in two steps. Each dialog is created once and
 * registered under its request type, so that a request of that type runs the matching Execute.
 * Each revision action is then bound to a command that works on the core. Delete Release is the
 * one action switched on and off here, by presses in the release grid.
 */
#include "revisionbindings.h"

#include "app/dialogregistry.h"
#include "app/mainactions.h"
#include "app/mainwindowparts.h"
#include "app/projectpages.h"
#include "app/vellumcore.h"
#include "components/stringgrid.h"
#include "revision/backuplocations.h"
#include "revision/revisioncommands.h"
#include "revision/revisiondialog.h"
#include "revision/revisionverify.h"
#include "revisiondialogs.h"
#include "verifyrevisionswindow.h"

#include <QAbstractItemView>

void RegisterRevisionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    // Created once, hidden, for the whole run; the parent owns them.
    auto* revision = new Tf_newrevision(core, parent);
    // The handlers hold bare pointers to dialogs that the parent deletes, so the registry may run
    // them only while the parent lives. The request goes in by reference, which is how the
    // dialog's answer gets back to the caller.
    registry.add<RevisionDialogRequest>([revision](RevisionDialogRequest& request) { revision->Execute(request); });
    auto* locations = new Tf_backuplocations(core, parent);
    registry.add<BackupLocationsRequest>([locations](BackupLocationsRequest& request) { locations->Execute(request); });
    auto* verify = new Tf_verifyrevisions(parent);
    registry.add<VerifyRevisionsRequest>([verify](VerifyRevisionsRequest& request) { verify->Execute(request); });
}

void BindRevisionActions(MainActions& actions, VellumCore& core, QAbstractItemView* releaseGrid)
{
    using A = MainAction;
    // The lambdas copy this pointer and run long after this function has returned, so the core
    // must outlive the bindings. Each trigger builds its own RevisionCommands, and none is kept
    // between two triggers.
    VellumCore* c = &core;
    actions.bind(A::NewRevision, [c] { RevisionCommands(*c).newRevision(); });
    actions.bind(A::ViewModify, [c] { RevisionCommands(*c).viewModify(); });
    actions.bind(A::ViewModifyRelease, [c] { RevisionCommands(*c).viewModifyRelease(); });
    actions.bind(A::Release, [c] { RevisionCommands(*c).release(); });
    actions.bind(A::DeleteRelease, [c] { RevisionCommands(*c).deleteRelease(); });
    actions.bind(A::ExtractTo, [c] { RevisionCommands(*c).extractTo(); });
    actions.bind(A::DeleteRevision, [c] { RevisionCommands(*c).deleteRevision(); });
    actions.bind(A::ExportRevisionHistory, [c] { RevisionCommands(*c).exportHistory(); });
    actions.bind(A::SetBackupLocations, [c] { RevisionCommands(*c).setBackupLocations(); });
    actions.bind(A::VerifyRevisions, [c] {
        VerifyReport report;
        VerifyRevisions(*c, {}, report);
    });

    // "Delete Release" waits for a press on a release the user may delete.
    actions.setAllowed(A::DeleteRelease, false);
    // Without a grid nothing here enables Delete Release again.
    if (releaseGrid) {
        // With actions as the context object, Qt drops the connection when actions is destroyed.
        QObject::connect(releaseGrid, &QAbstractItemView::pressed, &actions, [&actions, c](const QModelIndex& index) {
            UpdateDeleteReleaseAction(actions, *c, index.row());
        });
    }
}

void UpdateDeleteReleaseAction(MainActions& actions, const VellumCore& core, int pressedRow)
{
    actions.setAllowed(MainAction::DeleteRelease, RevisionCommands::canDeleteRelease(core, pressedRow));
}

namespace {

void addRevisionPart(MainWindowContext& c)
{
    RegisterRevisionDialogs(c.dialogs, c.window, c.core);
    BindRevisionActions(c.actions, c.core, c.pages.releaseGrid());
}

} // namespace

VELLUM_MAIN_WINDOW_PART(30, revision, addRevisionPart)
