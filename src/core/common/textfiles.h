#pragma once

// Loading and saving whole text files that another program may hold busy
// for a moment (side files on a shared drive).

#include "common/textdecoding.h"

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QVector>

#include <optional>

// Texts loaded this way are shown in a memo or a window; a larger file is
// refused rather than read.
constexpr qint64 kMostStringsRead = qint64(16) << 20;

// A negative timeout sets no bound of its own; the wait still ends after
// a few seconds so an unreadable file cannot hang the program.
bool LoadStringsRetry(const QString& fileName, QStringList& list, bool retry, int timeoutMs);
// Lines ended by CR LF in the locale encoding; up to 10 attempts 2 ms apart with retry.
bool SaveStringsRetry(const QString& fileName, const QStringList& list, bool retry);
// The bytes SaveStringsRetry writes, for a file written elsewhere (on a store).
QByteArray EncodeStringsAsSaved(const QStringList& list);

// How a text file was stored (textdecoding.h): a byte-order mark names
// UTF-8 or UTF-16, otherwise the text is UTF-8 or, when its bytes are not
// valid UTF-8, Windows-1252.
struct TextFormat
{
    std::optional<QStringConverter::Encoding> marked; // set when a byte-order mark named the encoding
    bool windows1252 = false;                         // unmarked bytes that were not UTF-8
    QByteArray lineBreak = "\n";                      // the file's first line break, LF when it has none
};

TextEncoding EncodingOf(const TextFormat& format);

// The whole text of a file of at most `cap` bytes, decoded. One attempt;
// `error` receives the reason on failure.
bool ReadTextFile(const QString& fileName, qint64 cap, QString& text, TextFormat& format, QString* error = nullptr);

// Where each line of `text` starts and ends: [start0, end0, start1, end1, ...].
// Any of CR LF, LF and CR ends a line; a final line break adds no empty line.
QVector<qsizetype> LineBounds(const QString& text);

struct TextFileLines
{
    QStringList lines;
    TextFormat format;
};

bool ReadTextLines(const QString& fileName, qint64 cap, TextFileLines& text, QString* error = nullptr);
// The lines of a file's bytes read already (through readBounded, say).
TextFileLines DecodeTextLines(const QByteArray& data);
// Writes the lines back the way they were read (mark, encoding, line break),
// each line followed by the line break; replaces the file in one step.
// False, writing nothing, when a line holds a character the file's encoding
// has no bytes for (`error` says so).
bool WriteTextLines(const QString& fileName, const TextFileLines& text, QString* error = nullptr);
