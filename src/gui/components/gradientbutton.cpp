/*
 * Draws a push button entirely by itself: the base paint handler is not called, so the style adds
 * nothing. Enter, leave and hide events keep a hover flag, which together with the enabled and
 * pressed states picks the face colour and caption font at the next paint. Setters store a value
 * and ask for a repaint, and painting goes in layers: face, LED, caption, border, focus frame.
 */
#include "gradientbutton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TOrb_grbutton::TOrb_grbutton(QWidget* parent)
    : QPushButton(parent)
{
    init();
}

TOrb_grbutton::TOrb_grbutton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    init();
}

void TOrb_grbutton::init()
{
    // The look every dialog button of the program has.
    m_color = palette().color(QPalette::Button);
    m_colorOver = QColor(0, 128, 0);
    m_colorDown = QColor(255, 128, 0);
    m_colorDisabled = QColor(128, 128, 128);
    m_gradientEnd = Qt::white;
    m_colorBorder = QColor(128, 128, 128);
    m_ledColorOn = QColor(0, 255, 0);
    m_ledColorOff = QColor(128, 0, 0);
    // Copied once from the font and palette of this moment; a later setFont() leaves the hover
    // font as it is.
    m_fontMouseOver = TOrb_font(font(), palette().color(QPalette::ButtonText));
    resize(80, 22);
    setAttribute(Qt::WA_Hover, true);
    setMouseTracking(true);
    // Connected during construction, so it runs before slots a form connects directly later: their
    // clicked handlers already read the new LedState().
    connect(this, &QAbstractButton::clicked, this, [this]() {
        if (isEnabled() && m_ledChangeOnClick)
            SetLedState(!m_ledState);
    });
}

QString TOrb_grbutton::Version() const
{
    return QStringLiteral("1.0");
}

QSize TOrb_grbutton::sizeHint() const
{
    // An empty caption is measured as "Xx" so that the height is still that of a text line. With
    // the default LED, a 70 pixel caption gives 70 + 16 + 8 + 6 = 100 pixels.
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text().isEmpty() ? QStringLiteral("Xx") : text());
    return QSize(std::max(80, caption.width() + 16 + (m_ledExists ? m_ledHeight + 6 : 0)),
                 std::max(22, caption.height() + 8));
}

// Setting an equal value costs no repaint. The member's type needs operator!=, TOrb_font included.
#define ORB_SETTER(Name, member, Type)                                                                                 \
    void TOrb_grbutton::Set##Name(Type value)                                                                          \
    {                                                                                                                  \
        if (member != value) {                                                                                         \
            member = value;                                                                                            \
            update();                                                                                                  \
        }                                                                                                              \
    }

ORB_SETTER(ShowCaption, m_showCaption, bool)
ORB_SETTER(WordWrap, m_wordWrap, bool)
ORB_SETTER(VerticalAlignment, m_verticalAlignment, Qt::Alignment)
ORB_SETTER(Alignment, m_alignment, Qt::Alignment)
ORB_SETTER(Color, m_color, const QColor&)
ORB_SETTER(ColorOver, m_colorOver, const QColor&)
ORB_SETTER(ColorDown, m_colorDown, const QColor&)
ORB_SETTER(ColorDisabled, m_colorDisabled, const QColor&)
ORB_SETTER(GradientEnd, m_gradientEnd, const QColor&)
ORB_SETTER(GradientStyle, m_gradientStyle, TGradientStyle)
ORB_SETTER(GradinetFlip, m_gradinetFlip, bool)
ORB_SETTER(BorderWidth, m_borderWidth, int)
ORB_SETTER(ColorBorder, m_colorBorder, const QColor&)
ORB_SETTER(Elliptic, m_elliptic, bool)
ORB_SETTER(CornerRadius, m_cornerRadius, int)
ORB_SETTER(FontMouseOver, m_fontMouseOver, const TOrb_font&)
ORB_SETTER(LedExists, m_ledExists, bool)
ORB_SETTER(LedState, m_ledState, bool)
ORB_SETTER(LedStyle, m_ledStyle, TLedStyle)
ORB_SETTER(LedPosition, m_ledPosition, TLedPosition)
ORB_SETTER(LedColorOn, m_ledColorOn, const QColor&)
ORB_SETTER(LedColorOff, m_ledColorOff, const QColor&)
ORB_SETTER(LedHeight, m_ledHeight, int)

#undef ORB_SETTER

void TOrb_grbutton::SetGlyph(const QPixmap& value)
{
    // QPixmap has no comparison, so this setter stands outside the macro and repaints on each
    // call.
    m_glyph = value.copy();
    update();
}

QColor TOrb_grbutton::StateColor() const
{
    // Disabled wins over hover. The pressed colour also needs the pointer over the button, so a
    // press with the space bar while the pointer is elsewhere keeps the normal colour.
    if (!isEnabled())
        return m_colorDisabled;
    if (m_mouseOver)
        return isDown() ? m_colorDown : m_colorOver;
    return m_color;
}

