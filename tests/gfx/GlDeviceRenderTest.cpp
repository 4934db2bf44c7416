// Device behaviour beyond the published expectations: culling, fill modes,
// pixel centres, texture coordinate generation, compressed textures, light
// cones and ranges, indexed draws, render targets and the program cache.

#include <cmath>
#include <cstring>

#include "GlDeviceFixture.h"
#include "gfx/device/RecordingDevice.h"

namespace gfx::testing {
namespace {

// The shared tolerance for probes that read filtered texels.
constexpr int kTolerance = 2;

bool Drawn(uint32_t pixel) {
    // Only the colour bytes count, so a pixel with alpha alone reads as not drawn.
    return (pixel & 0xffffff) != 0;
}

struct CullCase {
    const char* name;
    Cull mode;
    bool clockwise;
    bool visible;
};

class GlCulling : public GlDeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(GlCulling, ClockwiseIsFront) {
    const CullCase& c = GetParam();
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::CullMode, c.mode);
    const uint32_t red = 0xffff0000u;
    // On screen (y down): top-left, top-right, bottom-left is clockwise.
    const ColorVertex cw[3] = {{-1, 1, 0.5f, red}, {1, 1, 0.5f, red}, {-1, -1, 0.5f, red}};
    // The same three corners in the opposite order, so only the winding differs between cases.
    const ColorVertex ccw[3] = {{-1, 1, 0.5f, red}, {-1, -1, 0.5f, red}, {1, 1, 0.5f, red}};
    device->SetVertexShader(kColorFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, c.clockwise ? cw : ccw,
                                      sizeof(ColorVertex)),
              kOk);
    EXPECT_EQ(Drawn(Probe(100, 100)), c.visible) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, GlCulling,
                         ::testing::Values(CullCase{"CcwKeepsClockwise", Cull::Ccw, true, true},
                                           CullCase{"CcwDropsCounter", Cull::Ccw, false, false},
                                           CullCase{"CwDropsClockwise", Cull::Cw, true, false},
                                           CullCase{"CwKeepsCounter", Cull::Cw, false, true},
                                           CullCase{"NoneKeepsClockwise", Cull::None, true, true},
                                           CullCase{"NoneKeepsCounter", Cull::None, false, true}),
                         [](const ::testing::TestParamInfo<CullCase>& info) {
                             return info.param.name;
                         });

TEST_F(GlDeviceTest, WireframeDrawsEdgesOnly) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::FillMode, Fill::Wireframe);
    const uint32_t white = 0xffffffffu;
    // The corners map to pixels (160, 120), (480, 120) and (160, 360), and point (220, 180) lies
    // inside the triangle, clear of every edge.
    const ColorVertex v[3] = {
        {-0.5f, 0.5f, 0.5f, white}, {0.5f, 0.5f, 0.5f, white}, {-0.5f, -0.5f, 0.5f, white}};
    device->SetVertexShader(kColorFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(ColorVertex)), kOk);
    const std::vector<uint32_t> p = Read();
    auto at = [&p](int x, int y) { return p[static_cast<size_t>(y) * kWidth + x]; };
    EXPECT_FALSE(Drawn(at(220, 180)));  // inside the triangle
    bool edge = false;
    // Rows 118 to 122 are scanned so that the rule for which row a line lands on does not matter.
    for (int y = 118; y <= 122; ++y) {
        edge = edge || Drawn(at(320, y));  // the top edge at y = 120
    }
    EXPECT_TRUE(edge);
}

TEST_F(GlDeviceTest, PreTransformedVerticesHaveIntegerPixelCentres) {
    ClearAll(0xff000000u);
    const uint32_t white = 0xffffffffu;
    // Corners on pixel centres: the quad covers pixels 10 to 19 in x and y.
    const TlVertex v[4] = {{10, 10, 0.5f, 1, white},
                           {20, 10, 0.5f, 1, white},
                           {10, 20, 0.5f, 1, white},
                           {20, 20, 0.5f, 1, white}};
    device->SetVertexShader(kTlFvf);
    ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    const std::vector<uint32_t> p = Read();
    auto at = [&p](int x, int y) { return p[static_cast<size_t>(y) * kWidth + x]; };
    // For each border row and column, the four edges just inside must be drawn and the four just
    // outside must not.
    for (int i = 10; i < 20; ++i) {
        EXPECT_TRUE(Drawn(at(i, 10)) && Drawn(at(i, 19)) && Drawn(at(10, i)) && Drawn(at(19, i)))
            << i;
        EXPECT_FALSE(Drawn(at(i, 9)) || Drawn(at(i, 20)) || Drawn(at(9, i)) || Drawn(at(20, i)))
            << i;
    }
}

