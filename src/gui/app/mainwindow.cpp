#include "mainwindow.h"

#include "app/applog.h"
#include "app/languagemenu.h"
#include "app/lockcommand.h"
#include "app/logbox.h"
#include "app/logpanel.h"
#include "app/mainmenus.h"
#include "app/mainview.h"
#include "app/progressdisplay.h"
#include "app/projectheader.h"
#include "app/projectpages.h"
#include "app/shellcommands.h"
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
#include "distribution/distributionbindings.h"
#include "inspect/inspectbindings.h"
#include "model/projectrecords.h"
#include "revision/revisionbindings.h"
#include "revision/tablecommandbindings.h"
#include "session/foldermonitoring.h"
#include "session/projectsession.h"
#include "session/sessionbindings.h"
#include "session/sidefiles.h"
#include "update/updatecommands.h"
#include "update/updatewindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QSplitter>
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

struct FontItem
{
    MainAction id;
    bool memo;
    int size;
};

const FontItem kFontItems[] = {
    {MainAction::MemoFont8, true, 8},   {MainAction::MemoFont10, true, 10},   {MainAction::MemoFont12, true, 12},
    {MainAction::TableFont8, false, 8}, {MainAction::TableFont10, false, 10}, {MainAction::TableFont12, false, 12},
};

} // namespace

TFVellum::TFVellum(VellumCore& core, const TFVellumOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , fCore(core)
    , fOptions(options)
{
    InitShellResources();
    setObjectName(QStringLiteral("TFVellum"));
    setWindowTitle(QStringLiteral("Vellum"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/vellum.png")));
    setMinimumSize(590, 460);

    fActions = new MainActions(this);
    createLayout();
    bindOwnCommands();
    bindSubsystems();
    createMenus();
    fLanguageMenu =
        new LanguageMenu(fCore, *fActions, menuBar()->findChild<QMenu*>(QStringLiteral("menuLanguage")), this);
    applyLayout();
    applyFonts();

    fTray = new TOrb_trayicon(this, this);
    fTray->SetIcon(windowIcon());
    fTray->SetAutoShowIcon(true);
    fTray->SetAutoHideIcon(false);
    fTray->SetDoNotHide(false);
    fTray->SetHideTitle(true);
    fTray->SetHintDelay(500);
    fTray->SetMinimizeOnStartup(false);
    connect(fTray, &TOrb_trayicon::OnClick, fTray, &TOrb_trayicon::Restore);
    fTray->SetHint(QStringLiteral("Vellum\nNo project open."));
    fTray->SetVisible(true);
    fTray->Loaded();

    fTimer = new QTimer(this);
    fTimer->setInterval(500);
    connect(fTimer, &QTimer::timeout, this, &TFVellum::TimerTick);
    fTimer->start();

    connect(&fCore.log(), &AppLog::lineAdded, this, &TFVellum::onLogLine);
    connect(&fCore, &VellumCore::refreshRequested, this, &TFVellum::RefreshView);
    connect(&fCore, &VellumCore::pageRequested, this, [this](Page page, int row) { onPageRequested(int(page), row); });
    // Ending the desktop session closes the window without the exit question.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            if (!EndSession())
                manager.cancel();
        },
        Qt::DirectConnection);
    connect(&FolderMonitoring::of(fCore), &FolderMonitoring::bringToFrontRequested, this, [this]() {
        if (!isVisible() || isMinimized())
            fTray->Restore();
        raise();
        activateWindow();
    });

    RefreshView();
    // Every window exists now: their texts can take the chosen language.
    fLanguageMenu->applyRemembered();
}

TFVellum::~TFVellum()
{
    storeLayout();
    fCore.saveSettings();
}

// ---- Parts of the areas -----------------------------------------------------------

TOrb_stringgrid* TFVellum::RevisionGrid() const
{
    return fPages->revisionGrid();
}

TOrb_stringgrid* TFVellum::ReleaseGrid() const
{
    return fPages->releaseGrid();
}

TOrb_headercontrol* TFVellum::RevisionHeader() const
{
    return fPages->revisionHeader();
}

TOrb_headercontrol* TFVellum::ReleaseHeader() const
{
    return fPages->releaseHeader();
}

TOrb_memo* TFVellum::NotesMemo() const
{
    return fPages->notes();
}

TOrb_memo* TFVellum::TodoMemo() const
{
    return fPages->todo();
}

TLogBox* TFVellum::LogBox() const
{
    return fLogPanel->logBox();
}

QLabel* TFVellum::LockImage() const
{
    return fLogPanel->lockImage();
}

QString TFVellum::LockPicture() const
{
    return fLogPanel->lockPicture();
}

TOrb_statusbar* TFVellum::ProgressStatusBar() const
{
    return fProgress;
}

TOrb_progressbar* TFVellum::ProgressBar() const
{
    return fProgress->bar();
}

QLabel* TFVellum::ProgressText() const
{
    return fProgress->text();
}

QLabel* TFVellum::ValueLabel(const QString& caption) const
{
    return fHeader->valueLabel(caption);
}

TOrb_label* TFVellum::DescriptionLabel() const
{
    return fHeader->descriptionLabel();
}

QToolButton* TFVellum::ProjectInfoButton() const
{
    return fHeader->infoButton();
}

QToolButton* TFVellum::FileListButton() const
{
    return fHeader->fileListButton();
}

QToolButton* TFVellum::ExtractButton() const
{
    return fHeader->extractButton();
}

// ---- Layout, menus and commands ---------------------------------------------------

void TFVellum::createLayout()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 4, 6, 6);
    column->setSpacing(4);

    fHeader = new ProjectHeader(*fActions, central);
    connect(fHeader, &ProjectHeader::doubleClicked, this, [this]() {
        if (IsProjectOpen(fCore.project) && Action(MainAction::ProjectInformation)->isEnabled())
            Action(MainAction::ProjectInformation)->trigger();
    });
    column->addWidget(fHeader);

    // The pages over the progress display, split from the log.
    auto* top = new QWidget(central);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    fPages = new ProjectPages(top);
    for (TOrb_memo* memo : {fPages->notes(), fPages->todo()})
        memo->installEventFilter(this);
    connect(fPages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 0 && page <= 3) {
            fCore.view.activePage = Page(page);
            fCore.layout.activepage = page;
        }
    });
    connect(fPages->revisionGrid(), &TOrb_stringgrid::OnSelectCell, this, [this](int, int r) { onRevisionCell(r); });
    connect(fPages->releaseGrid(), &TOrb_stringgrid::OnSelectCell, this, [this](int, int r) { onReleaseCell(r); });
    topColumn->addWidget(fPages, 1);
    fProgress = new ProgressDisplay(top);
    topColumn->addWidget(fProgress);

    fLogPanel = new LogPanel(central);
    fLogPanel->setLockHint([this]() { return LockHint(fCore); });
    connect(fLogPanel, &LogPanel::lockClicked, this, [this]() { Action(MainAction::LockUnlockProject)->trigger(); });

    fSplitter = new QSplitter(Qt::Vertical, central);
    fSplitter->setObjectName(QStringLiteral("splitter"));
    fSplitter->addWidget(top);
    fSplitter->addWidget(fLogPanel);
    fSplitter->setStretchFactor(0, 3);
    fSplitter->setStretchFactor(1, 1);
    fSplitter->setChildrenCollapsible(false);
    fSplitter->setSizes({420, 130});
    column->addWidget(fSplitter, 1);
    setCentralWidget(central);
}

