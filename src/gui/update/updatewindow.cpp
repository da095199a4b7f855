/*
 * Runs the internet update inside a modal window and mirrors the client's signals in a log and a
 * progress bar. Showing the window queues runUpdate(), which works within the event loop of
 * exec(); Execute() reads the outcome after that loop ends. The window and the check at start
 * share one UpdateClient, so its state has to be tested before a new run.
 */
#include "updatewindow.h"

#include "app/dialogregistry.h"
#include "app/mainwindowparts.h"
#include "app/shelldialogs.h"
#include "components/gradientbutton.h"
#include "components/language.h"
#include "components/memo.h"
#include "components/progressbar.h"
#include "update/updateclient.h"
#include "update/updatecommands.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

TF_Update::TF_Update(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_client(new UpdateClient(core, this))
    , m_progress(new TOrb_progressbar(this))
    , m_memo(new TOrb_memo(this))
    , m_close(MakeButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("TF_Update"));
    setWindowTitle(QStringLiteral("Internet Update") + QStringLiteral(" [24092010]"));
    setSizeGripEnabled(true);
    resize(460, 300);

    m_progress->setObjectName(QStringLiteral("updateProgress"));
    // Its caption is the client's latest report line.
    TOrb_Language::SetTranslated(m_progress, false);
    m_progress->setMinimumHeight(22);
    m_memo->setObjectName(QStringLiteral("updateLog"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_close->setObjectName(QStringLiteral("updateClose"));
    m_close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);

    connect(m_close, &QAbstractButton::clicked, this, &TF_Update::reject);
    connect(m_client, &UpdateClient::logCleared, m_memo, &QPlainTextEdit::clear);
    connect(m_client, &UpdateClient::logLine, this, [this](const QString& line) {
        m_memo->appendPlainText(line);
        m_memo->ScrollToBottom();
    });
    connect(m_client, &UpdateClient::captionChanged, m_progress, &TOrb_progressbar::SetCaption);
    connect(m_client, &UpdateClient::progressChanged, this, [this](qint64 position, qint64 maximum) {
        // The maximum goes first, so a new position is not set against the previous range.
        m_progress->SetMax(double(maximum));
        m_progress->SetPosition(double(position));
    });
}

void TF_Update::Execute(UpdateWindowRequest& request)
{
    exec();
    // Set however the window was closed: it says that the window ran, not that an update was
    // found. installerStarted carries the actual outcome.
    request.execute = true;
    request.installerStarted = m_client->InstallerStarted();
}

void TF_Update::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the window is up, so the check's first lines are seen.
    QTimer::singleShot(0, this, &TF_Update::runUpdate);
}

void TF_Update::runUpdate()
{
    // The window may have been closed before the timer fired, or the shared client may already be
    // busy with another check.
    if (!isVisible() || m_client->CheckingUpdates())
        return;
    // Input has to get through during the waits, or Close could not end the check. It is switched
    // off again because the client is also used outside this window.
    m_client->SetUserInputDuringWaits(true);
    m_client->RunFullUpdate();
    m_client->SetUserInputDuringWaits(false);
    // The installer takes over from here; the program ends after this window.
    if (m_client->InstallerStarted() && isVisible())
        accept();
}

// Escape and the title bar's close button arrive here as well, so they cancel a running check just
// as Close does. RunFullUpdate() is then still on the call stack, which is why runUpdate() tests
// isVisible() again before it accepts.
void TF_Update::reject()
{
    if (m_client->CheckingUpdates())
        m_client->Cancel();
    QDialog::reject();
}

TF_Update* RegisterUpdateDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    auto* window = new TF_Update(core, parent);
    registry.add<UpdateWindowRequest>([window](UpdateWindowRequest& request) { window->Execute(request); });
    return window;
}

namespace {

void addUpdatePart(MainWindowContext& c)
{
    TF_Update* window = RegisterUpdateDialogs(c.dialogs, c.window, c.core);
    // Passes on the window's own client, so both kinds of check report to the same log.
    c.updateCheckAtStart = [window, &core = c.core] { return OfferUpdateAtStart(core, window->Client()); };
}

} // namespace

VELLUM_MAIN_WINDOW_PART(10, update, addUpdatePart)
