#pragma once

// The main window: the open project's header, its revisions and releases
// (newest first), its Notes and To-do texts, the application log and the
// lock picture, and the menus that reach every command. The window only
// lays out, refreshes from the records and forwards menu items to the
// commands; the commands are core code working on the VellumCore.

#include "app/dialogregistry.h"
#include "app/settingswitches.h"
#include "app/startup.h"
#include "buildinfo.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>

class QGroupBox;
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
class TF_Update;
class VellumCore;
struct LogLine;

// A menu item that knows whether a command has been connected to it, so
// that items whose command is not built stay disabled.
class TMenuAction : public QAction
{
    Q_OBJECT

public:
    using QAction::QAction;
    bool HasCommand() const;
};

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

    VellumCore& Core() const { return fCore; }
    DialogRegistry& Dialogs() { return fDialogs; }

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

    // Parts tests and the subsystems' binders reach.
    QAction* Action(const QString& objectName) const;
    TOrb_stringgrid* RevisionGrid() const { return fRevisionGrid; }
    TOrb_stringgrid* ReleaseGrid() const { return fReleaseGrid; }
    TOrb_headercontrol* RevisionHeader() const { return fRevisionHeader; }
    TOrb_headercontrol* ReleaseHeader() const { return fReleaseHeader; }
    TOrb_memo* NotesMemo() const { return fNotes; }
    TOrb_memo* TodoMemo() const { return fTodo; }
    TLogBox* LogBox() const { return fLogBox; }
    TOrb_PageControl* Pages() const { return fPages; }
    TOrb_trayicon* Tray() const { return fTray; }
    TF_Update* UpdateWindow() const { return fUpdateWindow; }
    QLabel* LockImage() const { return fLockImage; }
    TOrb_statusbar* ProgressStatusBar() const { return fStatusBar; }
    TOrb_progressbar* ProgressBar() const { return fProgressBar; }
    QLabel* ProgressText() const { return fProgressText; }
    QLabel* ValueLabel(const QString& caption) const;
    TOrb_label* DescriptionLabel() const { return fDescription; }
    QToolButton* ProjectInfoButton() const { return fInfoButton; }
    QToolButton* FileListButton() const { return fFileListButton; }
    QToolButton* ExtractButton() const { return fExtractButton; }
    int MemoFontPointSize() const { return fMemoFontSize; }
    int TableFontPointSize() const { return fTableFontSize; }
    // The lock picture shown: "lock", "unlock" or empty.
    QString LockPicture() const { return fLockPicture; }

Q_SIGNALS:
    // After every refresh (folder monitoring follows the backup location here).
    void viewRefreshed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMenuAction* makeAction(const QString& name, const QString& caption, const QKeySequence& shortcut = {});
    void createActions();
    void createLayout();
    void createMenus();
    void connectCommands();
    void bindSubsystems();
    void applyFonts();
    void applyLayout();
    void storeLayout();
    void applyAvailability();
    void fillTables();
    void loadSideFiles();
    void setLockPicture(const QString& name);
    void setRule(const QString& action, bool allowed);
    void onRevisionCell(int row);
    void onReleaseCell(int row);
    void onPageRequested(int page, int row);
    void onLogLine(const LogLine& line);
    void chooseFont(bool memo, int size);
    void minimizeToTray();
    // A started installer replaces the program: it ends as at the end of a
    // session (unsaved changes still saved or asked about).
    void endForInstaller();

    VellumCore& fCore;
    TFVellumOptions fOptions;
    DialogRegistry fDialogs;
    QHash<QString, TMenuAction*> fActions;
    QHash<QAction*, SettingSwitch> fSwitches;
    QHash<QString, QLabel*> fValues;
    bool ffirsttime = true;
    bool FShuttingDown = false;
    bool firsttimeontimer = true;
    bool fRefreshing = false;

    QGroupBox* fProjectBox = nullptr;
    TOrb_label* fDescription = nullptr;
    QToolButton* fInfoButton = nullptr;
    QToolButton* fFileListButton = nullptr;
    QToolButton* fExtractButton = nullptr;
    TOrb_PageControl* fPages = nullptr;
    TOrb_headercontrol* fRevisionHeader = nullptr;
    TOrb_headercontrol* fReleaseHeader = nullptr;
    TOrb_stringgrid* fRevisionGrid = nullptr;
    TOrb_stringgrid* fReleaseGrid = nullptr;
    TOrb_memo* fNotes = nullptr;
    TOrb_memo* fTodo = nullptr;
    TOrb_statusbar* fStatusBar = nullptr;
    TOrb_progressbar* fProgressBar = nullptr;
    QLabel* fProgressText = nullptr;
    QSplitter* fSplitter = nullptr;
    QGroupBox* fLogGroup = nullptr;
    TLogBox* fLogBox = nullptr;
    QLabel* fLockImage = nullptr;
    QString fLockPicture;
    TOrb_trayicon* fTray = nullptr;
    TF_Update* fUpdateWindow = nullptr;
    QTimer* fTimer = nullptr;
    QMenu* fRevisionMenu = nullptr;
    QMenu* fReleaseMenu = nullptr;
    QMenu* fLocationMenu = nullptr;
    QMenu* fMemoMenu = nullptr;
    int fMemoFontSize = 10;
    int fTableFontSize = 8;
};
