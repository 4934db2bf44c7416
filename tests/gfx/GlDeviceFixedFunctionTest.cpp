// The fixed-function equations in detail: material sources, ambient and
// emissive terms, specular, normal transformation, fog details, texture
// addressing, mip bias, cube maps with generated coordinates, depth and clip
// planes.

#include <cstring>

#include "GlDeviceFixture.h"

namespace gfx::testing {
namespace {

// Tests render quads through the fixture's fresh GlDevice and compare the centre pixel, or a few
// probes, with expected RGB values. Each test clears colour and depth, sets only the render,
// texture-stage and transform state it checks, draws, and then reads the target back. The case
// tables hold expected colours worked out from the fixed-function equations. Lighting is turned
// off wherever the raw vertex or texel colour must reach the pixel. kTolerance allows two steps
// per channel for rounding, such as a half giving 0x80 instead of 0x7f.
constexpr int kTolerance = 2;

// Field order follows kXyz, kNormal, kDiffuse; when DrawLitQuad leaves kDiffuse out, the stride
// passed to the draw still steps over the colour field.
struct LitVertex {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse;
};

// A full-target quad facing the viewer, with normals and a diffuse colour.
void DrawLitQuad(GlDevice& device, uint32_t diffuse, bool withDiffuse, float half = 1.0f) {
    // Every normal is (0,0,-1), toward the viewer, so all four corners light the same and the
    // centre shows the per-vertex result without any gradient.
    const LitVertex v[4] = {{-half, half, 0.5f, 0, 0, -1, diffuse},
                            {half, half, 0.5f, 0, 0, -1, diffuse},
                            {-half, -half, 0.5f, 0, 0, -1, diffuse},
                            {half, -half, 0.5f, 0, 0, -1, diffuse}};
    // Leaving kDiffuse out is how MissingVertexColourUsesMaterial removes the vertex colour while
    // keeping the same vertex data.
    device.SetVertexShader(Fvf::kXyz | Fvf::kNormal | (withDiffuse ? Fvf::kDiffuse : 0u));
    // An ASSERT inside a void helper returns only from the helper, so the calling test still goes
    // on to probe the target.
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(LitVertex)), kOk)
        << device.LastShaderError();
}

struct LightingCase {
    const char* name;
    bool vertexColour;           // the vertices carry a diffuse colour (0xff0000ff)
    bool light;                  // the default light is enabled
    uint32_t ambient;            // RenderState::Ambient
    bool colorVertex;            // RenderState::ColorVertex
    MaterialSource diffuseFrom;  // RenderState::DiffuseMaterialSource
    MaterialSource ambientFrom;  // RenderState::AmbientMaterialSource
    // Expected 0xRRGGBB at the centre; the emissive blue 0.2 · 255 = 51 = 0x33 is part of every
    // sum and saturates at 0xff when blue is already full.
    uint32_t expected;
};

class GlLighting : public GlDeviceTest, public ::testing::WithParamInterface<LightingCase> {};

TEST_P(GlLighting, MaterialSourcesAmbientAndEmissive) {
    const LightingCase& c = GetParam();
    ClearAll(0xff000000u);
    Material material;
    material.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};  // green
    material.ambient = {1.0f, 0.0f, 0.0f, 1.0f};  // red
    material.emissive = {0.0f, 0.0f, 0.2f, 1.0f};
    device->SetMaterial(material);
    device->SetRenderState(RenderState::Ambient, c.ambient);
    device->SetRenderState(RenderState::ColorVertex, c.colorVertex);
    device->SetRenderState(RenderState::DiffuseMaterialSource, c.diffuseFrom);
    device->SetRenderState(RenderState::AmbientMaterialSource, c.ambientFrom);
    // With the light off, only global ambient times the ambient source, plus emissive, can reach
    // the pixel; the EmissiveOnly and both ambient cases rely on this.
    if (c.light) {
        device->LightEnable(0, true);
    }
    DrawLitQuad(*device, 0xff0000ffu, c.vertexColour);
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance)) << c.name;
}

