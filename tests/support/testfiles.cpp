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
