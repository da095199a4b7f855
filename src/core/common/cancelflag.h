#pragma once

// A request to stop long work at its next safe point (between files, between
// blocks of a transfer). Set from any thread, or from a signal handler; read
// by the work, which then ends early and says so in its result.

#include <atomic>

class CancelFlag
{
public:
    void request() noexcept { m_requested.store(true, std::memory_order_relaxed); }
    bool requested() const noexcept { return m_requested.load(std::memory_order_relaxed); }
    void clear() noexcept { m_requested.store(false, std::memory_order_relaxed); }

private:
    // Lock-free, so a signal handler may set it.
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> m_requested{false};
};
