// vellum-cli project show / new / info / browse / watch

#include "app/vellumcore.h"
#include "clicommand.h"
#include "common/clock.h"
#include "common/columntext.h"
#include "common/inifile.h"
#include "common/textutils.h"
#include "model/filenames.h"
#include "model/projectfields.h"
#include "model/projectfile.h"
#include "projectjson.h"
#include "session/foldermonitoring.h"
#include "session/projectbrowser.h"
#include "session/projectinfo.h"
#include "session/projectsession.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

// "project show" of a project file on an object store, with the same
// messages as for a file.
int showStoredProject(CliContext& ctx, const QString& file, tprojectrecord& project)
{
    // Reached only for paths that IsObjectStorePath() accepts, and expects the caller to have
    // reset the project record. Both reads below are limited to IniFile::MaxFileSize.
    const std::shared_ptr<BackupStore> store = StoreFor(file);
    StoreRead read = store->read(file, IniFile::MaxFileSize);
    bool fromBackup = false;
    // Only a missing file leads to the backup. One that is there but cannot be read is reported as
    // such below, so that older content does not take its place unnoticed.
    if (read.failure == BoundedRead::Failure::Missing) {
        const QString backup = file + QStringLiteral(".bak");
        read = store->read(backup, IniFile::MaxFileSize);
        // Whatever keeps the backup from being read, the message names the project file the user
        // asked for.
        if (!read.ok()) {
            ctx.err << "error: no such project file \"" << file << "\"" << Qt::endl;
            return Exit::Refused;
        }
        // The notice goes to the error stream, which keeps the JSON on the output stream parsable.
        ctx.err << "error: project file \"" << file << "\" not found; showing its backup \"" << backup << "\""
                << Qt::endl;
        fromBackup = true;
    } else if (!read.ok()) {
        ctx.err << "error: cannot read project file \"" << file << "\": " << read.reason << Qt::endl;
        return Exit::Refused;
    }
    ReadProjectData(project, read.data);
    ctx.out << QJsonDocument(ProjectToJson(project)).toJson(QJsonDocument::Indented);
    ctx.out.flush();
    // Showing the backup still counts as a refusal: the JSON is complete, but a script can tell
    // from the exit code that the project file itself was not found.
    return fromBackup ? Exit::Refused : Exit::Ok;
}

// Reads the file directly into a local record instead of opening it through a ProjectSession, so
// the project held by ctx.core is not touched.
int projectShow(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints a project file as JSON."));
    parser.addPositionalArgument(QStringLiteral("FILE.hrp"), QStringLiteral("The project file."));
    int code = Exit::Ok;
    QStringList files;
    if (!ctx.parse(parser, code) || !ctx.positional(parser, 1, files, code))
        return code;

    const QString file = files.first();
    tprojectrecord project;
    ResetProject(project);
    // Split off before the QFileInfo checks below, which look at the local file system and can say
    // nothing about an object store.
    if (IsObjectStorePath(file))
        return showStoredProject(ctx, file, project);
    QString error;
    const bool read = ReadProjectFile(project, file, &error);
    if (!read) {
        const QString backup = file + QStringLiteral(".bak");
        // There is no second read in this branch: what gets printed further down is the content
        // ReadProjectFile() left in the record, although it returned false.
        if (!QFileInfo(file).exists() && QFileInfo::exists(backup)) {
            ctx.err << "error: project file \"" << file << "\" not found; showing its backup \"" << backup << "\""
                    << Qt::endl;
        } else {
            if (!QFileInfo::exists(file)) {
                ctx.err << "error: no such project file \"" << file << "\"" << Qt::endl;
                return Exit::Refused;
            }
            // The reader has said why ("Cannot read <file>: <reason>"); a folder
            // is the one case worth words of its own.
            const QString prefix = QStringLiteral("Cannot read ") + file + QStringLiteral(": ");
            // Avoids saying the same thing twice. "Cannot read a.hrp: Permission denied" is cut
            // down to "Permission denied" and put behind this command's own wording; a text that
            // starts differently is kept whole.
            QString reason = error.startsWith(prefix) ? error.mid(prefix.size()) : error;
            if (QFileInfo(file).isDir())
                reason = QStringLiteral("it is a folder");
            ctx.err << "error: cannot read project file \"" << file << "\": " << reason << Qt::endl;
            return Exit::Refused;
        }
    }
    // The JSON goes straight to the device underneath the stream, so anything still buffered in
    // the stream has to go out first or it would appear after it.
    ctx.out.flush();
    if (!WriteProjectJson(project, *ctx.out.device())) {
        ctx.err << "error: the project could not be written out: " << ctx.out.device()->errorString() << Qt::endl;
        return Exit::Refused;
    }
    // False here means that the backup was shown, since the other failures have returned already.
    return read ? Exit::Ok : Exit::Refused;
}

