#include "gradientpanel.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

TOrb_gradient::TOrb_gradient(QWidget* parent)
    : QWidget(parent)
    , fColorStart(palette().color(QPalette::Window))
    , fColorEnd(Qt::red)
    , fTimer(new QTimer(this))
{
    resize(125, 125);
    fTimer->setInterval(100);
    connect(fTimer, &QTimer::timeout, this, &TOrb_gradient::checkPointer);
}

QString TOrb_gradient::Version() const
{
    return QStringLiteral("1.0");
}

void TOrb_gradient::SetColorStart(const QColor& value)
{
    if (value != fColorStart) {
        fColorStart = value;
        update();
    }
}

void TOrb_gradient::SetColorEnd(const QColor& value)
{
    if (value != fColorEnd) {
        fColorEnd = value;
        update();
    }
}

void TOrb_gradient::SetGradientStyle(TGradientStyle value)
{
    if (value != fGradientStyle) {
        fGradientStyle = value;
        update();
    }
}

void TOrb_gradient::SetAutoHide(bool value)
{
    fAutoHide = value;
    if (value)
        fTimer->start();
    else
        fTimer->stop();
}

void TOrb_gradient::SetElliptic(bool value)
{
    if (value != fElliptic) {
        fElliptic = value;
        update();
    }
}

void TOrb_gradient::SetEllipticRadius(int value)
{
    if (value != fEllipticRadius) {
        fEllipticRadius = value;
        update();
    }
}

void TOrb_gradient::checkPointer()
{
    // Checked against the panel's place even while it is hidden.
    if (!parentWidget())
        return;
    const QRect area(parentWidget()->mapToGlobal(geometry().topLeft()), size());
    setVisible(area.contains(QCursor::pos()));
}

void TOrb_gradient::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (fElliptic) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), fEllipticRadius, fEllipticRadius);
        painter.setClipPath(clip);
    }
    if (fColorStart == fColorEnd)
        painter.fillRect(rect(), fColorStart);
    else
        PaintGradient(painter, rect(), fColorStart, fColorEnd, fGradientStyle);
}

void TOrb_gradient::enterEvent(QEnterEvent* event)
{
    Q_EMIT OnMouseEnter();
    QWidget::enterEvent(event);
}

void TOrb_gradient::leaveEvent(QEvent* event)
{
    Q_EMIT OnMouseLeave();
    QWidget::leaveEvent(event);
}
