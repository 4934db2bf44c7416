// The four vertex programs, each on a probe quad with known constants, and
// their agreement with fixed-function positions (a later pass drawn with
// ZFUNC EQUAL covers exactly what an earlier one drew).

#include <cmath>
#include <cstring>

#include "GlDeviceFixture.h"

namespace gfx::testing {
namespace {

// Per-channel tolerance for colours computed by the programs; checks on single texels or cleared
// pixels use 0 instead.
constexpr int kTolerance = 3;

// Fields in the order kBumpDeclaration and kBumpFvf describe: position, normal, one texture
// coordinate, tangent.
struct BumpVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float tx, ty, tz;
};
// One element per BumpVertex field with matching widths (3, 3, 2 and 3 floats), so the program
// reads the same 44-byte vertices the fixed-function pass does.
const std::vector<VertexElement> kBumpDeclaration = {{0, VertexElementType::Float3},
                                                     {3, VertexElementType::Float3},
                                                     {7, VertexElementType::Float2},
                                                     {8, VertexElementType::Float3}};
// Fixed-function view of BumpVertex for the invariance pass: set 0 is the two-float coordinate and
// set 1 is three floats wide, so the tangent travels as a texture coordinate.
constexpr uint32_t kBumpFvf = Fvf::kXyz | Fvf::kNormal | Fvf::Tex(2) | Fvf::TexCoordSize3(1);

struct FurVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
// The bump layout without the tangent, matching FurVertex's 32 bytes.
const std::vector<VertexElement> kFurDeclaration = {
    {0, VertexElementType::Float3}, {3, VertexElementType::Float3}, {7, VertexElementType::Float2}};
constexpr uint32_t kFurFvf = Fvf::kXyz | Fvf::kNormal | Fvf::Tex(1);

struct ToonVertex {
    float x, y, z;
    float nx, ny, nz;
    float s0, s1;
};
const std::vector<VertexElement> kToonDeclaration = {{0, VertexElementType::Float3},
                                                     {1, VertexElementType::Float3},
                                                     {2, VertexElementType::Float1},
                                                     {3, VertexElementType::Float1}};
// Two texture sets of one float each, so s0 and s1 line up with the declaration's two Float1
// elements.
constexpr uint32_t kToonFvf =
    Fvf::kXyz | Fvf::kNormal | Fvf::Tex(2) | Fvf::TexCoordSize1(0) | Fvf::TexCoordSize1(1);

class VertexShaderTest : public GlDeviceTest {
protected:
    // Records a non-fatal failure when creation fails and returns the handle as the call left it,
    // 0 if untouched.
    uint32_t Create(const std::vector<VertexElement>& declaration, VertexProgram program) {
        uint32_t handle = 0;
        EXPECT_EQ(device->CreateVertexShader(declaration, program, &handle), kOk);
        return handle;
    }

    // An ASSERT inside a helper returns only from the helper; the calling test carries on after a
    // failed upload.
    void Const(uint32_t reg, float x, float y, float z, float w) {
        const float v[4] = {x, y, z, w};
        ASSERT_EQ(device->SetVertexShaderConstant(reg, v, 1), kOk);
    }
    // Registers reg.. hold the matrix transposed: one column per register.
    void Columns(uint32_t reg, const Matrix& m) {
        // After transposing, register reg+i holds column i of m, so a four-component dot product
        // of the input vector with that register gives output component i.
        const Matrix t = Transpose(m);
        ASSERT_EQ(device->SetVertexShaderConstant(reg, &t.m[0][0], 4), kOk);
    }
    // Registers reg.. hold the matrix's rows.
    void Rows(uint32_t reg, const Matrix& m) {
        ASSERT_EQ(device->SetVertexShaderConstant(reg, &m.m[0][0], 4), kOk);
    }

