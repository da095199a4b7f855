#pragma once

// The application shell's own commands: login, the log settings and the
// log book, the first activation after start-up, the closing rules, the
// about box's data and the small commands that hand something to the
// desktop (help, home page, terminal, text editor, the data folder).

#include "app/prompt.h"

#include <QString>

#include <functional>

class VellumCore;

// ---- Login ----------------------------------------------------------------

struct LoginRequest : DialogRequest
{
    QString user; // in: the current user; out: the name typed
};

// Shows the login dialog; on Ok the typed name (an empty one logs out) is the user.
bool Login(VellumCore& core);

// ---- Application log ------------------------------------------------------

struct LogSettingsRequest : DialogRequest
{
    QString logfile;
    bool enablelogfile = false;
};

struct LogBookRequest : DialogRequest
{
    QString logfile;
};

// "Application Log": the "Log Settings" dialog; Ok copies its fields into the settings.
bool ApplicationLogSettings(VellumCore& core);
// The dialog's "Browse": the save-file dialog starting at `current`; empty when cancelled.
QString BrowseLogFile(VellumCore& core, const QString& current);
// The dialog's "Show Log".
void ShowLogBook(VellumCore& core);
// What the log book shows: the file's text, or "No log file defined.".
QString LogBookText(const QString& logfile);

// ---- First activation and closing -----------------------------------------

struct FirstActivation
{
    // A project named on the command line; opened instead of the last project.
    QString projectFile;
    // Started by the desktop's log-on entry: end minimized in the tray.
    bool startMinimized = false;

    // The silent update check and its question; true when it started an
    // installer. Unset where no update window is built.
    std::function<bool()> updateCheck;
    std::function<void()> maximize;
    // The backup-locations dialog; unset while that dialog is not built.
    std::function<void()> backupLocations;
    std::function<void()> minimizeToTray;
};

// The steps after start-up, in order: the update check, maximize, the
// backup locations on the very first run, the login when nobody is logged
// in, reopening the last project (or opening the one named on the command
// line), and minimizing to the tray. False when the update check started an
// installer: the other steps are skipped and the program is to end.
bool RunFirstActivation(VellumCore& core, const FirstActivation& steps);

// The close request: saves or asks about unsaved changes, otherwise asks
// whether to exit unless the desktop session is ending. True: close. With
// the prompt unattended nothing is asked: unsaved changes that automatic
// saving did not store are logged as left unsaved.
bool CloseQuery(VellumCore& core, bool shuttingDown);
// The window closes: the open project becomes the last project.
void WindowClosed(VellumCore& core);

// ---- About and the small commands -----------------------------------------

struct AboutRequest : DialogRequest
{
    QString revision; // "major.minor.release (build)"
    QString date;     // the program file's date: short date ", " long time
    QString homePage;
};

AboutRequest MakeAboutRequest(const QString& programFile, const QString& homePage);
void ShowAbout(VellumCore& core, const QString& homePage);

// The help page in a window of the program, for a desktop that has no
// program to open it with.
struct HelpRequest : DialogRequest
{
    QString page; // the page's file
};

bool OpenHomePage(VellumCore& core, const QString& address);
// Copies the bundled help page into the data folder when it differs and
// opens it with the desktop's program, or else in the program's own help
// window (HelpRequest).
bool OpenHelp(VellumCore& core, const QString& bundledPage);
bool StartCommandPrompt(VellumCore& core);
bool StartNotepad(VellumCore& core);
bool ExploreAppDataFolder(VellumCore& core);
