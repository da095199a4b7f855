#pragma once

// A label for a value that may be longer than its place (a path, a title):
// it shows the start and the end with an ellipsis between, the whole text
// in its tool tip, and never asks its window to grow for it.

#include <QLabel>

class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // The text as it was set; text() is the same, the shown one may be shorter.
    void setFullText(const QString& text);
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
