#pragma once

// The dialogs' push button: a face filled with a gradient from the state
// colour (normal, hovered, pressed, disabled) to GradientEnd, an optional
// LED, the caption, and a plain or rounded border.

#include "components/gradientpaint.h"
#include "components/orbfont.h"

#include <QPixmap>
#include <QPointer>
#include <QPushButton>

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

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    bool ShowCaption() const { return fShowCaption; }
    void SetShowCaption(bool value);
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool value);
    Qt::Alignment VerticalAlignment() const { return fVerticalAlignment; }
    void SetVerticalAlignment(Qt::Alignment value);
    Qt::Alignment Alignment() const { return fAlignment; }
    void SetAlignment(Qt::Alignment value);
    QColor Color() const { return fColor; }
    void SetColor(const QColor& value);
    QColor ColorOver() const { return fColorOver; }
    void SetColorOver(const QColor& value);
    QColor ColorDown() const { return fColorDown; }
    void SetColorDown(const QColor& value);
    QColor ColorDisabled() const { return fColorDisabled; }
    void SetColorDisabled(const QColor& value);
    QColor GradientEnd() const { return fGradientEnd; }
    void SetGradientEnd(const QColor& value);
    TGradientStyle GradientStyle() const { return fGradientStyle; }
    void SetGradientStyle(TGradientStyle value);
    bool GradinetFlip() const { return fGradinetFlip; }
    void SetGradinetFlip(bool value);
    int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int value);
    QColor ColorBorder() const { return fColorBorder; }
    void SetColorBorder(const QColor& value);
    bool Elliptic() const { return fElliptic; }
    void SetElliptic(bool value);
    int CornerRadius() const { return fCornerRadius; }
    void SetCornerRadius(int value);
    QPixmap Glyph() const { return fGlyph; }
    void SetGlyph(const QPixmap& value);
    TOrb_font FontMouseOver() const { return fFontMouseOver; }
    void SetFontMouseOver(const TOrb_font& value);
    bool LedExists() const { return fLedExists; }
    void SetLedExists(bool value);
    bool LedState() const { return fLedState; }
    void SetLedState(bool value);
    bool LedChangeOnClick() const { return fLedChangeOnClick; }
    void SetLedChangeOnClick(bool value) { fLedChangeOnClick = value; }
    TLedStyle LedStyle() const { return fLedStyle; }
    void SetLedStyle(TLedStyle value);
    TLedPosition LedPosition() const { return fLedPosition; }
    void SetLedPosition(TLedPosition value);
    QColor LedColorOn() const { return fLedColorOn; }
    void SetLedColorOn(const QColor& value);
    QColor LedColorOff() const { return fLedColorOff; }
    void SetLedColorOff(const QColor& value);
    int LedHeight() const { return fLedHeight; }
    void SetLedHeight(int value);
    QString Version() const;
    // Kept for forms that set it, as the label's; nothing acts on it.
    QWidget* LinkedTo() const { return fLinkedTo; }
    void SetLinkedTo(QWidget* value) { fLinkedTo = value; }

    bool MouseIsOver() const { return fMouseOver; }
    // The colour the face starts from in the current state.
    QColor StateColor() const;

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
    void init();

    bool fShowCaption = true;
    bool fWordWrap = false;
    Qt::Alignment fVerticalAlignment = Qt::AlignVCenter;
    Qt::Alignment fAlignment = Qt::AlignHCenter;
    QColor fColor;
    QColor fColorOver;
    QColor fColorDown;
    QColor fColorDisabled;
    QColor fGradientEnd;
    TGradientStyle fGradientStyle = gsVertical;
    bool fGradinetFlip = false;
    int fBorderWidth = 1;
    QColor fColorBorder;
    bool fElliptic = true;
    int fCornerRadius = 10;
    QPixmap fGlyph;
    TOrb_font fFontMouseOver;
    bool fLedExists = false;
    bool fLedState = false;
    bool fLedChangeOnClick = false;
    TLedStyle fLedStyle = lsEllipse;
    TLedPosition fLedPosition = lpLeft;
    QColor fLedColorOn;
    QColor fLedColorOff;
    int fLedHeight = 8;
    QPointer<QWidget> fLinkedTo;
    bool fMouseOver = false;
};
