#pragma once

// Small stateless routines for texts, string lists, bits and numbers.
// Character positions are 1-based as everywhere in the program; 0 means
// "not found". None of these keeps state or touches the user interface.

#include <QString>
#include <QStringList>

// Every item followed by the separator; an empty list gives an empty text.
QString JoinStrings(const QStringList& list, QChar separator);
// Clears the list and adds each piece the separator ends; a trailing piece
// without a separator is dropped.
void SplitStrings(const QString& text, QStringList& list, QChar separator);

// Caret lists hold a multi-line text on one line: every line followed by "^".
QString JoinCaretList(const QStringList& list);
void SplitCaretList(const QString& text, QStringList& list);
QStringList SplitCaretList(const QString& text);
// The caret list's lines, each followed by "|" (how exclusion masks reach the archiver).
QString CaretListToBar(const QString& text);

void ReplaceChar(QString& text, QChar oldChar, QChar newChar);
void ReplaceText(QString& text, const QString& oldText, const QString& newText, bool ignoreCase);
int FindTextFrom(const QString& pattern, const QString& text, bool ignoreCase, int start);
int FindLastText(const QString& pattern, const QString& text, bool ignoreCase);

QString LowerCaseNordic(const QString& text);
QString UpperCaseNordic(const QString& text);

QString IntToStrPadded(int minimumDigits, qint64 value);
// "1.50 KB" style, with the locale's decimal separator.
QString FormatByteSize(qint64 bytes);

// Outside text (a file name from an archive, a server's reply) as it may
// stand inside one log line or message: every control character and line
// separator written out ("\\r", "\\n", "\\t", "\\x1B", "\\u2028"), so it can
// neither start a line of its own nor steer a terminal.
QString EscapeControlCharacters(const QString& text);

// A text kept on one line of a file and read back exactly: a backslash
// doubled, line breaks and tabs written as \n, \r and \t. The reverse also
// reads \s as a blank (desktop entries may write it) and leaves any other
// backslash pair as it stands, for a second level of quoting to read.
QString EscapeOneLine(const QString& text);
QString UnescapeOneLine(const QString& text);

// "*" and "?" may stand in either text, so two masks can be compared.
bool MatchWildcard(const QString& first, const QString& second, bool ignoreCase);

// Canonical form of a source line for the line comparison, and its hash.
QString NormalizeLine(const QString& line);
quint32 HashLine(const QString& line);

int RoundUpFloat(double value);
void SetBitValue(int& value, int bit, bool on, bool zeroBased);
bool GetBitValue(int value, int bit, bool zeroBased);
qint64 BinStrToInt(const QString& text);
QString IntToBinStr(qint64 value);