void TFVellum::createMenus()
{
    using A = MainAction;
    FillMainMenuBar(*menuBar(), *fActions);

    QMenu* revisions = MakeContextMenu(this, QStringLiteral("menuRevisionTable"), *fActions,
                                       {A::ProjectInformation, A::NewRevision, A::ViewModify, A::ViewFiles, A::Release,
                                        A::DistributeRevision, A::SendEmail, A::ExtractTo, ContextEntry::Separator(),
                                        A::CopyRevisions, A::SumHours});
    PopUpOver(fPages->revisionGrid(), revisions);
    PopUpOver(fHeader, revisions);
    PopUpOver(fPages->releaseGrid(),
              MakeContextMenu(this, QStringLiteral("menuReleaseTable"), *fActions,
                              {A::ViewModifyRelease, A::DistributeRelease, A::SendEmailRelease, A::DeleteRelease,
                               A::GoToRevision, ContextEntry::Separator(), A::CopyReleases}));
    PopUpOver(fHeader->valueLabel(QStringLiteral("Location")),
              MakeContextMenu(this, QStringLiteral("menuLocation"), *fActions, {A::ResetProjectLocation}));
    QMenu* memo = MakeContextMenu(this, QStringLiteral("menuMemo"), *fActions, {A::CopyMemo});
    PopUpOver(fPages->notes(), memo);
    PopUpOver(fPages->todo(), memo);

    // F10 opens the menu bar, as in the desktop's other programs.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this]() {
        if (!menuBar()->actions().isEmpty())
            menuBar()->setActiveAction(menuBar()->actions().constFirst());
    });

    // Shortcuts of items that live only in a context menu work inside their table.
    fPages->revisionGrid()->addAction(Action(A::CopyRevisions));
    Action(A::CopyRevisions)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

