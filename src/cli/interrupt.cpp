/*
 * Turns SIGINT and SIGTERM into a cancel request for the core's running long work. The guard's
 * constructor stores the core before it installs the handler, and its destructor restores default
 * handling before it clears that pointer.
 */
#include "interrupt.h"

#include "app/vellumcore.h"

#include <csignal>
#include <signal.h>

namespace {

VellumCore* g_core = nullptr;
volatile std::sig_atomic_t g_asked = 0;

extern "C" void onInterrupt(int signal)
{
    // Only lock-free atomics are touched here.
    if (g_core && g_core->longWorkRunning() && !g_asked) {
        g_asked = 1;
        g_core->cancelLongWork();
        return;
    }
    // Default handling must be back before the signal is raised again, or this handler would
    // simply run once more.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

StopLongWorkOnInterrupt::StopLongWorkOnInterrupt(VellumCore& core)
{
    g_core = &core;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}

StopLongWorkOnInterrupt::~StopLongWorkOnInterrupt()
{
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, SIG_DFL);
    g_core = nullptr;
}
