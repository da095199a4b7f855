/*
 * Keeps the one Autostart in use, created when instance() finds none and owned here until
 * setInstance replaces it.
 */
#include "autostart.h"

#include <memory>

namespace {
std::unique_ptr<Autostart>& current()
{
    static std::unique_ptr<Autostart> autostart;
    return autostart;
}
} // namespace

Autostart& Autostart::instance()
{
    if (!current())
        current().reset(CreatePlatformAutostart());
    return *current();
}

void Autostart::setInstance(Autostart* autostart)
{
    current().reset(autostart);
}
