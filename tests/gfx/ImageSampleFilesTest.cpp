// Decoders against the shared sample images: every file marked "load" decodes
// to its listed size, every file marked "bad" is refused with a reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/image/ImageDecode.h"
#include "gfx/image/PixelConvert.h"
#include "platform/Files.h"

namespace {

// Every manifest path is relative to this folder, which the build names through QLX_TESTDATA_DIR.
const std::string kImages = std::string(QLX_TESTDATA_DIR) + "/images";

struct ManifestRow {
    std::string path;
    std::string width;
    std::string height;
    std::string expect;
};

// Drops the header line, then splits each line on tabs. Rows with fewer than seven fields are
// dropped, and only column 0 (path), columns 3 and 4 (width and height, kept as text) and column 6
// (the expectation) are kept. A manifest that cannot be opened yields no rows, which the caller's
// ASSERT_FALSE reports.
std::vector<ManifestRow> ReadManifest() {
    std::vector<ManifestRow> rows;
    std::ifstream in(kImages + "/manifest.tsv");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t')) {
            fields.push_back(field);
        }
        if (fields.size() >= 7) {
            rows.push_back({fields[0], fields[3], fields[4], fields[6]});
        }
    }
    return rows;
}

class ImageSampleFiles : public testing::Test {
protected:
    // Skipping in SetUp skips every test in the fixture, so a checkout without the sample set
    // passes with skips rather than failing.
    void SetUp() override {
        if (!std::filesystem::exists(kImages + "/manifest.tsv")) {
            GTEST_SKIP() << "sample images not present";
        }
    }
};

// Valid files the manifest marks bad because stb_image cannot read them, and
// which the JPEG decoder (libjpeg-turbo) reads: arithmetic coding.
bool LoadsDespiteTheManifest(const std::string& path) {
    return path == "jpg/ljt-testimgari.jpg";
}

TEST_F(ImageSampleFiles, LoadFilesDecodeToTheirSizeAndBadFilesAreRefused) {
    const auto rows = ReadManifest();
    ASSERT_FALSE(rows.empty());
    int loaded = 0, refused = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        std::string error;
        auto image = gfx::LoadImageFile(kImages + "/" + row.path, &error);
        if (row.expect == "load" || LoadsDespiteTheManifest(row.path)) {
            ASSERT_TRUE(image.has_value()) << error;
            // Sizes are compared as decimal strings with the manifest's text, so a field with
            // padding or leading zeros would not match.
            EXPECT_EQ(std::to_string(image->Width()), row.width);
            EXPECT_EQ(std::to_string(image->Height()), row.height);
            // Every surface of every level decodes (DXT included).
            for (uint32_t face = 0; face < image->FaceCount(); ++face) {
                for (uint32_t level = 0; level < image->LevelCount(); ++level) {
                    EXPECT_EQ(
                        gfx::SurfaceToArgb(*image, face, level).size(),
                        static_cast<size_t>(image->LevelWidth(level)) * image->LevelHeight(level));
                }
            }
            ++loaded;
        } else {
            // Any expectation other than load or bad ends the test here, so a new manifest
            // category cannot slip through the else branch unchecked.
            ASSERT_EQ(row.expect, "bad");
            EXPECT_FALSE(image.has_value());
            EXPECT_FALSE(error.empty());
            ++refused;
        }
    }
    // Both counts must be non-zero, so a manifest whose rows all land in one branch fails.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// DDS files must keep their stored format instead of being widened to ARGB, and keep their full
