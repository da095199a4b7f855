#pragma once

// How the GUI's prompt finds the window for a dialog request: each
// subsystem registers a function per request type, and the prompt calls
// the one whose type matches.

#include "app/prompt.h"

#include <QList>

#include <functional>

class DialogRegistry
{
public:
    template <typename Request>
    void add(std::function<void(Request&)> show)
    {
        m_handlers.append([show = std::move(show)](DialogRequest& request) {
            if (auto* typed = dynamic_cast<Request*>(&request)) {
                show(*typed);
                return true;
            }
            return false;
        });
    }

    // False when no window is registered for the request's type.
    bool show(DialogRequest& request) const
    {
        for (const auto& handler : m_handlers) {
            if (handler(request))
                return true;
        }
        return false;
    }

private:
    QList<std::function<bool(DialogRequest&)>> m_handlers;
};
