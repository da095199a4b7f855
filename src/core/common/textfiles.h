#pragma once

// Loading and saving whole text files that another program may hold busy
// for a moment (side files on a shared drive).

#include <QString>
#include <QStringList>

// A negative timeout sets no bound of its own; the wait still ends after
// a few seconds so an unreadable file cannot hang the program.
bool LoadStringsRetry(const QString& fileName, QStringList& list, bool retry, int timeoutMs);
// Lines ended by CR LF in the locale encoding; up to 10 attempts 2 ms apart with retry.
bool SaveStringsRetry(const QString& fileName, const QStringList& list, bool retry);
