// vellum-cli project show / project new

#include "app/vellumcore.h"
#include "clicommand.h"
#include "common/clock.h"
#include "common/textutils.h"
#include "model/projectfile.h"
#include "projectjson.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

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
    const bool read = ReadProjectFile(project, file);
    if (!read) {
        const QString backup = file + QStringLiteral(".bak");
        if (!QFileInfo(file).exists() && QFileInfo::exists(backup)) {
            ctx.err << "error: project file \"" << file << "\" not found; showing its backup \"" << backup << "\""
                    << Qt::endl;
        } else {
            ctx.err << "error: " << (QFileInfo::exists(file) ? "cannot read" : "no such") << " project file \"" << file
                    << "\"" << Qt::endl;
            return Exit::Refused;
        }
    }
    ctx.out << QJsonDocument(ProjectToJson(project)).toJson(QJsonDocument::Indented);
    ctx.out.flush();
    return read ? Exit::Ok : Exit::Refused;
}

int projectNew(CliContext& ctx)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a new project file with the defaults of New Project (state \"Started\", "
                       "exclusions \"*.bak\" and \"*.~*\" unless given, creator and modifier = the user)."));
    parser.addPositionalArgument(QStringLiteral("FILE.hrp"),
                                 QStringLiteral("The project file; a bare name goes into --backup-location."));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Project name (required)."), QStringLiteral("name"));
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("Source folder (required)."),
                                    QStringLiteral("dir"));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Wildcard mask left out of revisions; repeatable."),
                                     QStringLiteral("mask"));
    const QCommandLineOption location(QStringLiteral("backup-location"),
                                      QStringLiteral("Backup location holding the project file."), QStringLiteral("dir"));
    parser.addOptions({name, source, exclude, location});
    int code = Exit::Ok;
    QStringList files;
    if (!ctx.parse(parser, code) || !ctx.positional(parser, 1, files, code))
        return code;
    if (parser.value(name).trimmed().isEmpty())
        return ctx.usageError(QStringLiteral("--name is required"));
    if (!parser.isSet(source))
        return ctx.usageError(QStringLiteral("--source is required"));

    QString file = files.first();
    if (parser.isSet(location) && QFileInfo(file).fileName() == file)
        file = QDir(parser.value(location)).filePath(file);
    file = QFileInfo(file).absoluteFilePath();
    if (QFileInfo::exists(file)
        && !ctx.prompt.question(QStringLiteral("File \"") + file + QStringLiteral("\" already exists.\nOverwrite existing file?")))
        return Exit::Refused;

    const QString user = ctx.core.settings.user;
    tprojectrecord project;
    ResetProject(project);
    project.name = parser.value(name).trimmed();
    project.creator = user;
    project.modifier = user;
    project.state = QStringLiteral("Started");
    project.location = QFileInfo(parser.value(source)).absoluteFilePath();
    const QStringList masks = parser.isSet(exclude) ? parser.values(exclude)
                                                    : QStringList{QStringLiteral("*.bak"), QStringLiteral("*.~*")};
    project.excludefilter = JoinCaretList(masks);
    project.allowupdate = true;
    project.requiretestforrelease = true;
    project.requireacceptedforrelease = false;
    project.date = Clock::now();
    project.filename = file;

    QString error;
    if (!WriteProjectFile(project, file, &error)) {
        ctx.prompt.error(QStringLiteral("Failed to save project file \"") + QFileInfo(file).fileName()
                         + QStringLiteral("\".\n") + error);
        return Exit::Refused;
    }
    ctx.out << file << Qt::endl;
    return Exit::Ok;
}

} // namespace

VELLUM_CLI_COMMAND("project", "show", "Print a project file as JSON", projectShow)
VELLUM_CLI_COMMAND("project", "new", "Create a project file", projectNew)
