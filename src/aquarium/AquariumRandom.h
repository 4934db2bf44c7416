#pragma once
// The random numbers of one aquarium. Every draw the fish and the tank make
// comes from the aquarium's own generator, so a run is reproducible from its
// seeds and nothing else in the program disturbs the sequence.
//
// The generator is the C library's rand() of the platform the aquarium was
// made for: a 32-bit linear congruential state (state × 214013 + 2531011)
// answering bits 16 to 30, so values run from 0 to 32767. A new generator
// holds the seed 1, as a program that never called srand().
//
// The aquarium reseeds it at fixed points (adding a fish, refilling a swim
// queue) from the wall-clock time in whole seconds; that clock is part of the
// generator so tests can fix it.

#include <cstdint>
#include <functional>

namespace aquarium {

class AquariumRandom {
public:
    static constexpr int kMax = 32767;

    AquariumRandom();

    void Seed(uint32_t seed) { m_state = seed; }
    uint32_t State() const { return m_state; }

    // The next value, 0 to kMax.
    int Next();

    // a + (Next() mod n) / n × (b − a): n evenly spaced values from a up to
    // (but not reaching) b. n must be positive.
    float R(float a, float b, int n);
    // a + Next() mod (b − a): an integer from a up to b − 1. b must exceed a.
    int Ri(int a, int b);

    // Whole seconds since the epoch, as time() gives them, or what the
    // clock installed by SetClock answers.
    int64_t Now() const;
    // Replaces the wall clock; an empty function restores it.
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

    // Seeds with the integer part of value (the low 32 bits of it when it
    // lies beyond 32 bits; 0 for a value that is not finite).
    void SeedWith(double value);

private:
    uint32_t m_state = 1;
    std::function<int64_t()> m_clock;
};

}  // namespace aquarium
