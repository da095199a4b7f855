#include "localeformat.h"

#include "common/daycount.h"

#include <QLocale>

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
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            out += format.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        out += rewrite(c, format.mid(i, run));
        i += run;
    }
    return out;
}

QLocale numberLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

namespace LocaleFormat {

QString shortDateFormat()
{
    // A two-digit year would not survive the round trip into another century.
    return rewriteFormat(QLocale().dateFormat(QLocale::ShortFormat), [](QChar c, const QString& run) {
        if (c == u'y' && run.size() < 4)
            return QStringLiteral("yyyy");
        return run;
    });
}

QString longTimeFormat()
{
    // Qt's long format names the time zone, which its own parser cannot read back.
    const QString format = rewriteFormat(QLocale().timeFormat(QLocale::LongFormat), [](QChar c, const QString& run) {
        return c == u't' ? QString() : run;
    });
    return format.simplified();
}

QString DateToStr(double days)
{
    QDate date;
    QTime time;
    return DaysToDateAndTime(days, date, time) ? QLocale().toString(date, shortDateFormat()) : QString();
}

QString TimeToStr(double days)
{
    QDate date;
    QTime time;
    return DaysToDateAndTime(days, date, time) ? QLocale().toString(time, longTimeFormat()) : QString();
}

QString DateTimeToStr(double days)
{
    QDate date;
    QTime time;
    if (!DaysToDateAndTime(days, date, time))
        return QString();
    const QLocale locale;
    QString text = locale.toString(date, shortDateFormat());
    if (time.msecsSinceStartOfDay() != 0)
        text += u' ' + locale.toString(time, longTimeFormat());
    return text;
}

bool TryStrToDateTime(const QString& text, double& days)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QLocale locale;
    const QString dateFormat = shortDateFormat();
    const QString timeFormat = longTimeFormat();
    // Split at the blank that joins date and time so that a local time in
    // a daylight-saving gap still parses.
    const qsizetype dateBlanks = dateFormat.count(u' ');
    qsizetype split = -1;
    for (qsizetype i = 0, seen = 0; i < trimmed.size(); ++i) {
        if (trimmed.at(i) == u' ' && seen++ == dateBlanks) {
            split = i;
            break;
        }
    }
    const QDate date = locale.toDate(split < 0 ? trimmed : trimmed.left(split), dateFormat);
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (split >= 0) {
        time = locale.toTime(trimmed.mid(split + 1), timeFormat);
        if (!time.isValid())
            return false;
    }
    days = DateAndTimeToDays(date, time);
    return true;
}

QString FloatToStr(double value)
{
    return numberLocale().toString(value, 'g', 15);
}

bool TryStrToFloat(const QString& text, double& value)
{
    bool ok = false;
    const double parsed = numberLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace LocaleFormat
