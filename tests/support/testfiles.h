#pragma once

// The file chores every test shares. Writing creates missing folders and
// reports any failure; reading a file that is not there gives a text no
// real content has, so comparing it with an expected (even empty) content
// fails instead of passing by accident.

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Writes `data` to `path` (replacing it), creating missing folders; with
// `modified` valid the file gets that modification time.
bool writeFile(const QString& path, const QByteArray& data, const QDateTime& modified = QDateTime());
bool appendFile(const QString& path, const QByteArray& data);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString& path);
bool setModified(const QString& path, const QDateTime& modified);
// `size` bytes that do not compress, the same for the same seed.
QByteArray NoiseBytes(qsizetype size, quint32 seed);
// Flips one byte of a ZIP entry's stored data, `at` (0 to 1) of the way
// into it, found by its name in its local header; false when it is not there.
bool damageZipEntry(const QString& archive, const QByteArray& entry, double at);
