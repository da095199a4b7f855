/*
 * Builds the main window and keeps what it shows in step with the core's project, settings and
 * view state. The constructor makes the actions, then the widgets that use them, binds the
 * commands, fills the menus and applies the stored layout and fonts. Changes to the project are
 * shown through RefreshView, which recomputes the header, refills the tables, decides which items
 * are allowed and reloads the side files. Selections and page changes travel the other way, from
 * the widgets into the core's view and layout records, which the destructor saves. A person's
 * exit, the end of the desktop session and an unattended end all pass through closeEvent.
 */
#include "mainwindow.h"

#include "app/applog.h"
#include "app/languagemenu.h"
#include "app/logbox.h"
#include "app/logpanel.h"
#include "app/mainmenus.h"
#include "app/mainview.h"
#include "app/mainwindowparts.h"
#include "app/progressdisplay.h"
#include "app/projectheader.h"
#include "app/projectpages.h"
#include "app/shelldialogs.h"
#include "app/shellresources.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/headercontrol.h"
#include "components/label.h"
#include "components/memo.h"
#include "components/progressbar.h"
#include "components/stringgrid.h"
#include "components/trayicon.h"
#include "model/projectrecords.h"
#include "revision/revisioncommands.h"
#include "session/foldermonitoring.h"
#include "session/projectsession.h"
#include "session/sidefiles.h"
#include "shell/lockcommand.h"
#include "shell/shellcommands.h"
#include "update/updatecommands.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The Settings menu's check-mark items and the switches they stand for.
const std::pair<MainAction, SettingSwitch> kSwitches[] = {
    {MainAction::AllowCustomizeLocation, SettingSwitch::AllowCustomizeLocation},
    {MainAction::ClearOnExtract, SettingSwitch::ClearOnExtract},
    {MainAction::NoSourceBackup, SettingSwitch::NoSourceBackup},
    {MainAction::DisableBakFiles, SettingSwitch::DisableBakFiles},
    {MainAction::DisableMonitoring, SettingSwitch::DisableMonitoring},
    {MainAction::ExportChanges, SettingSwitch::ExportChanges},
    {MainAction::ExportAutomatically, SettingSwitch::ExportAutomatically},
    {MainAction::MaximizeOnStartup, SettingSwitch::MaximizeOnStartup},
    {MainAction::RememberLastProject, SettingSwitch::RememberLastProject},
    {MainAction::RememberLastUser, SettingSwitch::RememberLastUser},
    {MainAction::SaveAutomatically, SettingSwitch::SaveAutomatically},
    {MainAction::StartWithSystem, SettingSwitch::StartWithSystem},
};

// One size choice of the Settings menu. `memo` picks both the action group it joins and the set of
// layout flags chooseFont writes: true for the memos, false for the tables.
struct FontItem
{
    MainAction id;
    bool memo;
    int size;
};

// The sizes must be ones that chooseFont and applyFonts know. A size of 14, for instance, would
// clear all three flags of its font and set none.
const FontItem kFontItems[] = {
    {MainAction::MemoFont8, true, 8},   {MainAction::MemoFont10, true, 10},   {MainAction::MemoFont12, true, 12},
    {MainAction::TableFont8, false, 8}, {MainAction::TableFont10, false, 10}, {MainAction::TableFont12, false, 12},
};

} // namespace