// Worked cases: 0x80 grey ambient times the red material ambient gives 0x800000, plus 0x33 blue.
// White ambient taken from the blue vertex gives 0x0000ff, and emissive saturates. When
// ColorVertex is off, or the vertex has no diffuse, Color1 falls back to the green material
// diffuse, giving 0x00ff33.
INSTANTIATE_TEST_SUITE_P(
    Sources, GlLighting,
    ::testing::Values(
        // emissive 0x000033 always adds.
        LightingCase{"EmissiveOnly", true, false, 0, true, MaterialSource::Color1,
                     MaterialSource::Material, 0x000033},
        LightingCase{"GlobalAmbientTimesMaterialAmbient", true, false, 0xff808080u, true,
                     MaterialSource::Color1, MaterialSource::Material, 0x800033},
        LightingCase{"DiffuseFromVertex", true, true, 0, true, MaterialSource::Color1,
                     MaterialSource::Material, 0x0000ff},
        LightingCase{"DiffuseFromMaterial", true, true, 0, true, MaterialSource::Material,
                     MaterialSource::Material, 0x00ff33},
        LightingCase{"ColorVertexOffUsesMaterial", true, true, 0, false, MaterialSource::Color1,
                     MaterialSource::Material, 0x00ff33},
        LightingCase{"MissingVertexColourUsesMaterial", false, true, 0, true,
                     MaterialSource::Color1, MaterialSource::Material, 0x00ff33},
        LightingCase{"AmbientFromVertex", true, false, 0xffffffffu, true, MaterialSource::Material,
                     MaterialSource::Color1, 0x0000ff}),
    [](const ::testing::TestParamInfo<LightingCase>& info) { return info.param.name; });

struct SpecularCase {
    const char* name;
    bool enable;
    bool localViewer;
    uint32_t expected;
};

class GlSpecular : public GlDeviceTest, public ::testing::WithParamInterface<SpecularCase> {};

TEST_P(GlSpecular, SwitchAndViewer) {
    const SpecularCase& c = GetParam();
    Material material;
    material.specular = {1, 1, 1, 1};
    material.power = 4.0f;
    Light light;
    light.specular = {0.0f, 1.0f, 0.0f, 1.0f};
    // Zero light diffuse and zero global ambient leave specular as the only lit term, so the Off
    // case must come out black.
    light.diffuse = {0, 0, 0, 0};
    device->SetLight(0, light);
    device->LightEnable(0, true);
    device->SetMaterial(material);
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::SpecularEnable, c.enable);
    device->SetRenderState(RenderState::LocalViewer, c.localViewer);
    DrawLitQuad(*device, 0, false);
    // The tolerance here is 4 because the expected 0x71 comes from rounding 0.444 · 255 = 113.2.
    EXPECT_TRUE(ColorNear(Centre(), c.expected, 4)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Viewers, GlSpecular,
                         ::testing::Values(SpecularCase{"Off", false, false, 0x000000},
                                           // The viewer at infinity along -z: N·H = 1 everywhere.
                                           SpecularCase{"DistantViewer", true, false, 0x00ff00},
                                           // Per vertex with the eye at the origin: at the corners
                                           // (±1, ±1, 0.5) N·H = 0.8165, and 0.8165^4 = 0.444.
                                           SpecularCase{"LocalViewer", true, true, 0x007100}),
                         [](const ::testing::TestParamInfo<SpecularCase>& info) {
                             return info.param.name;
                         });

TEST_F(GlDeviceTest, NormalsFollowTheInverseTransposeUnnormalised) {
    Material material;
    material.diffuse = {1, 1, 1, 1};
    device->SetMaterial(material);
    device->LightEnable(0, true);
    // A uniform scale of 2 shrinks transformed normals to half length:
    // Direct3D lights with them as they are unless NormalizeNormals is set.
    device->SetTransform(TransformState::World, Matrix::Scaling(2.0f, 2.0f, 2.0f));
    // The half-size quad scaled by 2 covers the whole target at z 1; the projection's z scale of
    // 0.5 brings its depth back to 0.5, inside the depth range.
    device->SetTransform(TransformState::Projection, Matrix::Scaling(1.0f, 1.0f, 0.5f));
    for (bool normalize : {false, true}) {
        ClearAll(0xff000000u);
        device->SetRenderState(RenderState::NormalizeNormals, normalize);
        DrawLitQuad(*device, 0, false, 0.5f);
        // The inverse transpose of a scale by 2 is a scale by 0.5, so N·L = 0.5 gives 0x80 without
        // normalising and 0xff with it.
        EXPECT_TRUE(ColorNear(Centre(), normalize ? 0xffffff : 0x808080, kTolerance)) << normalize;
    }
}