    // A quad of the given vertex type around (cx, cy) in clip units, clockwise.
    template <typename V>
    void DrawQuad(V corner, float cx, float cy, float half) {
        // Only x and y differ per corner; z, the normal and the texture fields all come from
        // corner.
        V v[4] = {corner, corner, corner, corner};
        // Corners go top-left, top-right, bottom-left, bottom-right, the order a two-triangle
        // strip needs. For cx 0 and half 0.25 the quad spans clip x -0.25..0.25, pixels 240..399
        // across the target.
        const float xs[4] = {cx - half, cx + half, cx - half, cx + half};
        const float ys[4] = {cy + half, cy + half, cy - half, cy - half};
        for (int i = 0; i < 4; ++i) {
            v[i].x = xs[i];
            v[i].y = ys[i];
        }
        // On failure the device's last shader error says why the program could not draw.
        ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    }

    // The stage-0 colour is the vertex diffuse colour.
    void ShowDiffuse() {
        device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
        device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::kDiffuse);
        device->SetTextureStageState(0, StageState::AlphaOp, TextureOp::SelectArg1);
        device->SetTextureStageState(0, StageState::AlphaArg1, TextureArg::kDiffuse);
    }

    // A texture of four texels in a row (u picks the texel, clamped).
    std::shared_ptr<Texture> Ramp(const uint32_t texels[4]) {
        std::shared_ptr<Texture> t;
        EXPECT_EQ(device->CreateTexture(4, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
        LockedRect rect;
        EXPECT_EQ(t->LockRect(0, &rect), kOk);
        // Four 32-bit texels are 16 bytes; a single row needs no pitch.
        std::memcpy(rect.bits, texels, 16);
        t->UnlockRect(0);
        return t;
    }
    // 2 × 2 texels: top-left, top-right, bottom-left, bottom-right.
    std::shared_ptr<Texture> Quadrants(const uint32_t texels[4]) {
        std::shared_ptr<Texture> t;
        EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
        LockedRect rect;
        EXPECT_EQ(t->LockRect(0, &rect), kOk);
        std::memcpy(rect.bits, texels, 8);
        // The second row starts at the locked pitch, which may be wider than the 8 bytes of two
        // texels.
        std::memcpy(static_cast<uint8_t*>(rect.bits) + rect.pitch, texels + 2, 8);
        t->UnlockRect(0);
        return t;
    }

    // Stage s samples texture t from coordinate set `set`, point filtered and clamped.
    void Sample(uint32_t s, std::shared_ptr<Texture> t, uint32_t set) {
        // ColorOp is left to the caller, which sets SelectArg1 or Add for the stage separately.
        device->SetTexture(s, std::move(t));
        device->SetTextureStageState(s, StageState::TexCoordIndex, set);
        device->SetTextureStageState(s, StageState::AddressU, TextureAddress::Clamp);
        device->SetTextureStageState(s, StageState::AddressV, TextureAddress::Clamp);
        device->SetTextureStageState(s, StageState::ColorArg1, TextureArg::kTexture);
        device->SetTextureStageState(s, StageState::ColorArg2, TextureArg::kCurrent);
    }

    // Touches the device only if the base SetUp produced one. Every test starts on black with
    // lighting and culling off, so the clockwise quads and the programs' colours reach the target
    // unchanged.
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (device) {
            ClearAll(0xff000000u);
            device->SetRenderState(RenderState::Lighting, false);
            device->SetRenderState(RenderState::CullMode, Cull::None);
        }
    }
};

// Red, green, blue and white in A8R8G8B8, laid out in Quadrants' order.
const uint32_t kQuadrantTexels[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};

// ------------------------------------------------------------- bump_point

struct BumpPointCase {
    const char* name;
    Matrix world;
    Vec3 light;    // light position in the world
    uint32_t rgb;  // ((T·L, B·L, N·L) + 1) / 2
};

class VertexShaderBumpPoint : public VertexShaderTest,
                              public ::testing::WithParamInterface<BumpPointCase> {};

TEST_P(VertexShaderBumpPoint, PacksTheTangentSpaceVectorTowardsTheLight) {
    const BumpPointCase& c = GetParam();
    const uint32_t handle = Create(kBumpDeclaration, VertexProgram::BumpPoint);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    // c0..c3 place the vertex in the world and c8..c11 take it to clip space; c12 carries the
    // light position negated, and c32 and c33 hold the 1 and 0.5 of the rgb formula.
    Columns(0, c.world);
    Columns(8, Matrix::Identity());  // positions are already in clip space
    Const(12, -c.light.x, -c.light.y, -c.light.z, 0.0f);
    Const(32, 1, 1, 1, 1);
    Const(33, 0.5f, 0.5f, 0.5f, 0.5f);
    ShowDiffuse();
    // Surface facing -z with its tangent along +x: B = N × T = -y.
    DrawQuad(BumpVertex{0, 0, 0.5f, 0, 0, -1, 0, 0, 1, 0, 0}, 0, 0, 0.02f);
    // The quad is tiny (half 0.02), so every vertex sits at about (0, 0, 0.5) and the centre pixel
    // shows a single vector.
    EXPECT_TRUE(ColorNear(Centre(), c.rgb, kTolerance));
}

// InFront traced: the vector from the vertex (0, 0, 0.5) to (0, 0, -10) normalises to (0, 0, -1),
// so T·L = 0, B·L = 0, N·L = 1 and the colour is (0.5, 0.5, 1), 0x8080ff. Right gives (1, 0, 0)
// and 0xff8080; Above gives B·L = -1 and 0x800080.
INSTANTIATE_TEST_SUITE_P(
    Lights, VertexShaderBumpPoint,
    ::testing::Values(
        BumpPointCase{"InFront", Matrix::Identity(), {0, 0, -10}, 0x8080ff},
        BumpPointCase{"Right", Matrix::Identity(), {10, 0, 0.5f}, 0xff8080},
        BumpPointCase{"Above", Matrix::Identity(), {0, 10, 0.5f}, 0x800080},
        // The world turns the tangent to +y and B to +x.
        BumpPointCase{"TurnedWorld", Matrix::RotationZ(1.5707964f), {10, 0, 0.5f}, 0x80ff80},
        // The vector starts at the vertex's world position.
        BumpPointCase{"MovedWorld", Matrix::Translation(5, 0, 0), {5, 0, -10}, 0x8080ff}),
    [](const ::testing::TestParamInfo<BumpPointCase>& info) { return info.param.name; });

// ------------------------------------------------------------- bump_directional

struct BumpDirectionalCase {
    const char* name;
    Vec3 lightVector;  // c12: the negated, normalised light direction
    uint32_t rgb;
};

class VertexShaderBumpDirectional : public VertexShaderTest,
                                    public ::testing::WithParamInterface<BumpDirectionalCase> {};

TEST_P(VertexShaderBumpDirectional, PacksTheLightVectorInTangentSpace) {
    const BumpDirectionalCase& c = GetParam();
    const uint32_t handle = Create(kBumpDeclaration, VertexProgram::BumpDirectional);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    Columns(0, Matrix::Identity());
    Columns(8, Matrix::Identity());
    // Here c12 is the finished light vector, so the colour does not depend on where the vertex is
    // and the quad can be large.
    Const(12, c.lightVector.x, c.lightVector.y, c.lightVector.z, 0.0f);
    Const(32, 1, 1, 1, 1);
    Const(33, 0.5f, 0.5f, 0.5f, 0.5f);
    ShowDiffuse();
    DrawQuad(BumpVertex{0, 0, 0.5f, 0, 0, -1, 0, 0, 1, 0, 0}, 0, 0, 0.5f);
    EXPECT_TRUE(ColorNear(Centre(), c.rgb, kTolerance));
}

// Between traced: T·L = 0.6, B·L = 0 with B = -y, N·L = 0.8, giving (0.8, 0.5, 0.9), bytes 204,
// 128 and 230, so 0xcc80e6. Left gives T·L = -1 and a red of 0.
INSTANTIATE_TEST_SUITE_P(
    Vectors, VertexShaderBumpDirectional,
    ::testing::Values(BumpDirectionalCase{"Facing", {0, 0, -1}, 0x8080ff},
                      BumpDirectionalCase{"Up", {0, 1, 0}, 0x800080},
                      BumpDirectionalCase{"Left", {-1, 0, 0}, 0x008080},
                      BumpDirectionalCase{"Between", {0.6f, 0, -0.8f}, 0xcc80e6}),
    [](const ::testing::TestParamInfo<BumpDirectionalCase>& info) { return info.param.name; });

TEST_F(VertexShaderTest, BumpTextureCoordinates) {
    const uint32_t directional = Create(kBumpDeclaration, VertexProgram::BumpDirectional);
    const uint32_t point = Create(kBumpDeclaration, VertexProgram::BumpPoint);
    // Both programs exist before the constants are set; the constants stay in their registers when
    // the test switches programs.
    Columns(0, Matrix::Identity());
    Columns(8, Matrix::Identity());
    // Directional set 0 = (r·c15, r·c16), r = (c4.xyz, 1): (0.5 + 0.25, 0.25).
    Const(4, 0.5f, 0.25f, 0.0f, 7.0f);
    // c4.w is 7, but r takes w as 1, so only c15.w = 0.25 adds the extra quarter to u.
    Const(15, 1, 0, 0, 0.25f);
    Const(16, 0, 1, 0, 0);
    // There is no ShowDiffuse here: stage 0 shows the sampled texel alone, which point filtering
    // makes exact.
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    Sample(0, Quadrants(kQuadrantTexels), 0);
    // The vertex coordinate (0.25, 0.75) is the bottom-left texel.
    const BumpVertex corner{0, 0, 0.5f, 0, 0, -1, 0.25f, 0.75f, 1, 0, 0};
    ASSERT_EQ(device->SetVertexShader(directional), kOk);
    // Centre (-0.5, 0) lands on pixel (160, 240); the other quads go to (320, 240), (480, 120) and
    // (480, 360), since a higher clip y is a smaller row.
    DrawQuad(corner, -0.5f, 0, 0.2f);
    // Set 1 is the vertex coordinate, for both programs; set 0 too for bump_point.
    device->SetTextureStageState(0, StageState::TexCoordIndex, 1u);
    DrawQuad(corner, 0, 0, 0.2f);
    ASSERT_EQ(device->SetVertexShader(point), kOk);
    DrawQuad(corner, 0.5f, 0.5f, 0.2f);
    device->SetTextureStageState(0, StageState::TexCoordIndex, 0u);
    DrawQuad(corner, 0.5f, -0.5f, 0.2f);
    // The checks use tolerance 0 because each is one point-filtered texel. Green means the
    // computed (0.75, 0.25); blue means the vertex's own bottom-left coordinate.
    const std::vector<uint32_t> p = Read();
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 160], 0x00ff00, 0)) << "directional set 0";
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 320], 0x0000ff, 0)) << "directional set 1";
    EXPECT_TRUE(ColorNear(p[120 * kWidth + 480], 0x0000ff, 0)) << "point set 1";
    EXPECT_TRUE(ColorNear(p[360 * kWidth + 480], 0x0000ff, 0)) << "point set 0";
}

