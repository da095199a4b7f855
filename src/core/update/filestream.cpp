/*
 * A QFile that counts and times its transfers. readData and writeData move the bytes and pass the
 * amount to afterTransfer, which sleeps if the rate limit was outrun, reports progress and lets a
 * handler abort. A stream built with the second constructor has no file: m_supplied steers seek,
 * size, atEnd and close past QFile, and a subclass's readSource must deliver the bytes.
 */
#include "filestream.h"

#include <QRandomGenerator>
#include <QThread>

TOrb_filestream::TOrb_filestream(const QString& fileName, QIODevice::OpenMode flags, quint32 limitBaudrate,
                                 qint64 forceFileSize, QString* uniqueId)
    : QFile(fileName)
    , m_uniqueId(QString::number(QRandomGenerator::global()->bounded(2147483647)))
    , m_limitBaudrate(limitBaudrate)
{
    if (uniqueId)
        *uniqueId = m_uniqueId;
    m_started.start();
    open(flags | QIODevice::Unbuffered);
    m_fileSize = forceFileSize >= 0 ? forceFileSize : QFile::size();
}

TOrb_filestream::TOrb_filestream(const QString& name, qint64 size, quint32 limitBaudrate)
    : QFile(name)
    , m_uniqueId(QString::number(QRandomGenerator::global()->bounded(2147483647)))
    , m_limitBaudrate(limitBaudrate)
    , m_fileSize(qMax<qint64>(0, size))
    , m_supplied(true)
{
    m_started.start();
    // Calling the base class only sets the open mode, so no file of that name is opened on disk.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TOrb_filestream::~TOrb_filestream()
{
    // Runs before close, because a closed device no longer has a position to report.
    if (OnDestroy)
        OnDestroy(fileName(), isOpen() ? pos() : 0, size(), m_bytesRead, m_bytesWritten,
                  double(m_started.nsecsElapsed()) / 1e6, m_uniqueId);
    close();
}

// Without a file the file device's own calls have nothing to work on.
bool TOrb_filestream::isSequential() const
{
    return !m_supplied && QFile::isSequential();
}

bool TOrb_filestream::seek(qint64 position)
{
    if (!m_supplied)
        return QFile::seek(position);
    if (!isOpen() || position != pos()) {
        setErrorString(QStringLiteral("\"%1\" cannot be read again from another position.").arg(fileName()));
        return false;
    }
    return QIODevice::seek(position);
}

qint64 TOrb_filestream::size() const
{
    return m_supplied ? m_fileSize : QFile::size();
}

bool TOrb_filestream::atEnd() const
{
    return m_supplied ? !isOpen() || pos() >= m_fileSize : QFile::atEnd();
}

void TOrb_filestream::close()
{
    if (m_supplied)
        QIODevice::close();
    else
        QFile::close();
}

qint64 TOrb_filestream::readSource(char* data, qint64 maxSize)
{
    return m_supplied ? -1 : QFile::readData(data, maxSize);
}

qint64 TOrb_filestream::readData(char* data, qint64 maxSize)
{
    QElapsedTimer call;
    call.start();
    const qint64 n = readSource(data, maxSize);
    if (n < 0)
        return n;
    m_bytesRead += n;
    // The bytes of an aborted read stay in the count although the caller gets -1.
    if (!afterTransfer(n, call.elapsed(), m_bytesRead)) {
        setErrorString(QStringLiteral("TOrb_filestream: Read aborted."));
        return -1;
    }
    return n;
}

qint64 TOrb_filestream::writeData(const char* data, qint64 maxSize)
{
    QElapsedTimer call;
    call.start();
    const qint64 n = QFile::writeData(data, maxSize);
    if (n < 0)
        return n;
    m_bytesWritten += n;
    if (!afterTransfer(n, call.elapsed(), m_bytesWritten)) {
        setErrorString(QStringLiteral("TOrb_filestream: Write aborted."));
        return -1;
    }
    return n;
}

bool TOrb_filestream::afterTransfer(qint64 transferred, qint64 elapsedMs, qint64 position)
{
    if (transferred > 0 && m_limitBaudrate > 0) {
        // The limit works as bytes per second. At 10000, a transfer of 50000 bytes is allowed 5000
        // ms; if it took 1200, pause gets the other 3800.
        const qint64 budget = transferred * 1000 / m_limitBaudrate;
        if (budget > elapsedMs)
            pause(budget - elapsedMs);
    }
    // The position is the total moved in this direction, not the offset in the file, so a seek
    // does not alter it.
    if (OnProgress)
        OnProgress(fileName(), position, m_fileSize, m_uniqueId);
    bool abort = false;
    if (OnProgressAbort)
        OnProgressAbort(fileName(), position, m_fileSize, m_uniqueId, abort);
    return !abort;
}

void TOrb_filestream::pause(qint64 milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}