// "--set key=value" options: the fields of the project information dialog
// by their record names. False (with the exit code set) for a malformed one.
bool fieldChanges(CliContext& ctx, const QStringList& items, QList<QPair<QString, QString>>& changes, int& exitCode)
{
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(u'=');
        // Refuses both an item without an equals sign (-1) and one with an empty key (0). Only the
        // first sign separates: "key=a=b" gives the value "a=b", and "key=" gives an empty value,
        // which is allowed.
        if (eq <= 0) {
            exitCode = ctx.usageError(QStringLiteral("--set takes key=value, not \"") + item + u'"');
            return false;
        }
        QString value = item.mid(eq + 1);
        // Turns the two typed characters, backslash and n, into a real line break, wherever they
        // occur in the value.
        value.replace(QLatin1String("\\n"), QLatin1String("\n"));
        // Order and repeated keys are kept; the callers apply the list from front to back. Whether
        // a key exists is found out only there, by SetProjectInfoField().
        changes.append({item.left(eq), value});
    }
    return true;
}

// Takes the field names from ProjectInfoFieldKeys(), so the help of both commands with --set
// follows that list without being edited.
QString setOptionHelp(const QString& what)
{
    return what + QStringLiteral(" Fields: ") + ProjectInfoFieldKeys().join(QStringLiteral(", "))
        + QStringLiteral(". Multi-line fields take \\n between lines; Booleans 1/0, yes/no, on/off.");
}

// "New Project" and then "Save As", as the File menu runs them: the
// project information dialog is answered with the given fields (its
// defaults for the rest), and the save dialog with FILE.
int projectNew(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(setOptionHelp(
        QStringLiteral("Creates a project as New Project does (state \"Started\", exclusions \"*.bak\" and "
                       "\"*.~*\", the user as creator) and saves it as Save Project As does.")));
    parser.addPositionalArgument(
        QStringLiteral("FILE.hrp"),
        QStringLiteral("The project file; a bare name goes into the backup location; default: NAME.hrp there."),
        QStringLiteral("[FILE.hrp]"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Project name (required)."),
                                  QStringLiteral("name"));
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("Source folder."), QStringLiteral("dir"));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Wildcard mask left out of revisions; repeatable."),
                                     QStringLiteral("mask"));
    const QCommandLineOption location(QStringLiteral("backup-location"),
                                      QStringLiteral("One of the backup locations (default: the first)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("Set a field; repeatable."),
                                 QStringLiteral("key=value"));
    parser.addOptions({name, source, exclude, location, set});
    int code = Exit::Ok;
    // The file is optional here, so the number of arguments is checked by hand below rather than
    // through ctx.positional() as in the other commands.
    if (!ctx.parse(parser, code))
        return code;
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return ctx.usageError(QStringLiteral("too many arguments"));
    // A name of nothing but blanks counts as missing, matching the trimmed value that goes into
    // the form later.
    if (parser.value(name).trimmed().isEmpty())
        return ctx.usageError(QStringLiteral("--name is required"));
    QList<QPair<QString, QString>> changes;
    if (!fieldChanges(ctx, parser.values(set), changes, code))
        return code;
    // Appended after the --set items and therefore applied after them: --source and --exclude have
    // the last word over the same fields given with --set. The folder is made absolute, so it does
    // not depend on where the command was started.
    if (parser.isSet(source))
        changes.append({QStringLiteral("location"), StorePath::absolute(parser.value(source))});
    // Several masks become one multi-line field, one mask per line: "*.o" and "*.tmp" are joined
    // with a line break.
    if (parser.isSet(exclude))
        changes.append({QStringLiteral("excludefilter"), parser.values(exclude).join(u'\n')});

    VellumCore& core = ctx.core;
    QString refusal;
    // Plays the user's part in the dialog that newProject() raises. Leaving early without
    // confirm() amounts to not accepting the dialog; the reason travels out through refusal,
    // because the handler itself returns nothing.
    ctx.prompt.dialogHandler = [&](DialogRequest& r) {
        auto* request = dynamic_cast<ProjectInfoRequest*>(&r);
        if (!request)
            return;
        ProjectInfoForm form(core.settings);
        // Fills the form from the request first. Fields set before this call would not build on
        // the dialog's defaults.
        form.open(*request);
        form.fields.values.name = parser.value(name).trimmed();
        if (parser.isSet(location)) {
            // Both sides of the comparison get the same treatment, absolute and then universal, so
            // a relative spelling of a configured folder still matches it. The loop ends at the
            // first match.
            const QString wanted = StorePath::universal(StorePath::absolute(parser.value(location)));
            int index = -1;
            for (int i = 0; i < form.fields.locations.size() && index < 0; ++i) {
                if (StorePath::universal(StorePath::absolute(form.fields.locations.at(i))) == wanted)
                    index = i;
            }
            if (index < 0) {
                refusal = QStringLiteral("\"") + parser.value(location)
                    + QStringLiteral("\" is not a backup location (see vellum-cli locations list)");
                return;
            }
            form.fields.locationIndex = index;
        }
        for (const auto& [key, value] : changes) {
            // Stops at the first field that is not accepted, and the return skips confirm(), so no
            // project is created from half of the changes.
            if (!SetProjectInfoField(form.fields, key, value, &refusal))
                return;
        }
        form.confirm(*request, ctx.prompt);
    };
    ProjectSession session(core);
    const bool created = session.newProject();
    // Looked at before the result of newProject(), since this is the case where there is a
    // specific reason to print.
    if (!refusal.isEmpty()) {
        ctx.prompt.error(refusal);
        return Exit::Refused;
    }
    if (!created)
        return Exit::Refused;

    // The save dialog opens in the backup location, as a bare name lands there.
    const QString file = files.value(0, core.project.name + QStringLiteral(".hrp"));
    // The answer has to be set before saveProjectAs() asks for it. A bare local name such as
    // "a.hrp" is passed on as it is, to land in the dialog's folder; "sub/a.hrp" has a folder part
    // and is made absolute against the current one.
    ctx.prompt.setFileAnswer(
        !IsObjectStorePath(file) && QFileInfo(file).fileName() == file ? file : StorePath::absolute(file));
    if (!session.saveProjectAs())
        return Exit::Refused;
    // Prints the name from the project record, not the argument, so the caller learns where a bare
    // or default name ended up.
    ctx.out << core.project.filename << Qt::endl;
    return ctx.result(true);
}

