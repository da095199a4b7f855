// vellum-cli revision new|update|list|extract|delete, release new|modify|delete,
// history export, locations list|add|remove: the revision commands of the
// program on a project file, the dialog's boxes given as options.

#include "revision/revisioncommands.h"
#include "app/vellumcore.h"
#include "clicommand.h"
#include "common/clock.h"
#include "model/projectfields.h"
#include "model/projectrecords.h"
#include "projectargs.h"
#include "projectjson.h"
#include "revision/backuplocations.h"
#include "revision/emailcomponent.h"
#include "revision/emailnotification.h"
#include "revision/revisionarchive.h"
#include "revision/revisiondialog.h"
#include "session/projectsession.h"
#include "storage/backupstore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

// The revision dialog's boxes as options, one for each field its form
// names; a box whose option is missing keeps what the dialog shows.
struct FormOptions
{
    using Field = ProjectFields::Field<trevisionrecord>;

    // Filled by addTo and read back by answerDialog, so one object has to serve both calls: addTo
    // before the command line is parsed, answerDialog after it.
    QVector<QPair<Field, QCommandLineOption>> options;

    // Turns the form's fields into options of `parser`. With nameBox false the name field is
    // skipped, so there is no option for it and answerDialog later leaves that box as the dialog
    // shows it.
    void addTo(QCommandLineParser& parser, bool nameBox)
    {
        for (const Field& f : ProjectFields::formFields(ProjectFields::revisionFields())) {
            // The pointer to `name` is converted to the type of f.member first, so that the two
            // can be compared; the field is recognised by the member it stands for, not by its
            // label.
            if (!nameBox && f.member == decltype(f.member)(&trevisionrecord::name))
                continue;
            // This affects the help text and the value's label alone; the conversion, and the
            // refusal of bad text, happens in answerDialog through setFromText.
            const bool number = f.type != Field::Type::Text;
            const QString help = f.lines ? QStringLiteral("A line of the dialog's %1 box; repeatable.").arg(f.form)
                : number                 ? QStringLiteral("The dialog's %1 box (a decimal number).").arg(f.form)
                                         : QStringLiteral("The dialog's %1 box.").arg(f.form);
            // The field and its option are stored as a pair of copies, so answerDialog can go from
            // a given option to the member it fills without looking anything up by name.
            options.append({f,
                            QCommandLineOption(f.form, help,
                                               f.lines      ? QStringLiteral("line")
                                                   : number ? QStringLiteral("number")
                                                            : QStringLiteral("text"))});
            parser.addOption(options.last().second);
        }
    }

    // Answers the first showing of the revision dialog from the options; a
    // later showing (the command asking again after a No) is cancelled.
    bool answerDialog(CliContext& ctx, const QCommandLineParser& parser)
    {
        // A scratch record for the converted values. Fields not listed in `set` keep their
        // defaults here, which say nothing about the user's wishes, so they must not be copied
        // into the dialog.
        trevisionrecord given;
        QVector<Field> set;
        for (const auto& [field, option] : options) {
            if (!parser.isSet(option))
                continue;
            QString error;
            // For a lines field each occurrence of the option is one line: given twice, with a and
            // then b, it yields "a\nb". For the other fields a repeated option counts with its
            // last value.
            const QString text = field.lines ? parser.values(option).join(u'\n') : parser.value(option);
            if (!ProjectFields::setFromText(field, given, text, &error, QStringLiteral("--") + field.form)) {
                // The code usageError returns is not needed here: the callers answer a false from
                // this method with Exit::Usage.
                ctx.usageError(error);
                return false;
            }
            set.append(field);
        }
        // Shared, because the handler outlives this call and its captured copies are const;
        // through the pointer it can still note that the form has been answered, and copies of the
        // handler share that one note.
        auto shown = std::make_shared<bool>(false);
        VellumCore& core = ctx.core;
        // Runs later, when the revision command shows its dialog. By then the locals here are
        // gone, so the values, the field list and the flag are captured by copy; the core is
        // captured by reference and must still exist at that point.
        ctx.prompt.dialogHandler = [=, &core](DialogRequest& request) {
            // Requests for other dialogs, and the second showing of this one, are left untouched.
            auto* form = dynamic_cast<RevisionDialogRequest*>(&request);
            if (!form || *shown)
                return;
            *shown = true;
            // Start from what the dialog would show, lay the given options over it, then apply and
            // close. Reversing the first two steps would overwrite the user's values with the
            // defaults.
            RevisionFormFields boxes = RevisionFormOnShow(*form, core.settings.user, Clock::now());
            for (const Field& f : set) {
                // A disabled name box keeps the name it shows, even if the option for it was
                // given.
                if (boxes.nameEnabled || f.member != decltype(f.member)(&trevisionrecord::name))
                    ProjectFields::copyValue(f, given, boxes.values);
            }
            RevisionFormApply(*form, boxes, Clock::now());
            RevisionFormOnClose(*form);
        };
        // True means that the options converted and the handler is installed; the dialog itself
        // has not been shown yet.
        return true;
    }
};

} // namespace

