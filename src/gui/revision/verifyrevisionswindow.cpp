/*
 * Shows a check of the revisions that runs on another thread and hands its report back to the
 * caller. The worker writes progress and report into two members under m_lock; a timer on the
 * window's side copies the progress into the labels and the bar. When the check ends, finished()
 * shows the outcome and turns Cancel into Close. Execute returns only after the window is closed
 * and the check has stopped.
 */
#include "verifyrevisionswindow.h"

#include "app/windowplacement.h"
#include "common/utf8bytes.h"
#include "components/dialogkeys.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Tf_verifyrevisions::Tf_verifyrevisions(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Tf_verifyrevisions"));
    setWindowTitle(QStringLiteral("Verify Revisions"));
    lbArchive = named(new QLabel, "lbArchive");
    lbEntry = named(new QLabel, "lbEntry");
    TOrb_Language::SetTranslated(lbArchive, false);
    TOrb_Language::SetTranslated(lbEntry, false);
    m_texts.add("textArchive", QStringLiteral("Revision \"%1\" (%2 of %3)"))
        .add("textCancelled", QStringLiteral("Cancelled."))
        .add("textIntact", QStringLiteral("All revisions are intact."))
        .add("textProblems", QStringLiteral("Problems found."))
        .add("textCancelling", QStringLiteral("Cancelling..."))
        .add("textCancel", QStringLiteral("Cancel"))
        .add("textClose", QStringLiteral("Close"));
    // Names of entries and revisions are data: as rich text, a name containing markup would be
    // shown altered.
    lbEntry->setTextFormat(Qt::PlainText);
    lbArchive->setTextFormat(Qt::PlainText);
    pbArchive = named(new QProgressBar, "pbArchive");
    pbArchive->setRange(0, 100);
    meReport = named(new QPlainTextEdit, "meReport");
    meReport->setReadOnly(true);
    meReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    btCancel = named(new QPushButton(m_texts.text("textCancel")), "btCancel");
    TOrb_Language::SetTranslated(btCancel, false);
    // One button with two roles, chosen by the state of the job and not by its caption.
    connect(btCancel, &QPushButton::clicked, this, [this] {
        if (m_check.running())
            cancel();
        else
            accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbArchive);
    layout->addWidget(lbEntry);
    layout->addWidget(pbArchive);
    layout->addWidget(meReport, 1);
    layout->addLayout(buttons);
    resize(640, 420);
    SetDialogKeys(*this, btCancel);

    // Progress is polled ten times a second instead of being pushed for each update, so a fast
    // check can't flood the window with repaints. Updates between two ticks are overwritten and
    // never shown.
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &Tf_verifyrevisions::showProgress);
}

Tf_verifyrevisions::~Tf_verifyrevisions() = default;

void Tf_verifyrevisions::Execute(VerifyRevisionsRequest& request)
{
    // The last run's results go before the job starts; with no worker running yet, this needs no
    // lock.
    m_report = VerifyReport();
    m_progress = VerifyProgress();
    meReport->clear();
    lbArchive->clear();
    lbEntry->clear();
    pbArchive->setValue(0);
    btCancel->setText(m_texts.text("textCancel"));
    btCancel->setEnabled(true);
    const RevisionVerifier* verifier = request.verifier;
    m_check.start(
        [this, verifier](const CancelFlag& cancel) {
            // Runs off the window's thread, so it must not touch widgets. The lock is held only to
            // store a result, not during the run, or showProgress would block the window.
            VerifyReport report = verifier->run(cancel, [this](const VerifyProgress& progress) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_progress = progress;
            });
            std::lock_guard<std::mutex> lock(m_lock);
            m_report = std::move(report);
        },
        [this] { finished(); });
    m_timer->start();
    exec();
    // The verifier is the caller's: nothing may read it after this returns.
    stopChecking();
    std::lock_guard<std::mutex> lock(m_lock);
    request.report = m_report;
    request.execute = true;
}

void Tf_verifyrevisions::showProgress()
{
    VerifyProgress progress;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        progress = m_progress;
    }
    // No progress has been reported yet, so the labels stay empty.
    if (progress.archives == 0)
        return;
    // The archive index counts from 0: index 2 of 5 archives reads "3 of 5".
    lbArchive->setText(
        m_texts.text("textArchive").arg(progress.revision).arg(progress.archive + 1).arg(progress.archives));
    lbEntry->setText(PrintableText(progress.entry));
    pbArchive->setValue(progress.percent);
}

void Tf_verifyrevisions::finished()
{
    // Stopped first, since a later tick would write the last entry over the final texts.
    m_timer->stop();
    // Must stay outside the lock below: it takes m_lock itself, and a std::mutex can't be locked
    // twice by one thread.
    showProgress();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        meReport->setPlainText(VerifyReportLines(m_report).join(QLatin1Char('\n')));
        // Cancelled is tested first, so a check that was cut short is never called intact.
        lbArchive->setText(m_texts.text(m_report.cancelled       ? "textCancelled"
                                            : m_report.allGood() ? "textIntact"
                                                                 : "textProblems"));
    }
    lbEntry->clear();
    pbArchive->setValue(100);
    btCancel->setText(m_texts.text("textClose"));
    btCancel->setEnabled(true);
}

void Tf_verifyrevisions::cancel()
{
    m_check.cancel();
    // Only asks the job to stop; the button stays disabled until finished() enables it as Close.
    btCancel->setEnabled(false);
    lbEntry->setText(m_texts.text("textCancelling"));
}

void Tf_verifyrevisions::stopChecking()
{
    // Makes a second call harmless: after reject() has stopped the job, Execute calls this again
    // and it returns at once.
    if (!m_check.running())
        return;
    cancel();
    // Painting while the check reaches its next safe point.
    m_check.wait(QEventLoop::ExcludeUserInputEvents);
}

void Tf_verifyrevisions::reject()
{
    // Closing while it runs cancels; the window goes once the check stopped.
    stopChecking();
    QDialog::reject();
}
