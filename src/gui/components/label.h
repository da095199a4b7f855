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

    QColor ColorMouse() const { return m_colorMouse; }
    void SetColorMouse(const QColor& value) { m_colorMouse = value; }
    bool Shadow() const { return m_shadow; }
    void SetShadow(bool value);
    int ShadowOffset() const { return m_shadowOffset; }
    void SetShadowOffset(int value);
    TOrb_font FontShadow() const { return m_fontShadow; }
    void SetFontShadow(const TOrb_font& value);
    int Angle() const { return m_angle; }
    void SetAngle(int value);
    // Kept for forms that set them; nothing acts on them.
    QWidget* LinkedTo() const { return m_linkedTo; }
    void SetLinkedTo(QWidget* value) { m_linkedTo = value; }
    QString GotoUrl() const { return m_gotoUrl; }
    void SetGotoUrl(const QString& value) { m_gotoUrl = value; }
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

    QColor m_colorMouse;
    QColor m_savedColor;
    bool m_hovered = false;
    bool m_shadow = false;
    int m_shadowOffset = 2;
    TOrb_font m_fontShadow;
    int m_angle = 0;
    QPointer<QWidget> m_linkedTo;
    QString m_gotoUrl;
};