// Parses the command line as well as opening the project, so a command adds its options before
// calling this and asks isSet or value afterwards. On false the caller returns `code` as it
// stands. The file list is an output these commands have no use for.
bool openProject(CliContext& ctx, QCommandLineParser& parser, int& code, Access access)
{
    QStringList files;
    return OpenProjectArgument(ctx, parser, {}, files, code, access);
}

int finish(CliContext& ctx, bool ok)
{
    return FinishProjectCommand(ctx, ok);
}

// The revision commands receive only the core, so the choice reaches them through the view, as if
// the user had clicked the row. On an unknown name the message is printed here, the view stays as
// it was, and the exit code is left to the caller.
bool selectRevision(CliContext& ctx, const QString& name)
{
    const tprojectrecord& p = ctx.core.project;
    const int index = FindRevision(p, name);
    if (index < 0) {
        ctx.err << "error: no revision \"" << name << "\" in project \"" << p.name << "\"" << Qt::endl;
        return false;
    }
    ctx.core.view.activePage = Page::Revisions;
    // Records are stored oldest first while the table has the newest on top, so the index is
    // converted to a row, which takes the number of records as well.
    ctx.core.view.revisionRow = VellumCore::rowOfIndex(index, int(p.revision.size()));
    return true;
}

// The counterpart for releases; releaseDelete reads the releaseRow set here for its permission
// check.
bool selectRelease(CliContext& ctx, const QString& name)
{
    const tprojectrecord& p = ctx.core.project;
    const int index = FindRelease(p, name);
    if (index < 0) {
        ctx.err << "error: no release \"" << name << "\" in project \"" << p.name << "\"" << Qt::endl;
        return false;
    }
    ctx.core.view.activePage = Page::Releases;
    ctx.core.view.releaseRow = VellumCore::rowOfIndex(index, int(p.release.size()));
    return true;
}

// One object for adding the option to a parser and for querying it later, so the two cannot drift
// apart in spelling. It is built on the first call, not during static initialisation.
const QCommandLineOption& revisionOption()
{
    static const QCommandLineOption option(QStringLiteral("revision"), QStringLiteral("The revision's name."),
                                           QStringLiteral("name"));
    return option;
}

const QCommandLineOption& releaseOption()
{
    static const QCommandLineOption option(QStringLiteral("release"), QStringLiteral("The release's name."),
                                           QStringLiteral("name"));
    return option;
}

// Opens the project, then selects the record named by --revision or --release, depending on `row`.
// Each way out with false has set `code`, so callers can return it directly.
bool openAndSelect(CliContext& ctx, QCommandLineParser& parser, Row row, int& code, Access access)
{
    const QCommandLineOption& option = row == Row::Release ? releaseOption() : revisionOption();
    if (!openProject(ctx, parser, code, access))
        return false;
    // Can be asked only now, since the parser has no results before openProject. A missing option
    // is a usage error, whereas a name the project does not have is Refused.
    if (!parser.isSet(option)) {
        code = ctx.usageError(QStringLiteral("--") + option.names().first() + QStringLiteral(" is required"));
        return false;
    }
    const QString name = parser.value(option);
    if (!(row == Row::Release ? selectRelease(ctx, name) : selectRevision(ctx, name))) {
        code = Exit::Refused;
        return false;
    }
    return true;
}

