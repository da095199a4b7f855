/*
 * Creates the inspect windows and connects them with the rest of the program. Each window is
 * registered under its own request type, and the handler passes the request to the window's run(),
 * which returns when the window closes. addInspectPart() does this first and then binds the two
 * main actions to InspectCommands.
 */
#include "inspectbindings.h"

#include "app/dialogregistry.h"
#include "app/mainactions.h"
#include "app/mainwindowparts.h"
#include "app/vellumcore.h"
#include "comparefilesdialog.h"
#include "filehistorywindow.h"
#include "filelistdialog.h"
#include "inspect/inspectcommands.h"
#include "revision/filehistory.h"
#include "viewfiledialog.h"

#include <QAction>

void RegisterInspectDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    // Created once, hidden, for the whole run; the parent owns them.
    auto* fileList = new Tf_filelist(core, parent);
    registry.add<FileListRequest>([fileList](FileListRequest& request) { fileList->run(request); });
    // A child of the file list, not of the main window, so it belongs above that list and is
    // destroyed with it.
    auto* history = new Tf_filehistory(core, fileList);
    registry.add<FileHistoryRequest>([history](FileHistoryRequest& request) { history->run(request); });
    auto* fileHistory = new QAction(QStringLiteral("File History"), fileList);
    fileHistory->setObjectName(QStringLiteral("acFileHistory"));
    // The selected entry is looked up when the action is triggered, not when it is set up.
    QObject::connect(fileHistory, &QAction::triggered, fileList,
                     [fileList, c = &core] { ShowFileHistory(*c, fileList->selectedEntry()); });
    fileList->addContextAction(fileHistory);
    auto* compare = new Tf_comparefiles(core, parent);
    registry.add<CompareFilesRequest>([compare](CompareFilesRequest& request) { compare->run(request); });
    auto* viewer = new TF_ViewFile(core, parent);
    registry.add<ViewFileRequest>([viewer](ViewFileRequest& request) { viewer->run(request); });
}

void BindInspectActions(MainActions& actions, VellumCore& core)
{
    // The bound functions keep this pointer, so the core must outlive the actions.
    VellumCore* c = &core;
    actions.bind(MainAction::ViewFiles, [c] { InspectCommands(*c).viewFiles(); });
    actions.bind(MainAction::CompareFiles, [c] { InspectCommands(*c).compareFiles(); });
}

namespace {

void addInspectPart(MainWindowContext& c)
{
    RegisterInspectDialogs(c.dialogs, c.window, c.core);
    BindInspectActions(c.actions, c.core);
}

} // namespace

VELLUM_MAIN_WINDOW_PART(40, inspect, addInspectPart)
