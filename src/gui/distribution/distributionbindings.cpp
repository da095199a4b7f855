#include "distributionbindings.h"

#include "app/dialogregistry.h"
#include "distributedialog.h"
#include "distribution/distribution.h"

#include <QAction>
#include <QMainWindow>

void RegisterDistributionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    // Created once, hidden, for the whole run; the parent owns it.
    auto* dialog = new Tf_distribute(core, parent);
    registry.add<DistributeRequest>([dialog](DistributeRequest& request) { dialog->Execute(request); });
}

void BindDistributionActions(QMainWindow& window, VellumCore& core)
{
    VellumCore* c = &core;
    const struct
    {
        const char* name;
        bool (*command)(VellumCore&);
    } items[] = {
        {"actionDistribute", &DistributionCommands::distributeRevision},
        {"actionDistributeRevision", &DistributionCommands::distributeRevision},
        {"actionDistributeRelease", &DistributionCommands::distributeRelease},
    };
    for (const auto& item : items) {
        QAction* action = window.findChild<QAction*>(QLatin1String(item.name));
        if (!action)
            continue;
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &window, [c, command = item.command] { command(*c); });
    }
}
