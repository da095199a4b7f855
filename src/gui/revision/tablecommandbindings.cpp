/*
 * Connects the core and the project pages in both directions. The core gets two functions that
 * read the selected rows and the memo lines from the pages when asked, and the table actions get
 * handlers that run commands on the core. The find box sits between them: its signal starts a
 * search, and the outcome goes back into the box.
 */
#include "tablecommandbindings.h"

#include "app/mainactions.h"
#include "app/mainwindowparts.h"
#include "app/projectpages.h"
#include "app/vellumcore.h"
#include "components/memo.h"
#include "components/stringgrid.h"
#include "finddialog.h"
#include "revision/emailnotification.h"
#include "revision/tablecommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

void BindTableCommands(MainActions& actions, VellumCore& core, ProjectPages& pages)
{
    const QPointer<ProjectPages> shown(&pages);
    core.view.selectedRows = [shown](Page page) {
        QList<int> rows;
        // A page other than Revisions is answered from the release grid, and without a grid the
        // list is empty.
        const TOrb_stringgrid* grid = !shown ? nullptr
            : page == Page::Revisions        ? shown->revisionGrid()
                                             : shown->releaseGrid();
        if (!grid)
            return rows;
        const TOrb_stringgrid::TGridRect selection = grid->Selection();
        // Both ends count: Top 3 and Bottom 5 give rows 3, 4 and 5. A Bottom above Top gives no
        // rows.
        for (int row = selection.Top; row <= selection.Bottom; ++row)
            rows << row;
        return rows;
    };
    core.view.memoLines = [shown](Page page) {
        if (!shown)
            return QStringList();
        return (page == Page::Notes ? shown->notes() : shown->todo())->Lines();
    };
    // The core may outlive the window; it must not ask pages that are gone.
    QObject::connect(&pages, &QObject::destroyed, &core, [c = QPointer<VellumCore>(&core)]() {
        if (c) {
            c->view.selectedRows = nullptr;
            c->view.memoLines = nullptr;
        }
    });

    using A = MainAction;
    VellumCore* c = &core;
    auto* find = new Tf_find(core, pages.window());
    find->SetTable(&pages);
    QObject::connect(find, &Tf_find::OnFind, find, [c, find](const QString& text) {
        QString notFound;
        // notFound stays empty unless the search fills it, and passing it on either way clears the
        // message of an earlier miss.
        TableCommands(*c).find(text, &notFound);
        find->ShowResult(notFound);
    });
    actions.bind(A::Find, [find] { find->Open(); });
    actions.bind(A::SumHours, [c] { TableCommands(*c).sumHours(); });
    actions.bind(A::GoToRevision, [c] { TableCommands(*c).goToRevision(); });
    // The three copy actions share one handler; clipboardText gets no hint which of them was used.
    for (const A copy : {A::CopyRevisions, A::CopyReleases, A::CopyMemo})
        actions.bind(copy, [c] { QGuiApplication::clipboard()->setText(TableCommands(*c).clipboardText()); });
    for (const A send : {A::SendEmail, A::SendEmailRelease})
        actions.bind(send, [c] { SendEMailNotification(*c); });
}

namespace {

void addTableCommandsPart(MainWindowContext& c)
{
    BindTableCommands(c.actions, c.core, c.pages);
}

} // namespace

VELLUM_MAIN_WINDOW_PART(35, tableCommands, addTableCommandsPart)
