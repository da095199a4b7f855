#pragma once

// The multi-line plain text of the Notes and Todo pages and of the dialogs'
// descriptions: a line limit, caret and scroll helpers, text search and a
// mouse-over look. Lines are text lines (paragraphs); a final empty line
// after the last line break does not count, as in a plain text file.

#include "components/orbfont.h"

#include <QPlainTextEdit>

class TOrb_memo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(int MaxLines READ MaxLines WRITE SetMaxLines)
    Q_PROPERTY(QColor MouseOverColor READ MouseOverColor WRITE SetMouseOverColor)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_memo(QWidget* parent = nullptr);

    int MaxLines() const { return m_maxLines; }
    // 0 means no limit; 1 and 2 are refused.
    void SetMaxLines(int value);
    QColor MouseOverColor() const { return m_mouseOverColor; }
    void SetMouseOverColor(const QColor& value) { m_mouseOverColor = value; }
    TOrb_font FontMouseOver() const { return m_fontMouseOver; }
    void SetFontMouseOver(const TOrb_font& value) { m_fontMouseOver = value; }
    QColor Color() const;
    void SetColor(const QColor& value);
    QString Version() const;

    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    int LineCount() const;

    // Caret: Line from 0, Col from 1.
    int Line() const;
    int Col() const;
    void SetPos(int Col, int Line);
    void Insert(int Index, const QString& LineText);
    void ScrollToTop();
    void ScrollToBottom();
    // Accepts the Tab key; one tab stop every I dialog units.
    void SetTabWidth(int I);
    int TabWidth() const { return m_tabWidth; }

    // 1-based position of the first occurrence (case-sensitive) at or after
    // AStartFrom (1-based; 0 or outside the text: from the start), 0 when
    // none; with ASetSelStart the occurrence is selected.
    int FindText(const QString& ALookForThis, int AStartFrom, bool ASetSelStart);
    bool FindText(const QString& ALookForThis) const;
    // The first line holding every text of the list; -1 when none or the list is empty.
    int FindLineFromMultiple(const QStringList& texts, bool matchCase) const;

Q_SIGNALS:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnHScroll();
    void OnVScroll();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyLineLimit();

    int m_maxLines = 0;
    QColor m_mouseOverColor;
    TOrb_font m_fontMouseOver;
    bool m_lookApplied = false;
    QColor m_savedColor;
    TOrb_font m_savedFont;
    int m_tabWidth = 8;
    bool m_limiting = false;
};
