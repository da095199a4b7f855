/*
 * Finds the base directories from the environment and converts text to and from the forms a
 * desktop entry needs. `execProgram` reverses the writing side: it undoes the string escapes of
 * `value` first, then the quotes, backslashes and doubled "%" of `execArgument`, so an Exec line
 * is built in the opposite order.
 */
#include "desktopentry.h"

#include "common/textutils.h"

#include <QDir>

namespace {

QString absoluteOr(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() || !QDir::isAbsolutePath(value) ? fallback : value;
}

// Relative entries are dropped one by one, so "/a:b:/c" gives "/a" and "/c"; the fallback applies
// only when none is left.
QStringList absoluteListOr(const char* variable, const QStringList& fallback)
{
    QStringList dirs;
    for (const QString& dir : qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    }
    return dirs.isEmpty() ? fallback : dirs;
}

} // namespace

namespace DesktopEntry {

QString configHome()
{
    return absoluteOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QString dataHome()
{
    return absoluteOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QStringList configDirs()
{
    return absoluteListOr("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QStringList dataDirs()
{
    return absoluteListOr("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QString execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    // An empty argument is quoted too, as a bare nothing would vanish from the command line.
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
            // These four keep a special meaning inside double quotes: `/opt/a $b` becomes `"/opt/a
            // \$b"`.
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

QString value(const QString& text)
{
    return EscapeOneLine(text);
}

QString execProgram(const QString& exec)
{
    // The value's own escapes first, then the quoting of the command line.
    const QString line = UnescapeOneLine(exec).trimmed();
    QString program;
    if (line.startsWith(u'"')) {
        // Ends at the first unescaped quote; without one, the rest of the line counts as the
        // program.
        for (qsizetype i = 1; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == u'"')
                break;
            if (c == u'\\' && i + 1 < line.size())
                program += line.at(++i);
            else
                program += c;
        }
    } else {
        program = line.section(u' ', 0, 0);
    }
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

// Different texts can yield the same name: "a b" and "a/b" both become "a_b". Empty text stays
// empty.
QString fileNamePart(const QString& text)
{
    QString part;
    for (const QChar c : text) {
        const bool plain = c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' || c == u'+';
        part += plain ? c : QChar(u'_');
    }
    // Only the first character changes: "../a" is ".._a" by now and ends as "_._a".
    while (part.startsWith(u'.'))
        part[0] = u'_';
    return part;
}

} // namespace DesktopEntry
