/*
 * Takes a core to the point where its window can open: folders first, then the settings file, then
 * the values read from it, corrected in place. Each step feeds the next: the file's path comes
 * from the folders, and an older file must be moved before the first-run test and the read.
 * Problems are told through the prompt and the startup carries on.
 */
#include "startup.h"

#include "app/folders.h"
#include "app/prompt.h"
#include "app/settings.h"
#include "app/vellumcore.h"
#include "app/windowstore.h"
#include "common/fileutils.h"
#include "platform/autostart.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFileInfo>

StartupResult RunStartup(VellumCore& core, const QRect& screen)
{
    SetWorkingFolders(core.settings);
    return RunStartupInFolders(core, screen);
}

StartupResult RunStartupInFolders(VellumCore& core, const QRect& screen)
{
    StartupResult result;
    tsettingsdata& settings = core.settings;
    ResetProject(core.project);

    // Older installations kept the settings beside the program.
    const QString oldSettings = settings.appfolder + QStringLiteral("settings.ini");
    const QString settingsFile = SettingsFileName(settings);
    // When both folders are the same, the two paths match and the file must not be moved onto
    // itself.
    if (QFileInfo(oldSettings).isFile()
        && QFileInfo(oldSettings).absoluteFilePath() != QFileInfo(settingsFile).absoluteFilePath())
        ShellMoveFiles(oldSettings, settingsFile, false, false, false);

    // exists() follows links, so a link whose target is gone reports false; the second test keeps
    // that from counting as a first run.
    result.firstRun = !QFileInfo::exists(settingsFile) && !QFileInfo(settingsFile).isSymLink();
    if (result.firstRun)
        core.prompt().information(QStringLiteral("Wellcome to Vellum!"));

    const SettingsFileRead read = ReadSettingsFile(settings, core.layout);
    if (!read.notice.isEmpty())
        core.prompt().errorAside(read.notice);

    core.layout.geometry = PlaceOnScreen(core.layout.geometry, screen);
    // Normalises the font checks: a menu with none checked gets "8".
    MemoFontSize(core.layout);
    TableFontSize(core.layout);
    result.startWithSystem = Autostart::instance().isEnabled();
    core.view.activePage = Page(core.layout.activepage);

    // A store is not asked while the window comes up; its commands say when it cannot be reached.
    if (!settings.projectpath.isEmpty() && !IsObjectStorePath(settings.projectpath)
        && !QFileInfo(settings.projectpath).isDir()) {
        core.prompt().warning(QStringLiteral("Backup location should be checked,\n") + settings.projectpath
                              + QStringLiteral("\ndoes not exist or it cannot be accessed."));
    }
    return result;
}
