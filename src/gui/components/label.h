#pragma once

// A label whose text takes another colour while the pointer is over it,
// with an optional (rotated) shadow drawn behind the text.

#include "components/orbfont.h"

#include <QLabel>
#include <QPointer>

class TOrb_label : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorMouse READ ColorMouse WRITE SetColorMouse)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(int ShadowOffset READ ShadowOffset WRITE SetShadowOffset)
    Q_PROPERTY(int Angle READ Angle WRITE SetAngle)
    Q_PROPERTY(QString GotoUrl READ GotoUrl WRITE SetGotoUrl)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_label(QWidget* parent = nullptr);
    explicit TOrb_label(const QString& text, QWidget* parent = nullptr);

    QColor ColorMouse() const { return fColorMouse; }
    void SetColorMouse(const QColor& value) { fColorMouse = value; }
    bool Shadow() const { return fShadow; }
    void SetShadow(bool value);
    int ShadowOffset() const { return fShadowOffset; }
    void SetShadowOffset(int value);
    TOrb_font FontShadow() const { return fFontShadow; }
    void SetFontShadow(const TOrb_font& value);
    int Angle() const { return fAngle; }
    void SetAngle(int value);
    // Kept for forms that set them; nothing acts on them.
    QWidget* LinkedTo() const { return fLinkedTo; }
    void SetLinkedTo(QWidget* value) { fLinkedTo = value; }
    QString GotoUrl() const { return fGotoUrl; }
    void SetGotoUrl(const QString& value) { fGotoUrl = value; }
    QString Version() const;
    // The colour the text is drawn in right now.
    QColor TextColor() const;

Q_SIGNALS:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void init();
    void setTextColor(const QColor& color);

    QColor fColorMouse;
    QColor fSavedColor;
    bool fHovered = false;
    bool fShadow = false;
    int fShadowOffset = 2;
    TOrb_font fFontShadow;
    int fAngle = 0;
    QPointer<QWidget> fLinkedTo;
    QString fGotoUrl;
};
