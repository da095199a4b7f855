/*
 * Keeps one list of the main window's parts, sorted as each registers, so running them and listing
 * their names are plain walks from front to back.
 */
#include "mainwindowparts.h"

#include <QStringList>

#include <algorithm>

namespace {

struct Registered
{
    int order;
    // Only the pointer is kept, so the text must outlast the list.
    const char* name;
    MainWindowPart part;
};

// Made on first use: parts register from static initialisers of other files.
QList<Registered>& parts()
{
    static QList<Registered> all;
    return all;
}

} // namespace

bool RegisterMainWindowPart(int order, const char* name, MainWindowPart part)
{
    QList<Registered>& all = parts();
    // Finds the place behind parts of equal order, so ties run as registered: a new 10 joins 5,
    // 10, 20 as its third entry.
    const auto at = std::upper_bound(all.begin(), all.end(), order,
                                     [](int wanted, const Registered& r) { return wanted < r.order; });
    all.insert(at, Registered{order, name, part});
    return true;
}

void AddMainWindowParts(MainWindowContext& context)
{
    for (const Registered& r : parts())
        r.part(context);
}

QStringList MainWindowPartNames()
{
    QStringList names;
    for (const Registered& r : parts())
        names << QLatin1String(r.name);
    return names;
}