// mip and face counts. For example, the two cube maps keep six faces and the non-power-of-two BC3
// sample keeps four levels.
TEST_F(ImageSampleFiles, DdsFilesKeepFormatLevelsAndFaces) {
    struct Case {
        const char* file;
        gfx::Format format;
        uint32_t levels;
        uint32_t faces;
    };
    const std::vector<Case> cases = {
        {"dxsdk-DwarfHead.dds", gfx::Format::Dxt1, 9, 1},
        {"dxsdk-Foliage.dds", gfx::Format::Dxt5, 10, 1},
        {"dxsdk-Font.dds", gfx::Format::A8R8G8B8, 1, 1},
        {"dxsdk-LobbyCube.dds", gfx::Format::Dxt1, 1, 6},
        {"dxsdk-RifleStock1Bump.dds", gfx::Format::Dxt1, 10, 1},
        {"dxsdk-SmallTexture.dds", gfx::Format::R8G8B8, 1, 1},
        {"dxsdk-lizard_diff.dds", gfx::Format::Dxt5, 4, 1},
        {"dxsdk-rainbow.dds", gfx::Format::X8R8G8B8, 1, 1},
        {"dxsdk-skybox02.dds", gfx::Format::X8R8G8B8, 1, 6},
        {"dxsdk-tree01S.dds", gfx::Format::Dxt3, 1, 1},
        {"oiio-dds_a8.dds", gfx::Format::A8, 1, 1},
        {"oiio-dds_l8.dds", gfx::Format::L8, 1, 1},
        {"oiio-dds_npot_bc3_mips.dds", gfx::Format::Dxt5, 4, 1},
        {"oiio-dds_npot_rgba8_mips.dds", gfx::Format::A8R8G8B8, 4, 1},
        {"oiio-dds_r5g6b5.dds", gfx::Format::R5G6B5, 1, 1},
        {"oiio-dds_rgb5a1.dds", gfx::Format::A1R5G5B5, 1, 1},
        {"oiio-dds_rgba4.dds", gfx::Format::A4R4G4B4, 1, 1},
        {"pillow-bgr15.dds", gfx::Format::X1R5G5B5, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto image = gfx::LoadImageFile(kImages + "/dds/" + c.file, &error);
        ASSERT_TRUE(image.has_value()) << error;
        EXPECT_EQ(image->GetFormat(), c.format);
        EXPECT_EQ(image->LevelCount(), c.levels);
        EXPECT_EQ(image->FaceCount(), c.faces);
    }
}

// Each reason is found as a substring of the error, so the decoders may add context around it. The
// 12-bit JPEG case expects the decoder's own message behind a "JPEG: " prefix.
TEST_F(ImageSampleFiles, SpecificRefusalsNameTheirReason) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"dds/dxsdk-smallnoise3d.dds", "volume"},
        {"dds/oiio-dds_dxgi_bc1_srgb.dds", "DX10"},
        {"dds/gli-cube_rgba8_unorm.dds", "DX10"},
        {"dds/dxsdk-dxutcontrols.dds", "pixel format"},
        {"dds/oiio-broken-dds_bc3_just_header.dds", "truncated"},
        {"dds/oiio-broken-dds_bc3_no_full_header.dds", "truncated"},
        {"dds/pillow-timeout-c60a3d73.dds", "pixel format"},
        {"png/pngsuite-xdtn0g01.png", "PNG"},
        {"bmp/bmpsuite-b-reallybig.bmp", "BMP"},
        {"jpg/ljt-monkey12.jpg", "JPEG: Unsupported JPEG data precision 12"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        std::string error;
        EXPECT_FALSE(gfx::LoadImageFile(kImages + "/" + file, &error).has_value());
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// Both orientations and RLE/raw TGAs must give exactly the pixels of the
// reference PNG; the top-down BMP must equal the bottom-up one.
TEST_F(ImageSampleFiles, OrientationOraclesMatchPixelForPixel) {
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"tga/pillow-200x32_rgb_bl_raw.tga", "png/pillow-tga-ref-200x32_rgb.png"},
        {"tga/pillow-200x32_rgb_tl_rle.tga", "png/pillow-tga-ref-200x32_rgb.png"},
        {"tga/pillow-200x32_rgba_bl_rle.tga", "png/pillow-tga-ref-200x32_rgba.png"},
        {"tga/pillow-200x32_rgba_tl_raw.tga", "png/pillow-tga-ref-200x32_rgba.png"},
        {"bmp/bmpsuite-g-pal8topdown.bmp", "bmp/bmpsuite-g-pal8.bmp"},
    };
    // Both files must decode to the same format and to identical ARGB words. Any flip or RLE slip
    // therefore shows as a mismatch, though only level 0 of face 0 is compared.
    for (const auto& [file, oracle] : pairs) {
        SCOPED_TRACE(file);
        auto a = gfx::LoadImageFile(kImages + "/" + file);
        auto b = gfx::LoadImageFile(kImages + "/" + oracle);
        ASSERT_TRUE(a.has_value() && b.has_value());
        EXPECT_EQ(a->GetFormat(), b->GetFormat());
        EXPECT_EQ(gfx::SurfaceToArgb(*a, 0, 0), gfx::SurfaceToArgb(*b, 0, 0));
    }
}

// The arithmetic-coded IJG test image holds the coefficients of the
// progressive one; only the entropy coding differs, so the pixels are equal.
TEST_F(ImageSampleFiles, ArithmeticCodedJpegDecodesLikeItsHuffmanTwin) {
    std::string error;
    // This file is marked bad in the manifest, so the error string is kept to show why a decode
    // failed.
    auto arithmetic = gfx::LoadImageFile(kImages + "/jpg/ljt-testimgari.jpg", &error);
    ASSERT_TRUE(arithmetic.has_value()) << error;
    auto huffman = gfx::LoadImageFile(kImages + "/jpg/ljt-testimgp.jpg");
    ASSERT_TRUE(huffman.has_value());
    EXPECT_EQ(gfx::SurfaceToArgb(*arithmetic, 0, 0), gfx::SurfaceToArgb(*huffman, 0, 0));
}

TEST_F(ImageSampleFiles, ChannelCountsChooseTheFormat) {
    // The 16-bit grey PNG is expected as L8 too, so sample depth is narrowed to eight bits.
    // Three-channel PNG, JPEG and PPM files come out X8R8G8B8 and four-channel PNG files A8R8G8B8.
    const std::vector<std::pair<const char*, gfx::Format>> cases = {
        {"png/pngsuite-basn0g08.png", gfx::Format::L8},
        {"png/pngsuite-basn0g16.png", gfx::Format::L8},
        {"png/pngsuite-basn6a08.png", gfx::Format::A8R8G8B8},
        {"png/pngsuite-basi2c08.png", gfx::Format::X8R8G8B8},
        {"jpg/ljt-testorig.jpg", gfx::Format::X8R8G8B8},
        {"jpg/ljt-testimggray.jpg", gfx::Format::L8},
        {"ppm/ljt-testorig.ppm", gfx::Format::X8R8G8B8},
    };
    for (const auto& [file, format] : cases) {
        SCOPED_TRACE(file);
        auto image = gfx::LoadImageFile(kImages + "/" + file);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->GetFormat(), format);
    }
}

}  // namespace
