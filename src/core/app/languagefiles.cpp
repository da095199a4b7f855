/*
 * Searches the language folders in one fixed order, both for listing the files and for finding one
 * by name, so the two agree on which folder wins.
 */
#include "languagefiles.h"

#include "app/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

QStringList LanguageFolders(const tsettingsdata& settings)
{
    // With appfolder "/opt/vellum/bin/" the last entry becomes
    // "/opt/vellum/share/vellum/languages".
    return {settings.mainpath, settings.appfolder,
            QDir::cleanPath(settings.appfolder + QStringLiteral("/../share/vellum/languages"))};
}

QStringList LanguageFiles(const tsettingsdata& settings)
{
    QMap<QString, QString> byName;
    for (const QString& folder : LanguageFolders(settings)) {
        // QDir takes an empty path as the current directory, which must not be searched.
        if (folder.isEmpty())
            continue;
        for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name)) {
            // The lower-case key makes "deutsch.lng" and "Deutsch.lng" one entry, and the map's
            // key order sorts the result.
            if (!byName.contains(file.fileName().toLower()))
                byName.insert(file.fileName().toLower(), file.absoluteFilePath());
        }
    }
    return byName.values();
}

QString FindLanguageFile(const tsettingsdata& settings, const QString& name)
{
    // The setting holds a name; the folders decide which file it is.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String("..") || name == QLatin1String("."))
        return QString();
    for (const QString& folder : LanguageFolders(settings)) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (!folder.isEmpty() && file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}

QString LanguageCaption(const QString& file)
{
    // Only the last extension goes: "Deutsch.alt.lng" gives "Deutsch.alt".
    return QFileInfo(file).completeBaseName();
}
