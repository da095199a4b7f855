#pragma once

// Bytes meant to be UTF-8 that need not be: file names on Linux, entry
// names in archives. A byte that is not part of valid UTF-8 travels inside
// a QString as one code unit U+DC80..U+DCFF and comes back out unchanged,
// so such a name can be kept, compared, shown and used to open its file.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

bool IsValidUtf8(const char* data, qsizetype size);
QString DecodeUtf8Bytes(QByteArrayView bytes);
QByteArray EncodeUtf8Bytes(const QString& text);
// True when the text holds bytes that were not valid UTF-8.
bool HasRawBytes(const QString& text);

// C0 and C1 control characters (line breaks, escape sequences) and DEL.
bool HasControlCharacters(const QString& text);

// The text with control characters and raw bytes written as \xNN, so that
// a name from an archive or a folder cannot steer a terminal or a log.
QString PrintableText(const QString& text);
