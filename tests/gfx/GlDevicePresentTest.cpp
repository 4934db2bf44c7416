// Presenting to a surface, screen-space texel mapping, stencil, points and
// more blend factors.

#include <epoxy/gl.h>

#include <cstring>

#include "GlDeviceFixture.h"

namespace gfx::testing {
namespace {

// A context whose "window" is a framebuffer object of the given size, as a
// Qt widget's context hands the device its own framebuffer.
class FramebufferSurface : public GlContext {
public:
    // The constructor calls GL directly, so a context must be current when the surface is made,
    // and again when it is destroyed. Only a colour renderbuffer is attached; there is no depth or
    // stencil.
    FramebufferSurface(GlContext* inner, uint32_t width, uint32_t height)
        : m_inner(inner), m_width(width), m_height(height) {
        glGenFramebuffers(1, &m_fbo);
        glGenRenderbuffers(1, &m_color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
        // The framebuffer is left bound after construction.
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    }
    ~FramebufferSurface() override {
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteRenderbuffers(1, &m_color);
    }
    // MakeCurrent delegates to the wrapped context, so the device draws with that context's GL
    // objects.
    bool MakeCurrent() override { return m_inner->MakeCurrent(); }
    bool HasSurface() const override { return true; }
    // The device presents into this framebuffer object rather than framebuffer 0.
    uint32_t SurfaceFramebuffer() const override { return m_fbo; }
    void SurfaceSize(uint32_t* width, uint32_t* height) const override {
        *width = m_width;
        *height = m_height;
    }
    // No buffers are exchanged; the counter only records how often Present asked for a swap.
    void SwapBuffers() override { ++swaps; }

    // The surface's pixel at (x, y) counted from its bottom row, as GL does.
    uint32_t PixelFromBottom(int x, int y) {
        uint32_t pixel = 0;
        // GL_BGRA with unsigned bytes, stored into a uint32_t on a little-endian host, reads back
        // as 0xAARRGGBB, the same layout the colour checks use.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        glReadPixels(x, y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }

    int swaps = 0;

private:
    GlContext* m_inner;
    uint32_t m_width;
    uint32_t m_height;
    GLuint m_fbo = 0;
    GLuint m_color = 0;
};

TEST_F(GlDeviceTest, PresentShowsTheTopRowAtTheTopOfTheSurface) {
    // The fixture's device is dropped first so that only one device is bound to the shared
    // context.
    device.reset();
    FramebufferSurface surface(s_context, 320, 240);  // half size: scaled on present
    std::string error;
    PresentParameters params;
    // The new device presents into the framebuffer surface; its back buffer keeps the default
    // size, so the 320×240 surface scales it by one half.
    device = GlDevice::Create(&surface, params, &error);
    ASSERT_NE(device, nullptr) << error;
    ClearAll(0xff0000ffu);
    const Rect top{0, 0, 640, 100};
    // The red band covers the top 100 of 480 rows, about 50 of the 240 surface rows after scaling,
    // so surface row 239 from the bottom falls inside it and row 0 inside the blue.
    device->Clear(1, &top, ClearFlags::kTarget, 0xffff0000u, 1.0f, 0);
    ASSERT_EQ(device->Present(), kOk);
    EXPECT_EQ(surface.swaps, 1);
    EXPECT_TRUE(ColorNear(surface.PixelFromBottom(160, 239), 0xff0000, 0));  // top of a window
    EXPECT_TRUE(ColorNear(surface.PixelFromBottom(160, 0), 0x0000ff, 0));
    // The device still draws into its own back buffer afterwards.
    DrawColorQuad(0xff00ff00u);
    EXPECT_TRUE(ColorNear(Centre(), 0x000000, 0) || ColorNear(Centre(), 0x00ff00, 0));
    // The device holds a pointer to the local surface, so it is destroyed before the surface
    // leaves scope.
    device.reset();
}

TEST_F(GlDeviceTest, ScreenSpaceQuadsMapTexelsOneToOne) {
    // The texture font's way: pre-transformed quads moved by -0.5 pixel.
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    LockedRect rect;
    texture->LockRect(0, &rect);
    uint32_t texels[16];
    for (uint32_t i = 0; i < 16; ++i) {
        // Red rises and green falls with the texel index, and odd texels get full blue, so each
        // texel differs from its neighbours; texel 5 is 0xff50a0ff.
        texels[i] = 0xff000000u | (i * 16u << 16) | ((15 - i) * 16u << 8) | (i % 2 ? 0xffu : 0u);
    }
    // The texels are copied as one block, which relies on the locked pitch being 16 bytes for a
    // 4-texel row.
    std::memcpy(rect.bits, texels, sizeof(texels));
    texture->UnlockRect(0);
    // The layout matches Fvf::kXyzRhw | kDiffuse | Tex(1): position, reciprocal w, colour, then u
    // and v.
    struct V {
        float x, y, z, rhw;
        uint32_t color;
        float u, v;
    };
    // With the corners at 99.5 and 49.5, each texel's centre lands on a pixel centre, so pixels
    // 100 to 103 and 50 to 53 each get one texel.
    const float x0 = 100 - 0.5f, y0 = 50 - 0.5f;
    const V v[4] = {{x0, y0, 0.9f, 1, 0xffffffffu, 0, 0},
                    {x0 + 4, y0, 0.9f, 1, 0xffffffffu, 1, 0},
                    {x0, y0 + 4, 0.9f, 1, 0xffffffffu, 0, 1},
                    {x0 + 4, y0 + 4, 0.9f, 1, 0xffffffffu, 1, 1}};
    // Linear filtering must give the same pixels as point filtering, because each sample falls on
    // a texel centre and blends in nothing from the neighbours.
    for (TextureFilter filter : {TextureFilter::Point, TextureFilter::Linear}) {
        ClearAll(0xff000000u);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, StageState::MagFilter, filter);
        device->SetTextureStageState(0, StageState::MinFilter, filter);
        device->SetVertexShader(Fvf::kXyzRhw | Fvf::kDiffuse | Fvf::Tex(1));
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(V)), kOk);
        const std::vector<uint32_t> p = Read();
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_TRUE(ColorNear(p[(50 + y) * kWidth + 100 + x], texels[y * 4 + x], 1))
                    << "texel " << x << ", " << y << " filter " << ToU32(filter);
            }
        }
        // The pixels just above the quad's first row and just right of its last column must stay
        // at the clear colour.
        EXPECT_TRUE(ColorNear(p[49 * kWidth + 100], 0, 0));
        EXPECT_TRUE(ColorNear(p[50 * kWidth + 104], 0, 0));
    }
}

