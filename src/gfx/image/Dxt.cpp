/*
 * Decodes and encodes single 4×4 DXT1/3/5 blocks as sixteen 0xAARRGGBB texels. Decoding builds a
 * four-entry palette from the two R5G6B5 endpoints in DecodeColours; DXT3 then overwrites each
 * alpha from a 4-bit nibble, and DXT5 from an eight-entry alpha ramp chosen by 3-bit codes.
 * Encoding turns the texels into R, G, B, A bytes for stb_compress_dxt_block. For a DXT1 block
 * with any texel below alpha 128, it first gives those texels an opaque texel's colour, then
 * rewrites stb's output into the punch-through palette with MakePunchThrough. DXT3 alpha nibbles
 * are quantised here rather than by stb.
 */
#include "gfx/image/Dxt.h"

#include <stb_dxt.h>

#include <cstring>

namespace gfx {

namespace {

// Each channel must be 0..255; a larger value would spill into the next channel's bits.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Widens by bit replication, so that the top of each range reaches 255. For example, r5 = 31 gives
// 248 | 7 = 255, and g6 = 32 gives 128 | 2 = 130.
void Expand565(uint16_t c, uint32_t* r, uint32_t* g, uint32_t* b) {
    uint32_t r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
    *r = (r5 << 3) | (r5 >> 2);
    *g = (g6 << 2) | (g6 >> 4);
    *b = (b5 << 3) | (b5 >> 2);
}

// The colour half of a block (8 bytes). With threeColour, c0 <= c1 selects
// the punch-through palette of DXT1.
void DecodeColours(const uint8_t* block, bool threeColour, uint32_t texels[16]) {
    // The endpoints are little-endian 16-bit words in bytes 0–3; the colour indices follow in
    // bytes 4–7.
    uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    uint32_t r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    Expand565(c0, &r[0], &g[0], &b[0]);
    Expand565(c1, &r[1], &g[1], &b[1]);
    // DXT3 and DXT5 pass threeColour false, so they always use four colours whatever the endpoint
    // order. For example, r0 = 255 and r1 = 0 give r2 = 510 / 3 = 170 and r3 = 255 / 3 = 85.
    if (!threeColour || c0 > c1) {
        r[2] = (2 * r[0] + r[1]) / 3;
        g[2] = (2 * g[0] + g[1]) / 3;
        b[2] = (2 * b[0] + b[1]) / 3;
        r[3] = (r[0] + 2 * r[1]) / 3;
        g[3] = (g[0] + 2 * g[1]) / 3;
        b[3] = (b[0] + 2 * b[1]) / 3;
    } else {
        // With r0 = 255 and r1 = 0 the midpoint truncates to 127. Index 3 becomes transparent
        // black with alpha 0.
        r[2] = (r[0] + r[1]) / 2;
        g[2] = (g[0] + g[1]) / 2;
        b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = a[3] = 0;
    }
    uint32_t indices = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                       (static_cast<uint32_t>(block[6]) << 16) |
                       (static_cast<uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i) {
        // Two bits per texel, with texel 0 in the lowest bits of byte 4, so texel i reads bits 2i
        // and 2i + 1.
        uint32_t k = (indices >> (2 * i)) & 3;
        texels[i] = Argb(a[k], r[k], g[k], b[k]);
    }
}

// Keeps RGB and replaces only the top byte; alpha must not exceed 255.
void SetAlpha(uint32_t* texel, uint32_t alpha) {
    *texel = (*texel & 0x00ffffffu) | (alpha << 24);
}

uint8_t AlphaOf(uint32_t texel) {
    return static_cast<uint8_t>(texel >> 24);
}

}  // namespace

void DecodeDxt1Block(const uint8_t* block, uint32_t texels[16]) {
    DecodeColours(block, true, texels);
}

void DecodeDxt3Block(const uint8_t* block, uint32_t texels[16]) {
    DecodeColours(block + 8, false, texels);
    for (int i = 0; i < 16; ++i) {
        // The first 8 bytes hold 16 nibbles, the low nibble for the even texel. Times 17 maps 15
        // to 255 and 8 to 136.
        uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        SetAlpha(&texels[i], nibble * 17);
    }
}

void DecodeDxt5Block(const uint8_t* block, uint32_t texels[16]) {
    // The DXT5 alpha half is bytes 0–7, and the colour half is bytes 8–15.
    DecodeColours(block + 8, false, texels);
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t i = 2; i < 8; ++i) {
            // With a0 = 255 and a1 = 0, alpha[2] = 6·255 / 7 = 218 and alpha[7] = 255 / 7 = 36.
            alpha[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
        }
    } else {
        for (uint32_t i = 2; i < 6; ++i) {
            // With a0 = 0 and a1 = 255, the steps are 51, 102, 153 and 204. The two ends 0 and 255
            // are then fixed explicitly.
            alpha[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
        }
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The sixteen 3-bit codes fill bytes 2–7. They are gathered into one 64-bit word so that codes
    // crossing byte boundaries come out with a single shift.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        SetAlpha(&texels[i], alpha[(bits >> (3 * i)) & 7]);
    }
}

void DecodeDxtBlock(Format format, const uint8_t* block, uint32_t texels[16]) {
    switch (format) {
        case Format::Dxt1:
            DecodeDxt1Block(block, texels);
            break;
        case Format::Dxt3:
            DecodeDxt3Block(block, texels);
            break;
        case Format::Dxt5:
            DecodeDxt5Block(block, texels);
            break;
        default:
            break;
    }
}

namespace {

// stb wants R, G, B, A bytes per texel.
void ToRgbaBytes(const uint32_t texels[16], unsigned char rgba[64]) {
    for (int i = 0; i < 16; ++i) {
        rgba[4 * i + 0] = static_cast<unsigned char>(texels[i] >> 16);
        rgba[4 * i + 1] = static_cast<unsigned char>(texels[i] >> 8);
        rgba[4 * i + 2] = static_cast<unsigned char>(texels[i]);
        rgba[4 * i + 3] = AlphaOf(texels[i]);
    }
}

// Squared RGB distance, with alpha ignored. The maximum, 3·255², fits easily in an int.
uint32_t Distance2(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    int dr = static_cast<int>((a >> 16) & 255) - static_cast<int>(r);
    int dg = static_cast<int>((a >> 8) & 255) - static_cast<int>(g);
    int db = static_cast<int>(a & 255) - static_cast<int>(b);
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Rewrites an opaque 4-colour block into the punch-through palette: endpoints
// ordered c0 <= c1, index 3 for texels with alpha below 128, the nearest of
// c0, c1 and their midpoint for the others.
void MakePunchThrough(const uint32_t texels[16], uint8_t* block) {
    // Ordering the endpoints c0 <= c1 makes DecodeColours pick the three-colour palette, since it
    // tests c0 > c1. Every index is then recomputed, not remapped from stb's.
    uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    if (c0 > c1) {
        uint16_t t = c0;
        c0 = c1;
        c1 = t;
    }
    block[0] = static_cast<uint8_t>(c0);
    block[1] = static_cast<uint8_t>(c0 >> 8);
    block[2] = static_cast<uint8_t>(c1);
    block[3] = static_cast<uint8_t>(c1 >> 8);
    uint32_t r[3], g[3], b[3];
    Expand565(c0, &r[0], &g[0], &b[0]);
    Expand565(c1, &r[1], &g[1], &b[1]);
    r[2] = (r[0] + r[1]) / 2;
    g[2] = (g[0] + g[1]) / 2;
    b[2] = (b[0] + b[1]) / 2;
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        // Texels below alpha 128 get index 3. The others take the nearest of c0, c1 and the
        // midpoint, and a tie keeps the lower index because the comparison is strict.
        uint32_t best = 3;
        if (AlphaOf(texels[i]) >= 128) {
            best = 0;
            uint32_t bestDistance = Distance2(texels[i], r[0], g[0], b[0]);
            for (uint32_t k = 1; k < 3; ++k) {
                uint32_t d = Distance2(texels[i], r[k], g[k], b[k]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
        }
        indices |= best << (2 * i);
    }
    // Only bytes 4–7 are rewritten here; the endpoints were written above.
    for (int i = 0; i < 4; ++i) {
        block[4 + i] = static_cast<uint8_t>(indices >> (8 * i));
    }
}

}  // namespace

// The block must have room for 8 bytes for DXT1 and 16 for DXT3/5; any other format leaves it
// unwritten.
void EncodeDxtBlock(Format format, const uint32_t texels[16], uint8_t* block) {
    unsigned char rgba[64];
    ToRgbaBytes(texels, rgba);
    switch (format) {
        case Format::Dxt1: {
            // Transparent texels must not pull the endpoints: they take the
            // colour of an opaque texel for the fit.
            int opaque = -1;
            bool transparent = false;
            for (int i = 0; i < 16; ++i) {
                if (AlphaOf(texels[i]) < 128) {
                    transparent = true;
                } else if (opaque < 0) {
                    opaque = i;
                }
            }
            // If every texel is transparent, opaque stays −1 and the colours are left as they are.
            // MakePunchThrough still sets every index to 3.
            if (transparent && opaque >= 0) {
                for (int i = 0; i < 16; ++i) {
                    if (AlphaOf(texels[i]) < 128) {
                        std::memcpy(&rgba[4 * i], &rgba[4 * opaque], 4);
                    }
                }
            }
            // A third argument of 0 asks stb for a colour-only 8-byte block.
            stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
            // The palette is rewritten only when some texel is transparent; fully opaque blocks
            // keep stb's output unchanged.
            if (transparent) {
                MakePunchThrough(texels, block);
            }
            break;
        }
        case Format::Dxt3: {
            for (int i = 0; i < 8; ++i) {
                // (a + 8) / 17 rounds to the nearest nibble, the inverse of the decoder's ×17. For
                // example, 255 → 15, 136 → 8, 8 → 0 and 9 → 1. The low nibble holds the even
                // texel, as in DecodeDxt3Block.
                uint32_t lo = (AlphaOf(texels[2 * i]) + 8) / 17;
                uint32_t hi = (AlphaOf(texels[2 * i + 1]) + 8) / 17;
                block[i] = static_cast<uint8_t>(lo | (hi << 4));
            }
            stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_HIGHQUAL);
            break;
        }
        case Format::Dxt5:
            // With the alpha flag set, stb writes the 8-byte alpha block before the colour block,
            // which is the DXT5 layout.
            stb_compress_dxt_block(block, rgba, 1, STB_DXT_HIGHQUAL);
            break;
        default:
            break;
    }
}

}  // namespace gfx
