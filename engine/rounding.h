#pragma once

#include <cmath>
#include <cstdint>

// Nearest integer with halves to the even neighbour (2.5 -> 2, 3.5 -> 4), into 32 bits. Done by
// hand rather than through the floating-point rounding mode, which a host program may change.
// The caller keeps `x` finite and within the 32-bit range.
inline std::int32_t RoundHalfEven(double x) {
    double whole = std::floor(x);
    const double fraction = x - whole; // exact for every double below 2^52
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    return static_cast<std::int32_t>(whole);
}

// The 32-bit product of the stop rules. For huge thresholds the product wraps modulo 2^32 (a
// threshold that large then acts as its wrapped value); unsigned multiplication keeps that defined.
inline std::int32_t WrappingProduct32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
