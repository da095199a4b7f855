#pragma once

// Handing a composed message to the person's own mail program, which opens
// it for sending. The program never talks to a mail server itself. One
// implementation per platform.

#include <QString>
#include <QStringList>

struct MailMessage
{
    QString subject;
    // The text with CR LF line ends.
    QString body;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    // Absolute paths.
    QStringList attachments;
};

struct MailHandOver
{
    bool handedOver = false;
    // Why not, as a number of the platform (-2: the command could not be started).
    int code = 0;
    QString detail;
};

class MailClient
{
public:
    virtual ~MailClient() = default;

    // `command` is the program that passes messages to the mail program;
    // empty means the platform's own. Waits at most `waitMs` for it to
    // answer: a command still running then has started the mail program
    // in the foreground and counts as having handed the message over.
    virtual MailHandOver handOver(const MailMessage& message, const QString& command, int waitMs) = 0;

    static MailClient& instance();
};

MailClient* CreatePlatformMailClient();
