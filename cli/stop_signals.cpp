#include "stop_signals.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Both are read in the handler and by the run's threads: lock-free atomics are safe there.
std::atomic<int> g_signal{0};
std::atomic<bool> g_deferred{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    g_signal.compare_exchange_strong(none, signal); // the first signal decides the status
    if (!g_deferred.load()) {
        // Only async-signal-safe calls here: nothing to take back yet.
        (void)!::write(STDERR_FILENO, kInterruptedLine, std::strlen(kInterruptedLine));
        ::_exit(128 + g_signal.load());
    }
}

} // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a write under way finishes; the run checks at its next step
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction before {};
        // A signal ignored from the start (a background job of a script, nohup) stays ignored.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

void DeferStopSignals() { g_deferred.store(true); }

int StopSignal() { return g_signal.load(); }