namespace {

int revisionNew(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates a revision: an archive of the project's source folder and its record. The name "
                       "defaults to the latest revision's name (\"0.0.0.0\" for the first)."));
    FormOptions form;
    // Added before openProject, which parses the command line.
    form.addTo(parser, true);
    int code = Exit::Ok;
    if (!openProject(ctx, parser, code, Access::Change))
        return code;
    // The answers must be in place before newRevision runs, because that is when the dialog asks
    // for them.
    if (!form.answerDialog(ctx, parser))
        return Exit::Usage;
    return finish(ctx, RevisionCommands(ctx.core).newRevision());
}

int revisionUpdate(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("View / Modify of a revision: changes its description, notes, hours, tested-by and accepted-by; "
                       "--yes also refreshes the latest revision's archive from the source folder."));
    parser.addOption(revisionOption());
    FormOptions form;
    // False leaves the name option out: the revision is found by --revision and keeps its name.
    form.addTo(parser, false);
    int code = Exit::Ok;
    if (!openAndSelect(ctx, parser, Row::Revision, code, Access::Change))
        return code;
    if (!form.answerDialog(ctx, parser))
        return Exit::Usage;
    return finish(ctx, RevisionCommands(ctx.core).viewModify());
}

int revisionList(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the project's revisions (oldest first) as JSON, each with "
                                                    "its archive's path and whether the archive exists."));
    int code = Exit::Ok;
    if (!openProject(ctx, parser, code, Access::Read))
        return code;
    const tprojectrecord& p = ctx.core.project;
    // The array has one element per entry of p.revision and in the same order, which is what lets
    // the loop below use one index for both.
    const QJsonArray records = ProjectToJson(p).value(QStringLiteral("revisions")).toArray();
    QJsonArray list;
    for (qsizetype i = 0; i < records.size(); ++i) {
        QJsonObject entry = records[i].toObject();
        const QString archive = RevisionArchivePath(ctx.core.settings, p.name, p.revision[i].name);
        entry.insert(QStringLiteral("archive"), archive);
        // The store is chosen by the archive's path and asked once per revision, so a long list on
        // a slow location takes correspondingly long.
        entry.insert(QStringLiteral("archiveExists"), StoreFor(archive)->stat(archive).exists);
        list.append(entry);
    }
    ctx.out << QJsonDocument(list).toJson(QJsonDocument::Indented);
    ctx.out.flush();
    return Exit::Ok;
}

int revisionExtract(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Extract To..: writes a revision's files into a folder (cleared first when \"Clear target "
                       "before Extract\" is on)."));
    parser.addOption(revisionOption());
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("The target folder (the folder picker's answer)."),
                                QStringLiteral("dir"));
    parser.addOption(to);
    int code = Exit::Ok;
    if (!openAndSelect(ctx, parser, Row::Revision, code, Access::PerhapsChange))
        return code;
    if (!parser.isSet(to))
        return ctx.usageError(QStringLiteral("--to is required"));
    // Made absolute against the current directory: `out` given in /work becomes /work/out. The
    // answer is set before extractTo, which asks for the folder.
    ctx.prompt.setFolderAnswer(QFileInfo(parser.value(to)).absoluteFilePath());
    // The files are out: a backup location that cannot take the answer to
    // "Customize project location" (read-only, say) does not undo that.
    const bool extracted = RevisionCommands(ctx.core).extractTo();
    return FinishProjectCommand(ctx, extracted, QStringLiteral("the custom location"));
}

int revisionDelete(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Deletes a revision and moves its archive to the trash."));
    parser.addOption(revisionOption());
    int code = Exit::Ok;
    if (!openAndSelect(ctx, parser, Row::Revision, code, Access::Change))
        return code;
    return finish(ctx, RevisionCommands(ctx.core).deleteRevision());
}

int releaseNew(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Releases a revision. The name defaults to the latest release's name (the revision's name for the first)."));
    // The record selected is the revision to be released, while the form's options describe the
    // release made from it.
    parser.addOption(revisionOption());
    FormOptions form;
    form.addTo(parser, true);
    int code = Exit::Ok;
    if (!openAndSelect(ctx, parser, Row::Revision, code, Access::Change))
        return code;
    if (!form.answerDialog(ctx, parser))
        return Exit::Usage;
    return finish(ctx, RevisionCommands(ctx.core).release());
}

