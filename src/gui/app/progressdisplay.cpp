/*
 * Shows the advance of archive work as a percentage, the current item's text and a Cancel button
 * that merely emits a signal. A run goes through begin, repeated updates and end; begin clears
 * what the previous run left, since end only hides the bar. Painting is forced because the work
 * holds the thread that would otherwise paint.
 */
#include "progressdisplay.h"

#include "app/longwork.h"
#include "components/label.h"
#include "components/language.h"
#include "components/progressbar.h"
#include "revision/revisionarchive.h"

#include <QPushButton>

ProgressDisplay::ProgressDisplay(QWidget* parent)
    : TOrb_statusbar(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    SetAutoHide(false);
    auto* text = new TOrb_label(this);
    text->setObjectName(QStringLiteral("progressText"));
    TOrb_Language::SetTranslated(text, false);
    text->SetColorMouse(Qt::blue);
    m_text = text;
    m_bar = new TOrb_progressbar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    TOrb_Language::SetTranslated(m_bar, false);
    m_bar->SetMax(100);
    m_bar->SetValueAsText(false);
    m_bar->SetAddToText(QStringLiteral("%"));
    m_bar->setFixedSize(200, 18);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("progressCancel"));
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_cancel->setFixedHeight(20);
    LetThroughDuringLongWork(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressDisplay::cancelRequested);
    addWidget(m_bar);
    addWidget(m_cancel);
    addWidget(m_text, 1);
    hide();
}

void ProgressDisplay::begin()
{
    m_bar->SetPosition(0);
    // The empty caption marks a fresh run: without it a first report of 0 percent would equal the
    // position just set and be skipped.
    m_bar->SetCaption(QString());
    m_text->clear();
    m_cancel->setEnabled(true);
    m_cancel->setVisible(m_cancellable);
    show();
    repaint();
}

// A report with an unchanged percentage is dropped whole, its item text too: after 41 for one
// file, 41 for the next still shows the first file.
void ProgressDisplay::update(int percent, const QString& item, qint64 position, qint64 size)
{
    // Only a change of the total percentage is worth a repaint.
    if (qRound(m_bar->Position()) == percent && !m_bar->Caption().isEmpty())
        return;
    m_bar->SetPosition(percent);
    m_bar->SetCaption(QString::number(qBound(0, percent, 100)) + u'%');
    // The final report names no item; the last item's text stays.
    if (!item.isEmpty())
        m_text->setText(ArchiveProgressText(item, position, size));
    // Archive work runs on this thread: paint now rather than at the next event loop turn.
    repaint();
}

void ProgressDisplay::end()
{
    hide();
}

void ProgressDisplay::cancelling()
{
    m_cancel->setEnabled(false);
}

// May come before or during a run: the flag is kept for begin, and a bar already visible shows or
// hides the button at once. Allowing cancelling again also lifts the disabling done by
// cancelling().
void ProgressDisplay::setCancellable(bool cancellable)
{
    m_cancellable = cancellable;
    m_cancel->setVisible(cancellable && isVisible());
    if (cancellable)
        m_cancel->setEnabled(true);
}
