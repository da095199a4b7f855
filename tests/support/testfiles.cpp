/*
 * File helpers for tests: both writers go through put(), which creates the parent folder, and
 * damageZipEntry() reads an archive whole, changes one byte in memory and writes it back.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

bool put(const QString& path, const QByteArray& data, QIODevice::OpenMode mode)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // write() may only fill a buffer, so flush() is needed for a full disk to show up as failure.
    return file.open(mode) && file.write(data) == data.size() && file.flush();
}

} // namespace

bool writeFile(const QString& path, const QByteArray& data, const QDateTime& modified)
{
    if (!put(path, data, QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return !modified.isValid() || setModified(path, modified);
}

bool appendFile(const QString& path, const QByteArray& data)
{
    return put(path, data, QIODevice::WriteOnly | QIODevice::Append);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

bool setModified(const QString& path, const QDateTime& modified)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray NoiseBytes(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    return data;
}

bool damageZipEntry(const QString& archive, const QByteArray& entry, double at)
{
    QByteArray bytes = readFile(archive);
    const qsizetype name = bytes.indexOf(entry);
    // A local header has 30 fixed bytes before the name and starts with this mark; the first match
    // of the name must be that one.
    if (name < 30 || bytes.mid(name - 30, 4) != "PK\x03\x04")
        return false;
    const auto le = [&bytes](qsizetype at, int length) {
        quint32 value = 0;
        for (int k = length - 1; k >= 0; --k)
            value = value << 8 | quint8(bytes.at(at + k));
        return value;
    };
    // Counted back from the name: compressed size, name length, extra field length. With the name
    // at 30, 5 bytes long, no extra field and 100 stored bytes, data starts at 35 and `at` 0.5
    // hits byte 85.
    const quint32 stored = le(name - 12, 4);
    const qsizetype data = name + qsizetype(le(name - 4, 2)) + qsizetype(le(name - 2, 2));
    const qsizetype target = data + qsizetype(stored * at);
    if (stored == 0 || target >= bytes.size())
        return false;
    // XOR with a nonzero value is sure to change the byte, and the length stays the same, so the
    // offsets in the archive still fit.
    bytes[target] = char(bytes[target] ^ 0x55);
    return writeFile(archive, bytes);
}
