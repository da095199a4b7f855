// vellum-cli distribute and destinations list|add|modify|delete|move|import|
// export|trust: the distribution dialog's run and its destination pane on a
// project file. Passwords are read from stdin and never printed.

#include "app/vellumcore.h"
#include "clicommand.h"
#include "distribution/destinations.h"
#include "distribution/distribution.h"
#include "model/projectrecords.h"

#include <QFile>
#include <QSet>

#include <cstdio>

namespace {

// The pane's five fields as options; a missing option keeps the field.
struct FieldOptions
{
    // addTo() and apply() use the same option objects, so the names offered and the names looked
    // up cannot differ.
    QCommandLineOption host{QStringLiteral("host"),
                            QStringLiteral("FTP server (\"ftps://host\" for TLS, \"sftp://host\" for SFTP); "
                                           "empty for a folder destination."),
                            QStringLiteral("host")};
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Control port (default 21)."),
                            QStringLiteral("port")};
    QCommandLineOption username{QStringLiteral("username"), QStringLiteral("Log-in name."), QStringLiteral("name")};
    // A flag without a value: the password itself does not appear on the command line, where
    // process lists and shell histories would show it.
    QCommandLineOption password{QStringLiteral("password-stdin"),
                                QStringLiteral("Read the password from the first line of standard input.")};
    QCommandLineOption folder{QStringLiteral("folder"), QStringLiteral("Remote folder, or the target folder."),
                              QStringLiteral("folder")};

    void addTo(QCommandLineParser& parser) { parser.addOptions({host, port, username, password, folder}); }

    // Asks whether an option was given, not whether its value is empty. An explicit empty --host
    // therefore clears the host and makes a folder destination, while leaving --host out keeps
    // what `fields` held.
    void apply(const QCommandLineParser& parser, DestinationFields& fields) const
    {
        if (parser.isSet(host))
            fields.host = parser.value(host);
        if (parser.isSet(port))
            fields.port = parser.value(port);
        if (parser.isSet(username))
            fields.username = parser.value(username);
        if (parser.isSet(folder))
            fields.folder = parser.value(folder);
        if (parser.isSet(password)) {
            QFile in;
            // One line is read and its line end removed; spaces stay part of the password. An
            // empty line sets an empty password. QFile does not close a handle it was given this
            // way, so stdin stays open afterwards.
            if (in.open(stdin, QIODevice::ReadOnly))
                fields.password = QString::fromUtf8(in.readLine()).remove(u'\n').remove(u'\r');
        }
    }
};

// A destination index argument; false (usage error) when it names none.
bool destinationIndex(CliContext& ctx, const QString& text, int& index, int& code)
{
    bool ok = false;
    // A failed conversion yields 0, which is a valid index, so `ok` has to be checked as well;
    // otherwise "abc" would name the first destination. With two destinations, 0 and 1 pass and 2
    // is refused.
    index = text.toInt(&ok);
    if (ok && index >= 0 && index < ctx.core.project.distrib.destination.size())
        return true;
    code = ctx.usageError(QStringLiteral("no destination ") + text);
    return false;
}

int destinationsList(CliContext& ctx)
{
    QCommandLineParser parser;
    QStringList values;
    int code = Exit::Ok;
    // Opened with the default Access::Read, so listing takes no lock and does not wait for another
    // copy.
    if (!OpenProjectArgument(ctx, parser, {}, values, code))
        return code;
    const QVector<tdestinationrecord>& list = ctx.core.project.distrib.destination;
    for (int i = 0; i < list.size(); ++i) {
        const tdestinationrecord& d = list.at(i);
        ctx.out << i << ' ' << Destinations::lineText(d);
        // A destination without a host is a folder, for which port, user and key mean nothing; its
        // line ends after the general text.
        if (!d.host.isEmpty()) {
            // Shows whether a password is stored, not the password.
            ctx.out << " port " << d.port << " user " << d.username
                    << (d.password.isEmpty() ? " (no password)" : " (password set)");
            if (!d.trust.isEmpty())
                ctx.out << " trusts " << d.trust;
        }
        ctx.out << Qt::endl;
    }
    return Exit::Ok;
}

