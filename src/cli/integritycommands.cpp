// vellum-cli revision verify and file history: reading a project's archives
// back, without changing anything.

#include "app/vellumcore.h"
#include "clicommand.h"
#include "common/utf8bytes.h"
#include "projectjson.h"
#include "revision/filehistory.h"
#include "revision/revisionverify.h"
#include "session/projectsession.h"
#include "storage/backupstore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>

namespace {

// Parses, then opens the project file (the first argument) to read it.
bool openProjectToRead(CliContext& ctx, QCommandLineParser& parser, int positionals, QStringList& values, int& code)
{
    // The steps run in this order because each needs the one before: parsing fills the parser,
    // positional() fills values, and values.first() relies on that, so positionals must be at
    // least 1. When one of the first two stops the command, the exit code is whatever it put into
    // code.
    if (!ctx.parse(parser, code) || !ctx.positional(parser, positionals, values, code))
        return false;
    // The session object is a temporary; what it opens is read afterwards through ctx.core, which
    // is where the callers take the project from.
    if (!ProjectSession(ctx.core).openProject(StorePath::absolute(values.first()))) {
        code = Exit::Refused;
        return false;
    }
    return true;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a state is added. These texts end up in the JSON report, so changing one changes the output
// scripts read.
QString stateText(RevisionVerdict::State state)
{
    switch (state) {
    case RevisionVerdict::State::Ok: return QStringLiteral("ok");
    case RevisionVerdict::State::Missing: return QStringLiteral("missing");
    case RevisionVerdict::State::Unreadable: return QStringLiteral("unreadable");
    case RevisionVerdict::State::Broken: return QStringLiteral("broken");
    case RevisionVerdict::State::NotChecked: return QStringLiteral("not checked");
    }
    // Reached only by a value outside the states listed above; the report then carries an empty
    // state.
    return QString();
}

// Builds one element of the report's "revisions" array. The first four keys are always there,
// while "error" and "broken" depend on the verdict, so a reader of the JSON must allow for their
// absence.
QJsonObject verdictToJson(const RevisionVerdict& v)
{
    QJsonObject o{{QStringLiteral("revision"), v.revision},
                  {QStringLiteral("archive"), v.archive},
                  {QStringLiteral("state"), stateText(v.state)},
                  {QStringLiteral("entries"), v.entries}};
    if (!v.error.isEmpty())
        o.insert(QStringLiteral("error"), v.error);
    // The state decides, not the problem list: a broken archive gets the array even if it is
    // empty, and problems recorded under another state are not printed.
    if (v.state == RevisionVerdict::State::Broken) {
        QJsonArray broken;
        for (const ZipEntryProblem& problem : v.problems)
            broken.append(QJsonObject{{QStringLiteral("entry"), PrintableText(problem.entry)},
                                      {QStringLiteral("reason"), problem.reason}});
        o.insert(QStringLiteral("broken"), broken);
    }
    return o;
}

// Sets up an answer to the verify dialog, lets VerifyRevisions() raise that dialog, and turns the
// report it fills into JSON. The exit code follows the same allGood() as the "ok" key, so the two
// cannot disagree.
int revisionVerify(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads every archive of the project (or of the named revisions) in full and checks every "
                       "entry: CRC-32 and sizes, local header against central directory, readable data. Prints the "
                       "report as JSON: per revision ok, missing, unreadable or broken (with the entries), and the "
                       "archives of the project folder that have no record. Changes nothing; exits 1 when anything "
                       "is wrong."));
    const QCommandLineOption revision(QStringLiteral("revision"),
                                      QStringLiteral("A revision to check; repeatable (default: all)."),
                                      QStringLiteral("name"));
    parser.addOption(revision);
    parser.addPositionalArgument(QStringLiteral("FILE.hrp"), QStringLiteral("The project file."));
    QStringList files;
    int code = Exit::Ok;
    if (!openProjectToRead(ctx, parser, 1, files, code))
        return code;
    // As long work, so Ctrl+C stops the check as the window's Cancel does.
    ctx.prompt.dialogHandler = [&core = ctx.core](DialogRequest& request) {
        // Any other dialog passes through with its request untouched. For this one the check runs
        // right here, inside the handler: the report is stored first, then execute tells the
        // caller that the dialog was confirmed. The core's cancel flag is handed to the verifier
        // so that a signal can reach the running check.
        if (auto* verify = dynamic_cast<VerifyRevisionsRequest*>(&request)) {
            verify->report = core.runLongWork([&] { return verify->verifier->run(core.cancelFlag(), nullptr); });
            verify->execute = true;
        }
    };
    VerifyReport report;
    // The handler must be in place before this call, because the work happens while the dialog is
    // being answered. A refusal leaves without printing any JSON.
    if (!VerifyRevisions(ctx.core, parser.values(revision), report))
        return Exit::Refused;
    QJsonArray revisions;
    for (const RevisionVerdict& v : report.revisions)
        revisions.append(verdictToJson(v));
    const QJsonObject out{{QStringLiteral("project"), ctx.core.project.name},
                          {QStringLiteral("ok"), report.allGood()},
                          {QStringLiteral("revisions"), revisions},
                          {QStringLiteral("orphans"), QJsonArray::fromStringList(report.orphans)}};
    ctx.out << QJsonDocument(out).toJson(QJsonDocument::Indented);
    ctx.out.flush();
    // A report with faults is still printed in full; only the exit code turns to Refused.
    return report.allGood() ? Exit::Ok : Exit::Refused;
}

