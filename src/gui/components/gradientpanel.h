/*
 * Declares a widget whose look is held in a few plain members, read back through inline getters
 * and changed through setters that repaint on a real change. The enter and leave signals are sent
 * from the event handlers, apart from the auto-hide timer.
 */
#pragma once

// A borderless panel filled with a gradient (the splash window, the right
// pane of the distribution window); optionally shown only while the
// pointer is over it.

#include "components/gradientpaint.h"

#include <QWidget>

class QTimer;

class TOrb_gradient : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorStart READ ColorStart WRITE SetColorStart)
    Q_PROPERTY(QColor ColorEnd READ ColorEnd WRITE SetColorEnd)
    Q_PROPERTY(bool AutoHide READ AutoHide WRITE SetAutoHide)
    Q_PROPERTY(bool Elliptic READ Elliptic WRITE SetElliptic)
    Q_PROPERTY(int EllipticRadius READ EllipticRadius WRITE SetEllipticRadius)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_gradient(QWidget* parent = nullptr);

    QColor ColorStart() const { return m_colorStart; }
    void SetColorStart(const QColor& value);
    QColor ColorEnd() const { return m_colorEnd; }
    void SetColorEnd(const QColor& value);
    // Not declared as a Q_PROPERTY, so the style is reached through these two methods and not by
    // property name.
    TGradientStyle GradientStyle() const { return m_gradientStyle; }
    void SetGradientStyle(TGradientStyle value);
    bool AutoHide() const { return m_autoHide; }
    void SetAutoHide(bool value);
    bool Elliptic() const { return m_elliptic; }
    void SetElliptic(bool value);
    int EllipticRadius() const { return m_ellipticRadius; }
    void SetEllipticRadius(int value);
    QString Version() const;

    // The same size the constructor gives the panel, so one put in a layout asks for what a
    // free-standing one starts with.
    QSize sizeHint() const override { return QSize(125, 125); }

Q_SIGNALS:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void checkPointer();

    QColor m_colorStart;
    QColor m_colorEnd;
    TGradientStyle m_gradientStyle = gsHorCenter;
    bool m_autoHide = false;
    bool m_elliptic = false;
    // Corner radius in pixels; it has an effect only while m_elliptic is set.
    int m_ellipticRadius = 5;
    // A child of the panel, which deletes it; it runs while m_autoHide is true.
    QTimer* m_timer;
};
