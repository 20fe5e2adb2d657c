#pragma once

#include <cstdint>

// The millisecond tick count the window times its runs with.
class TickClock {
  public:
    virtual ~TickClock() = default;
    // Milliseconds since some fixed moment (system start on the real clock); wraps at 2^32.
    virtual std::uint32_t TickCount() = 0;
};

// The monotonic system clock in milliseconds, counting from boot and wrapping at 2^32.
class SteadyTickClock final : public TickClock {
  public:
    std::uint32_t TickCount() override;
};
