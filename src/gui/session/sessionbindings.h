#pragma once

class DialogRegistry;
class QMainWindow;
class QWidget;
class VellumCore;

// Registers the session subsystem's dialogs with the GUI prompt.
void RegisterSessionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
// Connects the main window's session actions (found by their object names) to the commands.
void BindSessionActions(QMainWindow& window, VellumCore& core);