// ------------------------------------------------------------- FurShade

TEST_F(VertexShaderTest, FurShellMovesAlongTheNormal) {
    const uint32_t handle = Create(kFurDeclaration, VertexProgram::FurShade);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    Columns(0, Matrix::Identity());
    Rows(5, Matrix::Identity());
    ShowDiffuse();
    // c4 is the light vector: the normal (2, 0, 0) normalises to (1, 0, 0), N·c4 = 1 and the
    // colour is white. c15.y, the shell alpha, is 1 here.
    Const(4, 1, 0, 0, 1);
    // The offset is c15.x times the normal as given (here twice unit length).
    const FurVertex corner{0, 0, 0.5f, 2, 0, 0, 0, 0};
    Const(15, 0.0f, 1.0f, 0, 0);
    DrawQuad(corner, 0, 0, 0.25f);  // pixels 240..399
    EXPECT_TRUE(ColorNear(Probe(300, 240), 0xffffff, kTolerance));
    ClearAll(0xff000000u);
    Const(15, 0.25f, 1.0f, 0, 0);
    DrawQuad(corner, 0, 0, 0.25f);  // moved by 0.5: pixels 400..559
    // Column 300 lay inside the unshifted quad and is now left black.
    EXPECT_TRUE(ColorNear(Probe(300, 240), 0x000000, 0));
    EXPECT_TRUE(ColorNear(Probe(480, 240), 0xffffff, kTolerance));
}

