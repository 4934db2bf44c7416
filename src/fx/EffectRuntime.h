#pragma once
// Process-wide state of the vertex-shader passes: the phase accumulators
// all passes of a kind share, the vertex programs made for the device in use,
// and the messages that are shown only once. Tests call Reset().

#include <cstdint>

namespace fx {

struct EffectPrograms {
    uint64_t deviceSerial = 0;  // the device the handles belong to (0: none)
    uint32_t bumpPoint = 0;     // 0 until made
    uint32_t bumpDirectional = 0;
    uint32_t fur = 0;
    uint32_t toon = 0;
    // A program the device refused: not tried again on that device.
    bool bumpFailed = false;
    bool furFailed = false;
    bool toonFailed = false;
};

struct EffectRuntime {
    // Shared by all bump passes: += 0.01 per apply, and the texture
    // animation's phase, += 0.002 per apply.
    float bumpPhase = 0.0f;
    float bumpTexturePhase = 0.0f;
    // Shared by all fur/grass passes: += 0.1 per draw (the wind's turn).
    float furWavePhase = 0.0f;
    EffectPrograms programs;
    bool bumpMessageShown = false;
    bool furMessageShown = false;
    bool toonMessageShown = false;
    bool convertMessageShown = false;

    void Reset() { *this = EffectRuntime{}; }
};

EffectRuntime& GetEffectRuntime();

}  // namespace fx
