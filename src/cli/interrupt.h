#pragma once

// Ctrl+C (SIGINT) and SIGTERM while a command's long work runs ask that
// work to stop, as the window's Cancel does: the command then leaves what it
// was changing as it was and ends with its usual refusal. A second signal,
// or one outside long work, ends the program at once as usual.

class VellumCore;

// Handles the signals for `core` while the returned object lives.
class StopLongWorkOnInterrupt
{
public:
    explicit StopLongWorkOnInterrupt(VellumCore& core);
    ~StopLongWorkOnInterrupt();
    StopLongWorkOnInterrupt(const StopLongWorkOnInterrupt&) = delete;
    StopLongWorkOnInterrupt& operator=(const StopLongWorkOnInterrupt&) = delete;
};
