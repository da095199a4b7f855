/*
 * Extends a plain-input text editor with coloured lines, a line limit, word lookup and colouring
 * of listed words as they are typed. Edits reach onTextChanged, which first cuts the document to
 * the limit and then recolours the caret's line up to the caret. The methods that edit or format
 * in several steps share the m_busy flag, which keeps that handler from running on half-finished
 * work.
 */
#include "richedit.h"

#include "common/boundedread.h"
#include "components/dialogkeys.h"
#include "components/linelimit.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QEnterEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// The run of non-blank characters of `line` around `at`: the character at
// `at` and the one before it both belong to the word.
QString wordAround(const QString& line, int at)
{
    // With "foo bar", position 3 gives "foo" because the character before it counts, and 4 gives
    // "bar". Between two blanks the result is empty, and a position at the end of the line is
    // valid.
    int begin = at;
    while (begin > 0 && line.at(begin - 1) != u' ')
        --begin;
    int end = at;
    while (end < line.size() && line.at(end) != u' ')
        ++end;
    return line.mid(begin, end - begin);
}

} // namespace

TOrb_richedit::TOrb_richedit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    m_syntax.number = plainFormat();
    m_syntax.special = plainFormat();
    connect(this, &QTextEdit::textChanged, this, &TOrb_richedit::onTextChanged);
    SetMultilineKeys(this);
}

QString TOrb_richedit::Version() const
{
    return QStringLiteral("1.0");
}

QTextCharFormat TOrb_richedit::plainFormat() const
{
    QTextCharFormat format;
    format.setFont(font());
    format.setForeground(palette().color(QPalette::Text));
    return format;
}

void TOrb_richedit::SetMaxLines(int value)
{
    // A refused value leaves the former limit in force; 0 passes and switches the limit off.
    if (value == 1 || value == 2 || value < 0)
        return;
    m_maxLines = value;
    // Cuts text already present without waiting for the next edit.
    onTextChanged();
}

QStringList TOrb_richedit::Lines() const
{
    return DocumentLines(document());
}

int TOrb_richedit::LineCount() const
{
    return DocumentLineCount(document());
}

void TOrb_richedit::InsertLineAtTop(const QList<TOrb_textpart>& parts)
{
    // Only the first paragraph is new; the document lays out that one and
    // shifts the others, so the cost does not depend on what is below.
    const bool wasBusy = m_busy;
    m_busy = true;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(0);
    // The line break goes in first, so the parts fill a new empty paragraph and the old first line
    // keeps its own formats.
    cursor.insertText(QStringLiteral("\n"), plainFormat());
    cursor.setPosition(0);
    for (const TOrb_textpart& part : parts) {
        QTextCharFormat format = plainFormat();
        format.setForeground(part.color);
        format.setFontWeight(part.bold ? QFont::Bold : QFont::Normal);
        cursor.insertText(part.text, format);
    }
    cursor.endEditBlock();
    m_busy = wasBusy;
    setTextCursor(QTextCursor(document()));
    // Called by hand because the signal raised by the edit was ignored while m_busy was set.
    onTextChanged();
}

void TOrb_richedit::DeleteLine(int index)
{
    DeleteDocumentLine(document(), index);
}

QPoint TOrb_richedit::GetCaretPos() const
{
    const QTextCursor cursor = textCursor();
    return QPoint(cursor.positionInBlock(), cursor.blockNumber());
}

void TOrb_richedit::SetCaretPos(const QPoint& pos)
{
    const QTextBlock block = document()->findBlockByNumber(qBound(0, pos.y(), document()->blockCount() - 1));
    QTextCursor cursor(document());
    // A block's length counts its paragraph separator, so "abc" has length 4 and the column is
    // held to 0..3.
    cursor.setPosition(block.position() + qBound(0, pos.x(), block.length() - 1));
    setTextCursor(cursor);
}

int TOrb_richedit::MousePosX() const
{
    // Screen coordinates, whereas GetWordAtPoint takes viewport coordinates.
    return QCursor::pos().x();
}

int TOrb_richedit::MousePosY() const
{
    return QCursor::pos().y();
}

int TOrb_richedit::GetFirstVisibleLine() const
{
    // Counts paragraphs, not wrapped rows, so a paragraph scrolled partly out of view is still the
    // first one.
    return cursorForPosition(QPoint(1, 1)).blockNumber();
}

int TOrb_richedit::GetLastVisibleLine() const
{
    return cursorForPosition(QPoint(1, viewport()->height() - 2)).blockNumber();
}

QString TOrb_richedit::GetWord() const
{
    const QTextCursor cursor = textCursor();
    return wordAround(cursor.block().text(), cursor.positionInBlock());
}

