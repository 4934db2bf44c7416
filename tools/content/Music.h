#pragma once
// Generated tank music: a calm piece in a standard MIDI file (format 1),
// slow, modal, with soft pads, a fretless bass, a sparse melody and a few
// high sparkles, made from a seed. The piece ends exactly on a bar line
// after a cadence back to its first chord, so looping it has no seam.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct MusicStyle {
    uint32_t seed = 1;
    int tonic = 50;       // MIDI note of the key's tonic (50 = D)
    int mode = 0;         // 0 dorian, 1 aeolian, 2 lydian, 3 major pentatonic
    float tempo = 66.0f;  // quarter notes per minute
    int bars = 48;        // 4/4 bars
    int padProgram = 94;  // General MIDI programs (0-based)
    int melodyProgram = 46;
    int bassProgram = 35;
    int sparkleProgram = 98;
};

std::vector<uint8_t> ComposeMidi(const MusicStyle& style);

// Seconds the piece lasts.
float MusicLength(const MusicStyle& style);

}  // namespace content
