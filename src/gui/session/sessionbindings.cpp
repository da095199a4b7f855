#include "sessionbindings.h"

#include "app/dialogregistry.h"
#include "app/vellumcore.h"
#include "browseprojectdialog.h"
#include "projectinfodialog.h"
#include "session/projectsession.h"

#include <QAction>
#include <QMainWindow>

#include <functional>

void RegisterSessionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    // Created once, hidden, and reused for the whole run.
    auto* info = new Tf_newproject(core, parent);
    auto* browser = new Tf_browseforproject(core, parent);
    registry.add<ProjectInfoRequest>([info](ProjectInfoRequest& request) { info->run(request); });
    registry.add<BrowseProjectRequest>([browser](BrowseProjectRequest& request) { browser->run(request); });
}

namespace {

void bind(QMainWindow& window, const QString& name, std::function<void()> command)
{
    QAction* action = window.findChild<QAction*>(name);
    if (!action)
        return;
    QObject::connect(action, &QAction::triggered, &window, [command = std::move(command)] { command(); });
    action->setEnabled(true);
}

void setRecentCaptions(QMainWindow& window, const tsettingsdata& settings)
{
    const QStringList captions = ProjectSession::recentCaptions(settings);
    for (int i = 0; i < captions.size(); ++i) {
        if (QAction* action = window.findChild<QAction*>(QStringLiteral("actionRecent") + QString::number(i))) {
            QString text = captions.at(i);
            action->setText(text.replace(u'&', QStringLiteral("&&")));
        }
    }
}

} // namespace

void BindSessionActions(QMainWindow& window, VellumCore& core)
{
    VellumCore* c = &core;
    bind(window, QStringLiteral("actionNewProject"), [c] { ProjectSession(*c).newProject(); });
    bind(window, QStringLiteral("actionOpenProject"), [c] { ProjectSession(*c).openProject(); });
    bind(window, QStringLiteral("actionSaveProject"), [c] { ProjectSession(*c).saveProject(); });
    bind(window, QStringLiteral("actionSaveProjectAs"), [c] { ProjectSession(*c).saveProjectAs(); });
    bind(window, QStringLiteral("actionCloseProject"), [c] { ProjectSession(*c).closeProject(); });
    bind(window, QStringLiteral("actionProjectInformation"), [c] { ProjectSession(*c).projectInformation(); });
    bind(window, QStringLiteral("actionResetProjectLocation"), [c] { ProjectSession(*c).resetProjectLocation(); });
    for (int i = 0; i < 4; ++i)
        bind(window, QStringLiteral("actionRecent") + QString::number(i), [c, i] { ProjectSession(*c).openRecent(i); });

    setRecentCaptions(window, core.settings);
    QObject::connect(&core, &VellumCore::refreshRequested, &window,
                     [&window, c] { setRecentCaptions(window, c->settings); });
}
