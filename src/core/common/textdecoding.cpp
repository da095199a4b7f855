/*
 * Turns the bytes of a text file into UTF-16 text and back. DetectTextEncoding picks the encoding
 * from the leading bytes and, failing a mark, from the validity of the whole content. The caller
 * cuts off the mark and passes the rest to DecodeText or ComparableUtf8; EncodeText goes the other
 * way and writes no mark. UTF-8 is left to the utf8bytes.h routines, while the other encodings are
 * handled here. The functions share only the constant Windows-1252 table.
 */
#include "common/textdecoding.h"

#include "common/utf8bytes.h"

#include <cstring>

namespace {

// Windows-1252 from 0x80 to 0x9F; the unassigned bytes keep their number.
// clang-format off
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

char16_t windows1252(unsigned char byte)
{
    // Outside 0x80 to 0x9F the byte value is the code unit: 0xE9 gives U+00E9, while 0x80 goes
    // through the table and gives U+20AC.
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

// Reverse of windows1252; `byte` is written only on success.
bool windows1252Byte(char16_t c, char& byte)
{
    // U+0080 to U+009F must not take this shortcut: U+0081 is found in the table at index 1, but
    // U+0085 is not there and has no byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = char(c);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == c) {
            byte = char(0x80 + i);
            return true;
        }
    }
    return false;
}

// UTF-16 code units as read; an odd last byte comes through as a raw byte.
QString decodeUtf16(QByteArrayView body, bool littleEndian)
{
    QString text;
    const qsizetype units = body.size() / 2;
    // An odd size gets one unit more: 5 bytes make 2 whole units and 1 for the last byte.
    text.resize(units + (body.size() % 2));
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char lo = p[2 * i + (littleEndian ? 0 : 1)];
        const unsigned char hi = p[2 * i + (littleEndian ? 1 : 0)];
        out[i] = char16_t(lo | (hi << 8));
    }
    // The leftover byte becomes a low surrogate, so 0x41 is kept as U+DC41 and not mistaken for
    // the letter A.
    if (body.size() % 2 != 0)
        out[units] = char16_t(0xDC00 | p[body.size() - 1]);
    return text;
}

// Surrogates are not refused: U+D800 becomes ED A0 80, which ComparableUtf8 relies on for lone
// ones. An ordinary case is U+20AC, giving E2 82 AC.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

qsizetype FirstNonAscii(const char* data, qsizetype size)
{
    qsizetype i = 0;
    // Eight bytes at a time while none has its high bit set.
    for (; i + 8 <= size; i += 8) {
        // Copied because data + i need not be aligned for a 64-bit read. The mask treats all eight
        // bytes alike, so the machine's byte order does not matter.
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if ((word & 0x8080808080808080ull) != 0)
            break;
    }
    // Finds the exact byte inside the word that stopped the loop above, and covers the last bytes
    // when fewer than eight remain.
    for (; i < size; ++i) {
        if ((static_cast<unsigned char>(data[i]) & 0x80) != 0)
            return i;
    }
    return size;
}

DetectedEncoding DetectTextEncoding(QByteArrayView data)
{
    DetectedEncoding detected;
    if (data.startsWith("\xEF\xBB\xBF")) {
        detected = {TextEncoding::Utf8, true, 3};
    } else if (data.startsWith("\xFF\xFE")) {
        detected = {TextEncoding::Utf16LE, true, 2};
    } else if (data.startsWith("\xFE\xFF")) {
        detected = {TextEncoding::Utf16BE, true, 2};
    } else {
        // An ASCII prefix is valid UTF-8 and ends on a character boundary, so checking can start
        // at the first other byte. Empty data counts as UTF-8.
        const qsizetype ascii = FirstNonAscii(data.data(), data.size());
        const bool utf8 = ascii == data.size() || IsValidUtf8(data.data() + ascii, data.size() - ascii);
        detected.encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    }
    return detected;
}

QString DecodeText(QByteArrayView body, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return DecodeUtf8Bytes(body);
    case TextEncoding::Utf16LE: return decodeUtf16(body, true);
    case TextEncoding::Utf16BE: return decodeUtf16(body, false);
    case TextEncoding::Windows1252: break;
    }
    QString text;
    // Each byte becomes exactly one code unit, so the text is sized once and filled by index.
    text.resize(body.size());
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < body.size(); ++i)
        out[i] = windows1252(static_cast<unsigned char>(body[i]));
    return text;
}

bool EncodeText(const QString& text, TextEncoding encoding, QByteArray& out)
{
    // Cleared first, so no earlier content is left in front of the new bytes.
    out.clear();
    switch (encoding) {
    case TextEncoding::Utf8: out = EncodeUtf8Bytes(text); return true;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool little = encoding == TextEncoding::Utf16LE;
        out.reserve(text.size() * 2);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Units are written one by one without checking surrogate pairs; U+20AC becomes AC 20
            // in little-endian order and 20 AC in big-endian.
            out.append(char(little ? (u & 0xFF) : (u >> 8)));
            out.append(char(little ? (u >> 8) : (u & 0xFF)));
        }
        return true;
    }
    case TextEncoding::Windows1252: break;
    }
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // One unit must fit one byte. A character outside the BMP fails at its first surrogate,
        // and the partial output is then discarded.
        if (!windows1252Byte(text[i].unicode(), out[i])) {
            out.clear();
            return false;
        }
    }
    return true;
}

QByteArray ComparableUtf8(QByteArrayView body, TextEncoding encoding)
{
    QByteArray out;
    switch (encoding) {
    case TextEncoding::Utf8: return out;
    case TextEncoding::Windows1252:
        // Only an estimate: bytes from 0x80 up take two or three bytes in UTF-8, and append grows
        // the buffer when needed.
        out.reserve(body.size() + body.size() / 8);
        for (const char byte : body)
            appendUtf8(out, windows1252(static_cast<unsigned char>(byte)));
        return out;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: break;
    }
    const QString text = DecodeText(body, encoding);
    out.reserve(text.size() * 3 / 2);
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = p[i];
        // A valid pair is joined and its second half skipped: D83D DE00 becomes U+1F600, written
        // as four bytes. A surrogate without a partner goes on alone.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(p[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
        appendUtf8(out, c);
    }
    return out;
}
