#include "daycount.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;
}

double DateTimeToDays(const QDateTime& local)
{
    if (!local.isValid())
        return 0;
    const qint64 day = kEpoch.daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / kMsecsPerDay;
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

QDateTime DaysToDateTime(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QDateTime();
    const double whole = std::trunc(days);
    // Round to the millisecond so a value written and read back lands on
    // the same second rather than a hair before it.
    qint64 msecs = qint64(std::llround(std::fabs(days - whole) * kMsecsPerDay));
    qint64 day = qint64(whole);
    if (msecs >= qint64(kMsecsPerDay)) {
        msecs -= qint64(kMsecsPerDay);
        day += days < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}