QString TOrb_richedit::GetWordAtPoint(int x, int y) const
{
    // The layout works in document coordinates, so the scroll offsets are added to the viewport
    // point.
    const QPointF point(x + horizontalScrollBar()->value(), y + verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // A fuzzy hit returns the nearest position even for a point beside the text, hence the bounds
    // checks that follow.
    const int near = layout->hitTest(point, Qt::FuzzyHit);
    if (near < 0)
        return QString();
    const QTextBlock block = document()->findBlock(near);
    const QRectF bounds = layout->blockBoundingRect(block);
    if (!block.isValid() || !block.layout() || !bounds.contains(point))
        return QString();
    const QPointF local = point - bounds.topLeft();
    const QTextLayout* lines = block.layout();
    for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        if (!line.rect().contains(local))
            continue;
        // The line's rectangle can be wider than its text; without this test, pointing at the
        // empty space to the right would find the last word.
        if (local.x() >= line.x() + line.naturalTextWidth())
            return QString();
        // The character under the point, not the nearest caret position.
        const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        const QString text = block.text();
        // A blank must be refused here, since wordAround would return the word before it.
        if (at < 0 || at >= text.size() || text.at(at) == u' ')
            return QString();
        return wordAround(text, at);
    }
    return QString();
}

void TOrb_richedit::MarkWords(const QString& TheWord, int PosStart, int PosEnd, const QTextCharFormat& font)
{
    if (TheWord.isEmpty())
        return;
    QTextDocument::FindFlags flags;
    if (m_searchType.testFlag(stWholeWord))
        flags |= QTextDocument::FindWholeWords;
    if (m_searchType.testFlag(stMatchCase))
        flags |= QTextDocument::FindCaseSensitively;
    // Restored at the end instead of cleared: onTextChanged calls this with the flag already set,
    // and formatting raises textChanged again.
    const bool wasBusy = m_busy;
    m_busy = true;
    QTextCursor from(document());
    from.setPosition(qBound(0, PosStart, document()->characterCount() - 1));
    for (;;) {
        const QTextCursor hit = document()->find(TheWord, from, flags);
        // An occurrence must end by PosEnd. Searching "cat" in "cat catalog" with PosEnd 3 marks
        // 0..3 and stops at the next hit, 4..7, unless whole words are asked for, when there is no
        // second hit.
        if (hit.isNull() || hit.selectionEnd() > PosEnd)
            break;
        QTextCursor marker = hit;
        marker.setCharFormat(font);
        from.setPosition(hit.selectionEnd());
    }
    // What is typed after a marked word starts plain again.
    setCurrentCharFormat(plainFormat());
    m_busy = wasBusy;
}

void TOrb_richedit::MarkWords(const QString& TheWord, const QTextCharFormat& font)
{
    MarkWords(TheWord, 0, document()->characterCount(), font);
}

void TOrb_richedit::AddSyntax(const QString& word, const QTextCharFormat& font)
{
    // Removing the word first keeps it in a single item, so adding it again replaces its format.
    // Words with equal formats share an item; text already in the document is not recoloured here.
    DeleteSyntax(word);
    for (TOrb_syntaxitem& item : m_syntax.items) {
        if (item.font == font) {
            item.words.append(word);
            return;
        }
    }
    m_syntax.items.append({QStringList{word}, font});
    m_syntax.count = int(m_syntax.items.size());
}

void TOrb_richedit::DeleteSyntax(const QString& word)
{
    for (TOrb_syntaxitem& item : m_syntax.items)
        item.words.removeAll(word);
    // Items left without words are dropped, so an empty list lets onTextChanged skip colouring
    // altogether.
    m_syntax.items.removeIf([](const TOrb_syntaxitem& item) { return item.words.isEmpty(); });
    m_syntax.count = int(m_syntax.items.size());
}

bool TOrb_richedit::OpenFileFast(const QString& Filename, qint64 cap)
{
    const BoundedRead read = readBounded(Filename, cap);
    // A failed read leaves the present text untouched.
    if (!read.ok())
        return false;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    setPlainText(QString::fromLocal8Bit(read.data));
    setUpdatesEnabled(updates);
    return true;
}

void TOrb_richedit::ScrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void TOrb_richedit::ScrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TOrb_richedit::onTextChanged()
{
    // The limit and the colouring below change the document and so raise textChanged again; this
    // stops the recursion.
    if (m_busy)
        return;
    m_busy = true;
    if (m_maxLines > 0)
        ApplyLineLimit(document(), textCursor().blockNumber(), m_maxLines);
    // Read only after the limit is applied, because lines removed above the caret shift its
    // position.
    const QTextCursor caret = textCursor();
    if (!m_syntax.items.isEmpty() && caret.selectionEnd() > 0) {
        // With the caret at position 25 and column 5, the stretch runs from 20 to 25; text after
        // the caret keeps its formats.
        const int lineStart = caret.position() - caret.positionInBlock();
        // Recoloured from plain, so a word that grew into another one loses its colour.
        QTextCursor stretch(document());
        stretch.setPosition(lineStart);
        stretch.setPosition(caret.position(), QTextCursor::KeepAnchor);
        stretch.setCharFormat(plainFormat());
        // Where words of two items overlap, the later item's format wins.
        for (const TOrb_syntaxitem& item : m_syntax.items) {
            for (const QString& word : item.words)
                MarkWords(word, lineStart, caret.position(), item.font);
        }
    }
    m_busy = false;
}

void TOrb_richedit::enterEvent(QEnterEvent* event)
{
    Q_EMIT OnMouseEnter();
    QTextEdit::enterEvent(event);
}

void TOrb_richedit::leaveEvent(QEvent* event)
{
    Q_EMIT OnMouseLeave();
    QTextEdit::leaveEvent(event);
}
