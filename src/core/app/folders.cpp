/*
 * Fills the folder fields that other code joins file names to directly, which is why each needs
 * its trailing separator.
 */
#include "folders.h"

#include "app/settings.h"
#include "common/pathutils.h"

#include <QCoreApplication>
#include <QDir>

void SetWorkingFolders(tsettingsdata& settings)
{
    settings.appfolder = AddBackslashAnsi(QCoreApplication::applicationDirPath());
    settings.mainpath = AddBackslashAnsi(GetAppDataFolder(QStringLiteral("Vellum"), QString(), false, true));
    settings.tempfolder = AddBackslashAnsi(QDir::tempPath());
}
