#pragma once
// The generator's own random numbers: a small, fixed algorithm (xorshift64*)
// seeded per item, so the same seed always gives the same content on every
// machine and library version.

#include <cstdint>

namespace content {

class ContentRandom {
public:
    explicit ContentRandom(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}

    uint64_t Next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }
    float Range(float low, float high) { return low + (high - low) * Unit(); }
    // Uniform in [0, count).
    int Below(int count) { return static_cast<int>(Next() % static_cast<uint64_t>(count)); }

private:
    uint64_t m_state;
};

}  // namespace content
