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
    fColor = palette().color(QPalette::Button);
    fColorOver = QColor(0, 128, 0);
    fColorDown = QColor(255, 128, 0);
    fColorDisabled = QColor(128, 128, 128);
    fGradientEnd = Qt::white;
    fColorBorder = QColor(128, 128, 128);
    fLedColorOn = QColor(0, 255, 0);
    fLedColorOff = QColor(128, 0, 0);
    fFontMouseOver = TOrb_font(font(), palette().color(QPalette::ButtonText));
    resize(80, 22);
    setAttribute(Qt::WA_Hover, true);
    setMouseTracking(true);
    connect(this, &QAbstractButton::clicked, this, [this]() {
        if (isEnabled() && fLedChangeOnClick)
            SetLedState(!fLedState);
    });
}

QString TOrb_grbutton::Version() const
{
    return QStringLiteral("1.0");
}

QSize TOrb_grbutton::sizeHint() const
{
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text().isEmpty() ? QStringLiteral("Xx") : text());
    return QSize(std::max(80, caption.width() + 16 + (fLedExists ? fLedHeight + 6 : 0)),
                 std::max(22, caption.height() + 8));
}

#define ORB_SETTER(Name, member, Type)                                                                                 \
    void TOrb_grbutton::Set##Name(Type value)                                                                          \
    {                                                                                                                  \
        if (member != value) {                                                                                         \
            member = value;                                                                                            \
            update();                                                                                                  \
        }                                                                                                              \
    }

ORB_SETTER(ShowCaption, fShowCaption, bool)
ORB_SETTER(WordWrap, fWordWrap, bool)
ORB_SETTER(VerticalAlignment, fVerticalAlignment, Qt::Alignment)
ORB_SETTER(Alignment, fAlignment, Qt::Alignment)
ORB_SETTER(Color, fColor, const QColor&)
ORB_SETTER(ColorOver, fColorOver, const QColor&)
ORB_SETTER(ColorDown, fColorDown, const QColor&)
ORB_SETTER(ColorDisabled, fColorDisabled, const QColor&)
ORB_SETTER(GradientEnd, fGradientEnd, const QColor&)
ORB_SETTER(GradientStyle, fGradientStyle, TGradientStyle)
ORB_SETTER(GradinetFlip, fGradinetFlip, bool)
ORB_SETTER(BorderWidth, fBorderWidth, int)
ORB_SETTER(ColorBorder, fColorBorder, const QColor&)
ORB_SETTER(Elliptic, fElliptic, bool)
ORB_SETTER(CornerRadius, fCornerRadius, int)
ORB_SETTER(FontMouseOver, fFontMouseOver, const TOrb_font&)
ORB_SETTER(LedExists, fLedExists, bool)
ORB_SETTER(LedState, fLedState, bool)
ORB_SETTER(LedStyle, fLedStyle, TLedStyle)
ORB_SETTER(LedPosition, fLedPosition, TLedPosition)
ORB_SETTER(LedColorOn, fLedColorOn, const QColor&)
ORB_SETTER(LedColorOff, fLedColorOff, const QColor&)
ORB_SETTER(LedHeight, fLedHeight, int)

#undef ORB_SETTER

void TOrb_grbutton::SetGlyph(const QPixmap& value)
{
    fGlyph = value.copy();
    update();
}

QColor TOrb_grbutton::StateColor() const
{
    if (!isEnabled())
        return fColorDisabled;
    if (fMouseOver)
        return isDown() ? fColorDown : fColorOver;
    return fColor;
}

void TOrb_grbutton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect all = rect();
    const int border = std::max(0, fBorderWidth);
    QPainterPath outline;
    const QRectF outlineRect = QRectF(all).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0);
    if (fElliptic)
        outline.addRoundedRect(outlineRect, fCornerRadius, fCornerRadius);
    else
        outline.addRect(outlineRect);

    painter.save();
    painter.setClipPath(outline);
    const QRect face = all.adjusted(border, border, -border, -border);
    if (!fGlyph.isNull()) {
        painter.fillRect(all, palette().color(QPalette::Button));
        const QRect target(QPoint(0, 0), fGlyph.size().scaled(face.size(), Qt::KeepAspectRatio));
        painter.drawPixmap(QRect(face.center() - target.center(), target.size()), fGlyph);
    } else {
        const QColor state = StateColor();
        // The border is drawn over the face afterwards, so the gradient may run under it.
        PaintGradient(painter, all, fGradinetFlip ? fGradientEnd : state, fGradinetFlip ? state : fGradientEnd,
                      fGradientStyle);
    }
    painter.restore();

    QRect textArea = face.adjusted(2, 0, -2, 0);
    if (fLedExists) {
        const int h = std::clamp(fLedHeight, 1, std::max(1, face.height()));
        const int y = face.top() + (face.height() - h) / 2;
        const QRect led =
            fLedPosition == lpLeft ? QRect(face.left() + 4, y, h, h) : QRect(face.right() - 3 - h, y, h, h);
        PaintLed(painter, led, fLedState ? fLedColorOn : fLedColorOff, fLedStyle);
        if (fLedPosition == lpLeft)
            textArea.setLeft(led.right() + 3);
        else
            textArea.setRight(led.left() - 3);
    }

    if (fShowCaption && !text().isEmpty()) {
        const bool hovered = fMouseOver && isEnabled();
        painter.setFont(hovered ? fFontMouseOver.font : font());
        painter.setPen(
            hovered ? fFontMouseOver.color
                    : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        int flags = int(fAlignment & Qt::AlignHorizontal_Mask) | int(fVerticalAlignment & Qt::AlignVertical_Mask)
            | Qt::TextShowMnemonic;
        if (fWordWrap)
            flags |= Qt::TextWordWrap;
        painter.drawText(textArea, flags, text());
    }

    if (border > 0) {
        painter.setRenderHint(QPainter::Antialiasing, fElliptic);
        painter.setPen(QPen(fColorBorder, border));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(face.adjusted(2, 2, -3, -3));
    }
}

void TOrb_grbutton::enterEvent(QEnterEvent* event)
{
    fMouseOver = true;
    update();
    Q_EMIT OnMouseEnter();
    QPushButton::enterEvent(event);
}

void TOrb_grbutton::leaveEvent(QEvent* event)
{
    fMouseOver = false;
    update();
    Q_EMIT OnMouseLeave();
    QPushButton::leaveEvent(event);
}

void TOrb_grbutton::hideEvent(QHideEvent* event)
{
    // A dialog that closes under the pointer sends no leave: the button of a
    // reused dialog would show its hover face at the next showing.
    fMouseOver = false;
    QPushButton::hideEvent(event);
}

void TOrb_grbutton::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT OnMouseMove(event->modifiers(), int(event->position().x()), int(event->position().y()));
    QPushButton::mouseMoveEvent(event);
}
