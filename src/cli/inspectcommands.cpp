// vellum-cli diff, revision files, revision changes: the line comparison and
// the revision file list of the program, on the command line.

#include "inspect/inspectcommands.h"
#include "app/vellumcore.h"
#include "clicommand.h"
#include "common/daycount.h"
#include "common/textutils.h"
#include "inspect/filecomparison.h"
#include "inspect/revisionchanges.h"
#include "inspect/revisionfilelist.h"
#include "model/projectrecords.h"
#include "projectargs.h"
#include "revision/revisionarchive.h"
#include "storage/backupstore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Like diff: 0 for equal files, 1 for different ones, 2 for trouble.
namespace DiffExit {
// Kept apart from Exit, where 1 means refused: here 1 is a normal answer, and a script can tell it
// from 2.
constexpr int Equal = 0;
constexpr int Different = 1;
constexpr int Trouble = 2;
} // namespace DiffExit

// The result lines go out in large blocks of the files' own bytes (UTF-8
// for every encoding the files were in): a comparison of long files prints
// every line of both.
void printResult(QTextStream& out, const FileComparison& comparison)
{
    // The raw writes below bypass the text stream, so what it still buffers must go out first or
    // it would appear after the result.
    out.flush();
    QByteArray block;
    // 262144 bytes. The size is checked after a line was added, so a block can pass the limit by
    // one line; the extra 4096 bytes leave room for that, and a longer line makes the block grow.
    constexpr qsizetype kBlock = qsizetype(1) << 18;
    block.reserve(kBlock + 4096);
    const auto flush = [&] {
        std::fwrite(block.constData(), 1, size_t(block.size()), stdout);
        block.clear();
    };
    for (const DiffStep& step : comparison.outcome.steps) {
        // A line "a" found in both files prints once as "0a", with the bytes of the first file; a
        // line "b" found only in the second prints as "2b". A step that is neither common nor only
        // in the first is taken from the second.
        if (step.isCommon()) {
            block += '0';
            block += comparison.first.bytes(step.first);
        } else if (step.onlyInFirst()) {
            block += '1';
            block += comparison.first.bytes(step.first);
        } else {
            block += '2';
            block += comparison.second.bytes(step.second);
        }
        block += '\n';
        if (block.size() >= kBlock)
            flush();
    }
    // Written outside the loop, so a comparison without any steps still ends with its count.
    block += QByteArray::number(comparison.outcome.differences) + '\n';
    flush();
    // Empties the C library's buffer, so later output through the text stream cannot overtake
    // these lines.
    std::fflush(stdout);
}

// UTF-8 straight to the standard output: a text stream would decode and
// encode megabytes of a long listing again.
void printJson(QTextStream& out, const QJsonObject& json)
{
    // Same order rule as in printResult: the stream's pending text goes before the raw bytes.
    out.flush();
    // The indented form already ends with a line break, so none is added.
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int diffFiles(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Compares two text files line by line as \"Compare Files\" does. Prints every line of both, "
                       "each after \"0\" (in both), \"1\" (only in FILE1) or \"2\" (only in FILE2), then the number "
                       "of differing lines; for a binary file (a NUL byte in its first block) only whether the two "
                       "differ. Exit status: 0 equal, 1 different, 2 trouble."));
    parser.addPositionalArgument(QStringLiteral("FILE1"), QStringLiteral("The first file."));
    parser.addPositionalArgument(QStringLiteral("FILE2"), QStringLiteral("The second file."));
    int code = Exit::Ok;
    QStringList files;
    // `code` is still Ok here only after --help, which also stops the command. Every other early
    // end becomes Trouble, because a usage error must not look like a comparison result.
    if (!ctx.parse(parser, code) || !ctx.positional(parser, 2, files, code))
        return code == Exit::Ok ? code : DiffExit::Trouble;
    const FileComparison comparison = CompareFiles::compare(files.at(0), files.at(1));
    // A binary pair is an answer and not a failure: the message goes to standard output, and the
    // exit code still tells equal from different.
    if (comparison.result == FileComparison::Result::Binary) {
        ctx.out << comparison.message << Qt::endl;
        return comparison.identical ? DiffExit::Equal : DiffExit::Different;
    }
    // Checked before anything is printed, so a file that could not be compared leaves no partial
    // result on standard output.
    if (comparison.result != FileComparison::Result::Compared) {
        ctx.prompt.error(comparison.message);
        return DiffExit::Trouble;
    }
    printResult(ctx.out, comparison);
    return comparison.outcome.differences == 0 ? DiffExit::Equal : DiffExit::Different;
}

