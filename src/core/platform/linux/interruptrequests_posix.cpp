#include "platform/interruptrequests.h"

#include <csignal>

namespace {

std::atomic<bool>* g_flag = nullptr;
struct sigaction g_previousInt;
struct sigaction g_previousTerm;

extern "C" void onInterrupt(int)
{
    // Only a lock-free store: nothing else is safe in a signal handler.
    if (std::atomic<bool>* flag = g_flag)
        flag->store(true);
}

} // namespace

InterruptRequests::InterruptRequests(std::atomic<bool>& flag)
{
    g_flag = &flag;
    struct sigaction action = {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

InterruptRequests::~InterruptRequests()
{
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    g_flag = nullptr;
}