TEST_F(GlDeviceTest, FullViewportQuadCoversEveryCorner) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    DrawColorQuad(0xffffffffu);
    const std::vector<uint32_t> p = Read();
    // The indices are the top-left, top-right, bottom-left and bottom-right pixels of the
    // read-back image.
    for (size_t i : {size_t{0}, size_t{kWidth - 1}, size_t{(kHeight - 1) * kWidth},
                     size_t{kHeight * kWidth - 1}}) {
        EXPECT_TRUE(Drawn(p[i])) << i;
    }
}

TEST_F(GlDeviceTest, ReadBackStartsAtTheTopRow) {
    ClearAll(0xff000000u);
    // The rectangle's right and bottom are exclusive: it clears pixels 0 to 9 across and 0 to 4
    // down.
    const Rect topLeft{0, 0, 10, 5};
    ASSERT_EQ(device->Clear(1, &topLeft, ClearFlags::kTarget, 0xff00ff00u, 1.0f, 0), kOk);
    EXPECT_TRUE(ColorNear(Probe(0, 0), 0x00ff00, 0));
    EXPECT_TRUE(ColorNear(Probe(9, 4), 0x00ff00, 0));
    EXPECT_TRUE(ColorNear(Probe(10, 4), 0x000000, 0));
    // The bottom row stays black, so row 0 of the read-back is the top of the target.
    EXPECT_TRUE(ColorNear(Probe(0, kHeight - 1), 0x000000, 0));
}

// A 2×2 texture: red, green in the first row; blue, white in the second.
std::shared_ptr<Texture> Checker(GlDevice& device) {
    std::shared_ptr<Texture> texture;
    // EXPECT rather than ASSERT lets this helper return a value even when creation fails.
    EXPECT_EQ(device.CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    LockedRect rect;
    EXPECT_EQ(texture->LockRect(0, &rect), kOk);
    const uint32_t texels[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
    for (int row = 0; row < 2; ++row) {
        // Each row is copied at the locked pitch, 8 bytes being two texels.
        std::memcpy(static_cast<uint8_t*>(rect.bits) + row * rect.pitch, texels + 2 * row, 8);
    }
    texture->UnlockRect(0);
    return texture;
}

TEST_F(GlDeviceTest, CameraSpacePositionThroughTheTextureMatrix) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, Checker(*device));
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, StageState::AddressU, TextureAddress::Clamp);
    device->SetTextureStageState(0, StageState::AddressV, TextureAddress::Clamp);
    // The stage's coordinates come from each vertex's camera-space position instead of the vertex
    // data; kCount2 keeps two components of the transformed result.
    device->SetTextureStageState(0, StageState::TexCoordIndex, TexCoordGen::kCameraSpacePosition);
    device->SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::kCount2);
    // Camera x, y in [-1, 1] to u, v in [0, 1] with v growing downwards.
    device->SetTransform(TextureTransformState(0),
                         Matrix::Scaling(0.5f, -0.5f, 1.0f) * Matrix::Translation(0.5f, 0.5f, 0));
    // The grey vertex colour is not used, since SelectArg1 outputs the texel.
    DrawColorQuad(0xff808080u);
    EXPECT_TRUE(ColorNear(Probe(160, 120), 0xff0000, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(480, 120), 0x00ff00, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(160, 360), 0x0000ff, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(480, 360), 0xffffff, kTolerance));
}

TEST_F(GlDeviceTest, TextureCoordinatesStartAtTheTopRow) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, Checker(*device));
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    const uint32_t c = 0xffffffffu;
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, c, 0, 0},
                                 {1, 1, 0.5f, c, 1, 0},
                                 {-1, -1, 0.5f, c, 0, 1},
                                 {1, -1, 0.5f, c, 1, 1}};
    device->SetVertexShader(kColorTexFvf);
    ASSERT_EQ(DrawStrip(v), kOk);
    // Texel row 0 (red, green) must appear at the top of the screen and row 1 (blue, white) at the
    // bottom.
    EXPECT_TRUE(ColorNear(Probe(100, 100), 0xff0000, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(540, 380), 0xffffff, kTolerance));
}

