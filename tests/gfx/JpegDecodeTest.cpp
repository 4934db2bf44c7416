// JPEG decoding: files with extraneous bytes between markers load, warnings
// are never printed, damaged files are refused with libjpeg's reason, and the
// colour spaces come out as the device formats.

#include <gtest/gtest.h>
#include <stb_image.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "gfx/image/ImageDecode.h"
#include "gfx/image/JpegDecode.h"
#include "gfx/image/PixelConvert.h"
#include "platform/Files.h"

namespace gfx {
namespace {

// 16×16, quadrants red, green (top), blue, white (bottom), with four zero
// bytes between the Huffman tables and the scan marker (see data/README.md).
const std::string kExtraneous = std::string(QLX_TEST_DIR) + "/data/extraneous-bytes.jpg";

// Uses EXPECT rather than ASSERT because a helper returning a value cannot ASSERT; a missing file
// yields an empty vector, so the callers' size checks fail instead of indexing out of range.
std::vector<uint8_t> ReadFixture() {
    auto bytes = platform::ReadWholeFile(kExtraneous);
    EXPECT_TRUE(bytes.has_value()) << kExtraneous;
    return bytes.value_or(std::vector<uint8_t>{});
}

// Returns the offset of the first FF DA pair (start of scan), or bytes.size() when there is none,
// so callers compare the result against the size. The i + 1 bound keeps bytes[i + 1] in range, and
// an empty vector returns 0.
size_t FindScanMarker(const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xff && bytes[i + 1] == 0xda) {
            return i;
        }
    }
    return bytes.size();
}

// Compares only the low three bytes (red, green, blue), one channel at a time, and ignores the top
// byte. For example, 0xff01fe00 against 0x00ff00 with tolerance 3 gives differences of 1, 1 and 0,
// so it is near.
bool Near(uint32_t argb, uint32_t rgb, int tolerance) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((argb >> shift) & 0xff);
        const int e = static_cast<int>((rgb >> shift) & 0xff);
        if (std::abs(a - e) > tolerance) {
            return false;
        }
    }
    return true;
}

// Writes a JPEG with libjpeg's encoder: components 1, 3 (RGB in) or 4 (CMYK
// in, stored as given with Adobe's marker), quality 100 without subsampling.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& samples, uint32_t width,
                                uint32_t height, int components, bool progressive = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be installed before jpeg_create_compress, which reports its own
    // failures through info.err.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and fills out and size, which are only complete after
    // jpeg_finish_compress. The bytes are copied into the vector before std::free releases the
    // buffer.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults reads in_color_space to choose the stored colour space and sets
    // num_components, so it must run after the input fields. The loop below must follow it to
    // replace the default subsampling factors with 1×1.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        // Row r starts at r · width · components. For example, row 2 of a 16-wide RGB image starts
        // at 2 · 16 · 3 = 96.
        auto* row = const_cast<JSAMPLE*>(&samples[info.next_scanline * width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

TEST(JpegDecode, ExtraneousBytesBeforeTheScanAreSkipped) {
    const std::vector<uint8_t> bytes = ReadFixture();
    const size_t scan = FindScanMarker(bytes);
    ASSERT_LT(scan, bytes.size());
    // Guarantees that scan - 4 below does not wrap around before the four bytes ahead of the
    // marker are compared with zeros.
    ASSERT_GE(scan, 4u);
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin() + scan - 4, bytes.begin() + scan),
              std::vector<uint8_t>(4, 0));

    // The fixture shows the fault: stb_image stops at the stray bytes.
    int w = 0, h = 0, channels = 0;
    // stb_image is the baseline: it rejects the same bytes that the decoder under test must
    // accept.
    EXPECT_EQ(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 0),
        nullptr);
    EXPECT_STREQ(stbi_failure_reason(), "expected marker");

    std::string error;
    auto image = LoadImageFile(kExtraneous, &error);
    ASSERT_TRUE(image.has_value()) << error;
    EXPECT_EQ(image->GetFormat(), Format::X8R8G8B8);
    ASSERT_EQ(image->Width(), 16u);
    ASSERT_EQ(image->Height(), 16u);
    const std::vector<uint32_t> texels = SurfaceToArgb(*image, 0, 0);
    struct Probe {
        uint32_t x, y, rgb;
    };
    // The probes at 3 and 12 sit inside each quadrant, and the corners (0,0) and (15,15) check the
    // edges. The index is y · 16 + x, so (12,3) reads texel 60. A tolerance of 3 allows for lossy
    // coding.
    for (const Probe& p :
         {Probe{3, 3, 0xff0000}, Probe{12, 3, 0x00ff00}, Probe{3, 12, 0x0000ff},
          Probe{12, 12, 0xffffff}, Probe{0, 0, 0xff0000}, Probe{15, 15, 0xffffff}}) {
        const uint32_t texel = texels[p.y * 16 + p.x];
        EXPECT_TRUE(Near(texel, p.rgb, 3)) << p.x << "," << p.y << ": " << std::hex << texel;
        // X8R8G8B8 output must still carry 0xff in the unused top byte.
        EXPECT_EQ(texel >> 24, 0xffu);
    }

    // Without the stray bytes the file decodes to exactly the same pixels.
    std::vector<uint8_t> clean = bytes;
    // Removing exactly the four zero bytes in front of FF DA gives a well-formed file. Requiring
    // equal texels shows that skipping the bytes changes nothing in the decode.
    clean.erase(clean.begin() + static_cast<std::ptrdiff_t>(scan) - 4,
                clean.begin() + static_cast<std::ptrdiff_t>(scan));
    auto reference = DecodeImage(clean);
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(SurfaceToArgb(*reference, 0, 0), texels);
}

