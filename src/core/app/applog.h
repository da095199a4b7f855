#pragma once

// The application log: every command reports its outcome here. Each line
// carries a time stamp, the user (when one is logged in) and the message
// with its type; the main window shows the lines, and when enabled they
// are appended to the log file as well.

#include <QLocale>
#include <QObject>
#include <QString>

class Prompt;
struct tsettingsdata;

// Log message types.
namespace LogType {
constexpr int Detail = 0;
constexpr int Green = 30;
constexpr int Normal = 50;
constexpr int Failure = 75;
constexpr int Alert = 100;
} // namespace LogType

struct LogLine
{
    QString timestamp; // short date and long time of the moment
    QString user;      // empty when nobody is logged in
    QString message;
    int type = LogType::Normal;

    // The line as the log file holds it: the text up to the message's first line break.
    QString plainText() const;
};

class AppLog : public QObject
{
    Q_OBJECT

public:
    AppLog(tsettingsdata& settings, Prompt& prompt, QObject* parent = nullptr);

    // A message equal to the previous one is dropped entirely.
    void addtolog(const QString& text, int type);
    QString ALastLoggedLine;

Q_SIGNALS:
    void lineAdded(const LogLine& line);

private:
    void appendToFile(const LogLine& line);
    QString timestamp();

    tsettingsdata& m_settings;
    Prompt& m_prompt;
    // The last line's time as text, for the lines of the same second.
    qint64 m_stampMsecs = -1;
    QLocale m_stampLocale;
    QString m_stamp;
};
