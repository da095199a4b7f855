/*
 * Paints a widget with the shared gradient routine and can show or hide it by the pointer's
 * position. The setters for the look store a changed value and ask for a repaint, and paintEvent
 * reads the stored values. Auto-hide polls the pointer with a timer, because a hidden widget
 * receives no enter events that could bring it back.
 */
#include "gradientpanel.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

// The start colour is read from the palette once, here. The timer is set up but stays idle until
// SetAutoHide(true).
TOrb_gradient::TOrb_gradient(QWidget* parent)
    : QWidget(parent)
    , m_colorStart(palette().color(QPalette::Window))
    , m_colorEnd(Qt::red)
    , m_timer(new QTimer(this))
{
    resize(125, 125);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &TOrb_gradient::checkPointer);
}

QString TOrb_gradient::Version() const
{
    return QStringLiteral("1.0");
}

void TOrb_gradient::SetColorStart(const QColor& value)
{
    if (value != m_colorStart) {
        m_colorStart = value;
        update();
    }
}

void TOrb_gradient::SetColorEnd(const QColor& value)
{
    if (value != m_colorEnd) {
        m_colorEnd = value;
        update();
    }
}

void TOrb_gradient::SetGradientStyle(TGradientStyle value)
{
    if (value != m_gradientStyle) {
        m_gradientStyle = value;
        update();
    }
}

// Stopping the timer leaves the panel shown or hidden as the last check left it.
void TOrb_gradient::SetAutoHide(bool value)
{
    m_autoHide = value;
    if (value)
        m_timer->start();
    else
        m_timer->stop();
}

void TOrb_gradient::SetElliptic(bool value)
{
    if (value != m_elliptic) {
        m_elliptic = value;
        update();
    }
}

void TOrb_gradient::SetEllipticRadius(int value)
{
    if (value != m_ellipticRadius) {
        m_ellipticRadius = value;
        update();
    }
}

void TOrb_gradient::checkPointer()
{
    // Checked against the panel's place even while it is hidden.
    if (!parentWidget())
        return;
    // geometry() is in the parent's coordinates, hence the mapping through the parent: with the
    // parent at (100, 50) on screen and the panel at (10, 20), the area starts at (110, 70).
    const QRect area(parentWidget()->mapToGlobal(geometry().topLeft()), size());
    setVisible(area.contains(QCursor::pos()));
}

void TOrb_gradient::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_elliptic) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_ellipticRadius, m_ellipticRadius);
        painter.setClipPath(clip);
    }
    // Equal colours fill the whole rectangle whatever the style, including the corners that
    // gsEllipse would leave out. The rounded clip set above still applies.
    if (m_colorStart == m_colorEnd)
        painter.fillRect(rect(), m_colorStart);
    else
        PaintGradient(painter, rect(), m_colorStart, m_colorEnd, m_gradientStyle);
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