struct DxtCase {
    const char* name;
    uint8_t indices;  // the same 2-bit index for every texel
    uint32_t expected;
};

class GlDxt : public GlDeviceTest, public ::testing::WithParamInterface<DxtCase> {};

TEST_P(GlDxt, Dxt1BlocksAreSampledCompressed) {
    const DxtCase& c = GetParam();
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::Dxt1, Pool::Managed, &texture), kOk);
    LockedRect rect;
    ASSERT_EQ(texture->LockRect(0, &rect), kOk);
    // A 4×4 DXT1 texture is one 8-byte block, so a row of blocks is 8 bytes.
    EXPECT_EQ(rect.pitch, 8);
    // colour 0 pure red (0xf800), colour 1 pure blue (0x001f): four-colour mode.
    const uint8_t block[8] = {0x00, 0xf8, 0x1f, 0x00, c.indices, c.indices, c.indices, c.indices};
    std::memcpy(rect.bits, block, sizeof(block));
    texture->UnlockRect(0);
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    const uint32_t w = 0xffffffffu;
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, w, 0, 0},
                                 {1, 1, 0.5f, w, 1, 0},
                                 {-1, -1, 0.5f, w, 0, 1},
                                 {1, -1, 0.5f, w, 1, 1}};
    device->SetVertexShader(kColorTexFvf);
    ASSERT_EQ(DrawStrip(v), kOk);
    // A tolerance of 3 allows for how the 5-bit channels expand and how the ⅔ blend rounds.
    EXPECT_TRUE(ColorNear(Centre(), c.expected, 3)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Blocks, GlDxt,
                         ::testing::Values(DxtCase{"Colour0", 0x00, 0xff0000},
                                           DxtCase{"Colour1", 0x55, 0x0000ff},
                                           DxtCase{"TwoThirdsOneThird", 0xaa, 0xaa0055}),
                         [](const ::testing::TestParamInfo<DxtCase>& info) {
                             return info.param.name;
                         });

// A grid of quads over the whole target at depth z, facing the viewer,
// white material: lighting is computed per vertex, so the grid is fine.
void DrawLitGrid(GlDevice& device, float z) {
    // Position and normal only, matching Fvf::kXyz | kNormal.
    struct V {
        float x, y, z, nx, ny, nz;
    };
    // 64×64 cells give 8192 triangles, each cell 10×7.5 pixels on the 640×480 target, so lighting
    // that changes over the surface is sampled finely.
    constexpr int kCells = 64;
    std::vector<V> vertices;
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const float x0 = -1.0f + 2.0f * i / kCells, x1 = -1.0f + 2.0f * (i + 1) / kCells;
            const float y0 = 1.0f - 2.0f * j / kCells, y1 = 1.0f - 2.0f * (j + 1) / kCells;
            // Every normal is (0, 0, −1), pointing back towards the lights placed at negative or
            // zero z.
            const V a{x0, y0, z, 0, 0, -1}, b{x1, y0, z, 0, 0, -1}, c{x0, y1, z, 0, 0, -1},
                d{x1, y1, z, 0, 0, -1};
            // Each cell is two triangles, a-b-c and b-d-c.
            vertices.insert(vertices.end(), {a, b, c, b, d, c});
        }
    }
    Material material;
    material.diffuse = {1, 1, 1, 1};
    device.SetMaterial(material);
    device.SetVertexShader(Fvf::kXyz | Fvf::kNormal);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleList,
                                     static_cast<uint32_t>(vertices.size() / 3), vertices.data(),
                                     sizeof(V)),
              kOk)
        << device.LastShaderError();
}

