// vellum-cli update check|download: the update window's work without a
// window. The update log goes to stderr as "update: " lines, the change
// notes to stdout like any information box.

#include "app/vellumcore.h"
#include "clicommand.h"
#include "update/updateclient.h"

namespace {

// --host and --port over the "InternetUpdate.ini" values.
bool prepare(CliContext& ctx, QCommandLineParser& parser, const QString& description, UpdateClient& client, int& code)
{
    // Returns false once code holds the exit code, and both commands then return it without
    // contacting the server.
    parser.setApplicationDescription(description);
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("The update server (default: \"Host\")."),
                                  QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Its port (default: \"Port\")."),
                                  QStringLiteral("port"));
    parser.addOptions({host, port});
    if (!ctx.parse(parser, code))
        return false;
    if (!parser.positionalArguments().isEmpty()) {
        code = ctx.usageError(QStringLiteral("too many arguments"));
        return false;
    }
    // The configured port is the starting value, and only --port replaces it.
    int portValue = client.Settings().port;
    if (parser.isSet(port)) {
        bool ok = false;
        portValue = parser.value(port).toInt(&ok);
        // Text such as "abc" clears ok, while 0 and 70000 parse as numbers and fail the range test
        // instead.
        if (!ok || portValue < 1 || portValue > 65535) {
            code = ctx.usageError(QStringLiteral("--port takes a number from 1 to 65535"));
            return false;
        }
    }
    // Host and port are overridden independently: with --port 8080 alone, the host still comes
    // from the settings.
    client.SetServer(parser.isSet(host) ? parser.value(host) : client.Settings().host, portValue);
    // Connected before either command starts its request, so the log lines of the whole exchange
    // reach stderr. The lambda holds ctx by reference, which works because the client is a local
    // of the command and ends before ctx does.
    QObject::connect(&client, &UpdateClient::logLine,
                     [&ctx](const QString& line) { ctx.err << "update: " << line << Qt::endl; });
    return true;
}

int updateCheck(CliContext& ctx)
{
    QCommandLineParser parser;
    UpdateClient client(ctx.core);
    int code = Exit::Ok;
    if (!prepare(ctx, parser,
                 QStringLiteral("Asks the update server for the installer's build and tells whether it is newer "
                                "than this program's build."),
                 client, code))
        return code;
    const bool newer = client.UpdateAvailable();
    if (!client.ServerBuildReceived())
        return Exit::Refused;
    ctx.out << "server build: " << client.ServerBuild() << '\n'
            << "own build: " << client.OwnBuild() << '\n'
            << "update available: " << (newer ? "yes" : "no") << Qt::endl;
    return Exit::Ok;
}

int updateDownload(CliContext& ctx)
{
    QCommandLineParser parser;
    UpdateClient client(ctx.core);
    int code = Exit::Ok;
    if (!prepare(ctx, parser,
                 QStringLiteral("Runs the full update: when the server has a newer build, downloads the change "
                                "notes and the installer, checks the installer's signature against \"PublicKey\" "
                                "and starts it."),
                 client, code))
        return code;
    client.RunFullUpdate();
    if (!client.ServerBuildReceived())
        return Exit::Refused;
    if (!client.UpdateAvailableFound())
        return ctx.result(true);
    return ctx.result(client.InstallerStarted());
}

} // namespace

VELLUM_CLI_COMMAND("update", "check", "Ask the update server whether a newer build exists", updateCheck)
VELLUM_CLI_COMMAND("update", "download", "Download, verify and start a newer installer", updateDownload)
