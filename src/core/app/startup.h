#pragma once

// The main window's creation step, without the window: fixes the working
// folders, brings an old "settings.ini" over from the program folder,
// welcomes a first run, reads the settings and the window layout, pulls
// the window back onto the screen and warns about a backup location that
// cannot be reached. The front end shows its splash around it and applies
// the layout afterwards.

#include <QRect>
#include <QString>

class VellumCore;

struct StartupResult
{
    bool firstRun = false;        // there was no "settings.ini"
    bool startWithSystem = false; // the log-on start entry exists
};

// `screen` is the available area of the screen the window opens on; an
// empty rectangle skips the placement correction.
StartupResult RunStartup(VellumCore& core, const QRect& screen);
// The same once the three working folders are set (tests choose them).
StartupResult RunStartupInFolders(VellumCore& core, const QRect& screen);
