/*
 * Turns a file's bytes into one buffer plus a table of line starts, so a line costs four bytes
 * until it is asked for. setData picks the encoding, settles which buffer is kept and then splits
 * it. Until it succeeds, or after it returns false, the object counts zero lines.
 */
#include "inspect/comparedtext.h"

#include "common/utf8bytes.h"

#include <algorithm>
#include <cstring>

bool LooksBinary(QByteArrayView head)
{
    // UTF-16 stores plain letters with a zero byte beside them, so its mark has to be checked
    // before the search for NUL.
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return false;
    return head.first(qMin(head.size(), kBinaryProbeBytes)).contains('\0');
}

bool ComparedText::setData(QByteArray data, qsizetype mostLines)
{
    m_starts.clear();
    const DetectedEncoding detected = DetectTextEncoding(data);
    m_encoding = detected.encoding;
    QByteArray comparable = ComparableUtf8(QByteArrayView(data).sliced(detected.markLength), detected.encoding);
    // An empty conversion result keeps the original bytes, and m_offset then skips the mark
    // instead of copying the data without it.
    if (comparable.isEmpty()) {
        m_data = std::move(data);
        m_offset = detected.markLength;
    } else {
        m_data = std::move(comparable);
        m_offset = 0;
    }
    const char* text = m_data.constData() + m_offset;
    const qsizetype size = m_data.size() - m_offset;
    // One extra entry is for a last line without a line feed, one for the closing offset: "a\nb"
    // gives 0, 2, 3.
    m_starts.reserve(size_t(std::count(text, text + size, '\n')) + 2);
    // Line feeds are found quickly; carriage returns, rare in most files,
    // are looked for before each of them.
    qsizetype from = 0;
    qsizetype feed = -1;
    while (from < size) {
        if (qsizetype(m_starts.size()) >= mostLines) {
            m_starts = std::vector<quint32>();
            return false;
        }
        m_starts.push_back(quint32(from));
        // The found line feed stays valid until `from` passes it, so a line with many carriage
        // returns is not scanned again for each. "a\rb\r\nc" gives the starts 0, 2, 5 and the end
        // 6.
        if (feed < from) {
            const void* found = std::memchr(text + from, '\n', size_t(size - from));
            feed = found ? static_cast<const char*>(found) - text : size;
        }
        const void* found = std::memchr(text + from, '\r', size_t(feed - from));
        const qsizetype ret = found ? static_cast<const char*>(found) - text : -1;
        // A carriage return ends a line by itself unless a line feed follows it.
        if (ret >= 0 && !(ret == feed - 1 && feed < size))
            from = ret + 1;
        else
            from = feed + 1;
    }
    // bytes() takes a line's end from the next entry and size() is the entry count less one, so
    // this closing offset is needed even for empty text, where it alone means zero lines.
    m_starts.push_back(quint32(size));
    m_starts.shrink_to_fit();
    return true;
}

QString ComparedText::line(qsizetype line) const
{
    return DecodeUtf8Bytes(bytes(line));
}
