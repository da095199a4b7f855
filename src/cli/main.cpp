/*
 * Finds the command named on the command line and runs it against a freshly built core. The global
 * switches and the help and version requests are dealt with first, so those return before any
 * settings are read. After that the prompt, the core, the settings, the log output and the signal
 * guard are set up in that order, and a CliContext hands them to the command. Its return value
 * becomes the exit code unless long work was cancelled or a question had no answer.
 */
#include "app/folders.h"
#include "app/settings.h"
#include "app/vellumcore.h"
#include "buildinfo.h"
#include "clicommand.h"
#include "interrupt.h"
#include "platform/desktopservices.h"
#include "session/projectsession.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

void printUsage(QTextStream& out)
{
    out << "usage: vellum-cli [--help] [--version] [-v|--verbose] GROUP COMMAND [OPTIONS] [ARGUMENTS]\n\n"
           "Runs Vellum's commands without a window, on the same settings and files.\n"
           "Every command takes --help, --user NAME (for this command only), --wait SECONDS,\n"
           "and --yes or --no to answer its questions. --verbose prints the log lines on stderr.\n"
           "A command that changes a project holds its file's lock from reading to saving;\n"
           "others wait for it (--wait, default 60 seconds).\n"
        << QuestionRule << "\nCommands:\n";
    // Sorted in a copy, by group and then by name, so the list that the lookup in main() walks
    // keeps its order.
    QList<CliCommand> commands = CliCommands();
    std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) {
        return a.group == b.group ? a.name < b.name : a.group < b.group;
    });
    for (const CliCommand& c : commands)
        out << "  " << QString(c.group + u' ' + c.name).trimmed().leftJustified(22) << ' ' << c.summary << '\n';
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellum"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUM_VERSION_STRING));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = app.arguments();
    bool verbose = false;
    // The switch is recognised in first place only, and removed so that the positions used below
    // are the same with and without it. value(1) gives an empty string when there is no such
    // argument.
    if (args.value(1) == QLatin1String("-v") || args.value(1) == QLatin1String("--verbose")) {
        verbose = true;
        args.removeAt(1);
    }
    const QString first = args.value(1);
    if (args.size() < 2 || first == QLatin1String("--help") || first == QLatin1String("-h")
        || first == QLatin1String("help")) {
        printUsage(out);
        // A call without arguments, or with just --verbose, shows the same text but counts as
        // wrong usage.
        return args.size() < 2 ? Exit::Usage : Exit::Ok;
    }
    if (first == QLatin1String("--version")) {
        out << "vellum-cli " << VELLUM_VERSION_STRING << Qt::endl;
        return Exit::Ok;
    }

    const QString group = first;
    QString name = args.value(2);
    const CliCommand* command = nullptr;
    for (const CliCommand& c : CliCommands()) {
        if (c.group == group && c.name == name)
            command = &c;
    }
    // A command of its own, without a group ("vellum-cli diff A B").
    qsizetype ownArguments = 3;
    for (const CliCommand& c : CliCommands()) {
        // Tried only when no group and name matched. With "diff A B" the name held "A", which is
        // really an argument: it is cleared, and ownArguments = 2 passes on both A and B.
        if (!command && c.group == group && c.name.isEmpty()) {
            command = &c;
            name.clear();
            ownArguments = 2;
        }
    }
    if (!command) {
        err << "error: unknown command '" << QString(group + u' ' + name).trimmed() << "'" << Qt::endl;
        err << "Try 'vellum-cli --help'." << Qt::endl;
        return Exit::Usage;
    }

    // Nothing started from the command line may pop up on a desktop.
    DesktopServices::setInstance(new RecordingDesktopServices);
    CliPrompt prompt(out, err);
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    const SettingsFileRead settingsRead = ReadSettingsFile(core.settings, core.layout);
    if (!settingsRead.notice.isEmpty())
        prompt.errorAside(settingsRead.notice);
    if (verbose) {
        QObject::connect(&core.log(), &AppLog::lineAdded,
                         [&err](const LogLine& line) { err << "log: " << line.message << Qt::endl; });
    }

    // As the main window does on every refresh.
    QObject::connect(&core, &VellumCore::refreshRequested, &core, [&core] { ProjectSession(core).updateRecentList(); });

    // Declared after core, so it is destroyed first and the handler is gone before the core is.
    const StopLongWorkOnInterrupt interrupts(core);
    CliContext context{QStringList{QString(QStringLiteral("vellum-cli ") + group + u' ' + name).trimmed()}
                           + args.mid(ownArguments),
                       out, err, prompt, core};
    try {
        const int code = command->run(context);
        // Cancelling overrides the command's own result, even a successful one.
        if (!core.longWorkCancelled())
            return code;
        err << "error: cancelled" << Qt::endl;
        return Exit::Refused;
    } catch (const QuestionWithoutAnswer&) {
        // Nothing is printed at this point; the exit code alone reports it.
        return Exit::Refused;
    }
}
