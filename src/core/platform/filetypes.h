#pragma once

// File types of the desktop: which program opens files of an extension,
// and the programs and commands registered for it. A type is named after
// its extension ("hrp" -> type "hrpfile"); one implementation per platform.

#include <QString>

class FileTypes
{
public:
    virtual ~FileTypes() = default;

    // Files "*.<extension>" become the type "<extension>file", opened by
    // `program` on a double click. False when something could not be written.
    virtual bool registerType(const QString& extension, const QString& program) = 0;
    // Takes back what registerType wrote; true when nothing of it remains.
    virtual bool unregisterType(const QString& extension) = 0;
    // An additional command for files of the extension, offered under
    // `caption` ("Open With"); the type is registered when it has none.
    virtual bool registerCommand(const QString& extension, const QString& caption, const QString& program) = 0;
    virtual bool unregisterCommand(const QString& extension, const QString& caption) = 0;
    // The program that opens files of the extension (".hrp", with its dot);
    // empty when none is known.
    virtual QString programFor(const QString& extension) const = 0;

    static FileTypes& instance();
};

FileTypes* CreatePlatformFileTypes();