void TFVellum::bindOwnCommands()
{
    using A = MainAction;
    MainActions& actions = *fActions;
    actions.bind(A::Login, [this]() {
        Login(fCore);
        RefreshView();
    });
    actions.bind(A::MinimizeToTray, [this]() { minimizeToTray(false); });
    actions.bind(A::Exit, [this]() { close(); });
    actions.bind(A::LockUnlockProject, [this]() {
        LockUnlockProject(fCore);
        // Qt flipped the mark before the command ran; a refusal must not leave it flipped.
        Action(MainAction::LockUnlockProject)->setChecked(!GetLockOwner(fCore.project).isEmpty());
    });
    actions.bind(A::CommandPrompt, [this]() { StartCommandPrompt(fCore); });
    actions.bind(A::Notepad, [this]() { StartNotepad(fCore); });
    actions.bind(A::ApplicationLog, [this]() { ApplicationLogSettings(fCore); });
    actions.bind(A::ExploreAppData, [this]() { ExploreAppDataFolder(fCore); });
    actions.bind(A::About, [this]() { ShowAbout(fCore, fOptions.homePage); });
    actions.bind(A::Help, [this]() { OpenHelp(fCore, QStringLiteral(":/help/vellum.html")); });
    actions.bind(A::HomePage, [this]() { OpenHomePage(fCore, fOptions.homePage); });
    actions.bind(A::InternetUpdate, [this]() {
        if (InternetUpdate(fCore))
            endForInstaller();
    });

    for (const auto& [id, item] : kSwitches) {
        QAction* action = Action(id);
        actions.bind(id, [this, action, item = item]() {
            // Qt has already flipped the mark; the command decides what it becomes.
            action->setChecked(ToggleSettingSwitch(fCore, item, !action->isChecked()));
        });
    }
    auto* memoGroup = new QActionGroup(this);
    auto* tableGroup = new QActionGroup(this);
    for (const FontItem& font : kFontItems) {
        (font.memo ? memoGroup : tableGroup)->addAction(Action(font.id));
        actions.bind(font.id, [this, font]() { chooseFont(font.memo, font.size); });
    }
}

void TFVellum::bindSubsystems()
{
    RegisterShellDialogs(fDialogs, this, fCore);
    fUpdateWindow = RegisterUpdateDialogs(fDialogs, this, fCore);
    RegisterSessionDialogs(fDialogs, this, fCore);
    BindSessionActions(*fActions, fCore);
    RegisterRevisionDialogs(fDialogs, this, fCore);
    BindRevisionActions(*fActions, fCore, fPages->releaseGrid());
    BindTableCommands(*fActions, fCore, *fPages);
    RegisterInspectDialogs(fDialogs, this, fCore);
    BindInspectActions(*fActions, fCore);
    RegisterDistributionDialogs(fDialogs, this, fCore);
    BindDistributionActions(*fActions, fCore);
}

void TFVellum::applyLayout()
{
    const MainWindowLayout& layout = fCore.layout;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect place = FitOnScreen(QRect(layout.geometry.topLeft(), layout.geometry.size().expandedTo(minimumSize())),
                                    screen ? screen->availableGeometry() : QRect());
    resize(place.size());
    move(place.topLeft());
    TOrb_headercontrol* revisions = fPages->revisionHeader();
    TOrb_headercontrol* releases = fPages->releaseHeader();
    for (int i = 0; i < layout.revisionColumns.size() && i < revisions->count(); ++i)
        revisions->resizeSection(i, layout.revisionColumns.at(i));
    for (int i = 0; i < layout.releaseColumns.size() && i < releases->count(); ++i)
        releases->resizeSection(i, layout.releaseColumns.at(i));
    fPages->setCurrentIndex(qBound(0, layout.activepage, 3));

    for (const auto& [id, item] : kSwitches) {
        Action(id)->setChecked(item == SettingSwitch::StartWithSystem ? fOptions.startup.startWithSystem
                                                                      : SettingSwitchState(fCore.settings, item));
    }
}

