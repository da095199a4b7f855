#pragma once

// Handing things to the desktop: opening a document or a web address with
// the default application, showing a folder in the file manager, starting
// a terminal or a text editor. One implementation per platform; tests
// install a recording one. False when the desktop could not do it, which
// may take a moment to learn: callers with a window run these as long work.

#include <QString>
#include <QStringList>

class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    virtual bool openDocument(const QString& path) = 0;
    virtual bool openUrl(const QString& url) = 0;
    virtual bool exploreFolder(const QString& folder) = 0;
    virtual bool startTerminal() = 0;
    virtual bool startTextEditor() = 0;

    static DesktopServices& instance();
    // Takes ownership; nullptr restores the platform's own.
    static void setInstance(DesktopServices* services);
};

// Remembers what it was asked to do and does nothing; for tests and for
// headless use where nothing may pop up.
class RecordingDesktopServices : public DesktopServices
{
public:
    bool openDocument(const QString& path) override { return record(QStringLiteral("open ") + path); }
    bool openUrl(const QString& url) override { return record(QStringLiteral("url ") + url); }
    bool exploreFolder(const QString& folder) override { return record(QStringLiteral("explore ") + folder); }
    bool startTerminal() override { return record(QStringLiteral("terminal")); }
    bool startTextEditor() override { return record(QStringLiteral("editor")); }

    QStringList requests;
    bool succeed = true;

private:
    bool record(const QString& request)
    {
        requests << request;
        return succeed;
    }
};

DesktopServices* CreatePlatformDesktopServices();
