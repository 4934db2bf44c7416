// Images built in code: texel conversions, DXT blocks with known colours, the
// DDS reader against honest and lying headers, PNG output, mip chains with
// box and mirrored triangle filters, and colour keys.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/image/ColourKey.h"
#include "gfx/image/Dds.h"
#include "gfx/image/Dxt.h"
#include "gfx/image/ImageDecode.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "gfx/image/Resample.h"
#include "platform/ByteIo.h"
#include "support/TempDir.h"

namespace {

using gfx::Format;
using gfx::Image;

// Create refuses some sizes. The EXPECT records that failure, and returning an empty Image lets
// the caller go on to fail its own checks rather than dereference an empty optional.
Image MakeImage(Format format, uint32_t width, uint32_t height, uint32_t levels = 1,
                uint32_t faces = 1) {
    auto image = Image::Create(format, width, height, levels, faces);
    EXPECT_TRUE(image.has_value());
    return image ? std::move(*image) : Image();
}

// A1R5G5B5 etc. images filled from words, level 0 of face 0.
Image FromArgb(Format format, uint32_t width, uint32_t height, std::vector<uint32_t> argb) {
    Image image = MakeImage(format, width, height);
    gfx::ArgbToSurface(argb, image, 0, 0);
    return image;
}

TEST(ImageFormat, SizesOfSurfaces) {
    struct Case {
        Format format;
        uint32_t width, height;
        uint64_t bytes;
    };
    // Compressed sizes round up to whole blocks. DXT1 5x3 is 2x1 blocks of 8 bytes, giving 16.
    // DXT5 13x7 is 4x2 blocks of 16 bytes, giving 128. DXT1 747x600 is ceil(747/4) = 187 by
    // ceil(600/4) = 150 blocks times 8, giving 224400.
    const std::vector<Case> cases = {
        {Format::A8R8G8B8, 3, 2, 24},     {Format::R8G8B8, 2, 2, 12},  // rows not padded
        {Format::R5G6B5, 5, 1, 10},       {Format::L8, 7, 3, 21},
        {Format::Dxt1, 1, 1, 8},          {Format::Dxt1, 5, 3, 16},  // blocks round up
        {Format::Dxt3, 8, 8, 64},         {Format::Dxt5, 13, 7, 128},
        {Format::Dxt1, 747, 600, 224400},  // 187 × 150 blocks
        {Format::Unknown, 4, 4, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gfx::SurfaceBytes(c.format, c.width, c.height), c.bytes)
            << gfx::FormatName(c.format) << " " << c.width << "x" << c.height;
    }
    // The chain halves, rounding down, until both sides are 1: 13x7, 6x3, 3x1, 1x1 gives 4, and
    // 256 gives 9.
    EXPECT_EQ(gfx::FullMipCount(256, 256), 9u);
    EXPECT_EQ(gfx::FullMipCount(13, 7), 4u);
    EXPECT_EQ(gfx::FullMipCount(1, 1), 1u);
    // The Dxt5 enumerator equals its FOURCC, with the bytes 'D','X','T','5' packed low byte first.
    EXPECT_EQ(static_cast<uint32_t>(Format::Dxt5), 0x35545844u);

    EXPECT_FALSE(Image::Create(Format::A8R8G8B8, 0, 4).has_value());
    // A 4x4 image has the 3-level chain 4, 2, 1, so 4 levels are refused.
    EXPECT_FALSE(Image::Create(Format::A8R8G8B8, 4, 4, 4).has_value());  // chain is 3
    EXPECT_FALSE(Image::Create(Format::A8R8G8B8, 4, 4, 1, 2).has_value());
    EXPECT_FALSE(Image::Create(Format::D32, 4, 4).has_value());
    EXPECT_FALSE(Image::Create(Format::A8R8G8B8, gfx::kMaxImageDimension + 1, 1).has_value());
    // 16384 x 8193 is refused for its texel count while 16384 x 16 is accepted, so the product is
    // limited apart from each side.
    EXPECT_FALSE(Image::Create(Format::L8, 16384, 8193).has_value());  // too many texels
    EXPECT_TRUE(Image::Create(Format::L8, 16384, 16).has_value());
}

TEST(PixelConvert, TexelsWidenAndNarrowPerFormat) {
    struct Case {
        Format format;
        std::vector<uint8_t> bytes;
        uint32_t argb;
    };
    // Texels are stored low byte first: 0x80112233 is 33 22 11 80. Narrow fields widen by
    // repeating their top bits: 5-bit 10000 becomes 0x84 and 6-bit 100000 becomes 0x82. The
    // nibbles of 0x4321 double to 0x44332211. In A1R5G5B5, 0x001f has a clear alpha bit and full
    // blue, giving 0x000000ff.
    const std::vector<Case> cases = {
        {Format::A8R8G8B8, {0x33, 0x22, 0x11, 0x80}, 0x80112233},
        {Format::X8R8G8B8, {0x33, 0x22, 0x11, 0xff}, 0xff112233},
        {Format::R8G8B8, {0x33, 0x22, 0x11}, 0xff112233},
        {Format::R5G6B5, {0x00, 0xf8}, 0xffff0000},
        {Format::R5G6B5, {0xe0, 0x07}, 0xff00ff00},
        {Format::R5G6B5, {0x10, 0x84}, 0xff848284},  // 10000 100000 10000
        {Format::A1R5G5B5, {0x1f, 0x00}, 0x000000ff},
        {Format::A1R5G5B5, {0x00, 0xfc}, 0xffff0000},
        {Format::X1R5G5B5, {0xe0, 0x83}, 0xff00ff00},
        {Format::A4R4G4B4, {0x21, 0x43}, 0x44332211},
        {Format::A8, {0x7f}, 0x7f000000},
        {Format::L8, {0x40}, 0xff404040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gfx::FormatName(c.format));
        EXPECT_EQ(gfx::ReadTexel(c.format, c.bytes.data()), c.argb);
        // The output is prefilled with 0xcd, so a byte that WriteTexel leaves unwritten shows as a
        // mismatch. Each argb must be exactly representable for the round trip to reproduce the
        // bytes.
        std::vector<uint8_t> written(c.bytes.size(), 0xcd);
        gfx::WriteTexel(c.format, c.argb, written.data());
        EXPECT_EQ(written, c.bytes);
    }
    // X bits are never read.
    const uint8_t x8[4] = {0x33, 0x22, 0x11, 0x00};
    EXPECT_EQ(gfx::ReadTexel(Format::X8R8G8B8, x8), 0xff112233u);
    const uint8_t x1[2] = {0xe0, 0x03};
    EXPECT_EQ(gfx::ReadTexel(Format::X1R5G5B5, x1), 0xff00ff00u);
}

TEST(Dxt, BlocksDecodeToKnownColours) {
    // Colours: red 0xf800, blue 0x001f. Texel i uses index i mod 4 (0xe4 = 3,2,1,0).
    const uint8_t indices[4] = {0xe4, 0xe4, 0xe4, 0xe4};
    auto colourBlock = [&](uint16_t c0, uint16_t c1, uint8_t* out) {
        out[0] = static_cast<uint8_t>(c0);
        out[1] = static_cast<uint8_t>(c0 >> 8);
        out[2] = static_cast<uint8_t>(c1);
        out[3] = static_cast<uint8_t>(c1 >> 8);
        std::memcpy(out + 4, indices, 4);
    };
    uint32_t texels[16];

    uint8_t four[8];
    colourBlock(0xf800, 0x001f, four);  // c0 > c1: four colours, thirds
    gfx::DecodeDxt1Block(four, texels);
    // With c0 > c1, index 2 is two thirds c0 plus one third c1 (255·2/3 = 0xaa red, 0x55 blue) and
    // index 3 the reverse.
    const uint32_t fourExpected[4] = {0xffff0000, 0xff0000ff, 0xffaa0055, 0xff5500aa};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(texels[i], fourExpected[i % 4]) << i;
    }

