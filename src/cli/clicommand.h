#pragma once

// vellum-cli runs the program's own commands without a window. Each
// subcommand registers itself (VELLUM_CLI_COMMAND) with its group and name
// ("project show") and gets a context holding the core, the prompt that
// turns messages into stderr lines and questions into --yes/--no answers,
// and its own arguments.

#include "app/prompt.h"

#include <QCommandLineParser>
#include <QHash>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

class ProjectFileHold;
class VellumCore;

namespace Exit {
constexpr int Ok = 0;
constexpr int Refused = 1; // the command refused or failed
constexpr int Usage = 2;   // bad usage
} // namespace Exit

// Thrown by the prompt when a question has no answer: the command stops
// where it stands, before it changes anything the question was about.
// Caught by main(); what the command held (the project file's lock, a
// half-written archive) is let go on the way out.
struct QuestionWithoutAnswer
{
};

// Messages go to stderr as "error: ...", "warning: ...", information to
// stdout. Questions take the answer given with --yes or --no; without one
// the command stops (QuestionWithoutAnswer). The same question answered Yes
// again and again (a save that keeps failing) gets Yes a few times, a
// little later each time, and then No.
class CliPrompt : public Prompt
{
public:
    enum class Answer { None, Yes, No };
    enum class Keep { None, Mine, Theirs };
    static constexpr int MaxYesPerQuestion = 3;

    CliPrompt(QTextStream& out, QTextStream& err);
    void setAnswer(Answer answer) { m_answer = answer; }
    // How a conflict with another user's saved changes is settled (--keep).
    void setKeep(Keep keep) { m_keep = keep; }
    // Commands that keep running (watching a folder) refuse an unanswered
    // question instead of stopping.
    void setStopWhenUnanswered(bool stop) { m_stopWhenUnanswered = stop; }
    // The pause before a repeated Yes grows by this much each time.
    void setRepeatDelay(int milliseconds) { m_repeatDelayMs = milliseconds; }
    void setFolderAnswer(const QString& folder) { m_folder = folder; }
    // The answer to a file dialog; a bare name is taken in the dialog's start folder.
    void setFileAnswer(const QString& file) { m_file = file; }
    // Something was refused or failed: an error, or a question nobody answered.
    bool failed() const { return m_failed; }
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // For a step that is only a side effect: its errors and warnings are
    // printed as warnings without failing the command, and its questions
    // are answered No.
    void setAside(bool aside) { m_aside = aside; }

    void error(const QString& text) override;
    void errorAside(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    using Prompt::question;
    bool question(const QString& text, DefaultButton enter) override;
    QString browseForFolder(const QString& title, const QString& startFolder, bool newFolderButton) override;
    QString saveFileName(const FileDialogRequest& request) override;
    QString openFileName(const FileDialogRequest& request) override;
    void showDialog(DialogRequest& request) override;

    // Dialogs are answered by the command that knows its options.
    std::function<void(DialogRequest&)> dialogHandler;

private:
    static QString oneLine(const QString& text);

    QTextStream& m_out;
    QTextStream& m_err;
    Answer m_answer = Answer::None;
    Keep m_keep = Keep::None;
    QString m_folder;
    QString m_file;
    bool m_failed = false;
    bool m_quiet = false;
    bool m_aside = false;
    bool m_stopWhenUnanswered = true;
    int m_repeatDelayMs = 500;
    QHash<QString, int> m_yesGiven;
};

struct CliContext
{
    QStringList arguments; // "vellum-cli GROUP NAME" as one item, then the command's own arguments
    QTextStream& out;
    QTextStream& err;
    CliPrompt& prompt;
    VellumCore& core;
    // The project file's lock, held from reading the project to the end of
    // a command that may change it.
    std::shared_ptr<ProjectFileHold> hold;
    int waitSeconds = 60;

    // Adds --yes, --no, --user and --help, parses, and applies them. False
    // (with `exitCode` set) when the command must end at once.
    bool parse(QCommandLineParser& parser, int& exitCode);
    // Takes the project file's lock for the rest of the command (waiting for
    // another copy up to --wait). `writesOnlyPerhaps`: a command that may
    // not change the project goes on without a lock where none can be made.
    bool holdProjectFile(const QString& file, bool writesOnlyPerhaps = false);
    // For commands that take exactly `count` positional arguments.
    bool positional(const QCommandLineParser& parser, int count, QStringList& values, int& exitCode);
    int usageError(const QString& text);
    // The exit code after a command ran: refused when the prompt saw a failure.
    int result(bool ok) const;
};

// The rule every command follows, as its --help states it.
inline const char* const QuestionRule =
    "A question not answered by --yes or --no stops the command before it changes anything.\n"
    "Exit codes: 0 done, 1 refused or failed (nothing or not everything done), 2 bad usage.\n";

// What a command does to the project: read it, change it, or change it
// only in some cases (extracting may store a custom source folder).
enum class Access { Read, Change, PerhapsChange };

// Adds FILE.hrp and the `more` positional arguments (name, description
// pairs), parses, and opens the project file through the open command.
// `values` receives every positional argument, the file first. A command
// that changes the project holds the file's lock from here to its end, so
// the copies of the program take turns.
bool OpenProjectArgument(CliContext& ctx, QCommandLineParser& parser, const QList<QPair<QString, QString>>& more,
                         QStringList& values, int& exitCode, Access access = Access::Read);
// The command ran: what it changed and did not save yet is saved now.
int FinishProjectCommand(CliContext& ctx, bool ok);
// The same for a command whose change is a side effect (`what`, such as the
// custom location an extraction stores): a save that fails is a warning,
// asks nothing (no retry, no overwrite) and leaves the exit code alone.
int FinishProjectCommand(CliContext& ctx, bool ok, const QString& what);

struct CliCommand
{
    QString group;
    QString name;
    QString summary;
    std::function<int(CliContext&)> run;
};

void RegisterCliCommand(const CliCommand& command);
const QList<CliCommand>& CliCommands();

#define VELLUM_CLI_CONCAT_(a, b) a##b
#define VELLUM_CLI_CONCAT(a, b) VELLUM_CLI_CONCAT_(a, b)
#define VELLUM_CLI_COMMAND(group, name, summary, function)                                                             \
    namespace {                                                                                                        \
    const bool VELLUM_CLI_CONCAT(registered_, __LINE__) =                                                              \
        (RegisterCliCommand({QStringLiteral(group), QStringLiteral(name), QStringLiteral(summary), function}), true);  \
    }
