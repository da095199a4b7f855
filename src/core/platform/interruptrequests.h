#pragma once

// While one lives, a request to stop the program from outside (Ctrl+C,
// SIGTERM from a desktop logging out or a service manager) sets a flag
// instead of ending the process at once, so a long command can stop at
// its next step and clean up after itself. One at a time.

#include <atomic>

class InterruptRequests
{
public:
    explicit InterruptRequests(std::atomic<bool>& flag);
    ~InterruptRequests();
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;
};