TEST_F(GlDeviceTest, SpotLightConeWithFalloff) {
    ClearAll(0xff000000u);
    Light spot;
    spot.type = LightType::Spot;
    spot.diffuse = {1, 1, 1, 1};
    spot.position = {0, 0, -1};
    spot.direction = {0, 0, 1};
    spot.range = 10.0f;
    spot.attenuation0 = 1.0f;
    spot.theta = 0.4f;
    spot.phi = 0.6f;
    // Falloff 1 makes the fade between the cones linear, and attenuation0 = 1 removes distance
    // attenuation, leaving only the cone term and N·L.
    spot.falloff = 1.0f;
    device->SetLight(0, spot);
    device->LightEnable(0, true);
    DrawLitGrid(*device, 0.5f);
    EXPECT_TRUE(ColorNear(Centre(), 0xffffff, 4));         // inside theta / 2
    EXPECT_TRUE(ColorNear(Probe(620, 460), 0x000000, 0));  // outside phi / 2
    // Between the cones: ((rho - cos(phi/2)) / (cos(theta/2) - cos(phi/2))) · N·L.
    const float x = 1.5f * std::tan(0.25f);
    // Subtracting 0.5 turns the position into the pixel whose centre it reaches: 320 + 0.383·320 −
    // 0.5 ≈ 442.1, so pixel 442.
    const int px = static_cast<int>(std::lround(320 + x * 320 - 0.5));
    const float rho = std::cos(0.25f);
    const float expected =
        (rho - std::cos(0.3f)) / (std::cos(0.2f) - std::cos(0.3f)) * rho * 255.0f;
    const auto level = static_cast<uint32_t>(std::lround(expected));
    EXPECT_TRUE(ColorNear(Probe(px, 240), level * 0x010101u, 8));
}

TEST_F(GlDeviceTest, PointLightStopsAtItsRange) {
    ClearAll(0xff000000u);
    Light point;
    point.type = LightType::Point;
    point.diffuse = {1, 1, 1, 1};
    point.position = {0, 0, 0};
    // The centre of the grid is 0.5 from the light, inside the 0.7 range; attenuation0 = 1 keeps
    // the lit part at full white.
    point.range = 0.7f;
    point.attenuation0 = 1.0f;
    // Light index 2 is used so the check covers more than the first light slot.
    device->SetLight(2, point);
    device->LightEnable(2, true);
    DrawLitGrid(*device, 0.5f);
    EXPECT_TRUE(ColorNear(Centre(), 0xffffff, 4));
    EXPECT_TRUE(ColorNear(Probe(600, 240), 0x000000, 0));  // 0.78 away
    EXPECT_TRUE(ColorNear(Probe(20, 20), 0x000000, 0));
}

TEST_F(GlDeviceTest, PointLightAttenuatesWithDistance) {
    ClearAll(0xff000000u);
    Light point;
    point.type = LightType::Point;
    point.diffuse = {1, 1, 1, 1};
    point.position = {0, 0, 0};
    point.range = 100.0f;
    point.attenuation0 = 0.0f;
    point.attenuation1 = 2.0f;  // 1 / (2 · 0.5) = 1 at the centre
    point.attenuation2 = 0.0f;
    device->SetLight(0, point);
    device->LightEnable(0, true);
    DrawLitGrid(*device, 0.5f);
    EXPECT_TRUE(ColorNear(Centre(), 0xffffff, 4));
    // At the centre d = 0.5, so 1 / (4 · 0.5) = 0.5, which is 0x80.
    point.attenuation1 = 4.0f;  // half as bright
    device->SetLight(0, point);
    DrawLitGrid(*device, 0.5f);
    EXPECT_TRUE(ColorNear(Centre(), 0x808080, 4));
}