int destinationsAdd(CliContext& ctx)
{
    QCommandLineParser parser;
    FieldOptions options;
    options.addTo(parser);
    QStringList values;
    int code = Exit::Ok;
    if (!OpenProjectArgument(ctx, parser, {}, values, code, Access::Change))
        return code;
    // Starts from the defaults of DestinationFields, so an option left out gives the new
    // destination that default.
    DestinationFields fields;
    options.apply(parser, fields);
    return FinishProjectCommand(ctx, Destinations::add(ctx.core, fields));
}

int destinationsModify(CliContext& ctx)
{
    QCommandLineParser parser;
    FieldOptions options;
    options.addTo(parser);
    QStringList values;
    int code = Exit::Ok;
    int index = -1;
    // The order matters: the index is checked against the destinations of the open project, so the
    // project must be opened first. Whichever call fails has already set `code`.
    if (!OpenProjectArgument(ctx, parser, {{QStringLiteral("INDEX"), QStringLiteral("The destination (from 0).")}},
                             values, code, Access::Change)
        || !destinationIndex(ctx, values.at(1), index, code))
        return code;
    // As in the window: selecting the line fills the fields, then they are edited.
    DestinationFields fields = Destinations::fieldsOf(ctx.core.project.distrib.destination.at(index));
    // Only the given options overwrite the copied fields: --port alone changes the port and keeps
    // host, log-in name, password and folder.
    options.apply(parser, fields);
    return FinishProjectCommand(ctx, Destinations::modify(ctx.core, index, fields));
}

int destinationsDelete(CliContext& ctx)
{
    QCommandLineParser parser;
    QStringList values;
    int code = Exit::Ok;
    int index = -1;
    if (!OpenProjectArgument(ctx, parser, {{QStringLiteral("INDEX"), QStringLiteral("The destination (from 0).")}},
                             values, code, Access::Change)
        || !destinationIndex(ctx, values.at(1), index, code))
        return code;
    // An index is a position in the list, not a lasting name. After a delete or a move, the same
    // number can mean another destination in the next command, so a script should list again
    // before it goes on.
    return FinishProjectCommand(ctx, Destinations::remove(ctx.core, index));
}

int destinationsMove(CliContext& ctx)
{
    QCommandLineParser parser;
    QStringList values;
    int code = Exit::Ok;
    int index = -1;
    if (!OpenProjectArgument(ctx, parser,
                             {{QStringLiteral("INDEX"), QStringLiteral("The destination (from 0).")},
                              {QStringLiteral("up|down"), QStringLiteral("The direction.")}},
                             values, code, Access::Change)
        || !destinationIndex(ctx, values.at(1), index, code))
        return code;
    // Checked once the project is open but before the list is touched, so a wrong word ends as bad
    // usage with the order unchanged.
    const QString direction = values.at(2);
    if (direction != QLatin1String("up") && direction != QLatin1String("down"))
        return ctx.usageError(QStringLiteral("the direction is up or down"));
    const bool moved = direction == QLatin1String("up") ? Destinations::moveUp(ctx.core, index)
                                                        : Destinations::moveDown(ctx.core, index);
    // Leaves before the project is marked changed, so a move that did not happen causes no save.
    if (!moved)
        return Exit::Refused;
    // Reordering does not mark the project changed; the command still keeps it.
    ctx.core.project.modified = 1;
    return FinishProjectCommand(ctx, true);
}

int destinationsImport(CliContext& ctx)
{
    QCommandLineParser parser;
    QStringList values;
    int code = Exit::Ok;
    if (!OpenProjectArgument(ctx, parser, {{QStringLiteral("FILE.ddest"), QStringLiteral("The destination file.")}},
                             values, code, Access::Change))
        return code;
    // Stands in for the file dialog of the import, so it has to be set before importFile runs.
    ctx.prompt.setFileAnswer(values.at(1));
    // importFile takes the pane's fields as an argument; there is no pane here, and what it leaves
    // in them is not used.
    DestinationFields fields;
    return FinishProjectCommand(ctx, Destinations::importFile(ctx.core, fields));
}

