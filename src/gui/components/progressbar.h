#pragma once

// The progress bar of the status bar and the update and distribution
// windows: a gradient bar filled up to Position, optionally in whole
// steps, with a caption or the value written over it.

#include <QWidget>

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

    double Min() const { return fMin; }
    void SetMin(double value);
    double Max() const { return fMax; }
    void SetMax(double value);
    double Position() const { return fPosition; }
    // Clamped to Min..Max.
    void SetPosition(double value);
    int Steps() const { return fSteps; }
    void SetSteps(int value);
    QColor ColorStart() const { return fColorStart; }
    void SetColorStart(const QColor& value);
    QColor ColorEnd() const { return fColorEnd; }
    void SetColorEnd(const QColor& value);
    QColor ColorBack() const { return fColorBack; }
    void SetColorBack(const QColor& value);
    bool Vertical() const { return fVertical; }
    void SetVertical(bool value);
    int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int value);
    QColor ColorBorder() const { return fColorBorder; }
    void SetColorBorder(const QColor& value);
    Qt::Alignment Alignment() const { return fAlignment; }
    void SetAlignment(Qt::Alignment value);
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& value);
    bool ValueAsText() const { return fValueAsText; }
    void SetValueAsText(bool value);
    QString AddToText() const { return fAddToText; }
    void SetAddToText(const QString& value);
    QString Version() const;

    // The part of the bar that is filled, 0..1.
    double FilledFraction() const;
    // The text written over the bar.
    QString ShownText() const;

    QSize sizeHint() const override { return QSize(150, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fMin = 0;
    double fMax = 100;
    double fPosition = 0;
    int fSteps = 0;
    QColor fColorStart;
    QColor fColorEnd;
    QColor fColorBack;
    bool fVertical = false;
    int fBorderWidth = 1;
    QColor fColorBorder;
    Qt::Alignment fAlignment = Qt::AlignHCenter;
    QString fCaption;
    bool fValueAsText = false;
    QString fAddToText;
};
