#pragma once

class DialogRegistry;
class MainActions;
class QAbstractItemView;
class QWidget;
class VellumCore;

// Registers the revision subsystem's dialogs with the GUI prompt.
void RegisterRevisionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
// Connects the main window's revision items to the commands. "Delete
// Release" follows each mouse press in `releaseGrid` (see below).
void BindRevisionActions(MainActions& actions, VellumCore& core, QAbstractItemView* releaseGrid);
// "Delete Release" is enabled exactly when the pressed row's release was
// made by the user or the project was created by the user.
void UpdateDeleteReleaseAction(MainActions& actions, const VellumCore& core, int pressedRow);
