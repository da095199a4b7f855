/*
 * Turns day counts and doubles into text of the default locale and back. The public functions
 * fetch one per-thread set of derived formats, rebuilt when the default locale has changed, so
 * nobody has to announce a switch. Dates and times go through a compiled list of fields that
 * serves both writing and reading; a format this list cannot express, or a value it cannot carry,
 * goes to QLocale with the same pattern string. Doubles take a similar short path through the
 * standard library's character conversions, with QLocale for the rest.
 */
#include "localeformat.h"

#include "common/daycount.h"

#include <QLocale>
#include <QVector>

#include <charconv>
#include <cmath>

namespace {

// Walks a Qt date/time format, letting `rewrite` replace each run of one
// pattern letter; quoted literals pass through untouched.
template <typename Rewrite>
QString rewriteFormat(const QString& format, Rewrite rewrite)
{
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // The quotes are copied along with their text, so the result is still a format. An
            // unclosed quote takes the rest of the string.
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            out += format.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        // Separators arrive here as runs too, so `rewrite` has to return whatever it does not mean
        // to change; an empty result drops the run.
        out += rewrite(c, format.mid(i, run));
        i += run;
    }
    return out;
}

// A date or time format broken into fields, for formats made of numbers,
// month names, an AM/PM marker and literal text: the common case (the C
// locale's "d MMM yyyy" among them), read and written here
// directly because Qt's general parser costs microseconds per value, which
// adds up over the tens of thousands of dates of a large project file.
struct Field
{
    enum Kind { Literal, Day, Month, MonthName, Year, Hour, Minute, Second, AmPm };
    Kind kind = Literal;
    // For a month name this holds 3 or 4 instead and selects the row of monthNames.
    int width = 0;          // 2: zero-padded
    bool lowerCase = false; // "h" (12-hour with a marker) and "ap" (lower-case marker)
    QString literal;
};

// The fields stand in the order of the format. When `simple` is false they go unused: formatFast
// and parseFast turn back at once.
struct CompiledFormat
{
    QVector<Field> fields;
    bool simple = false; // only the fields above
    bool twelveHour = false;
};

// Takes one quoted literal, one marker or one run of equal characters per turn, and goes over the
// hours afterwards, since the marker that decides how they count may follow them. "h:mm AP" gives
// hour, ":", minute, " " and marker, with twelveHour set.
CompiledFormat compile(const QString& format)
{
    CompiledFormat compiled;
    compiled.simple = true;
    bool hasAmPm = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        Field field;
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            // An unclosed quote runs to the end; `i` then becomes one more than the size, which
            // ends the loop as well.
            const qsizetype stop = end < 0 ? format.size() : end;
            field.literal = format.mid(i + 1, stop - i - 1);
            if (field.literal.isEmpty() && end == i + 1)
                field.literal = QStringLiteral("'"); // '' stands for a quote
            i = stop + 1;
            compiled.fields.append(field);
            continue;
        }
        qsizetype run = 1;
        if ((c == u'A' || c == u'a') && i + 1 < format.size()
            && (format.at(i + 1) == u'P' || format.at(i + 1) == u'p')) {
            run = 2; // "AP" / "ap" is one marker
        } else {
            while (i + run < format.size() && format.at(i + run) == c)
                ++run;
        }
        const QString token = format.mid(i, run);
        i += run;
        switch (c.unicode()) {
        case u'd': field.kind = Field::Day; break;
        case u'M': field.kind = run >= 3 ? Field::MonthName : Field::Month; break;
        case u'y': field.kind = Field::Year; break;
        case u'h':
        case u'H':
            field.kind = Field::Hour;
            field.lowerCase = c == u'h';
            break;
        case u'm': field.kind = Field::Minute; break;
        case u's': field.kind = Field::Second; break;
        case u'A':
        case u'a':
            field.kind = Field::AmPm;
            field.lowerCase = c == u'a';
            break;
        default:
            // Names, time zones, fractions: leave to Qt. Qt's patterns are
            // ASCII letters; others (時, 分, 秒) are literal text.
            if (c.isLetter() && c.unicode() < 0x80)
                compiled.simple = false;
            // Stored as a literal, a separator also keeps two numbers apart for the neighbour
            // check below.
            field.literal = token;
            compiled.fields.append(field);
            continue;
        }
        const bool numeric = field.kind != Field::AmPm && field.kind != Field::MonthName;
        // Longer runs mean something else to Qt: "ddd" is the day's name, not a number. The year
        // needs exactly four letters because parseFast accepts no other count of digits.
        if ((numeric && field.kind != Field::Year && run > 2) || (field.kind == Field::Year && run != 4)
            || (field.kind == Field::AmPm && run > 2) || (field.kind == Field::MonthName && run > 4))
            compiled.simple = false;
        if (field.kind == Field::AmPm)
            hasAmPm = true;
        // Two numbers with nothing between them cannot be told apart.
        if (numeric && !compiled.fields.isEmpty() && compiled.fields.last().kind != Field::Literal
            && compiled.fields.last().kind != Field::AmPm)
            compiled.simple = false;
        field.width = int(run);
        compiled.fields.append(field);
    }
    // "h" counts 1 to 12 when a marker is shown; "H" always counts 0 to 23.
    for (const Field& f : compiled.fields) {
        // Without a marker "h" counts 0 to 23 too, so twelveHour stays false.
        if (f.kind == Field::Hour && f.lowerCase && hasAmPm)
            compiled.twelveHour = true;
        if (f.kind == Field::Hour && !f.lowerCase && hasAmPm)
            compiled.simple = false;
    }
    return compiled;
}

