/*
 * Creates one QAction per row of kMainActionSpecs and stores it at the index of its enumerator,
 * disabled. bind() connects the item's command and enables it; after that setAllowed() can switch
 * it off and on again.
 */
#include "mainactions.h"

#include <QKeySequence>

MainActions::MainActions(QObject* parent)
    : QObject(parent)
{
    for (const MainActionSpec& spec : kMainActionSpecs) {
        auto* action = new QAction(QString::fromUtf8(spec.caption), parent ? parent : this);
        action->setObjectName(QLatin1String(spec.objectName));
        if (*spec.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(spec.shortcut)));
        action->setCheckable(spec.kind == MainActionSpec::Check);
        action->setEnabled(false);
        m_actions[std::size_t(spec.id)] = action;
    }
}

MainAction MainActions::recent(int index)
{
    static constexpr MainAction items[] = {MainAction::Recent0, MainAction::Recent1, MainAction::Recent2,
                                           MainAction::Recent3};
    // An index outside the range is clamped: -1 gives Recent0 and 7 gives Recent3.
    return items[qBound(0, index, 3)];
}

void MainActions::bind(MainAction id, std::function<void()> command)
{
    const std::size_t i = std::size_t(id);
    // A refused binding leaves the first command connected, so one click never runs two commands.
    if (m_bound[i] || spec(id).kind == MainActionSpec::Never) {
        qWarning("Menu item %s cannot take another command", spec(id).objectName);
        return;
    }
    m_bound[i] = true;
    connect(m_actions[i], &QAction::triggered, this, [command = std::move(command)] { command(); });
    m_actions[i]->setEnabled(true);
}

void MainActions::setAllowed(MainAction id, bool allowed)
{
    // An unbound item stays disabled even when `allowed` is true, so callers need not check
    // isBound() first.
    m_actions[std::size_t(id)]->setEnabled(isBound(id) && allowed);
}

QList<MainAction> MainActions::unbound() const
{
    QList<MainAction> items;
    for (const MainActionSpec& spec : kMainActionSpecs) {
        if (!isBound(spec.id))
            items.append(spec.id);
    }
    return items;
}
