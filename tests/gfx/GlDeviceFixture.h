/*
 * Each test runs in the same order: ClearAll, set state, draw a quad through DrawStrip or
 * DrawColorQuad, then inspect the result with Probe, Centre or Read. Every one of these readers
 * fetches the whole target again. The EGL context is shared by all tests and suites, while each
 * test gets its own device, built in SetUp and dropped in TearDown. Each vertex struct sits next
 * to the FVF mask whose field order it matches.
 */
#pragma once
// Headless rendering fixture: one EGL context for the whole test binary, a
// fresh 640×480 A8R8G8B8 GlDevice per test, and pixel probes with tolerance.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/GlDevice.h"

namespace gfx::testing {

// Centre() probes (320, 240), and Read() results are indexed with kWidth as the row stride.
inline constexpr uint32_t kWidth = 640;
inline constexpr uint32_t kHeight = 480;

struct ColorVertex {
    float x, y, z;
    uint32_t color;
};
inline constexpr uint32_t kColorFvf = Fvf::kXyz | Fvf::kDiffuse;

struct ColorTexVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
inline constexpr uint32_t kColorTexFvf = Fvf::kXyz | Fvf::kDiffuse | Fvf::Tex(1);

struct NormalColorVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
};
inline constexpr uint32_t kNormalColorFvf = Fvf::kXyz | Fvf::kNormal | Fvf::kDiffuse;

struct TlVertex {
    float x, y, z, rhw;
    uint32_t color;
};
inline constexpr uint32_t kTlFvf = Fvf::kXyzRhw | Fvf::kDiffuse;

// "0xRRGGBB within tolerance" on each channel.
inline ::testing::AssertionResult ColorNear(uint32_t actual, uint32_t expectedRgb, int tolerance) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xff);
        const int e = static_cast<int>((expectedRgb >> shift) & 0xff);
        if (a - e > tolerance || e - a > tolerance) {
            char text[96];
            std::snprintf(text, sizeof(text), "got %06x, expected %06x (tolerance %d)",
                          actual & 0xffffff, expectedRgb & 0xffffff, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class GlDeviceTest : public ::testing::Test {
protected:
    // s_context is static across all suites, so only the first suite that finds a display creates
    // it. release() hands it to the raw static, which is never deleted.
    static void SetUpTestSuite() {
        if (s_context == nullptr && EglHeadlessContext::DisplayAvailable()) {
            s_context = EglHeadlessContext::Create(&s_error).release();
        }
    }

    void SetUp() override {
        if (s_context == nullptr) {
            if (!EglHeadlessContext::DisplayAvailable()) {
                GTEST_SKIP() << "no EGL display";
            }
            // FAIL returns from SetUp before a device is created, so the test body does not run
            // against a null device.
            FAIL() << "EGL display present but no context: " << s_error;
        }
        std::string error;
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        device = GlDevice::Create(s_context, params, &error);
        // Each test starts from a newly created device, so no render state carries over from
        // earlier tests.
        ASSERT_NE(device, nullptr) << error;
    }

    void TearDown() override { device.reset(); }

    // A full-target quad of two clockwise triangles (visible under the
    // default counter-clockwise culling), identity transforms assumed.
    template <typename V>
    HResult DrawStrip(const V (&v)[4]) {
        return device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(V));
    }

    // The default arguments span the whole target. The corner order (top-left, top-right,
    // bottom-left, bottom-right) forms the two-triangle strip.
    void DrawColorQuad(uint32_t color, float z = 0.5f, float x0 = -1, float y0 = 1, float x1 = 1,
                       float y1 = -1) {
        const ColorVertex v[4] = {
            {x0, y0, z, color}, {x1, y0, z, color}, {x0, y1, z, color}, {x1, y1, z, color}};
        device->SetVertexShader(kColorFvf);
        ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    }

    void ClearAll(Color color) {
        // Depth is cleared to 1.0, the far end, so a quad at any z up to 1 passes a LessEqual test
        // on a fresh clear.
        ASSERT_EQ(
            device->Clear(0, nullptr, ClearFlags::kTarget | ClearFlags::kZBuffer, color, 1.0f, 0),
            kOk);
    }

    std::vector<uint32_t> Read() {
        std::vector<uint32_t> pixels;
        uint32_t w = 0;
        uint32_t h = 0;
        // w and h are discarded; the pixels are row-major with kWidth per row, as Probe indexes
        // them.
        EXPECT_EQ(device->ReadTarget(&pixels, &w, &h), kOk);
        return pixels;
    }

    uint32_t Probe(int x, int y) {
        const std::vector<uint32_t> p = Read();
        // at() throws on a short read instead of reading past the vector.
        return p.at(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x));
    }
    uint32_t Centre() { return Probe(kWidth / 2, kHeight / 2); }

    std::shared_ptr<Texture> SolidTexture(uint32_t argb, Format format = Format::A8R8G8B8) {
        std::shared_ptr<Texture> texture;
        // EXPECT instead of ASSERT because the helper returns a value; a failure is recorded and
        // the test continues.
        EXPECT_EQ(device->CreateTexture(1, 1, 1, 0, format, Pool::Managed, &texture), kOk);
        LockedRect rect;
        EXPECT_EQ(texture->LockRect(0, &rect), kOk);
        std::memcpy(rect.bits, &argb, 4);
        texture->UnlockRect(0);
        return texture;
    }

    std::unique_ptr<GlDevice> device;
    static inline EglHeadlessContext* s_context = nullptr;  // lives for the whole binary
    static inline std::string s_error;
};

}  // namespace gfx::testing