TEST_F(GlDeviceTest, FogComesAfterTheSpecularAdd) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::SpecularEnable, true);
    device->SetRenderState(RenderState::FogEnable, true);
    device->SetRenderState(RenderState::FogColor, 0xff0000ffu);
    // Linear vertex fog factor (end − z)/(end − start) = (1 − 0.5)/1 = 0.5.
    device->SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    device->SetRenderStateF(RenderState::FogStart, 0.0f);
    device->SetRenderStateF(RenderState::FogEnd, 1.0f);
    struct V {
        float x, y, z;
        uint32_t diffuse, specular;
    };
    // Half fogged at z = 0.5: (red + green specular) / 2 + blue / 2.
    const V v[4] = {{-1, 1, 0.5f, 0xffff0000u, 0xff00ff00u},
                    {1, 1, 0.5f, 0xffff0000u, 0xff00ff00u},
                    {-1, -1, 0.5f, 0xffff0000u, 0xff00ff00u},
                    {1, -1, 0.5f, 0xffff0000u, 0xff00ff00u}};
    device->SetVertexShader(Fvf::kXyz | Fvf::kDiffuse | Fvf::kSpecular);
    ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    // If fog were blended before the specular add, green would stay at 0xff and the pixel would
    // read 0x80ff80 instead.
    EXPECT_TRUE(ColorNear(Centre(), 0x808080, kTolerance));
}

struct FogRangeCase {
    const char* name;
    float start;
    float end;
    float z;
    uint32_t expected;
};

class GlFogRange : public GlDeviceTest, public ::testing::WithParamInterface<FogRangeCase> {};

TEST_P(GlFogRange, FactorIsClampedToTheRange) {
    const FogRangeCase& c = GetParam();
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::FogEnable, true);
    device->SetRenderState(RenderState::FogColor, 0xff00ff00u);
    // Table fog uses pixel depth; with identity transforms that is the quad's z.
    device->SetRenderState(RenderState::FogTableMode, FogMode::Linear);
    device->SetRenderStateF(RenderState::FogStart, c.start);
    device->SetRenderStateF(RenderState::FogEnd, c.end);
    DrawColorQuad(0xffff0000u, c.z);
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance)) << c.name;
}

// The factor f = (end − z)/(end − start), clamped to [0,1], weights the red quad against the green
// fog. BeforeStart gives 0.7/0.3, clamped to 1, so all red. Halfway gives 0.3/0.6 = 0.5, so 0x80
// red plus 0x80 green. BeyondEnd gives −0.3/0.2, clamped to 0, so all fog green.
INSTANTIATE_TEST_SUITE_P(Ranges, GlFogRange,
                         ::testing::Values(FogRangeCase{"BeforeStart", 0.6f, 0.9f, 0.2f, 0xff0000},
                                           FogRangeCase{"Halfway", 0.2f, 0.8f, 0.5f, 0x808000},
                                           FogRangeCase{"BeyondEnd", 0.1f, 0.3f, 0.6f, 0x00ff00}),
                         [](const ::testing::TestParamInfo<FogRangeCase>& info) {
                             return info.param.name;
                         });

struct AddressCase {
    const char* name;
    TextureAddress mode;
    uint32_t atQuarter;  // u = 0.75 · 2 = 1.5 at x = 3/4 of the target
    uint32_t atThreeQuarters;
};