TEST_F(VertexShaderTest, FurColourIsTheNormalisedNormalTowardsTheLightWithTheShellAlpha) {
    const uint32_t handle = Create(kFurDeclaration, VertexProgram::FurShade);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    Columns(0, Matrix::Identity());
    // The inverse of a world scaled by 0.5: the normal grows, then is normalised.
    Rows(5, Matrix::Scaling(2, 2, 2));
    // The normal (0, 0, -3) becomes (0, 0, -6) and normalises to (0, 0, -1); against c4 = (0, 0,
    // -0.6) that gives 0.6, byte 153, 0x99.
    Const(4, 0, 0, -0.6f, 1);
    Const(15, 0.0f, 0.25f, 0, 0);
    Const(30, 0.5f, 0.0f, 0, 0);
    ShowDiffuse();
    DrawQuad(FurVertex{0, 0, 0.5f, 0, 0, -3, 0.25f, 0.25f}, -0.5f, 0, 0.3f);
    // Texture coordinates are the vertex's plus c30: (0.75, 0.25), top-right.
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    // Stage 0 reads coordinate set 1, so the shifted coordinate is checked there; AlphaOp still
    // selects the diffuse alpha set by ShowDiffuse.
    Sample(0, Quadrants(kQuadrantTexels), 1);
    DrawQuad(FurVertex{0, 0, 0.5f, 0, 0, -3, 0.25f, 0.25f}, 0.5f, 0, 0.3f);
    const std::vector<uint32_t> p = Read();
    const uint32_t left = p[240 * kWidth + 160];
    EXPECT_TRUE(ColorNear(left, 0x999999, kTolerance));  // 0.6
    EXPECT_NEAR(static_cast<int>(left >> 24), 64, 1);    // alpha 0.25
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 480], 0x00ff00, 0));
}

