/*
 * Swaps the label's text colour while the pointer is over it and paints an optional shadow under
 * the text. The hover colour goes through the widget's palette, so QLabel draws the text itself;
 * the shadow is drawn first and QLabel's own painting follows on top.
 */
#include "label.h"

#include <QEnterEvent>
#include <QPainter>

TOrb_label::TOrb_label(QWidget* parent)
    : QLabel(parent)
{
    init();
}

TOrb_label::TOrb_label(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    init();
}

// The shadow takes the label's font at construction; a later setFont() does not run this again, so
// a new shadow font is given through SetFontShadow().
void TOrb_label::init()
{
    m_colorMouse = QColor(0, 0, 255);
    m_fontShadow = TOrb_font(font(), QColor(128, 128, 128));
}

QString TOrb_label::Version() const
{
    return QStringLiteral("1.0");
}

QColor TOrb_label::TextColor() const
{
    return palette().color(QPalette::WindowText);
}

// Changes one role in a copy of the palette, so the other colours stay; setPalette() brings the
// repaint.
void TOrb_label::setTextColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void TOrb_label::SetShadow(bool value)
{
    if (value != m_shadow) {
        m_shadow = value;
        update();
    }
}

void TOrb_label::SetShadowOffset(int value)
{
    if (value != m_shadowOffset) {
        m_shadowOffset = value;
        update();
    }
}

void TOrb_label::SetFontShadow(const TOrb_font& value)
{
    m_fontShadow = value;
    update();
}

void TOrb_label::SetAngle(int value)
{
    if (value != m_angle) {
        m_angle = value;
        update();
    }
}

void TOrb_label::enterEvent(QEnterEvent* event)
{
    // A second enter without a leave between them would otherwise save the hover colour as the
    // normal one, and leaveEvent could not restore the real colour.
    if (!m_hovered) {
        m_hovered = true;
        m_savedColor = TextColor();
        setTextColor(m_colorMouse);
    }
    Q_EMIT OnMouseEnter();
    QLabel::enterEvent(event);
}

void TOrb_label::leaveEvent(QEvent* event)
{
    if (m_hovered) {
        m_hovered = false;
        setTextColor(m_savedColor);
    }
    Q_EMIT OnMouseLeave();
    QLabel::leaveEvent(event);
}

void TOrb_label::paintEvent(QPaintEvent* event)
{
    // The block ends the painter's life before QLabel::paintEvent opens its own; a widget can have
    // one active painter at a time.
    if (m_shadow && !text().isEmpty()) {
        QPainter painter(this);
        painter.setFont(m_fontShadow.font);
        painter.setPen(m_fontShadow.color);
        const QRect area = contentsRect().translated(-m_shadowOffset, -m_shadowOffset);
        int flags = int(alignment());
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        if (m_angle != 0) {
            // Turns about the centre of the area. QPainter rotates clockwise for positive angles,
            // so the minus makes a positive m_angle turn the shadow counter-clockwise; the label's
            // text stays level.
            painter.translate(area.center());
            painter.rotate(-m_angle);
            painter.translate(-area.center());
        }
        painter.drawText(area, flags, text());
    }
    QLabel::paintEvent(event);
}
