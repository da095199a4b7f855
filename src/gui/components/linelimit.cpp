/*
 * Treats a QTextDocument as a list of lines and edits it through short-lived cursors, so both edit
 * widgets count, insert, delete and trim alike. DocumentLineCount decides what a line is, and the
 * other functions take their bounds from it. The edits change the document directly, so its change
 * signals reach whoever listens, and a listener that edits again needs its own guard.
 */
#include "linelimit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

int DocumentLineCount(const QTextDocument* document)
{
    // Even an empty document has one block, and a block's length includes its separator, so an
    // empty last block has length 1. An empty document therefore counts 0 lines.
    int blocks = document->blockCount();
    if (document->lastBlock().length() <= 1)
        --blocks;
    return std::max(0, blocks);
}

QStringList DocumentLines(const QTextDocument* document)
{
    QStringList lines;
    const int count = DocumentLineCount(document);
    QTextBlock block = document->firstBlock();
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next())
        lines.append(block.text());
    return lines;
}

void InsertDocumentLine(QTextDocument* document, int index, const QString& text)
{
    const int count = DocumentLineCount(document);
    QTextCursor cursor(document);
    if (index < count) {
        cursor.setPosition(document->findBlockByNumber(std::max(0, index)).position());
        cursor.insertText(text + u'\n');
        return;
    }
    cursor.movePosition(QTextCursor::End);
    // After a final break the empty last paragraph takes the text as it is. Adding "b" gives
    // "a\nb" for both "a\n" and "a".
    if (count == 0 || document->lastBlock().length() <= 1)
        cursor.insertText(text);
    else
        cursor.insertText(u'\n' + text);
}

void DeleteDocumentLine(QTextDocument* document, int index)
{
    if (index < 0 || index >= DocumentLineCount(document))
        return;
    const QTextBlock block = document->findBlockByNumber(index);
    QTextCursor cursor(document);
    if (block.next().isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {
        // The last paragraph has no line break of its own; take the one before it.
        cursor.setPosition(std::max(0, block.position() - 1));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

LineLimitResult ApplyLineLimit(QTextDocument* document, int caretLine, int maxLines)
{
    const int count = DocumentLineCount(document);
    if (maxLines <= 0 || count <= maxLines)
        return LineLimitResult::Unchanged;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    LineLimitResult result;
    // caretLine counts from 0, so the top is cut from the fourth line on. With 10 lines and a
    // limit of 4, blocks 0 to 5 go and block 6 becomes the first.
    if (caretLine >= 3) {
        cursor.setPosition(0);
        cursor.setPosition(document->findBlockByNumber(count - maxLines).position(), QTextCursor::KeepAnchor);
        result = LineLimitResult::DroppedTop;
    } else {
        const QTextBlock lastKept = document->findBlockByNumber(maxLines - 1);
        // The block length includes the separator, so this is the end of the last kept text. Its
        // line break is removed too, which leaves no empty paragraph behind.
        cursor.setPosition(lastKept.position() + lastKept.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        result = LineLimitResult::DroppedBottom;
    }
    cursor.removeSelectedText();
    cursor.endEditBlock();
    return result;
}
