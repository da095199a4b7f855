#pragma once

// Every item of the main window's menus, declared once. The enumerator is
// the name the window, the subsystems' binders and the tests use, so a
// misspelled item does not compile; the object name ("action" + enumerator)
// is only for scripts that drive the window from outside.
//
// An item is created disabled and becomes usable when a binder connects its
// command (MainActions::bind). Items nobody binds stay disabled and are
// listed by MainActions::unbound(), which a test holds to an explicit list.
//
// Columns: enumerator, caption ("&" marks the Alt mnemonic), shortcut, kind
// (Command, Check for a check-mark item, Never for an item that is always
// disabled).

#include <QAction>
#include <QList>
#include <QObject>

#include <array>
#include <functional>

// clang-format off
#define VELLUM_MAIN_ACTIONS(X) \
    /* File */ \
    X(Login,                  "&Login",                                            "Ctrl+L",     Command) \
    X(NewProject,             "&New Project",                                      "",           Command) \
    X(OpenProject,            "&Open Project",                                     "Ctrl+O",     Command) \
    X(SaveProject,            "&Save Project",                                     "Ctrl+S",     Command) \
    X(SaveProjectAs,          "Save Project &As",                                  "",           Command) \
    X(CloseProject,           "&Close Project",                                    "",           Command) \
    X(Recent0,                "[no project]",                                      "",           Command) \
    X(Recent1,                "[no project]",                                      "",           Command) \
    X(Recent2,                "[no project]",                                      "",           Command) \
    X(Recent3,                "[no project]",                                      "",           Command) \
    X(MinimizeToTray,         "&Minimize to Tray",                                 "",           Command) \
    X(Exit,                   "E&xit",                                             "",           Command) \
    /* Search */ \
    X(Find,                   "&Find",                                             "Ctrl+F",     Command) \
    X(FindInFiles,            "Find &in Files..",                                  "",           Never) \
    /* Project */ \
    X(ProjectInformation,     "Project &Information",                              "Ctrl+P",     Command) \
    X(LockUnlockProject,      "&Lock/Unlock Project",                              "Ctrl+Alt+L", Check) \
    X(ExportRevisionHistory,  "E&xport Revision History",                          "",           Command) \
    X(NewRevision,            "&New Revision",                                     "Ctrl+N",     Command) \
    X(ViewModify,             "&View / Modify",                                    "Ctrl+I",     Command) \
    X(ViewFiles,              "View &File(s)",                                     "",           Command) \
    X(DeleteRevision,         "&Delete Revision",                                  "",           Command) \
    X(Release,                "&Release",                                          "",           Command) \
    X(Distribute,             "Dis&tribute",                                       "",           Command) \
    X(SendEmail,              "Send e&Mail",                                       "",           Command) \
    X(ExtractTo,              "&Extract To..",                                     "Ctrl+E",     Command) \
    /* Tools */ \
    X(CommandPrompt,          "Command &Prompt",                                   "",           Command) \
    X(Notepad,                "&Notepad",                                          "",           Command) \
    X(CompareFiles,           "&Compare Files",                                    "",           Command) \
    X(VerifyRevisions,        "&Verify Revisions",                                 "",           Command) \
    /* Settings */ \
    X(SetBackupLocations,     "Set &backup location(s)",                           "",           Command) \
    X(ApplicationLog,         "Application &Log",                                  "",           Command) \
    X(AllowCustomizeLocation, "&Allow Customize Project Location",                 "",           Check) \
    X(ClearOnExtract,         "&Clear target before Extract",                      "",           Check) \
    X(NoSourceBackup,         "Do &not backup source files on Revision",           "",           Check) \
    X(DisableBakFiles,        "&Disable Creating .BAK Files",                      "",           Check) \
    X(DisableMonitoring,      "Disable Project &Folder Monitoring",                "",           Check) \
    X(ExportChanges,          "&Export and View change description on Revision",   "",           Check) \
    X(ExportAutomatically,    "Export and View &history on Release",               "",           Check) \
    X(MaximizeOnStartup,      "&Maximize on Startup",                              "",           Check) \
    X(RememberLastProject,    "&Remember Last Project",                            "",           Check) \
    X(RememberLastUser,       "Remember Last &User",                               "",           Check) \
    X(SaveAutomatically,      "&Save Changes Automatically",                       "",           Check) \
    X(StartWithSystem,        "Start with &Windows (Minimized to tray)",           "",           Check) \
    X(MemoFont8,              "&8",                                                "",           Check) \
    X(MemoFont10,             "1&0",                                               "",           Check) \
    X(MemoFont12,             "1&2",                                               "",           Check) \
    X(TableFont8,             "&8",                                                "",           Check) \
    X(TableFont10,            "1&0",                                               "",           Check) \
    X(TableFont12,            "1&2",                                               "",           Check) \
    X(ExploreAppData,         "E&xplore Application Data Folder",                  "",           Command) \
    X(SaveUntranslatedTexts,  "Save &untranslated texts",                          "",           Command) \
    /* Help */ \
    X(About,                  "&About Vellum",                                     "Ctrl+F1",    Command) \
    X(Help,                   "&Help",                                             "F1",         Command) \
    X(HomePage,               "Home &Page",                                        "",           Command) \
    X(InternetUpdate,         "&Internet Update",                                  "",           Command) \
    /* Context menus of the tables, the location and the memos */ \
    X(DistributeRevision,     "Dis&tribute",                                       "",           Command) \
    X(CopyRevisions,          "&Copy to Clipboard",                                "Ctrl+C",     Command) \
    X(SumHours,               "&Sum Hours",                                        "",           Command) \
    X(ViewModifyRelease,      "&View / Modify",                                    "",           Command) \
    X(DistributeRelease,      "Dis&tribute",                                       "",           Command) \
    X(SendEmailRelease,       "Send e&Mail",                                       "",           Command) \
    X(DeleteRelease,          "&Delete Release",                                   "",           Command) \
    X(GoToRevision,           "&Go to Revision",                                   "",           Command) \
    X(CopyReleases,           "&Copy to Clipboard",                                "",           Command) \
    X(ResetProjectLocation,   "&Reset Project Location",                           "",           Command) \
    X(CopyMemo,               "&Copy to Clipboard",                                "",           Command)