    uint8_t three[8];
    colourBlock(0x001f, 0xf800, three);  // c0 <= c1: half-way colour and transparent black
    gfx::DecodeDxt1Block(three, texels);
    // Index 2 is the mean, with 255/2 rounded down to 0x7f, and index 3 has alpha 0 as well as
    // black colour.
    const uint32_t threeExpected[4] = {0xff0000ff, 0xffff0000, 0xff7f007f, 0x00000000};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(texels[i], threeExpected[i % 4]) << i;
    }

    // DXT3: explicit 4-bit alpha, texel i has alpha i·17; colours always use four steps.
    uint8_t dxt3[16];
    // Byte i packs alphas 2i (low nibble) and 2i+1 (high nibble). Nibble n widens to n·17, so
    // texel 15 gets 255.
    for (int i = 0; i < 8; ++i) {
        dxt3[i] = static_cast<uint8_t>((2 * i) | ((2 * i + 1) << 4));
    }
    colourBlock(0x001f, 0xf800, dxt3 + 8);
    gfx::DecodeDxt3Block(dxt3, texels);
    // With c0 blue and c1 red, c0 <= c1 here, yet DXT3 still gives thirds at indices 2 and 3 where
    // the DXT1 block above gave the mean and transparent black.
    const uint32_t dxt3Colours[4] = {0x0000ff, 0xff0000, 0x5500aa, 0xaa0055};
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(texels[i], ((i * 17) << 24) | dxt3Colours[i % 4]) << i;
    }

    // DXT5: eight-step alpha (a0 > a1) and six-step alpha with 0 and 255.
    struct AlphaCase {
        uint8_t a0, a1;
        uint32_t alphas[8];
    };
    // With a0 > a1, indices 2 to 7 step between the ends in sevenths, rounded down: 6·255/7 =
    // 218.6 gives 218, and (6·200 + 100)/7 = 185.7 gives 185. With a0 <= a1, indices 2 to 5 step
    // in fifths (51, 102, 153, 204), and 6 and 7 are fixed at 0 and 255.
    const AlphaCase alphaCases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
    };
    for (const auto& a : alphaCases) {
        uint8_t dxt5[16] = {a.a0, a.a1};
        // Texel i uses alpha index i mod 8: 3-bit fields 0,1,...,7,0,1,...
        uint64_t bits = 0;
        for (uint64_t i = 0; i < 16; ++i) {
            // Sixteen 3-bit indices fill 48 bits, which the next loop stores low byte first in
            // bytes 2 to 7 of the block.
            bits |= (i % 8) << (3 * i);
        }
        for (int i = 0; i < 6; ++i) {
            dxt5[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
        }
        // Both colour endpoints are 0xffff, so every texel is white and only alpha varies.
        colourBlock(0xffff, 0xffff, dxt5 + 8);
        gfx::DecodeDxt5Block(dxt5, texels);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(texels[i], (a.alphas[i % 8] << 24) | 0xffffff) << i;
        }
    }
}

