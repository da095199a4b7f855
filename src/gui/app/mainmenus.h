#pragma once

// The main window's menus, laid out from the items of MainActions.

#include "app/mainactions.h"

#include <initializer_list>

class QMenu;
class QMenuBar;
class QWidget;

// File, Search, Project, Tools, Settings and Help.
void FillMainMenuBar(QMenuBar& bar, const MainActions& actions);

// An entry of a context menu: an item, or a separator where `item` is empty.
struct ContextEntry
{
    ContextEntry(MainAction id)
        : item(id)
        , separator(false)
    {
    }
    static ContextEntry Separator() { return ContextEntry(); }

    MainAction item{};
    bool separator = true;

private:
    ContextEntry() = default;
};

// A context menu holding `entries` and ending with "Cancel", which only
// closes it.
QMenu* MakeContextMenu(QWidget* parent, const QString& objectName, const MainActions& actions,
                       std::initializer_list<ContextEntry> entries);
// Makes `menu` pop up where `widget` is right-clicked.
void PopUpOver(QWidget* widget, QMenu* menu);
