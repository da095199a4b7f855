/*
 * Connects the session commands and dialogs to the main window. Menu actions create a short-lived
 * ProjectSession on the shared core, and typed requests reach the matching dialog through the
 * registry. Recent-file captions are set once at binding and again after refreshes.
 */
#include "sessionbindings.h"

#include "app/dialogregistry.h"
#include "app/mainactions.h"
#include "app/mainwindowparts.h"
#include "app/vellumcore.h"
#include "browseprojectdialog.h"
#include "mergeconflictdialog.h"
#include "projectinfodialog.h"
#include "session/projectsession.h"

#include <QAction>

void RegisterSessionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    // Created once, hidden, and reused for the whole run.
    auto* info = new Tf_newproject(core, parent);
    // The parent owns these dialogs and the registered handlers keep plain pointers to them, so no
    // request may be dispatched after the parent is gone.
    auto* browser = new Tf_browseforproject(core, parent);
    registry.add<ProjectInfoRequest>([info](ProjectInfoRequest& request) { info->run(request); });
    registry.add<BrowseProjectRequest>([browser](BrowseProjectRequest& request) { browser->run(request); });
    auto* conflicts = new Tf_mergeconflict(parent);
    registry.add<MergeConflictRequest>([conflicts](MergeConflictRequest& request) { conflicts->run(request); });
}

void SetRecentCaptions(MainActions& actions, const tsettingsdata& settings)
{
    const QStringList captions = ProjectSession::recentCaptions(settings);
    // Stops at four or at the end of the list; items beyond a shorter list keep their text.
    for (int i = 0; i < captions.size() && i < 4; ++i) {
        QString text = captions.at(i);
        // A single "&" would mark a shortcut letter, so "R&D" is set as "R&&D".
        actions[MainActions::recent(i)]->setText(text.replace(u'&', QStringLiteral("&&")));
    }
}

void BindSessionActions(MainActions& actions, VellumCore& core)
{
    using A = MainAction;
    // The handlers outlive this call, so they copy the pointer; core itself must outlive the
    // actions. The recent items also copy i, which gives each its own index.
    VellumCore* c = &core;
    actions.bind(A::NewProject, [c] { ProjectSession(*c).newProject(); });
    actions.bind(A::OpenProject, [c] { ProjectSession(*c).openProject(); });
    actions.bind(A::SaveProject, [c] { ProjectSession(*c).saveProject(); });
    actions.bind(A::SaveProjectAs, [c] { ProjectSession(*c).saveProjectAs(); });
    actions.bind(A::CloseProject, [c] { ProjectSession(*c).closeProject(); });
    actions.bind(A::ProjectInformation, [c] { ProjectSession(*c).projectInformation(); });
    actions.bind(A::ResetProjectLocation, [c] { ProjectSession(*c).resetProjectLocation(); });
    for (int i = 0; i < 4; ++i)
        actions.bind(MainActions::recent(i), [c, i] { ProjectSession(*c).openRecent(i); });

    SetRecentCaptions(actions, core.settings);
    // With actions as the context object, the connection ends when actions is destroyed.
    QObject::connect(&core, &VellumCore::refreshRequested, &actions,
                     [&actions, c] { SetRecentCaptions(actions, c->settings); });
}

namespace {

void addSessionPart(MainWindowContext& c)
{
    RegisterSessionDialogs(c.dialogs, c.window, c.core);
    BindSessionActions(c.actions, c.core);
    c.afterRefresh.append([&actions = c.actions, &core = c.core] { SetRecentCaptions(actions, core.settings); });
}

} // namespace

VELLUM_MAIN_WINDOW_PART(20, session, addSessionPart)
