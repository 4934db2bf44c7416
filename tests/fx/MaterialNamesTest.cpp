/*
 * Checks the functions that turn material setting codes into display labels. Codes outside a
 * table's range fall back to a fixed label, which differs by table. Some tables ignore the higher
 * bits of the code. Labels are compared byte for byte, so spacing and odd capitals are part of
 * what is checked.
 */
#include "fx/MaterialNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    uint32_t code;
    const char* name;
};

// Codes 1 to 24 have labels; 0, 25 and 0x104 all fall back to "DISABLE".
TEST(MaterialNames, TextureOperations) {
    const NameCase cases[] = {{1, "Disable"},
                              {2, "Use Arg 1"},
                              {4, "Modulate"},
                              {11, "Add Smooth"},
                              {15, "Blend Texture  AlphaPM"},
                              {18, "Modulate Alpha & Add Color"},
                              {21, "Modulate Inv.Color & Add Alpha"},
                              {23, "BumpEnvMapLuminancE"},
                              {24, "Dot Product3"},
                              {0, "DISABLE"},
                              {25, "DISABLE"},
                              {0x104, "DISABLE"}};
    for (const NameCase& c : cases) {
        EXPECT_STREQ(fx::TextureOpName(c.code), c.name) << c.code;
    }
}

// High bits are dropped before lookup: 0x17 reads as 7 (GREATEREQUAL) and 0x25 as 5 (SRCALPHA).
// Out-of-range low values give each table's own fallback, for example " NONE" with a leading
// space, "0", or "SRCCOLOR".
TEST(MaterialNames, LowBitsSelectWithOddFallbacks) {
    struct TableCase {
        const char* (*name)(uint32_t);
        NameCase entry;
    };
    const TableCase cases[] = {
        {fx::TextureArgName, {0, "Diffuse"}},
        {fx::TextureArgName, {3, "TFactor"}},
        {fx::TextureArgName, {0x12, "Texture"}},  // "Invert" does not change the label
        {fx::TextureArgName, {4, "Diffuse"}},
        {fx::FilterName, {0, "NONE"}},
        {fx::FilterName, {3, "ANISOTROPIC"}},
        {fx::FilterName, {4, " NONE"}},
        {fx::FilterName, {5, " NONE"}},
        {fx::FilterName, {0x12, "LINEAR"}},
        {fx::CompareName, {1, "NEVER"}},
        {fx::CompareName, {8, "ALWAYS"}},
        {fx::CompareName, {0, "0"}},
        {fx::CompareName, {9, "0"}},
        {fx::CompareName, {0x17, "GREATEREQUAL"}},
        {fx::BlendName, {1, "ZERO"}},
        {fx::BlendName, {13, "BOTHINVSRCALPHA"}},
        {fx::BlendName, {0, "SRCCOLOR"}},
        {fx::BlendName, {14, "SRCCOLOR"}},
        {fx::BlendName, {0x25, "SRCALPHA"}},
        {fx::CullName, {1, "Do not cull"}},
        {fx::CullName, {2, "Cull clockwise"}},
        {fx::CullName, {3, "Cull counterclockwise"}},
        {fx::FillName, {1, "POINT"}},
        {fx::FillName, {2, "WIREFRAME"}},
        {fx::FillName, {3, "SOLID"}},
    };
    for (const TableCase& c : cases) {
        EXPECT_STREQ(c.name(c.entry.code), c.entry.name) << c.entry.code;
    }
    // Each call answers a label of its own: no shared buffer to copy out of.
    const char* first = fx::BlendName(1);
    fx::BlendName(2);
    EXPECT_STREQ(first, "ZERO");
}

}  // namespace