// Prints what ReadFileHistory() finds for one path, leaving out the revisions where nothing is to
// be told. The rows are collected first and printed only if at least one revision really holds the
// file.
int fileHistory(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints, as JSON, the revisions (oldest first) whose archive holds PATH (relative to the "
                       "source folder), with size, entry date and CRC-32, and where it appeared, changed or "
                       "disappeared. Reads the archives' directories only. Exits 1 when no revision holds it."));
    parser.addPositionalArgument(QStringLiteral("FILE.hrp"), QStringLiteral("The project file."));
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The file, relative to the source folder."));
    QStringList values;
    int code = Exit::Ok;
    if (!openProjectToRead(ctx, parser, 2, values, code))
        return code;
    // From here on the converted name is used throughout: for the search, in the JSON and in the
    // error message, so the output may spell the path differently from the argument.
    const QString path = FileHistoryEntryName(values.at(1));
    const QVector<FileVersion> history = ReadFileHistory(ctx.core.settings, ctx.core.project, path);
    QJsonArray versions;
    bool found = false;
    for (const FileVersion& v : history) {
        if (v.change == FileVersion::Change::Absent)
            continue;
        // A row can be listed without the file being present, for example where it disappeared.
        // Such rows do not count as a find.
        found = found || v.present();
        QJsonObject o{{QStringLiteral("revision"), v.revision},
                      {QStringLiteral("archive"), v.archive},
                      {QStringLiteral("change"), FileVersionChangeText(v.change)}};
        // Size, date and CRC mean something only where the file is present, so other rows go
        // without these keys.
        if (v.present()) {
            o.insert(QStringLiteral("size"), v.size);
            o.insert(QStringLiteral("date"), DateToJson(v.dateTime));
            // Eight hexadecimal digits in lower case, padded with zeros: 0xBEEF is written as
            // "0000beef".
            o.insert(QStringLiteral("crc"), QStringLiteral("%1").arg(v.crc, 8, 16, QLatin1Char('0')));
        }
        if (!v.error.isEmpty())
            o.insert(QStringLiteral("error"), v.error);
        versions.append(o);
    }
    // Rows gathered without a find, such as ones that carry just an error, are dropped here and
    // the message takes their place.
    if (!found) {
        ctx.prompt.error(QStringLiteral("No revision of project \"") + ctx.core.project.name
                         + QStringLiteral("\" holds \"") + path + QStringLiteral("\"."));
        return Exit::Refused;
    }
    const QJsonObject out{{QStringLiteral("project"), ctx.core.project.name},
                          {QStringLiteral("path"), path},
                          {QStringLiteral("versions"), versions}};
    ctx.out << QJsonDocument(out).toJson(QJsonDocument::Indented);
    ctx.out.flush();
    return Exit::Ok;
}

} // namespace

// The first two strings are the group and the name that main() compares with the words on the
// command line.
VELLUM_CLI_COMMAND("revision", "verify", "Check that every revision's archive reads back intact (JSON report)",
                   revisionVerify)
VELLUM_CLI_COMMAND("file", "history", "The revisions that hold a file, and where it changed (JSON)", fileHistory)
