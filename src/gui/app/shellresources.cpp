#include "shellresources.h"

#include <QDir>

// Q_INIT_RESOURCE must not stand inside a namespace.
static void registerVellumResources()
{
    Q_INIT_RESOURCE(vellum);
}

void InitShellResources()
{
    static const bool done = (registerVellumResources(), true);
    Q_UNUSED(done)
}
