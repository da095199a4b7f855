#include "statusbar.h"

#include <QCursor>
#include <QTimer>

TOrb_statusbar::TOrb_statusbar(QWidget* parent)
    : QStatusBar(parent)
    , fTimer(new QTimer(this))
{
    setSizeGripEnabled(false);
    fTimer->setInterval(100);
    connect(fTimer, &QTimer::timeout, this, [this]() { CheckPointer(QCursor::pos()); });
}

QString TOrb_statusbar::Version() const
{
    return QStringLiteral("1.0");
}

void TOrb_statusbar::SetAutoHide(bool value)
{
    fAutoHide = value;
    if (value)
        fTimer->start();
    else
        fTimer->stop();
}

void TOrb_statusbar::Loaded()
{
    if (fAutoHide)
        hide();
}

void TOrb_statusbar::CheckPointer(const QPoint& globalPos)
{
    if (!fAutoHide)
        return;
    const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(geometry().topLeft()) : geometry().topLeft();
    const QRect area(origin, size());
    if (isHidden()) {
        const int band = std::max(1, area.height() / 4);
        const QRect lowerQuarter(area.left(), area.bottom() - band + 1, area.width(), band);
        if (lowerQuarter.contains(globalPos))
            show();
    } else if (!area.contains(globalPos)) {
        hide();
    }
}
