#pragma once

// The one way this program reads a whole file into memory. Every reader
// names the most it will take, so a file that grew by mistake (or on
// purpose) is refused with a reason instead of filling the memory, and a
// pipe or a device is refused before anything waits on it.

#include <QByteArray>
#include <QString>

struct BoundedRead
{
    enum class Failure { None, Missing, NotRegular, TooLarge, System };

    QByteArray data;
    Failure failure = Failure::None;
    // Why it failed, to follow "Cannot read <file>: ": "it is not a regular
    // file", "it is larger than 32.00 MB, the most this program reads
    // there", or the system's own words.
    QString reason;

    bool ok() const { return failure == Failure::None; }
};

// Reads all of `path` when it is a regular file of at most `cap` bytes; a
// file that grows past `cap` while it is read is refused as well.
BoundedRead readBounded(const QString& path, qint64 cap);
