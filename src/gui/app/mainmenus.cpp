/*
 * Arranges the existing actions of MainActions into the menu bar and the context menus. The menus
 * hold the same QAction objects, not copies, so enabling, checking or renaming an item shows in
 * each menu that lists it. FillMainMenuBar() names its menus so that other code can find them, and
 * MakeContextMenu() builds a menu that PopUpOver() then ties to a widget.
 */
#include "mainmenus.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// QMenu::addAction() does not take ownership of an existing action, so the actions outlive the
// menus and one action can sit in several of them.
void addItems(QMenu* menu, const MainActions& actions, std::initializer_list<MainAction> items)
{
    for (MainAction id : items)
        menu->addAction(actions[id]);
}

QMenu* addMenu(QMenuBar& bar, const char* title, const char* objectName)
{
    QMenu* menu = bar.addMenu(QString::fromLatin1(title));
    menu->setObjectName(QLatin1String(objectName));
    return menu;
}

} // namespace

void FillMainMenuBar(QMenuBar& bar, const MainActions& actions)
{
    using A = MainAction;
    QMenu* file = addMenu(bar, "&File", "menuFile");
    addItems(file, actions, {A::Login});
    file->addSeparator();
    addItems(file, actions, {A::NewProject, A::OpenProject, A::SaveProject, A::SaveProjectAs, A::CloseProject});
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("&Recent Projects"));
    recent->setObjectName(QStringLiteral("menuRecentProjects"));
    addItems(recent, actions, {A::Recent0, A::Recent1, A::Recent2, A::Recent3});
    file->addSeparator();
    addItems(file, actions, {A::MinimizeToTray});
    file->addSeparator();
    addItems(file, actions, {A::Exit});

    QMenu* search = addMenu(bar, "&Search", "menuSearch");
    addItems(search, actions, {A::Find, A::FindInFiles});

    QMenu* project = addMenu(bar, "&Project", "menuProject");
    addItems(project, actions, {A::ProjectInformation, A::LockUnlockProject, A::ExportRevisionHistory});
    project->addSeparator();
    addItems(project, actions, {A::NewRevision, A::ViewModify, A::ViewFiles, A::DeleteRevision});
    project->addSeparator();
    addItems(project, actions, {A::Release, A::Distribute, A::SendEmail});
    project->addSeparator();
    addItems(project, actions, {A::ExtractTo});

    QMenu* tools = addMenu(bar, "&Tools", "menuTools");
    addItems(tools, actions, {A::CommandPrompt, A::Notepad});
    tools->addSeparator();
    addItems(tools, actions, {A::CompareFiles, A::VerifyRevisions});

    QMenu* settings = addMenu(bar, "S&ettings", "menuSettings");
    addItems(settings, actions, {A::SetBackupLocations, A::ApplicationLog});
    settings->addSeparator();
    addItems(settings, actions,
             {A::AllowCustomizeLocation, A::ClearOnExtract, A::NoSourceBackup, A::DisableBakFiles, A::DisableMonitoring,
              A::ExportChanges, A::ExportAutomatically, A::MaximizeOnStartup, A::RememberLastProject,
              A::RememberLastUser, A::SaveAutomatically, A::StartWithSystem});
    settings->addSeparator();
    QMenu* memoFonts = settings->addMenu(QStringLiteral("Font Size, Mem&os"));
    memoFonts->setObjectName(QStringLiteral("menuMemoFonts"));
    addItems(memoFonts, actions, {A::MemoFont8, A::MemoFont10, A::MemoFont12});
    QMenu* tableFonts = settings->addMenu(QStringLiteral("Font Size, &Tables"));
    tableFonts->setObjectName(QStringLiteral("menuTableFonts"));
    addItems(tableFonts, actions, {A::TableFont8, A::TableFont10, A::TableFont12});
    // The languages found are listed above the separator when the menu opens.
    QMenu* language = settings->addMenu(QStringLiteral("Lan&guage"));
    // TFVellum's constructor finds this menu by its object name to hand it to LanguageMenu, so the
    // two names must stay the same.
    language->setObjectName(QStringLiteral("menuLanguage"));
    language->addSeparator();
    addItems(language, actions, {A::SaveUntranslatedTexts});
    settings->addSeparator();
    addItems(settings, actions, {A::ExploreAppData});

    QMenu* help = addMenu(bar, "&Help", "menuHelp");
    addItems(help, actions, {A::About, A::Help, A::HomePage});
    help->addSeparator();
    addItems(help, actions, {A::InternetUpdate});
}

QMenu* MakeContextMenu(QWidget* parent, const QString& objectName, const MainActions& actions,
                       std::initializer_list<ContextEntry> entries)
{
    // The menu belongs to `parent` and is deleted with it; callers need not keep the returned
    // pointer.
    auto* menu = new QMenu(parent);
    menu->setObjectName(objectName);
    for (const ContextEntry& entry : entries) {
        // The flag must be tested before the item is read: a separator's `item` is
        // zero-initialized, which is the first enumerator, Login, and would otherwise appear as a
        // menu entry.
        if (entry.separator)
            menu->addSeparator();
        else
            menu->addAction(actions[entry.item]);
    }
    menu->addSeparator();
    QAction* cancel = menu->addAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("actionCancel"));
    return menu;
}

void PopUpOver(QWidget* widget, QMenu* menu)
{
    // Under the default policy Qt calls the widget's own context menu handler and does not emit
    // customContextMenuRequested, so the connection below would never run.
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context object: if it is destroyed first, the connection goes
    // with it and the captured pointer is not used again. popup() returns at once instead of
    // waiting for a choice, and the chosen action runs its own command.
    QObject::connect(widget, &QWidget::customContextMenuRequested, menu,
                     [widget, menu](const QPoint& at) { menu->popup(widget->mapToGlobal(at)); });
}
