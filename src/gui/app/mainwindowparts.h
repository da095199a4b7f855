#pragma once

// How a GUI subsystem joins the main window: it registers its part once
// (VELLUM_MAIN_WINDOW_PART in its bindings), and the main window, when it
// is made, runs every part in order with what a part may use. So the main
// window knows no subsystem by name, and a subsystem knows the main window
// only through this context.

#include <QList>
#include <QStringList>

#include <functional>

class DialogRegistry;
class MainActions;
class ProjectPages;
class QWidget;
class VellumCore;

struct MainWindowContext
{
    VellumCore& core;
    QWidget* window; // the parent of the part's dialogs
    DialogRegistry& dialogs;
    MainActions& actions;
    ProjectPages& pages;
    // The update check of the first activation, when a part offers one:
    // true when the program is to end and let an installer run.
    std::function<bool()> updateCheckAtStart;
    // Run at the end of every refresh of the window.
    QList<std::function<void()>> afterRefresh;
};

using MainWindowPart = void (*)(MainWindowContext& context);

// Parts run by their order, the lower first; returns true, for a static initialiser.
bool RegisterMainWindowPart(int order, const char* name, MainWindowPart part);
// Runs every registered part on the context.
void AddMainWindowParts(MainWindowContext& context);
// The names of the registered parts, in the order they run.
QStringList MainWindowPartNames();

#define VELLUM_MAIN_WINDOW_PART(order, name, function)                                                                 \
    namespace {                                                                                                        \
    const bool mainWindowPart_##name = RegisterMainWindowPart(order, #name, function);                                 \
    }
