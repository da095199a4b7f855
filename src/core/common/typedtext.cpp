/*
 * Cleans and reads the text of a typed field according to its edit mode. CheckKey judges a single
 * character by mode and position, RemoveRejected applies it to a whole text, and Filter starts
 * from that result, then clamps and formats the value. AsInteger and AsFloat read the text as it
 * stands, without cleaning it first. Nothing is stored between calls, but the decimal separator
 * and the float formats follow the current locale.
 */
#include "typedtext.h"

#include "common/localeformat.h"
#include "common/textutils.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// ASCII digits only, unlike QChar::isDigit, which also accepts the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool readFloat(const QString& text, double& value)
{
    return LocaleFormat::TryStrToFloat(text, value);
}

qint64 truncToInt64(double v)
{
    if (!std::isfinite(v))
        return 0;
    // This is 2^63, which a double holds exactly while the largest qint64 does not fit one. The
    // comparison has to include equality, because converting 2^63 itself would overflow.
    constexpr double limit = 9.2233720368547758e18;
    if (v >= limit)
        return std::numeric_limits<qint64>::max();
    if (v <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(v));
}

qint64 hexValue(const QString& text, bool* ok)
{
    // Read unsigned so that sixteen digits wrap to a negative value rather than fail.
    return qint64(text.toULongLong(ok, 16));
}

QString binText(qint64 value)
{
    const QString digits = IntToBinStr(value);
    // IntToBinStr gives an empty text for 0.
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

} // namespace

namespace TypedText {

QChar DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

bool CheckKey(torbeditmode mode, QChar& key, int position)
{
    const QChar k = key;
    bool ok = false;
    if (mode == mTextEdit) {
        ok = true;
    } else if (k.unicode() < 256) {
        const bool control = k == kBackspace || k == kReturn;
        const bool sign = k == u'+' || k == u'-';
        switch (mode) {
        case mNumEdit: ok = isDigit(k) || control || (sign && position <= 1); break;
        // A sign is accepted at the first position and the separator at later ones, so the two
        // never compete for the same place.
        case mFloatEdit: ok = isDigit(k) || control || (position <= 1 ? sign : k == DecimalSeparator()); break;
        case mHexEdit: ok = isHexDigit(k) || control; break;
        case nBinEdit: ok = k == u'0' || k == u'1' || control; break;
        case mTextEdit: break;
        }
    }
    if (!ok)
        key = QChar();
    return ok;
}

QString RemoveRejected(const QString& text, torbeditmode mode)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        // The position is that in the original text, not in the result: in mNumEdit "x-5" becomes
        // "5", because the minus stood second. CheckKey overwrites a rejected key, hence the copy
        // in c.
        if (CheckKey(mode, c, int(i + 1)))
            result += c;
    }
    return result;
}

QString Filter(const QString& text, torbeditmode mode, int decimals, const Range& range)
{
    QString s = RemoveRejected(text, mode);
    switch (mode) {
    case mNumEdit:
        if (range.active()) {
            // Empty text reads as 0 and is then clamped like a number: with a range of 5 to 10 it
            // becomes "5". A value within the range keeps its typed form, leading zeros included.
            const qint64 v = s.toLongLong();
            if (double(v) > range.max)
                s = QString::number(truncToInt64(range.max));
            else if (double(v) < range.min)
                s = QString::number(truncToInt64(range.min));
        }
        break;
    case mFloatEdit: {
        double v = 0;
        if (!readFloat(s, v))
            v = 0;
        if (range.active()) {
            v = qBound(range.min, v, range.max);
            s = FloatText(v);
        }
        if (decimals >= 1) {
            QLocale locale;
            // Group separators would put characters into the field that CheckKey refuses in this
            // mode.
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            s = locale.toString(v, 'f', decimals);
            // A value that rounds to zero is shown without a sign.
            double back = 0;
            if (s.startsWith(u'-') && readFloat(s, back) && back == 0)
                s.remove(0, 1);
        }
        break;
    }
    case mTextEdit: break;
    case mHexEdit:
        if (s.isEmpty())
            s = QStringLiteral("0");
        if (range.active()) {
            bool ok = false;
            qint64 v = hexValue(s, &ok);
            // qBound needs its bounds in order; active() guarantees that, and truncating both does
            // not reverse them.
            v = qBound(truncToInt64(range.min), v, truncToInt64(range.max));
            s = QString::number(v, 16).toUpper();
        }
        break;
    case nBinEdit:
        if (range.active()) {
            qint64 v = BinStrToInt(s);
            v = qBound(truncToInt64(range.min), v, truncToInt64(range.max));
            s = binText(v);
        }
        break;
    }
    return s;
}

qint64 AsInteger(const QString& text, torbeditmode mode)
{
    bool ok = false;
    switch (mode) {
    case mNumEdit:
    case mTextEdit: {
        // The whole text must convert: "12a" reads as 0, not 12.
        const qint64 v = text.trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    case mFloatEdit: {
        double v = 0;
        return readFloat(text, v) ? truncToInt64(v) : 0;
    }
    case mHexEdit: {
        const qint64 v = hexValue(text.trimmed(), &ok);
        return ok ? v : 0;
    }
    // Any character other than "1" counts as a zero bit, so "1x1" reads as 5.
    case nBinEdit: return BinStrToInt(text);
    }
    return 0;
}

double AsFloat(const QString& text, torbeditmode mode)
{
    switch (mode) {
    case mNumEdit:
    case mFloatEdit:
    case mTextEdit: {
        double v = 0;
        return readFloat(text, v) ? v : 0;
    }
    case mHexEdit:
    // Goes through the signed integer, so sixteen F digits give -1.
    case nBinEdit: return double(AsInteger(text, mode));
    }
    return 0;
}

QString FloatText(double value)
{
    return LocaleFormat::FloatToStr(value);
}

} // namespace TypedText