// The entry's local date and time without the time zone's say, as stored.
QString isoDateTime(double days)
{
    QDate date;
    QTime time;
    // 0 stands for no date; it gives an empty string, as does a value that cannot be converted.
    if (days == 0 || !DaysToDateAndTime(days, date, time))
        return QString();
    // Joined from the two parts without a zone or offset, for example "2024-03-01T09:05:00". A
    // reader must take it as local time.
    return date.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss"));
}

// The four keys are present for every entry; a missing date shows as an empty "dateTime".
QJsonObject entryJson(const FileListEntry& entry, const QString& otherName)
{
    // Few keys: a listing holds tens of thousands of entries.
    return QJsonObject{{QStringLiteral("name"), entry.name},
                       {QStringLiteral("size"), entry.size},
                       {QStringLiteral("dateTime"), isoDateTime(entry.dateTime)},
                       {QStringLiteral("note"), RevisionFileList::note(entry, otherName)}};
}

// Works through the program's own View File(s) command. viewFiles() asks for its file list dialog
// through the prompt, CliPrompt::showDialog passes the request to the handler set here, and the
// handler prints JSON where the window would show a list. The handler therefore has to be in place
// before viewFiles() runs.
int revisionFiles(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("View File(s): prints the files of a revision's archive as JSON, each with its note against "
                       "your working copy (\"Exists in archive only.\", \"Older in archive (...).\", \"Later in "
                       "archive (...).\"); with --differences-only, only those with a note and the working copy's "
                       "files the archive lacks (\"Exists in working copy only.\")."));
    parser.addOption(revisionOption());
    const QCommandLineOption differencesOnly(QStringLiteral("differences-only"),
                                             QStringLiteral("List only the entries that differ, and the files of "
                                                            "your working copy that the revision lacks."));
    parser.addOption(differencesOnly);
    int code = Exit::Ok;
    if (!openAndSelect(ctx, parser, Row::Revision, code))
        return code;
    VellumCore& core = ctx.core;
    // Becomes true once the listing was read and, if asked for, filtered. While it is false the
    // command is refused, even if viewFiles() itself returns true.
    bool listed = false;
    // Captures this function's locals by reference, so it can serve only requests made before the
    // function returns.
    ctx.prompt.dialogHandler = [&](DialogRequest& request) {
        // Any other dialog is left as showDialog prepared it, not confirmed.
        auto* fileList = dynamic_cast<FileListRequest*>(&request);
        if (!fileList)
            return;
        FileListing listing;
        if (!RevisionFileList::read(core, fileList->filename, listing))
            return;
        if (parser.isSet(differencesOnly)) {
            QVector<FileListEntry> workingCopyOnly;
            QString error;
            // Needs the complete listing, so it runs before the filter below. After filtering, a
            // file that is the same in both places would be gone from the listing and could pass
            // for one the archive lacks.
            if (!RevisionFileList::readWorkingCopyOnly(core, listing, workingCopyOnly, error)) {
                ctx.prompt.error(error);
                return;
            }
            listing = RevisionFileList::differencesOnly(listing, workingCopyOnly);
        }
        listed = true;
        QJsonArray entries;
        for (const FileListEntry& entry : listing.entries)
            entries.append(entryJson(entry, listing.otherName));
        QJsonObject json;
        json.insert(QStringLiteral("archive"), listing.archive);
        json.insert(QStringLiteral("size"), listing.archiveSize);
        json.insert(QStringLiteral("sizeText"), FormatByteSize(listing.archiveSize));
        json.insert(QStringLiteral("dateTime"), isoDateTime(listing.archiveDateTime));
        json.insert(QStringLiteral("workingFolder"), listing.workingFolder);
        json.insert(QStringLiteral("entries"), entries);
        printJson(ctx.out, json);
    };
    // The order of the operands matters: viewFiles() runs the handler, and `listed` has its final
    // value only afterwards.
    return ctx.result(InspectCommands(core).viewFiles() && listed);
}