// ------------------------------------------------------------- ToonShade

TEST_F(VertexShaderTest, ToonLooksUpShadingAndSilhouetteAlongX) {
    const uint32_t handle = Create(kToonDeclaration, VertexProgram::ToonShade);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    Columns(0, Matrix::Identity());
    Rows(5, Matrix::Identity());
    Columns(11, Matrix::Identity());
    Const(4, 0, 1, 0, 1);    // towards the light
    Const(10, 0, 0, -1, 0);  // the camera
    // c15 = 0 leaves clip y unshifted (see ToonShiftsClipSpaceYByC15).
    Const(15, 0, 0, 0, 0);
    // Shading from set 0 in red, silhouette from set 1 added in green.
    const uint32_t reds[4] = {0xff280000u, 0xff640000u, 0xffa00000u, 0xffdc0000u};
    const uint32_t greens[4] = {0xff002800u, 0xff006400u, 0xff00a000u, 0xff00dc00u};
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    // With four clamped, point-filtered texels, u picks texel floor(4u): 0.6 gives texel 2 and 0.8
    // gives texel 3.
    Sample(0, Ramp(reds), 0);
    device->SetTextureStageState(1, StageState::ColorOp, TextureOp::Add);
    Sample(1, Ramp(greens), 1);
    // N = normalise(0, 1.2, -1.6) = (0, 0.6, -0.8): N·light 0.6 (texel 2),
    // N·V 0.8 (texel 3) with V = normalise(camera - world position) = -z.
    DrawQuad(ToonVertex{0, 0, 0.5f, 0, 1.2f, -1.6f, 0, 0}, 0, 0, 0.02f);
    EXPECT_TRUE(ColorNear(Centre(), 0xa0dc00, 0));
    // A normal facing the camera and away from the light: texels 0 and 3.
    ClearAll(0xff000000u);
    // Normalised, (0, -0.1, -1) is about (0, -0.0995, -0.995): N·light ≈ -0.1 clamps to texel 0
    // (0x28) and N·V ≈ 0.995 picks texel 3 (0xdc).
    DrawQuad(ToonVertex{0, 0, 0.5f, 0, -0.1f, -1, 0, 0}, 0, 0, 0.02f);
    EXPECT_TRUE(ColorNear(Centre(), 0x28dc00, 0));
}

