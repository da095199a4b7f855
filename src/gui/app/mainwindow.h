#pragma once

// The main window: the open project's header, its revisions and releases
// (newest first), its Notes and To-do texts, the application log and the
// lock picture, and the menus that reach every command. The window only
// lays out, refreshes from the records and forwards menu items to the
// commands; the commands are core code working on the VellumCore.

#include "app/dialogregistry.h"
#include "app/mainactions.h"
#include "app/settingswitches.h"
#include "app/startup.h"
#include "buildinfo.h"

#include <QMainWindow>

class LogPanel;
class ProgressDisplay;
class ProjectHeader;
class LanguageMenu;
class ProjectPages;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;
class TLogBox;
class TOrb_PageControl;
class TOrb_headercontrol;
class TOrb_label;
class TOrb_memo;
class TOrb_progressbar;
class TOrb_statusbar;
class TOrb_stringgrid;
class TOrb_trayicon;
class VellumCore;
struct LogLine;

struct TFVellumOptions
{
    StartupResult startup;
    // Opened at the first activation instead of the last project.
    QString projectFile;
    // Started by the log-on entry: the first activation ends in the tray.
    bool startMinimized = false;
    // The product's home page (Help menu, about box).
    QString homePage = QStringLiteral(VELLUM_HOME_PAGE);
};

class TFVellum : public QMainWindow
{
    Q_OBJECT

public:
    TFVellum(VellumCore& core, const TFVellumOptions& options = TFVellumOptions(), QWidget* parent = nullptr);
    ~TFVellum() override;

    VellumCore& Core() const { return m_core; }
    DialogRegistry& Dialogs() { return m_dialogs; }

    // The activation handler: the first activation once, then the refresh.
    void FormActivate();
    // Redraws everything from the records.
    void RefreshView();
    // One tick of the 500 ms tab highlighting timer.
    void TimerTick();

    bool FirstTime() const { return ffirsttime; }
    bool ShuttingDown() const { return FShuttingDown; }
    // The desktop session ends: closes without the exit question (unsaved
    // changes are still saved or asked about); false when the person keeps
    // the program running.
    bool EndSession();
    void SetShuttingDown(bool value) { FShuttingDown = value; }
    // The system asks the program to end (a desktop logging out, SIGTERM):
    // nobody will answer, so nothing asks any more, open dialogs are
    // cancelled, and once no command runs the window ends as at the end of
    // a session, the settings saved.
    void EndUnattended();

    // Another start of the program handed over: the window comes to the
    // front, and the project it named (if any) opens as soon as no dialog
    // or command is in the way.
    void ShowFromAnotherStart(const QString& projectFile);

    // The menu items; subsystems bind their commands here.
    MainActions& Actions() { return *m_actions; }
    QAction* Action(MainAction id) const { return (*m_actions)[id]; }

    // The window's areas, and parts of them tests reach.
    ProjectHeader* Header() const { return m_header; }
    ProjectPages* Pages() const { return m_pages; }
    ProgressDisplay* Progress() const { return m_progress; }
    LogPanel* Log() const { return m_logPanel; }
    TOrb_stringgrid* RevisionGrid() const;
    TOrb_stringgrid* ReleaseGrid() const;
    TOrb_headercontrol* RevisionHeader() const;
    TOrb_headercontrol* ReleaseHeader() const;
    TOrb_memo* NotesMemo() const;
    TOrb_memo* TodoMemo() const;
    TLogBox* LogBox() const;
    TOrb_trayicon* Tray() const { return m_tray; }
    QLabel* LockImage() const;
    TOrb_statusbar* ProgressStatusBar() const;
    TOrb_progressbar* ProgressBar() const;
    QLabel* ProgressText() const;
    QLabel* ValueLabel(const QString& caption) const;
    TOrb_label* DescriptionLabel() const;
    QToolButton* ProjectInfoButton() const;
    QToolButton* FileListButton() const;
    QToolButton* ExtractButton() const;
    int MemoFontPointSize() const { return m_memoFontSize; }
    int TableFontPointSize() const { return m_tableFontSize; }
    // The lock picture shown: "lock", "unlock" or empty.
    QString LockPicture() const;
    // The Settings menu's languages.
    LanguageMenu* Languages() const { return m_languageMenu; }

Q_SIGNALS:
    // After every refresh (folder monitoring follows the backup location here).
    void viewRefreshed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLayout();
    void createMenus();
    void bindOwnCommands();
    void bindSubsystems();
    void applyFonts();
    void applyLayout();
    void storeLayout();
    void applyAvailability();
    void fillTables();
    void loadSideFiles();
    void onRevisionCell(int row);
    void onReleaseCell(int row);
    void onPageRequested(int page, int row);
    void onLogLine(const LogLine& line);
    void chooseFont(bool memo, int size);
    // To the tray, or without one minimized as usual; at start without one
    // the window stays as it is. Either way the log says why.
    void minimizeToTray(bool atStart);
    void openHandedProject();
    // A started installer replaces the program: it ends as at the end of a
    // session (unsaved changes still saved or asked about).
    void endForInstaller();
    void endWhenIdle();

    VellumCore& m_core;
    TFVellumOptions m_options;
    DialogRegistry m_dialogs;
    MainActions* m_actions = nullptr;
    LanguageMenu* m_languageMenu = nullptr;
    bool ffirsttime = true;
    bool FShuttingDown = false;
    bool firsttimeontimer = true;
    bool m_refreshing = false;
    QString m_handedProject;

    ProjectHeader* m_header = nullptr;
    ProjectPages* m_pages = nullptr;
    ProgressDisplay* m_progress = nullptr;
    QSplitter* m_splitter = nullptr;
    LogPanel* m_logPanel = nullptr;
    TOrb_trayicon* m_tray = nullptr;
    std::function<bool()> m_updateCheckAtStart;
    QList<std::function<void()>> m_afterRefresh;
    QTimer* m_timer = nullptr;
    QTimer* m_endTimer = nullptr;
    int m_memoFontSize = 10;
    int m_tableFontSize = 8;
};
