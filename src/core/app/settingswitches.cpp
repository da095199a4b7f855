/*
 * Maps the check-mark items of the Settings menu to bool fields of the settings record and flips
 * them. Reading and toggling share one lookup, which yields a pointer into the record it is given,
 * so a new item kept in the record needs a case there. The log-on start entry has no field: both
 * functions branch on it first and ask the autostart service instead.
 */
#include "settingswitches.h"

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "platform/autostart.h"

#include <QCoreApplication>

namespace {

// The record's field behind an item, for the const and the mutable record.
template <typename Settings>
auto field(Settings& s, SettingSwitch item) -> decltype(&s.clearonextract)
{
    switch (item) {
    case SettingSwitch::AllowCustomizeLocation: return &s.allowcustomizelocation;
    case SettingSwitch::ClearOnExtract: return &s.clearonextract;
    case SettingSwitch::NoSourceBackup: return &s.nosourcebackup;
    case SettingSwitch::DisableBakFiles: return &s.disablecreatingbaks;
    case SettingSwitch::DisableMonitoring: return &s.disablemonitoring;
    case SettingSwitch::ExportChanges: return &s.exportchanges;
    case SettingSwitch::ExportAutomatically: return &s.exportautomatically;
    case SettingSwitch::MaximizeOnStartup: return &s.maximizeonstartup;
    case SettingSwitch::RememberLastProject: return &s.openlastproject;
    case SettingSwitch::RememberLastUser: return &s.rememberusername;
    case SettingSwitch::SaveAutomatically: return &s.saveprojectonrevision;
    // No field backs this item, so a caller must branch on it before dereferencing the result.
    case SettingSwitch::StartWithSystem: return nullptr;
    }
    return nullptr;
}

} // namespace

bool SettingSwitchState(const tsettingsdata& settings, SettingSwitch item)
{
    if (item == SettingSwitch::StartWithSystem)
        return Autostart::instance().isEnabled();
    return *field(settings, item);
}

bool ToggleSettingSwitch(VellumCore& core, SettingSwitch item, bool checked)
{
    if (item == SettingSwitch::StartWithSystem) {
        Autostart& autostart = Autostart::instance();
        // `checked` is the mark before the click, so a checked item is being switched off.
        if (checked)
            autostart.disable();
        else
            autostart.enable(QCoreApplication::applicationFilePath(), {QStringLiteral("--minimized")});
        return autostart.isEnabled();
    }

    const bool wanted = !checked;
    // Asks only on the way from off to on; declining returns the old mark before the record is
    // touched.
    if (item == SettingSwitch::NoSourceBackup && wanted
        && !core.prompt().warningQuestion(
            QStringLiteral("By checking this, Vellum will not create project archive file into backup location.\n"
                           "Are you sure to continue?"))) {
        return checked;
    }
    *field(core.settings, item) = wanted;
    // The field is already written here, so the refresh meets the new value.
    if (item == SettingSwitch::DisableMonitoring)
        core.refresh();
    return wanted;
}