// The order of the steps matters. The header takes the actions, so they come before createLayout;
// bindSubsystems hands out the pages, so it follows createLayout; applyLayout and applyFonts reach
// into the actions, the pages and the log panel, so they come after all of these.
TFVellum::TFVellum(VellumCore& core, const TFVellumOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , m_core(core)
    , m_options(options)
{
    InitShellResources();
    KeepPlacesWhenShownAgain();
    setObjectName(QStringLiteral("TFVellum"));
    setWindowTitle(QStringLiteral("Vellum"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/vellum.png")));
    setMinimumSize(590, 460);

    m_actions = new MainActions(this);
    createLayout();
    bindOwnCommands();
    bindSubsystems();
    createMenus();
    // The language menu is looked up by its object name inside the menu bar, so createMenus must
    // have filled the bar by now.
    m_languageMenu =
        new LanguageMenu(m_core, *m_actions, menuBar()->findChild<QMenu*>(QStringLiteral("menuLanguage")), this);
    applyLayout();
    applyFonts();

    m_tray = new TOrb_trayicon(this, this);
    m_tray->SetIcon(windowIcon());
    m_tray->SetAutoShowIcon(true);
    m_tray->SetAutoHideIcon(false);
    m_tray->SetDoNotHide(false);
    m_tray->SetHideTitle(true);
    m_tray->SetHintDelay(500);
    m_tray->SetMinimizeOnStartup(false);
    connect(m_tray, &TOrb_trayicon::OnClick, m_tray, &TOrb_trayicon::Restore);
    m_tray->SetHint(QStringLiteral("Vellum\nNo project open."));
    m_tray->SetVisible(true);
    m_tray->Loaded();

    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &TFVellum::TimerTick);
    m_timer->start();

    connect(&m_core.log(), &AppLog::lineAdded, this, &TFVellum::onLogLine);
    connect(&m_core, &VellumCore::refreshRequested, this, &TFVellum::RefreshView);
    connect(&m_core, &VellumCore::pageRequested, this, [this](Page page, int row) { onPageRequested(int(page), row); });
    // Ending the desktop session closes the window without the exit question.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            // EndSession reports false when the close was refused, and cancel() then asks the
            // session manager to stop the logout. The answer has to be given while the signal is
            // being delivered, which is why the connection is a direct one.
            if (!EndSession())
                manager.cancel();
        },
        Qt::DirectConnection);
    connect(&FolderMonitoring::of(m_core), &FolderMonitoring::bringToFrontRequested, this, [this]() {
        // Raising does nothing visible for a window that is hidden in the tray or minimized, so it
        // is restored first.
        if (!isVisible() || isMinimized())
            m_tray->Restore();
        raise();
        activateWindow();
    });

    RefreshView();
    // Every window exists now: their texts can take the chosen language.
    connect(m_languageMenu, &LanguageMenu::languageChanged, this, &TFVellum::RefreshView);
    // Comes after the connection above, so that a language change signalled from here already
    // reaches RefreshView.
    m_languageMenu->applyRemembered();
}

// The widgets are children of the window and still exist here, so their sizes can be read.
// storeLayout must run before saveSettings, or the layout record would be saved without the last
// sizes and column widths. The core is held by reference and must outlive the window.
TFVellum::~TFVellum()
{
    storeLayout();
    m_core.saveSettings();
}

// ---- Parts of the areas -----------------------------------------------------------

TOrb_stringgrid* TFVellum::RevisionGrid() const
{
    return m_pages->revisionGrid();
}

TOrb_stringgrid* TFVellum::ReleaseGrid() const
{
    return m_pages->releaseGrid();
}

TOrb_headercontrol* TFVellum::RevisionHeader() const
{
    return m_pages->revisionHeader();
}

TOrb_headercontrol* TFVellum::ReleaseHeader() const
{
    return m_pages->releaseHeader();
}

TOrb_memo* TFVellum::NotesMemo() const
{
    return m_pages->notes();
}

TOrb_memo* TFVellum::TodoMemo() const
{
    return m_pages->todo();
}

TLogBox* TFVellum::LogBox() const
{
    return m_logPanel->logBox();
}

QLabel* TFVellum::LockImage() const
{
    return m_logPanel->lockImage();
}

QString TFVellum::LockPicture() const
{
    return m_logPanel->lockPicture();
}

TOrb_statusbar* TFVellum::ProgressStatusBar() const
{
    return m_progress;
}

TOrb_progressbar* TFVellum::ProgressBar() const
{
    return m_progress->bar();
}

QLabel* TFVellum::ProgressText() const
{
    return m_progress->text();
}

QLabel* TFVellum::ValueLabel(const QString& caption) const
{
    return m_header->valueLabel(caption);
}

TOrb_label* TFVellum::DescriptionLabel() const
{
    return m_header->descriptionLabel();
}

QToolButton* TFVellum::ProjectInfoButton() const
{
    return m_header->infoButton();
}

QToolButton* TFVellum::FileListButton() const
{
    return m_header->fileListButton();
}