int destinationsExport(CliContext& ctx)
{
    QCommandLineParser parser;
    QStringList values;
    int code = Exit::Ok;
    int index = -1;
    // Export changes the .ddest file and not the project, hence no Access::Change and no lock on
    // the project file.
    if (!OpenProjectArgument(ctx, parser,
                             {{QStringLiteral("INDEX"), QStringLiteral("The destination (from 0).")},
                              {QStringLiteral("FILE.ddest"), QStringLiteral("The destination file to write.")}},
                             values, code)
        || !destinationIndex(ctx, values.at(1), index, code))
        return code;
    // A bare name such as "a.ddest" lands in the dialog's start folder if the request names one; a
    // path with a folder part is taken as given.
    ctx.prompt.setFileAnswer(values.at(2));
    // Uses result() instead of FinishProjectCommand, as there is nothing in the project to save.
    return ctx.result(
        Destinations::exportFile(ctx.core, Destinations::fieldsOf(ctx.core.project.distrib.destination.at(index))));
}

int destinationsTrust(CliContext& ctx)
{
    QCommandLineParser parser;
    QStringList values;
    int code = Exit::Ok;
    int index = -1;
    if (!OpenProjectArgument(ctx, parser,
                             {{QStringLiteral("INDEX"), QStringLiteral("The destination (from 0).")},
                              {QStringLiteral("KEY"),
                               QStringLiteral("The server key to trust, as a failed run logs it (\"SHA256:...\" or "
                                              "\"sha256//...\"); empty to trust only the normal checks.")}},
                             values, code, Access::Change)
        || !destinationIndex(ctx, values.at(1), index, code))
        return code;
    // Replaces the key trusted so far and is stored as typed. An empty KEY still counts as an
    // argument and removes the trust, after which the list command no longer prints "trusts" for
    // this destination.
    ctx.core.project.distrib.destination[index].trust = values.at(2);
    // The record is written directly, without a Destinations function in between, so the change
    // has to be marked here: FinishProjectCommand saves only what HasUnsavedChanges reports.
    ctx.core.project.modified = 1;
    ctx.core.project.modifier = ctx.core.settings.user;
    return FinishProjectCommand(ctx, true);
}

