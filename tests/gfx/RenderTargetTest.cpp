// Rendering into textures and cube faces keeps Direct3D's orientation (the
// top-left of what is drawn is where v = 0, u = 0 samples; clockwise stays the
// front), depth-stencil surfaces go with a target as Direct3D 8's
// SetRenderTarget(target, depth) puts them, and the automatic depth buffer
// stays as it was.

#include <cstring>

#include "GlDeviceFixture.h"
#include "gfx/device/RecordingDevice.h"

namespace gfx::testing {
namespace {

// Exercises a device that follows Direct3D 8 render-target rules by drawing into textures, cube
// faces and the back buffer, then reading pixels back. Each test picks a target with
// SetRenderTarget, clears it and draws. It then reads that target directly, or switches back to
// the back buffer and samples the target as a texture. Lighting, culling, transforms and texture
// stages stay set between draws inside a test, so each test sets what its checks rely on before
// drawing. kTolerance is the slack handed to ColorNear where colours pass through sampling; exact
// checks pass 0.
constexpr int kTolerance = 2;

// Quadrant colours: top-left, top-right, bottom-left, bottom-right.
constexpr uint32_t kQuadrants[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u};

// Helpers that work on whichever target is current, so the same drawing and checks serve plain
// textures, cube faces and the back buffer alike.
class RenderTargetTest : public GlDeviceTest {
protected:
    // Pixels of the current target, top row first, and its width.
    std::vector<uint32_t> ReadCurrent(uint32_t* width) {
        // Height is fetched but dropped: callers only read targets whose width they know, and they
        // index rows by that width.
        std::vector<uint32_t> pixels;
        uint32_t height = 0;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void; on failure the vector may stay empty, and ExpectQuadrants' at() then
        // fails loudly instead of reading past the end.
        EXPECT_EQ(device->ReadTarget(&pixels, width, &height), kOk);
        return pixels;
    }

    // A screen rectangle [x0, x1) × [y0, y1) in pixels, clockwise or not.
    void DrawRect(float x0, float y0, float x1, float y1, uint32_t color, bool clockwise = true) {
        // Pre-transformed vertices (z 0.5, rhw 1) in strip order top-left, top-right, bottom-left,
        // bottom-right; with screen y growing downward, the first triangle runs clockwise.
        TlVertex v[4] = {{x0, y0, 0.5f, 1.0f, color},
                         {x1, y0, 0.5f, 1.0f, color},
                         {x0, y1, 0.5f, 1.0f, color},
                         {x1, y1, 0.5f, 1.0f, color}};
        if (!clockwise) {
            // Swapping the second and third vertices gives top-left, bottom-left, top-right, which
            // reverses the winding of both strip triangles.
            std::swap(v[1], v[2]);
        }
        device->SetVertexShader(kTlFvf);
        // ASSERT is allowed here since the helper returns void; the shader error text is streamed
        // to explain a failed draw.
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(TlVertex)),
                  kOk)
            << device->LastShaderError();
    }

    // Four quadrants over the whole current target, then a counter-clockwise
    // rectangle over all of it that the default culling must drop.
    void DrawQuadrants(uint32_t size, const uint32_t colors[4]) {
        // Split point of the target; for a 128-pixel target the quadrants meet at 64.
        const float h = static_cast<float>(size) / 2;
        const float s = static_cast<float>(size);
        // Lighting is disabled so the vertex colours are not replaced by lighting results.
        device->SetRenderState(RenderState::Lighting, false);
        DrawRect(0, 0, h, h, colors[0]);
        DrawRect(h, 0, s, h, colors[1]);
        DrawRect(0, h, h, s, colors[2]);
        DrawRect(h, h, s, s, colors[3]);
        // Drawn last over the whole target in magenta: if culling let it through, every quadrant
        // would read magenta and ExpectQuadrants would fail.
        DrawRect(0, 0, s, s, 0xffff00ffu, false);
    }

