/*
 * Carries out the main window's general commands: login, log settings and log book, start-up and
 * exit, the about box, help, and opening things through the desktop. Dialogs work on a request
 * filled from the settings, and a result is copied back only when the request comes back with
 * execute set. RunFirstActivation() and CloseQuery() hand the project work to ProjectSession.
 * Failures of the desktop commands pass through reportFailure(), which both shows and logs them.
 */
#include "shellcommands.h"

#include "app/applog.h"
#include "app/vellumcore.h"
#include "common/boundedread.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "model/projectrecords.h"
#include "platform/desktopservices.h"
#include "platform/safefile.h"
#include "session/projectsession.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

namespace {
constexpr qint64 kMaxLogBookSize = 64 * 1024 * 1024;
} // namespace

bool Login(VellumCore& core)
{
    LoginRequest request;
    request.user = core.settings.user;
    core.prompt().showDialog(request);
    if (!request.execute)
        return false;
    core.settings.user = request.user;
    return true;
}

bool ApplicationLogSettings(VellumCore& core)
{
    LogSettingsRequest request;
    request.logfile = core.settings.logfile;
    request.enablelogfile = core.settings.enablelogfile;
    core.prompt().showDialog(request);
    if (!request.execute)
        return false;
    core.settings.logfile = request.logfile;
    core.settings.enablelogfile = request.enablelogfile;
    return true;
}

QString BrowseLogFile(VellumCore& core, const QString& current)
{
    FileDialogRequest request;
    const QFileInfo info(current);
    // For "/logs/run.txt" the dialog starts in "/logs" and proposes "run.txt"; with no current
    // file it starts in the main path and proposes no name. The choice is only returned, and
    // storing it is left to the caller.
    request.startFolder = current.isEmpty() ? core.settings.mainpath : info.absolutePath();
    request.proposedName = info.fileName();
    request.filter = QStringLiteral("Log Files (*.txt)|*.txt");
    return core.prompt().saveFileName(request);
}

void ShowLogBook(VellumCore& core)
{
    LogBookRequest request;
    request.logfile = core.settings.logfile;
    core.prompt().showDialog(request);
}