QToolButton* TFVellum::ExtractButton() const
{
    return m_header->extractButton();
}

// ---- Layout, menus and commands ---------------------------------------------------

void TFVellum::createLayout()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 4, 6, 6);
    column->setSpacing(4);

    m_header = new ProjectHeader(*m_actions, central);
    // Goes through the action instead of calling the command, so a double click is refused
    // whenever the menu item is disabled.
    connect(m_header, &ProjectHeader::doubleClicked, this, [this]() {
        if (IsProjectOpen(m_core.project) && Action(MainAction::ProjectInformation)->isEnabled())
            Action(MainAction::ProjectInformation)->trigger();
    });
    column->addWidget(m_header);

    // The pages over the progress display, split from the log.
    auto* top = new QWidget(central);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    m_pages = new ProjectPages(top);
    // The filter is what gets the memos saved: eventFilter writes a memo's text when it loses the
    // focus.
    for (TOrb_memo* memo : {m_pages->notes(), m_pages->todo()})
        memo->installEventFilter(this);
    // Qt reports -1 when no page is current, so the index is checked before it becomes a Page. The
    // page is kept twice: in the view state for the running program and in the layout record for
    // the next start.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 0 && page <= 3) {
            m_core.view.activePage = Page(page);
            m_core.layout.activepage = page;
        }
    });
    // Only the row matters to the selection; the column is dropped.
    connect(m_pages->revisionGrid(), &TOrb_stringgrid::OnSelectCell, this, [this](int, int r) { onRevisionCell(r); });
    connect(m_pages->releaseGrid(), &TOrb_stringgrid::OnSelectCell, this, [this](int, int r) { onReleaseCell(r); });
    topColumn->addWidget(m_pages, 1);
    m_progress = new ProgressDisplay(top);
    topColumn->addWidget(m_progress);

    m_logPanel = new LogPanel(central);
    // Handed over as a function, so the hint can be worked out from the core's state at the moment
    // it is asked for.
    m_logPanel->setLockHint([this]() { return LockHint(m_core); });
    connect(m_logPanel, &LogPanel::lockClicked, this, [this]() { Action(MainAction::LockUnlockProject)->trigger(); });

    m_splitter = new QSplitter(Qt::Vertical, central);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->addWidget(top);
    m_splitter->addWidget(m_logPanel);
    // Extra height is shared three to one: of 100 pixels gained, about 75 go to the pages and 25
    // to the log.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    // Keeps either half from being dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setSizes({420, 130});
    column->addWidget(m_splitter, 1);
    setCentralWidget(central);
}

void TFVellum::createMenus()
{
    using A = MainAction;
    FillMainMenuBar(*menuBar(), *m_actions);

    // One menu serves both the revision table and the project header, so a change to its entries
    // shows in both places.
    QMenu* revisions = MakeContextMenu(this, QStringLiteral("menuRevisionTable"), *m_actions,
                                       {A::ProjectInformation, A::NewRevision, A::ViewModify, A::ViewFiles, A::Release,
                                        A::DistributeRevision, A::SendEmail, A::ExtractTo, ContextEntry::Separator(),
                                        A::CopyRevisions, A::SumHours});
    PopUpOver(m_pages->revisionGrid(), revisions);
    PopUpOver(m_header, revisions);
    PopUpOver(m_pages->releaseGrid(),
              MakeContextMenu(this, QStringLiteral("menuReleaseTable"), *m_actions,
                              {A::ViewModifyRelease, A::DistributeRelease, A::SendEmailRelease, A::DeleteRelease,
                               A::GoToRevision, ContextEntry::Separator(), A::CopyReleases}));
    // The label is found by its caption, so this text must stay the same as the one the header
    // uses.
    PopUpOver(m_header->valueLabel(QStringLiteral("Location")),
              MakeContextMenu(this, QStringLiteral("menuLocation"), *m_actions, {A::ResetProjectLocation}));
    QMenu* memo = MakeContextMenu(this, QStringLiteral("menuMemo"), *m_actions, {A::CopyMemo});
    PopUpOver(m_pages->notes(), memo);
    PopUpOver(m_pages->todo(), memo);

    // F10 opens the menu bar, as in the desktop's other programs.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this]() {
        if (!menuBar()->actions().isEmpty())
            menuBar()->setActiveAction(menuBar()->actions().constFirst());
    });

    // Shortcuts of items that live only in a context menu work inside their table.
    m_pages->revisionGrid()->addAction(Action(A::CopyRevisions));
    // With Qt's default context the shortcut would work in the whole window, even while a memo has
    // the focus. This limits it to the table the action was just added to, and that table's
    // children.
    Action(A::CopyRevisions)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

