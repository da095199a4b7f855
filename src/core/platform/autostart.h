#pragma once

// Starting the program when the person logs in to the desktop. The entry
// starts the program with the arguments given to enable() (the program
// passes "--minimized" so that such a start ends in the tray). One
// implementation per platform; tests install their own or point the
// platform's configuration folder into a temporary folder.

#include <QString>
#include <QStringList>

class Autostart
{
public:
    virtual ~Autostart() = default;

    // Entries have names; the program's own switch uses this one. A name
    // that could leave the autostart folder ("", ".", "..", a "/") is
    // refused: isEnabled and enable give false, disable does nothing.
    static QString programEntry() { return QStringLiteral("vellum"); }

    virtual bool isEnabled(const QString& entry = programEntry()) const = 0;
    // `program` is the full path of the program file.
    virtual bool enable(const QString& program, const QStringList& arguments,
                        const QString& entry = programEntry()) = 0;
    // True when no entry remains.
    virtual bool disable(const QString& entry = programEntry()) = 0;

    static Autostart& instance();
    // Takes ownership; nullptr restores the platform's own.
    static void setInstance(Autostart* autostart);
};

Autostart* CreatePlatformAutostart();
