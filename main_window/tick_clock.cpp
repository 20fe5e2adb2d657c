/*
 * Reads the steady clock in milliseconds and keeps only the low 32 bits, so the count wraps.
 */
#include "tick_clock.h"

#include <chrono>

std::uint32_t SteadyTickClock::TickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since);
    return static_cast<std::uint32_t>(milliseconds.count()); // keeps the low 32 bits: wraps
}