// Everything derived from one locale. The pattern strings are kept beside their compiled forms
// because the route through Qt needs them.
struct Formats
{
    QLocale locale;
    QString shortDate;
    QString longTime;
    CompiledFormat date;
    CompiledFormat time;
    QString am;
    QString pm;
    QString monthNames[2][12]; // "MMM" and "MMMM"
    // A null QChar when the locale writes the sign with more than one character; FloatToStr then
    // leaves the number to Qt.
    QChar decimalPoint;
    QChar minus;
};

// Works on a copy, so the caller's locale keeps its own options. On reading, a grouped number such
// as the English "1,234" is refused rather than taken as 1234.
QLocale numberLocale(const QLocale& base)
{
    QLocale locale = base;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// Each thread has its own cache, so no lock is needed. What the reference shows changes when a
// later call on the same thread meets another default locale; use it within one conversion and do
// not keep it.
const Formats& formats()
{
    thread_local Formats cached;
    // A fresh cache already holds the default locale, so comparing locales alone would take the
    // still empty formats for filled ones.
    thread_local bool valid = false;
    const QLocale current;
    if (valid && cached.locale == current)
        return cached;
    cached.locale = current;
    // A two-digit year would not survive the round trip into another century.
    cached.shortDate = rewriteFormat(current.dateFormat(QLocale::ShortFormat), [](QChar c, const QString& run) {
        // "M/d/yy" becomes "M/d/yyyy", which is also the width compile asks for.
        return c == u'y' && run.size() < 4 ? QStringLiteral("yyyy") : run;
    });
    // Qt's long format names the time zone, which its own parser cannot read back.
    cached.longTime = rewriteFormat(current.timeFormat(QLocale::LongFormat), [](QChar c, const QString& run) {
                          return c == u't' ? QString() : run;
                      }).simplified();
    // Compiled from the rewritten patterns, so that the direct route and the one through Qt follow
    // the same layout.
    cached.date = compile(cached.shortDate);
    cached.time = compile(cached.longTime);
    cached.am = current.amText();
    cached.pm = current.pmText();
    for (int m = 1; m <= 12; ++m) {
        cached.monthNames[0][m - 1] = current.monthName(m, QLocale::ShortFormat);
        cached.monthNames[1][m - 1] = current.monthName(m, QLocale::LongFormat);
    }
    const QString point = current.decimalPoint();
    const QString minus = current.negativeSign();
    cached.decimalPoint = point.size() == 1 ? point.at(0) : QChar();
    cached.minus = minus.size() == 1 ? minus.at(0) : QChar();
    valid = true;
    return cached;
}

// Pads to two digits at most: 7 gives "07" with width 2 and "7" with width 1, while 12 looks the
// same either way.
void appendNumber(QString& out, int value, int width)
{
    if (width >= 2 && value < 10)
        out += u'0';
    out += QString::number(value);
}

// Returns false when the format is not simple; the caller then asks Qt.
bool formatFast(const CompiledFormat& format, const Formats& f, const QDate& date, const QTime& time, QString& out)
{
    if (!format.simple)
        return false;
    for (const Field& field : format.fields) {
        switch (field.kind) {
        case Field::Literal: out += field.literal; break;
        case Field::Day: appendNumber(out, date.day(), field.width); break;
        case Field::Month: appendNumber(out, date.month(), field.width); break;
        // The date must be valid, as its month is used as an index without a check.
        case Field::MonthName: out += f.monthNames[field.width == 3 ? 0 : 1][date.month() - 1]; break;
        case Field::Year:
            // Other years do not have the four digits parseFast insists on. `out` may already hold
            // the fields before the year, so a caller must drop it on false.
            if (date.year() < 1000 || date.year() > 9999)
                return false;
            out += QString::number(date.year());
            break;
        case Field::Hour: {
            int hour = time.hour();
            if (format.twelveHour) {
                // Hours 0 and 12 both show as 12 and differ by their marker; 13 shows as 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            appendNumber(out, hour, field.width);
            break;
        }
        case Field::Minute: appendNumber(out, time.minute(), field.width); break;
        case Field::Second: appendNumber(out, time.second(), field.width); break;
        case Field::AmPm: {
            const QString& marker = time.hour() < 12 ? f.am : f.pm;
            out += field.lowerCase ? marker.toLower() : marker.toUpper();
            break;
        }
        }
    }
    return true;
}

// Bad is final, the text does not fit the format. Unknown sends the caller to Qt's parser, and is
// also the answer for a month name not found in the locale's list. Ok says that the text fits, not
// that the date or time exists.
enum class Parsed { Ok, Bad, Unknown };

// Parses text made by formatFast. Unknown: the format is not simple.
Parsed parseFast(const CompiledFormat& format, const Formats& f, QStringView text, int& year, int& month, int& day,
                 int& hour, int& minute, int& second)
{
    if (!format.simple)
        return Parsed::Unknown;
    qsizetype pos = 0;
    int pm = -1;
    // Reads up to maxDigits ASCII digits and moves `pos` past them; false when there is none.
    // Fewer digits than the format's width will do, so "7" is read for "dd", and of "123" a
    // two-digit field takes 12.
    auto number = [&](int maxDigits, int& value) {
        int digits = 0;
        value = 0;
        while (pos < text.size() && digits < maxDigits && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
            value = value * 10 + (text.at(pos).unicode() - u'0');
            ++pos;
            ++digits;
        }
        return digits > 0;
    };
    for (const Field& field : format.fields) {
        switch (field.kind) {
        case Field::Literal:
            if (!text.mid(pos).startsWith(field.literal))
                return Parsed::Bad;
            pos += field.literal.size();
            break;
        case Field::Day:
            if (!number(2, day))
                return Parsed::Bad;
            break;
        case Field::Month:
            if (!number(2, month))
                return Parsed::Bad;
            break;
        case Field::MonthName: {
            // The longest name that fits ("June" before "Jun" where both exist);
            // a name that is not the locale's own is left to Qt's parser.
            const QStringView rest = text.mid(pos);
            // Has to be the same row that formatFast writes from.
            const QString* names = f.monthNames[field.width == 3 ? 0 : 1];
            qsizetype best = 0;
            for (int m = 0; m < 12; ++m) {
                // Asking for more than `best` also passes over empty names, which would otherwise
                // match any text.
                if (names[m].size() > best && rest.startsWith(names[m], Qt::CaseInsensitive)) {
                    best = names[m].size();
                    month = m + 1;
                }
            }
            if (best == 0)
                return Parsed::Unknown;
            pos += best;
            break;
        }
        case Field::Year: {
            // Years are written with four digits; "26" is no year we wrote,
            // and reading it as the year 26 would be wrong by 2000 years.
            const qsizetype start = pos;
            if (!number(4, year) || pos - start != 4)
                return Parsed::Bad;
            break;
        }
        case Field::Hour:
            if (!number(2, hour))
                return Parsed::Bad;
            break;
        case Field::Minute:
            if (!number(2, minute))
                return Parsed::Bad;
            break;
        case Field::Second:
            if (!number(2, second))
                return Parsed::Bad;
            break;
        case Field::AmPm: {
            const QStringView rest = text.mid(pos);
            // Case is ignored because formatFast writes the marker in either case. An empty marker
            // text is skipped, since it would match everything.
            if (!f.am.isEmpty() && rest.startsWith(f.am, Qt::CaseInsensitive)) {
                pm = 0;
                pos += f.am.size();
            } else if (!f.pm.isEmpty() && rest.startsWith(f.pm, Qt::CaseInsensitive)) {
                pm = 1;
                pos += f.pm.size();
            } else {
                return Parsed::Bad;
            }
            break;
        }
        }
    }
    // Text left over after the last field is an error: with a year at the end, "20261" stops after
    // 2026 and fails here.
    if (pos != text.size())
        return Parsed::Bad;
    if (format.twelveHour) {
        if (hour < 1 || hour > 12 || pm < 0)
            return Parsed::Bad;
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
        hour = hour % 12 + (pm == 1 ? 12 : 0);
    }
    return Parsed::Ok;
}

QString formatDate(const Formats& f, const QDate& date)
{
    QString out;
    if (formatFast(f.date, f, date, QTime(0, 0), out))
        return out;
    return f.locale.toString(date, f.shortDate);
}

QString formatTime(const Formats& f, const QTime& time)
{
    QString out;
    // The date only fills the parameter; a valid one keeps formatFast's needs met.
    if (formatFast(f.time, f, QDate(2000, 1, 1), time, out))
        return out;
    return f.locale.toString(time, f.longTime);
}

QDate parseDate(const Formats& f, QStringView text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    switch (parseFast(f.date, f, text, year, month, day, hour, minute, second)) {
    // The range check that parseFast leaves out: QDate is invalid for 31 February, and for a part
    // still 0 because the format does not name it.
    case Parsed::Ok: return QDate(year, month, day);
    case Parsed::Bad: return QDate();
    case Parsed::Unknown: break;
    }
    return f.locale.toDate(text.toString(), f.shortDate);
}

QTime parseTime(const Formats& f, QStringView text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    switch (parseFast(f.time, f, text, year, month, day, hour, minute, second)) {
    // A part the format does not name counts as 0 here; an hour of 25 makes the QTime invalid.
    case Parsed::Ok: return QTime(hour, minute, second);
    case Parsed::Bad: return QTime();
    case Parsed::Unknown: break;
    }
    return f.locale.toTime(text.toString(), f.longTime);
}

} // namespace

namespace LocaleFormat {

QString shortDateFormat()
{
    return formats().shortDate;
}

QString longTimeFormat()
{
    return formats().longTime;
}

// Speaks of the formats, not of each value: with true, a year outside 1000 to 9999 is still
// written by Qt.
bool ReadsAndWritesDirectly()
{
    const Formats& f = formats();
    return f.date.simple && f.time.simple;
}

QString DateToStr(double days)
{
    QDate date;
    QTime time;
    return DaysToDateAndTime(days, date, time) ? formatDate(formats(), date) : QString();
}

// Unlike DateTimeToStr this writes midnight out as well. Empty when DaysToDateAndTime refuses the
// value.
QString TimeToStr(double days)
{
    QDate date;
    QTime time;
    return DaysToDateAndTime(days, date, time) ? formatTime(formats(), time) : QString();
}

QString DateTimeToStr(double days)
{
    QDate date;
    QTime time;
    if (!DaysToDateAndTime(days, date, time))
        return QString();
    const Formats& f = formats();
    QString text = formatDate(f, date);
    // TryStrToDateTime reads a missing time as midnight, so leaving it out loses nothing.
    if (time.msecsSinceStartOfDay() != 0)
        text += u' ' + formatTime(f, time);
    return text;
}

bool TryStrToDateTime(const QString& text, double& days)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty())
        return false;
    const Formats& f = formats();
    // Split at the blank that joins date and time, so that a local time in
    // a daylight-saving gap still parses.
    const qsizetype dateBlanks = f.shortDate.count(u' ');
    qsizetype split = -1;
    for (qsizetype i = 0, seen = 0; i < trimmed.size(); ++i) {
        // `seen` advances at blanks alone. With "d MMM yyyy", which has two, "5 Mar 2026 14:30:00"
        // splits at the third blank, index 10; blanks inside the time come later and do not
        // matter. With too few blanks the whole text is the date.
        if (trimmed.at(i) == u' ' && seen++ == dateBlanks) {
            split = i;
            break;
        }
    }
    const QDate date = parseDate(f, split < 0 ? trimmed : trimmed.left(split));
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (split >= 0) {
        time = parseTime(f, trimmed.mid(split + 1));
        if (!time.isValid())
            return false;
    }
    // Written last, after both parts have proved valid, so a failure leaves the caller's value
    // alone.
    days = DateAndTimeToDays(date, time);
    return true;
}

