/*
 * Both ways of reading the time ask one replaceable clock, a function-local static that is built
 * as the system clock on first use.
 */
#include "clock.h"

#include "common/daycount.h"

#include <memory>

namespace {

class SystemClock : public Clock
{
protected:
    QDateTime current() const override { return QDateTime::currentDateTime(); }
};

std::unique_ptr<Clock>& instance()
{
    static std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
    return clock;
}

} // namespace

QDateTime Clock::currentDateTime()
{
    return instance()->current();
}

double Clock::now()
{
    return DateTimeToDays(currentDateTime());
}

void Clock::setInstance(Clock* clock)
{
    // The clock held before is destroyed here, so pointers to it dangle afterwards.
    if (clock)
        instance().reset(clock);
    else
        instance() = std::make_unique<SystemClock>();
}
