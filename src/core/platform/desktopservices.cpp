/*
 * Owns the one DesktopServices in use, created on demand; setInstance deletes the previous object,
 * so references to it must not be kept.
 */
#include "desktopservices.h"

#include <memory>

namespace {
std::unique_ptr<DesktopServices>& current()
{
    static std::unique_ptr<DesktopServices> services;
    return services;
}
} // namespace

DesktopServices& DesktopServices::instance()
{
    if (!current())
        current().reset(CreatePlatformDesktopServices());
    return *current();
}

void DesktopServices::setInstance(DesktopServices* services)
{
    current().reset(services);
}