// Binds the commands the window carries out itself; those of the other areas are added in
// bindSubsystems. Exit only calls close(), so the question whether to quit stays in closeEvent.
void TFVellum::bindOwnCommands()
{
    using A = MainAction;
    MainActions& actions = *m_actions;
    // The view is refreshed whatever came of the login, since its result is not looked at.
    actions.bind(A::Login, [this]() {
        Login(m_core);
        RefreshView();
    });
    actions.bind(A::MinimizeToTray, [this]() { minimizeToTray(false); });
    actions.bind(A::Exit, [this]() { close(); });
    actions.bind(A::LockUnlockProject, [this]() {
        LockUnlockProject(m_core);
        // Qt flipped the mark before the command ran; a refusal must not leave it flipped.
        Action(MainAction::LockUnlockProject)->setChecked(!GetLockOwner(m_core.project).isEmpty());
    });
    actions.bind(A::CommandPrompt, [this]() { StartCommandPrompt(m_core); });
    actions.bind(A::Notepad, [this]() { StartNotepad(m_core); });
    actions.bind(A::ApplicationLog, [this]() { ApplicationLogSettings(m_core); });
    actions.bind(A::ExploreAppData, [this]() { ExploreAppDataFolder(m_core); });
    actions.bind(A::About, [this]() { ShowAbout(m_core, m_options.homePage); });
    actions.bind(A::Help, [this]() { OpenHelp(m_core, QStringLiteral(":/help/vellum.html")); });
    actions.bind(A::HomePage, [this]() { OpenHomePage(m_core, m_options.homePage); });
    // A true result means the program has to end, which is put off until this command has
    // returned.
    actions.bind(A::InternetUpdate, [this]() {
        if (InternetUpdate(m_core))
            endForInstaller();
    });

    for (const auto& [id, item] : kSwitches) {
        QAction* action = Action(id);
        // The third argument is the state before the click. If the mark was off, Qt has set it by
        // now, isChecked() gives true and the command receives false. Its return value then
        // becomes the mark, so a switch that could not be changed can fall back to its old state.
        // `item = item` makes a copy, as the loop's binding is gone when the command runs.
        actions.bind(id, [this, action, item = item]() {
            // Qt has already flipped the mark; the command decides what it becomes.
            action->setChecked(ToggleSettingSwitch(m_core, item, !action->isChecked()));
        });
    }
    // An action group is exclusive by default, so choosing one size unchecks the others. Two
    // groups keep the memo size and the table size independent of each other.
    auto* memoGroup = new QActionGroup(this);
    auto* tableGroup = new QActionGroup(this);
    for (const FontItem& font : kFontItems) {
        (font.memo ? memoGroup : tableGroup)->addAction(Action(font.id));
        actions.bind(font.id, [this, font]() { chooseFont(font.memo, font.size); });
    }
}

void TFVellum::bindSubsystems()
{
    RegisterShellDialogs(m_dialogs, this, m_core);
    // The context lives only for this call. What the parts leave in it is copied into members
    // afterwards: the update check for FormActivate and the hooks for RefreshView.
    MainWindowContext context{m_core, this, m_dialogs, *m_actions, *m_pages, {}, {}};
    AddMainWindowParts(context);
    m_updateCheckAtStart = context.updateCheckAtStart;
    m_afterRefresh = context.afterRefresh;
}

