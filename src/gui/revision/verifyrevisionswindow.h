#pragma once

// The window of "Verify Revisions": the archive and entry being read with
// a progress bar while the check runs on a worker thread (so the window
// keeps painting), Cancel to stop it, and the report when it is done.

#include "components/language.h"
#include "revision/revisionverify.h"

#include <QDialog>

#include <atomic>
#include <mutex>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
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

    QLabel* lbArchive = nullptr;
    QLabel* lbEntry = nullptr;
    QProgressBar* pbArchive = nullptr;
    QPlainTextEdit* meReport = nullptr;
    QPushButton* btCancel = nullptr;
    TOrb_texts m_texts{this};
    QTimer* m_timer = nullptr;

    QThread* m_worker = nullptr;
    std::atomic<bool> m_cancel{false};
    std::mutex m_lock;
    VerifyProgress m_progress; // guarded by m_lock
    bool m_running = false;
    VerifyReport m_report;
};
