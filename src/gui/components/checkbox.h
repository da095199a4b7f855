/*
 * Declares a checkable button whose Caption and Checked forward to the text and state of
 * QAbstractButton, so neither has a field here that could fall out of step. The other writable
 * properties are fields read at paint time, and changing one through its setter leads to a
 * repaint. Signals tell the owner about clicks and about the pointer entering or leaving.
 */
#pragma once

// A check box drawn by the program: a mark of CheckHeight pixels in the
// "on" or "off" colour beside its caption. A click flips it.

#include "components/orbfont.h"

#include <QAbstractButton>

class TOrb_checkbox : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(QColor CheckColorOn READ CheckColorOn WRITE SetCheckColorOn)
    Q_PROPERTY(QColor CheckColorOff READ CheckColorOff WRITE SetCheckColorOff)
    Q_PROPERTY(int CheckHeight READ CheckHeight WRITE SetCheckHeight)
    Q_PROPERTY(bool Wordwrap READ Wordwrap WRITE SetWordwrap)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    // paintEvent hands these values to PaintLed by number, so their order is part of the contract.
    enum TLedStyle { LSSquare, LSEllipse, LSBox, LSCheck, LSCheckBox, LSCross };
    Q_ENUM(TLedStyle)

    explicit TOrb_checkbox(QWidget* parent = nullptr);
    explicit TOrb_checkbox(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    bool Checked() const { return isChecked(); }
    // Changes the state without raising OnClick, which follows clicks alone.
    void SetChecked(bool value) { setChecked(value); }
    TLedStyle Style() const { return m_style; }
    void SetStyle(TLedStyle value);
    QColor CheckColorOn() const { return m_checkColorOn; }
    void SetCheckColorOn(const QColor& value);
    QColor CheckColorOff() const { return m_checkColorOff; }
    void SetCheckColorOff(const QColor& value);
    int CheckHeight() const { return m_checkHeight; }
    // Takes any number; MarkRect() limits it to between 1 and the widget's height.
    void SetCheckHeight(int value);
    bool Wordwrap() const { return m_wordwrap; }
    void SetWordwrap(bool value);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    TOrb_font FontMouseOver() const { return m_fontMouseOver; }
    void SetFontMouseOver(const TOrb_font& value);
    TOrb_font FontDisabled() const { return m_fontDisabled; }
    void SetFontDisabled(const TOrb_font& value);
    QString Version() const;

    // Where the mark is drawn.
    QRect MarkRect() const;
    // Never less than 95 by 18, the size init() gives a new box.
    QSize sizeHint() const override;

Q_SIGNALS:
    // After every click, with the new state.
    void OnClick(bool checked);
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Each constructor must call this: the colours and the two extra fonts get their starting
    // values there, not in the declarations below.
    void init();

    TLedStyle m_style = LSCheck;
    QColor m_checkColorOn;
    QColor m_checkColorOff;
    int m_checkHeight = 10;
    bool m_wordwrap = true;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // While true, paintEvent fills no background and what lies behind the widget shows through.
    bool m_transparent = true;
    TOrb_font m_fontMouseOver;
    TOrb_font m_fontDisabled;
    // Set on enter and cleared on leave; selects the hover font while the box is enabled.
    bool m_mouseOver = false;
};