void TFVellum::applyLayout()
{
    const MainWindowLayout& layout = m_core.layout;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The stored size is first raised to the minimum, each side by itself: 400 by 700 becomes 590
    // by 700. Without a primary screen an empty rectangle stands for the available area.
    const QRect place = FitOnScreen(QRect(layout.geometry.topLeft(), layout.geometry.size().expandedTo(minimumSize())),
                                    screen ? screen->availableGeometry() : QRect());
    resize(place.size());
    move(place.topLeft());
    TOrb_headercontrol* revisions = m_pages->revisionHeader();
    TOrb_headercontrol* releases = m_pages->releaseHeader();
    // Stops at the shorter of the two, so a stored list with fewer or more entries than the table
    // has columns does no harm.
    for (int i = 0; i < layout.revisionColumns.size() && i < revisions->count(); ++i)
        revisions->resizeSection(i, layout.revisionColumns.at(i));
    for (int i = 0; i < layout.releaseColumns.size() && i < releases->count(); ++i)
        releases->resizeSection(i, layout.releaseColumns.at(i));
    // A stored page outside the range is pulled to the nearest one: 7 becomes 3 and -1 becomes 0.
    m_pages->setCurrentIndex(qBound(0, layout.activepage, 3));

    for (const auto& [id, item] : kSwitches) {
        // StartWithSystem is the one switch whose mark comes from the startup options; the others
        // are read from the settings. setChecked does not emit triggered, so setting a mark here
        // is not taken for a click.
        Action(id)->setChecked(item == SettingSwitch::StartWithSystem ? m_options.startup.startWithSystem
                                                                      : SettingSwitchState(m_core.settings, item));
    }
}

void TFVellum::storeLayout()
{
    MainWindowLayout& layout = m_core.layout;
    // A maximized or minimized window keeps the place it comes back to.
    const QRect place = isMaximized() || isMinimized() ? normalGeometry() : QRect(pos(), size());
    // An invalid rectangle leaves the previously stored place as it was.
    if (place.isValid())
        layout.geometry = place;
    layout.activepage = m_pages->currentIndex();
    const TOrb_headercontrol* revisions = m_pages->revisionHeader();
    const TOrb_headercontrol* releases = m_pages->releaseHeader();
    // Only entries already in the list are overwritten; it never grows here, so its length decides
    // how many widths are kept.
    for (int i = 0; i < layout.revisionColumns.size() && i < revisions->count(); ++i)
        layout.revisionColumns[i] = m_pages->widthToKeep(revisions, i);
    for (int i = 0; i < layout.releaseColumns.size() && i < releases->count(); ++i)
        layout.releaseColumns[i] = m_pages->widthToKeep(releases, i);
}

// Keeps at most one of the three flags of a font set. Choosing 10 for the memos clears font1size8
// and font1size12, sets font1size10 and leaves the font2 flags alone. applyFonts then works from
// the flags.
void TFVellum::chooseFont(bool memo, int size)
{
    MainWindowLayout& layout = m_core.layout;
    if (memo) {
        layout.font1size8 = size == 8;
        layout.font1size10 = size == 10;
        layout.font1size12 = size == 12;
    } else {
        layout.font2size8 = size == 8;
        layout.font2size10 = size == 10;
        layout.font2size12 = size == 12;
    }
    applyFonts();
}

// Reads both sizes back from the layout flags, so it serves the start of the program as well as a
// new choice. The check marks are set from the sizes in use, not from the item that was clicked.
void TFVellum::applyFonts()
{
    using A = MainAction;
    MainWindowLayout& layout = m_core.layout;
    m_memoFontSize = MemoFontSize(layout);
    m_tableFontSize = TableFontSize(layout);
    Action(A::MemoFont8)->setChecked(m_memoFontSize == 8);
    Action(A::MemoFont10)->setChecked(m_memoFontSize == 10);
    Action(A::MemoFont12)->setChecked(m_memoFontSize == 12);
    Action(A::TableFont8)->setChecked(m_tableFontSize == 8);
    Action(A::TableFont10)->setChecked(m_tableFontSize == 10);
    Action(A::TableFont12)->setChecked(m_tableFontSize == 12);

    for (TOrb_memo* memo : {m_pages->notes(), m_pages->todo()}) {
        QFont f = memo->font();
        f.setPointSize(m_memoFontSize);
        memo->setFont(f);
        // The font shown under the mouse is a separate one and would otherwise keep its old size.
        TOrb_font over = memo->FontMouseOver();
        over.font.setPointSize(m_memoFontSize);
        memo->SetFontMouseOver(over);
    }
    // The log has no size of its own and follows the memos.
    m_logPanel->logBox()->SetFontSize(m_memoFontSize);
    m_pages->setTableFontSize(m_tableFontSize);
}