    // Quadrant centres of a square target of the given size.
    static void ExpectQuadrants(const std::vector<uint32_t>& pixels, uint32_t size,
                                const uint32_t colors[4]) {
        // Samples at a quarter and three quarters of each axis, well away from the seams at size /
        // 2; for size 64 the points are (16, 16), (48, 16), (16, 48) and (48, 48), indexed as row
        // * size + column because the first row is the top.
        const uint32_t q = size / 4;
        const uint32_t at[4][2] = {{q, q}, {3 * q, q}, {q, 3 * q}, {3 * q, 3 * q}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(ColorNear(pixels.at(at[i][1] * size + at[i][0]), colors[i], kTolerance))
                << "quadrant " << i;
        }
    }
};

TEST_F(RenderTargetTest, TextureKeepsTopLeftAndWindingWhenDrawnOnAQuad) {
    std::shared_ptr<Texture> target;
    ASSERT_EQ(device->CreateTexture(128, 128, 1, Usage::kRenderTarget, Format::A8R8G8B8,
                                    Pool::Default, &target),
              kOk);
    // The texture is set with no depth argument, so whatever depth buffer the device pairs with it
    // is used.
    ASSERT_EQ(device->SetRenderTarget(target), kOk);
    ClearAll(0xff000000u);
    DrawQuadrants(128, kQuadrants);
    // Read straight from the target: its first row is the top.
    uint32_t width = 0;
    const std::vector<uint32_t> direct = ReadCurrent(&width);
    ASSERT_EQ(width, 128u);
    ExpectQuadrants(direct, 128, kQuadrants);

    // Drawn on a full-screen quad with (u, v) = (0, 0) at the top-left corner.
    ASSERT_EQ(device->SetRenderTarget(std::shared_ptr<Texture>()), kOk);
    ClearAll(0xff000000u);
    // With the default first argument, SelectArg1 makes stage 0 output the texture colour alone,
    // so the screen shows the target's texels unchanged.
    device->SetTexture(0, target);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    const uint32_t w = 0xffffffffu;
    // Positions run from -1 to 1 with y = 1 on the top edge, paired with v = 0; if the target were
    // stored upside down, the top samples would pick up the bottom quadrant colours.
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, w, 0, 0},
                                 {1, 1, 0.5f, w, 1, 0},
                                 {-1, -1, 0.5f, w, 0, 1},
                                 {1, -1, 0.5f, w, 1, 1}};
    device->SetVertexShader(kColorTexFvf);
    ASSERT_EQ(DrawStrip(v), kOk);
    const std::vector<uint32_t> screen = Read();
    // Quadrant centres of the back buffer, indexed with kWidth as the row length.
    const int at[4][2] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(ColorNear(screen[at[i][1] * kWidth + at[i][0]], kQuadrants[i], kTolerance))
            << "quadrant " << i;
    }
}

// Directions that sample the centre of quadrant q (top-left, top-right,
// bottom-left, bottom-right) of a face, from Direct3D's cube-map table: the
// face's major axis, and u = (sc / |ma| + 1) / 2, v = (tc / |ma| + 1) / 2 with
// (sc, tc) = (-z, -y) on +X, (z, -y) on -X, (x, z) on +Y, (x, -z) on -Y,
// (x, -y) on +Z and (-x, -y) on -Z.
Vec3 QuadrantDirection(CubeFace face, int q) {
    // Even q is the left column and q below 2 is the top row, so sc and tc are -0.5 or 0.5 and,
    // with |ma| = 1, u and v come out as 0.25 or 0.75.
    const float sc = (q % 2 == 0) ? -0.5f : 0.5f;
    const float tc = (q / 2 == 0) ? -0.5f : 0.5f;
    // Each case inverts the table above; for +X with q = 0, sc = tc = -0.5 and the result is (1,
    // 0.5, 0.5): up and toward +z, the face's top-left.
    switch (face) {
        case CubeFace::PositiveX:
            return {1.0f, -tc, -sc};
        case CubeFace::NegativeX:
            return {-1.0f, -tc, sc};
        case CubeFace::PositiveY:
            return {sc, 1.0f, tc};
        case CubeFace::NegativeY:
            return {sc, -1.0f, -tc};
        case CubeFace::PositiveZ:
            return {sc, -tc, 1.0f};
        case CubeFace::NegativeZ:
            return {-sc, -tc, -1.0f};
    }
    // Reached only for a value outside the six faces; the zero vector samples no face.
    return {};
}

