#pragma once

// Wires the distribution subsystem into the main window: its dialog for
// DistributeRequest, and the "Distribute" items of the Project menu and of
// the revision and release tables.

class DialogRegistry;
class MainActions;
class QWidget;
class VellumCore;

void RegisterDistributionDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
void BindDistributionActions(MainActions& actions, VellumCore& core);
