#include "revisionbindings.h"

#include "app/dialogregistry.h"
#include "app/vellumcore.h"
#include "revision/backuplocations.h"
#include "revision/revisioncommands.h"
#include "revision/revisiondialog.h"
#include "revisiondialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMainWindow>

#include <functional>

void RegisterRevisionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    // Created once, hidden, for the whole run; the parent owns them.
    auto* revision = new Tf_newrevision(core, parent);
    registry.add<RevisionDialogRequest>([revision](RevisionDialogRequest& request) { revision->Execute(request); });
    auto* locations = new Tf_backuplocations(core, parent);
    registry.add<BackupLocationsRequest>([locations](BackupLocationsRequest& request) { locations->Execute(request); });
}

void BindRevisionActions(QMainWindow& window, VellumCore& core)
{
    const auto bind = [&window](const char* name, std::function<void()> run) {
        QAction* action = window.findChild<QAction*>(QLatin1String(name));
        if (!action)
            return;
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &window, [run = std::move(run)] { run(); });
    };
    VellumCore* c = &core;
    bind("actionNewRevision", [c] { RevisionCommands(*c).newRevision(); });
    bind("actionViewModify", [c] { RevisionCommands(*c).viewModify(); });
    bind("actionViewModifyRelease", [c] { RevisionCommands(*c).viewModifyRelease(); });
    bind("actionRelease", [c] { RevisionCommands(*c).release(); });
    bind("actionDeleteRelease", [c] { RevisionCommands(*c).deleteRelease(); });
    bind("actionExtractTo", [c] { RevisionCommands(*c).extractTo(); });
    bind("actionDeleteRevision", [c] { RevisionCommands(*c).deleteRevision(); });
    bind("actionExportRevisionHistory", [c] { RevisionCommands(*c).exportHistory(); });
    bind("actionSetBackupLocations", [c] { RevisionCommands(*c).setBackupLocations(); });

    // "Delete Release" waits for a press on a release the user may delete.
    if (QAction* remove = window.findChild<QAction*>(QStringLiteral("actionDeleteRelease")))
        remove->setEnabled(false);
    if (auto* grid = window.findChild<QAbstractItemView*>(QStringLiteral("gridReleases"))) {
        QObject::connect(grid, &QAbstractItemView::pressed, &window, [&window, c](const QModelIndex& index) {
            UpdateDeleteReleaseAction(window, *c, index.row());
        });
    }
}

void UpdateDeleteReleaseAction(QMainWindow& window, const VellumCore& core, int pressedRow)
{
    if (QAction* remove = window.findChild<QAction*>(QStringLiteral("actionDeleteRelease")))
        remove->setEnabled(RevisionCommands::canDeleteRelease(core, pressedRow));
}
