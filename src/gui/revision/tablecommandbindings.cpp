#include "tablecommandbindings.h"

#include "app/vellumcore.h"
#include "components/memo.h"
#include "components/stringgrid.h"
#include "finddialog.h"
#include "revision/emailnotification.h"
#include "revision/tablecommands.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>

#include <functional>

void BindTableCommands(QMainWindow& window, VellumCore& core)
{
    const QPointer<TOrb_stringgrid> revisions = window.findChild<TOrb_stringgrid*>(QStringLiteral("gridRevisions"));
    const QPointer<TOrb_stringgrid> releases = window.findChild<TOrb_stringgrid*>(QStringLiteral("gridReleases"));
    const QPointer<TOrb_memo> notes = window.findChild<TOrb_memo*>(QStringLiteral("memoNotes"));
    const QPointer<TOrb_memo> todo = window.findChild<TOrb_memo*>(QStringLiteral("memoTodo"));

    core.view.selectedRows = [revisions, releases](Page page) {
        QList<int> rows;
        const TOrb_stringgrid* grid = page == Page::Revisions ? revisions.data() : releases.data();
        if (!grid)
            return rows;
        const TOrb_stringgrid::TGridRect selection = grid->Selection();
        for (int row = selection.Top; row <= selection.Bottom; ++row)
            rows << row;
        return rows;
    };
    core.view.memoLines = [notes, todo](Page page) {
        const TOrb_memo* memo = page == Page::Notes ? notes.data() : todo.data();
        return memo ? memo->Lines() : QStringList();
    };
    // The core may outlive the window; it must not ask a window that is gone.
    QObject::connect(&window, &QObject::destroyed, &core, [c = QPointer<VellumCore>(&core)]() {
        if (c) {
            c->view.selectedRows = nullptr;
            c->view.memoLines = nullptr;
        }
    });

    const auto bind = [&window](const char* name, std::function<void()> run) {
        QAction* action = window.findChild<QAction*>(QLatin1String(name));
        if (!action)
            return;
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &window, [run = std::move(run)] { run(); });
    };
    VellumCore* c = &core;
    auto* find = new Tf_find(&window);
    QObject::connect(find, &Tf_find::OnFind, &window, [c](const QString& text) { TableCommands(*c).find(text); });
    bind("actionFind", [find] { find->Open(); });
    bind("actionSumHours", [c] { TableCommands(*c).sumHours(); });
    bind("actionGoToRevision", [c] { TableCommands(*c).goToRevision(); });
    for (const char* copy : {"actionCopyRevisions", "actionCopyReleases", "actionCopyMemo"})
        bind(copy, [c] { QGuiApplication::clipboard()->setText(TableCommands(*c).clipboardText()); });
    for (const char* send : {"actionSendEmail", "actionSendEmailRelease"})
        bind(send, [c] { SendEMailNotification(*c); });
}
