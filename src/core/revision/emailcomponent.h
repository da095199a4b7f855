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

    QString Subject() const { return fSubject; }
    void SetSubject(const QString& value) { fSubject = value; }
    // One address per item; each item is a recipient.
    QStringList MailTo() const { return fMailTo; }
    void SetMailTo(const QStringList& value) { fMailTo = value; }
    QStringList CopyTo() const { return fCopyTo; }
    void SetCopyTo(const QStringList& value) { fCopyTo = value; }
    QStringList BlindCopyTo() const { return fBlindCopyTo; }
    void SetBlindCopyTo(const QStringList& value) { fBlindCopyTo = value; }
    QString FromName() const { return fFromName; }
    void SetFromName(const QString& value) { fFromName = value; }
    QString FromEmail() const { return fFromEmail; }
    void SetFromEmail(const QString& value) { fFromEmail = value; }
    QStringList Body() const { return fBody; }
    void SetBody(const QStringList& value) { fBody = value; }
    QStringList Attachments() const { return fAttachments; }
    void SetAttachments(const QStringList& value) { fAttachments = value; }
    QString Profilename() const { return fProfilename; }
    void SetProfilename(const QString& value) { fProfilename = value; }
    QString Password() const { return fPassword; }
    void SetPassword(const QString& value) { fPassword = value; }
    bool ShowOnSend() const { return fShowOnSend; }
    void SetShowOnSend(bool value) { fShowOnSend = value; }
    bool LogonToMapi() const { return fLogonToMapi; }
    void SetLogonToMapi(bool value) { fLogonToMapi = value; }
    // The program that does the hand-over; empty: the platform's own.
    QString MailCommand() const { return fMailCommand; }
    void SetMailCommand(const QString& value) { fMailCommand = value; }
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
    QString LastError() const { return fLastError; }

Q_SIGNALS:
    void OnSend(QObject* sender);
    void OnSuccess(QObject* sender);
    void OnUserAbort(QObject* sender);
    void OnMapiError(QObject* sender, int code);

private:
    MailMessage message() const;

    QString fSubject;
    QStringList fMailTo;
    QStringList fCopyTo;
    QStringList fBlindCopyTo;
    QString fFromName;
    QString fFromEmail;
    QStringList fBody;
    QStringList fAttachments;
    QString fProfilename;
    QString fPassword;
    bool fShowOnSend = true;
    bool fLogonToMapi = true;
    QString fMailCommand;
    QString fLastError;
};
