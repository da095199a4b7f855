#include "mainwindow.h"

#include "app/applog.h"
#include "app/lockcommand.h"
#include "app/logbox.h"
#include "app/mainview.h"
#include "app/shellcommands.h"
#include "app/shelldialogs.h"
#include "app/shellresources.h"
#include "app/vellumcore.h"
#include "components/headercontrol.h"
#include "components/label.h"
#include "components/memo.h"
#include "components/pagecontrol.h"
#include "components/progressbar.h"
#include "components/statusbar.h"
#include "components/stringgrid.h"
#include "components/trayicon.h"
#include "model/projectrecords.h"
#include "revision/revisionbindings.h"
#include "revision/tablecommandbindings.h"
#include "session/foldermonitoring.h"
#include "session/projectsession.h"
#include "session/sessionbindings.h"
#include "session/sidefiles.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollBar>
#include <QSessionManager>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kHeaderCaptions[] = {"Name", "Latest Revision", "Last Updated", "Last Release", "Location"};

QFont verdana(const QFont& base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    return f;
}

QFont tahoma(const QFont& base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    return f;
}

// A header value: the whole text stays the label's text, but a value wider
// than the header is drawn cut with an ellipsis (the tooltip has it all).
class TValueLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// A menu caption shows "&" as a mnemonic marker; a file name must not.
QString menuText(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

} // namespace

bool TMenuAction::HasCommand() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QAction::triggered));
}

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

    createActions();
    createLayout();
    connectCommands();
    bindSubsystems();
    createMenus();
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
}

TFVellum::~TFVellum()
{
    storeLayout();
    fCore.saveSettings();
}

// ---- Actions and menus --------------------------------------------------------

