/*
 * Draws stepped gradients and small status marks with plain QPainter calls. PaintGradient cuts the
 * rectangle into strips or nested ellipses and asks GradientStep for the colour of one step at a
 * time; PaintLed works apart from them with a single colour. Both painting functions leave an
 * empty rectangle untouched and give the painter back with the pen, brush and hints it came with.
 */
#include "gradientpaint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

// Step 0 gives `a`, while `b` itself would need step n, which the loops below stop short of: a
// channel going from 0 to 255 in 4 steps takes 0, 64, 128, 191. Alpha is not carried over, so a
// computed step is opaque.
QColor GradientStep(const QColor& a, const QColor& b, int i, int n)
{
    // Keeps the division below from meeting zero; `a` comes back as it is, alpha included.
    if (n <= 0)
        return a;
    auto channel = [&](int from, int to) { return qBound(0, int(std::lround(double(to - from) / n * i + from)), 255); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

void PaintGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to, TGradientStyle style)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, style == gsEllipse);
    const int w = rect.width();
    const int h = rect.height();
    switch (style) {
    case gsHorizontal:
        for (int i = 0; i < w; ++i)
            painter.fillRect(QRect(rect.left() + i, rect.top(), 1, h), GradientStep(from, to, i, w));
        break;
    case gsVertical:
        for (int i = 0; i < h; ++i)
            painter.fillRect(QRect(rect.left(), rect.top() + i, w, 1), GradientStep(from, to, i, h));
        break;
    case gsEllipse: {
        const int n = std::min(w, h);
        painter.setPen(Qt::NoPen);
        // Painted from the outside in, so a smaller ellipse covers the middle of the one before.
        // At 200 x 100 there are 100 steps with dx = i and dy = i / 2, and the last ellipse is 2 x
        // 1. The corners outside the first one keep what was there.
        for (int i = 0; i < n; ++i) {
            const double dx = double(i) * w / 2.0 / n;
            const double dy = double(i) * h / 2.0 / n;
            painter.setBrush(GradientStep(from, to, i, n));
            painter.drawEllipse(QRectF(rect).adjusted(dx, dy, -dx, -dy));
        }
        break;
    }
    case gsHorCenter: {
        // Rounded up so that an odd width gets its middle column: at w = 5, step 2 of 3 paints
        // left + 2 from both sides.
        const int n = (w + 1) / 2;
        for (int i = 0; i < n; ++i) {
            const QColor c = GradientStep(from, to, i, n);
            painter.fillRect(QRect(rect.left() + i, rect.top(), 1, h), c);
            painter.fillRect(QRect(rect.right() - i, rect.top(), 1, h), c);
        }
        break;
    }
    case gsVerCenter: {
        const int n = (h + 1) / 2;
        for (int i = 0; i < n; ++i) {
            const QColor c = GradientStep(from, to, i, n);
            painter.fillRect(QRect(rect.left(), rect.top() + i, w, 1), c);
            painter.fillRect(QRect(rect.left(), rect.bottom() - i, w, 1), c);
        }
        break;
    }
    }
    painter.restore();
}

void PaintLed(QPainter& painter, const QRect& rect, const QColor& color, TLedStyle style)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel inwards puts a one pixel pen on pixel centres: for 10 pixels the outline runs
    // from 0.5 to 9.5 and fills pixels 0 and 9 exactly.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (style) {
    case lsSquare: painter.fillRect(rect, color); break;
    case lsEllipse:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(r);
        break;
    case lsBox:
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        // Leaves a one pixel gap inside the frame: of 10 pixels, 0 and 9 are frame and 2 to 7 are
        // filled.
        painter.fillRect(rect.adjusted(2, 2, -2, -2), color);
        break;
    case lsCheck:
    case lsCheckBox: {
        if (style == lsCheckBox) {
            painter.setPen(QPen(QColor(128, 128, 128), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
        QPainterPath tick;
        tick.moveTo(r.left() + r.width() * 0.15, r.top() + r.height() * 0.55);
        tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.85);
        tick.lineTo(r.left() + r.width() * 0.88, r.top() + r.height() * 0.15);
        // The stroke grows with the mark but keeps a minimum: a height of 9 gives 1.8, a height of
        // 6 would give 1.2 and is raised to 1.5.
        painter.setPen(QPen(color, std::max(1.5, r.height() / 5.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        break;
    }
    case lsCross:
        painter.setPen(QPen(color, std::max(1.5, r.height() / 5.0), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomLeft());
        break;
    }
    painter.restore();
}