// Returns either the log or a sentence saying why there is none, both meant for display; the
// caller gets no separate error.
QString LogBookText(const QString& logfile)
{
    if (logfile.isEmpty() || !QFileInfo::exists(logfile))
        return QStringLiteral("No log file defined.");
    // Years of log lines are still shown; a log that grew past this is no
    // text a memo can show.
    const BoundedRead read = readBounded(logfile, kMaxLogBookSize);
    if (!read.ok())
        return QStringLiteral("Cannot read ") + logfile + QStringLiteral(": ") + read.reason + u'.';
    // The log is written in the locale's encoding, line by line.
    QStringDecoder decoder(QStringDecoder::System);
    QString text = decoder.decode(read.data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Runs the start-up steps in a fixed order. When the update check returns true, nothing else
// happens and the result is false, so the first-after-install flag stays set for the next start.
// Callbacks may be left empty; those steps are then skipped.
bool RunFirstActivation(VellumCore& core, const FirstActivation& steps)
{
    if (steps.updateCheck && steps.updateCheck())
        return false;
    tsettingsdata& settings = core.settings;
    if (settings.maximizeonstartup && steps.maximize)
        steps.maximize();
    if (settings.firstafterinstall) {
        // Cleared before the callback and whether or not it runs, so the backup locations are
        // offered at most once, and only while no project path is set.
        settings.firstafterinstall = false;
        if (settings.projectpath.isEmpty() && steps.backupLocations)
            steps.backupLocations();
    }
    // Comes before any project is opened, so that the user name is already set by then. Cancelling
    // the login does not stop the start-up.
    if (settings.user.isEmpty())
        Login(core);

    // A file passed in takes precedence: the last project is then neither opened nor checked, even
    // if opening the given file fails.
    if (!steps.projectFile.isEmpty()) {
        ProjectSession(core).openProject(steps.projectFile);
    } else if (settings.openlastproject && !settings.lastproject.isEmpty()) {
        if (QFileInfo(settings.lastproject).isFile())
            ProjectSession(core).openProject(settings.lastproject);
        else
            settings.lastproject.clear();
    }

    if (steps.startMinimized && steps.minimizeToTray)
        steps.minimizeToTray();
    return true;
}

// Returns true when the program may exit. With unsaved changes it first tries the automatic save,
// if that is switched on, and judges it by whether changes remain, not by saveProject()'s result.
// A successful save exits without any further question.
bool CloseQuery(VellumCore& core, bool shuttingDown)
{
    tprojectrecord& project = core.project;
    if (HasUnsavedChanges(project)) {
        if (core.settings.saveprojectonrevision) {
            ProjectSession(core).saveProject();
            // A save that failed or was refused must not lose the changes silently.
            if (!HasUnsavedChanges(project))
                return true;
        }
        // Ending at the system's request: keeping the program running for a
        // question nobody answers is not an option.
        if (!core.prompt().unattended()
            && !core.prompt().question(QStringLiteral("Last project is not saved, exit anyway?"), DefaultButton::No))
            return false;
        // Reached after a "yes" as well as when nobody could be asked, so the log records each
        // exit that leaves changes behind.
        core.addtolog(QStringLiteral("Project ") + project.name + QStringLiteral(" Exit without saving the changes."),
                      LogType::Normal);
        return true;
    }
    if (shuttingDown)
        return true;
    return core.prompt().question(QStringLiteral("Are you sure to exit Vellum?"));
}

// Remembers the project for the next start, where RunFirstActivation() reads it. With no named
// project open, the earlier value stays.
void WindowClosed(VellumCore& core)
{
    if (!core.project.filename.isEmpty())
        core.settings.lastproject = core.project.filename;
}

AboutRequest MakeAboutRequest(const QString& programFile, const QString& homePage)
{
    AboutRequest request;
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    GetFileVersionNumbers(programFile, major, minor, release, build);
    // Numbers 2, 5, 1 and 340 give "2.5.1 (340)".
    request.revision = QString::number(major) + u'.' + QString::number(minor) + u'.' + QString::number(release)
        + QStringLiteral(" (") + QString::number(build) + u')';
    const double date = GetFileDateTime(programFile);
    // A date of 0 stands for no file time, and the request's date is then left unset.
    if (date != 0)
        request.date = LocaleFormat::DateToStr(date) + QStringLiteral(", ") + LocaleFormat::TimeToStr(date);
    request.homePage = homePage;
    return request;
}

void ShowAbout(VellumCore& core, const QString& homePage)
{
    AboutRequest request = MakeAboutRequest(QCoreApplication::applicationFilePath(), homePage);
    core.prompt().showDialog(request);
}

namespace {

// Hands `ok` back unchanged so that a command can report and return in one statement.
bool reportFailure(VellumCore& core, bool ok, const QString& message)
{
    if (!ok) {
        core.prompt().error(message);
        core.addtolog(message, LogType::Failure);
    }
    return ok;
}

} // namespace

bool OpenHomePage(VellumCore& core, const QString& address)
{
    // Only a web address goes to the desktop's opener: the address comes
    // from a settings file and must not name a local program or script.
    const QUrl url(address, QUrl::StrictMode);
    // Demands a host as well as the scheme, so a "file:" address and a web address without a host
    // are both refused.
    const bool web = url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && !url.host().isEmpty();
    // The && keeps a refused address from reaching the desktop; the person sees the same message
    // as when the opener fails.
    return reportFailure(core, web && core.runLongWork([&] { return core.desktop().openUrl(url.toString()); }),
                         QStringLiteral("Failed to open product home page."));
}

// Keeps a copy of the bundled page in the main path and asks the desktop to open that copy. If
// this fails, the page is shown in a dialog, and only if that fails too is an error reported.
bool OpenHelp(VellumCore& core, const QString& bundledPage)
{
    // Joined without a separator, so mainpath has to end with one.
    const QString target = core.settings.mainpath + QStringLiteral("vellum.html");
    bool ok = false;
    QFile source(bundledPage);
    if (source.open(QIODevice::ReadOnly)) {
        // Part of the program itself, not a file of the disk.
        const QByteArray page = source.readAll();
        // A copy larger than the page is no copy of it.
        const BoundedRead existing = readBounded(target, page.size());
        // Writes only when the copy is missing, unreadable or different, so a changed page
        // replaces the old copy while an identical one is left untouched.
        ok = (existing.ok() && existing.data == page) || WriteFileAtomically(target, page);
    }
    if (ok && core.runLongWork([&] { return core.desktop().openDocument(target); }))
        return true;
    // No browser to hand it to (a bare desktop, a virtual display): the
    // page the program carries is shown by the program itself.
    HelpRequest request;
    // Without a usable copy on disk the dialog reads the bundled page directly.
    request.page = ok ? target : bundledPage;
    if (QFile::exists(request.page)) {
        core.prompt().showDialog(request);
        // When the dialog does not set execute, the help counts as not shown and control falls
        // through to the failure report.
        if (request.execute) {
            core.addtolog(QStringLiteral("No program opens \"") + target
                              + QStringLiteral("\"; the help is shown in Vellum's own window."),
                          LogType::Detail);
            return true;
        }
    }
    return reportFailure(core, false, QStringLiteral("Failed to open help file \"") + target + QStringLiteral("\"."));
}

bool StartCommandPrompt(VellumCore& core)
{
    return reportFailure(core, core.desktop().startTerminal(), QStringLiteral("Failed to start command prompt."));
}

bool StartNotepad(VellumCore& core)
{
    return reportFailure(core, core.desktop().startTextEditor(), QStringLiteral("Failed to start text editor."));
}

bool ExploreAppDataFolder(VellumCore& core)
{
    return reportFailure(core, core.runLongWork([&] { return core.desktop().exploreFolder(core.settings.mainpath); }),
                         QStringLiteral("Failed to open folder \"") + core.settings.mainpath + QStringLiteral("\"."));
}
