/*
 * Shows and hides a status bar by comparing the global pointer position with its area every 100 ms
 * while auto-hide is on, since a hidden widget gets no mouse events of its own.
 */
#include "statusbar.h"

#include <QCursor>
#include <QTimer>

TOrb_statusbar::TOrb_statusbar(QWidget* parent)
    : QStatusBar(parent)
    , m_timer(new QTimer(this))
{
    setSizeGripEnabled(false);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this]() { CheckPointer(QCursor::pos()); });
}

QString TOrb_statusbar::Version() const
{
    return QStringLiteral("1.0");
}

void TOrb_statusbar::SetAutoHide(bool value)
{
    m_autoHide = value;
    if (value)
        m_timer->start();
    else
        m_timer->stop();
}

void TOrb_statusbar::Loaded()
{
    if (m_autoHide)
        hide();
}

void TOrb_statusbar::CheckPointer(const QPoint& globalPos)
{
    if (!m_autoHide)
        return;
    const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(geometry().topLeft()) : geometry().topLeft();
    const QRect area(origin, size());
    if (isHidden()) {
        const int band = std::max(1, area.height() / 4);
        // QRect::bottom() is top + height - 1, hence the + 1: a bar 20 pixels high gives a band of
        // 5, rows 15 to 19.
        const QRect lowerQuarter(area.left(), area.bottom() - band + 1, area.width(), band);
        if (lowerQuarter.contains(globalPos))
            show();
    } else if (!area.contains(globalPos)) {
        hide();
    }
}
