/*
 * Carries a subcommand from its arguments to its exit code without a window. CliContext::parse
 * reads the shared options and hands them to the prompt and the core. OpenProjectArgument builds
 * on it, takes the file's lock where the command may write, and then opens the project. After the
 * command's own work, FinishProjectCommand saves what is still unsaved. Along the way, messages,
 * questions and dialogs end up in CliPrompt, whose m_failed flag is set but not cleared again, so
 * one failure turns a later good result into Exit::Refused.
 */
#include "clicommand.h"

#include "app/vellumcore.h"
#include "common/utf8bytes.h"
#include "session/mergeconflict.h"
#include "session/projectfilehold.h"
#include "session/projectsession.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

CliPrompt::CliPrompt(QTextStream& out, QTextStream& err)
    : m_out(out)
    , m_err(err)
{
}

// Keeps a message on one line of the transcript: "Failed to locate file\nx.zip" prints as "Failed
// to locate file x.zip". simplified() also folds runs of spaces, so a path with two spaces in a
// row is shown with one.
QString CliPrompt::oneLine(const QString& text)
{
    QString copy = text;
    copy.replace(u'\n', u' ');
    copy.replace(u'\r', u' ');
    // Nothing from a file or an archive may steer the terminal.
    return PrintableText(copy.simplified());
}

void CliPrompt::error(const QString& text)
{
    // Has to come before m_failed is set, or an error in a side step would fail the whole command.
    if (m_aside) {
        errorAside(text);
        return;
    }
    m_failed = true;
    m_err << "error: " << oneLine(text) << Qt::endl;
}

// Leaves m_failed alone, so the command can still end with Exit::Ok.
void CliPrompt::errorAside(const QString& text)
{
    m_err << "warning: " << oneLine(text) << Qt::endl;
}

void CliPrompt::warning(const QString& text)
{
    // A warning box ends the commands that show one; treat it as a refusal.
    if (!m_aside)
        m_failed = true;
    m_err << "warning: " << oneLine(text) << Qt::endl;
}

void CliPrompt::information(const QString& text)
{
    // Quiet drops information and nothing else; errors, warnings and the question transcript still
    // reach stderr.
    if (!m_quiet)
        m_out << oneLine(text) << Qt::endl;
}

bool CliPrompt::question(const QString& text, DefaultButton enter)
{
    // Named for whoever reads the transcript: this Yes replaces or removes something.
    const char* const asked = enter == DefaultButton::No ? "question (default no): " : "question: ";
    // Tested before m_answer, so even --yes does not confirm anything in a side step.
    if (m_aside) {
        m_err << asked << oneLine(text) << " -> no" << Qt::endl;
        return false;
    }
    switch (m_answer) {
    case Answer::Yes: {
        // Counted by the exact text: the same question about another file is a new one and starts
        // at 0.
        const int given = m_yesGiven.value(text);
        // With a limit of 3 and the default delay of 500 ms, the first Yes comes at once, the
        // second after 500 ms and the third after 1000 ms; the fourth time the answer is No. This
        // ends a caller that retries for as long as it hears Yes.
        if (given >= MaxYesPerQuestion) {
            m_err << asked << oneLine(text) << " -> no (answered yes " << given << " times already)" << Qt::endl;
            return false;
        }
        if (given > 0)
            QThread::msleep(ulong(m_repeatDelayMs) * ulong(given));
        m_yesGiven.insert(text, given + 1);
        m_err << asked << oneLine(text) << " -> yes" << Qt::endl;
        return true;
    }
    case Answer::No: m_err << asked << oneLine(text) << " -> no" << Qt::endl; return false;
    case Answer::None: break;
    }
    // Set before the throw, so a command that goes on with a plain No is refused at the end as
    // well.
    m_failed = true;
    m_err << "error: " << oneLine(text) << " (answer with --yes or --no)" << Qt::endl;
    if (m_stopWhenUnanswered)
        throw QuestionWithoutAnswer();
    return false;
}

QString CliPrompt::browseForFolder(const QString& title, const QString& startFolder, bool newFolderButton)
{
    Q_UNUSED(title)
    Q_UNUSED(startFolder)
    Q_UNUSED(newFolderButton)
    return m_folder;
}

// With start folder "backups", "out.zip" becomes a file in "backups". "sub/out.zip" differs from
// its own file name, so it counts as a path and is returned as given, as is an object store path.
QString CliPrompt::saveFileName(const FileDialogRequest& request)
{
    // A bare name typed into a save dialog lands in the folder it opened in.
    if (!m_file.isEmpty() && !IsObjectStorePath(m_file) && QFileInfo(m_file).fileName() == m_file
        && !request.startFolder.isEmpty())
        return StorePath::join(request.startFolder, m_file);
    return m_file;
}

