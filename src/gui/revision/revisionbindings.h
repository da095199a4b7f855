#pragma once

class DialogRegistry;
class QMainWindow;
class QWidget;
class VellumCore;

// Registers the revision subsystem's dialogs with the GUI prompt.
void RegisterRevisionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
// Connects the main window's revision actions (found by their object names) to the commands.
void BindRevisionActions(QMainWindow& window, VellumCore& core);
// "Delete Release" follows each mouse press in the release table: enabled
// exactly when the pressed row's release was made by the user or the
// project was created by the user. BindRevisionActions wires it to the
// table named "gridReleases"; a window without one calls this itself.
void UpdateDeleteReleaseAction(QMainWindow& window, const VellumCore& core, int pressedRow);