TEST(Dxt, EncodedBlocksDecodeCloseToTheirSource) {
    // A two-colour block survives exactly; a DXT1 block with holes keeps them.
    uint32_t source[16];
    for (int i = 0; i < 16; ++i) {
        // Texels 0, 3, 6, 9, 12 and 15 are transparent black; the others alternate red and blue.
        // Two colours plus holes fit DXT1's three-colour mode, so decoding must give the source
        // back exactly.
        source[i] = (i % 3 == 0) ? 0x00000000 : ((i & 1) ? 0xffff0000 : 0xff0000ff);
    }
    uint8_t block[16];
    uint32_t decoded[16];
    gfx::EncodeDxtBlock(Format::Dxt1, source, block);
    gfx::DecodeDxt1Block(block, decoded);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(decoded[i], source[i]) << i;
    }
    // Red and blue with one texel at alpha 0x40.
    for (int i = 0; i < 16; ++i) {
        source[i] = (i & 1) ? 0xffff0000 : 0xff0000ff;
    }
    source[5] = 0x40ff0000;
    gfx::EncodeDxtBlock(Format::Dxt5, source, block);
    gfx::DecodeDxt5Block(block, decoded);
    // Only two alpha values occur, 0xff and 0x40, and DXT5 must give 0x40 back exactly while the
    // other texels stay opaque.
    EXPECT_EQ(decoded[5], 0x40ff0000u);
    EXPECT_EQ(decoded[0], 0xff0000ffu);
    // DXT3 keeps 4 bits of alpha: 64/17 ≈ 3.76 rounds to step 4, which widens to 68 = 0x44.
    gfx::EncodeDxtBlock(Format::Dxt3, source, block);
    gfx::DecodeDxt3Block(block, decoded);
    EXPECT_EQ(decoded[5], 0x44ff0000u);  // the nearest 4-bit step of 0x40
    EXPECT_EQ(decoded[1], 0xffff0000u);
}

