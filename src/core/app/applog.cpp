#include "applog.h"

#include "app/prompt.h"
#include "app/settings.h"
#include "common/clock.h"
#include "common/localeformat.h"

#include <QFile>
#include <QStringEncoder>

#include <cmath>

QString LogLine::plainText() const
{
    QString text = timestamp;
    if (!user.isEmpty())
        text += QStringLiteral("; ") + user;
    text += QStringLiteral("> ");
    // The scan stops at the first CR or LF: "Saved\nto disk" becomes "Saved", and a message that
    // starts with a break leaves only the prefix.
    qsizetype lineBreak = 0;
    while (lineBreak < message.size() && message.at(lineBreak) != u'\r' && message.at(lineBreak) != u'\n')
        ++lineBreak;
    text += message.left(lineBreak);
    return text;
}

AppLog::AppLog(tsettingsdata& settings, Prompt& prompt, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_prompt(prompt)
{
}

void AppLog::addtolog(const QString& text, int type)
{
    if (text == ALastLoggedLine)
        return;
    ALastLoggedLine = text;

    LogLine line;
    line.timestamp = timestamp();
    line.user = m_settings.user;
    line.message = text;
    line.type = type;
    Q_EMIT lineAdded(line);

    if (m_settings.enablelogfile && !m_settings.logfile.isEmpty())
        appendToFile(line);
}

// A run that logs a line per file would spend more on formatting the time
// than on the rest of the line: a line of the same second (and the same
// locale) takes the text of the last. A time at midnight exactly is shown
// without the time of day, so it counts apart.
QString AppLog::timestamp()
{
    const double now = Clock::now();
    const qint64 msecs = std::llround(now * 86400000.0);
    const QLocale locale;
    const bool same = m_stampMsecs >= 0 && msecs / 1000 == m_stampMsecs / 1000
        && (msecs % 86400000 == 0) == (m_stampMsecs % 86400000 == 0) && locale == m_stampLocale;
    if (!same) {
        m_stamp = LocaleFormat::DateTimeToStr(now);
        m_stampMsecs = msecs;
        m_stampLocale = locale;
    }
    return m_stamp;
}

void AppLog::appendToFile(const LogLine& line)
{
    // Opened and closed for every line, so copies of the program on other
    // machines can append to the same shared file in between.
    QFile file(m_settings.logfile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Switched off before the prompt appears, so later messages neither retry the file nor
        // repeat the error.
        m_settings.enablelogfile = false;
        m_prompt.errorAside(QStringLiteral("Failed to save log message to file.\nLogging to file disabled."));
        return;
    }
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder.encode(line.plainText() + QStringLiteral("\r\n"));
    // The flush pushes Qt's buffer out now, so a write error shows up here and not unnoticed at
    // closing.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        m_settings.enablelogfile = false;
        m_prompt.errorAside(QStringLiteral("Failed to save log message to file.\nLogging to file disabled."));
    }
}