void TFVellum::storeLayout()
{
    MainWindowLayout& layout = fCore.layout;
    // A maximized or minimized window keeps the place it comes back to.
    const QRect place = isMaximized() || isMinimized() ? normalGeometry() : QRect(pos(), size());
    if (place.isValid())
        layout.geometry = place;
    layout.activepage = fPages->currentIndex();
    const TOrb_headercontrol* revisions = fPages->revisionHeader();
    const TOrb_headercontrol* releases = fPages->releaseHeader();
    for (int i = 0; i < layout.revisionColumns.size() && i < revisions->count(); ++i)
        layout.revisionColumns[i] = revisions->sectionSize(i);
    for (int i = 0; i < layout.releaseColumns.size() && i < releases->count(); ++i)
        layout.releaseColumns[i] = releases->sectionSize(i);
}

void TFVellum::chooseFont(bool memo, int size)
{
    MainWindowLayout& layout = fCore.layout;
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

void TFVellum::applyFonts()
{
    using A = MainAction;
    MainWindowLayout& layout = fCore.layout;
    fMemoFontSize = MemoFontSize(layout);
    fTableFontSize = TableFontSize(layout);
    Action(A::MemoFont8)->setChecked(fMemoFontSize == 8);
    Action(A::MemoFont10)->setChecked(fMemoFontSize == 10);
    Action(A::MemoFont12)->setChecked(fMemoFontSize == 12);
    Action(A::TableFont8)->setChecked(fTableFontSize == 8);
    Action(A::TableFont10)->setChecked(fTableFontSize == 10);
    Action(A::TableFont12)->setChecked(fTableFontSize == 12);

    for (TOrb_memo* memo : {fPages->notes(), fPages->todo()}) {
        QFont f = memo->font();
        f.setPointSize(fMemoFontSize);
        memo->setFont(f);
        TOrb_font over = memo->FontMouseOver();
        over.font.setPointSize(fMemoFontSize);
        memo->SetFontMouseOver(over);
    }
    fLogPanel->logBox()->SetFontSize(fMemoFontSize);
    fPages->setTableFontSize(fTableFontSize);
}

// ---- Refresh ----------------------------------------------------------------------

void TFVellum::FormActivate()
{
    if (ffirsttime) {
        // Cleared before any dialog opens: the dialog's closing activates
        // the window again, and that refresh must not start over.
        ffirsttime = false;
        FirstActivation steps;
        steps.updateCheck = [this]() { return OfferUpdateAtStart(fCore, fUpdateWindow->Client()); };
        steps.projectFile = fOptions.projectFile;
        steps.startMinimized = fOptions.startMinimized;
        steps.maximize = [this]() { showMaximized(); };
        if (fActions->isBound(MainAction::SetBackupLocations))
            steps.backupLocations = [this]() { Action(MainAction::SetBackupLocations)->trigger(); };
        steps.minimizeToTray = [this]() { minimizeToTray(true); };
        if (!RunFirstActivation(fCore, steps)) {
            endForInstaller();
            return;
        }
    }
    RefreshView();
}

void TFVellum::RefreshView()
{
    if (fRefreshing)
        return;
    fRefreshing = true;
    using A = MainAction;
    const tprojectrecord& project = fCore.project;
    const MainViewHeader header = ComputeMainViewHeader(project, fCore.settings);

    Action(A::LockUnlockProject)->setChecked(header.locked);
    fTray->SetHint(header.trayHint);
    fHeader->showProject(header);
    fActions->setAllowed(A::DeleteRevision, header.deleteRevisionAllowed);
    fActions->setAllowed(A::Distribute, header.distributeAllowed);
    fActions->setAllowed(A::DistributeRevision, header.distributeAllowed);

    fillTables();
    applyAvailability();
    loadSideFiles();

    if (!header.projectOpen)
        fLogPanel->setLockPicture(QString());
    else
        fLogPanel->setLockPicture(header.locked ? QStringLiteral("lock") : QStringLiteral("unlock"));

    ProjectSession(fCore).updateRecentList();
    SetRecentCaptions(*fActions, fCore.settings);
    FolderMonitoring::of(fCore).apply();
    fRefreshing = false;
    Q_EMIT viewRefreshed();
}

void TFVellum::fillTables()
{
    // Kept across the refill: the person's selection outlives a refresh.
    const auto [revisionRow, releaseRow] =
        fPages->showRecords(fCore.project, fCore.view.revisionRow, fCore.view.releaseRow);
    fCore.view.revisionRow = revisionRow;
    fCore.view.releaseRow = releaseRow;
}

void TFVellum::applyAvailability()
{
    using A = MainAction;
    const int index = fCore.selectedRevisionIndex();
    const bool selected = index >= 0;
    fActions->setAllowed(A::ViewFiles, selected);
    fActions->setAllowed(A::ExtractTo, selected);
    fHeader->extractButton()->setVisible(selected);
    fHeader->fileListButton()->setVisible(
        selected && QFileInfo::exists(RevisionArchivePath(fCore.project, fCore.settings, index)));
    fHeader->infoButton()->setEnabled(Action(A::ProjectInformation)->isEnabled());
    fHeader->fileListButton()->setEnabled(Action(A::ViewFiles)->isEnabled());
    fHeader->extractButton()->setEnabled(Action(A::ExtractTo)->isEnabled());
}

void TFVellum::loadSideFiles()
{
    QStringList notes;
    QStringList todo;
    SideFiles::load(fCore, notes, todo);
    for (auto [memo, lines] : {std::pair{fPages->notes(), &notes}, std::pair{fPages->todo(), &todo}}) {
        memo->setUpdatesEnabled(false);
        memo->SetLines(*lines);
        memo->document()->setModified(false);
        memo->setUpdatesEnabled(true);
    }
}

void TFVellum::onRevisionCell(int row)
{
    fCore.view.revisionRow = row >= 0 && row < fCore.project.revision.size() ? row : -1;
    applyAvailability();
}

void TFVellum::onReleaseCell(int row)
{
    fCore.view.releaseRow = row >= 0 && row < fCore.project.release.size() ? row : -1;
}

void TFVellum::onPageRequested(int page, int row)
{
    fPages->showRow(page, row);
    // Selecting a row from code must not depend on the grid noticing a
    // change of its current cell: the rules follow the row shown.
    if (row >= 0 && page == int(Page::Revisions))
        onRevisionCell(row);
    else if (row >= 0 && page == int(Page::Releases))
        onReleaseCell(row);
}

void TFVellum::TimerTick()
{
    const int active = fPages->currentIndex();
    fPages->HighlightTab(int(Page::Notes), active != int(Page::Notes) && !fPages->notes()->document()->isEmpty());
    fPages->HighlightTab(int(Page::Todo), active != int(Page::Todo) && !fPages->todo()->document()->isEmpty());
    firsttimeontimer = false;
}

void TFVellum::onLogLine(const LogLine& line)
{
    fLogPanel->logBox()->AddLine(line);
}

void TFVellum::minimizeToTray(bool atStart)
{
    if (TOrb_trayicon::TrayAvailable()) {
        fTray->Minimize();
        return;
    }
    // A window hidden without a tray could not be brought back.
    if (atStart) {
        fCore.addtolog(QStringLiteral("No notification area on this desktop: started as a window."), LogType::Normal);
        show();
        return;
    }
    fCore.addtolog(QStringLiteral("No notification area on this desktop: minimized to the task bar."), LogType::Normal);
    showMinimized();
}

void TFVellum::ShowFromAnotherStart(const QString& projectFile)
{
    fTray->Restore();
    if (!projectFile.isEmpty()) {
        fHandedProject = projectFile;
        openHandedProject();
    }
}

void TFVellum::openHandedProject()
{
    if (fHandedProject.isEmpty())
        return;
    // Never in the middle of something: a dialog, a command's work, or the
    // first activation (which opens the last project).
    if (ffirsttime || QApplication::activeModalWidget() || fCore.longWorkRunning()) {
        QTimer::singleShot(250, this, &TFVellum::openHandedProject);
        return;
    }
    const QString file = std::exchange(fHandedProject, QString());
    ProjectSession(fCore).openProject(file);
    RefreshView();
}

// ---- Events -------------------------------------------------------------------------

void TFVellum::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this]() {
            // Activation events also arrive while a modal dialog closes; the
            // refresh runs once the window is really the active one.
            // Nor in the middle of a command's long work: the command refreshes when done.
            if (isActiveWindow() && !QApplication::activeModalWidget() && !fCore.longWorkRunning())
                FormActivate();
        });
}

void TFVellum::endForInstaller()
{
    // After the dialog that started it has unwound.
    QTimer::singleShot(0, this, [this]() { EndSession(); });
}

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

void TFVellum::closeEvent(QCloseEvent* event)
{
    if (!CloseQuery(fCore, FShuttingDown)) {
        event->ignore();
        return;
    }
    WindowClosed(fCore);
    event->accept();
}

bool TFVellum::eventFilter(QObject* watched, QEvent* event)
{
    TOrb_memo* notes = fPages->notes();
    TOrb_memo* todo = fPages->todo();
    if ((watched == notes || watched == todo) && event->type() == QEvent::FocusOut) {
        auto* memo = static_cast<TOrb_memo*>(watched);
        SideFiles::save(fCore, memo == notes ? SideFiles::Kind::Notes : SideFiles::Kind::Todo, memo->Lines());
    }
    return QMainWindow::eventFilter(watched, event);
}
