#pragma once
// The random numbers the system's formulas are written for: the C library
// generator (seeded at start-up) reduced to 15 bits, 0 to 32767, the range
// those formulas divide by.

#include <cstdlib>

namespace platform {

inline constexpr int kRandMax15 = 32767;

inline int Rand15() {
    return std::rand() & kRandMax15;
}

}  // namespace platform