TEST_F(GlDeviceTest, StencilMasksASecondDraw) {
    ClearAll(0xff000000u);
    // The stencil is cleared to 0 so the first draw alone decides where it holds 1.
    ASSERT_EQ(device->Clear(0, nullptr, ClearFlags::kStencil, 0, 1.0f, 0), kOk);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::StencilEnable, true);
    device->SetRenderState(RenderState::StencilFunc, Cmp::Always);
    device->SetRenderState(RenderState::StencilRef, 1u);
    // Func Always with Replace writes the reference 1 wherever the first quad covers.
    device->SetRenderState(RenderState::StencilPass, StencilOp::Replace);
    DrawColorQuad(0xffff0000u, 0.5f, -1, 1, 0, -1);  // left half writes 1
    device->SetRenderState(RenderState::StencilFunc, Cmp::NotEqual);
    device->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    // Both quads sit at the same depth; Always keeps the depth test from dropping the second one,
    // so only the stencil decides.
    device->SetRenderState(RenderState::ZFunc, Cmp::Always);
    DrawColorQuad(0xff00ff00u);  // only where the stencil is not 1
    EXPECT_TRUE(ColorNear(Probe(100, 240), 0xff0000, 0));
    EXPECT_TRUE(ColorNear(Probe(540, 240), 0x00ff00, 0));
}

TEST_F(GlDeviceTest, PointListsAndPointFill) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    // The second point maps to pixel (480, 120), outside the window scanned below, so only the
    // first one can be counted.
    const ColorVertex points[2] = {{0, 0, 0.5f, 0xffffffffu}, {0.5f, 0.5f, 0.5f, 0xffffffffu}};
    device->SetVertexShader(kColorFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::PointList, 2, points, sizeof(ColorVertex)),
              kOk);
    // The point at (0, 0) lands on the pixel whose centre the half-pixel shift reaches.
    const std::vector<uint32_t> p = Read();
    int lit = 0;
    // The 4×4 window around pixel (320, 240) must hold exactly one lit pixel: one point, one
    // pixel.
    for (int y = 238; y <= 241; ++y) {
        for (int x = 318; x <= 321; ++x) {
            lit += (p[y * kWidth + x] & 0xffffff) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(lit, 1);
    ClearAll(0xff000000u);
    // In point fill mode only the quad's four corners, at ±0.5, are drawn, so the centre stays
    // black.
    device->SetRenderState(RenderState::FillMode, Fill::Point);
    DrawColorQuad(0xffffffffu, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f);
    EXPECT_TRUE(ColorNear(Centre(), 0x000000, 0));
}

struct BlendFactorCase {
    const char* name;
    Blend src;
    Blend dst;
    BlendOp op;
    // The source alpha is 0x40, 0.25. BothSrcAlpha: red 255·0.75 ≈ 0xbf, green 255·0.25 = 0x40.
    // DestColor × source is 0 in each channel, because the two colours share no channel.
    // RevSubtract gives destination minus source, with green clamped at 0.
    uint32_t expected;  // quad 0x4000ff00 over 0x80ff0000
};

class GlBlendFactors : public GlDeviceTest,
                       public ::testing::WithParamInterface<BlendFactorCase> {};

TEST_P(GlBlendFactors, FactorsAndOperations) {
    const BlendFactorCase& c = GetParam();
    ClearAll(0x80ff0000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, c.src);
    device->SetRenderState(RenderState::DestBlend, c.dst);
    device->SetRenderState(RenderState::BlendOp, c.op);
    DrawColorQuad(0x4000ff00u);
    // A tolerance of 2 allows for rounding in products such as 255·0.75.
    EXPECT_TRUE(ColorNear(Centre(), c.expected, 2)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Factors, GlBlendFactors,
    ::testing::Values(
        BlendFactorCase{"BothSrcAlpha", Blend::BothSrcAlpha, Blend::Zero, BlendOp::Add, 0xbf4000},
        BlendFactorCase{"BothInvSrcAlpha", Blend::BothInvSrcAlpha, Blend::Zero, BlendOp::Add,
                        0x40bf00},
        BlendFactorCase{"OneOne", Blend::One, Blend::One, BlendOp::Add, 0xffff00},
        BlendFactorCase{"DestColor", Blend::DestColor, Blend::Zero, BlendOp::Add, 0x000000},
        BlendFactorCase{"RevSubtract", Blend::One, Blend::One, BlendOp::RevSubtract, 0xff0000},
        BlendFactorCase{"Max", Blend::One, Blend::One, BlendOp::Max, 0xffff00}),
    [](const ::testing::TestParamInfo<BlendFactorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gfx::testing