// A DDS image with distinct bytes in every surface, so that a misplaced
// surface shows.
Image PatternImage(Format format, uint32_t width, uint32_t height, uint32_t levels,
                   uint32_t faces) {
    Image image = MakeImage(format, width, height, levels, faces);
    // next is a uint8_t, so after 255 it wraps to 0. Large images repeat values, but the bytes
    // still run on across surfaces in face-then-level order.
    uint8_t next = 1;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            for (uint8_t& b : image.Surface(face, level)) {
                b = next++;
            }
        }
    }
    return image;
}

TEST(Dds, WrittenFilesReadBackSurfaceForSurface) {
    struct Case {
        Format format;
        uint32_t width, height, levels, faces;
    };
    const std::vector<Case> cases = {
        {Format::A8R8G8B8, 4, 2, 3, 1}, {Format::X8R8G8B8, 3, 3, 1, 1},
        {Format::R8G8B8, 2, 2, 2, 1},   {Format::R5G6B5, 5, 1, 3, 1},
        {Format::X1R5G5B5, 2, 2, 1, 1}, {Format::A1R5G5B5, 2, 2, 1, 1},
        {Format::A4R4G4B4, 2, 2, 1, 1}, {Format::A8, 3, 2, 1, 1},
        {Format::L8, 3, 2, 2, 1},       {Format::Dxt1, 5, 3, 3, 1},
        {Format::Dxt3, 8, 8, 4, 1},     {Format::Dxt5, 4, 4, 3, 6},
        {Format::X8R8G8B8, 2, 2, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gfx::FormatName(c.format));
        Image image = PatternImage(c.format, c.width, c.height, c.levels, c.faces);
        // The DDS bytes go through the generic DecodeImage, so type detection is exercised as well
        // as the DDS reader. std::equal with both ranges also fails when the surface sizes differ.
        std::vector<uint8_t> file = gfx::WriteDds(image);
        std::string error;
        auto back = gfx::DecodeImage(file, &error);
        ASSERT_TRUE(back.has_value()) << error;
        EXPECT_EQ(back->GetFormat(), c.format);
        EXPECT_EQ(back->Width(), c.width);
        EXPECT_EQ(back->Height(), c.height);
        ASSERT_EQ(back->LevelCount(), c.levels);
        ASSERT_EQ(back->FaceCount(), c.faces);
        for (uint32_t face = 0; face < c.faces; ++face) {
            for (uint32_t level = 0; level < c.levels; ++level) {
                auto a = image.Surface(face, level);
                auto b = back->Surface(face, level);
                EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
            }
        }
    }
}

TEST(Dds, LyingOrTruncatedHeadersAreRefused) {
    // A DXT1 8x8 image with 2 levels holds 32 + 8 bytes of surface data after a 128-byte header (4
    // magic bytes plus 124), 168 bytes in all.
    const std::vector<uint8_t> good = gfx::WriteDds(PatternImage(Format::Dxt1, 8, 8, 2, 1));
    // Each call copies the good file and overwrites one 32-bit word. The offsets count the magic
    // bytes: 4 is the header size, 12 the height, 16 the width, 28 the mip count, 84 the FOURCC
    // and 112 the second caps word.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        platform::PutU32(&bytes[offset], value);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Height 16 makes level 0 64 bytes and level 1 16 bytes, more than the 40 present, so the data
    // is truncated. Mip count 3 fits the 4-level chain of 8x8 but the data holds only 2 levels,
    // while 5 exceeds the chain. In the caps word, 0x200 marks a cube and 0x400 one face, 0xfe00
    // marks a cube with all six faces, and 0x200000 marks a volume.
    const std::vector<Case> cases = {
        {"empty", {}, "unknown image type"},
        {"magic only", {'D', 'D', 'S', ' '}, "header truncated"},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), "header truncated"},
        {"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated"},
        {"no data", std::vector<uint8_t>(good.begin(), good.begin() + 128), "truncated"},
        {"header size", patched(4, 100), "header size"},
        {"height grows", patched(12, 16), "truncated"},
        {"width zero", patched(16, 0), "bad size"},
        {"huge height", patched(12, 16777217), "bad size"},
        {"huge width", patched(16, 0x80000000u), "bad size"},
        {"mip count beyond the chain", patched(28, 5), "mip count"},
        {"mip count lies", patched(28, 3), "truncated"},
        {"volume", patched(112, 0x200000), "volume"},
        {"partial cube", patched(112, 0x200 | 0x400), "six faces"},
        {"full cube without data", patched(112, 0xfe00), "truncated"},
        {"DX10", patched(84, gfx::MakeFourCC('D', 'X', '1', '0')), "DX10"},
        {"DXT2", patched(84, gfx::MakeFourCC('D', 'X', 'T', '2')), "compressed format"},
        {"numeric FOURCC", patched(84, 23), "compressed format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(gfx::DecodeImage(c.bytes, &error).has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The unpatched file must decode, so each refusal above comes from its own patch.
    EXPECT_TRUE(gfx::DecodeImage(good).has_value());
    // Bytes after the last surface do not matter.
    std::vector<uint8_t> longer = good;
    longer.resize(longer.size() + 7, 0xee);
    EXPECT_TRUE(gfx::DecodeImage(longer).has_value());
}

