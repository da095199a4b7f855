#pragma once

// Line-wise editing of a text document shared by the memo and the rich
// edit. A "line" is a paragraph; an empty paragraph after the final line
// break is not a line, so "a\nb\n" holds two lines.

#include <QStringList>

class QTextDocument;

int DocumentLineCount(const QTextDocument* document);
QStringList DocumentLines(const QTextDocument* document);
// Inserts a line before line `index`; an index at or beyond the end appends.
void InsertDocumentLine(QTextDocument* document, int index, const QString& text);
// Removes line `index` together with its line break.
void DeleteDocumentLine(QTextDocument* document, int index);

enum class LineLimitResult { Unchanged, DroppedTop, DroppedBottom };

// Cuts the document down to `maxLines`: from the top when the caret is on
// line 3 or below (a log growing at the bottom loses its oldest lines),
// otherwise from the bottom.
LineLimitResult ApplyLineLimit(QTextDocument* document, int caretLine, int maxLines);