void TOrb_grbutton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect all = rect();
    const int border = std::max(0, m_borderWidth);
    QPainterPath outline;
    // A pen is centred on its path, so the outline lies half a border inside: at width 1 it runs
    // at 0.5 and the stroke fills pixels 0 to 1.
    const QRectF outlineRect = QRectF(all).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0);
    if (m_elliptic)
        outline.addRoundedRect(outlineRect, m_cornerRadius, m_cornerRadius);
    else
        outline.addRect(outlineRect);

    painter.save();
    painter.setClipPath(outline);
    const QRect face = all.adjusted(border, border, -border, -border);
    if (!m_glyph.isNull()) {
        painter.fillRect(all, palette().color(QPalette::Button));
        // Small glyphs grow too: on an 80x22 button with border 1 the face is 78x20, so a 16x16
        // glyph is drawn 20x20 at (30, 1). The state colour is not used on this branch.
        const QRect target(QPoint(0, 0), m_glyph.size().scaled(face.size(), Qt::KeepAspectRatio));
        painter.drawPixmap(QRect(face.center() - target.center(), target.size()), m_glyph);
    } else {
        const QColor state = StateColor();
        // The border is drawn over the face afterwards, so the gradient may run under it.
        PaintGradient(painter, all, m_gradinetFlip ? m_gradientEnd : state, m_gradinetFlip ? state : m_gradientEnd,
                      m_gradientStyle);
    }
    // Ends the clipping to the outline, which would cut off the outer half of the border stroke.
    painter.restore();

    QRect textArea = face.adjusted(2, 0, -2, 0);
    if (m_ledExists) {
        // The upper bound is kept at 1 or more because std::clamp needs low <= high, even on a
        // button with no face height left.
        const int h = std::clamp(m_ledHeight, 1, std::max(1, face.height()));
        const int y = face.top() + (face.height() - h) / 2;
        // Both sides leave 4 pixels to the face's edge. In a 78x20 face an 8 pixel LED covers x 5
        // to 12 on the left or 67 to 74 on the right, and the caption then starts at 15 or ends at
        // 64.
        const QRect led =
            m_ledPosition == lpLeft ? QRect(face.left() + 4, y, h, h) : QRect(face.right() - 3 - h, y, h, h);
        PaintLed(painter, led, m_ledState ? m_ledColorOn : m_ledColorOff, m_ledStyle);
        if (m_ledPosition == lpLeft)
            textArea.setLeft(led.right() + 3);
        else
            textArea.setRight(led.left() - 3);
    }

    if (m_showCaption && !text().isEmpty()) {
        const bool hovered = m_mouseOver && isEnabled();
        painter.setFont(hovered ? m_fontMouseOver.font : font());
        painter.setPen(
            hovered ? m_fontMouseOver.color
                    : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // Each property supplies one direction only; a vertical flag put into Alignment is masked
        // out.
        int flags = int(m_alignment & Qt::AlignHorizontal_Mask) | int(m_verticalAlignment & Qt::AlignVertical_Mask)
            | Qt::TextShowMnemonic;
        if (m_wordWrap)
            flags |= Qt::TextWordWrap;
        painter.drawText(textArea, flags, text());
    }

    if (border > 0) {
        // Only rounded corners need smoothing; a plain rectangle keeps sharp edges.
        painter.setRenderHint(QPainter::Antialiasing, m_elliptic);
        painter.setPen(QPen(m_colorBorder, border));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // drawRect paints one pixel beyond the rectangle at right and bottom, so 3 there and 2 at
        // left and top give an even margin of 2.
        painter.drawRect(face.adjusted(2, 2, -3, -3));
    }
}

void TOrb_grbutton::enterEvent(QEnterEvent* event)
{
    // Set before the signal, so that a slot already sees MouseIsOver() as true.
    m_mouseOver = true;
    update();
    Q_EMIT OnMouseEnter();
    QPushButton::enterEvent(event);
}

void TOrb_grbutton::leaveEvent(QEvent* event)
{
    m_mouseOver = false;
    update();
    Q_EMIT OnMouseLeave();
    QPushButton::leaveEvent(event);
}

// Emits no OnMouseLeave, so not every OnMouseEnter is followed by one.
void TOrb_grbutton::hideEvent(QHideEvent* event)
{
    // A dialog that closes under the pointer sends no leave: the button of a
    // reused dialog would show its hover face at the next showing.
    m_mouseOver = false;
    QPushButton::hideEvent(event);
}

void TOrb_grbutton::mouseMoveEvent(QMouseEvent* event)
{
    // Arrives without a pressed button too, because init() turns mouse tracking on. Positions are
    // relative to the button and lose their fraction, and can lie outside it during a drag.
    Q_EMIT OnMouseMove(event->modifiers(), int(event->position().x()), int(event->position().y()));
    QPushButton::mouseMoveEvent(event);
}