TEST_F(GlDeviceTest, BufferDrawsMatchImmediateDraws) {
    const uint32_t red = 0xffff0000u;
    const ColorVertex quad[4] = {
        {-1, 1, 0.5f, red}, {1, 1, 0.5f, red}, {-1, -1, 0.5f, red}, {1, -1, 0.5f, red}};
    std::shared_ptr<VertexBuffer> vb;
    // The buffer holds five vertices: the padding one and the four of the quad.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(quad) + sizeof(ColorVertex), 0, kColorFvf,
                                         Pool::Managed, &vb),
              kOk);
    uint8_t* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data), kOk);
    std::memcpy(data + sizeof(ColorVertex), quad, sizeof(quad));  // one vertex of padding first
    vb->Unlock();
    std::shared_ptr<IndexBuffer> ib;
    // Twelve bytes hold the six 16-bit indices.
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, &ib), kOk);
    ASSERT_EQ(ib->Lock(0, 0, &data), kOk);
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(data, indices, sizeof(indices));
    ib->Unlock();

    device->SetRenderState(RenderState::Lighting, false);
    device->SetVertexShader(kColorFvf);
    device->SetStreamSource(0, vb, sizeof(ColorVertex));

    ClearAll(0xff000000u);
    // Starting at vertex 1 skips the padding.
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2), kOk);
    EXPECT_TRUE(ColorNear(Centre(), 0xff0000, 0));

    ClearAll(0xff000000u);
    // Base vertex 1 makes index 0 read vertex 1, the quad's first corner.
    device->SetIndices(ib, 1);
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), kOk);
    EXPECT_TRUE(ColorNear(Centre(), 0xff0000, 0));

    // Reading past the end is refused, not drawn.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 2, 2), kErrInvalidCall);
    // Base vertex 2 turns index 3 into vertex 5, past the buffer's end.
    device->SetIndices(ib, 2);
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2),
              kErrInvalidCall);
    // Starting at index 4, two triangles need indices 4 to 9, but the buffer holds six.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 4, 2),
              kErrInvalidCall);

    ClearAll(0xff000000u);
    // Index 9 is outside the four vertices passed in.
    const uint16_t bad[3] = {0, 1, 9};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 1, bad,
                                             Format::Index16, quad, sizeof(ColorVertex)),
              kErrInvalidCall);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, indices,
                                             Format::Index16, quad, sizeof(ColorVertex)),
              kOk);
    EXPECT_TRUE(ColorNear(Centre(), 0xff0000, 0));
    // After a draw from user memory the device's stream source is unset, so a later buffer draw
    // needs SetStreamSource again.
    EXPECT_EQ(device->State().streamSource, nullptr);
}

TEST_F(GlDeviceTest, RenderTargetTextureFeedsALaterDraw) {
    std::shared_ptr<Texture> target;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, Usage::kRenderTarget, Format::A8R8G8B8,
                                    Pool::Default, &target),
              kOk);
    // Setting a texture as target moves the viewport to its 64×64 size, as checked below.
    ASSERT_EQ(device->SetRenderTarget(target), kOk);
    Viewport viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 64u);
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    DrawColorQuad(0xff00ff00u, 0.5f, -1, 1, 0, -1);  // left half green
    // Passing nullptr returns drawing to the back buffer before the target is sampled.
    ASSERT_EQ(device->SetRenderTarget(nullptr), kOk);

    ClearAll(0xff000000u);
    device->SetTexture(0, target);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    const uint32_t w = 0xffffffffu;
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, w, 0, 0},
                                 {1, 1, 0.5f, w, 1, 0},
                                 {-1, -1, 0.5f, w, 0, 1},
                                 {1, -1, 0.5f, w, 1, 1}};
    device->SetVertexShader(kColorTexFvf);
    ASSERT_EQ(DrawStrip(v), kOk);
    // Both probes sit at mid-height, so this checks which half was drawn, not vertical
    // orientation.
    EXPECT_TRUE(ColorNear(Probe(100, 240), 0x00ff00, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(540, 240), 0x000000, kTolerance));
}

TEST_F(GlDeviceTest, ProgramsAreSharedByStatesThatDrawAlike) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, SolidTexture(0xff00ff00u));
    DrawColorQuad(0xffffffffu);
    // base is the program count once this state's program exists; the changes below must not add
    // to it.
    const size_t base = device->CachedProgramCount();
    // Arguments the operation does not read, and states of disabled stages.
    device->SetTextureStageState(0, StageState::ColorArg0, TextureArg::kTFactor);
    device->SetTextureStageState(1, StageState::ColorArg1, TextureArg::kSpecular);
    device->SetTextureStageState(2, StageState::ColorOp, TextureOp::Add);  // after a disabled one
    // The fog start is passed as float bits through the integer setter; being a uniform, it needs
    // no new program.
    device->SetRenderState(RenderState::FogStart, FloatBits(3.0f));        // a uniform
    device->SetRenderState(RenderState::TextureFactor, 0x12345678u);
    DrawColorQuad(0xffffffffu);
    EXPECT_EQ(device->CachedProgramCount(), base);
    // Changing the operation of an enabled stage changes the generated program, so exactly one is
    // added.
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::Add);
    DrawColorQuad(0xffffffffu);
    EXPECT_EQ(device->CachedProgramCount(), base + 1);
}

