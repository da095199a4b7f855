#include "textfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

namespace {

constexpr int kAttemptsPerCycle = 10;
constexpr int kPauseMs = 2;
// However long the caller is willing to wait, an unreadable file must not
// hold the program for longer than this.
constexpr qint64 kLongestWaitMs = 5000;

// Any of CR LF, LF and CR ends a line; a final line break adds no empty line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(from, i - from));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    if (from < n)
        lines.append(text.mid(from));
    return lines;
}

bool loadOnce(const QString& fileName, QStringList& list, TextEncoding* encoding = nullptr)
{
    list.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // A byte-order mark names the encoding; without one the text is the locale's.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(data);
    QStringDecoder decode(marked.value_or(QStringConverter::System));
    list = splitLines(decode(data));
    if (encoding)
        *encoding = {marked.value_or(QStringConverter::System), marked.has_value()};
    return true;
}

QByteArray encodeLines(const QStringList& list, const TextEncoding& encoding)
{
    QStringEncoder encode(encoding.encoding,
                          encoding.byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    QString text;
    for (const QString& line : list)
        text += line + QStringLiteral("\r\n");
    return encode(text);
}

bool saveOnce(const QString& fileName, const QByteArray& data)
{
    // Written beside the target and renamed over it, so a reader on the
    // share sees the old text or the new, never half of one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

bool LoadStringsRetry(const QString& fileName, QStringList& list, bool retry, int timeoutMs)
{
    if (!QFileInfo::exists(fileName))
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        for (int attempt = 0; attempt < kAttemptsPerCycle; ++attempt) {
            if (loadOnce(fileName, list))
                return true;
            if (!retry)
                break;
            QThread::msleep(kPauseMs);
        }
        const qint64 waited = clock.elapsed();
        if (timeoutMs >= 0 && waited > timeoutMs)
            return false;
        if (waited > kLongestWaitMs || !QFileInfo::exists(fileName))
            return false;
        if (!retry)
            QThread::msleep(kPauseMs);
    }
}

bool SaveStringsRetry(const QString& fileName, const QStringList& list, bool retry)
{
    const QByteArray data = encodeLines(list, TextEncoding());
    const int attempts = retry ? kAttemptsPerCycle : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(kPauseMs);
        if (saveOnce(fileName, data))
            return true;
    }
    return false;
}

bool LoadTextLines(const QString& fileName, QStringList& list, TextEncoding* encoding)
{
    return loadOnce(fileName, list, encoding);
}

bool SaveTextLines(const QString& fileName, const QStringList& list, const TextEncoding& encoding)
{
    return saveOnce(fileName, encodeLines(list, encoding));
}
