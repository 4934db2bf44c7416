#pragma once
// Whole-image comparison with reference PNGs in tests/gfx/golden/.
//
// A pixel differs when one of its colour channels is off by more than the
// channel tolerance; the image matches while at most the given fraction of
// its pixels differ (edges can move by a pixel between rasterizers and font
// renderers). On a mismatch the rendered image and a difference image (red
// where pixels differ) are written to the working folder and named in the
// message. With QLX_BLESS=1 the golden is rewritten from the image instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gfx/image/Image.h"
#include "gfx/image/ImageDecode.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"

namespace gfx::testing {

struct GoldenCheck {
    bool blessed = false;  // the golden was rewritten; the caller skips
    bool ok = false;
    std::string message;
};

inline std::string GoldenPath(const std::string& name) {
    return std::string(QLX_TEST_DIR) + "/golden/" + name;
}

inline GoldenCheck CheckGolden(const Image& rendered, const std::string& name,
                               int channelTolerance = 6, double differingFraction = 0.001) {
    GoldenCheck check;
    const std::string golden = GoldenPath(name);
    const char* bless = std::getenv("QLX_BLESS");
    if (bless != nullptr && std::string(bless) == "1") {
        std::string error;
        check.blessed = WritePng(golden, rendered, &error);
        check.ok = check.blessed;
        check.message = check.blessed ? "golden rewritten: " + golden : error;
        return check;
    }
    std::string error;
    std::optional<Image> expected = LoadImageFile(golden, &error);
    if (!expected) {
        check.message = error + " (QLX_BLESS=1 writes the golden)";
        return check;
    }
    if (expected->Width() != rendered.Width() || expected->Height() != rendered.Height()) {
        check.message = "size differs from " + golden;
        return check;
    }
    const std::vector<uint32_t> want = SurfaceToArgb(*expected, 0, 0);
    const std::vector<uint32_t> got = SurfaceToArgb(rendered, 0, 0);
    std::vector<uint32_t> diff(got.size(), 0xff000000u);
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        int worst = 0;
        for (int shift : {16, 8, 0}) {
            const int d = std::abs(static_cast<int>((got[i] >> shift) & 0xff) -
                                   static_cast<int>((want[i] >> shift) & 0xff));
            worst = std::max(worst, d);
        }
        if (worst > channelTolerance) {
            ++differing;
            diff[i] = 0xffff0000u | (static_cast<uint32_t>(std::min(255, worst * 4)) << 8);
        }
    }
    if (static_cast<double>(differing) <= differingFraction * static_cast<double>(got.size())) {
        check.ok = true;
        return check;
    }
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::string out = std::filesystem::current_path().string() + "/" + stem;
    WritePng(out + ".actual.png", rendered);
    if (std::optional<Image> diffImage =
            Image::Create(Format::A8R8G8B8, rendered.Width(), rendered.Height())) {
        ArgbToSurface(diff, *diffImage, 0, 0);
        WritePng(out + ".diff.png", *diffImage);
    }
    check.message = std::to_string(differing) + " pixels differ from " + golden + "; see " + out +
                    ".actual.png and .diff.png";
    return check;
}

}  // namespace gfx::testing
