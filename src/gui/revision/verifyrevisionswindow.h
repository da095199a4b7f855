#pragma once

// The window of "Verify Revisions": the archive and entry being read with
// a progress bar while the check runs off the window's thread (so the
// window keeps painting), Cancel to stop it, and the report when it is
// done. Closing the window while the check runs stops it; the window goes
// once it has stopped.

#include "common/offthread.h"
#include "components/language.h"
#include "revision/revisionverify.h"

#include <QDialog>

#include <mutex>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class Tf_verifyrevisions : public QDialog
{
    Q_OBJECT

public:
    explicit Tf_verifyrevisions(QWidget* parent = nullptr);
    ~Tf_verifyrevisions() override;

    // Runs the request's verifier while the window shows; returns after the
    // person closed it, with the report in the request.
    void Execute(VerifyRevisionsRequest& request);

protected:
    void reject() override;

private:
    void showProgress();
    void finished();
    void cancel();
    // Cancels a running check and returns once it has stopped.
    void stopChecking();

    QLabel* lbArchive = nullptr;
    QLabel* lbEntry = nullptr;
    QProgressBar* pbArchive = nullptr;
    QPlainTextEdit* meReport = nullptr;
    QPushButton* btCancel = nullptr;
    TOrb_texts m_texts{this};
    QTimer* m_timer = nullptr;

    std::mutex m_lock;
    VerifyProgress m_progress; // guarded by m_lock
    VerifyReport m_report;     // guarded by m_lock
    // Last: it stops the check, which writes the members above, before they go.
    OffThreadJob m_check;
};
