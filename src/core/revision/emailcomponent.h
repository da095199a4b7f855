#pragma once

// A message handed to the person's own mail program, which opens it in its
// compose window; the program never talks to a mail server. The desktop's
// hand-over (platform/mailclient.h) has no log-on and cannot tell a
// message sent from one the person discarded: the sender is the mail
// program's account, Profilename and Password go unused, and OnUserAbort
// is never raised on this platform.

#include <QObject>
#include <QString>
#include <QStringList>

struct MailMessage;

// Why an address cannot be handed over, or empty when it can: it must not
// read as an option ("-" first), span lines, or hold a character the
// mail program's own command line takes as a separator or an escape.
QString MailAddressProblem(const QString& address);

class TOrb_eMail : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Subject READ Subject WRITE SetSubject)
    Q_PROPERTY(QStringList MailTo READ MailTo WRITE SetMailTo)
    Q_PROPERTY(QStringList CopyTo READ CopyTo WRITE SetCopyTo)
    Q_PROPERTY(QStringList BlindCopyTo READ BlindCopyTo WRITE SetBlindCopyTo)
    Q_PROPERTY(QString FromName READ FromName WRITE SetFromName)
    Q_PROPERTY(QString FromEmail READ FromEmail WRITE SetFromEmail)
    Q_PROPERTY(QStringList Body READ Body WRITE SetBody)
    Q_PROPERTY(QStringList Attachments READ Attachments WRITE SetAttachments)
    Q_PROPERTY(QString Profilename READ Profilename WRITE SetProfilename)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(bool ShowOnSend READ ShowOnSend WRITE SetShowOnSend)
    Q_PROPERTY(bool LogonToMapi READ LogonToMapi WRITE SetLogonToMapi)
    Q_PROPERTY(QString MailCommand READ MailCommand WRITE SetMailCommand)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    // OnMapiError codes besides the hand-over's own (platform/mailclient.h).
    static constexpr int RefusedAddress = -4;

    explicit TOrb_eMail(QObject* parent = nullptr);

    QString Subject() const { return m_subject; }
    void SetSubject(const QString& value) { m_subject = value; }
    // One address per item; each item is a recipient.
    QStringList MailTo() const { return m_mailTo; }
    void SetMailTo(const QStringList& value) { m_mailTo = value; }
    QStringList CopyTo() const { return m_copyTo; }
    void SetCopyTo(const QStringList& value) { m_copyTo = value; }
    QStringList BlindCopyTo() const { return m_blindCopyTo; }
    void SetBlindCopyTo(const QStringList& value) { m_blindCopyTo = value; }
    QString FromName() const { return m_fromName; }
    void SetFromName(const QString& value) { m_fromName = value; }
    QString FromEmail() const { return m_fromEmail; }
    void SetFromEmail(const QString& value) { m_fromEmail = value; }
    QStringList Body() const { return m_body; }
    void SetBody(const QStringList& value) { m_body = value; }
    QStringList Attachments() const { return m_attachments; }
    void SetAttachments(const QStringList& value) { m_attachments = value; }
    QString Profilename() const { return m_profilename; }
    void SetProfilename(const QString& value) { m_profilename = value; }
    QString Password() const { return m_password; }
    void SetPassword(const QString& value) { m_password = value; }
    bool ShowOnSend() const { return m_showOnSend; }
    void SetShowOnSend(bool value) { m_showOnSend = value; }
    bool LogonToMapi() const { return m_logonToMapi; }
    void SetLogonToMapi(bool value) { m_logonToMapi = value; }
    // The program that does the hand-over; empty: the platform's own.
    QString MailCommand() const { return m_mailCommand; }
    void SetMailCommand(const QString& value) { m_mailCommand = value; }
    QString Version() const { return QStringLiteral("1.0"); }

    // The lines of Body, each followed by CR LF.
    QString BodyText() const;
    // Every recipient of the three lists, empty lines left out.
    QStringList Recipients() const;
    // The first recipient that cannot be handed over, with the reason; empty when all can.
    QString RecipientProblem() const;

    // Hands the message to the mail program; true when it took it.
    bool SendEMail();
    // Why the last SendEMail failed, for the log.
    QString LastError() const { return m_lastError; }

Q_SIGNALS:
    void OnSend(QObject* sender);
    void OnSuccess(QObject* sender);
    void OnUserAbort(QObject* sender);
    void OnMapiError(QObject* sender, int code);

private:
    MailMessage message() const;

    QString m_subject;
    QStringList m_mailTo;
    QStringList m_copyTo;
    QStringList m_blindCopyTo;
    QString m_fromName;
    QString m_fromEmail;
    QStringList m_body;
    QStringList m_attachments;
    QString m_profilename;
    QString m_password;
    bool m_showOnSend = true;
    bool m_logonToMapi = true;
    QString m_mailCommand;
    QString m_lastError;
};
