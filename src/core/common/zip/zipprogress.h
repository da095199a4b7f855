#pragma once

// Progress events of one archive operation, thinned out for the display: a
// new percentage is always reported, anything else at most every
// ZipProgressGate::IntervalMs.

#include "common/zip/zipcomponent.h"

#include <QElapsedTimer>

class ZipProgressGate
{
public:
    static constexpr int IntervalMs = 100;

    explicit ZipProgressGate(const ZipComponent::ProgressHandler& handler);
    void report(int percent, const QString& item, qint64 position, qint64 size, bool force = false);

private:
    const ZipComponent::ProgressHandler& m_handler;
    QElapsedTimer m_clock;
    int m_lastPercent = -1;
};
