#pragma once

#include <QElapsedTimer>
#include <QFile>

#include <functional>

// A file that reports progress after every read and write, can hold the
// transfer to a maximum rate, and reports a summary when destroyed. Uploads
// read through it and downloads write through it, so one progress path serves
// both. The device is opened unbuffered: every read or write of the caller is
// one event, and the position the events report is what really moved.
class TOrb_filestream : public QFile
{
public:
    using ProgressEvent =
        std::function<void(const QString& fileName, qint64 position, qint64 size, const QString& uniqueId)>;
    using ProgressAbortEvent = std::function<void(const QString& fileName, qint64 position, qint64 size,
                                                  const QString& uniqueId, bool& abort)>;
    using DestroyEvent = std::function<void(const QString& fileName, qint64 position, qint64 size, qint64 bytesRead,
                                            qint64 bytesWritten, double milliseconds, const QString& uniqueId)>;

    // Opens `fileName` with `flags`; isOpen() and errorString() tell whether it
    // worked. A `forceFileSize` of 0 or more is the size the events report,
    // a negative one means the file's real size.
    TOrb_filestream(const QString& fileName, QIODevice::OpenMode flags, quint32 limitBaudrate, qint64 forceFileSize,
                    QString* uniqueId = nullptr);
    ~TOrb_filestream() override;

    bool isSequential() const override;
    bool seek(qint64 position) override;
    qint64 size() const override;
    bool atEnd() const override;
    void close() override;

    QString uniqueId() const { return m_uniqueId; }
    quint32 limitBaudrate() const { return m_limitBaudrate; }
    qint64 bytesRead() const { return m_bytesRead; }
    qint64 bytesWritten() const { return m_bytesWritten; }
    qint64 nominalSize() const { return m_fileSize; }

    ProgressEvent OnProgress;
    ProgressAbortEvent OnProgressAbort;
    DestroyEvent OnDestroy;

protected:
    // A read-only stream of `size` bytes that a subclass supplies through
    // readSource() rather than a file, named `name` in the events. It goes
    // forward only: a seek elsewhere than the current position fails.
    TOrb_filestream(const QString& name, qint64 size, quint32 limitBaudrate);
    // Where reads take their bytes: the file, unless a subclass supplies them.
    virtual qint64 readSource(char* data, qint64 maxSize);

    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;
    // Holds the transfer back to the rate limit; tests record the calls.
    virtual void pause(qint64 milliseconds);

private:
    // Returns false when a handler asked to abort.
    bool afterTransfer(qint64 transferred, qint64 elapsedMs, qint64 position);

    QString m_uniqueId;
    quint32 m_limitBaudrate = 0;
    QElapsedTimer m_started;
    qint64 m_bytesRead = 0;
    qint64 m_fileSize = 0;
    qint64 m_bytesWritten = 0;
    bool m_supplied = false; // no file behind it
};