TEST_F(VertexShaderTest, ToonShiftsClipSpaceYByC15) {
    const uint32_t handle = Create(kToonDeclaration, VertexProgram::ToonShade);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    Columns(0, Matrix::Identity());
    Rows(5, Matrix::Identity());
    Columns(11, Matrix::Identity());
    // The texture factor makes the colour white wherever the quad lands, so only its position is
    // tested.
    device->SetRenderState(RenderState::TextureFactor, 0xffffffffu);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::kTFactor);
    Const(15, 0.5f, 0, 0, 0);
    DrawQuad(ToonVertex{0, 0, 0.5f, 0, 0, -1, 0, 0}, 0, 0, 0.25f);  // rows 180..299, up 120
    // 0.5 in clip y is a quarter of the 2-unit height, 120 of the 480 rows. Row 280 was covered
    // only before the shift and row 120 only after it.
    EXPECT_TRUE(ColorNear(Probe(320, 280), 0x000000, 0));
    EXPECT_TRUE(ColorNear(Probe(320, 120), 0xffffff, 0));
}

// ------------------------------------------------------------- shared behaviour

TEST_F(VertexShaderTest, OutputColoursAreClampedToZeroToOne) {
    const uint32_t handle = Create(kFurDeclaration, VertexProgram::FurShade);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    Columns(0, Matrix::Identity());
    Rows(5, Matrix::Identity());
    Const(15, 0, 1, 0, 0);
    // Diffuse 2 would survive "diffuse - white"; clamped to 1 it leaves black.
    device->SetRenderState(RenderState::TextureFactor, 0xffffffffu);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::Subtract);
    device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::kDiffuse);
    device->SetTextureStageState(0, StageState::ColorArg2, TextureArg::kTFactor);
    // With the normal (0, 0, -1), N·c4 is 2 for this quad and -1 for the next.
    Const(4, 0, 0, -2, 1);
    DrawQuad(FurVertex{0, 0, 0.5f, 0, 0, -1, 0, 0}, -0.5f, 0, 0.3f);
    // Diffuse -1 would cancel "diffuse + grey"; clamped to 0 the grey stays.
    device->SetRenderState(RenderState::TextureFactor, 0xff808080u);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::Add);
    Const(4, 0, 0, 1, 1);
    DrawQuad(FurVertex{0, 0, 0.5f, 0, 0, -1, 0, 0}, 0.5f, 0, 0.3f);
    const std::vector<uint32_t> p = Read();
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 160], 0x000000, 0));
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 480], 0x808080, 1));
}

