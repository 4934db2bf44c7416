// Textures from every image format, and the golden scene: the mesh layer's
// box lit by a point light, with a two-stage material and fog.
//
// Goldens live in tests/gfx/golden/ (GlGolden.h). QLX_BLESS=1 rewrites them from what is
// rendered; a mismatch writes the rendered image and a difference image next
// to the test binary's working folder and names them in the failure.

#include <cmath>
#include <cstring>

#include "GlDeviceFixture.h"
#include "GlGolden.h"
#include "gfx/device/TextureFromImage.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/mesh/Mesh.h"

namespace gfx::testing {
namespace {

struct FormatCase {
    const char* name;
    Format format;
    uint32_t written;   // A8R8G8B8 value written into the texel
    uint32_t expected;  // colour the texture reads as, 0xRRGGBB
    int tolerance;
};

class GlImageFormats : public GlDeviceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(GlImageFormats, EveryImageFormatSamplesAsItsColour) {
    const FormatCase& c = GetParam();
    std::optional<Image> image = Image::Create(c.format, 4, 4, 3);
    ASSERT_TRUE(image);
    for (uint32_t level = 0; level < image->LevelCount(); ++level) {
        // The texel count comes from each level's own size, so each level is filled completely
        // whatever sizes Image::Create gives the smaller levels.
        const uint32_t n = image->LevelWidth(level) * image->LevelHeight(level);
        // Level 0 holds the colour; the smaller levels hold black, so a
        // sample from the wrong level shows.
        std::vector<uint32_t> texels(n, level == 0 ? c.written : 0xff000000u);
        // ArgbToSurface converts the A8R8G8B8 values into the image's own format at the given
        // level, so each case runs through its format's packing or block compression.
        ArgbToSurface(texels, *image, 0, level);
    }
    std::shared_ptr<Texture> texture;
    // The texture is built from the image with every level it has, which is why the level count is
    // checked right after.
    ASSERT_EQ(CreateTextureFromImage(*device, *image, Pool::Managed, &texture), kOk);
    EXPECT_EQ(texture->LevelCount(), 3u);
    // A black clear means a texture that failed to draw, or a sample from a black level, both show
    // as black at the centre.
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, texture);
    // SelectArg1 passes on the sampled texel, so the white vertex colour does not tint the result.
    device->SetTextureStageState(0, StageState::ColorOp, TextureOp::SelectArg1);
    // With point mip filtering exactly one level is sampled; the quad stretches the 4×4 texture
    // over the target, so level 0 should be chosen and its colour seen.
    device->SetTextureStageState(0, StageState::MipFilter, TextureFilter::Point);
    const uint32_t w = 0xffffffffu;
    // Vertices are {x, y, z, colour, u, v}: u and v run 0 to 1 with v = 0 on the top edge (y = 1).
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, w, 0, 0},
                                 {1, 1, 0.5f, w, 1, 0},
                                 {-1, -1, 0.5f, w, 0, 1},
                                 {1, -1, 0.5f, w, 1, 1}};
    device->SetVertexShader(kColorTexFvf);
    ASSERT_EQ(DrawStrip(v), kOk);
    // The tolerance lets formats with fewer bits per channel round the written colour.
    EXPECT_TRUE(ColorNear(Centre(), c.expected, c.tolerance)) << c.name;
}

