/*
 * Reads whole text files into lines and writes lines back, with retries for files that are busy.
 * Reading goes from a size-capped fetch through decoding, which also fills a TextFormat, to
 * LineBounds, which finds the lines. WriteTextLines needs that TextFormat to restore the mark,
 * encoding and line break. LoadStringsRetry repeats this reading path but drops the format, and
 * SaveStringsRetry writes in the locale encoding instead. Both writers replace the file through
 * saveOnce.
 */
#include "textfiles.h"

#include "common/boundedread.h"
#include "platform/textencoding.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QThread>

namespace {

// With retry, loading looks at the clock only after this many failed attempts, so a cycle sleeps
// about 20 ms besides the time spent reading.
constexpr int kAttemptsPerCycle = 10;
constexpr int kPauseMs = 2;
// However long the caller is willing to wait, an unreadable file must not
// hold the program for longer than this.
constexpr qint64 kLongestWaitMs = 5000;

// Only the first break counts: "a\r\nb\n" gives CR LF, and WriteTextLines then ends every line
// that way.
QByteArray firstLineBreak(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            return "\n";
        if (text[i] == QLatin1Char('\r'))
            return i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? "\r\n" : "\r";
    }
    return "\n";
}

bool loadOnce(const QString& fileName, QStringList& list)
{
    TextFileLines text;
    const bool read = ReadTextLines(fileName, kMostStringsRead, text);
    // Moved even after a failed read, which leaves the caller's list empty rather than with its
    // earlier lines.
    list = std::move(text.lines);
    return read;
}

bool saveOnce(const QString& fileName, const QByteArray& data)
{
    // Written beside the target and renamed over it, so a reader on the
    // share sees the old text or the new, never half of one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // After a short write the target must stay as it was, so the temporary file is dropped and
    // commit is not reached.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString decodeText(const QByteArray& data, TextFormat& format)
{
    // Reset so that nothing from an earlier file survives, above all a mark that would later be
    // written back.
    format = TextFormat();
    const DetectedEncoding detected = DetectTextEncoding(data);
    if (detected.marked) {
        format.marked = detected.encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE
            : detected.encoding == TextEncoding::Utf16BE           ? QStringConverter::Utf16BE
                                                                   : QStringConverter::Utf8;
    }
    format.windows1252 = detected.encoding == TextEncoding::Windows1252;
    QString text = DecodeText(QByteArrayView(data).sliced(detected.markLength), detected.encoding);
    // Searched in the decoded text, so the same test works for UTF-16, where a line break takes
    // two bytes.
    format.lineBreak = firstLineBreak(text);
    return text;
}

void splitLines(const QString& whole, QStringList& lines)
{
    const QVector<qsizetype> bounds = LineBounds(whole);
    // The bounds come in pairs, so half their number is the line count.
    lines.reserve(bounds.size() / 2);
    for (qsizetype i = 0; i < bounds.size(); i += 2)
        lines.append(whole.mid(bounds[i], bounds[i + 1] - bounds[i]));
}

} // namespace

TextEncoding EncodingOf(const TextFormat& format)
{
    if (format.marked == QStringConverter::Utf16LE)
        return TextEncoding::Utf16LE;
    if (format.marked == QStringConverter::Utf16BE)
        return TextEncoding::Utf16BE;
    // A mark outranks the Windows-1252 flag; a file marked as UTF-8 ends up here too.
    return !format.marked && format.windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8;
}

bool ReadTextFile(const QString& fileName, qint64 cap, QString& text, TextFormat& format, QString* error)
{
    text.clear();
    format = TextFormat();
    const BoundedRead read = readBounded(fileName, cap);
    if (!read.ok()) {
        if (error)
            *error = read.reason;
        return false;
    }
    text = decodeText(read.data, format);
    return true;
}

QVector<qsizetype> LineBounds(const QString& text)
{
    QVector<qsizetype> bounds;
    // Growing a list of many lines step by step moves it again and again.
    bounds.reserve(2 * (text.count(QLatin1Char('\n')) + 1));
    const QChar* data = text.constData();
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        // The end excludes the break: "a\r\nb" gives [0, 1, 3, 4], and "a\n\n" gives [0, 1, 2, 2],
        // the second line being empty.
        bounds << from << i;
        // Steps over the LF of a CR LF pair, which would otherwise end an extra empty line.
        if (c == u'\r' && i + 1 < n && data[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    // True only when text follows the last break, so an empty text has no lines.
    if (from < n)
        bounds << from << n;
    return bounds;
}

bool ReadTextLines(const QString& fileName, qint64 cap, TextFileLines& text, QString* error)
{
    text = TextFileLines();
    QString whole;
    if (!ReadTextFile(fileName, cap, whole, text.format, error))
        return false;
    splitLines(whole, text.lines);
    return true;
}

TextFileLines DecodeTextLines(const QByteArray& data)
{
    TextFileLines text;
    splitLines(decodeText(data, text.format), text.lines);
    return text;
}

bool WriteTextLines(const QString& fileName, const TextFileLines& text, QString* error)
{
    const TextFormat& format = text.format;
    const QString lineBreak = QString::fromLatin1(format.lineBreak);
    QString whole;
    for (const QString& line : text.lines)
        whole += line + lineBreak;
    QByteArray data;
    // Encoding comes before any file access, so a refused character leaves the existing file
    // untouched.
    if (!EncodeText(whole, EncodingOf(format), data)) {
        if (error)
            *error =
                QStringLiteral("The text holds characters that Windows-1252, the file's encoding, has no bytes for.");
        return false;
    }
    // EncodeText gives the body alone, so the mark is put in front here.
    if (format.marked) {
        static const QByteArray marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
        const TextEncoding encoding = EncodingOf(format);
        data.prepend(marks[encoding == TextEncoding::Utf16LE ? 1 : encoding == TextEncoding::Utf16BE ? 2 : 0]);
    }
    return saveOnce(fileName, data);
}

bool LoadStringsRetry(const QString& fileName, QStringList& list, bool retry, int timeoutMs)
{
    // A missing file fails at once, without waiting and without touching the list.
    if (!QFileInfo::exists(fileName))
        return false;
    QElapsedTimer clock;
    clock.start();
    // At least one attempt is made whatever the timeout. Without retry the loop still repeats
    // until the time is up, but checks the clock after each attempt.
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
        // Applies to larger timeouts too: 60000 still ends soon after 5000 ms. A file that has
        // vanished ends the wait early.
        if (waited > kLongestWaitMs || !QFileInfo::exists(fileName))
            return false;
        // With retry the inner loop has already paused; without it this keeps the loop from
        // spinning.
        if (!retry)
            QThread::msleep(kPauseMs);
    }
}

QByteArray EncodeStringsAsSaved(const QStringList& list)
{
    QStringEncoder encode(LocaleTextEncoding());
    QByteArray data;
    for (const QString& line : list) {
        data += encode(line);
        data += "\r\n";
    }
    return data;
}

bool SaveStringsRetry(const QString& fileName, const QStringList& list, bool retry)
{
    // Encoded once, so each attempt writes the same bytes. An empty list gives an empty file.
    const QByteArray data = EncodeStringsAsSaved(list);
    const int attempts = retry ? kAttemptsPerCycle : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Pausing before a repeat avoids a useless wait after the last failure: ten attempts have
        // nine pauses.
        if (attempt > 0)
            QThread::msleep(kPauseMs);
        if (saveOnce(fileName, data))
            return true;
    }
    return false;
}
