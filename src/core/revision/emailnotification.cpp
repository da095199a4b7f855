/*
 * Composes a message about what the active page shows and hands it to the user's mail program.
 * ComposeNotification fills a TOrb_eMail from the project, the view and the settings, and
 * NotificationText renders such an object as plain text. SendEMailNotification runs the whole
 * path: it needs an open project, composes, checks the addresses, sends, and reports through
 * prompt and log.
 */
#include "emailnotification.h"

#include "app/applog.h"
#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/textutils.h"
#include "revision/emailcomponent.h"
#include "session/sidefiles.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kClientError = QStringLiteral("Some error occured while trying to open default email client.");

} // namespace

// On false, `mail` is untouched. On success copy recipients and attachments are emptied, so a
// reused object carries none over; the mail command and the flags are left to the caller.
bool ComposeNotification(const VellumCore& core, TOrb_eMail& mail)
{
    const tprojectrecord& p = core.project;
    const Page page = core.view.activePage;
    QStringList body;
    QString suffix;
    if (page == Page::Revisions || page == Page::Releases) {
        const bool revisions = page == Page::Revisions;
        const QList<int> indexes = core.selectedRecordIndexes(page);
        if (indexes.isEmpty())
            return false;
        for (const int index : indexes) {
            // One record becomes one body item that already ends in CR LF. BodyText() adds
            // another, so lines "a" and "b" come out as "a\r\nb\r\n\r\n", with a blank line after
            // each record.
            QString entry;
            for (const QString& line :
                 SplitCaretList(revisions ? p.revision.at(index).description : p.release.at(index).description))
                entry += line + kLineEnd;
            body << entry;
        }
        // With several records selected, the subject names only the first, while the body holds
        // them all: project P with 1.2 first gives "P revision 1.2 notification".
        const int top = indexes.first();
        suffix = revisions ? QStringLiteral("revision ") + p.revision.at(top).name + QStringLiteral(" notification")
                           : QStringLiteral("release ") + p.release.at(top).name + QStringLiteral(" notification");
    } else {
        const bool notes = page == Page::Notes;
        QString text;
        for (const QString& line : SideFiles::shownLines(core, notes ? SideFiles::Kind::Notes : SideFiles::Kind::Todo))
            text += line + kLineEnd;
        body << text;
        suffix = notes ? QStringLiteral("notes") : QStringLiteral("todo");
    }
    mail.SetMailTo(SplitCaretList(p.emails));
    // MailMessage has no sender field, so this name shows up in NotificationText but does not
    // reach the mail program.
    mail.SetFromName(core.settings.user);
    mail.SetFromEmail(QString());
    mail.SetSubject(p.name + QLatin1Char(' ') + suffix);
    mail.SetBody(body);
    mail.SetCopyTo({});
    mail.SetBlindCopyTo({});
    mail.SetAttachments({});
    return true;
}

// Headers without values are left out, and a blank line separates them from the body. Subject is
// passed as a list of one item, so its line appears even when the text is empty.
QString NotificationText(const TOrb_eMail& mail)
{
    QString text;
    const auto header = [&text](const QString& name, const QStringList& values) {
        if (!values.isEmpty())
            text += name + QStringLiteral(": ") + values.join(QStringLiteral(", ")) + QLatin1Char('\n');
    };
    // An empty name must become an empty list; a list holding one empty text would still print
    // "From: ".
    header(QStringLiteral("From"), mail.FromName().isEmpty() ? QStringList() : QStringList{mail.FromName()});
    header(QStringLiteral("To"), mail.MailTo());
    header(QStringLiteral("Cc"), mail.CopyTo());
    header(QStringLiteral("Bcc"), mail.BlindCopyTo());
    header(QStringLiteral("Subject"), {mail.Subject()});
    header(QStringLiteral("Attachments"), mail.Attachments());
    QString body = mail.BodyText();
    // The body is built with CR LF for the mail program; here it gets the same line ends as the
    // headers above it.
    body.replace(kLineEnd, QStringLiteral("\n"));
    return text + QLatin1Char('\n') + body;
}

bool SendEMailNotification(VellumCore& core)
{
    if (!IsProjectOpen(core.project)) {
        core.prompt().error(QStringLiteral("No project open."));
        return false;
    }
    TOrb_eMail mail;
    mail.SetShowOnSend(true);
    mail.SetLogonToMapi(true);
    mail.SetMailCommand(core.settings.mailcommand);
    // Composing fails only on the Revisions and Releases pages when no record is selected, so
    // these two messages cover every case.
    if (!ComposeNotification(core, mail)) {
        core.prompt().information(core.view.activePage == Page::Revisions
                                      ? QStringLiteral("There are no revisions to send a notification about.")
                                      : QStringLiteral("There are no releases to send a notification about."));
        return false;
    }
    // SendEMail() makes the same check, but its refusal would end in the general client error
    // below. Checking here lets the user see which address is wrong and why.
    if (const QString problem = mail.RecipientProblem(); !problem.isEmpty()) {
        core.prompt().error(problem + QStringLiteral("\nCorrect the project's e-mail addresses; nothing was sent."));
        core.addtolog(problem, LogType::Normal);
        return false;
    }
    if (mail.SendEMail()) {
        core.addtolog(QStringLiteral("Email notification sent succesfully."), LogType::Normal);
        return true;
    }
    // The user sees only the general text; the reason from the hand-over, when there is one, goes
    // to the log as a detail.
    core.prompt().error(kClientError);
    core.addtolog(kClientError, LogType::Normal);
    if (!mail.LastError().isEmpty())
        core.addtolog(mail.LastError(), LogType::Detail);
    return false;
}