// Drives the window's own distribute command. The options are checked, the handler that plays the
// dialog is installed, the release or revision is selected in the view, and the command is run.
// When it shows its dialog through the prompt, the handler does the sending and leaves the outcome
// in `delivered`.
int distribute(CliContext& ctx)
{
    QCommandLineParser parser;
    const QCommandLineOption release(QStringLiteral("release"), QStringLiteral("Distribute this release."),
                                     QStringLiteral("name"));
    const QCommandLineOption revision(QStringLiteral("revision"),
                                      QStringLiteral("Distribute this revision (when the project allows it)."),
                                      QStringLiteral("name"));
    const QCommandLineOption entry(QStringLiteral("entry"),
                                   QStringLiteral("An archive entry to send, as stored in the archive; repeatable."),
                                   QStringLiteral("path"));
    const QCommandLineOption destination(QStringLiteral("destination"),
                                         QStringLiteral("Only this destination (from 0); default: all."),
                                         QStringLiteral("index"));
    const QCommandLineOption notes(QStringLiteral("include-notes"), QStringLiteral("Send the change notes too."));
    const QCommandLineOption subFolders(QStringLiteral("include-subfolders"),
                                        QStringLiteral("Keep the entries' folders below each destination."));
    parser.addOptions({release, revision, entry, destination, notes, subFolders});
    QStringList values;
    int code = Exit::Ok;
    if (!OpenProjectArgument(ctx, parser, {}, values, code, Access::Change))
        return code;
    // Equal means both or neither were given; exactly one of them must be.
    if (parser.isSet(release) == parser.isSet(revision))
        return ctx.usageError(QStringLiteral("give either --release or --revision"));
    if (!parser.isSet(entry))
        return ctx.usageError(QStringLiteral("give at least one --entry"));

    VellumCore& core = ctx.core;
    // -1 stands for all destinations. It changes only if --destination is given and names an
    // existing one.
    int only = -1;
    if (parser.isSet(destination) && !destinationIndex(ctx, parser.value(destination), only, code))
        return code;
    const QStringList wanted = parser.values(entry);
    bool handled = false;
    // Stays false if the dialog never comes up, the archive does not open or an entry is missing,
    // so each of these ends as refused.
    bool delivered = false;
    // Captures this function's variables by reference, so it may run only while distribute() has
    // not returned.
    ctx.prompt.dialogHandler = [&](DialogRequest& request) {
        // Other dialogs, and a second distribute dialog, are passed over and keep the "not
        // executed" that showDialog gave them.
        auto* form = dynamic_cast<DistributeRequest*>(&request);
        if (!form || handled)
            return;
        handled = true;
        Distribution run(core, *form);
        if (!run.open())
            return;
        // All names are checked before anything is sent. With --entry a.txt and --entry b.txt and
        // only a.txt in the archive, neither goes out. The comparison is exact, including upper
        // and lower case and the folder part.
        const QSet<QString> listed(run.entries().cbegin(), run.entries().cend());
        for (const QString& name : wanted) {
            if (!listed.contains(name)) {
                ctx.prompt.error(QStringLiteral("The archive holds no file \"") + name + QStringLiteral("\"."));
                return;
            }
        }
        run.setSelection(wanted);
        run.includeChangeNotes = parser.isSet(notes);
        run.includeSubFolders = parser.isSet(subFolders);
        // Trusting a new server key is a person's decision, never --yes's.
        run.askToTrust = false;
        // 0 is a valid destination, so the test is for >= 0 and not for a value other than zero.
        delivered = only >= 0 ? run.distributeSelected(only) : run.distribute();
        run.close();
    };

    const tprojectrecord& p = core.project;
    bool ok = false;
    if (parser.isSet(release)) {
        const int index = FindRelease(p, parser.value(release));
        if (index < 0) {
            ctx.err << "error: no release " << parser.value(release) << Qt::endl;
            return Exit::Refused;
        }
        // The distribute command is given no release, only the core, so the page and the row have
        // to be set before the call. The row is not simply the list index; rowOfIndex converts it
        // using the list's size.
        core.view.activePage = Page::Releases;
        core.view.releaseRow = VellumCore::rowOfIndex(index, int(p.release.size()));
        ok = DistributionCommands::distributeRelease(core);
    } else {
        // The project's own setting decides first, so a project limited to releases refuses
        // whether or not the named revision exists.
        if (!p.allowdistrevisions) {
            ctx.prompt.error(QStringLiteral("This project allows distributing releases only."));
            return Exit::Refused;
        }
        const int index = FindRevision(p, parser.value(revision));
        if (index < 0) {
            ctx.err << "error: no revision " << parser.value(revision) << Qt::endl;
            return Exit::Refused;
        }
        core.view.activePage = Page::Revisions;
        core.view.revisionRow = VellumCore::rowOfIndex(index, int(p.revision.size()));
        ok = DistributionCommands::distributeRevision(core);
    }
    // Both are needed: `ok` tells how the window's command ended, `delivered` whether the run
    // inside the dialog succeeded. Project changes made on the way are saved in either case.
    return FinishProjectCommand(ctx, ok && delivered);
}

} // namespace

// Each use defines a constant whose initializer adds the command to the registry during static
// initialization. Its name is built from the line number, so two registrations cannot share a
// line.
VELLUM_CLI_COMMAND("distribute", "",
                   "Send files of a release or revision to the project's destinations (FTP, FTPS, SFTP, folders)",
                   distribute)
VELLUM_CLI_COMMAND("destinations", "list", "List the project's distribution destinations", destinationsList)
VELLUM_CLI_COMMAND("destinations", "add", "Add a destination", destinationsAdd)
VELLUM_CLI_COMMAND("destinations", "modify", "Change a destination", destinationsModify)
VELLUM_CLI_COMMAND("destinations", "delete", "Delete a destination", destinationsDelete)
VELLUM_CLI_COMMAND("destinations", "move", "Move a destination up or down the list", destinationsMove)
VELLUM_CLI_COMMAND("destinations", "import", "Add the destination of a .ddest file", destinationsImport)
VELLUM_CLI_COMMAND("destinations", "export", "Write a destination to a .ddest file", destinationsExport)
VELLUM_CLI_COMMAND("destinations", "trust", "Trust a server key for an encrypted destination", destinationsTrust)
