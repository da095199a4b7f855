#pragma once

// The check-mark items of the Settings menu. Each copies its mark into the
// settings record; nothing reaches "settings.ini" before the next save.

class VellumCore;
struct tsettingsdata;

enum class SettingSwitch {
    AllowCustomizeLocation,
    ClearOnExtract,
    NoSourceBackup,
    DisableBakFiles,
    DisableMonitoring,
    ExportChanges,
    ExportAutomatically,
    MaximizeOnStartup,
    RememberLastProject,
    RememberLastUser,
    SaveAutomatically,
    StartWithSystem,
};

// The mark the item shows for the record; StartWithSystem shows whether
// the log-on start entry exists.
bool SettingSwitchState(const tsettingsdata& settings, SettingSwitch item);

// Runs the item whose mark is `checked` now and returns its new mark.
// "Do not backup source files on Revision" asks before it turns on;
// "Disable Project Folder Monitoring" refreshes the main window (which
// starts or stops the monitoring); "Start with Windows" writes or removes
// the log-on start entry, and its mark follows what the desktop now holds.
bool ToggleSettingSwitch(VellumCore& core, SettingSwitch item, bool checked);