int releaseModify(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("View / Modify of the latest release; --name renames it."));
    // --release finds the record by its present name; the form's own name option carries the new
    // one.
    parser.addOption(releaseOption());
    FormOptions form;
    form.addTo(parser, true);
    int code = Exit::Ok;
    if (!openAndSelect(ctx, parser, Row::Release, code, Access::Change))
        return code;
    if (!form.answerDialog(ctx, parser))
        return Exit::Usage;
    return finish(ctx, RevisionCommands(ctx.core).viewModifyRelease());
}

int releaseDelete(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Deletes a release; only whoever made it or created the project may (as \"Delete Release\" in the program)."));
    parser.addOption(releaseOption());
    int code = Exit::Ok;
    if (!openAndSelect(ctx, parser, Row::Release, code, Access::Change))
        return code;
    // Comes after openAndSelect, which sets the row tested here. A refusal ends the command before
    // deleteRelease is reached.
    if (!RevisionCommands::canDeleteRelease(ctx.core, ctx.core.view.releaseRow)) {
        ctx.err << "error: only the release's modifier or the project's creator may delete it" << Qt::endl;
        return Exit::Refused;
    }
    return finish(ctx, RevisionCommands(ctx.core).deleteRelease());
}

int historyExport(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the revision history into a text file."));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("The file to write (the save dialog's answer)."),
                                    QStringLiteral("file"));
    parser.addOption(output);
    int code = Exit::Ok;
    if (!openProject(ctx, parser, code, Access::Change))
        return code;
    if (!parser.isSet(output))
        return ctx.usageError(QStringLiteral("--output is required"));
    // Set before exportHistory asks for the file; a relative path is resolved against the current
    // directory.
    ctx.prompt.setFileAnswer(QFileInfo(parser.value(output)).absoluteFilePath());
    return finish(ctx, RevisionCommands(ctx.core).exportHistory());
}

int locationsList(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the backup locations, one a line."));
    int code = Exit::Ok;
    // The locations belong to the settings, so no project is opened and the command line is parsed
    // directly.
    if (!ctx.parse(parser, code))
        return code;
    for (const QString& location : ctx.core.settings.backuplocation)
        ctx.out << location << '\n';
    ctx.out.flush();
    return Exit::Ok;
}

// Serves both `locations add` and `locations remove`. The positional argument is read only after a
// successful parse, and values.first() below relies on exactly one having been demanded.
int locationsChange(CliContext& ctx, bool add)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(add ? QStringLiteral("Adds a backup location (kept exactly as given).")
                                         : QStringLiteral("Removes a backup location (exact text)."));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The backup location."));
    int code = Exit::Ok;
    QStringList values;
    if (!ctx.parse(parser, code) || !ctx.positional(parser, 1, values, code))
        return code;
    bool ok;
    if (add) {
        ok = BackupLocations::add(ctx.core, values.first());
    } else {
        // An exact comparison with the stored text: D:/backup does not find D:/backup/. Unlike
        // --to and --output the argument is not made absolute, so what was typed for adding has to
        // be typed again for removing.
        const int index = int(ctx.core.settings.backuplocation.indexOf(values.first()));
        if (index < 0) {
            ctx.err << "error: \"" << values.first() << "\" is not a backup location" << Qt::endl;
            return Exit::Refused;
        }
        ok = BackupLocations::remove(ctx.core, index);
    }
    // Settings are saved only after a successful change. If saving fails the command reports
    // Refused, although the list in memory has already changed.
    if (ok && !ctx.core.saveSettings())
        return Exit::Refused;
    return ctx.result(ok);
}

