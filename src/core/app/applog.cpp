/*
 * Turns each message into a time-stamped LogLine, hands it to listeners through a signal and then,
 * if the settings ask for it, appends it to the log file. The settings are shared by reference, so
 * a failed write switches file logging off for every user of that record.
 */
#include "applog.h"

#include "app/prompt.h"
#include "app/settings.h"
#include "common/clock.h"
#include "common/localeformat.h"

#include <QFile>
#include <QStringEncoder>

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
    // Only the text is compared, so a repeat with another type is dropped too.
    if (text == ALastLoggedLine)
        return;
    ALastLoggedLine = text;

    LogLine line;
    line.timestamp = LocaleFormat::DateTimeToStr(Clock::now());
    line.user = m_settings.user;
    line.message = text;
    line.type = type;
    // Emitted before the file is touched, so listeners get the line even when writing fails.
    Q_EMIT lineAdded(line);

    if (m_settings.enablelogfile && !m_settings.logfile.isEmpty())
        appendToFile(line);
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
