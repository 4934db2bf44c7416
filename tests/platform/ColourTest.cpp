/*
 * Checks the float-to-byte colour conversions. PackChannel clamps a channel to 0..1, with NaN of
 * either sign giving 0, and rounds it to the nearest of 256 steps. PackColour and UnpackColour
 * convert between a colour and a 32-bit word holding alpha, red, green and blue from the top byte
 * down.
 */
#include "platform/Colour.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct PackCase {
    float channel;
    uint8_t expected;
};

TEST(Colour, PacksChannelsWithClampAndRounding) {
    const PackCase cases[] = {
        {-0.5f, 0},
        {0.0f, 0},
        {1.0f / 255.0f, 1},
        {0.5f, 128},
        {0.998f, 254},
        {1.0f, 255},
        {7.0f, 255},
        {0.2f / 255.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PackChannel(c.channel), c.expected) << "channel " << c.channel;
    }
}

TEST(Colour, PacksAsA8R8G8B8AndUnpacksBack) {
    // The channels 1.0, 0.5 and 0.25 become 0xff, 0x80 and 0x40, which puts red in bits 16-23,
    // green in bits 8-15, blue in bits 0-7 and alpha above them.
    EXPECT_EQ(platform::PackColour(1.0f, 0.5f, 0.25f, 0.0f), 0x00ff8040u);
    EXPECT_EQ(platform::PackColour(0.0f, 0.0f, 1.0f, 1.0f), 0xff0000ffu);
    platform::ColourF c = platform::UnpackColour(0x80ff4000u);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    // Unpacking divides each byte by 255 and packing rounds it back, so every byte value survives
    // the round trip exactly.
    for (uint32_t packed : {0x00000000u, 0x12345678u, 0xffffffffu, 0x80ff4000u}) {
        EXPECT_EQ(platform::PackColour(platform::UnpackColour(packed)), packed);
    }
}

}  // namespace
