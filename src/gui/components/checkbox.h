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
    enum TLedStyle { LSSquare, LSEllipse, LSBox, LSCheck, LSCheckBox, LSCross };
    Q_ENUM(TLedStyle)

    explicit TOrb_checkbox(QWidget* parent = nullptr);
    explicit TOrb_checkbox(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool value) { setChecked(value); }
    TLedStyle Style() const { return fStyle; }
    void SetStyle(TLedStyle value);
    QColor CheckColorOn() const { return fCheckColorOn; }
    void SetCheckColorOn(const QColor& value);
    QColor CheckColorOff() const { return fCheckColorOff; }
    void SetCheckColorOff(const QColor& value);
    int CheckHeight() const { return fCheckHeight; }
    void SetCheckHeight(int value);
    bool Wordwrap() const { return fWordwrap; }
    void SetWordwrap(bool value);
    Qt::Alignment Alignment() const { return fAlignment; }
    void SetAlignment(Qt::Alignment value);
    bool Transparent() const { return fTransparent; }
    void SetTransparent(bool value);
    TOrb_font FontMouseOver() const { return fFontMouseOver; }
    void SetFontMouseOver(const TOrb_font& value);
    TOrb_font FontDisabled() const { return fFontDisabled; }
    void SetFontDisabled(const TOrb_font& value);
    QString Version() const;

    // Where the mark is drawn.
    QRect MarkRect() const;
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
    void init();

    TLedStyle fStyle = LSCheck;
    QColor fCheckColorOn;
    QColor fCheckColorOff;
    int fCheckHeight = 10;
    bool fWordwrap = true;
    Qt::Alignment fAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool fTransparent = true;
    TOrb_font fFontMouseOver;
    TOrb_font fFontDisabled;
    bool fMouseOver = false;
};
