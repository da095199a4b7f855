#pragma once

// The "Log" box of the main window: the application log's lines, newest
// on top, each in its coloured parts, at most 101 of them.

#include "app/applog.h"
#include "components/richedit.h"

class TLogBox : public TOrb_richedit
{
    Q_OBJECT

public:
    static constexpr int MaxLines = 101;

    explicit TLogBox(QWidget* parent = nullptr);

    void AddLine(const LogLine& line);
    // All parts are written in the memos' font size.
    void SetFontSize(int points);

    // The parts of a line with their colours and weights.
    static QList<TOrb_textpart> Parts(const LogLine& line);
    static QColor MessageColor(int type);
};
