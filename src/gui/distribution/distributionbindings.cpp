#include "distributionbindings.h"

#include "app/dialogregistry.h"
#include "app/mainactions.h"
#include "app/mainwindowparts.h"
#include "distributedialog.h"
#include "distribution/distribution.h"

void RegisterDistributionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    // Created once, hidden, for the whole run; the parent owns it.
    auto* dialog = new Tf_distribute(core, parent);
    // The handler keeps a bare pointer, so it must not be called after the parent has destroyed
    // the dialog.
    registry.add<DistributeRequest>([dialog](DistributeRequest& request) { dialog->Execute(request); });
}

void BindDistributionActions(MainActions& actions, VellumCore& core)
{
    using A = MainAction;
    VellumCore* c = &core;
    actions.bind(A::Distribute, [c] { DistributionCommands::distributeRevision(*c); });
    actions.bind(A::DistributeRevision, [c] { DistributionCommands::distributeRevision(*c); });
    actions.bind(A::DistributeRelease, [c] { DistributionCommands::distributeRelease(*c); });
}

namespace {

void addDistributionPart(MainWindowContext& c)
{
    RegisterDistributionDialogs(c.dialogs, c.window, c.core);
    BindDistributionActions(c.actions, c.core);
}

} // namespace

VELLUM_MAIN_WINDOW_PART(50, distribution, addDistributionPart)