TEST_F(GlDeviceTest, TargetWithoutAlphaReadsDestinationAlphaAsOne) {
    PresentParameters params;
    params.backBufferFormat = Format::X8R8G8B8;
    // Reset switches the back buffer to a format with no alpha channel.
    ASSERT_EQ(device->Reset(params), kOk);
    ClearAll(0x00ff0000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, Blend::DestAlpha);
    device->SetRenderState(RenderState::DestBlend, Blend::InvDestAlpha);
    // With destination alpha read as 1, the factors are 1 and 0, so the quad's blue replaces the
    // red even though the clear wrote alpha 0.
    DrawColorQuad(0xc00000ffu);
    EXPECT_TRUE(ColorNear(Centre(), 0x0000ff, kTolerance));
}

TEST_F(GlDeviceTest, ResourcesMayOutliveTheDevice) {
    std::shared_ptr<Texture> texture = SolidTexture(0xffffffffu);
    std::shared_ptr<VertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, kColorFvf, Pool::Managed, &vb), kOk);
    // The device is destroyed while the resources are still held; locking and unlocking the vertex
    // buffer must still succeed.
    device.reset();
    uint8_t* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data), kOk);
    EXPECT_EQ(vb->Unlock(), kOk);
    // The texture and the buffer are released after the device is gone.
    texture.reset();
    vb.reset();
}

}  // namespace
}  // namespace gfx::testing

namespace gfx::testing {
namespace {

TEST_F(GlDeviceTest, ResourcesOfAnotherDeviceAreNotUsed) {
    // The recording device creates resources of its own, which this GL device must refuse.
    RecordingDevice other;
    std::shared_ptr<VertexBuffer> vb;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Texture> target;
    ASSERT_EQ(other.CreateVertexBuffer(256, 0, kColorFvf, Pool::Managed, &vb), kOk);
    ASSERT_EQ(other.CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    ASSERT_EQ(other.CreateTexture(8, 8, 1, Usage::kRenderTarget, Format::A8R8G8B8, Pool::Default,
                                  &target),
              kOk);
    EXPECT_EQ(device->SetRenderTarget(target), kErrInvalidCall);
    device->SetVertexShader(kColorFvf);
    device->SetStreamSource(0, vb, sizeof(ColorVertex));
    // A draw from another device's vertex buffer is refused rather than drawn.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kErrInvalidCall);
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, texture);  // reads as no texture: white
    DrawColorQuad(0xff336699u);
    // The untextured result is the vertex colour alone, within 1.
    EXPECT_TRUE(ColorNear(Centre(), 0x336699, 1));
}

}  // namespace
}  // namespace gfx::testing

namespace gfx::testing {
namespace {

TEST_F(GlDeviceTest, MissingVertexColoursAreWhiteDiffuseAndBlackSpecular) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::SpecularEnable, true);
    // Positions only, 12 bytes per vertex, the stride passed to the draw.
    const float v[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    device->SetVertexShader(Fvf::kXyz);
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, 12), kOk);
    // Without colours in the vertices the diffuse is white, so the quad is white.
    EXPECT_TRUE(ColorNear(Centre(), 0xffffff, 0));
    ClearAll(0xff000000u);
    DrawColorQuad(0xff204060u);  // no specular in the vertices: nothing is added
    EXPECT_TRUE(ColorNear(Centre(), 0x204060, 1));
}

TEST_F(GlDeviceTest, CapsReportNoWBuffer) {
    Caps caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), kOk);
    // W-buffering is not offered, table fog is, and the stage count matches kMaxStages.
    EXPECT_EQ(caps.rasterCaps & RasterCaps::kWBuffer, 0u);
    EXPECT_NE(caps.rasterCaps & RasterCaps::kFogTable, 0u);
    EXPECT_GE(caps.maxTextureWidth, 2048u);
    EXPECT_EQ(caps.maxTextureBlendStages, kMaxStages);
    // A null pointer for the caps is refused.
    EXPECT_EQ(device->GetDeviceCaps(nullptr), kErrInvalidCall);
}

}  // namespace
}  // namespace gfx::testing
