#pragma once

class DialogRegistry;
class MainActions;
class QWidget;
class VellumCore;
struct tsettingsdata;

// Registers the session subsystem's dialogs with the GUI prompt.
void RegisterSessionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
// Connects the main window's session items to the commands; the Recent
// Projects captions follow every refresh.
void BindSessionActions(MainActions& actions, VellumCore& core);
// The four Recent Projects items show the recent files ("&" shown as is).
void SetRecentCaptions(MainActions& actions, const tsettingsdata& settings);