TEST(JpegDecode, WarningsAreHandedBackNeverPrinted) {
    const std::vector<uint8_t> bytes = ReadFixture();
    ::testing::internal::CaptureStderr();
    std::string error;
    std::string warning;
    auto image = DecodeJpeg(bytes, &error, &warning);
    auto again = DecodeImage(bytes, &error);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image.has_value()) << error;
    ASSERT_TRUE(again.has_value()) << error;
    EXPECT_EQ(printed, "");
    // The warning text must report both the byte count and the marker it preceded.
    EXPECT_NE(warning.find("4 extraneous bytes before marker 0xda"), std::string::npos) << warning;

    std::string none;
    std::vector<uint8_t> clean = bytes;
    const size_t scan = FindScanMarker(clean);
    clean.erase(clean.begin() + static_cast<std::ptrdiff_t>(scan) - 4,
                clean.begin() + static_cast<std::ptrdiff_t>(scan));
    // A fresh string shows that a clean file leaves the warning untouched rather than appending
    // anything to it.
    ASSERT_TRUE(DecodeJpeg(clean, &error, &none).has_value());
    EXPECT_EQ(none, "");
}

TEST(JpegDecode, DamagedFilesAreRefusedWithTheReason) {
    const std::vector<uint8_t> bytes = ReadFixture();
    ASSERT_GT(bytes.size(), 200u);
    // Frame header (SOF0) of the fixture: FF C0, length, precision, height, width.
    size_t sof = 0;
    // If no FF C0 is found, sof ends at size - 1, and the next assertion stops the test.
    while (sof + 1 < bytes.size() && !(bytes[sof] == 0xff && bytes[sof + 1] == 0xc0)) {
        ++sof;
    }
    // The frame header is FF C0, a two-byte length, precision at sof + 4, then big-endian height
    // at sof + 5..6 and width at sof + 7..8. All of these must lie inside the file.
    ASSERT_LT(sof + 9, bytes.size());
    auto withSize = [&](uint16_t width, uint16_t height) {
        std::vector<uint8_t> b = bytes;
        // The fields are big-endian. For example, 20000 is 0x4E20, so the high byte 0x4E is
        // written first and 0x20 second.
        b[sof + 5] = static_cast<uint8_t>(height >> 8);
        b[sof + 6] = static_cast<uint8_t>(height);
        b[sof + 7] = static_cast<uint8_t>(width >> 8);
        b[sof + 8] = static_cast<uint8_t>(width);
        return b;
    };
    auto withPrecision = [&](uint8_t bits) {
        std::vector<uint8_t> b = bytes;
        b[sof + 4] = bits;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"start of image only", {0xff, 0xd8}, "JPEG: JPEG datastream contains no image"},
        {"cut before the frame", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100),
         "JPEG: JPEG datastream contains no image"},
        {"too large for a texture", withSize(20000, 20000), "JPEG: bad size 20000x20000"},
        {"zero height", withSize(16, 0), "JPEG: Empty JPEG image"},
        {"12-bit samples", withPrecision(12), "JPEG: Unsupported JPEG data precision 12"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, &error).has_value()) << c.name;
        // rfind(reason, 0) == 0 means the error begins with the reason, so the decoder may append
        // further detail.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.name << ": " << error;
    }
}