TMenuAction* TFVellum::makeAction(const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    auto* action = new TMenuAction(caption, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    fActions.insert(name, action);
    return action;
}

QAction* TFVellum::Action(const QString& objectName) const
{
    return fActions.value(objectName);
}

QLabel* TFVellum::ValueLabel(const QString& caption) const
{
    return fValues.value(caption);
}

void TFVellum::createActions()
{
    // File
    makeAction(QStringLiteral("actionLogin"), QStringLiteral("Login"), QKeySequence(QStringLiteral("Ctrl+L")));
    makeAction(QStringLiteral("actionNewProject"), QStringLiteral("New Project"));
    makeAction(QStringLiteral("actionOpenProject"), QStringLiteral("Open Project"),
               QKeySequence(QStringLiteral("Ctrl+O")));
    makeAction(QStringLiteral("actionSaveProject"), QStringLiteral("Save Project"),
               QKeySequence(QStringLiteral("Ctrl+S")));
    makeAction(QStringLiteral("actionSaveProjectAs"), QStringLiteral("Save Project As"));
    makeAction(QStringLiteral("actionCloseProject"), QStringLiteral("Close Project"));
    for (int i = 0; i < 4; ++i)
        makeAction(QStringLiteral("actionRecent") + QString::number(i), QStringLiteral("[no project]"));
    makeAction(QStringLiteral("actionMinimizeToTray"), QStringLiteral("Minimize to Tray"));
    makeAction(QStringLiteral("actionExit"), QStringLiteral("Exit"));
    // Search
    makeAction(QStringLiteral("actionFind"), QStringLiteral("Find"), QKeySequence(QStringLiteral("Ctrl+F")));
    makeAction(QStringLiteral("actionFindInFiles"), QStringLiteral("Find in Files.."));
    // Project
    makeAction(QStringLiteral("actionProjectInformation"), QStringLiteral("Project Information"),
               QKeySequence(QStringLiteral("Ctrl+P")));
    makeAction(QStringLiteral("actionLockUnlockProject"), QStringLiteral("Lock/Unlock Project"),
               QKeySequence(QStringLiteral("Ctrl+Alt+L")))
        ->setCheckable(true);
    makeAction(QStringLiteral("actionExportRevisionHistory"), QStringLiteral("Export Revision History"));
    makeAction(QStringLiteral("actionNewRevision"), QStringLiteral("New Revision"),
               QKeySequence(QStringLiteral("Ctrl+N")));
    makeAction(QStringLiteral("actionViewModify"), QStringLiteral("View / Modify"),
               QKeySequence(QStringLiteral("Ctrl+I")));
    makeAction(QStringLiteral("actionViewFiles"), QStringLiteral("View File(s)"));
    makeAction(QStringLiteral("actionDeleteRevision"), QStringLiteral("Delete Revision"));
    makeAction(QStringLiteral("actionRelease"), QStringLiteral("Release"));
    makeAction(QStringLiteral("actionDistribute"), QStringLiteral("Distribute"));
    makeAction(QStringLiteral("actionSendEmail"), QStringLiteral("Send eMail"));
    makeAction(QStringLiteral("actionExtractTo"), QStringLiteral("Extract To.."),
               QKeySequence(QStringLiteral("Ctrl+E")));
    // Tools
    makeAction(QStringLiteral("actionCommandPrompt"), QStringLiteral("Command Prompt"));
    makeAction(QStringLiteral("actionNotepad"), QStringLiteral("Notepad"));
    makeAction(QStringLiteral("actionCompareFiles"), QStringLiteral("Compare Files"));
    // Settings
    makeAction(QStringLiteral("actionSetBackupLocations"), QStringLiteral("Set backup location(s)"));
    makeAction(QStringLiteral("actionApplicationLog"), QStringLiteral("Application Log"));
    makeAction(QStringLiteral("actionExploreAppData"), QStringLiteral("Explore Application Data Folder"));
    const struct
    {
        const char* name;
        const char* caption;
        SettingSwitch item;
    } switches[] = {
        {"actionAllowCustomizeLocation", "Allow Customize Project Location", SettingSwitch::AllowCustomizeLocation},
        {"actionClearOnExtract", "Clear target before Extract", SettingSwitch::ClearOnExtract},
        {"actionNoSourceBackup", "Do not backup source files on Revision", SettingSwitch::NoSourceBackup},
        {"actionDisableBakFiles", "Disable Creating .BAK Files", SettingSwitch::DisableBakFiles},
        {"actionDisableMonitoring", "Disable Project Folder Monitoring", SettingSwitch::DisableMonitoring},
        {"actionExportChanges", "Export and View change description on Revision", SettingSwitch::ExportChanges},
        {"actionExportAutomatically", "Export and View history on Release", SettingSwitch::ExportAutomatically},
        {"actionMaximizeOnStartup", "Maximize on Startup", SettingSwitch::MaximizeOnStartup},
        {"actionRememberLastProject", "Remember Last Project", SettingSwitch::RememberLastProject},
        {"actionRememberLastUser", "Remember Last User", SettingSwitch::RememberLastUser},
        {"actionSaveAutomatically", "Save Changes Automatically", SettingSwitch::SaveAutomatically},
        {"actionStartWithSystem", "Start with Windows (Minimized to tray)", SettingSwitch::StartWithSystem},
    };
    for (const auto& s : switches) {
        QAction* action = makeAction(QString::fromLatin1(s.name), QString::fromLatin1(s.caption));
        action->setCheckable(true);
        fSwitches.insert(action, s.item);
    }
    for (const char* menu : {"Memo", "Table"}) {
        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        for (int size : {8, 10, 12}) {
            QAction* action =
                makeAction(QStringLiteral("action%1Font%2").arg(QLatin1String(menu)).arg(size), QString::number(size));
            action->setCheckable(true);
            group->addAction(action);
        }
    }
    // Help
    makeAction(QStringLiteral("actionAbout"), QStringLiteral("About Vellum"), QKeySequence(QStringLiteral("Ctrl+F1")));
    makeAction(QStringLiteral("actionHelp"), QStringLiteral("Help"), QKeySequence(QStringLiteral("F1")));
    makeAction(QStringLiteral("actionHomePage"), QStringLiteral("Home Page"));
    makeAction(QStringLiteral("actionInternetUpdate"), QStringLiteral("Internet Update"));
    // Context menus
    makeAction(QStringLiteral("actionDistributeRevision"), QStringLiteral("Distribute"));
    makeAction(QStringLiteral("actionCopyRevisions"), QStringLiteral("Copy to Clipboard"),
               QKeySequence(QStringLiteral("Ctrl+C")));
    makeAction(QStringLiteral("actionSumHours"), QStringLiteral("Sum Hours"));
    makeAction(QStringLiteral("actionViewModifyRelease"), QStringLiteral("View / Modify"));
    makeAction(QStringLiteral("actionDistributeRelease"), QStringLiteral("Distribute"));
    makeAction(QStringLiteral("actionSendEmailRelease"), QStringLiteral("Send eMail"));
    makeAction(QStringLiteral("actionDeleteRelease"), QStringLiteral("Delete Release"));
    makeAction(QStringLiteral("actionGoToRevision"), QStringLiteral("Go to Revision"));
    makeAction(QStringLiteral("actionCopyReleases"), QStringLiteral("Copy to Clipboard"));
    makeAction(QStringLiteral("actionResetProjectLocation"), QStringLiteral("Reset Project Location"));
    makeAction(QStringLiteral("actionCopyMemo"), QStringLiteral("Copy to Clipboard"));

    // Until a subsystem binds its items they are shown but cannot be chosen.
    for (TMenuAction* action : std::as_const(fActions))
        action->setEnabled(false);
}

void TFVellum::connectCommands()
{
    auto on = [this](const char* name, auto function) {
        QAction* action = fActions.value(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, function);
        action->setEnabled(true);
    };
    on("actionLogin", [this]() {
        Login(fCore);
        RefreshView();
    });
    on("actionMinimizeToTray", [this]() { minimizeToTray(); });
    on("actionExit", [this]() { close(); });
    on("actionLockUnlockProject", [this]() {
        LockUnlockProject(fCore);
        // Qt flipped the mark before the command ran; a refusal must not leave it flipped.
        fActions.value(QStringLiteral("actionLockUnlockProject"))->setChecked(!GetLockOwner(fCore.project).isEmpty());
    });
    on("actionCommandPrompt", [this]() { StartCommandPrompt(fCore); });
    on("actionNotepad", [this]() { StartNotepad(fCore); });
    on("actionApplicationLog", [this]() { ApplicationLogSettings(fCore); });
    on("actionExploreAppData", [this]() { ExploreAppDataFolder(fCore); });
    on("actionAbout", [this]() { ShowAbout(fCore, fOptions.homePage); });
    on("actionHelp", [this]() { OpenHelp(fCore, QStringLiteral(":/help/vellum.html")); });
    on("actionHomePage", [this]() { OpenHomePage(fCore, fOptions.homePage); });

    for (auto it = fSwitches.cbegin(); it != fSwitches.cend(); ++it) {
        QAction* action = it.key();
        const SettingSwitch item = it.value();
        connect(action, &QAction::triggered, this, [this, action, item](bool checked) {
            // Qt has already flipped the mark; the command decides what it becomes.
            action->setChecked(ToggleSettingSwitch(fCore, item, !checked));
        });
        action->setEnabled(true);
    }
    for (const char* menu : {"Memo", "Table"}) {
        for (int size : {8, 10, 12}) {
            QAction* action = fActions.value(QStringLiteral("action%1Font%2").arg(QLatin1String(menu)).arg(size));
            const bool memo = QLatin1String(menu) == QLatin1String("Memo");
            connect(action, &QAction::triggered, this, [this, memo, size]() { chooseFont(memo, size); });
            action->setEnabled(true);
        }
    }
}

void TFVellum::bindSubsystems()
{
    RegisterShellDialogs(fDialogs, this, fCore);
    RegisterSessionDialogs(fDialogs, this, fCore);
    BindSessionActions(*this, fCore);
    RegisterRevisionDialogs(fDialogs, this, fCore);
    BindRevisionActions(*this, fCore);
    BindTableCommands(*this, fCore);
    // Whatever no subsystem connected is present but disabled, never fake.
    for (TMenuAction* action : std::as_const(fActions)) {
        const bool built = action->HasCommand();
        action->setProperty("vellumBuilt", built);
        if (!built)
            action->setEnabled(false);
    }
    fActions.value(QStringLiteral("actionFindInFiles"))->setEnabled(false);
}

void TFVellum::createMenus()
{
    auto add = [this](QMenu* menu, const char* name) { menu->addAction(fActions.value(QString::fromLatin1(name))); };

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    add(file, "actionLogin");
    file->addSeparator();
    for (const char* name :
         {"actionNewProject", "actionOpenProject", "actionSaveProject", "actionSaveProjectAs", "actionCloseProject"})
        add(file, name);
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("Recent Projects"));
    recent->setObjectName(QStringLiteral("menuRecentProjects"));
    for (const char* name : {"actionRecent0", "actionRecent1", "actionRecent2", "actionRecent3"})
        add(recent, name);
    file->addSeparator();
    add(file, "actionMinimizeToTray");
    file->addSeparator();
    add(file, "actionExit");

    QMenu* search = menuBar()->addMenu(QStringLiteral("Search"));
    add(search, "actionFind");
    add(search, "actionFindInFiles");

    QMenu* project = menuBar()->addMenu(QStringLiteral("Project"));
    add(project, "actionProjectInformation");
    add(project, "actionLockUnlockProject");
    add(project, "actionExportRevisionHistory");
    project->addSeparator();
    for (const char* name : {"actionNewRevision", "actionViewModify", "actionViewFiles", "actionDeleteRevision"})
        add(project, name);
    project->addSeparator();
    for (const char* name : {"actionRelease", "actionDistribute", "actionSendEmail"})
        add(project, name);
    project->addSeparator();
    add(project, "actionExtractTo");

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    add(tools, "actionCommandPrompt");
    add(tools, "actionNotepad");
    tools->addSeparator();
    add(tools, "actionCompareFiles");

    QMenu* settings = menuBar()->addMenu(QStringLiteral("Settings"));
    add(settings, "actionSetBackupLocations");
    add(settings, "actionApplicationLog");
    settings->addSeparator();
    for (const char* name :
         {"actionAllowCustomizeLocation", "actionClearOnExtract", "actionNoSourceBackup", "actionDisableBakFiles",
          "actionDisableMonitoring", "actionExportChanges", "actionExportAutomatically", "actionMaximizeOnStartup",
          "actionRememberLastProject", "actionRememberLastUser", "actionSaveAutomatically", "actionStartWithSystem"})
        add(settings, name);
    settings->addSeparator();
    QMenu* memoFonts = settings->addMenu(QStringLiteral("Font Size, Memos"));
    QMenu* tableFonts = settings->addMenu(QStringLiteral("Font Size, Tables"));
    for (const char* name : {"actionMemoFont8", "actionMemoFont10", "actionMemoFont12"})
        add(memoFonts, name);
    for (const char* name : {"actionTableFont8", "actionTableFont10", "actionTableFont12"})
        add(tableFonts, name);
    settings->addSeparator();
    add(settings, "actionExploreAppData");

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    add(help, "actionAbout");
    add(help, "actionHelp");
    add(help, "actionHomePage");
    help->addSeparator();
    add(help, "actionInternetUpdate");

    auto cancel = [](QMenu* menu) {
        QAction* item = menu->addAction(QStringLiteral("Cancel"));
        item->setObjectName(QStringLiteral("actionCancel"));
    };
    fRevisionMenu = new QMenu(this);
    fRevisionMenu->setObjectName(QStringLiteral("menuRevisionTable"));
    for (const char* name : {"actionProjectInformation", "actionNewRevision", "actionViewModify", "actionViewFiles",
                             "actionRelease", "actionDistributeRevision", "actionSendEmail", "actionExtractTo"})
        add(fRevisionMenu, name);
    fRevisionMenu->addSeparator();
    add(fRevisionMenu, "actionCopyRevisions");
    add(fRevisionMenu, "actionSumHours");
    fRevisionMenu->addSeparator();
    cancel(fRevisionMenu);

    fReleaseMenu = new QMenu(this);
    fReleaseMenu->setObjectName(QStringLiteral("menuReleaseTable"));
    for (const char* name : {"actionViewModifyRelease", "actionDistributeRelease", "actionSendEmailRelease",
                             "actionDeleteRelease", "actionGoToRevision"})
        add(fReleaseMenu, name);
    fReleaseMenu->addSeparator();
    add(fReleaseMenu, "actionCopyReleases");
    fReleaseMenu->addSeparator();
    cancel(fReleaseMenu);

    fLocationMenu = new QMenu(this);
    fLocationMenu->setObjectName(QStringLiteral("menuLocation"));
    add(fLocationMenu, "actionResetProjectLocation");
    cancel(fLocationMenu);

    fMemoMenu = new QMenu(this);
    fMemoMenu->setObjectName(QStringLiteral("menuMemo"));
    add(fMemoMenu, "actionCopyMemo");
    cancel(fMemoMenu);

    // Shortcuts of items that live only in a context menu work inside their table.
    fRevisionGrid->addAction(fActions.value(QStringLiteral("actionCopyRevisions")));
    fActions.value(QStringLiteral("actionCopyRevisions"))->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    auto popup = [](QWidget* widget, QMenu* menu) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, menu,
                [widget, menu](const QPoint& at) { menu->popup(widget->mapToGlobal(at)); });
    };
    popup(fRevisionGrid, fRevisionMenu);
    popup(fProjectBox, fRevisionMenu);
    popup(fReleaseGrid, fReleaseMenu);
    popup(fValues.value(QStringLiteral("Location")), fLocationMenu);
    popup(fNotes, fMemoMenu);
    popup(fTodo, fMemoMenu);
}

