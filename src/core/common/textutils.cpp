#include "textutils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

QString JoinStrings(const QStringList& list, QChar separator)
{
    QString result;
    for (const QString& item : list) {
        result += item;
        result += separator;
    }
    return result;
}

void SplitStrings(const QString& text, QStringList& list, QChar separator)
{
    list.clear();
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
        list.append(text.mid(from, at - from));
        from = at + 1;
    }
}

QString JoinCaretList(const QStringList& list)
{
    return JoinStrings(list, QLatin1Char('^'));
}

void SplitCaretList(const QString& text, QStringList& list)
{
    // A caret list that was edited into several lines still reads back the same.
    QString flat = text;
    flat.remove(QLatin1Char('\r'));
    flat.remove(QLatin1Char('\n'));
    SplitStrings(flat, list, QLatin1Char('^'));
}

QStringList SplitCaretList(const QString& text)
{
    QStringList list;
    SplitCaretList(text, list);
    return list;
}

QString CaretListToBar(const QString& text)
{
    return JoinStrings(SplitCaretList(text), QLatin1Char('|'));
}

void ReplaceChar(QString& text, QChar oldChar, QChar newChar)
{
    text.replace(oldChar, newChar);
}

void ReplaceText(QString& text, const QString& oldText, const QString& newText, bool ignoreCase)
{
    if (oldText.isEmpty() || oldText == newText)
        return;
    text.replace(oldText, newText, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

int FindTextFrom(const QString& pattern, const QString& text, bool ignoreCase, int start)
{
    if (pattern.isEmpty() || start > text.size())
        return 0;
    const qsizetype from = start < 2 ? 0 : start - 1;
    const qsizetype at =
        ignoreCase ? LowerCaseNordic(text).indexOf(LowerCaseNordic(pattern), from) : text.indexOf(pattern, from);
    return at < 0 ? 0 : int(at + 1);
}

int FindLastText(const QString& pattern, const QString& text, bool ignoreCase)
{
    int last = 0;
    // Restarting one character after each hit lets overlapping occurrences count.
    for (int at = FindTextFrom(pattern, text, ignoreCase, 1); at > 0;
         at = FindTextFrom(pattern, text, ignoreCase, at + 1))
        last = at;
    return last;
}

namespace {

struct CasePair
{
    char16_t from;
    char16_t to;
};

// ASCII letters first..last move by `shift`; of the rest only the four
// Nordic letters change, as the pairs say.
QString mapNordicCase(const QString& text, char16_t first, char16_t last, int shift, const CasePair (&nordic)[4])
{
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= first && u <= last) {
            c = QChar(char16_t(u + shift));
            continue;
        }
        for (const CasePair& pair : nordic) {
            if (u == pair.from) {
                c = QChar(pair.to);
                break;
            }
        }
    }
    return result;
}

constexpr CasePair kNordicLower[4] = {
    {u'\u00C5', u'\u00E5'}, {u'\u00C4', u'\u00E4'}, {u'\u00D6', u'\u00F6'}, {u'\u00DC', u'\u00FC'}};
constexpr CasePair kNordicUpper[4] = {
    {u'\u00E5', u'\u00C5'}, {u'\u00E4', u'\u00C4'}, {u'\u00F6', u'\u00D6'}, {u'\u00FC', u'\u00DC'}};

} // namespace

QString LowerCaseNordic(const QString& text)
{
    return mapNordicCase(text, u'A', u'Z', 32, kNordicLower);
}

QString UpperCaseNordic(const QString& text)
{
    return mapNordicCase(text, u'a', u'z', -32, kNordicUpper);
}

QString IntToStrPadded(int minimumDigits, qint64 value)
{
    // Built from the magnitude so the lowest 64-bit value keeps its digits.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    if (minimumDigits > digits.size())
        digits = QString(minimumDigits - digits.size(), QLatin1Char('0')) + digits;
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString FormatByteSize(qint64 bytes)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = 1048576;
    constexpr qint64 GB = 1073741824;
    // "%.2f" never groups digits; only the decimal separator is the user's.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    if (bytes >= GB)
        return locale.toString(double(bytes) / GB, 'f', 2) + QStringLiteral(" GB");
    if (bytes >= MB)
        return locale.toString(double(bytes) / MB, 'f', 2) + QStringLiteral(" MB");
    if (bytes >= KB)
        return locale.toString(double(bytes) / KB, 'f', 2) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" Byte(s)");
}

