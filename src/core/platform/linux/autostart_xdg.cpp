#include "platform/autostart.h"

#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The desktop's autostart folder: $XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart when the variable is unset or not absolute.
QString autostartFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/vellum.desktop");
}

// One argument of an Exec line: quoted when it holds anything the launcher
// would otherwise split or expand, so a program path with blanks, quotes
// or "$" starts exactly that file.
QString quoteArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    bool plain = !argument.isEmpty();
    for (const QChar c : argument) {
        if (reserved.contains(c)) {
            plain = false;
            break;
        }
    }
    QString quoted;
    if (plain) {
        quoted = argument;
    } else {
        quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    }
    // "%" introduces field codes; a literal one is doubled.
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

// A desktop-entry string value: backslashes escaped, line breaks as "\n".
QString escapeValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else
            escaped += c;
    }
    return escaped;
}

class XdgAutostart final : public Autostart
{
public:
    bool isEnabled() const override { return QFileInfo(autostartFile()).isFile(); }

    bool enable(const QString& program, const QStringList& arguments) override
    {
        QStringList exec{quoteArgument(program)};
        for (const QString& argument : arguments)
            exec << quoteArgument(argument);
        const QString entry = QStringLiteral("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=Vellum\n"
                                             "Comment=Revision manager\n")
            + QStringLiteral("Exec=") + escapeValue(exec.join(u' ')) + QStringLiteral("\n")
            + QStringLiteral("Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n");
        const QString file = autostartFile();
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        return WriteFileAtomically(file, entry.toUtf8());
    }

    bool disable() override
    {
        const QString file = autostartFile();
        return !QFileInfo::exists(file) || QFile::remove(file);
    }
};

} // namespace

Autostart* CreatePlatformAutostart()
{
    return new XdgAutostart;
}
