#pragma once

// The line rules of the program's INI files, shared by the document
// (inifile.h) and the one-pass reader (iniscanner.h), so both read a file
// alike: where lines end, what a section header, a key and a value are.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace IniSyntax {

// The line starting at `pos` ends before the returned index; `next` is where
// the following line begins. CR LF, LF and a lone CR each end a line.
template <typename Char>
qsizetype lineEnd(const Char* chars, qsizetype length, qsizetype pos, qsizetype& next)
{
    qsizetype end = pos;
    while (end < length && chars[end] != Char('\n') && chars[end] != Char('\r'))
        ++end;
    next = end + 1;
    if (end + 1 < length && chars[end] == Char('\r') && chars[end + 1] == Char('\n'))
        ++next;
    return end;
}

bool isBlank(QStringView line);
// The name of the section a header line opens ("[name]", trimmed), or a
// null view when the line is no header.
QStringView sectionName(QStringView line);
// Where a key line's key lies (trimmed) and where its value starts, just
// after the first "="; false for a line without "=".
bool splitKey(QStringView line, qsizetype& keyBegin, qsizetype& keyLength, qsizetype& valueStart);
// The value as a reader gets it: without outer blanks and one pair of
// enclosing double quotes, cut to `maxLength` characters.
QString value(QStringView raw, qsizetype maxLength);

// A hash of a key without regard to case, so that a key compared with
// another needs the full comparison only when their hashes agree.
quint32 keyHash(QStringView key);

// How a file's bytes are text: a byte-order mark names UTF-8 or UTF-16;
// without one, UTF-8 when every byte fits, else the Windows code page that
// older copies wrote (read as UTF-8 its bytes would turn into replacement
// characters, and the next save would store those for good).
enum class Encoding { Utf8, Utf8Marked, Utf16LE, Utf16BE, Windows1252 };
Encoding encodingOf(const QByteArray& data);
// The length of the byte-order mark of that encoding.
qsizetype markLength(Encoding encoding);

} // namespace IniSyntax
