/*
 * Passes progress on to a handler held by reference, which must outlive the gate.
 */
#include "common/zip/zipprogress.h"

ZipProgressGate::ZipProgressGate(const ZipComponent::ProgressHandler& handler)
    : m_handler(handler)
{
    m_clock.start();
}

void ZipProgressGate::report(int percent, const QString& item, qint64 position, qint64 size, bool force)
{
    if (!m_handler)
        return;
    percent = qBound(0, percent, 100);
    // The first call gets through, as m_lastPercent starts at -1.
    if (!force && percent == m_lastPercent && m_clock.elapsed() < IntervalMs)
        return;
    m_lastPercent = percent;
    m_clock.restart();
    m_handler(percent, item, position, size);
}
