#pragma once

// Project "Tool" open in the main window as a person has it: its source
// folder and backup location given, user alice, saving left to the person,
// and the window's own prompt wired as the program wires it.

#include "app/folders.h"
#include "app/mainwindow.h"
#include "app/vellumcore.h"
#include "app/widgetprompt.h"

inline void OpenToolProject(VellumCore& core, const QString& source, const QString& backup)
{
    SetWorkingFolders(core.settings);
    core.settings.user = QStringLiteral("alice");
    core.settings.projectpath = backup;
    core.settings.saveprojectonrevision = false;
    core.project.name = QStringLiteral("Tool");
    core.project.creator = QStringLiteral("alice");
    core.project.location = source;
    core.project.allowupdate = true;
    core.project.allowdelete = true;
    core.project.filename = backup + QStringLiteral("/Tool.hrp");
    core.project.modified = 0;
}

inline void WirePrompt(WidgetPrompt& prompt, TFVellum& window)
{
    prompt.setParentWidget(&window);
    prompt.setRegistry(&window.Dialogs());
    prompt.setProgressDisplay(window.Progress());
}