// ---- Refresh ----------------------------------------------------------------------

void TFVellum::FormActivate()
{
    // The first activation runs the start steps once; each later one only refreshes the view.
    if (ffirsttime) {
        // Cleared before any dialog opens: the dialog's closing activates
        // the window again, and that refresh must not start over.
        ffirsttime = false;
        FirstActivation steps;
        steps.updateCheck = m_updateCheckAtStart;
        steps.projectFile = m_options.projectFile;
        steps.startMinimized = m_options.startMinimized;
        steps.maximize = [this]() { showMaximized(); };
        // The step stays unset when no part has bound this command, so it is offered only where it
        // can be carried out.
        if (m_actions->isBound(MainAction::SetBackupLocations))
            steps.backupLocations = [this]() { Action(MainAction::SetBackupLocations)->trigger(); };
        steps.minimizeToTray = [this]() { minimizeToTray(true); };
        // False means the program is about to end, so the view is not refreshed any more.
        if (!RunFirstActivation(m_core, steps)) {
            endForInstaller();
            return;
        }
    }
    RefreshView();
}

// Brings every area in line with the core. The order counts: the header rules and fillTables come
// before applyAvailability, which needs the selected row settled and reads the enabled state of
// the actions.
void TFVellum::RefreshView()
{
    // A call made while a refresh is running, for example from one of the hooks, is dropped and
    // not made up for later.
    if (m_refreshing)
        return;
    m_refreshing = true;
    using A = MainAction;
    const tprojectrecord& project = m_core.project;
    const MainViewHeader header = ComputeMainViewHeader(project, m_core.settings);

    Action(A::LockUnlockProject)->setChecked(header.locked);
    m_tray->SetHint(m_header->trayHint(header));
    m_header->showProject(header);
    m_actions->setAllowed(A::DeleteRevision, header.deleteRevisionAllowed);
    m_actions->setAllowed(A::Distribute, header.distributeAllowed);
    m_actions->setAllowed(A::DistributeRevision, header.distributeAllowed);

    fillTables();
    applyAvailability();
    loadSideFiles();

    if (!header.projectOpen)
        m_logPanel->setLockPicture(QString());
    else
        m_logPanel->setLockPicture(header.locked ? QStringLiteral("lock") : QStringLiteral("unlock"));

    ProjectSession(m_core).updateRecentList();
    for (const std::function<void()>& hook : m_afterRefresh)
        hook();
    FolderMonitoring::of(m_core).apply();
    // Cleared before the signal, so a receiver of viewRefreshed may ask for another refresh and
    // get it. One that did so every time would never come to an end.
    m_refreshing = false;
    Q_EMIT viewRefreshed();
}

void TFVellum::fillTables()
{
    // Kept across the refill: the person's selection outlives a refresh.
    ViewState& view = m_core.view;
    // Read before the refill, as a selection signalled by the grids would overwrite them. A row
    // chosen by default counts as -1. If the person chose row 4 and gets 4 back, it stays their
    // choice; if 6 comes back, it is a default. A default row 4 that stays at 4 differs from -1
    // and so remains a default.
    const int revisionBefore = view.revisionRowByDefault ? -1 : view.revisionRow;
    const int releaseBefore = view.releaseRowByDefault ? -1 : view.releaseRow;
    const auto [revisionRow, releaseRow] = m_pages->showRecords(m_core.project, view.revisionRow, view.releaseRow);
    view.revisionRow = revisionRow;
    view.releaseRow = releaseRow;
    // A row kept is the one chosen before; any other the window chose.
    view.revisionRowByDefault = revisionRow >= 0 && revisionRow != revisionBefore;
    view.releaseRowByDefault = releaseRow >= 0 && releaseRow != releaseBefore;
}

