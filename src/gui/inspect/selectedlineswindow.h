#pragma once

// Tf_selectedlines ("Selected Lines"): the lines picked in the comparison
// list, the first file's above and the second file's below, each in full
// (the list cuts long lines at its column). The two boxes share the height
// equally. Place and size are kept in the "selectedlines" section.

#include <QDialog>

class QSplitter;
class TOrb_memo;
class VellumCore;

class Tf_selectedlines : public QDialog
{
    Q_OBJECT

public:
    Tf_selectedlines(VellumCore& core, QWidget* parent = nullptr);

    void showLines(const QStringList& first, const QStringList& second);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSplitter* m_splitter;
    TOrb_memo* meFirst;
    TOrb_memo* meSecond;
};