// ---- Layout ---------------------------------------------------------------------

void TFVellum::createLayout()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 4, 6, 6);
    column->setSpacing(4);

    // The project header.
    fProjectBox = new QGroupBox(QStringLiteral("Project"), central);
    fProjectBox->setObjectName(QStringLiteral("groupProject"));
    fProjectBox->installEventFilter(this);
    auto* header = new QHBoxLayout(fProjectBox);
    header->setContentsMargins(10, 4, 6, 6);
    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(3);
    QFont valueFont = verdana(font());
    valueFont.setBold(true);
    int row = 0;
    for (const char* caption : kHeaderCaptions) {
        const QString text = QString::fromLatin1(caption);
        auto* name = new QLabel(text, fProjectBox);
        auto* value = new TValueLabel(fProjectBox);
        value->setObjectName(QStringLiteral("label") + QString(text).remove(u' '));
        value->setFont(valueFont);
        value->setTextFormat(Qt::PlainText);
        value->setMinimumWidth(120);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addWidget(name, row, 0);
        facts->addWidget(value, row, 1);
        fValues.insert(text, value);
        ++row;
    }
    facts->setColumnStretch(1, 1);
    header->addLayout(facts, 3);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* banner = new QLabel(QStringLiteral("REVISION MANAGEMENT"), fProjectBox);
    banner->setObjectName(QStringLiteral("labelBanner"));
    QFont bannerFont = verdana(font());
    bannerFont.setPointSize(17);
    bannerFont.setBold(true);
    bannerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    banner->setFont(bannerFont);
    banner->setAlignment(Qt::AlignCenter);
    QPalette bannerPalette = banner->palette();
    bannerPalette.setColor(QPalette::WindowText, QColor(176, 188, 208));
    banner->setPalette(bannerPalette);
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fDescription = new TOrb_label(fProjectBox);
    fDescription->setObjectName(QStringLiteral("labelDescription"));
    fDescription->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    fDescription->setWordWrap(true);
    fDescription->setTextFormat(Qt::PlainText);
    fDescription->SetColorMouse(Qt::blue);
    fDescription->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    right->addWidget(banner);
    right->addWidget(fDescription, 1);
    header->addLayout(right, 2);

    auto* icons = new QVBoxLayout;
    icons->setSpacing(2);
    auto icon = [this](const QString& name, const QString& picture, const QString& hint, const QString& action) {
        auto* button = new QToolButton(fProjectBox);
        button->setObjectName(name);
        button->setIcon(QIcon(picture));
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        button->setToolTip(hint);
        connect(button, &QToolButton::clicked, this, [this, action]() {
            if (QAction* a = fActions.value(action); a && a->isEnabled())
                a->trigger();
        });
        return button;
    };
    fInfoButton = icon(QStringLiteral("buttonProjectInfo"), QStringLiteral(":/pictures/info.png"),
                       QStringLiteral("Open project information view"), QStringLiteral("actionProjectInformation"));
    fFileListButton = icon(QStringLiteral("buttonFileList"), QStringLiteral(":/pictures/filelist.png"),
                           QStringLiteral("View selected revision file(s) list"), QStringLiteral("actionViewFiles"));
    fExtractButton = icon(QStringLiteral("buttonExtract"), QStringLiteral(":/pictures/extract.png"),
                          QStringLiteral("Extract Selected Revision To.."), QStringLiteral("actionExtractTo"));
    icons->addWidget(fInfoButton);
    icons->addWidget(fFileListButton);
    icons->addWidget(fExtractButton);
    icons->addStretch();
    header->addLayout(icons);
    fProjectBox->setFixedHeight(fProjectBox->sizeHint().height() + 6);
    column->addWidget(fProjectBox);

    // The four pages.
    auto* top = new QWidget(central);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    fPages = new TOrb_PageControl(top);
    fPages->setObjectName(QStringLiteral("pageControl"));
    fPages->setDocumentMode(false);
    fPages->SetFontActive(TOrb_font(tahoma(fPages->font()), Qt::white));
    QFont highlight = tahoma(fPages->font());
    highlight.setBold(true);
    fPages->SetFontHighlight(TOrb_font(highlight, Qt::black));
    fPages->SetColorActive(Qt::black);
    fPages->SetColorHighlight(QColor(240, 240, 240));

    auto table = [this](const QString& name, const QList<QPair<QString, int>>& columns, TOrb_headercontrol*& header,
                        TOrb_stringgrid*& grid) {
        auto* page = new QWidget(fPages);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        header = new TOrb_headercontrol(page);
        header->setObjectName(QStringLiteral("header") + name);
        for (const auto& c : columns)
            header->AddSection(c.first, c.second);
        header->setFixedHeight(header->fontMetrics().height() + 8);
        grid = new TOrb_stringgrid(page);
        grid->setObjectName(QStringLiteral("grid") + name);
        grid->SetFixedRows(0);
        grid->SetFixedCols(0);
        grid->SetDefaultRowHeight(24);
        grid->SetOptions(TOrb_stringgrid::goFixedVertLine | TOrb_stringgrid::goFixedHorzLine
                         | TOrb_stringgrid::goHorzLine | TOrb_stringgrid::goRangeSelect | TOrb_stringgrid::goRowSelect
                         | TOrb_stringgrid::goThumbTracking);
        QFont gridFont = verdana(grid->font());
        gridFont.setPixelSize(11);
        grid->setFont(gridFont);
        grid->setFrameShape(QFrame::NoFrame);
        grid->SetMultilineCells(true);
        grid->SetWordWrap(true);
        grid->SetFontFixed(palette().color(QPalette::WindowText));
        grid->SetFontFocused(QColor(128, 0, 128));
        grid->SetFontSelected(QColor(0, 0, 128));
        grid->SetColorFocused(QColor(192, 192, 192));
        grid->SetColorSelected(palette().color(QPalette::Button));
        grid->SetVerAlign(TOrb_stringgrid::taAlignTop);
        grid->SetHorAlign(TOrb_stringgrid::taLeftJustify);
        grid->SetColCount(int(columns.size()));
        grid->SetRowCount(1);
        header->FollowScrollBar(grid->horizontalScrollBar());
        connect(header, &QHeaderView::sectionResized, grid, [header, grid]() { grid->FormatColumns(header); });
        layout->addWidget(header);
        layout->addWidget(grid, 1);
        grid->FormatColumns(header);
        return page;
    };
    fPages->addTab(table(QStringLiteral("Revisions"),
                         {{QStringLiteral("Date"), 125},
                          {QStringLiteral("Revision"), 90},
                          {QStringLiteral("By"), 125},
                          {QStringLiteral("Description"), 370},
                          {QStringLiteral("Notes"), 220}},
                         fRevisionHeader, fRevisionGrid),
                   QStringLiteral("Revisions"));
    fPages->addTab(table(QStringLiteral("Releases"),
                         {{QStringLiteral("Date"), 125},
                          {QStringLiteral("Release"), 90},
                          {QStringLiteral("Revision"), 90},
                          {QStringLiteral("By"), 125},
                          {QStringLiteral("Description"), 350},
                          {QStringLiteral("Notes"), 220}},
                         fReleaseHeader, fReleaseGrid),
                   QStringLiteral("Releases"));
    auto memo = [this](const QString& name) {
        auto* m = new TOrb_memo(fPages);
        m->setObjectName(name);
        m->SetMaxLines(0);
        m->SetMouseOverColor(m->Color());
        m->setFrameShape(QFrame::NoFrame);
        m->installEventFilter(this);
        return m;
    };
    fNotes = memo(QStringLiteral("memoNotes"));
    fTodo = memo(QStringLiteral("memoTodo"));
    fPages->addTab(fNotes, QStringLiteral("Notes"));
    fPages->addTab(fTodo, QStringLiteral("Todo"));
    connect(fPages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 0 && page <= 3) {
            fCore.view.activePage = Page(page);
            fCore.layout.activepage = page;
        }
    });
    connect(fRevisionGrid, &TOrb_stringgrid::OnSelectCell, this, [this](int, int r) { onRevisionCell(r); });
    connect(fReleaseGrid, &TOrb_stringgrid::OnSelectCell, this, [this](int, int r) { onReleaseCell(r); });
    topColumn->addWidget(fPages, 1);

    // The progress display of archive work, hidden until it runs.
    fStatusBar = new TOrb_statusbar(top);
    fStatusBar->setObjectName(QStringLiteral("statusBar"));
    fStatusBar->SetAutoHide(false);
    fProgressText = new TOrb_label(fStatusBar);
    fProgressText->setObjectName(QStringLiteral("progressText"));
    static_cast<TOrb_label*>(fProgressText)->SetColorMouse(Qt::blue);
    fProgressBar = new TOrb_progressbar(fStatusBar);
    fProgressBar->setObjectName(QStringLiteral("progressBar"));
    fProgressBar->SetMax(100);
    fProgressBar->SetValueAsText(false);
    fProgressBar->SetAddToText(QStringLiteral("%"));
    fProgressBar->setFixedSize(200, 18);
    fStatusBar->addWidget(fProgressBar);
    fStatusBar->addWidget(fProgressText, 1);
    fStatusBar->hide();
    topColumn->addWidget(fStatusBar);

    // The log with the lock picture at its right.
    fLogGroup = new QGroupBox(QStringLiteral("Log"), central);
    fLogGroup->setObjectName(QStringLiteral("groupLog"));
    fLogGroup->installEventFilter(this);
    auto* logRow = new QHBoxLayout(fLogGroup);
    logRow->setContentsMargins(6, 2, 6, 6);
    fLogBox = new TLogBox(fLogGroup);
    fLogBox->setObjectName(QStringLiteral("logBox"));
    fLockImage = new QLabel(fLogGroup);
    fLockImage->setObjectName(QStringLiteral("imageLock"));
    fLockImage->setAlignment(Qt::AlignCenter);
    fLockImage->setMinimumSize(16, 16);
    fLockImage->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    fLockImage->setCursor(Qt::PointingHandCursor);
    fLockImage->installEventFilter(this);
    logRow->addWidget(fLogBox, 1);
    logRow->addWidget(fLockImage);

    fSplitter = new QSplitter(Qt::Vertical, central);
    fSplitter->setObjectName(QStringLiteral("splitter"));
    fSplitter->addWidget(top);
    fSplitter->addWidget(fLogGroup);
    fSplitter->setStretchFactor(0, 3);
    fSplitter->setStretchFactor(1, 1);
    fSplitter->setChildrenCollapsible(false);
    fSplitter->setSizes({420, 130});
    column->addWidget(fSplitter, 1);
    setCentralWidget(central);
}