TEST_F(VertexShaderTest, ClipPlanesAreInClipSpace) {
    const uint32_t handle = Create(kFurDeclaration, VertexProgram::FurShade);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    // The world moves everything left; the plane still cuts at the screen's middle.
    Columns(0, Matrix::Translation(-0.25f, 0, 0));
    Rows(5, Matrix::Identity());
    Const(4, 0, 0, -1, 1);
    Const(15, 0, 1, 0, 0);
    ShowDiffuse();
    const float plane[4] = {1, 0, 0, 0};
    device->SetClipPlane(0, plane);
    device->SetRenderState(RenderState::ClipPlaneEnable, 1u);
    // The quad spans clip x -1..1, which the world moves to -1.25..0.75. The plane keeps x ≥ 0 of
    // the program's output, so 0..0.75 survives: pixels 320..559.
    DrawQuad(FurVertex{0, 0, 0.5f, 0, 0, -1, 0, 0}, 0, 0, 1.0f);
    const std::vector<uint32_t> p = Read();
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 310], 0x000000, 0));
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 330], 0xffffff, kTolerance));
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 540], 0xffffff, kTolerance));
    EXPECT_TRUE(ColorNear(p[240 * kWidth + 600], 0x000000, 0)) << "moved off by the world";
}

TEST_F(VertexShaderTest, FixedFunctionVerticesStillDrawAndMissingShadersFail) {
    const uint32_t handle = Create(kFurDeclaration, VertexProgram::FurShade);
    ASSERT_EQ(device->SetVertexShader(handle), kOk);
    uint32_t current = 0;
    device->GetVertexShader(&current);
    EXPECT_EQ(current, handle);
    // Vertices narrower than the declaration are refused.
    const ColorVertex narrow[4] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, narrow, sizeof(ColorVertex)),
              kErrInvalidCall);
    // After deletion the handle is dead: drawing while it is still current and selecting it again
    // both fail.
    ASSERT_EQ(device->DeleteVertexShader(handle), kOk);
    const FurVertex v[4] = {};
    EXPECT_EQ(DrawStrip(v), kErrInvalidCall);
    EXPECT_EQ(device->SetVertexShader(handle), kErrInvalidCall);
    // Fixed-function drawing through the fixture still works once the program is gone.
    DrawColorQuad(0xff00ff00u);
    EXPECT_TRUE(ColorNear(Centre(), 0x00ff00, 0));
}

// ------------------------------------------------------------- invariance

// A wavy surface in perspective: many triangles at many depths.
template <typename V>
std::vector<V> WavySurface() {
    std::vector<V> out;
    // A 12 × 12 grid over x and y in -1..1 with two triangles per cell makes 144 × 6 = 864
    // vertices. Depth z stays within ±0.3, the normal is the same everywhere, and every other
    // field is zero from V{}.
    constexpr int kCells = 12;
    auto at = [](int i, int j) {
        V v{};
        v.x = -1.0f + 2.0f * static_cast<float>(i) / kCells;
        v.y = -1.0f + 2.0f * static_cast<float>(j) / kCells;
        v.z = 0.3f * std::sin(3.1f * v.x) * std::cos(2.3f * v.y);
        v.nx = 0.1f;
        v.ny = 0.2f;
        v.nz = -1.0f;
        return v;
    };
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            const V a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            // Each cell splits into (a, c, b) and (b, c, d), which share the edge b–c and wind the
            // same way.
            for (const V& v : {a, c, b, b, c, d}) {
                out.push_back(v);
            }
        }
    }
    return out;
}

struct InvarianceCase {
    const char* name;
    VertexProgram program;
};

class VertexShaderInvariance : public VertexShaderTest,
                               public ::testing::WithParamInterface<InvarianceCase> {};