// Every face gets its own quadrant colours: red and green tell the quadrant,
// blue the face.
uint32_t FaceQuadrantColor(uint32_t face, int q) {
    // Quadrants 0 to 3 come out red, green, yellow and black plus the face's blue.
    const uint32_t red[4] = {255, 0, 255, 0};
    const uint32_t green[4] = {0, 255, 255, 0};
    // Blue runs 20, 60 ... 220 for faces 0 to 5; steps of 40 are far wider than kTolerance, so
    // reading the wrong face fails the check.
    return ColorArgb(255, red[q], green[q], 20 + 40 * face);
}

TEST_F(RenderTargetTest, EachCubeFaceIsSampledByItsDirectionsWithTopLeftKept) {
    constexpr uint32_t kEdge = 64;
    std::shared_ptr<Texture> cube;
    ASSERT_EQ(device->CreateCubeTexture(kEdge, 1, Usage::kRenderTarget, Format::A8R8G8B8,
                                        Pool::Default, &cube),
              kOk);
    std::shared_ptr<Surface> depth;
    // One depth surface of the face size is shared by all six faces.
    ASSERT_EQ(device->CreateDepthStencilSurface(kEdge, kEdge, Format::D32, &depth), kOk);
    for (uint32_t f = 0; f < kCubeFaceCount; ++f) {
        std::shared_ptr<Surface> face;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<CubeFace>(f), 0, &face), kOk);
        // Face() reports the index of the CubeFace it was taken from.
        EXPECT_EQ(face->Face(), f);
        EXPECT_EQ(face->Width(), kEdge);
        ASSERT_EQ(device->SetRenderTarget(face, depth), kOk);
        std::shared_ptr<Texture> current;
        // Read back as a texture, the target is the owning cube, not the face surface.
        device->GetRenderTarget(&current);
        EXPECT_EQ(current, cube);
        ClearAll(0xff000000u);
        uint32_t colors[4];
        for (int q = 0; q < 4; ++q) {
            colors[q] = FaceQuadrantColor(f, q);
        }
        DrawQuadrants(kEdge, colors);
        uint32_t width = 0;
        // Checked straight from the face before any sampling, so the later back-buffer check tests
        // only the direction-to-face mapping.
        ExpectQuadrants(ReadCurrent(&width), kEdge, colors);
    }

    // Back buffer: one 80 × 80 cell per face (columns) and quadrant (rows),
    // each sampling the cube along one direction.
    ASSERT_EQ(device->SetRenderTarget(std::shared_ptr<Texture>()), kOk);
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, cube);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    // Pre-transformed position plus one three-component texture coordinate, which the cube lookup
    // uses as its direction.
    struct CellVertex {
        float x, y, z, rhw;
        float u, v, w;
    };
    // TexCoordSize3(0) declares set 0 as three floats to match CellVertex.
    device->SetVertexShader(Fvf::kXyzRhw | Fvf::Tex(1) | Fvf::TexCoordSize3(0));
    // Column f and row q give the cell; for f = 5, q = 3 it spans x 400 to 480 and y 240 to 320.
    // All four vertices share one direction, so the whole cell shows one point of the cube.
    for (uint32_t f = 0; f < kCubeFaceCount; ++f) {
        for (int q = 0; q < 4; ++q) {
            const Vec3 d = QuadrantDirection(static_cast<CubeFace>(f), q);
            const float x0 = 80.0f * static_cast<float>(f);
            const float y0 = 80.0f * static_cast<float>(q);
            const CellVertex v[4] = {{x0, y0, 0.5f, 1, d.x, d.y, d.z},
                                     {x0 + 80, y0, 0.5f, 1, d.x, d.y, d.z},
                                     {x0, y0 + 80, 0.5f, 1, d.x, d.y, d.z},
                                     {x0 + 80, y0 + 80, 0.5f, 1, d.x, d.y, d.z}};
            ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(v[0])),
                      kOk)
                << device->LastShaderError();
        }
    }
    const std::vector<uint32_t> screen = Read();
    for (uint32_t f = 0; f < kCubeFaceCount; ++f) {
        for (int q = 0; q < 4; ++q) {
            // Cell centres, e.g. (40, 40) for face 0, quadrant 0.
            const uint32_t x = 80 * f + 40;
            const uint32_t y = 80 * static_cast<uint32_t>(q) + 40;
            EXPECT_TRUE(ColorNear(screen[y * kWidth + x], FaceQuadrantColor(f, q), kTolerance))
                << "face " << f << " quadrant " << q;
        }
    }
}

