#include "updatewindow.h"

#include "app/dialogregistry.h"
#include "app/shelldialogs.h"
#include "components/gradientbutton.h"
#include "components/memo.h"
#include "components/progressbar.h"
#include "update/updateclient.h"
#include "update/updatecommands.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

TF_Update::TF_Update(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , fClient(new UpdateClient(core, this))
    , fProgress(new TOrb_progressbar(this))
    , fMemo(new TOrb_memo(this))
    , fClose(MakeButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("TF_Update"));
    setWindowTitle(QStringLiteral("Internet Update") + QStringLiteral(" [24092010]"));
    setSizeGripEnabled(true);
    resize(460, 300);

    fProgress->setObjectName(QStringLiteral("updateProgress"));
    fProgress->setMinimumHeight(22);
    fMemo->setObjectName(QStringLiteral("updateLog"));
    fMemo->setReadOnly(true);
    fMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    fClose->setObjectName(QStringLiteral("updateClose"));
    fClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(fClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fProgress);
    layout->addWidget(fMemo, 1);
    layout->addLayout(buttons);

    connect(fClose, &QAbstractButton::clicked, this, &TF_Update::reject);
    connect(fClient, &UpdateClient::logCleared, fMemo, &QPlainTextEdit::clear);
    connect(fClient, &UpdateClient::logLine, this, [this](const QString& line) {
        fMemo->appendPlainText(line);
        fMemo->ScrollToBottom();
    });
    connect(fClient, &UpdateClient::captionChanged, fProgress, &TOrb_progressbar::SetCaption);
    connect(fClient, &UpdateClient::progressChanged, this, [this](qint64 position, qint64 maximum) {
        fProgress->SetMax(double(maximum));
        fProgress->SetPosition(double(position));
    });
}

void TF_Update::Execute(UpdateWindowRequest& request)
{
    exec();
    request.execute = true;
    request.installerStarted = fClient->InstallerStarted();
}

void TF_Update::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the window is up, so the check's first lines are seen.
    QTimer::singleShot(0, this, &TF_Update::runUpdate);
}

void TF_Update::runUpdate()
{
    if (!isVisible() || fClient->CheckingUpdates())
        return;
    fClient->SetUserInputDuringWaits(true);
    fClient->RunFullUpdate();
    fClient->SetUserInputDuringWaits(false);
    // The installer takes over from here; the program ends after this window.
    if (fClient->InstallerStarted() && isVisible())
        accept();
}

void TF_Update::reject()
{
    if (fClient->CheckingUpdates())
        fClient->Cancel();
    QDialog::reject();
}

TF_Update* RegisterUpdateDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    auto* window = new TF_Update(core, parent);
    registry.add<UpdateWindowRequest>([window](UpdateWindowRequest& request) { window->Execute(request); });
    return window;
}