// Resolves both revisions to their archives, compares the archives' entries and sorts the changes
// into three lists. Standard output stays empty until every check has passed, so a refused run
// leaves no half-written JSON.
int revisionChanges(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints as JSON which files were added, removed or changed (size or CRC) from one revision "
                       "to another, read from the archives' directories."));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("The earlier revision's name."),
                                  QStringLiteral("name"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("The later revision's name."),
                                QStringLiteral("name"));
    parser.addOptions({from, to});
    int code = Exit::Ok;
    if (!openProject(ctx, parser, code))
        return code;
    // Can be tested only now, because openProject is what parses the arguments.
    if (!parser.isSet(from) || !parser.isSet(to))
        return ctx.usageError(QStringLiteral("--from and --to are required"));
    const tprojectrecord& p = ctx.core.project;
    QStringList archives;
    // --from is handled first, which makes archives[0] the earlier side and archives[1] the later
    // one in the comparison and the output.
    for (const QString& name : {parser.value(from), parser.value(to)}) {
        if (!selectRevision(ctx, name))
            return Exit::Refused;
        const QString archive = RevisionArchivePath(ctx.core.settings, p.name, name);
        // Looked up before the comparison, so the error can name the archive that is missing. The
        // prompt turns the line break in the message into a space.
        if (!StoreFor(archive)->stat(archive).exists) {
            ctx.prompt.error(QStringLiteral("Failed to locate file\n") + archive);
            return Exit::Refused;
        }
        archives << archive;
    }
    QVector<ArchiveChange> changes;
    QString error;
    if (!CompareArchiveEntries(archives.at(0), archives.at(1), changes, error)) {
        ctx.prompt.error(error);
        return Exit::Refused;
    }
    // Created before the loop, so a list without changes still appears in the output, as an empty
    // array.
    QJsonArray added;
    QJsonArray removed;
    QJsonArray changed;
    for (const ArchiveChange& change : changes) {
        QJsonObject json;
        json.insert(QStringLiteral("name"), change.name);
        // An added file has a size only on the later side and a removed one only on the earlier
        // side, so both use the plain key "size".
        switch (change.kind) {
        case ArchiveChange::Kind::Added:
            json.insert(QStringLiteral("size"), change.toSize);
            added.append(json);
            break;
        case ArchiveChange::Kind::Removed:
            json.insert(QStringLiteral("size"), change.fromSize);
            removed.append(json);
            break;
        // Both sizes are given, and they can be equal: then the CRC alone differs.
        case ArchiveChange::Kind::Changed:
            json.insert(QStringLiteral("fromSize"), change.fromSize);
            json.insert(QStringLiteral("toSize"), change.toSize);
            changed.append(json);
            break;
        }
    }
    // QJsonObject keeps its keys sorted, so the output runs "added", "changed", "from", "removed",
    // "to", whatever the order of the inserts.
    QJsonObject json;
    json.insert(
        QStringLiteral("from"),
        QJsonObject{{QStringLiteral("revision"), parser.value(from)}, {QStringLiteral("archive"), archives[0]}});
    json.insert(QStringLiteral("to"),
                QJsonObject{{QStringLiteral("revision"), parser.value(to)}, {QStringLiteral("archive"), archives[1]}});
    json.insert(QStringLiteral("added"), added);
    json.insert(QStringLiteral("removed"), removed);
    json.insert(QStringLiteral("changed"), changed);
    printJson(ctx.out, json);
    return Exit::Ok;
}

} // namespace

// The empty name makes this a command of one word, "diff". The macro builds its variable's name
// from __LINE__, so each registration needs a line of its own; two on one line would clash.
VELLUM_CLI_COMMAND("diff", "", "Compare two text files line by line", diffFiles)
VELLUM_CLI_COMMAND("revision", "files", "List a revision's files with notes as JSON", revisionFiles)
VELLUM_CLI_COMMAND("revision", "changes", "List what changed between two revisions as JSON", revisionChanges)
