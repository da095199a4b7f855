#include "daycount.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;
} // namespace

double DateTimeToDays(const QDateTime& local)
{
    if (!local.isValid())
        return 0;
    return DateAndTimeToDays(local.date(), local.time());
}

double DateAndTimeToDays(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return 0;
    const qint64 day = kEpoch.daysTo(date);
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / kMsecsPerDay : 0.0;
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

QDateTime DaysToDateTime(double days)
{
    QDate date;
    QTime time;
    if (!DaysToDateAndTime(days, date, time))
        return QDateTime();
    return QDateTime(date, time);
}

bool DaysToDateAndTime(double days, QDate& date, QTime& time)
{
    // About 8,000 years either way: far beyond any real date, and safely
    // inside what QDate and the arithmetic below can hold.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return false;
    const double whole = std::trunc(days);
    // Round to the millisecond so a value written and read back lands on
    // the same second rather than a hair before it.
    qint64 msecs = qint64(std::llround(std::fabs(days - whole) * kMsecsPerDay));
    qint64 day = qint64(whole);
    if (msecs >= qint64(kMsecsPerDay)) {
        msecs -= qint64(kMsecsPerDay);
        day += days < 0 ? -1 : 1;
    }
    date = kEpoch.addDays(day);
    time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    return true;
}

double LocalSecondsToDays(qint64 localSeconds)
{
    constexpr qint64 kUnixEpochDay = 25569; // 1970-01-01 as a day count
    const qint64 day = localSeconds >= 0 ? localSeconds / 86400 : -((-localSeconds + 86399) / 86400);
    return double(day + kUnixEpochDay) + double(localSeconds - day * 86400) / 86400.0;
}