void TFVellum::applyAvailability()
{
    using A = MainAction;
    // The actions are set first and the header's buttons then copy their enabled state, so a
    // button and its menu item agree.
    const RevisionSelectionState state = RevisionCommands::selectionState(m_core);
    m_actions->setAllowed(A::ViewFiles, state.extractEnabled);
    m_actions->setAllowed(A::ExtractTo, state.extractEnabled);
    m_header->extractButton()->setVisible(state.extractEnabled);
    m_header->fileListButton()->setVisible(state.fileListIconVisible);
    m_header->infoButton()->setEnabled(Action(A::ProjectInformation)->isEnabled());
    m_header->fileListButton()->setEnabled(Action(A::ViewFiles)->isEnabled());
    m_header->extractButton()->setEnabled(Action(A::ExtractTo)->isEnabled());
}

void TFVellum::loadSideFiles()
{
    QStringList notes;
    QStringList todo;
    SideFiles::load(m_core, notes, todo);
    // Pairs each memo with the lines loaded for it; an empty list empties the memo.
    for (auto [memo, lines] : {std::pair{m_pages->notes(), &notes}, std::pair{m_pages->todo(), &todo}}) {
        memo->setUpdatesEnabled(false);
        memo->SetLines(*lines);
        // The text has just been loaded, so it must not count as an edit.
        memo->document()->setModified(false);
        memo->setUpdatesEnabled(true);
    }
}

// Turns a grid row into a selection the project can answer for. With three revisions, rows 0 to 2
// are kept and row 3 becomes -1. Clearing the default mark lets the next fillTables treat the row
// as the person's choice.
void TFVellum::onRevisionCell(int row)
{
    m_core.view.revisionRow = row >= 0 && row < m_core.project.revision.size() ? row : -1;
    m_core.view.revisionRowByDefault = false;
    applyAvailability();
}

// Works like onRevisionCell, but does not run applyAvailability, so a new release selection leaves
// the items as they are.
void TFVellum::onReleaseCell(int row)
{
    m_core.view.releaseRow = row >= 0 && row < m_core.project.release.size() ? row : -1;
    m_core.view.releaseRowByDefault = false;
}

// A negative row asks for the page alone and leaves the stored selection untouched.
void TFVellum::onPageRequested(int page, int row)
{
    m_pages->showRow(page, row);
    // Selecting a row from code must not depend on the grid noticing a
    // change of its current cell: the rules follow the row shown.
    if (row >= 0 && page == int(Page::Revisions))
        onRevisionCell(row);
    else if (row >= 0 && page == int(Page::Releases))
        onReleaseCell(row);
}

void TFVellum::TimerTick()
{
    const int active = m_pages->currentIndex();
    // A tab is highlighted only while it is not the open page and its memo holds text, which
    // points the person to notes they are not looking at.
    m_pages->HighlightTab(int(Page::Notes), active != int(Page::Notes) && !m_pages->notes()->document()->isEmpty());
    m_pages->HighlightTab(int(Page::Todo), active != int(Page::Todo) && !m_pages->todo()->document()->isEmpty());
    firsttimeontimer = false;
}

void TFVellum::onLogLine(const LogLine& line)
{
    m_logPanel->logBox()->AddLine(line);
}

// `atStart` decides what happens without a tray: at the start the window is shown normally, later
// it is minimized to the task bar.
void TFVellum::minimizeToTray(bool atStart)
{
    if (TOrb_trayicon::TrayAvailable()) {
        m_tray->Minimize();
        return;
    }
    // A window hidden without a tray could not be brought back.
    if (atStart) {
        m_core.addtolog(QStringLiteral("No notification area on this desktop: started as a window."), LogType::Normal);
        show();
        return;
    }
    m_core.addtolog(QStringLiteral("No notification area on this desktop: minimized to the task bar."),
                    LogType::Normal);
    showMinimized();
}

// Brings the window back in either case. A project handed over while an earlier one is still
// waiting takes its place, as only one name is kept.
void TFVellum::ShowFromAnotherStart(const QString& projectFile)
{
    m_tray->Restore();
    if (!projectFile.isEmpty()) {
        m_handedProject = projectFile;
        openHandedProject();
    }
}