TEST(Dds, BitMasksChooseTheFormatAndUnknownMasksAreRefused) {
    // The pixel format starts at file offset 80 with seven words: flags, FOURCC, bit count, then
    // the R, G, B and A masks.
    std::vector<uint8_t> file = gfx::WriteDds(PatternImage(Format::A8R8G8B8, 2, 2, 1, 1));
    auto withMasks = [&](uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b,
                         uint32_t a) {
        std::vector<uint8_t> bytes = file;
        const uint32_t values[] = {flags, 0, bits, r, g, b, a};
        for (size_t i = 0; i < 7; ++i) {
            platform::PutU32(&bytes[80 + 4 * i], values[i]);
        }
        return gfx::DecodeImage(bytes);
    };
    // A8R8G8B8 masks without the alpha flag still carry alpha.
    auto noFlag = withMasks(0x40, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
    ASSERT_TRUE(noFlag.has_value());
    EXPECT_EQ(noFlag->GetFormat(), Format::A8R8G8B8);
    // A8B8G8R8, all-zero masks, 24-bit with alpha, A8L8: not readable.
    EXPECT_FALSE(withMasks(0x41, 32, 0xff, 0xff00, 0xff0000, 0xff000000).has_value());
    EXPECT_FALSE(withMasks(0x40, 32, 0, 0, 0, 0).has_value());
    EXPECT_FALSE(withMasks(0x41, 24, 0xff0000, 0xff00, 0xff, 0xff).has_value());
    EXPECT_FALSE(withMasks(0x20001, 16, 0xff, 0, 0, 0xff00).has_value());
    EXPECT_FALSE(withMasks(0, 32, 0xff0000, 0xff00, 0xff, 0xff000000).has_value());
}

TEST(ImageDecode, RefusesOtherTypesAndGarbage) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Three bytes give "unknown image type" while forty zero bytes give a TGA error, so input of
    // that length without any signature is tried as TGA.
    const std::vector<Case> cases = {
        {"gif", "GIF89a\x01\x00\x01\x00", "GIF"},
        {"psd", "8BPS\x00\x01", "PSD"},
        {"short", "xyz", "unknown image type"},
        {"png signature only", "\x89PNG\r\n\x1a\n", "PNG"},
        {"jpeg start only", "\xff\xd8\xff", "JPEG"},
        {"bmp magic only", "BM", "BMP"},
        {"ascii pgm", "P2\n2 2\n255\n0 0 0 0\n", "PPM"},
        {"tga-like zeros", std::string(40, '\0'), "TGA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_FALSE(gfx::DecodeImage(bytes, &error).has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(gfx::LoadImageFile("/nonexistent/none.png", &error).has_value());
    // The whole message is compared: "cannot read " followed by the path as given.
    EXPECT_EQ(error, "cannot read /nonexistent/none.png");
}

TEST(PngWriter, WrittenImagesDecodeToTheSameTexels) {
    // The texels include partial and zero alpha with colour behind them. Since the round trip must
    // be exact, colour under zero alpha is kept and not premultiplied.
    const std::vector<uint32_t> texels = {0xff102030, 0x80ff0000, 0x0000ff00,
                                          0xff0000ff, 0xffffffff, 0x7f7f7f7f};
    Image argb = FromArgb(Format::A8R8G8B8, 3, 2, texels);
    auto back = gfx::DecodeImage(gfx::EncodePng(argb));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->GetFormat(), Format::A8R8G8B8);
    EXPECT_EQ(gfx::SurfaceToArgb(*back, 0, 0), texels);

    // Without alpha the file is RGB and reads back opaque.
    Image rgb = FromArgb(Format::R5G6B5, 3, 2, texels);
    auto rgbBack = gfx::DecodeImage(gfx::EncodePng(rgb));
    ASSERT_TRUE(rgbBack.has_value());
    EXPECT_EQ(rgbBack->GetFormat(), Format::X8R8G8B8);
    EXPECT_EQ(gfx::SurfaceToArgb(*rgbBack, 0, 0), gfx::SurfaceToArgb(rgb, 0, 0));

    // Bottom-up rows with padding come out top first.
    const uint8_t rows[2][12] = {{1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 0},
                                 {7, 8, 9, 255, 10, 11, 12, 255, 0, 0, 0, 0}};
    // Each row is 2 RGBA texels plus 4 bytes of padding, so the stride is 12. Marked bottom-up,
    // the second stored row comes out first; bytes 7, 8, 9, 255 give 0xff070809. A stride of 7 is
    // below the 8 bytes a row needs, so the result is empty.
    auto flipped = gfx::DecodeImage(gfx::EncodePngRgba(&rows[0][0], 2, 2, 12, true, false));
    ASSERT_TRUE(flipped.has_value());
    EXPECT_EQ(gfx::SurfaceToArgb(*flipped, 0, 0),
              (std::vector<uint32_t>{0xff070809, 0xff0a0b0c, 0xff010203, 0xff040506}));
    EXPECT_TRUE(gfx::EncodePngRgba(&rows[0][0], 2, 2, 7).empty());  // stride too short

    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(gfx::WritePng(dir / "shot.png", argb, &error)) << error;
    auto loaded = gfx::LoadImageFile(dir / "shot.png");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(gfx::SurfaceToArgb(*loaded, 0, 0), texels);
    // WritePng does not create missing folders; it fails and fills in the error.
    EXPECT_FALSE(gfx::WritePng(dir / "missing/folder/shot.png", argb, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Resample, BoxAndTriangleFiltersWithTheirEdges) {
    // One row 0, 0, 255, 255 (as grey) halved.
    const std::vector<uint32_t> row = {0xff000000, 0xff000000, 0xffffffff, 0xffffffff};
    struct Case {
        const char* name;
        gfx::ImageFilter filter;
        uint32_t first, second;  // grey levels of the two halves
    };
    using gfx::EdgeMode;
    using gfx::FilterKind;
    // Output 0 takes texels -1, 0, 1 and 2. Wrapped, -1 is texel 3 (255), so 255/8 + 0 + 0 + 0 =
    // 31.9 becomes 32 per side term, giving 64 in all. Mirrored or clamped, -1 is texel 0, giving
    // 255/8 = 31.9, rounded to 32. Output 1 is 0/8 + 3/8·255·2 + 255/8 = 223.1 when mirrored, and
    // 191.25 when the wrap brings 0 in. Flags 4 filter like the wrapped triangle and 0x70004 like
    // the mirrored one.
    const std::vector<Case> cases = {
        {"box", {FilterKind::Box, EdgeMode::Wrap, EdgeMode::Wrap}, 0, 255},
        // Taps 1/8, 3/8, 3/8, 1/8: the wrapped edge brings in the far side.
        {"triangle wrapped", {FilterKind::Triangle, EdgeMode::Wrap, EdgeMode::Wrap}, 64, 191},
        {"triangle mirrored", {FilterKind::Triangle, EdgeMode::Mirror, EdgeMode::Mirror}, 32, 223},
        {"triangle clamped", {FilterKind::Triangle, EdgeMode::Clamp, EdgeMode::Clamp}, 32, 223},
        {"flags 0x70004", gfx::ImageFilterFromFlags(0x70004), 32, 223},
        {"flags 4", gfx::ImageFilterFromFlags(4), 64, 191},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = FromArgb(Format::X8R8G8B8, 4, 1, row);
        gfx::GenerateMips(image, c.filter);
        ASSERT_EQ(image.LevelCount(), 3u);
        auto half = gfx::SurfaceToArgb(image, 0, 1);
        ASSERT_EQ(half.size(), 2u);
        // A grey level g becomes g in each of R, G and B behind an opaque alpha.
        EXPECT_EQ(half[0], 0xff000000u | c.first * 0x010101u);
        EXPECT_EQ(half[1], 0xff000000u | c.second * 0x010101u);
        // The base level is kept as it was.
        EXPECT_EQ(gfx::SurfaceToArgb(image, 0, 0), row);
    }

    // Mirrored edges along v only: a column 0, 0, 255, 255 halves like the row.
    Image column = FromArgb(Format::L8, 1, 4, row);
    // The third argument stops the chain at 2 levels. L8 stores the grey of each word as one byte,
    // so the level-1 bytes read back 32 and 223 directly.
    gfx::GenerateMips(column, {FilterKind::Triangle, EdgeMode::Wrap, EdgeMode::Mirror}, 2);
    ASSERT_EQ(column.LevelCount(), 2u);
    EXPECT_EQ(column.Surface(0, 1)[0], 32);
    EXPECT_EQ(column.Surface(0, 1)[1], 223);

    // A 2×2 box mean of four channels, and the 1×1 level of a 2×2 image.
    Image square =
        FromArgb(Format::A8R8G8B8, 2, 2, {0x00000000, 0xff102030, 0x80402010, 0x40808080});
    gfx::GenerateMips(square, {});
    // An empty filter averages 2x2 blocks like a box. The alpha mean 111.75 rounds to 112 = 0x70.
    ASSERT_EQ(square.LevelCount(), 2u);
    // A (0 + 255 + 128 + 64) / 4 = 111.75, R (0 + 16 + 64 + 128) / 4 = 52, G and B 48.
    EXPECT_EQ(gfx::SurfaceToArgb(square, 0, 1)[0], 0x70343030u);
}

TEST(Resample, ChainsOfOddSizesCubesAndCompressedImages) {
    // Levels halve with rounding down (13 to 6 to 3 to 1, and 7 to 3 to 1 to 1), and each surface
    // holds width·height·4 bytes.
    Image odd = MakeImage(Format::A8R8G8B8, 13, 7);
    gfx::GenerateMips(odd,
                      {gfx::FilterKind::Triangle, gfx::EdgeMode::Mirror, gfx::EdgeMode::Mirror});
    ASSERT_EQ(odd.LevelCount(), 4u);
    const uint32_t sizes[4][2] = {{13, 7}, {6, 3}, {3, 1}, {1, 1}};
    for (uint32_t level = 0; level < 4; ++level) {
        EXPECT_EQ(odd.LevelWidth(level), sizes[level][0]);
        EXPECT_EQ(odd.LevelHeight(level), sizes[level][1]);
        EXPECT_EQ(odd.Surface(0, level).size(), sizes[level][0] * sizes[level][1] * 4);
    }

    // Each cube face keeps its own colour down the chain; DXT5 is compressed again.
    Image cube = MakeImage(Format::Dxt5, 8, 8, 1, 6);
    const uint32_t colours[6] = {0xffff0000, 0xff00ff00, 0xff0000ff,
                                 0x80ffffff, 0xff000000, 0x00ffff00};
    for (uint32_t face = 0; face < 6; ++face) {
        gfx::ArgbToSurface(std::vector<uint32_t>(64, colours[face]), cube, face, 0);
    }
    gfx::GenerateMips(cube, gfx::ImageFilterFromFlags(0x70004));
    ASSERT_EQ(cube.LevelCount(), 4u);
    ASSERT_EQ(cube.GetFormat(), Format::Dxt5);
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < 4; ++level) {
            for (uint32_t texel : gfx::SurfaceToArgb(cube, face, level)) {
                EXPECT_EQ(texel, colours[face]) << face << " " << level;
            }
        }
    }

    // Doubling 2 texels to 4 with clamped edges: the inner outputs weigh the two sources a quarter
    // and three quarters, so 0.25·255 = 63.75 gives 64 and 191.25 gives 191. The ends clamp to 0
    // and 255.
    auto resized =
        gfx::ResizeImage(FromArgb(Format::L8, 2, 1, {0xff000000, 0xffffffff}), 4, 1,
                         {gfx::FilterKind::Triangle, gfx::EdgeMode::Clamp, gfx::EdgeMode::Clamp});
    ASSERT_TRUE(resized.has_value());
    // Doubling with a tent of one source texel: 0, 64, 191, 255.
    auto surface = resized->Surface(0, 0);
    EXPECT_EQ(std::vector<uint8_t>(surface.begin(), surface.end()),
              (std::vector<uint8_t>{0, 64, 191, 255}));
    EXPECT_FALSE(gfx::ResizeImage(odd, 0, 4, {}).has_value());
}

TEST(ColourKey, KeysOnlyTheFormatsThatHaveOne) {
    // The key has alpha 0, so in A8R8G8B8 only a word equal to 0x00ff00ff matches.
    const uint32_t key = 0x00ff00ff;  // magenta
    struct Case {
        Format format;
        std::vector<uint32_t> texels;
        uint32_t cleared;
    };
    // The key narrows to an opaque texel in the small formats: 0xfc1f in A1R5G5B5, and in A4R4G4B4
    // the nibbles of R, G and B under a full alpha nibble (0x00123456 gives 0xf135). So 0xffff00ff
    // and 0xfffc00fc both match in A1R5G5B5, and 0xffff00ff and 0xfff800f8 in A4R4G4B4. Texels
    // stored with a clear alpha bit do not match. R5G6B5, X8R8G8B8 and L8 clear nothing.
    const std::vector<Case> cases = {
        // The word itself: an opaque magenta does not match 0x00ff00ff.
        {Format::A8R8G8B8, {0x00ff00ff, 0xffff00ff, 0x00ff00fe}, 1},
        // 0xfc1f: texels stored as opaque 5-bit magenta, and only those.
        {Format::A1R5G5B5, {0xffff00ff, 0xfffc00fc, 0xff00ff00, 0x00ff00ff}, 2},
        {Format::A4R4G4B4, {0xffff00ff, 0xfff800f8, 0x00ff00ff, 0xffe000e0}, 2},
        {Format::R5G6B5, {0xffff00ff, 0xffff00ff}, 0},
        {Format::X8R8G8B8, {0x00ff00ff}, 0},
        {Format::L8, {0xffffffff}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gfx::FormatName(c.format));
        Image image = FromArgb(c.format, static_cast<uint32_t>(c.texels.size()), 1, c.texels);
        const std::vector<uint8_t> before(image.Surface(0, 0).begin(), image.Surface(0, 0).end());
        EXPECT_EQ(gfx::ApplyColourKey(image, key), c.cleared);
        const uint32_t bpp = gfx::BytesPerTexel(c.format);
        auto after = image.Surface(0, 0);
        uint32_t zeroed = 0;
        // Each changed texel must now be all zero bytes, and the number changed must equal the
        // count ApplyColourKey returned.
        for (size_t i = 0; i < c.texels.size(); ++i) {
            bool changed = !std::equal(after.begin() + i * bpp, after.begin() + (i + 1) * bpp,
                                       before.begin() + i * bpp);
            bool zero = std::all_of(after.begin() + i * bpp, after.begin() + (i + 1) * bpp,
                                    [](uint8_t b) { return b == 0; });
            EXPECT_TRUE(!changed || zero);
            zeroed += changed ? 1 : 0;
        }
        EXPECT_EQ(zeroed, c.cleared);
    }
    EXPECT_EQ(gfx::ColourKeyTexel(Format::A1R5G5B5, key), 0xfc1fu);
    EXPECT_EQ(gfx::ColourKeyTexel(Format::A4R4G4B4, 0x00123456), 0xf135u);
    EXPECT_FALSE(gfx::ColourKeyTexel(Format::Dxt1, key).has_value());
}

}  // namespace
