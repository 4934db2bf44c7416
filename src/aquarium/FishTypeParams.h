#pragma once
// The tuning of the fish body types: 20 blocks of 34 words of 32 bits, one
// per body type, plus six global values shared by all fish ("P1" to "P6").
// Word 0 is the type index (int32); the words in kIntWords are int32, the
// others floats. The words the motion reads (wN in the motion's formulas):
//
//   1, 2    size base and size variation
//   3 - 7   elasticity of the body bones "b1" to "b5"
//   8       tail-fin elasticity        10  divisor of the tail-fin sway ("ii")
//   13, 14  pectoral-fin gain, offset  15  int: pectoral sign (1: +1, else -1)
//   16      body tilt gain             17  amplitude limit of the tail beat
//   18      eye turn gain
//   20 - 22 int: fin rows P2, P3, P4 (1 flapping, 0 trailing; P4 2: waving
//           spines, any other value: not animated)
//   24      int: pectoral spines wave on a timer
//   27, 28  lower and upper bound of the random swim speed factor
//   29      swim effort (time scale, first speed factor, < 1: lazy patterns)
//   32, 33  "i_rotat", "i_speed" (read live by the motion)
// Words 9, 11, 12, 19, 23, 25, 26, 30 and 31 are shown and stored by the
// tuning dialog only.

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace aquarium {

class FishTypeParams {
public:
    static constexpr int kWords = 34;

    // Named words.
    static constexpr int kType = 0;
    static constexpr int kSizeBase = 1;
    static constexpr int kSizeVariation = 2;
    static constexpr int kElasticity1 = 3;  // to kElasticity1 + 4 for "b5"
    static constexpr int kTailElasticity = 8;
    static constexpr int kTailSway = 10;
    static constexpr int kPectoralGain = 13;
    static constexpr int kPectoralOffset = 14;
    static constexpr int kPectoralSign = 15;
    static constexpr int kTiltGain = 16;
    static constexpr int kAmplitudeLimit = 17;
    static constexpr int kEyeGain = 18;
    static constexpr int kFinRowP2 = 20;
    static constexpr int kFinRowP3 = 21;
    static constexpr int kFinRowP4 = 22;
    static constexpr int kPectoralTimer = 24;
    static constexpr int kMinSpeed = 27;
    static constexpr int kMaxSpeed = 28;
    static constexpr int kSwimEffort = 29;
    static constexpr int kRotat = 32;
    static constexpr int kSpeed = 33;

    static constexpr std::array<int, 8> kIntWords = {0, 15, 19, 20, 21, 22, 23, 24};
    static constexpr bool IsIntWord(int word) {
        for (int w : kIntWords) {
            if (w == word) {
                return true;
            }
        }
        return false;
    }

    // The defaults of every type (type index 0).
    FishTypeParams();

    float F(int word) const { return std::bit_cast<float>(m_words[Index(word)]); }
    int32_t I(int word) const { return static_cast<int32_t>(m_words[Index(word)]); }
    uint32_t Bits(int word) const { return m_words[Index(word)]; }
    void SetF(int word, float value) { m_words[Index(word)] = std::bit_cast<uint32_t>(value); }
    void SetI(int word, int32_t value) { m_words[Index(word)] = static_cast<uint32_t>(value); }

    bool operator==(const FishTypeParams&) const = default;

private:
    static size_t Index(int word) {
        assert(word >= 0 && word < kWords);
        return static_cast<size_t>(word);
    }

    std::array<uint32_t, kWords> m_words{};
};

// The six global values; the motion reads P3 and P4 (the quadratic terms of
// the elastic tail response), the dialog shows and edits all six.
struct FishGlobals {
    float p1 = 0.5f;
    float p2 = 0.0f;
    float p3 = 8.0f;
    float p4 = 8.0f;
    float p5 = 0.6f;
    float p6 = 0.1f;
};

// The 20 type blocks with their per-type values, and the globals.
class FishTypeTable {
public:
    static constexpr int kTypes = 20;

    FishTypeTable() { Reset(); }
    // Every block and global back to the built-in values.
    void Reset();

    // The block of a type; types outside 0..19 answer type 0's block.
    FishTypeParams& Type(int type);
    const FishTypeParams& Type(int type) const;
    FishGlobals& Globals() { return m_globals; }
    const FishGlobals& Globals() const { return m_globals; }

    // The built-in block of a type (what Reset gives it).
    static FishTypeParams BuiltIn(int type);

private:
    std::array<FishTypeParams, kTypes> m_types;
    FishGlobals m_globals;
};

}  // namespace aquarium