// Direct3D's cube cameras (looking along each face's axis from the centre,
// up +y except on the y faces) put a marker placed in the world at a
// direction where that direction samples.
TEST_F(RenderTargetTest, CubeCamerasPutTheWorldWhereItsDirectionsSample) {
    constexpr uint32_t kEdge = 64;
    std::shared_ptr<Texture> cube;
    // An X8 format, so the marker colours' alpha is not stored.
    ASSERT_EQ(device->CreateCubeTexture(kEdge, 1, Usage::kRenderTarget, Format::X8R8G8B8,
                                        Pool::Default, &cube),
              kOk);
    std::shared_ptr<Surface> depth;
    ASSERT_EQ(device->CreateDepthStencilSurface(kEdge, kEdge, Format::D24S8, &depth), kOk);
    // Listed in CubeFace order (+X, -X, +Y, -Y, +Z, -Z) so index f picks each face's camera; the y
    // faces use -z and +z as up.
    const Vec3 looks[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const Vec3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    // A marker in the top-left quadrant of +X and one in the bottom-right of -Z.
    const Vec3 markers[2] = {QuadrantDirection(CubeFace::PositiveX, 0),
                             QuadrantDirection(CubeFace::NegativeZ, 3)};
    const uint32_t markerColors[2] = {0xffff8000u, 0xff00c0ffu};
    device->SetRenderState(RenderState::Lighting, false);
    // Culling is off because the marker squares' winding as seen from the centre is not
    // controlled.
    device->SetRenderState(RenderState::CullMode, Cull::None);
    // A 90-degree field of view with aspect 1 makes each face camera cover exactly its face; near
    // 0.1 and far 10 enclose the markers.
    device->SetTransform(TransformState::Projection,
                         Matrix::PerspectiveFovLH(1.5707964f, 1.0f, 0.1f, 10.0f));
    for (uint32_t f = 0; f < kCubeFaceCount; ++f) {
        std::shared_ptr<Surface> face;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<CubeFace>(f), 0, &face), kOk);
        ASSERT_EQ(device->SetRenderTarget(face, depth), kOk);
        ClearAll(0xff000000u);
        device->SetTransform(TransformState::View, Matrix::LookAtLH({0, 0, 0}, looks[f], ups[f]));
        for (int m = 0; m < 2; ++m) {
            // A small square around the marker direction, facing the centre.
            const Vec3 c = markers[m] * 2.0f;
            // Crossing with a fixed vector that is not parallel to the marker gives an edge
            // perpendicular to it; b is perpendicular to both, so the 0.4-wide square faces the
            // centre.
            const Vec3 a = Normalize(Cross(markers[m], Vec3{0.3f, 1.0f, 0.2f})) * 0.2f;
            const Vec3 b = Normalize(Cross(markers[m], a)) * 0.2f;
            const Vec3 p[4] = {c - a - b, c + a - b, c - a + b, c + a + b};
            ColorVertex v[4];
            for (int i = 0; i < 4; ++i) {
                v[i] = {p[i].x, p[i].y, p[i].z, markerColors[m]};
            }
            device->SetVertexShader(kColorFvf);
            ASSERT_EQ(DrawStrip(v), kOk);
        }
    }
    // Back to the back buffer; view and projection are reset so the face cameras do not stay in
    // device state.
    ASSERT_EQ(device->SetRenderTarget(std::shared_ptr<Texture>()), kOk);
    device->SetTransform(TransformState::View, Matrix::Identity());
    device->SetTransform(TransformState::Projection, Matrix::Identity());
    ClearAll(0xff000000u);
    device->SetTexture(0, cube);
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    struct CellVertex {
        float x, y, z, rhw;
        float u, v, w;
    };
    device->SetVertexShader(Fvf::kXyzRhw | Fvf::Tex(1) | Fvf::TexCoordSize3(0));
    // Cells: each marker direction, and the mirror images that must stay empty.
    const Vec3 probes[4] = {markers[0],
                            markers[1],
                            {markers[0].x, -markers[0].y, markers[0].z},
                            {-markers[1].x, markers[1].y, markers[1].z}};
    // The mirror probes must see the black clear colour.
    const uint32_t expected[4] = {markerColors[0], markerColors[1], 0xff000000u, 0xff000000u};
    for (int i = 0; i < 4; ++i) {
        const Vec3 d = probes[i];
        // Four 100-pixel cells along the top, each checked at its centre (100 i + 50, 50).
        const float x0 = 100.0f * static_cast<float>(i);
        const CellVertex v[4] = {{x0, 0, 0.5f, 1, d.x, d.y, d.z},
                                 {x0 + 100, 0, 0.5f, 1, d.x, d.y, d.z},
                                 {x0, 100, 0.5f, 1, d.x, d.y, d.z},
                                 {x0 + 100, 100, 0.5f, 1, d.x, d.y, d.z}};
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(v[0])), kOk);
    }
    const std::vector<uint32_t> screen = Read();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(ColorNear(screen[50 * kWidth + 100 * i + 50], expected[i], kTolerance))
            << "probe " << i;
    }
}

