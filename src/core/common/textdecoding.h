#pragma once

// How the bytes of a text file become text, and back. A byte-order mark
// names UTF-8 or UTF-16; without one the bytes are UTF-8 when they are valid
// UTF-8 and Windows-1252 otherwise (the rule project files follow). Either
// way no byte is dropped and two different files never read as the same
// text: bytes that break a marked UTF-8 file travel as utf8bytes.h says,
// and the five bytes Windows-1252 leaves unassigned stand for the control
// characters of the same number.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class TextEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };

struct DetectedEncoding
{
    TextEncoding encoding = TextEncoding::Utf8;
    bool marked = false;
    int markLength = 0; // bytes of the mark at the start
};

DetectedEncoding DetectTextEncoding(QByteArrayView data);

// The text of `body` (the data after its mark).
QString DecodeText(QByteArrayView body, TextEncoding encoding);
// False when the text holds a character the encoding has no bytes for.
bool EncodeText(const QString& text, TextEncoding encoding, QByteArray& out);

// The text of `body` as UTF-8, for comparing texts of different encodings
// byte by byte: raw bytes stay as they are, lone UTF-16 surrogates take the
// three bytes UTF-8 would give them. Empty when `body` is already UTF-8 and
// can be used as it is.
QByteArray ComparableUtf8(QByteArrayView body, TextEncoding encoding);

// The first byte that is not ASCII, or the size: most source files have none.
qsizetype FirstNonAscii(const char* data, qsizetype size);
