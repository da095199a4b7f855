/*
 * Shows log lines as coloured text, newest on top, and limits how many are kept. AddLine() first
 * removes lines from the bottom, then inserts the parts that Parts() builds with the colour from
 * MessageColor().
 */
#include "logbox.h"

namespace {
const QColor kTeal(0, 128, 128);
const QColor kGreen(0, 128, 0);
const QColor kNavy(0, 0, 128);
const QColor kGray(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
} // namespace

TLogBox::TLogBox(QWidget* parent)
    : TOrb_richedit(parent)
{
    setReadOnly(true);
    // A log that grows by a line per command needs no undo history.
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QColor TLogBox::MessageColor(int type)
{
    switch (type) {
    case LogType::Detail: return kGray;
    case LogType::Green: return kGreen;
    case LogType::Failure:
    case LogType::Alert: return kRed;
    default: return kNavy;
    }
}

QList<TOrb_textpart> TLogBox::Parts(const LogLine& line)
{
    QList<TOrb_textpart> parts;
    parts.append({line.timestamp, kTeal, false});
    if (!line.user.isEmpty()) {
        parts.append({QStringLiteral("; "), kBlack, false});
        parts.append({line.user, kGreen, false});
    }
    parts.append({QStringLiteral("> "), kBlack, false});
    // A message's own line breaks stay inside its one log line.
    QString message = line.message;
    // The pair goes first; otherwise "a\r\nb" would get two separators and show an empty row.
    message.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    message.replace(u'\r', QChar::LineSeparator);
    message.replace(u'\n', QChar::LineSeparator);
    // Failure and Alert share the red colour; the weight sets an Alert apart.
    parts.append({message, MessageColor(line.type), line.type == LogType::Alert});
    return parts;
}

void TLogBox::AddLine(const LogLine& line)
{
    // Makes room before inserting: at 101 lines the last one, index 100, goes, and the new line
    // brings the count back to 101.
    while (LineCount() > MaxLines - 1)
        DeleteLine(LineCount() - 1);
    InsertLineAtTop(Parts(line));
}

void TLogBox::SetFontSize(int points)
{
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    // Lines already written carry their own size in their formats.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat size;
    size.setFontPointSize(points);
    // Merging changes the size alone, so each part keeps its colour and weight.
    cursor.mergeCharFormat(size);
}
