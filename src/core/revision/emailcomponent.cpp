/*
 * Turns the mail fields into a MailMessage and passes it to the platform's MailClient. SendEMail()
 * builds the message, emits OnSend, checks the recipients and then hands over, waiting up to
 * kHandOverWaitMs; it ends with either OnSuccess or OnMapiError. Blank entries are dropped when
 * the lists are read, not when they are set.
 */
#include "emailcomponent.h"

#include "platform/mailclient.h"

#include <QFileInfo>

namespace {

// A mail program started in the foreground keeps the hand-over running;
// after this long it is taken to have opened the message.
constexpr int kHandOverWaitMs = 10000;

const QString kLineEnd = QStringLiteral("\r\n");

// Trimming serves only the test: " a@b " is kept with its spaces, while "  " is dropped.
QStringList nonEmpty(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            kept << line;
    }
    return kept;
}

} // namespace

QString MailAddressProblem(const QString& address)
{
    if (address.startsWith(u'-'))
        return QStringLiteral("it starts with \"-\"");
    for (const QChar c : address) {
        // Tested before the categories, because CR and LF are control characters too and would get
        // the less exact reason.
        if (c == u'\r' || c == u'\n')
            return QStringLiteral("it holds a line break");
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return QStringLiteral("it holds a control character");
        // Mail programs take a recipient list as text: these end an
        // address or a quoted field there and would let the rest of the
        // address become another field (an attachment, say).
        if (c == u'\'' || c == u'"' || c == u',' || c == u'\\')
            return QStringLiteral("it holds the character ") + c + QStringLiteral(", which no address needs");
    }
    return QString();
}

TOrb_eMail::TOrb_eMail(QObject* parent)
    : QObject(parent)
{
}

// The last line gets its line end as well: "a" and "b" give "a\r\nb\r\n", and an empty body gives
// an empty text.
QString TOrb_eMail::BodyText() const
{
    QString text;
    for (const QString& line : m_body)
        text += line + kLineEnd;
    return text;
}

// The order is To, Cc, Bcc, and duplicates stay; RecipientProblem() names the first bad address in
// this order.
QStringList TOrb_eMail::Recipients() const
{
    return nonEmpty(m_mailTo) + nonEmpty(m_copyTo) + nonEmpty(m_blindCopyTo);
}

QString TOrb_eMail::RecipientProblem() const
{
    for (const QString& address : Recipients()) {
        const QString problem = MailAddressProblem(address);
        if (!problem.isEmpty())
            return QStringLiteral("The e-mail address \"") + address + QStringLiteral("\" cannot be used: ") + problem
                + QLatin1Char('.');
    }
    return QString();
}

MailMessage TOrb_eMail::message() const
{
    MailMessage m;
    m.subject = m_subject;
    m.body = BodyText();
    m.to = nonEmpty(m_mailTo);
    m.cc = nonEmpty(m_copyTo);
    m.bcc = nonEmpty(m_blindCopyTo);
    // Relative paths are resolved against this program's current folder, which the mail program
    // need not share. Whether the file exists is not tested here.
    for (const QString& file : nonEmpty(m_attachments))
        m.attachments << QFileInfo(file).absoluteFilePath();
    return m;
}

bool TOrb_eMail::SendEMail()
{
    m_lastError.clear();
    const MailMessage m = message();
    Q_EMIT OnSend(this);
    const QString problem = RecipientProblem();
    if (!problem.isEmpty()) {
        // Set before the signal, so that a slot of OnMapiError can already read LastError().
        m_lastError = problem;
        Q_EMIT OnMapiError(this, RefusedAddress);
        return false;
    }
    const MailHandOver result = MailClient::instance().handOver(m, m_mailCommand, kHandOverWaitMs);
    if (result.handedOver) {
        Q_EMIT OnSuccess(this);
        return true;
    }
    m_lastError = result.detail;
    Q_EMIT OnMapiError(this, result.code);
    return false;
}