// Walks the projectHead() field table, using each field's form name as the key, so a field added
// to that table shows up here by itself. The date text and the editable flag are taken from the
// form directly.
QJsonObject fieldsToJson(const ProjectInfoFields& f)
{
    QJsonObject json{{QStringLiteral("date"), f.dateText}, {QStringLiteral("optionsEditable"), f.optionsEnabled}};
    for (const auto& field : ProjectFields::formFields(ProjectFields::projectHead()))
        json.insert(field.form, QJsonValue::fromVariant(ProjectFields::formValue(field, f.values)));
    return json;
}

// Opens the project as the program does, answers the information dialog
// with the given fields, and saves: "Project Information" and "Apply".
int projectInfo(CliContext& ctx)
{
    // One dialog handler serves both uses: without --set it copies the fields and leaves, with
    // --set it also changes and confirms them. The code after the dialog tells the two apart by
    // whether changes is empty.
    QCommandLineParser parser;
    parser.setApplicationDescription(setOptionHelp(
        QStringLiteral("Prints the fields of Project Information as JSON or, with --set, changes them as its Apply "
                       "button does and saves the project. Options and the source folder belong to the project's "
                       "creator.")));
    parser.addPositionalArgument(QStringLiteral("FILE.hrp"), QStringLiteral("The project file."));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("Change a field; repeatable."),
                                 QStringLiteral("key=value"));
    parser.addOption(set);
    int code = Exit::Ok;
    QStringList files;
    if (!ctx.parse(parser, code) || !ctx.positional(parser, 1, files, code))
        return code;
    QList<QPair<QString, QString>> changes;
    if (!fieldChanges(ctx, parser.values(set), changes, code))
        return code;

    VellumCore& core = ctx.core;
    ProjectSession session(core);
    const QString file = StorePath::absolute(files.first());
    // Just reading needs no lock. For a change it is taken before the project is opened, so that
    // no other copy holding to the lock can save between this read and the save at the end.
    if (!changes.isEmpty() && !ctx.holdProjectFile(file))
        return Exit::Refused;
    if (!session.openProject(file))
        return Exit::Refused;

    ProjectInfoFields shown;
    QString refusal;
    ctx.prompt.dialogHandler = [&](DialogRequest& r) {
        auto* request = dynamic_cast<ProjectInfoRequest*>(&r);
        if (!request)
            return;
        ProjectInfoForm form(core.settings);
        form.open(*request);
        // Copied out because the form ends with the handler, and before any change, so these are
        // the fields as the dialog opened with them.
        shown = form.fields;
        // Leaves without confirm(), so a call that just prints does not apply anything to the
        // project.
        if (changes.isEmpty())
            return;
        for (const auto& [key, value] : changes) {
            QString error;
            // The first field that is refused ends the handler before confirm(), so none of the
            // earlier changes in the list is applied either.
            if (!SetProjectInfoField(form.fields, key, value, &error)) {
                refusal = error;
                return;
            }
        }
        form.confirm(*request, ctx.prompt);
    };
    const bool applied = session.projectInformation();
    if (!refusal.isEmpty()) {
        ctx.prompt.error(refusal);
        return Exit::Refused;
    }
    // Must come before the check of applied: printing never confirms the dialog, so its result
    // says nothing about success here.
    if (changes.isEmpty()) {
        ctx.out << QJsonDocument(fieldsToJson(shown)).toJson(QJsonDocument::Indented);
        ctx.out.flush();
        return ctx.result(true);
    }
    // The changes were given but the dialog did not go through; nothing is saved.
    if (!applied)
        return Exit::Refused;
    // Saved by Apply when saving automatically; saved here otherwise.
    const bool saved = !HasUnsavedChanges(core.project) || session.saveProject();
    // Saving counts as done when the project has no unsaved changes left; saveProject() runs only
    // if there are some.
    return ctx.result(saved);
}

