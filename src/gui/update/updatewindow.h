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

    UpdateClient& Client() const { return *m_client; }
    void Execute(UpdateWindowRequest& request);

    TOrb_progressbar* ProgressBar() const { return m_progress; }
    TOrb_memo* Memo() const { return m_memo; }
    TOrb_grbutton* CloseButton() const { return m_close; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runUpdate();

    UpdateClient* m_client;
    TOrb_progressbar* m_progress;
    TOrb_memo* m_memo;
    TOrb_grbutton* m_close;
};

// Creates the update window for the run and shows it for UpdateWindowRequest.
TF_Update* RegisterUpdateDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);
