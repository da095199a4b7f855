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
    fMouseOverColor = Color();
    fFontMouseOver = TOrb_font(font(), palette().color(QPalette::Text));
    connect(this, &QPlainTextEdit::textChanged, this, &TOrb_memo::applyLineLimit);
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
    if (value == 1 || value == 2 || value < 0)
        return;
    fMaxLines = value;
    applyLineLimit();
}

void TOrb_memo::applyLineLimit()
{
    if (fLimiting || fMaxLines <= 0)
        return;
    fLimiting = true;
    const LineLimitResult result = ApplyLineLimit(document(), textCursor().blockNumber(), fMaxLines);
    if (result == LineLimitResult::DroppedTop)
        moveCursor(QTextCursor::End);
    else if (result == LineLimitResult::DroppedBottom)
        moveCursor(QTextCursor::Start);
    fLimiting = false;
}

QStringList TOrb_memo::Lines() const
{
    return DocumentLines(document());
}

void TOrb_memo::SetLines(const QStringList& lines)
{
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
    const QTextBlock block = document()->findBlockByNumber(qBound(0, Line, document()->blockCount() - 1));
    QTextCursor cursor(block);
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
    if (I != fTabWidth && I > 0) {
        fTabWidth = I;
        // A horizontal dialog unit is a quarter of the average character width.
        setTabStopDistance(I * fontMetrics().averageCharWidth() / 4.0);
    }
}

int TOrb_memo::FindText(const QString& ALookForThis, int AStartFrom, bool ASetSelStart)
{
    const QString text = toPlainText();
    const int start = (AStartFrom > 0 && AStartFrom <= text.size()) ? AStartFrom : 1;
    const int at = FindTextFrom(ALookForThis, text, false, start);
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
    if (fMouseOverColor != Color()) {
        fSavedColor = Color();
        fSavedFont = TOrb_font(font(), palette().color(QPalette::Text));
        fLookApplied = true;
        SetColor(fMouseOverColor);
        setFont(fFontMouseOver.font);
        QPalette pal = palette();
        pal.setColor(QPalette::Text, fFontMouseOver.color);
        setPalette(pal);
    }
    Q_EMIT OnMouseEnter();
    QPlainTextEdit::enterEvent(event);
}

void TOrb_memo::leaveEvent(QEvent* event)
{
    if (fLookApplied && fMouseOverColor != fSavedColor) {
        setFont(fSavedFont.font);
        QPalette pal = palette();
        pal.setColor(QPalette::Text, fSavedFont.color);
        pal.setColor(QPalette::Base, fSavedColor);
        setPalette(pal);
    }
    fLookApplied = false;
    Q_EMIT OnMouseLeave();
    QPlainTextEdit::leaveEvent(event);
}