// The project browser's lines, as JSON.
int projectBrowse(CliContext& ctx)
{
    // Gets its rows as delimited text lines from ProjectBrowser, sorts them in that form, and
    // splits them into JSON objects at the end.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists the project files of the backup locations as the project browser shows them, "
                       "sorted as the browser was last sorted."));
    const QCommandLineOption location(QStringLiteral("location"),
                                      QStringLiteral("Only this folder (a backup location or any other)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption sort(QStringLiteral("sort"),
                                  QStringLiteral("Sort column: filename, rev, modified, by, locked, location."),
                                  QStringLiteral("column"));
    parser.addOptions({location, sort});
    int code = Exit::Ok;
    QStringList none;
    if (!ctx.parse(parser, code) || !ctx.positional(parser, 0, none, code))
        return code;

    // A copy, so that replacing the backup locations below affects this listing and not the core's
    // settings.
    tsettingsdata settings = ctx.core.settings;
    QString only;
    if (parser.isSet(location)) {
        only = parser.value(location);
        // A folder that is not among the configured locations becomes the only one in the copy. A
        // configured one leaves the list as it is, and the filter passed to projectLines() does
        // the narrowing.
        if (!settings.backuplocation.contains(only))
            settings.backuplocation = {only};
    }
    // Without --sort the column last stored by the browser applies.
    int column = ProjectBrowser::readStoredState(ctx.core.windows()).sortby;
    if (parser.isSet(sort)) {
        // The position in this list is the column number, so the order matters: "modified" gives
        // 2. Upper and lower case make no difference, and an unknown name gives -1, which is
        // refused.
        const QStringList names{QStringLiteral("filename"), QStringLiteral("rev"),    QStringLiteral("modified"),
                                QStringLiteral("by"),       QStringLiteral("locked"), QStringLiteral("location")};
        column = int(names.indexOf(parser.value(sort).toLower()));
        if (column < 0)
            return ctx.usageError(QStringLiteral("unknown sort column \"") + parser.value(sort) + u'"');
    }
    QStringList lines = ProjectBrowser::projectLines(settings, only);
    // The bound is for the stored column, which has not been checked: a stored -1 becomes 0, and
    // one past the end becomes the last column.
    ProjectBrowser::sortLines(lines, qBound(0, column, ProjectBrowser::ColumnCount - 1));

    // Keys by column number, in the same order as the sort names above. Moving one would put
    // values under the wrong key.
    const QStringList keys{QStringLiteral("filename"), QStringLiteral("rev"),    QStringLiteral("modified"),
                           QStringLiteral("by"),       QStringLiteral("locked"), QStringLiteral("location")};
    QJsonArray array;
    for (const QString& line : lines) {
        QJsonObject item;
        for (int c = 0; c < keys.size(); ++c)
            item.insert(keys.at(c), ColumnText::GetColValue(line, c, ColumnText::defaultSeparator()));
        // Not a column of its own: the path is worked out from the whole line.
        item.insert(QStringLiteral("path"), ProjectBrowser::pathOfLine(line));
        array.append(item);
    }
    ctx.out << QJsonDocument(array).toJson(QJsonDocument::Indented);
    ctx.out.flush();
    return Exit::Ok;
}