void TFVellum::openHandedProject()
{
    // Several retries can be pending at once. The first to get through empties the name, and the
    // rest stop here.
    if (m_handedProject.isEmpty())
        return;
    // Never in the middle of something: a dialog, a command's work, or the
    // first activation (which opens the last project).
    if (ffirsttime || QApplication::activeModalWidget() || m_core.longWorkRunning()) {
        QTimer::singleShot(250, this, &TFVellum::openHandedProject);
        return;
    }
    // Takes the name and clears it before opening, so a retry that fires while the project is
    // being opened does not open it a second time.
    const QString file = std::exchange(m_handedProject, QString());
    ProjectSession(m_core).openProject(file);
    RefreshView();
}

// ---- Events -------------------------------------------------------------------------

void TFVellum::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses activation; only the gain
    // matters here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this]() {
            // Activation events also arrive while a modal dialog closes; the
            // refresh runs once the window is really the active one.
            // Nor in the middle of a command's long work: the command refreshes when done.
            if (isActiveWindow() && !QApplication::activeModalWidget() && !m_core.longWorkRunning())
                FormActivate();
        });
}

void TFVellum::endForInstaller()
{
    // After the dialog that started it has unwound.
    QTimer::singleShot(0, this, [this]() { EndSession(); });
}

// The flag has to be set before close(), because closeEvent passes it to CloseQuery. The result
// tells the caller whether the program is really ending.
bool TFVellum::EndSession()
{
    FShuttingDown = true;
    if (!close()) {
        // Kept running (unsaved changes the person wants to keep): the session waits.
        FShuttingDown = false;
        return false;
    }
    // A window hidden in the tray closes without ending the loop by itself.
    QCoreApplication::quit();
    return true;
}

void TFVellum::EndUnattended()
{
    // The timer also marks that an end has been requested, so a repeated request changes nothing.
    if (m_endTimer)
        return;
    m_core.prompt().setUnattended(true);
    m_core.addtolog(QStringLiteral("Ending at the system's request."), LogType::Detail);
    m_endTimer = new QTimer(this);
    m_endTimer->setInterval(50);
    connect(m_endTimer, &QTimer::timeout, this, &TFVellum::endWhenIdle);
    m_endTimer->start();
    // Nothing of the first activation (the update check, the login, the last project) is started any more.
    ffirsttime = false;
    // Makes the first attempt as soon as the main loop turns, without waiting for the 50 ms timer.
    QTimer::singleShot(0, this, &TFVellum::endWhenIdle);
}

// Tried again every 50 ms until nothing is running. The application's own loop has level 1, so a
// level of 2 or more means a nested loop is still open and the end must wait for it.
void TFVellum::endWhenIdle()
{
    // A dialog that was open goes as if cancelled; its command then carries
    // on without asking and returns to the main loop.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The cast gives null for windows that are not dialogs. Dialogs that are not modal are
        // left open, as they hold nothing up.
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
    // Never under a running command: archive work in progress finishes, and
    // a nested loop (a dialog's) unwinds first.
    if (m_core.longWorkRunning() || QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1)
        return;
    // Stopped first, so that no further tick comes in while the window is closing.
    m_endTimer->stop();
    EndSession();
}

void TFVellum::closeEvent(QCloseEvent* event)
{
    // Ignoring the event makes close() return false, which is how EndSession learns of the
    // refusal. WindowClosed runs only once the close is agreed.
    if (!CloseQuery(m_core, FShuttingDown)) {
        event->ignore();
        return;
    }
    WindowClosed(m_core);
    event->accept();
}

bool TFVellum::eventFilter(QObject* watched, QEvent* event)
{
    TOrb_memo* notes = m_pages->notes();
    TOrb_memo* todo = m_pages->todo();
    // Leaving a memo is the moment its text is written to its side file. The cast holds because
    // `watched` has just been compared with both memos. The event is then passed on, so the memo
    // still handles the loss of focus itself.
    if ((watched == notes || watched == todo) && event->type() == QEvent::FocusOut) {
        auto* memo = static_cast<TOrb_memo*>(watched);
        SideFiles::save(m_core, memo == notes ? SideFiles::Kind::Notes : SideFiles::Kind::Todo, memo->Lines());
    }
    return QMainWindow::eventFilter(watched, event);
}
