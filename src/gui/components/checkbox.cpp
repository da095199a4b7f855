/*
 * Draws a two-state button as an LED-style mark beside a caption, and leaves the checked state,
 * the caption text and the click handling to QAbstractButton. Both constructors end in init(),
 * which sets colours, fonts and the relay from Qt's clicked signal to OnClick. The property
 * setters and the enter and leave handlers change fields and ask for a repaint; paintEvent then
 * picks mark, colour and font from those fields and the state of the base class.
 */
#include "checkbox.h"

#include "components/gradientpaint.h"

#include <QEnterEvent>
#include <QPainter>

TOrb_checkbox::TOrb_checkbox(QWidget* parent)
    : QAbstractButton(parent)
{
    init();
}

TOrb_checkbox::TOrb_checkbox(const QString& caption, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(caption);
    init();
}

void TOrb_checkbox::init()
{
    // Without this QAbstractButton keeps no checked state and a click would flip nothing.
    setCheckable(true);
    m_checkColorOn = QColor(0, 128, 0);
    m_checkColorOff = QColor(255, 0, 0);
    m_fontMouseOver = TOrb_font(font(), palette().color(QPalette::WindowText));
    m_fontDisabled = TOrb_font(font(), QColor(128, 128, 128));
    resize(95, 18);
    // clicked is raised by user clicks and by click(), but not by setChecked(), so setting Checked
    // from code does not raise OnClick.
    connect(this, &QAbstractButton::clicked, this, [this](bool checked) { Q_EMIT OnClick(checked); });
}

QString TOrb_checkbox::Version() const
{
    return QStringLiteral("1.0");
}

// An equal value is dropped, so assigning the same property again costs no repaint.
#define ORB_SETTER(Name, member, Type)                                                                                 \
    void TOrb_checkbox::Set##Name(Type value)                                                                          \
    {                                                                                                                  \
        if (member != value) {                                                                                         \
            member = value;                                                                                            \
            update();                                                                                                  \
        }                                                                                                              \
    }

ORB_SETTER(Style, m_style, TLedStyle)
ORB_SETTER(CheckColorOn, m_checkColorOn, const QColor&)
ORB_SETTER(CheckColorOff, m_checkColorOff, const QColor&)
ORB_SETTER(CheckHeight, m_checkHeight, int)
ORB_SETTER(Wordwrap, m_wordwrap, bool)
ORB_SETTER(Alignment, m_alignment, Qt::Alignment)
ORB_SETTER(Transparent, m_transparent, bool)
ORB_SETTER(FontMouseOver, m_fontMouseOver, const TOrb_font&)
ORB_SETTER(FontDisabled, m_fontDisabled, const TOrb_font&)

#undef ORB_SETTER

QRect TOrb_checkbox::MarkRect() const
{
    // The upper bound is held at 1 or more because std::clamp needs low <= high even when the
    // widget has no height. With height 18 and CheckHeight 10 the mark is 10 by 10 at (1, 4).
    const int h = std::clamp(m_checkHeight, 1, std::max(1, height()));
    return QRect(1, (height() - h) / 2, h, h);
}

QSize TOrb_checkbox::sizeHint() const
{
    const QSize caption = fontMetrics().size(Qt::TextSingleLine, text());
    return QSize(std::max(95, m_checkHeight + 6 + caption.width()), std::max(18, caption.height() + 2));
}

bool TOrb_checkbox::hitButton(const QPoint& pos) const
{
    // The whole widget takes the click, caption and empty space included, not just the mark.
    return rect().contains(pos);
}

void TOrb_checkbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), palette().color(QPalette::Window));
    const QRect mark = MarkRect();
    const bool on = isChecked();
    TLedStyle shape = m_style;
    // A tick in the "off" colour would read as checked; the off state of the
    // tick styles is a cross.
    if (!on && (shape == LSCheck || shape == LSCheckBox))
        shape = shape == LSCheck ? LSCross : LSBox;
    // The style crosses to the global enum by number, so both enums must list their values in the
    // same order.
    PaintLed(painter, mark, on ? m_checkColorOn : m_checkColorOff, ::TLedStyle(int(shape)));

    // The disabled look outranks the hover look when both apply.
    TOrb_font look(font(), palette().color(QPalette::WindowText));
    if (!isEnabled())
        look = m_fontDisabled;
    else if (m_mouseOver)
        look = m_fontMouseOver;
    painter.setFont(look.font);
    painter.setPen(look.color);
    int flags = int(m_alignment);
    if (m_wordwrap)
        flags |= Qt::TextWordWrap;
    // right() is the last pixel inside the mark: a 10 pixel mark at x 1 ends at 10, so the caption
    // starts at 15.
    painter.drawText(rect().adjusted(mark.right() + 5, 0, 0, 0), flags | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // A one-pixel pen reaches one pixel past the rectangle's width and height; shrinking it
        // keeps the right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TOrb_checkbox::enterEvent(QEnterEvent* event)
{
    m_mouseOver = true;
    update();
    Q_EMIT OnMouseEnter();
    QAbstractButton::enterEvent(event);
}

void TOrb_checkbox::leaveEvent(QEvent* event)
{
    m_mouseOver = false;
    update();
    Q_EMIT OnMouseLeave();
    QAbstractButton::leaveEvent(event);
}