TEST_F(RenderTargetTest, DepthSurfaceGoesWithTheTargetItIsSetWith) {
    std::shared_ptr<Texture> first;
    std::shared_ptr<Texture> second;
    for (auto* t : {&first, &second}) {
        ASSERT_EQ(device->CreateTexture(64, 64, 1, Usage::kRenderTarget, Format::A8R8G8B8,
                                        Pool::Default, t),
                  kOk);
    }
    std::shared_ptr<Surface> depth;
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 64, Format::D24S8, &depth), kOk);
    EXPECT_TRUE(depth->IsDepthStencil());
    std::shared_ptr<Surface> firstLevel;
    std::shared_ptr<Surface> secondLevel;
    ASSERT_EQ(first->GetSurfaceLevel(0, &firstLevel), kOk);
    ASSERT_EQ(second->GetSurfaceLevel(0, &secondLevel), kOk);

    device->SetRenderState(RenderState::Lighting, false);
    // Setting a target with a depth surface makes both getters return exactly those objects.
    ASSERT_EQ(device->SetRenderTarget(firstLevel, depth), kOk);
    std::shared_ptr<Surface> got;
    device->GetDepthStencilSurface(&got);
    EXPECT_EQ(got, depth);
    device->GetRenderTarget(&got);
    EXPECT_EQ(got, firstLevel);
    ClearAll(0xff000000u);
    // Red quad at 0.3 fills the first target and writes depth into the shared surface.
    DrawColorQuad(0xffff0000u, 0.3f);

    // The second target shares the depth written by the first: a farther quad fails.
    ASSERT_EQ(device->SetRenderTarget(secondLevel, depth), kOk);
    // Only the colour is cleared, so the second target starts with the depth left by the first.
    ASSERT_EQ(device->Clear(0, nullptr, ClearFlags::kTarget, 0xff000000u, 1.0f, 0), kOk);
    // At 0.6 this quad is behind the stored 0.3 and fails the depth test, leaving the centre
    // black; the 0.2 quad below passes.
    DrawColorQuad(0xff00ff00u, 0.6f);
    uint32_t width = 0;
    EXPECT_TRUE(ColorNear(ReadCurrent(&width)[32 * 64 + 32], 0x000000, 0));
    DrawColorQuad(0xff00ff00u, 0.2f);
    EXPECT_TRUE(ColorNear(ReadCurrent(&width)[32 * 64 + 32], 0x00ff00, 0));

    // No depth surface: nothing is tested, the last quad wins, depth clears fail.
    ASSERT_EQ(device->SetRenderTarget(nullptr, nullptr), kOk);
    device->GetRenderTarget(&got);
    EXPECT_EQ(got, secondLevel);
    device->GetDepthStencilSurface(&got);
    EXPECT_EQ(got, nullptr);
    // A depth clear with no depth surface attached is refused.
    EXPECT_EQ(device->Clear(0, nullptr, ClearFlags::kZBuffer, 0, 1.0f, 0), kErrInvalidCall);
    DrawColorQuad(0xff0000ffu, 0.1f);
    // Farther than the blue quad yet it still wins, since no depth test runs without a surface.
    DrawColorQuad(0xffffffffu, 0.9f);
    EXPECT_TRUE(ColorNear(ReadCurrent(&width)[32 * 64 + 32], 0xffffff, 0));
}

