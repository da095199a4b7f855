#pragma once

// Drawing shared by the painted widgets: the stepped colour gradients and
// the small LED and check marks of buttons and check boxes.

#include <QColor>
#include <QRect>

class QPainter;

enum TGradientStyle { gsHorizontal, gsVertical, gsEllipse, gsHorCenter, gsVerCenter };

// Step i of n gets each channel round((B - A) / n * i + A).
QColor GradientStep(const QColor& a, const QColor& b, int i, int n);
void PaintGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to, TGradientStyle style);

enum TLedStyle { lsSquare, lsEllipse, lsBox, lsCheck, lsCheckBox, lsCross };
void PaintLed(QPainter& painter, const QRect& rect, const QColor& color, TLedStyle style);