// clang-format on

enum class MainAction {
#define VELLUM_ACTION_ENUM(id, caption, shortcut, kind) id,
    VELLUM_MAIN_ACTIONS(VELLUM_ACTION_ENUM)
#undef VELLUM_ACTION_ENUM
};

struct MainActionSpec
{
    enum Kind { Command, Check, Never };

    MainAction id;
    const char* objectName;
    const char* caption;
    const char* shortcut;
    Kind kind;
};

inline constexpr std::array kMainActionSpecs{
#define VELLUM_ACTION_SPEC(id, caption, shortcut, kind)                                                                \
    MainActionSpec{MainAction::id, "action" #id, caption, shortcut, MainActionSpec::kind},
    VELLUM_MAIN_ACTIONS(VELLUM_ACTION_SPEC)
#undef VELLUM_ACTION_SPEC
};

// The menu items of one main window: created with the window, disabled until
// bound, owned by `parent`.
class MainActions : public QObject
{
    Q_OBJECT

public:
    explicit MainActions(QObject* parent = nullptr);

    QAction* operator[](MainAction id) const { return m_actions[std::size_t(id)]; }
    static const MainActionSpec& spec(MainAction id) { return kMainActionSpecs[std::size_t(id)]; }
    // The item of a Recent Projects entry, 0 to 3.
    static MainAction recent(int index);

    // Connects the item to its command and makes it usable. Each item has
    // one command: a second binding is a programming error.
    void bind(MainAction id, std::function<void()> command);
    bool isBound(MainAction id) const { return m_bound[std::size_t(id)]; }
    // Enables a bound item exactly when `allowed`; an unbound one stays off.
    void setAllowed(MainAction id, bool allowed);
    // Items no binder has connected (the Never items included).
    QList<MainAction> unbound() const;

private:
    std::array<QAction*, kMainActionSpecs.size()> m_actions{};
    std::array<bool, kMainActionSpecs.size()> m_bound{};
};
