#pragma once

// Where the language files ("<language>.lng") are found: the data folder
// (a person's own or changed translations), beside the program, and the
// installed program's share folder. A file in an earlier folder hides one
// of the same name in a later one.

#include <QString>
#include <QStringList>

struct tsettingsdata;

QStringList LanguageFolders(const tsettingsdata& settings);
// The files found, one per name, sorted by name.
QStringList LanguageFiles(const tsettingsdata& settings);
// The file of that name ("Deutsch.lng"), or empty when none is found.
QString FindLanguageFile(const tsettingsdata& settings, const QString& name);
// What the menu shows for a file: its name without the extension.
QString LanguageCaption(const QString& file);
