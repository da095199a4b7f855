#pragma once

// The stop request of the long work a thread runs, for code that cannot be
// handed one: a request deep inside a store, below a command that only
// knows paths. VellumCore::runLongWork sets it for its work; threads the
// work starts take it over with a scope of their own.

#include "common/cancelflag.h"

// The flag of the long work on this thread, or null.
const CancelFlag* CurrentCancelFlag();

class CancelScope
{
public:
    explicit CancelScope(const CancelFlag* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const CancelFlag* m_previous;
};

// True when the work on this thread was asked to stop.
inline bool CurrentWorkCancelled()
{
    const CancelFlag* flag = CurrentCancelFlag();
    return flag && flag->requested();
}
