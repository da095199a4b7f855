/*
 * Declares a QPushButton whose look is held in plain members, each read when the button paints or
 * reports its size. Text, enabled, pressed and focus states stay with the Qt base class; only the
 * hover flag is kept here, set and cleared by the event handlers. Both constructors run init(),
 * which supplies the colours and hover font that have no initializer below, so a new constructor
 * must call it as well.
 */
#pragma once

// The dialogs' push button: a face filled with a gradient from the state
// colour (normal, hovered, pressed, disabled) to GradientEnd, an optional
// LED, the caption, and a plain or rounded border.

#include "components/gradientpaint.h"
#include "components/orbfont.h"

#include <QPixmap>
#include <QPointer>
#include <QPushButton>

// Only the values listed as Q_PROPERTY can be set by name. setProperty() with another name, such
// as LedHeight or GradientStyle, merely adds a dynamic property and calls no setter.
class TOrb_grbutton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor ColorOver READ ColorOver WRITE SetColorOver)
    Q_PROPERTY(QColor ColorDown READ ColorDown WRITE SetColorDown)
    Q_PROPERTY(QColor ColorDisabled READ ColorDisabled WRITE SetColorDisabled)
    Q_PROPERTY(QColor GradientEnd READ GradientEnd WRITE SetGradientEnd)
    Q_PROPERTY(bool GradinetFlip READ GradinetFlip WRITE SetGradinetFlip)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(QColor ColorBorder READ ColorBorder WRITE SetColorBorder)
    Q_PROPERTY(bool Elliptic READ Elliptic WRITE SetElliptic)
    Q_PROPERTY(int CornerRadius READ CornerRadius WRITE SetCornerRadius)
    Q_PROPERTY(bool LedExists READ LedExists WRITE SetLedExists)
    Q_PROPERTY(bool LedState READ LedState WRITE SetLedState)
    Q_PROPERTY(bool LedChangeOnClick READ LedChangeOnClick WRITE SetLedChangeOnClick)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    enum TLedPosition { lpLeft, lpRight };

    explicit TOrb_grbutton(QWidget* parent = nullptr);
    explicit TOrb_grbutton(const QString& caption, QWidget* parent = nullptr);

    // The caption is the base class text itself, so an ampersand in it marks the shortcut letter.
    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    // False only stops the drawing: the text keeps its shortcut, and sizeHint() still makes room
    // for it.
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool value);
    // Wrapping applies at painting; sizeHint() still asks for the width of the unwrapped text.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    Qt::Alignment VerticalAlignment() const { return m_verticalAlignment; }
    void SetVerticalAlignment(Qt::Alignment value);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& value);
    QColor ColorOver() const { return m_colorOver; }
    void SetColorOver(const QColor& value);
    QColor ColorDown() const { return m_colorDown; }
    void SetColorDown(const QColor& value);
    QColor ColorDisabled() const { return m_colorDisabled; }
    void SetColorDisabled(const QColor& value);
    QColor GradientEnd() const { return m_gradientEnd; }
    void SetGradientEnd(const QColor& value);
    TGradientStyle GradientStyle() const { return m_gradientStyle; }
    void SetGradientStyle(TGradientStyle value);
    // Swaps the two ends of the gradient, so the state colour comes last and GradientEnd first.
    bool GradinetFlip() const { return m_gradinetFlip; }
    void SetGradinetFlip(bool value);
    // Also the inset of the face on each side. Zero or a negative value draws no border.
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    QColor ColorBorder() const { return m_colorBorder; }
    void SetColorBorder(const QColor& value);
    // True rounds the corners by CornerRadius, which has no effect otherwise; the shape is a
    // rounded rectangle, not an ellipse.
    bool Elliptic() const { return m_elliptic; }
    void SetElliptic(bool value);
    int CornerRadius() const { return m_cornerRadius; }
    void SetCornerRadius(int value);
    // While it is not null, the glyph replaces the gradient, so hover and press no longer change
    // the face; a null pixmap brings the gradient back.
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap& value);
    TOrb_font FontMouseOver() const { return m_fontMouseOver; }
    void SetFontMouseOver(const TOrb_font& value);
    bool LedExists() const { return m_ledExists; }
    void SetLedExists(bool value);
    // Can be set whether or not the LED is shown, and is kept while LedExists is false.
    bool LedState() const { return m_ledState; }
    void SetLedState(bool value);
    bool LedChangeOnClick() const { return m_ledChangeOnClick; }
    // Needs no repaint: the value matters only at the next click.
    void SetLedChangeOnClick(bool value) { m_ledChangeOnClick = value; }
    TLedStyle LedStyle() const { return m_ledStyle; }
    void SetLedStyle(TLedStyle value);
    TLedPosition LedPosition() const { return m_ledPosition; }
    void SetLedPosition(TLedPosition value);
    QColor LedColorOn() const { return m_ledColorOn; }
    void SetLedColorOn(const QColor& value);
    QColor LedColorOff() const { return m_ledColorOff; }
    void SetLedColorOff(const QColor& value);
    int LedHeight() const { return m_ledHeight; }
    void SetLedHeight(int value);
    QString Version() const;
    // Kept for forms that set it, as the label's; nothing acts on it.
    QWidget* LinkedTo() const { return m_linkedTo; }
    void SetLinkedTo(QWidget* value) { m_linkedTo = value; }

    bool MouseIsOver() const { return m_mouseOver; }
    // The colour the face starts from in the current state.
    QColor StateColor() const;

    // At least 80x22, widened for the caption and, if there is one, the LED.
    QSize sizeHint() const override;

Q_SIGNALS:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Call once per object: a second call would connect the click handler again, and two toggles
    // leave the LED as it was.
    void init();

    bool m_showCaption = true;
    bool m_wordWrap = false;
    Qt::Alignment m_verticalAlignment = Qt::AlignVCenter;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QColor m_color;
    QColor m_colorOver;
    QColor m_colorDown;
    QColor m_colorDisabled;
    QColor m_gradientEnd;
    TGradientStyle m_gradientStyle = gsVertical;
    bool m_gradinetFlip = false;
    int m_borderWidth = 1;
    QColor m_colorBorder;
    bool m_elliptic = true;
    // At the default size of 80x22 with border 1 the outline is 21 high, so two corners of 10 make
    // almost half-round ends.
    int m_cornerRadius = 10;
    QPixmap m_glyph;
    TOrb_font m_fontMouseOver;
    bool m_ledExists = false;
    bool m_ledState = false;
    bool m_ledChangeOnClick = false;
    TLedStyle m_ledStyle = lsEllipse;
    TLedPosition m_ledPosition = lpLeft;
    QColor m_ledColorOn;
    QColor m_ledColorOff;
    // Width as well as height, since the LED's rectangle is square. Painting limits it to the
    // face's height without changing this value, while sizeHint() uses it in full.
    int m_ledHeight = 8;
    // QPointer turns null when the widget is destroyed, so LinkedTo() returns no dangling pointer.
    QPointer<QWidget> m_linkedTo;
    // Says only where the pointer is, not whether the button is enabled; painting tests both.
    bool m_mouseOver = false;
};