class GlAddressing : public GlDeviceTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(GlAddressing, CoordinatesBeyondOne) {
    const AddressCase& c = GetParam();
    std::shared_ptr<Texture> texture;
    // Two texels in one row with one level; with a single row, the 8-byte copy does not depend on
    // the locked pitch.
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    LockedRect rect;
    texture->LockRect(0, &rect);
    const uint32_t texels[2] = {0xffff0000u, 0xff0000ffu};  // red, blue
    std::memcpy(rect.bits, texels, 8);
    texture->UnlockRect(0);
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    // Only the U address mode changes; v stays inside [0,1] across the quad.
    device->SetTextureStageState(0, StageState::AddressU, c.mode);
    const uint32_t w = 0xffffffffu;
    // u runs 0 to 2 across the target.
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, w, 0, 0},
                                 {1, 1, 0.5f, w, 2, 0},
                                 {-1, -1, 0.5f, w, 0, 1},
                                 {1, -1, 0.5f, w, 2, 1}};
    device->SetVertexShader(kColorTexFvf);
    ASSERT_EQ(DrawStrip(v), kOk);
    // x = 400: u = 1.25; x = 560: u = 1.75.
    EXPECT_TRUE(ColorNear(Probe(400, 240), c.atQuarter, kTolerance)) << c.name;
    EXPECT_TRUE(ColorNear(Probe(560, 240), c.atThreeQuarters, kTolerance)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GlAddressing,
    ::testing::Values(AddressCase{"Wrap", TextureAddress::Wrap, 0xff0000, 0x0000ff},
                      AddressCase{"Mirror", TextureAddress::Mirror, 0x0000ff, 0xff0000},
                      AddressCase{"Clamp", TextureAddress::Clamp, 0x0000ff, 0x0000ff}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST_F(GlDeviceTest, MipLodBiasChoosesASmallerLevel) {
    std::shared_ptr<Texture> texture;
    // A 2×2 texture with two levels: level 0 gets four red texels and level 1 its single green
    // texel.
    ASSERT_EQ(device->CreateTexture(2, 2, 2, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    const uint32_t colours[2] = {0xffff0000u, 0xff00ff00u};  // level 0 red, level 1 green
    for (uint32_t level = 0; level < 2; ++level) {
        LockedRect rect;
        ASSERT_EQ(texture->LockRect(level, &rect), kOk);
        for (uint32_t i = 0; i < (level == 0 ? 4u : 1u); ++i) {
            std::memcpy(static_cast<uint8_t*>(rect.bits) + 4 * i, &colours[level], 4);
        }
        texture->UnlockRect(level);
    }
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    // Point mip filtering uses one chosen level, so the centre is pure red or pure green instead
    // of a blend.
    device->SetTextureStageState(0, StageState::MipFilter, TextureFilter::Point);
    const uint32_t w = 0xffffffffu;
    // 1/64 of the texture per pixel: level of detail log2(1/64 · 2)… far below 0.
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, w, 0, 0},
                                 {1, 1, 0.5f, w, 20, 0},
                                 {-1, -1, 0.5f, w, 0, 15},
                                 {1, -1, 0.5f, w, 20, 15}};
    device->SetVertexShader(kColorTexFvf);
    // The texel rate is 20 repeats × 2 texels over 640 pixels, which is 1/16 texel per pixel (15 ×
    // 2 / 480 is the same), so LOD = log2(1/16) = −4. Bias 0 keeps it below 0, so level 0 (red) is
    // used. Bias 6 raises it to 2, which clamps to the last level, 1 (green).
    for (float bias : {0.0f, 6.0f}) {
        ClearAll(0xff000000u);
        device->SetTextureStageState(0, StageState::MipMapLodBias, FloatBits(bias));
        ASSERT_EQ(DrawStrip(v), kOk);
        EXPECT_TRUE(ColorNear(Centre(), bias == 0.0f ? 0xff0000 : 0x00ff00, kTolerance)) << bias;
    }
}

struct CubeCase {
    const char* name;
    uint32_t texGen;
    uint32_t expected;
};

class GlCubeTexGen : public GlDeviceTest, public ::testing::WithParamInterface<CubeCase> {};

TEST_P(GlCubeTexGen, GeneratedCoordinatesPickACubeFace) {
    const CubeCase& c = GetParam();
    std::shared_ptr<Texture> cube;
    ASSERT_EQ(device->CreateCubeTexture(1, 1, 0, Format::A8R8G8B8, Pool::Managed, &cube), kOk);
    // +x red, -x green, +y blue, -y yellow, +z magenta, -z cyan.
    const uint32_t faces[6] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu,
                               0xffffff00u, 0xffff00ffu, 0xff00ffffu};
    for (uint32_t f = 0; f < 6; ++f) {
        LockedRect rect;
        // The last LockRect argument picks the face, in the same order as faces[] above.
        ASSERT_EQ(cube->LockRect(0, &rect, 0, f), kOk);
        std::memcpy(rect.bits, &faces[f], 4);
        cube->UnlockRect(0, f);
    }
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, cube);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    // TexCoordIndex carries a generator flag here, so the vertices need no texture coordinates at
    // all.
    device->SetTextureStageState(0, StageState::TexCoordIndex, c.texGen);
    // Count3 with an identity texture matrix passes the generated vector unchanged as the
    // three-component cube lookup.
    device->SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::kCount3);
    device->SetTransform(TextureTransformState(0), Matrix::Identity());
    const uint32_t w = 0xffffffffu;
    const NormalColorVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, w},
                                    {1, 1, 0.5f, 0, 0, -1, w},
                                    {-1, -1, 0.5f, 0, 0, -1, w},
                                    {1, -1, 0.5f, 0, 0, -1, w}};
    device->SetVertexShader(kNormalColorFvf);
    ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance)) << c.name;
}

