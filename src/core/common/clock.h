#pragma once

#include <QDateTime>

// The program's notion of "now". Tests install a fixed or stepping clock so
// dates in records, file names and logs are predictable.
class Clock
{
public:
    virtual ~Clock() = default;

    // Local time.
    static QDateTime currentDateTime();
    // Local time as the day count used in records (days since 1899-12-30).
    static double now();

    // Takes ownership; nullptr restores the system clock.
    static void setInstance(Clock* clock);

protected:
    virtual QDateTime current() const = 0;
};

// A clock for tests: stands still until moved.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime& at)
        : m_at(at)
    {
    }
    void set(const QDateTime& at) { m_at = at; }
    void advanceSecs(qint64 secs) { m_at = m_at.addSecs(secs); }

protected:
    QDateTime current() const override { return m_at; }

private:
    QDateTime m_at;
};
