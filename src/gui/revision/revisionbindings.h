#pragma once

class DialogRegistry;
class QMainWindow;
class QWidget;
class VellumCore;

// Registers the revision subsystem's dialogs with the GUI prompt.
void RegisterRevisionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
// Connects the main window's revision actions (found by their object names) to the commands.
void BindRevisionActions(QMainWindow& window, VellumCore& core);