// CameraSpaceNormal gives (0,0,−1), which selects the −z face, cyan. CameraSpacePosition at the
// centre is (0,0,0.5), largest along +z, which selects the magenta face.
INSTANTIATE_TEST_SUITE_P(
    Generators, GlCubeTexGen,
    ::testing::Values(CubeCase{"CameraSpaceNormal", TexCoordGen::kCameraSpaceNormal, 0x00ffff},
                      // Viewed head-on, the view ray (0, 0, 1) reflects back to (0, 0, -1).
                      CubeCase{"Reflection", TexCoordGen::kCameraSpaceReflectionVector, 0x00ffff},
                      CubeCase{"CameraSpacePosition", TexCoordGen::kCameraSpacePosition, 0xff00ff}),
    [](const ::testing::TestParamInfo<CubeCase>& info) { return info.param.name; });

struct DepthCase {
    const char* name;
    Cmp func;
    bool write;
    uint32_t expected;  // after red at z 0.3, then green at z 0.6, then blue at 0.6
};

class GlDepth : public GlDeviceTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(GlDepth, FunctionAndWriteMask) {
    const DepthCase& c = GetParam();
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    // The write mask is set before the first draw, so in NoWriteLeavesDepth the buffer keeps the
    // cleared depth 1.0 throughout.
    device->SetRenderState(RenderState::ZWriteEnable, c.write);
    DrawColorQuad(0xffff0000u, 0.3f);
    // ZFunc switches only after the red quad, so the tested function decides only the green and
    // blue draws.
    device->SetRenderState(RenderState::ZFunc, c.func);
    DrawColorQuad(0xff00ff00u, 0.6f);
    DrawColorQuad(0xff0000ffu, 0.6f);
    EXPECT_TRUE(ColorNear(Centre(), c.expected, 0)) << c.name;
}