// Opens a project and watches its backup location as the main window does
// with monitoring switched on, printing every log line ("<type>\t<text>").
int projectWatch(CliContext& ctx)
{
    // Runs in stages that depend on each other: connect the log, open the project, set up
    // monitoring, then sit in an event loop in which the notifications and timers are delivered.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Opens the project and reports changes to the project files of its backup location, as "
                       "the program does with folder monitoring on. Each log line is printed as its type, a tab "
                       "and its text. The reopen question is answered with --yes or --no."));
    parser.addPositionalArgument(QStringLiteral("FILE.hrp"), QStringLiteral("The project file."));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Stop after this many seconds (default: never)."),
                                     QStringLiteral("n"));
    const QCommandLineOption poll(QStringLiteral("poll"),
                                  QStringLiteral("Compare file sizes and times instead of relying on notifications."));
    parser.addOptions({seconds, poll});
    int code = Exit::Ok;
    QStringList files;
    if (!ctx.parse(parser, code) || !ctx.positional(parser, 1, files, code))
        return code;
    // Starts as true so that a missing option passes the check; toInt() clears it for text that is
    // not a number. A limit of 0, given or by default, means no time limit.
    bool ok = true;
    const int limit = parser.isSet(seconds) ? parser.value(seconds).toInt(&ok) : 0;
    if (!ok || limit < 0)
        return ctx.usageError(QStringLiteral("--seconds takes a whole number"));

    VellumCore& core = ctx.core;
    // The reopen question comes while watching; one without an answer is refused, the watch goes on.
    ctx.prompt.setStopWhenUnanswered(false);
    // Connected before the project is opened, so log lines from the opening are printed too. Line
    // breaks inside a message become blanks, which keeps one record per output line, and Qt::endl
    // flushes each one so that a reading program sees it at once.
    QObject::connect(&core.log(), &AppLog::lineAdded, &core, [&ctx](const LogLine& line) {
        QString text = line.message;
        text.replace(u'\n', u' ');
        ctx.out << line.type << '\t' << text << Qt::endl;
    });
    if (!ProjectSession(core).openProject(files.first()))
        return Exit::Refused;

    // For this run only: the stored switch is left as it is.
    core.settings.disablemonitoring = false;
    FolderMonitoring& monitoring = FolderMonitoring::of(core);
    // Has to happen before apply() below starts the monitoring. The folder monitor and the polling
    // of stores are set to the same interval.
    if (parser.isSet(poll)) {
        monitoring.monitor().setPollMode(TOrb_DirMonitor::PollMode::Only);
        monitoring.monitor().setPollInterval(1000);
        monitoring.setStorePollInterval(1000);
    }
    monitoring.apply();
    // Without this check a watch that did not start would leave the command waiting in the loop
    // for changes that are never reported.
    if (!monitoring.watching())
        return Exit::Refused;

    QEventLoop loop;
    // The timer takes milliseconds, so --seconds 90 gives 90000. With a limit of 0 no timer is
    // started, and the command runs until a signal ends it.
    if (limit > 0)
        QTimer::singleShot(limit * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return Exit::Ok;
}

} // namespace

// Each line ties a group and a name to one of the functions above; the summary is what the usage
// list prints beside them.
VELLUM_CLI_COMMAND("project", "show", "Print a project file as JSON", projectShow)
VELLUM_CLI_COMMAND("project", "new", "Create a project file", projectNew)
VELLUM_CLI_COMMAND("project", "info", "Show or change a project's information", projectInfo)
VELLUM_CLI_COMMAND("project", "browse", "List the projects of the backup locations", projectBrowse)
VELLUM_CLI_COMMAND("project", "watch", "Report changes to a project's backup location", projectWatch)