// Each row's name becomes the test's suffix through the lambda at the end. R5G6B5 keeps 6 bits of
// green: 0x80 becomes 32, which expands back as (32 << 2) | (32 >> 4) = 130 = 0x82, hence
// 0xff8200. L8 uses a grey so that all three channels agree, and A8 writes black with full alpha
// and expects black.
INSTANTIATE_TEST_SUITE_P(
    Images, GlImageFormats,
    ::testing::Values(FormatCase{"A8R8G8B8", Format::A8R8G8B8, 0xff336699u, 0x336699, 1},
                      FormatCase{"X8R8G8B8", Format::X8R8G8B8, 0xff336699u, 0x336699, 1},
                      FormatCase{"R8G8B8", Format::R8G8B8, 0xff336699u, 0x336699, 1},
                      FormatCase{"R5G6B5", Format::R5G6B5, 0xffff8000u, 0xff8200, 4},
                      FormatCase{"X1R5G5B5", Format::X1R5G5B5, 0xff0000ffu, 0x0000ff, 1},
                      FormatCase{"A1R5G5B5", Format::A1R5G5B5, 0xff00ff00u, 0x00ff00, 1},
                      FormatCase{"A4R4G4B4", Format::A4R4G4B4, 0xffff0000u, 0xff0000, 1},
                      FormatCase{"L8", Format::L8, 0xff808080u, 0x808080, 1},
                      FormatCase{"A8", Format::A8, 0xff000000u, 0x000000, 1},
                      FormatCase{"Dxt1", Format::Dxt1, 0xff0000ffu, 0x0000ff, 4},
                      FormatCase{"Dxt3", Format::Dxt3, 0xffff0000u, 0xff0000, 4},
                      FormatCase{"Dxt5", Format::Dxt5, 0xff00ff00u, 0x00ff00, 4}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(GlDeviceTest, ReadBackIntoAnImage) {
    ClearAll(0xff204060u);
    Image image;
    // ReadTarget fills the image from the current target; the following checks pin its format to
    // A8R8G8B8 at the back buffer's size.
    ASSERT_EQ(device->ReadTarget(&image), kOk);
    EXPECT_EQ(image.GetFormat(), Format::A8R8G8B8);
    EXPECT_EQ(image.Width(), kWidth);
    EXPECT_EQ(image.Height(), kHeight);
    // Texel 1234 is checked only against the clear colour, which every texel should hold.
    EXPECT_EQ(SurfaceToArgb(image, 0, 0)[1234], 0xff204060u);
}

// A checker of two colours, size × size texels in cells of cell texels.
std::optional<Image> CheckerImage(uint32_t size, uint32_t cell, uint32_t a, uint32_t b) {
    std::optional<Image> image = Image::Create(Format::A8R8G8B8, size, size);
    // If Image::Create fails, the empty optional is returned as is.
    if (image) {
        std::vector<uint32_t> texels(size * size);
        for (uint32_t y = 0; y < size; ++y) {
            for (uint32_t x = 0; x < size; ++x) {
                // Parity of the cell column plus cell row picks the colour: with cell 8, texel (9,
                // 3) is in cell (1, 0), odd, so a; texel (0, 0) is even, so the top-left cell is
                // b.
                texels[y * size + x] = ((x / cell + y / cell) % 2) ? a : b;
            }
        }
        ArgbToSurface(texels, *image, 0, 0);
    }
    return image;
}

// Renders the golden scene into the device's back buffer.
void DrawGoldenScene(GlDevice& device) {
    std::optional<Mesh> box = CreateBox(2.0f, 2.0f, 2.0f);
    // An ASSERT failure here returns from this helper only; the calling test goes on to read back
    // whatever was drawn.
    ASSERT_TRUE(box);
    // The box is cloned into a layout with a normal and two texture coordinate sets, which the
    // loop below fills and the two texture stages read.
    std::optional<Mesh> mesh = box->CloneFvf(0, Fvf::kXyz | Fvf::kNormal | Fvf::kTex2);
    ASSERT_TRUE(mesh);
    // Texture coordinates projected along each face's normal.
    for (uint32_t v = 0; v < mesh->VertexCount(); ++v) {
        const Vec3 p = mesh->Position(v);
        const Vec3 n = mesh->Normal(v);
        Vec2 uv;
        // Face normals of the box lie along one axis, so a component above 0.5 tells which face a
        // vertex belongs to; a +x face vertex, for example, takes (z, y) as its plane coordinates.
        if (std::fabs(n.x) > 0.5f) {
            uv = {p.z, p.y};
        } else if (std::fabs(n.y) > 0.5f) {
            uv = {p.x, p.z};
        } else {
            uv = {p.x, p.y};
        }
        // Set 0 maps the face's −1 to 1 span onto 0 to 1, flipping v so that +y is at the top: y =
        // 1 gives v = 0. Set 1 spans −0.25 to 0.25, a half-width of the detail texture per face.
        mesh->SetTexCoord(v, 0, Vec2(uv.x * 0.5f + 0.5f, 0.5f - uv.y * 0.5f));
        mesh->SetTexCoord(v, 1, Vec2(uv.x * 0.25f, uv.y * 0.25f));
    }
    std::shared_ptr<VertexBuffer> vb;
    const auto vertexBytes = mesh->VertexBytes();
    // The vertex buffer is sized to the mesh's vertex bytes exactly and created with the mesh's
    // own vertex format.
    ASSERT_EQ(device.CreateVertexBuffer(static_cast<uint32_t>(vertexBytes.size()), 0,
                                        mesh->GetFvf(), Pool::Managed, &vb),
              kOk);
    uint8_t* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data), kOk);
    std::memcpy(data, vertexBytes.data(), vertexBytes.size());
    vb->Unlock();
    const std::vector<uint8_t> indexBytes = mesh->IndexBufferBytes();
    std::shared_ptr<IndexBuffer> ib;
    ASSERT_EQ(device.CreateIndexBuffer(static_cast<uint32_t>(indexBytes.size()), 0,
                                       mesh->Uses32BitIndices() ? Format::Index32 : Format::Index16,
                                       Pool::Managed, &ib),
              kOk);
    ASSERT_EQ(ib->Lock(0, 0, &data), kOk);
    std::memcpy(data, indexBytes.data(), indexBytes.size());
    ib->Unlock();

    std::shared_ptr<Texture> base;
    std::shared_ptr<Texture> detail;
    // The base checker has 8×8 cells of 8 texels; the detail checker has 8×8 cells of 2 texels,
    // white and 0x90 grey.
    ASSERT_EQ(CreateTextureFromImage(device, *CheckerImage(64, 8, 0xffe0c080u, 0xff4070c0u),
                                     Pool::Managed, &base),
              kOk);
    ASSERT_EQ(CreateTextureFromImage(device, *CheckerImage(16, 2, 0xffffffffu, 0xff909090u),
                                     Pool::Managed, &detail),
              kOk);

    ASSERT_EQ(
        device.Clear(0, nullptr, ClearFlags::kTarget | ClearFlags::kZBuffer, 0xff102030u, 1.0f, 0),
        kOk);
    device.BeginScene();
    // The world, view and projection are fixed values; any change alters the golden image and
    // needs it rewritten.
    const Matrix world = Matrix::RotationY(0.6f) * Matrix::RotationX(-0.35f);
    device.SetTransform(TransformState::World, world);
    device.SetTransform(TransformState::View,
                        Matrix::LookAtLH({0.0f, 1.0f, -5.0f}, {0, 0, 0}, {0, 1, 0}));
    device.SetTransform(TransformState::Projection,
                        Matrix::PerspectiveFovLH(0.7853982f, 640.0f / 480.0f, 1.0f, 100.0f));

    Light light;
    light.type = LightType::Point;
    light.diffuse = {1.0f, 0.95f, 0.85f, 1.0f};
    light.specular = {1, 1, 1, 1};
    light.ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    light.position = {-2.0f, 3.0f, -3.0f};
    light.range = 50.0f;
    // With attenuation 1 / (a0 + a1·d), the light at (−2, 3, −3) is √22 ≈ 4.69 from the box
    // centre, giving 1 / (0.2 + 0.469) ≈ 1.49.
    light.attenuation0 = 0.2f;
    light.attenuation1 = 0.1f;
    device.SetLight(0, light);
    device.LightEnable(0, true);
    // The global ambient is scaled by the material's ambient of 1 and adds to the light's own
    // ambient term.
    device.SetRenderState(RenderState::Ambient, 0xff202020u);
    device.SetRenderState(RenderState::SpecularEnable, true);
    Material material;
    material.diffuse = {0.9f, 0.9f, 0.9f, 1.0f};
    material.ambient = {1, 1, 1, 1};
    material.specular = {0.5f, 0.5f, 0.5f, 1.0f};
    material.power = 20.0f;
    device.SetMaterial(material);

    // Stage 0: the base checker lit; stage 1: the detail checker doubled over it.
    device.SetTexture(0, base);
    // Stage 0 multiplies the base texel by the lit vertex colour.
    device.SetTextureStageState(0, StageState::ColorOp, TextureOp::Modulate);
    device.SetTextureStageState(0, StageState::ColorArg1, TextureArg::kTexture);
    device.SetTextureStageState(0, StageState::ColorArg2, TextureArg::kDiffuse);
    device.SetTextureStageState(0, StageState::MagFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, StageState::MinFilter, TextureFilter::Linear);
    device.SetTexture(1, detail);
    // Modulate2x doubles texel × current: the white detail texel doubles the lit colour (clamped
    // at 1), the 0x90 one scales it by 2·144/255 ≈ 1.13.
    device.SetTextureStageState(1, StageState::ColorOp, TextureOp::Modulate2x);
    device.SetTextureStageState(1, StageState::ColorArg1, TextureArg::kTexture);
    device.SetTextureStageState(1, StageState::ColorArg2, TextureArg::kCurrent);
    device.SetTextureStageState(1, StageState::TexCoordIndex, 1);
    // Only magnification is set for stage 1; its minification filter stays whatever the device
    // had.
    device.SetTextureStageState(1, StageState::MagFilter, TextureFilter::Point);

    device.SetRenderState(RenderState::FogEnable, true);
    device.SetRenderState(RenderState::FogColor, 0xff102030u);
    device.SetRenderState(RenderState::FogTableMode, FogMode::Linear);
    // The fog distances are floats, so they go through SetRenderStateF rather than the integer
    // setter.
    device.SetRenderStateF(RenderState::FogStart, 4.0f);
    device.SetRenderStateF(RenderState::FogEnd, 7.0f);

    device.SetVertexShader(mesh->GetFvf());
    // The stride from the mesh must match the vertex layout given to SetVertexShader just above.
    device.SetStreamSource(0, vb, mesh->Stride());
    device.SetIndices(ib, 0);
    // The draw covers all vertices from index 0 with one triangle per face; on failure the
    // device's last shader error is printed.
    ASSERT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, mesh->VertexCount(), 0,
                                          mesh->FaceCount()),
              kOk)
        << device.LastShaderError();
    device.EndScene();
}

TEST_F(GlDeviceTest, GoldenLitFoggedBox) {
    DrawGoldenScene(*device);
    Image rendered;
    ASSERT_EQ(device->ReadTarget(&rendered), kOk);
    const GoldenCheck check = CheckGolden(rendered, "lit_fogged_box.png");
    // A run that rewrote the golden is reported as skipped, so it is not counted as a pass.
    if (check.blessed) {
        GTEST_SKIP() << check.message;
    }
    EXPECT_TRUE(check.ok) << check.message;
}

}  // namespace
}  // namespace gfx::testing