void TFVellum::applyLayout()
{
    const MainWindowLayout& layout = fCore.layout;
    resize(layout.geometry.size().expandedTo(minimumSize()));
    move(layout.geometry.topLeft());
    for (int i = 0; i < layout.revisionColumns.size() && i < fRevisionHeader->count(); ++i)
        fRevisionHeader->resizeSection(i, layout.revisionColumns.at(i));
    for (int i = 0; i < layout.releaseColumns.size() && i < fReleaseHeader->count(); ++i)
        fReleaseHeader->resizeSection(i, layout.releaseColumns.at(i));
    fPages->setCurrentIndex(qBound(0, layout.activepage, 3));

    for (auto it = fSwitches.cbegin(); it != fSwitches.cend(); ++it) {
        it.key()->setChecked(it.value() == SettingSwitch::StartWithSystem
                                 ? fOptions.startup.startWithSystem
                                 : SettingSwitchState(fCore.settings, it.value()));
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
    for (int i = 0; i < layout.revisionColumns.size() && i < fRevisionHeader->count(); ++i)
        layout.revisionColumns[i] = fRevisionHeader->sectionSize(i);
    for (int i = 0; i < layout.releaseColumns.size() && i < fReleaseHeader->count(); ++i)
        layout.releaseColumns[i] = fReleaseHeader->sectionSize(i);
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
    MainWindowLayout& layout = fCore.layout;
    fMemoFontSize = MemoFontSize(layout);
    fTableFontSize = TableFontSize(layout);
    fActions.value(QStringLiteral("actionMemoFont8"))->setChecked(layout.font1size8);
    fActions.value(QStringLiteral("actionMemoFont10"))->setChecked(!layout.font1size8 && layout.font1size10);
    fActions.value(QStringLiteral("actionMemoFont12"))
        ->setChecked(!layout.font1size8 && !layout.font1size10 && layout.font1size12);
    fActions.value(QStringLiteral("actionTableFont8"))->setChecked(layout.font2size8);
    fActions.value(QStringLiteral("actionTableFont10"))->setChecked(!layout.font2size8 && layout.font2size10);
    fActions.value(QStringLiteral("actionTableFont12"))
        ->setChecked(!layout.font2size8 && !layout.font2size10 && layout.font2size12);

    for (TOrb_memo* memo : {fNotes, fTodo}) {
        QFont f = memo->font();
        f.setPointSize(fMemoFontSize);
        memo->setFont(f);
        TOrb_font over = memo->FontMouseOver();
        over.font.setPointSize(fMemoFontSize);
        memo->SetFontMouseOver(over);
    }
    fLogBox->SetFontSize(fMemoFontSize);
    for (TOrb_stringgrid* grid : {fRevisionGrid, fReleaseGrid}) {
        QFont f = grid->font();
        f.setPointSize(fTableFontSize);
        grid->setFont(f);
        grid->viewport()->update();
    }
}

// ---- Refresh ----------------------------------------------------------------------

void TFVellum::FormActivate()
{
    if (ffirsttime) {
        // Cleared before any dialog opens: the dialog's closing activates
        // the window again, and that refresh must not start over.
        ffirsttime = false;
        FirstActivation steps;
        steps.projectFile = fOptions.projectFile;
        steps.startMinimized = fOptions.startMinimized;
        steps.maximize = [this]() { showMaximized(); };
        if (QAction* locations = fActions.value(QStringLiteral("actionSetBackupLocations"));
            locations && locations->property("vellumBuilt").toBool()) {
            steps.backupLocations = [locations]() { locations->trigger(); };
        }
        steps.minimizeToTray = [this]() { minimizeToTray(); };
        RunFirstActivation(fCore, steps);
    }
    RefreshView();
}

void TFVellum::setRule(const QString& name, bool allowed)
{
    if (QAction* action = fActions.value(name))
        action->setEnabled(action->property("vellumBuilt").toBool() && allowed);
}

void TFVellum::RefreshView()
{
    if (fRefreshing)
        return;
    fRefreshing = true;
    const tprojectrecord& project = fCore.project;
    const MainViewHeader header = ComputeMainViewHeader(project, fCore.settings);

    fActions.value(QStringLiteral("actionLockUnlockProject"))->setChecked(header.locked);
    fValues.value(QStringLiteral("Name"))->setText(header.name);
    fTray->SetHint(header.trayHint);
    fDescription->setText(header.description);
    QLabel* location = fValues.value(QStringLiteral("Location"));
    location->setText(header.location);
    location->setToolTip(header.location);
    QPalette pal = location->palette();
    pal.setColor(QPalette::WindowText, header.locationIsUsers ? QColor(0, 128, 0) : QColor(0, 0, 0));
    location->setPalette(pal);

    setRule(QStringLiteral("actionDeleteRevision"), header.deleteRevisionAllowed);
    setRule(QStringLiteral("actionDistribute"), header.distributeAllowed);
    setRule(QStringLiteral("actionDistributeRevision"), header.distributeAllowed);
    fValues.value(QStringLiteral("Latest Revision"))->setText(header.latestRevision);
    fValues.value(QStringLiteral("Last Updated"))->setText(header.lastUpdated);
    fValues.value(QStringLiteral("Last Release"))->setText(header.lastRelease);
    fValues.value(QStringLiteral("Last Release"))->setToolTip(header.lastRelease);

    fillTables();
    fInfoButton->setVisible(header.hasRevisions);
    applyAvailability();
    loadSideFiles();

    if (!header.projectOpen)
        setLockPicture(QString());
    else
        setLockPicture(header.locked ? QStringLiteral("lock") : QStringLiteral("unlock"));

    ProjectSession(fCore).updateRecentList();
    const QStringList captions = ProjectSession::recentCaptions(fCore.settings);
    for (int i = 0; i < 4 && i < captions.size(); ++i)
        fActions.value(QStringLiteral("actionRecent") + QString::number(i))->setText(menuText(captions.at(i)));
    FolderMonitoring::of(fCore).apply();
    fRefreshing = false;
    Q_EMIT viewRefreshed();
}

void TFVellum::fillTables()
{
    const tprojectrecord& project = fCore.project;
    const bool listed = IsProjectOpen(project) && !project.revision.isEmpty();
    const qsizetype revisions = listed ? project.revision.size() : 0;
    const qsizetype releases = listed ? project.release.size() : 0;
    // Kept across the refill: the person's selection outlives a refresh.
    const int revisionRow = fCore.view.revisionRow;
    const int releaseRow = fCore.view.releaseRow;
    const TOrb_stringgrid::TGridRect revisionRange = fRevisionGrid->Selection();
    const TOrb_stringgrid::TGridRect releaseRange = fReleaseGrid->Selection();

    auto fill = [](TOrb_stringgrid* grid, TOrb_headercontrol* header, qsizetype count, auto rowTexts) {
        grid->BeginUpdate();
        grid->Clear(true);
        grid->SetColCount(header->count());
        // A table without records keeps one empty row, as the grid always has one.
        grid->SetRowCount(int(std::max<qsizetype>(1, count)));
        for (qsizetype r = 0; r < count; ++r)
            grid->SetRowTexts(int(r), rowTexts(count - 1 - r));
        grid->EndUpdate();
        grid->FormatColumns(header);
    };
    fill(fRevisionGrid, fRevisionHeader, revisions,
         [&project](qsizetype i) { return RevisionRowTexts(project.revision.at(i)); });
    fill(fReleaseGrid, fReleaseHeader, releases,
         [&project](qsizetype i) { return ReleaseRowTexts(project.release.at(i)); });

    fCore.view.revisionRow = revisionRow >= 0 && revisionRow < revisions ? revisionRow : -1;
    fCore.view.releaseRow = releaseRow >= 0 && releaseRow < releases ? releaseRow : -1;
    if (fCore.view.revisionRow >= 0)
        fRevisionGrid->SetRow(fCore.view.revisionRow);
    if (fCore.view.releaseRow >= 0)
        fReleaseGrid->SetRow(fCore.view.releaseRow);
    // A range of rows stays selected too (Sum Hours, Copy and Send eMail
    // work on it after the box of the previous command closed), the
    // current row untouched.
    auto reselect = [](TOrb_stringgrid* grid, const TOrb_stringgrid::TGridRect& range, qsizetype count) {
        if (range.Top >= range.Bottom || range.Bottom >= count)
            return;
        grid->selectionModel()->select(QItemSelection(grid->model()->index(range.Top, 0),
                                                      grid->model()->index(range.Bottom, grid->ColCount() - 1)),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    reselect(fRevisionGrid, revisionRange, revisions);
    reselect(fReleaseGrid, releaseRange, releases);
}

void TFVellum::applyAvailability()
{
    const int index = fCore.selectedRevisionIndex();
    const bool selected = index >= 0;
    setRule(QStringLiteral("actionViewFiles"), selected);
    setRule(QStringLiteral("actionExtractTo"), selected);
    fExtractButton->setVisible(selected);
    fFileListButton->setVisible(selected
                                && QFileInfo::exists(RevisionArchivePath(fCore.project, fCore.settings, index)));
    fInfoButton->setEnabled(fActions.value(QStringLiteral("actionProjectInformation"))->isEnabled());
    fFileListButton->setEnabled(fActions.value(QStringLiteral("actionViewFiles"))->isEnabled());
    fExtractButton->setEnabled(fActions.value(QStringLiteral("actionExtractTo"))->isEnabled());
}

void TFVellum::loadSideFiles()
{
    QStringList notes;
    QStringList todo;
    SideFiles::load(fCore, notes, todo);
    for (auto [memo, lines] : {std::pair{fNotes, &notes}, std::pair{fTodo, &todo}}) {
        memo->setUpdatesEnabled(false);
        memo->SetLines(*lines);
        memo->document()->setModified(false);
        memo->setUpdatesEnabled(true);
    }
}

void TFVellum::setLockPicture(const QString& name)
{
    fLockPicture = name;
    if (name.isEmpty()) {
        fLockImage->clear();
        fLockImage->setToolTip(QString());
        return;
    }
    const QPixmap picture(QStringLiteral(":/pictures/") + name + QStringLiteral(".png"));
    // Never larger than drawn: a blown-up padlock only gets blurred.
    const int side = std::clamp(std::min(fLockImage->width(), fLockImage->height()) - 8, 16, picture.width());
    fLockImage->setPixmap(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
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
    fPages->setCurrentIndex(qBound(0, page, 3));
    if (row < 0)
        return;
    if (page == int(Page::Revisions)) {
        fRevisionGrid->SetRow(row);
        fRevisionGrid->scrollTo(fRevisionGrid->model()->index(row, 0));
    } else if (page == int(Page::Releases)) {
        fReleaseGrid->SetRow(row);
        fReleaseGrid->scrollTo(fReleaseGrid->model()->index(row, 0));
    }
}

void TFVellum::TimerTick()
{
    const int active = fPages->currentIndex();
    fPages->HighlightTab(int(Page::Notes), active != int(Page::Notes) && !fNotes->document()->isEmpty());
    fPages->HighlightTab(int(Page::Todo), active != int(Page::Todo) && !fTodo->document()->isEmpty());
    firsttimeontimer = false;
}

void TFVellum::onLogLine(const LogLine& line)
{
    fLogBox->AddLine(line);
}

void TFVellum::minimizeToTray()
{
    fTray->Minimize();
}

// ---- Events -------------------------------------------------------------------------

void TFVellum::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this]() {
            // Activation events also arrive while a modal dialog closes; the
            // refresh runs once the window is really the active one.
            if (isActiveWindow() && !QApplication::activeModalWidget())
                FormActivate();
        });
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
    if (watched == fLockImage) {
        if (event->type() == QEvent::Enter) {
            fLockImage->setToolTip(fLockPicture.isEmpty() ? QString() : LockHint(fCore));
        } else if (event->type() == QEvent::MouseButtonRelease && !fLockPicture.isEmpty()) {
            fActions.value(QStringLiteral("actionLockUnlockProject"))->trigger();
            return true;
        } else if (event->type() == QEvent::Resize && !fLockPicture.isEmpty()) {
            setLockPicture(fLockPicture);
        }
    } else if (watched == fLogGroup && event->type() == QEvent::Resize) {
        // The picture stays square whatever the splitter does.
        const int side = fLogBox->height();
        if (side > 0 && fLockImage->width() != side)
            fLockImage->setFixedWidth(side);
    } else if (watched == fProjectBox && event->type() == QEvent::MouseButtonDblClick) {
        if (IsProjectOpen(fCore.project)) {
            if (QAction* info = fActions.value(QStringLiteral("actionProjectInformation")); info->isEnabled())
                info->trigger();
        }
        return true;
    } else if ((watched == fNotes || watched == fTodo) && event->type() == QEvent::FocusOut) {
        auto* memo = static_cast<TOrb_memo*>(watched);
        SideFiles::save(fCore, memo == fNotes ? SideFiles::Kind::Notes : SideFiles::Kind::Todo, memo->Lines());
    }
    return QMainWindow::eventFilter(watched, event);
}
