#pragma once

class DialogRegistry;
class MainActions;
class QWidget;
class VellumCore;

// Registers the file list, comparison and viewer windows with the GUI prompt.
void RegisterInspectDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
// Connects "View File(s)" and "Compare Files" to the commands.
void BindInspectActions(MainActions& actions, VellumCore& core);