QString CliPrompt::openFileName(const FileDialogRequest& request)
{
    Q_UNUSED(request)
    return m_file;
}

void CliPrompt::showDialog(DialogRequest& request)
{
    // A dialog that neither the conflict branch nor the handler settles goes back to its caller as
    // not confirmed.
    request.execute = false;
    // Whichever command saves: only --keep settles another user's changes, never --yes.
    if (auto* conflict = dynamic_cast<MergeConflictRequest*>(&request)) {
        // Both outcomes return from here, so a command's dialogHandler does not get to see a merge
        // conflict.
        if (m_keep == Keep::None) {
            m_failed = true;
            m_err << "error: " << oneLine(conflict->text()) << " (settle with --keep mine or --keep theirs)"
                  << Qt::endl;
            return;
        }
        conflict->keep = m_keep == Keep::Mine ? MergeKeep::Mine : MergeKeep::Theirs;
        conflict->execute = true;
        m_err << "warning: " << oneLine(conflict->text()) << " -> kept " << (m_keep == Keep::Mine ? "mine" : "theirs")
              << Qt::endl;
        return;
    }
    // A command that expects no dialogs sets no handler, and calling an empty std::function would
    // throw.
    if (dialogHandler)
        dialogHandler(request);
}

// Adds the shared options to a parser that already holds the command's own, since a parser must
// know every option before it reads the arguments. The core is touched last, so a usage error or
// --help leaves its settings as they were.
bool CliContext::parse(QCommandLineParser& parser, int& exitCode)
{
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("Answer Yes to every question."));
    const QCommandLineOption no(QStringLiteral("no"), QStringLiteral("Answer No to every question."));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Act as this user (default: the last user)."),
                                  QStringLiteral("name"));
    const QCommandLineOption wait(QStringLiteral("wait"),
                                  QStringLiteral("Wait this long for another copy that is changing the project file "
                                                 "(default 60)."),
                                  QStringLiteral("seconds"));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("When another user saved a change to a value this command changes "
                                                 "too, keep mine or theirs (default: refuse)."),
                                  QStringLiteral("mine|theirs"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(keep);
    parser.addOption(yes);
    parser.addOption(no);
    parser.addOption(user);
    parser.addOption(wait);
    parser.addOption(help);
    // parse() and not process(), which would print the error and end the program itself instead of
    // handing back an exit code. The first item of `arguments` is skipped as the program name.
    if (!parser.parse(arguments)) {
        exitCode = usageError(parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        // The parser names the program file; the usage line names the command.
        QString text = parser.helpText();
        // "Usage: " is 7 characters long, so the program name runs from position 7 to "
        // [options]". "Usage: vellum-cli [options] FILE.hrp" becomes "Usage: vellum-cli project
        // show [options] FILE.hrp". Help text of another shape is printed unchanged.
        const qsizetype usage = text.indexOf(QLatin1String("Usage: "));
        const qsizetype options = text.indexOf(QLatin1String(" [options]"));
        if (usage == 0 && options > 0)
            text.replace(7, options - 7, arguments.value(0));
        out << text << QuestionRule << '\n';
        exitCode = Exit::Ok;
        return false;
    }
    if (parser.isSet(yes) && parser.isSet(no)) {
        exitCode = usageError(QStringLiteral("--yes and --no exclude each other"));
        return false;
    }
    prompt.setAnswer(parser.isSet(yes)      ? CliPrompt::Answer::Yes
                         : parser.isSet(no) ? CliPrompt::Answer::No
                                            : CliPrompt::Answer::None);
    if (parser.isSet(keep)) {
        const QString value = parser.value(keep);
        if (value != QLatin1String("mine") && value != QLatin1String("theirs")) {
            exitCode = usageError(QStringLiteral("--keep takes mine or theirs"));
            return false;
        }
        prompt.setKeep(value == QLatin1String("mine") ? CliPrompt::Keep::Mine : CliPrompt::Keep::Theirs);
    }
    if (parser.isSet(wait)) {
        bool ok = false;
        waitSeconds = parser.value(wait).toInt(&ok);
        // toInt() clears `ok` for text such as "abc" or "1.5". 0 is accepted.
        if (!ok || waitSeconds < 0) {
            exitCode = usageError(QStringLiteral("--wait takes a whole number of seconds"));
            return false;
        }
    }
    // Runs with or without --wait: the default of 60 is passed on as 60000.
    ProjectFileHold::setWaitLimit(core, waitSeconds * 1000);
    // The remembered login stays as it is; --user acts for this command only.
    core.overrideForThisRun(parser.isSet(user) ? std::optional<QString>(parser.value(user)) : std::nullopt, true);
    return true;
}

// Takes exactly `count` values: for 2, one gives "missing argument" and three give "too many
// arguments". `values` is filled even when the result is false.
bool CliContext::positional(const QCommandLineParser& parser, int count, QStringList& values, int& exitCode)
{
    values = parser.positionalArguments();
    if (values.size() == count)
        return true;
    exitCode =
        usageError(values.size() < count ? QStringLiteral("missing argument") : QStringLiteral("too many arguments"));
    return false;
}

// Returns the exit code so that a caller can print and leave in one statement. It writes to `err`
// directly, so the prompt's failed flag stays as it was.
int CliContext::usageError(const QString& text)
{
    err << "error: " << text << Qt::endl;
    err << "Try '" << arguments.value(0) << " --help'." << Qt::endl;
    return Exit::Usage;
}

// The lock is stored in the context and so outlives this call.
bool CliContext::holdProjectFile(const QString& file, bool writesOnlyPerhaps)
{
    hold = std::make_shared<ProjectFileHold>(core, StorePath::absolute(file),
                                             writesOnlyPerhaps ? ProjectFileHold::Need::IfPossible
                                                               : ProjectFileHold::Need::Required);
    return hold->ok();
}

// `ok` alone does not decide: a command may return true after the prompt has shown an error.
int CliContext::result(bool ok) const
{
    return ok && !prompt.failed() ? Exit::Ok : Exit::Refused;
}

bool OpenProjectArgument(CliContext& ctx, QCommandLineParser& parser, const QList<QPair<QString, QString>>& more,
                         QStringList& values, int& exitCode, Access access)
{
    // Added before the others, which makes the project file values.first() and the expected count
    // more.size() + 1.
    parser.addPositionalArgument(QStringLiteral("FILE.hrp"), QStringLiteral("The project file."));
    for (const auto& argument : more)
        parser.addPositionalArgument(argument.first, argument.second);
    if (!ctx.parse(parser, exitCode) || !ctx.positional(parser, int(more.size()) + 1, values, exitCode))
        return false;
    const QString file = StorePath::absolute(values.first());
    // The lock comes before the project is read. Taken afterwards, another copy could change the
    // file in between, and this command would work on old contents.
    if (access != Access::Read && !ctx.holdProjectFile(file, access == Access::PerhapsChange)) {
        exitCode = Exit::Refused;
        return false;
    }
    // Opening logs and updates the recent list; nothing of that is this command's output.
    if (!ProjectSession(ctx.core).openProject(file)) {
        exitCode = Exit::Refused;
        return false;
    }
    return true;
}

// Saves even when `ok` is false, so what a failed command had already changed is kept.
int FinishProjectCommand(CliContext& ctx, bool ok)
{
    if (HasUnsavedChanges(ctx.core.project)) {
        ProjectSession(ctx.core).saveProject();
        // Success is judged by whether changes are still pending, which also covers a save that
        // was declined.
        if (HasUnsavedChanges(ctx.core.project)) {
            ctx.err << "error: the project's changes were not saved" << Qt::endl;
            return Exit::Refused;
        }
    }
    return ctx.result(ok);
}

int FinishProjectCommand(CliContext& ctx, bool ok, const QString& what)
{
    if (HasUnsavedChanges(ctx.core.project)) {
        // Set for the save alone: its errors are printed as warnings, and question() answers No
        // before it could throw past the reset below.
        ctx.prompt.setAside(true);
        ProjectSession(ctx.core).saveProject();
        ctx.prompt.setAside(false);
        if (HasUnsavedChanges(ctx.core.project))
            ctx.err << "warning: " << what << " was not saved in the project file" << Qt::endl;
    }
    return ctx.result(ok);
}

namespace {
QList<CliCommand>& registry()
{
    // Built on the first call. Commands register from static initialisers in several source files,
    // whose order is not fixed, so a list at file level might not exist yet when the first one
    // arrives.
    static QList<CliCommand> commands;
    return commands;
}
} // namespace

void RegisterCliCommand(const CliCommand& command)
{
    registry().append(command);
}

// The order is that of registration, which can differ between builds; code that needs a fixed
// order has to sort.
const QList<CliCommand>& CliCommands()
{
    return registry();
}
