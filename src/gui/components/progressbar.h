/*
 * Declares a progress widget that is pure state plus painting: setters change the fields, and the
 * two derived values, the filled fraction and the shown text, are computed on demand and never
 * stored. Range, position and step count are corrected as they are set, so painting can rely on
 * them.
 */
#pragma once

// The progress bar of the status bar and the update and distribution
// windows: a gradient bar filled up to Position, optionally in whole
// steps, with a caption or the value written over it.

#include <QWidget>

// The text colour and font are the widget's own palette and font, so they are set through QWidget
// and not through a property here.
class TOrb_progressbar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double Min READ Min WRITE SetMin)
    Q_PROPERTY(double Max READ Max WRITE SetMax)
    Q_PROPERTY(double Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Steps READ Steps WRITE SetSteps)
    Q_PROPERTY(QColor ColorStart READ ColorStart WRITE SetColorStart)
    Q_PROPERTY(QColor ColorEnd READ ColorEnd WRITE SetColorEnd)
    Q_PROPERTY(QColor ColorBack READ ColorBack WRITE SetColorBack)
    Q_PROPERTY(bool Vertical READ Vertical WRITE SetVertical)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(QColor ColorBorder READ ColorBorder WRITE SetColorBorder)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool ValueAsText READ ValueAsText WRITE SetValueAsText)
    Q_PROPERTY(QString AddToText READ AddToText WRITE SetAddToText)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_progressbar(QWidget* parent = nullptr);

    double Min() const { return m_min; }
    // May move Position, which is clamped to the new range; when both ends change, set the range
    // first and the position last.
    void SetMin(double value);
    double Max() const { return m_max; }
    void SetMax(double value);
    double Position() const { return m_position; }
    // Clamped to Min..Max.
    void SetPosition(double value);
    // 0 fills continuously; from 1 on the filled part snaps to whole steps.
    int Steps() const { return m_steps; }
    void SetSteps(int value);
    QColor ColorStart() const { return m_colorStart; }
    void SetColorStart(const QColor& value);
    QColor ColorEnd() const { return m_colorEnd; }
    void SetColorEnd(const QColor& value);
    QColor ColorBack() const { return m_colorBack; }
    void SetColorBack(const QColor& value);
    // A vertical bar fills upwards, with ColorStart at the bottom and ColorEnd at the top.
    bool Vertical() const { return m_vertical; }
    void SetVertical(bool value);
    // In pixels, drawn inside the widget over the bar; it also widens the margin of the text.
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    QColor ColorBorder() const { return m_colorBorder; }
    void SetColorBorder(const QColor& value);
    // Unlike most of the settings, this one is not a Qt property, so it is reached only through
    // these methods.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    bool ValueAsText() const { return m_valueAsText; }
    void SetValueAsText(bool value);
    // Appended directly to the number, so a wanted space must be part of it; it plays no part
    // while the caption is shown.
    QString AddToText() const { return m_addToText; }
    void SetAddToText(const QString& value);
    QString Version() const;

    // The part of the bar that is filled, 0..1.
    double FilledFraction() const;
    // The text written over the bar.
    QString ShownText() const;

    // The same size the constructor gives the widget, so it looks alike with and without a layout.
    QSize sizeHint() const override { return QSize(150, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_min = 0;
    double m_max = 100;
    // Kept between the two ends by SetPosition, which SetMin and SetMax call too.
    double m_position = 0;
    int m_steps = 0;
    QColor m_colorStart;
    QColor m_colorEnd;
    QColor m_colorBack;
    bool m_vertical = false;
    int m_borderWidth = 1;
    QColor m_colorBorder;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QString m_caption;
    bool m_valueAsText = false;
    QString m_addToText;
};