TEST(JpegDecode, ColourSpacesComeOutAsDeviceFormats) {
    // Grey: L8 with the sample values.
    std::vector<uint8_t> grey(8 * 8, 0x40);
    auto greyImage = DecodeImage(EncodeJpeg(grey, 8, 8, 1));
    ASSERT_TRUE(greyImage.has_value());
    EXPECT_EQ(greyImage->GetFormat(), Format::L8);
    // Index 27 is row 3, column 3. A tolerance of 1 allows for rounding in the DCT.
    EXPECT_NEAR(greyImage->Surface(0, 0)[27], 0x40, 1);

    // CMYK as Adobe stores it (inverted: 255 is no ink). Cyan ink only reads
    // (0, 255, 255); cyan and magenta at half black, C' = M' = 0, Y' = 255,
    // K' = 128, reads (0, 0, 255 · 128 / 255 = 128).
    std::vector<uint8_t> cmyk;
    // Columns 0–3 get (0, 255, 255, 255), which is cyan ink only. Columns 4–7 get (0, 0, 255,
    // 128). The texels at row 3, columns 1 and 6, sample one of each.
    for (int i = 0; i < 64; ++i) {
        const bool left = (i % 8) < 4;
        const uint8_t px[4] = {0, static_cast<uint8_t>(left ? 255 : 0), 255,
                               static_cast<uint8_t>(left ? 255 : 128)};
        cmyk.insert(cmyk.end(), px, px + 4);
    }
    auto cmykImage = DecodeImage(EncodeJpeg(cmyk, 8, 8, 4));
    ASSERT_TRUE(cmykImage.has_value());
    EXPECT_EQ(cmykImage->GetFormat(), Format::X8R8G8B8);
    const std::vector<uint32_t> texels = SurfaceToArgb(*cmykImage, 0, 0);
    EXPECT_TRUE(Near(texels[3 * 8 + 1], 0x00ffff, 3)) << std::hex << texels[3 * 8 + 1];
    EXPECT_TRUE(Near(texels[3 * 8 + 6], 0x000080, 3)) << std::hex << texels[3 * 8 + 6];
    // CMYK input still produces an opaque top byte.
    EXPECT_EQ(texels[0] >> 24, 0xffu);
}

// A progressive file whose last scan is repeated (each repeat only warns)
// stops being decoded after a bound on the scan count.
TEST(JpegDecode, EndlessScansAreRefused) {
    // i · 7 wraps modulo 256, giving a varied pattern so that every progressive scan carries data.
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i * 7);
    }
    const std::vector<uint8_t> progressive = EncodeJpeg(rgb, 16, 16, 3, true);
    ASSERT_TRUE(DecodeImage(progressive).has_value());
    size_t lastScan = 0;
    // Keeps overwriting lastScan, so it ends at the offset of the final FF DA in the file.
    for (size_t i = 0; i + 1 < progressive.size(); ++i) {
        if (progressive[i] == 0xff && progressive[i + 1] == 0xda) {
            lastScan = i;
        }
    }
    ASSERT_GT(lastScan, 0u);
    // Drops the trailing FF D9, which the final two bytes of libjpeg's output are taken to be, so
    // copies can follow the scan.
    const std::vector<uint8_t> scan(progressive.begin() + static_cast<std::ptrdiff_t>(lastScan),
                                    progressive.end() - 2);  // without the end marker
    // The original scans plus 1000 appended copies exceed the limit of 1000. The end-of-image
    // marker is restored afterwards so that only the scan count can cause the failure.
    std::vector<uint8_t> many(progressive.begin(), progressive.end() - 2);
    for (int i = 0; i < 1000; ++i) {
        many.insert(many.end(), scan.begin(), scan.end());
    }
    many.push_back(0xff);
    many.push_back(0xd9);
    std::string error;
    EXPECT_FALSE(DecodeImage(many, &error).has_value());
    EXPECT_EQ(error, "JPEG: more than 1000 scans");
}

TEST(JpegDecode, SizeFromTheHeaderAlone) {
    const std::vector<uint8_t> bytes = ReadFixture();
    uint32_t width = 0;
    uint32_t height = 0;
    // Only the frame header is needed; the fixture's stray bytes after it do not matter here.
    ASSERT_TRUE(ReadJpegSize(bytes, &width, &height));
    EXPECT_EQ(width, 16u);
    EXPECT_EQ(height, 16u);
    std::string error;
    // Start of image followed by a lone FF has no frame header, so the call fails and must leave a
    // message.
    EXPECT_FALSE(ReadJpegSize(std::vector<uint8_t>{0xff, 0xd8, 0xff}, &width, &height, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace gfx
