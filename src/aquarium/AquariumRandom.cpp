/*
 * Implements the aquarium's own linear congruential generator, its scaled draws, a wall clock that
 * tests can replace, and seeding from a double.
 */
#include "aquarium/AquariumRandom.h"

#include <cassert>
#include <cmath>
#include <ctime>

namespace aquarium {

AquariumRandom::AquariumRandom() = default;

int AquariumRandom::Next() {
    // Unsigned wrap-around keeps the state modulo 2^32. From the initial seed 1 the state becomes
    // 2745024, so the first value is 41.
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7fffu);
}

float AquariumRandom::R(float a, float b, int n) {
    assert(n > 0);
    const int k = Next() % n;
    return a + static_cast<float>(k) / static_cast<float>(n) * (b - a);
}

int AquariumRandom::Ri(int a, int b) {
    assert(b > a);
    return a + Next() % (b - a);
}

int64_t AquariumRandom::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return static_cast<int64_t>(std::time(nullptr));
}

// Example: -1.5 truncates to -1, and the low 32 bits of its two's complement give the seed
// 0xFFFFFFFF.
void AquariumRandom::SeedWith(double value) {
    if (!std::isfinite(value)) {
        Seed(0);
        return;
    }
    // Beyond 2^63 the integer part no longer fits; its low bits are then 0.
    const double whole = std::trunc(value);
    if (std::fabs(whole) >= 9.2e18) {
        Seed(0);
        return;
    }
    Seed(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole))));
}

}  // namespace aquarium
