#pragma once

class DialogRegistry;
class QMainWindow;
class QWidget;
class VellumCore;

// Registers the file list, comparison and viewer windows with the GUI prompt.
void RegisterInspectDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
// Connects "View File(s)" and "Compare Files" (found by their object names) to the commands.
void BindInspectActions(QMainWindow& window, VellumCore& core);