TEST_P(VertexShaderInvariance, ProgramPositionsMatchFixedFunctionExactly) {
    const VertexProgram program = GetParam().program;
    const Matrix world =
        Matrix::RotationYawPitchRoll(0.7f, 0.4f, 0.3f) * Matrix::Translation(0.1f, -0.2f, 0.3f);
    const Matrix view = Matrix::LookAtLH({0.3f, 0.8f, -3.1f}, {0, 0, 0}, {0, 1, 0});
    const Matrix projection = Matrix::PerspectiveFovLH(0.9f, 4.0f / 3.0f, 0.37f, 13.0f);
    device->SetTransform(TransformState::World, world);
    device->SetTransform(TransformState::View, view);
    device->SetTransform(TransformState::Projection, projection);
    // The product as the device forms it: (world × view) × projection.
    const Matrix wvp = (world * view) * projection;

    std::vector<uint8_t> bytes;
    uint32_t stride = 0;
    uint32_t fvf = 0;
    const std::vector<VertexElement>* declaration = nullptr;
    // Copies the generated vertices into bytes and records their size as the stride, so both
    // passes draw the very same data.
    auto take = [&](const auto& vertices) {
        stride = sizeof(vertices[0]);
        bytes.resize(vertices.size() * stride);
        std::memcpy(bytes.data(), vertices.data(), bytes.size());
    };
    switch (program) {
        case VertexProgram::BumpPoint:
        case VertexProgram::BumpDirectional:
            take(WavySurface<BumpVertex>());
            fvf = kBumpFvf;
            declaration = &kBumpDeclaration;
            // Bump programs get the world in c0..c3 and the full product in c8..c11; fur and toon
            // take the product in c0..c3.
            Columns(0, world);
            Columns(8, wvp);
            break;
        case VertexProgram::FurShade:
            take(WavySurface<FurVertex>());
            fvf = kFurFvf;
            declaration = &kFurDeclaration;
            Columns(0, wvp);
            break;
        case VertexProgram::ToonShade:
            take(WavySurface<ToonVertex>());
            fvf = kToonFvf;
            declaration = &kToonDeclaration;
            Columns(0, wvp);
            break;
    }
    // 864 vertices make 288 triangles.
    const uint32_t triangles = static_cast<uint32_t>(bytes.size() / stride / 3);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::kTFactor);

    // Pass 1, fixed function: red where the surface is nearest.
    device->SetRenderState(RenderState::TextureFactor, 0xffff0000u);
    // Passing the FVF code instead of a program handle draws the same bytes through the
    // fixed-function pipeline.
    device->SetVertexShader(fvf);
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, triangles, bytes.data(), stride),
              kOk)
        << device->LastShaderError();
    // Pass 2, the program: green only where the depth is equal.
    device->SetRenderState(RenderState::TextureFactor, 0xff00ff00u);
    // EQUAL with depth writes off colours only pixels whose program depth matches the stored
    // fixed-function depth bit for bit, which is why the program needs the product formed in the
    // device's order; any pixel that differs keeps pass 1's red.
    device->SetRenderState(RenderState::ZFunc, Cmp::Equal);
    device->SetRenderState(RenderState::ZWriteEnable, false);
    ASSERT_EQ(device->SetVertexShader(Create(*declaration, program)), kOk);
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, triangles, bytes.data(), stride),
              kOk)
        << device->LastShaderError();

    // Counting ignores alpha; background pixels are black, so only the two pass colours are
    // counted.
    int red = 0;
    int green = 0;
    for (uint32_t p : Read()) {
        red += (p & 0xffffff) == 0xff0000 ? 1 : 0;
        green += (p & 0xffffff) == 0x00ff00 ? 1 : 0;
    }
    // Over 20000 green pixels shows that the surface covered a large part of the target, so zero
    // red is not a trivial pass.
    EXPECT_GT(green, 20000);
    EXPECT_EQ(red, 0) << "pixels the program's pass missed";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, VertexShaderInvariance,
    ::testing::Values(InvarianceCase{"BumpPoint", VertexProgram::BumpPoint},
                      InvarianceCase{"BumpDirectional", VertexProgram::BumpDirectional},
                      InvarianceCase{"FurShade", VertexProgram::FurShade},
                      InvarianceCase{"ToonShade", VertexProgram::ToonShade}),
    [](const ::testing::TestParamInfo<InvarianceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gfx::testing
