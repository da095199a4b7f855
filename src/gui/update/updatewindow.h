#pragma once

// The update window "Internet Update": a progress bar over the update log
// and a "Close" button. Created once at start, hidden; the silent check at
// start writes into it unseen, and every showing runs the full update.
// The network waits keep the window painting, and Close ends a check.

#include <QDialog>

class DialogRegistry;
class TOrb_grbutton;
class TOrb_memo;
class TOrb_progressbar;
class UpdateClient;
class VellumCore;
struct UpdateWindowRequest;

class TF_Update : public QDialog
{
    Q_OBJECT

public:
    TF_Update(VellumCore& core, QWidget* parent = nullptr);

    UpdateClient& Client() const { return *fClient; }
    void Execute(UpdateWindowRequest& request);

    TOrb_progressbar* ProgressBar() const { return fProgress; }
    TOrb_memo* Memo() const { return fMemo; }
    TOrb_grbutton* CloseButton() const { return fClose; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runUpdate();

    UpdateClient* fClient;
    TOrb_progressbar* fProgress;
    TOrb_memo* fMemo;
    TOrb_grbutton* fClose;
};

// Creates the update window for the run and shows it for UpdateWindowRequest.
TF_Update* RegisterUpdateDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
