/*
 * Extends a plain text edit with a line limit, caret and search helpers and a look that changes
 * under the mouse. Each text change runs applyLineLimit, which leaves the cutting to
 * ApplyLineLimit and then places the caret. Line operations go through the shared document
 * functions, so they agree on what a line is. The mouse-over look is a pair of steps: enterEvent
 * saves the current colours and font, and leaveEvent puts them back.
 */
#include "memo.h"

#include "components/dialogkeys.h"
#include "components/linelimit.h"

#include "common/textutils.h"

#include <QEnterEvent>
#include <QScrollBar>
#include <QTextBlock>

TOrb_memo::TOrb_memo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    SetColor(Qt::white);
    // The hover colour starts equal to the background, and enterEvent takes equality to mean there
    // is no hover look, so nothing changes until one of the two differs.
    m_mouseOverColor = Color();
    m_fontMouseOver = TOrb_font(font(), palette().color(QPalette::Text));
    connect(this, &QPlainTextEdit::textChanged, this, &TOrb_memo::applyLineLimit);
    // actionTriggered reports scroll bar actions, not setValue, so ScrollToTop and ScrollToBottom
    // do not raise OnVScroll.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &TOrb_memo::OnHScroll);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TOrb_memo::OnVScroll);
    SetMultilineKeys(this);
}

QString TOrb_memo::Version() const
{
    return QStringLiteral("1.0");
}

QColor TOrb_memo::Color() const
{
    return palette().color(QPalette::Base);
}

void TOrb_memo::SetColor(const QColor& value)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, value);
    setPalette(pal);
}

void TOrb_memo::SetMaxLines(int value)
{
    // A refused value leaves the previous limit in force; an accepted one is applied at once to
    // the text already there.
    if (value == 1 || value == 2 || value < 0)
        return;
    m_maxLines = value;
    applyLineLimit();
}

void TOrb_memo::applyLineLimit()
{
    // Cutting lines raises textChanged again while this method is still running; m_limiting stops
    // that nested call.
    if (m_limiting || m_maxLines <= 0)
        return;
    m_limiting = true;
    const LineLimitResult result = ApplyLineLimit(document(), textCursor().blockNumber(), m_maxLines);
    // The caret follows the end that was kept: after a cut at the top it goes to the end, so a log
    // that grows at the bottom goes on losing its oldest lines.
    if (result == LineLimitResult::DroppedTop)
        moveCursor(QTextCursor::End);
    else if (result == LineLimitResult::DroppedBottom)
        moveCursor(QTextCursor::Start);
    m_limiting = false;
}

QStringList TOrb_memo::Lines() const
{
    return DocumentLines(document());
}

void TOrb_memo::SetLines(const QStringList& lines)
{
    // A trailing empty string does not survive a round trip: {"a", ""} becomes "a\n", which Lines
    // returns as just "a".
    setPlainText(lines.join(u'\n'));
}

int TOrb_memo::LineCount() const
{
    return DocumentLineCount(document());
}

int TOrb_memo::Line() const
{
    return textCursor().blockNumber();
}

int TOrb_memo::Col() const
{
    return textCursor().positionInBlock() + 1;
}

void TOrb_memo::SetPos(int Col, int Line)
{
    // The block count includes the empty paragraph after a final break, so the caret may be placed
    // there although LineCount leaves it out.
    const QTextBlock block = document()->findBlockByNumber(qBound(0, Line, document()->blockCount() - 1));
    QTextCursor cursor(block);
    // For "abc" the block length is 4, so Col is held to 1..4, where 4 is behind the last
    // character.
    cursor.setPosition(block.position() + qBound(0, Col - 1, block.length() - 1));
    setTextCursor(cursor);
}

void TOrb_memo::Insert(int Index, const QString& LineText)
{
    InsertDocumentLine(document(), Index, LineText);
}

void TOrb_memo::ScrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void TOrb_memo::ScrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TOrb_memo::SetTabWidth(int I)
{
    setTabChangesFocus(false);
    if (I != m_tabWidth && I > 0) {
        // With an average character width of 8 pixels, 16 units give a stop every 32 pixels. The
        // distance is worked out from the current font and is not renewed when the font changes.
        m_tabWidth = I;
        // A horizontal dialog unit is a quarter of the average character width.
        setTabStopDistance(I * fontMetrics().averageCharWidth() / 4.0);
    }
}

int TOrb_memo::FindText(const QString& ALookForThis, int AStartFrom, bool ASetSelStart)
{
    const QString text = toPlainText();
    const int start = (AStartFrom > 0 && AStartFrom <= text.size()) ? AStartFrom : 1;
    const int at = FindTextFrom(ALookForThis, text, false, start);
    // Search positions count from 1 and cursor positions from 0, so a hit at 5 selects from 4. The
    // caret ends up behind the match.
    if (at > 0 && ASetSelStart) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(at - 1);
        cursor.setPosition(at - 1 + int(ALookForThis.size()), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    return at;
}

bool TOrb_memo::FindText(const QString& ALookForThis) const
{
    return FindTextFrom(ALookForThis, toPlainText(), false, 1) > 0;
}

int TOrb_memo::FindLineFromMultiple(const QStringList& texts, bool matchCase) const
{
    if (texts.isEmpty())
        return -1;
    const QStringList lines = Lines();
    for (int i = 0; i < lines.size(); ++i) {
        const bool all = std::all_of(texts.cbegin(), texts.cend(),
                                     [&](const QString& t) { return FindTextFrom(t, lines.at(i), !matchCase, 1) > 0; });
        if (all)
            return i;
    }
    return -1;
}

void TOrb_memo::enterEvent(QEnterEvent* event)
{
    // The saved look must be taken before SetColor and setFont overwrite it; m_lookApplied tells
    // leaveEvent that there is something to restore.
    if (m_mouseOverColor != Color()) {
        m_savedColor = Color();
        m_savedFont = TOrb_font(font(), palette().color(QPalette::Text));
        m_lookApplied = true;
        SetColor(m_mouseOverColor);
        setFont(m_fontMouseOver.font);
        QPalette pal = palette();
        pal.setColor(QPalette::Text, m_fontMouseOver.color);
        setPalette(pal);
    }
    Q_EMIT OnMouseEnter();
    QPlainTextEdit::enterEvent(event);
}

void TOrb_memo::leaveEvent(QEvent* event)
{
    // Text and background colour return in one palette change. A colour set while the mouse was
    // inside gives way to the saved one.
    if (m_lookApplied && m_mouseOverColor != m_savedColor) {
        setFont(m_savedFont.font);
        QPalette pal = palette();
        pal.setColor(QPalette::Text, m_savedFont.color);
        pal.setColor(QPalette::Base, m_savedColor);
        setPalette(pal);
    }
    m_lookApplied = false;
    Q_EMIT OnMouseLeave();
    QPlainTextEdit::leaveEvent(event);
}
