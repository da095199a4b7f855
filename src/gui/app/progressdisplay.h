#pragma once

// The progress display of archive work: the main window's status bar with
// a progress bar and the current item's text, hidden while nothing runs.

#include "components/statusbar.h"

class QLabel;
class TOrb_progressbar;

class ProgressDisplay : public TOrb_statusbar
{
    Q_OBJECT

public:
    explicit ProgressDisplay(QWidget* parent = nullptr);

    void begin();
    void update(int percent, const QString& item, qint64 position, qint64 size);
    void end();

    TOrb_progressbar* bar() const { return m_bar; }
    QLabel* text() const { return m_text; }

private:
    TOrb_progressbar* m_bar = nullptr;
    QLabel* m_text = nullptr;
};