bool MatchWildcard(const QString& first, const QString& second, bool ignoreCase)
{
    // The matcher is defined as a scan that, at a "*", retries the rest from
    // every later position. Its outcome from positions (i, j) depends only on
    // i and j, so it is computed here bottom-up over all (i, j), keeping
    // suffix ORs for the retries: quadratic time, linear memory, no
    // recursion, whatever the length or number of "*".
    const QString a = ignoreCase ? UpperCaseNordic(first) : first;
    const QString b = ignoreCase ? UpperCaseNordic(second) : second;
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    const QChar star = QLatin1Char('*');
    const QChar any = QLatin1Char('?');

    // Rows are 0-based here: row i is the outcome when a[i..] remains.
    std::vector<char> next(size_t(m + 1));       // row i + 1
    std::vector<char> cur(size_t(m + 1));        // row i
    std::vector<char> nextSuffix(size_t(m + 1)); // OR of next[j'] for j <= j' < m
    std::vector<char> colOr(size_t(m + 1));      // OR of rows i+1..n-1 at column j

    // A used up: the rest of B must be nothing but "*".
    next[size_t(m)] = 1;
    for (qsizetype j = m - 1; j >= 0; --j)
        next[size_t(j)] = next[size_t(j + 1)] && b[j] == star;

    for (qsizetype i = n - 1; i >= 0; --i) {
        char acc = 0;
        for (qsizetype j = m - 1; j >= 0; --j) {
            acc = acc || next[size_t(j)];
            nextSuffix[size_t(j)] = acc;
        }
        // B used up: the rest of A must be nothing but "*".
        cur[size_t(m)] = a[i] == star && next[size_t(m)];
        for (qsizetype j = m - 1; j >= 0; --j) {
            const QChar ca = a[i];
            const QChar cb = b[j];
            char r;
            if (ca == any || cb == any)
                r = next[size_t(j + 1)];
            else if (ca == star)
                r = i == n - 1 ? 1 : nextSuffix[size_t(j)];
            else if (cb == star)
                r = j == m - 1 ? 1 : char(colOr[size_t(j + 1)] || cur[size_t(j + 1)]);
            else
                r = ca == cb ? next[size_t(j + 1)] : 0;
            cur[size_t(j)] = r;
        }
        for (qsizetype j = 0; j <= m; ++j)
            colOr[size_t(j)] = colOr[size_t(j)] || cur[size_t(j)];
        std::swap(cur, next);
    }
    return next[0] != 0;
}

QString NormalizeLine(const QString& line)
{
    if (line.isEmpty())
        return QString();
    // Trim blanks and control characters, as a plain trim does.
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && line[end - 1].unicode() <= u' ')
        --end;
    QString s = line.mid(begin, end - begin);

    const QString two = QStringLiteral("  ");
    const QString one = QStringLiteral(" ");
    while (s.contains(two))
        s.replace(two, one);

    static const QString punctuation = QStringLiteral("!\"#$%&/{([)]=}?+\\^*-,;.:<>|");
    for (const QChar c : punctuation) {
        const QString before = one + c;
        const QString after = c + one;
        const QString alone(c);
        while (s.contains(before))
            s.replace(before, alone);
        while (s.contains(after))
            s.replace(after, alone);
    }
    return s;
}

quint32 HashLine(const QString& line)
{
    quint32 h = 0;
    for (const QChar c : line) {
        h = (h << 4) + c.unicode();
        const quint32 g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

int RoundUpFloat(double value)
{
    // Out-of-range values would be undefined to convert; pin them instead.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    const double whole = std::trunc(value);
    return int(whole) + (value - whole > 0 ? 1 : 0);
}

namespace {
// The bit's mask, or 0 for a bit number outside the integer.
unsigned bitMask(int bit, bool zeroBased)
{
    const int index = zeroBased ? bit : bit - 1;
    if (index < 0 || index >= std::numeric_limits<unsigned>::digits)
        return 0;
    return 1u << index;
}
} // namespace

void SetBitValue(int& value, int bit, bool on, bool zeroBased)
{
    const unsigned mask = bitMask(bit, zeroBased);
    const unsigned bits = unsigned(value);
    value = int(on ? bits | mask : bits & ~mask);
}

bool GetBitValue(int value, int bit, bool zeroBased)
{
    return (unsigned(value) & bitMask(bit, zeroBased)) != 0;
}

qint64 BinStrToInt(const QString& text)
{
    quint64 result = 0;
    const qsizetype n = text.size();
    // Digits beyond the 64th from the right have no bit to go to.
    for (qsizetype k = 0; k < n && k < 64; ++k) {
        if (text[n - 1 - k] == QLatin1Char('1'))
            result |= quint64(1) << k;
    }
    return qint64(result);
}

QString IntToBinStr(qint64 value)
{
    QString result;
    for (quint64 v = quint64(value); v != 0; v >>= 1)
        result.prepend((v & 1) ? QLatin1Char('1') : QLatin1Char('0'));
    return result;
}

namespace {

// The escapes both escapers write for a line break or a tab; empty for any other character.
QLatin1String namedEscape(char16_t c)
{
    switch (c) {
    case u'\r': return QLatin1String("\\r");
    case u'\n': return QLatin1String("\\n");
    case u'\t': return QLatin1String("\\t");
    default: return QLatin1String();
    }
}

} // namespace

QString EscapeControlCharacters(const QString& text)
{
    const auto needsEscape = [](char16_t c) {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return needsEscape(c.unicode()); }))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!needsEscape(u))
            result += c;
        else if (const QLatin1String named = namedEscape(u); !named.isEmpty())
            result += named;
        else if (u <= 0xff)
            result += QLatin1String("\\x") + QString::number(uint(u), 16).rightJustified(2, u'0').toUpper();
        else
            result += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return result;
}

QString EscapeOneLine(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            escaped += QLatin1String("\\\\");
        else if (const QLatin1String named = namedEscape(c.unicode()); !named.isEmpty())
            escaped += named;
        else
            escaped += c;
    }
    return escaped;
}

QString UnescapeOneLine(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 == text.size()) {
            plain += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case u'\\': plain += u'\\'; break;
        case u'n': plain += u'\n'; break;
        case u'r': plain += u'\r'; break;
        case u't': plain += u'\t'; break;
        case u's': plain += u' '; break;
        default: plain += c; plain += next;
        }
    }
    return plain;
}
