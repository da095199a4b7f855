/*
 * Starts a program at login by keeping one desktop entry per entry name in the autostart folder.
 * The file is the only state: enabling writes it, disabling deletes it, and the query looks
 * whether it is there. The entry name becomes part of a path, so each of the three calls checks it
 * first.
 */
#include "platform/autostart.h"

#include "desktopentry.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The name must stay a single path component: "a/b" is refused, while "my app" passes.
bool usableEntry(const QString& entry)
{
    if (entry.isEmpty() || entry == QLatin1String(".") || entry == QLatin1String(".."))
        return false;
    for (const QChar c : entry) {
        if (c == u'/' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The desktop's autostart folder.
QString autostartFile(const QString& entry)
{
    return DesktopEntry::configHome() + QStringLiteral("/autostart/") + entry + QStringLiteral(".desktop");
}

class XdgAutostart final : public Autostart
{
public:
    bool isEnabled(const QString& entry) const override
    {
        return usableEntry(entry) && QFileInfo(autostartFile(entry)).isFile();
    }

    bool enable(const QString& program, const QStringList& arguments, const QString& entry) override
    {
        if (!usableEntry(entry))
            return false;
        const QString name = entry == programEntry() ? QStringLiteral("Vellum") : entry;
        // Arguments are quoted one by one before the join, so a blank inside one does not split
        // it. The joined line then goes through value(), because a launcher undoes the string
        // escapes before the quoting.
        QStringList exec{DesktopEntry::execArgument(program)};
        for (const QString& argument : arguments)
            exec << DesktopEntry::execArgument(argument);
        const QString text = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=")
            + DesktopEntry::value(name)
            + QStringLiteral("\n"
                             "Comment=Revision manager\n"
                             "Exec=")
            + DesktopEntry::value(exec.join(u' ')) + QStringLiteral("\n")
            + QStringLiteral("Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n");
        const QString file = autostartFile(entry);
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        return WriteFileAtomically(file, text.toUtf8());
    }

    bool disable(const QString& entry) override
    {
        // enable() refuses such names too, so there is nothing to remove.
        if (!usableEntry(entry))
            return true;
        const QString file = autostartFile(entry);
        return !QFileInfo::exists(file) || QFile::remove(file);
    }
};

} // namespace

Autostart* CreatePlatformAutostart()
{
    return new XdgAutostart;
}