QString FloatToStr(double value)
{
    const Formats& f = formats();
    char buffer[64];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". A sign, the digits,
    // a point and an exponent such as "e-308" come to 22 characters, well within the buffer.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (error != std::errc() || !std::isfinite(value) || f.decimalPoint.isNull())
        return numberLocale(f.locale).toString(value, 'g', 15);
    QString text = QString::fromLatin1(buffer, end - buffer);
    // A minus stays the plain "-" even where the locale has its own sign; TryStrToFloat accepts
    // both.
    text.replace(u'.', f.decimalPoint);
    return text;
}

QString FormatFixed(double value, int decimals)
{
    return numberLocale(QLocale()).toString(value, 'f', decimals);
}

bool TryStrToFloat(const QString& text, double& value)
{
    const QStringView t = QStringView(text).trimmed();
    const Formats& f = formats();
    // Plain numbers (sign, digits, the locale's decimal point, an exponent)
    // are read directly; anything else goes to Qt's parser.
    char buffer[64];
    qsizetype n = 0;
    // Each accepted character adds one byte, so this length limit is what keeps the writes below
    // inside the buffer.
    bool plain = !t.isEmpty() && t.size() < qsizetype(sizeof buffer);
    bool seenDigit = false;
    bool seenPoint = false;
    bool seenExponent = false;
    for (qsizetype i = 0; plain && i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9') {
            buffer[n++] = char(c.unicode());
            seenDigit = true;
        } else if (c == f.decimalPoint && !seenPoint && !seenExponent) {
            buffer[n++] = '.';
            seenPoint = true;
        } else if ((c == u'-' || c == f.minus || c == u'+') && (i == 0 || buffer[n - 1] == 'e')) {
            buffer[n++] = c == u'+' ? '+' : '-';
        } else if ((c == u'e' || c == u'E') && seenDigit && !seenExponent) {
            buffer[n++] = 'e';
            seenExponent = true;
        } else {
            plain = false;
        }
    }
    if (plain && seenDigit) {
        // std::from_chars does not accept a leading plus, though it does take one in the exponent.
        const char* begin = buffer[0] == '+' ? buffer + 1 : buffer;
        double parsed = 0;
        const auto [end, error] = std::from_chars(begin, buffer + n, parsed);
        // "1e" stops before the "e" and "1e999" is out of range; both are refused here without
        // asking Qt.
        if (error != std::errc() || end != buffer + n || !std::isfinite(parsed))
            return false;
        value = parsed;
        return true;
    }
    bool ok = false;
    const double parsed = numberLocale(f.locale).toDouble(t, &ok);
    // Infinities and NaN are refused even if Qt can read them, so what FloatToStr writes for them
    // does not read back.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace LocaleFormat
