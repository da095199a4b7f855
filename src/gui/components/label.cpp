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

void TOrb_label::init()
{
    fColorMouse = QColor(0, 0, 255);
    fFontShadow = TOrb_font(font(), QColor(128, 128, 128));
}

QString TOrb_label::Version() const
{
    return QStringLiteral("1.0");
}

QColor TOrb_label::TextColor() const
{
    return palette().color(QPalette::WindowText);
}

void TOrb_label::setTextColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void TOrb_label::SetShadow(bool value)
{
    if (value != fShadow) {
        fShadow = value;
        update();
    }
}

void TOrb_label::SetShadowOffset(int value)
{
    if (value != fShadowOffset) {
        fShadowOffset = value;
        update();
    }
}

void TOrb_label::SetFontShadow(const TOrb_font& value)
{
    fFontShadow = value;
    update();
}

void TOrb_label::SetAngle(int value)
{
    if (value != fAngle) {
        fAngle = value;
        update();
    }
}

void TOrb_label::enterEvent(QEnterEvent* event)
{
    if (!fHovered) {
        fHovered = true;
        fSavedColor = TextColor();
        setTextColor(fColorMouse);
    }
    Q_EMIT OnMouseEnter();
    QLabel::enterEvent(event);
}

void TOrb_label::leaveEvent(QEvent* event)
{
    if (fHovered) {
        fHovered = false;
        setTextColor(fSavedColor);
    }
    Q_EMIT OnMouseLeave();
    QLabel::leaveEvent(event);
}

void TOrb_label::paintEvent(QPaintEvent* event)
{
    if (fShadow && !text().isEmpty()) {
        QPainter painter(this);
        painter.setFont(fFontShadow.font);
        painter.setPen(fFontShadow.color);
        const QRect area = contentsRect().translated(-fShadowOffset, -fShadowOffset);
        int flags = int(alignment());
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        if (fAngle != 0) {
            painter.translate(area.center());
            painter.rotate(-fAngle);
            painter.translate(-area.center());
        }
        painter.drawText(area, flags, text());
    }
    QLabel::paintEvent(event);
}