int mail(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Send eMail: a notification about revisions or releases (repeat the option for several; "
                       "newest first), the Notes or the Todo text, addressed to the project's e-mail addresses and "
                       "handed to the desktop's mail program."));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("Send the Notes text."));
    const QCommandLineOption todo(QStringLiteral("todo"), QStringLiteral("Send the Todo text."));
    const QCommandLineOption print(QStringLiteral("print"),
                                   QStringLiteral("Write the message to stdout instead of handing it over."));
    parser.addOptions({revisionOption(), releaseOption(), notes, todo, print});
    int code = Exit::Ok;
    if (!openProject(ctx, parser, code))
        return code;
    const bool revisions = parser.isSet(revisionOption());
    const bool releases = parser.isSet(releaseOption());
    if (int(revisions) + int(releases) + int(parser.isSet(notes)) + int(parser.isSet(todo)) != 1)
        return ctx.usageError(QStringLiteral("give one of --revision, --release, --notes and --todo"));

    // The page and the selected rows are how the notification code learns what to write about,
    // since it is handed only the core.
    ViewState& view = ctx.core.view;
    view.activePage = revisions ? Page::Revisions
        : releases              ? Page::Releases
        : parser.isSet(notes)   ? Page::Notes
                                : Page::Todo;
    if (revisions || releases) {
        const tprojectrecord& p = ctx.core.project;
        const int count = int(revisions ? p.revision.size() : p.release.size());
        QList<int> rows;
        for (const QString& name : parser.values(revisions ? revisionOption() : releaseOption())) {
            const int index = revisions ? FindRevision(p, name) : FindRelease(p, name);
            if (index < 0) {
                ctx.err << "error: no " << (revisions ? "revision" : "release") << " \"" << name << "\" in project \""
                        << p.name << "\"" << Qt::endl;
                // One unknown name stops the command before a message is composed, so no partial
                // notification goes out.
                return Exit::Refused;
            }
            rows << VellumCore::rowOfIndex(index, count);
        }
        // The table's order: the newest record on top.
        std::sort(rows.begin(), rows.end());
        // unique drops only neighbouring duplicates and so depends on the sort above: rows 2, 0, 2
        // become 0, 2, 2 and then 0, 2. A name given twice is thus mentioned once.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        // The view asks for its selection through a callback. The rows are captured by copy
        // because the local list ends with this block, and the page argument is ignored because
        // activePage already matches them.
        view.selectedRows = [rows](Page) { return rows; };
    }
    if (!parser.isSet(print))
        return ctx.result(SendEMailNotification(ctx.core));
    // Composed from the same view state as the message that would be sent, but written to stdout.
    TOrb_eMail message;
    ComposeNotification(ctx.core, message);
    ctx.out << NotificationText(message);
    ctx.out.flush();
    return Exit::Ok;
}

} // namespace

// The empty second word makes `mail` a command of one word, unlike pairs such as `revision new`.
// The two locations entries use lambdas to fix the flag that locationsChange takes besides the
// context.
VELLUM_CLI_COMMAND("mail", "", "Hand a notification e-mail to the mail program (or print it)", mail)
VELLUM_CLI_COMMAND("revision", "new", "Create a revision of the project's source folder", revisionNew)
VELLUM_CLI_COMMAND("revision", "update", "View / Modify a revision (and refresh the latest one's archive)",
                   revisionUpdate)
VELLUM_CLI_COMMAND("revision", "list", "List the revisions as JSON", revisionList)
VELLUM_CLI_COMMAND("revision", "extract", "Extract a revision into a folder", revisionExtract)
VELLUM_CLI_COMMAND("revision", "delete", "Delete a revision and its archive", revisionDelete)
VELLUM_CLI_COMMAND("release", "new", "Release a revision", releaseNew)
VELLUM_CLI_COMMAND("release", "modify", "View / Modify the latest release", releaseModify)
VELLUM_CLI_COMMAND("release", "delete", "Delete a release", releaseDelete)
VELLUM_CLI_COMMAND("history", "export", "Export the revision history as text", historyExport)
VELLUM_CLI_COMMAND("locations", "list", "List the backup locations", locationsList)
VELLUM_CLI_COMMAND("locations", "add", "Add a backup location",
                   [](CliContext& ctx) { return locationsChange(ctx, true); })
VELLUM_CLI_COMMAND("locations", "remove", "Remove a backup location",
                   [](CliContext& ctx) { return locationsChange(ctx, false); })