// With red writing 0.3: LessEqual rejects both 0.6 quads, leaving red. Greater passes green (0.6 >
// 0.3) and writes 0.6, then rejects blue (0.6 is not greater than 0.6). Without writes, depth
// stays 1.0 and both pass, so blue is last. Equal never matches 0.3. Always lets blue be drawn
// last.
INSTANTIATE_TEST_SUITE_P(
    Functions, GlDepth,
    ::testing::Values(DepthCase{"LessEqualKeepsNearer", Cmp::LessEqual, true, 0xff0000},
                      DepthCase{"GreaterDrawsFarther", Cmp::Greater, true, 0x00ff00},
                      DepthCase{"NoWriteLeavesDepth", Cmp::LessEqual, false, 0x0000ff},
                      DepthCase{"EqualAfterWrite", Cmp::Equal, true, 0xff0000},
                      DepthCase{"Always", Cmp::Always, true, 0x0000ff}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

TEST_F(GlDeviceTest, DisabledDepthDrawsInOrder) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    // With depth off, the later quad wins even though it is farther away.
    device->SetRenderState(RenderState::ZEnable, false);
    DrawColorQuad(0xffff0000u, 0.3f);
    DrawColorQuad(0xff00ff00u, 0.9f);
    EXPECT_TRUE(ColorNear(Centre(), 0x00ff00, 0));
}

TEST_F(GlDeviceTest, ClipPlaneInWorldSpace) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    // Keeps x + 0.5 >= 0 of the world (the world shifts the quad right by 0.25).
    const float plane[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    ASSERT_EQ(device->SetClipPlane(0, plane), kOk);
    device->SetRenderState(RenderState::ClipPlaneEnable, 1u);
    // The plane stays at world x = −0.5 while the translation moves the quad from object −1..1 to
    // world −0.75..1.25, so the plane, not the quad's edge, makes the cut.
    device->SetTransform(TransformState::World, Matrix::Translation(0.25f, 0.0f, 0.0f));
    DrawColorQuad(0xffffffffu);
    // World x = -0.5 lies at clip x = -0.5: pixel 160.
    EXPECT_TRUE(ColorNear(Probe(150, 240), 0x000000, 0));
    EXPECT_TRUE(ColorNear(Probe(170, 240), 0xffffff, 0));
    // The second draw goes over the first without a clear; with the plane off, the left strip now
    // fills as well.
    device->SetRenderState(RenderState::ClipPlaneEnable, 0u);
    DrawColorQuad(0xffffffffu);
    EXPECT_TRUE(ColorNear(Probe(150, 240), 0xffffff, 0));
}

// A plane through the middle of a quad keeps exactly one half of it: every
// pixel on the kept side (away from the line) is drawn, every one on the other
// side is not, and the drawn count is half the quad within the line's pixels.
struct ClipHalfCase {
    const char* name;
    // Plane coefficients (a, b, c, d); a point is kept where a·x + b·y + c·z + d ≥ 0.
    float plane[4];
    // Kept side of a pixel centre (px, py), in the world units the quad spans.
    float (*side)(float x, float y);
};

class GlClipHalf : public GlDeviceTest, public ::testing::WithParamInterface<ClipHalfCase> {};

TEST_P(GlClipHalf, PlaneThroughTheMiddleClipsExactlyHalf) {
    const ClipHalfCase& c = GetParam();
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    // Index 3 with mask bit 1 << 3 checks that a plane other than 0 is tied to its own enable bit.
    ASSERT_EQ(device->SetClipPlane(3, c.plane), kOk);
    device->SetRenderState(RenderState::ClipPlaneEnable, 1u << 3);
    // World x and y in [-0.5, 0.5]: pixels 160..479 across, 120..359 down.
    DrawColorQuad(0xffffffffu, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f);
    const std::vector<uint32_t> pixels = Read();
    int drawn = 0;
    int wrong = 0;
    for (int py = 120; py < 360; ++py) {
        for (int px = 160; px < 480; ++px) {
            // Alpha is masked off; on the black clear, any drawn white pixel is nonzero.
            const bool on = (pixels[static_cast<size_t>(py) * kWidth + px] & 0xffffff) != 0;
            drawn += on ? 1 : 0;
            // Direct3D pixel centres sit on integer coordinates.
            const float x = (static_cast<float>(px) - 320.0f) / 320.0f;
            const float y = (240.0f - static_cast<float>(py)) / 240.0f;
            const float d = c.side(x, y);
            // The margin is 1.5 pixels vertically and 2 pixels horizontally, since the x scale is
            // 320 pixels per unit.
            const float margin = 1.5f / 240.0f;  // pixels touching the line are not judged
            if ((d > margin && !on) || (d < -margin && on)) {
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The quad is 320 × 240 = 76800 pixels; exactly 38400 must survive, so pixels right on the
    // line must also split evenly.
    EXPECT_EQ(drawn, 320 * 240 / 2);
}

// KeepsBottom uses −2 to show that an unnormalised plane still cuts at y = 0. The diagonal's side
// function divides by √2, so d is a true distance comparable with the margin.
INSTANTIATE_TEST_SUITE_P(
    Planes, GlClipHalf,
    ::testing::Values(ClipHalfCase{"KeepsRight", {1, 0, 0, 0}, [](float x, float) { return x; }},
                      ClipHalfCase{"KeepsLeft", {-1, 0, 0, 0}, [](float x, float) { return -x; }},
                      ClipHalfCase{"KeepsTop", {0, 1, 0, 0}, [](float, float y) { return y; }},
                      ClipHalfCase{"KeepsBottom", {0, -2, 0, 0}, [](float, float y) { return -y; }},
                      ClipHalfCase{"KeepsUpperRightOfTheDiagonal",
                                   {1, 1, 0, 0},
                                   [](float x, float y) { return (x + y) * 0.70710678f; }}),
    [](const ::testing::TestParamInfo<ClipHalfCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gfx::testing