TEST_F(RenderTargetTest, AutomaticDepthIsTheDevicesOwnOrOneOfTheTargetsSize) {
    std::shared_ptr<Surface> backBuffer;
    std::shared_ptr<Surface> ownDepth;
    // Before any SetRenderTarget call the device reports its back buffer and its own depth
    // surface.
    device->GetRenderTarget(&backBuffer);
    device->GetDepthStencilSurface(&ownDepth);
    ASSERT_NE(backBuffer, nullptr);
    ASSERT_NE(ownDepth, nullptr);
    EXPECT_EQ(backBuffer->GetKind(), Surface::Kind::BackBuffer);
    EXPECT_EQ(ownDepth->Width(), kWidth);

    std::shared_ptr<Texture> sameSize;
    std::shared_ptr<Texture> small;
    ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, Usage::kRenderTarget, Format::A8R8G8B8,
                                    Pool::Default, &sameSize),
              kOk);
    ASSERT_EQ(device->CreateTexture(32, 16, 1, Usage::kRenderTarget, Format::X8R8G8B8,
                                    Pool::Default, &small),
              kOk);
    std::shared_ptr<Surface> depth;
    // A texture the size of the back buffer reuses the device's own depth surface.
    ASSERT_EQ(device->SetRenderTarget(sameSize), kOk);
    device->GetDepthStencilSurface(&depth);
    EXPECT_EQ(depth, ownDepth);
    // A 32 × 16 target gets a new depth buffer of its own size instead.
    ASSERT_EQ(device->SetRenderTarget(small), kOk);
    device->GetDepthStencilSurface(&depth);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->Width(), 32u);
    EXPECT_EQ(depth->Height(), 16u);
    std::shared_ptr<Surface> again;
    // Setting the same target again returns the same depth object, not a fresh one.
    ASSERT_EQ(device->SetRenderTarget(small), kOk);
    device->GetDepthStencilSurface(&again);
    EXPECT_EQ(again, depth) << "the target keeps the depth buffer made for it";

    // The depth test works in it.
    device->SetRenderState(RenderState::Lighting, false);
    ClearAll(0xff000000u);
    // Red at 0.3 then green at 0.6: the green fails the depth test, so the centre (16, 8) of the
    // 32 × 16 target stays red.
    DrawColorQuad(0xffff0000u, 0.3f);
    DrawColorQuad(0xff00ff00u, 0.6f);
    uint32_t width = 0;
    EXPECT_TRUE(ColorNear(ReadCurrent(&width)[8 * 32 + 16], 0xff0000, 0));

    // Saved surfaces bring the back buffer and its depth back.
    ASSERT_EQ(device->SetRenderTarget(backBuffer, ownDepth), kOk);
    std::shared_ptr<Texture> texture;
    device->GetRenderTarget(&texture);
    EXPECT_EQ(texture, nullptr);
    ClearAll(0xff000000u);
    DrawColorQuad(0xff0000ffu, 0.5f);
    EXPECT_TRUE(ColorNear(Centre(), 0x0000ff, 0));
}

