#pragma once

// The progress display of archive work: the main window's status bar with
// a progress bar, a Cancel button and the current item's text, hidden while
// nothing runs. The button takes its clicks while the rest of the window
// holds input off for the work.

#include "components/statusbar.h"

class QLabel;
class QPushButton;
class TOrb_progressbar;

class ProgressDisplay : public TOrb_statusbar
{
    Q_OBJECT

public:
    explicit ProgressDisplay(QWidget* parent = nullptr);

    void begin();
    void update(int percent, const QString& item, qint64 position, qint64 size);
    void end();
    // The stop was asked for: the button says so until the work ends.
    void cancelling();
    // The button shows only while the work runs as long work, the only
    // work it can stop.
    void setCancellable(bool cancellable);

    TOrb_progressbar* bar() const { return m_bar; }
    QLabel* text() const { return m_text; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void cancelRequested();

private:
    TOrb_progressbar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_text = nullptr;
    bool m_cancellable = false;
};
