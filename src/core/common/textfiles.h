#pragma once

// Loading and saving whole text files that another program may hold busy
// for a moment (side files on a shared drive).

#include <QString>
#include <QStringConverter>
#include <QStringList>

// How a text file was written: the encoding its byte-order mark names, or
// the locale's without one.
struct TextEncoding
{
    QStringConverter::Encoding encoding = QStringConverter::System;
    bool byteOrderMark = false;
};

// A negative timeout sets no bound of its own; the wait still ends after
// a few seconds so an unreadable file cannot hang the program.
bool LoadStringsRetry(const QString& fileName, QStringList& list, bool retry, int timeoutMs);
// Lines ended by CR LF in the locale encoding; up to 10 attempts 2 ms apart with retry.
bool SaveStringsRetry(const QString& fileName, const QStringList& list, bool retry);

// Once, without retrying: the lines and the encoding they were read in.
bool LoadTextLines(const QString& fileName, QStringList& list, TextEncoding* encoding = nullptr);
// Lines ended by CR LF in the given encoding (with its byte-order mark when it had one).
bool SaveTextLines(const QString& fileName, const QStringList& list, const TextEncoding& encoding = TextEncoding());