TEST_F(RenderTargetTest, SurfacesThatCannotServeAreRefused) {
    std::shared_ptr<Texture> target;
    std::shared_ptr<Texture> plain;
    std::shared_ptr<Texture> cube;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, Usage::kRenderTarget, Format::A8R8G8B8,
                                    Pool::Default, &target),
              kOk);
    // Usage 0 in the managed pool, so this level cannot be a render target.
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, Format::A8R8G8B8, Pool::Managed, &plain), kOk);
    ASSERT_EQ(device->CreateCubeTexture(64, 1, Usage::kRenderTarget, Format::A8R8G8B8,
                                        Pool::Default, &cube),
              kOk);
    std::shared_ptr<Surface> level;
    std::shared_ptr<Surface> plainLevel;
    std::shared_ptr<Surface> smallDepth;
    std::shared_ptr<Surface> depth;
    std::shared_ptr<Surface> face;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), kOk);
    ASSERT_EQ(plain->GetSurfaceLevel(0, &plainLevel), kOk);
    // Narrower than the 64 × 64 targets, so it cannot serve them.
    ASSERT_EQ(device->CreateDepthStencilSurface(32, 64, Format::D16, &smallDepth), kOk);
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 64, Format::D16, &depth), kOk);
    // Wrong accessor for the texture type, level 1 of a one-level texture, and face 6 past the
    // last face are all refused.
    EXPECT_EQ(cube->GetSurfaceLevel(0, &face), kErrInvalidCall);
    EXPECT_EQ(target->GetCubeMapSurface(CubeFace::PositiveX, 0, &face), kErrInvalidCall);
    EXPECT_EQ(target->GetSurfaceLevel(1, &face), kErrInvalidCall);
    EXPECT_EQ(cube->GetCubeMapSurface(static_cast<CubeFace>(6), 0, &face), kErrInvalidCall);
    ASSERT_EQ(cube->GetCubeMapSurface(CubeFace::NegativeY, 0, &face), kOk);

    std::shared_ptr<Surface> out;
    // A colour format cannot make a depth surface, and neither can a zero width.
    EXPECT_EQ(device->CreateDepthStencilSurface(64, 64, Format::A8R8G8B8, &out), kErrInvalidCall);
    EXPECT_EQ(device->CreateDepthStencilSurface(0, 64, Format::D24S8, &out), kErrInvalidCall);
    // A whole cube texture cannot be a target; only one of its faces can.
    EXPECT_EQ(device->SetRenderTarget(std::shared_ptr<Texture>(cube)), kErrInvalidCall)
        << "a cube target is set by face";
    // In order: a level that is not a render target, a depth surface as the colour target, a
    // colour surface as depth, and depth smaller than the target.
    EXPECT_EQ(device->SetRenderTarget(plainLevel, depth), kErrInvalidCall);
    EXPECT_EQ(device->SetRenderTarget(depth, depth), kErrInvalidCall);
    EXPECT_EQ(device->SetRenderTarget(level, level), kErrInvalidCall);
    EXPECT_EQ(device->SetRenderTarget(level, smallDepth), kErrInvalidCall);
    // A cube face with a depth surface of the same size is accepted and can be drawn into.
    EXPECT_EQ(device->SetRenderTarget(face, depth), kOk);
    device->SetRenderState(RenderState::Lighting, false);
    DrawColorQuad(0xff00ff00u);

    // Surfaces of another device, and the back buffer from before a reset.
    RecordingDevice other;
    std::shared_ptr<Surface> otherDepth;
    std::shared_ptr<Surface> otherBack;
    ASSERT_EQ(other.CreateDepthStencilSurface(64, 64, Format::D24S8, &otherDepth), kOk);
    other.GetRenderTarget(&otherBack);
    EXPECT_EQ(device->SetRenderTarget(level, otherDepth), kErrInvalidCall);
    EXPECT_EQ(device->SetRenderTarget(otherBack, nullptr), kErrInvalidCall);

    std::shared_ptr<Surface> oldBack;
    device->GetRenderTarget(&oldBack);
    // Switching to the back buffer so that oldBack ends up holding the back buffer from before the
    // reset.
    ASSERT_EQ(device->SetRenderTarget(std::shared_ptr<Texture>()), kOk);
    device->GetRenderTarget(&oldBack);
    PresentParameters reset;
    reset.backBufferWidth = kWidth;
    reset.backBufferHeight = kHeight;
    // Reset at the same size still replaces the back buffer.
    ASSERT_EQ(device->Reset(reset), kOk);
    // The old back buffer is refused even though its size matches; the new one, a different
    // object, is accepted.
    EXPECT_EQ(device->SetRenderTarget(oldBack, nullptr), kErrInvalidCall);
    std::shared_ptr<Surface> newBack;
    device->GetRenderTarget(&newBack);
    EXPECT_NE(newBack, oldBack);
    EXPECT_EQ(device->SetRenderTarget(newBack, nullptr), kOk);
}

}  // namespace
}  // namespace gfx::testing
