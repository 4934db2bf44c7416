// Reference images of text: the shared texture font's glyph atlas (11 points,
// bold, at 96 dots per inch) and a line drawn with it into a render target,
// and the 3D text "Quillax" at a fine and a coarse deviation, lit.
//
// The goldens were made with the face fontconfig chose on the machine that
// blessed them ("DejaVu Sans" for the missing "Trebucher MS"); where another
// face is chosen the comparisons are skipped, since other glyphs are expected.

#include <cstring>

#include "GlDeviceFixture.h"
#include "GlGolden.h"
#include "gfx/font/FontFace.h"
#include "gfx/font/GlyphAtlas.h"
#include "gfx/font/TextMesh.h"
#include "gfx/font/TextureFont.h"
#include "gfx/image/PixelConvert.h"

namespace gfx::testing {
namespace {

// The face, size and style of the render shell's texture font.
constexpr const char* kShellFace = "Trebucher MS";
constexpr int kShellPoints = 11;
constexpr unsigned kShellFlags = kFontBold;
constexpr const char* kGoldenFamily = "DejaVu Sans";

bool FaceIsTheGoldensOwn(const std::string& face, bool bold) {
    const std::optional<FontMatch> match = MatchFont(face, bold, false);
    return match && match->family == kGoldenFamily;
}

void ExpectGolden(const Image& image, const char* name, int channelTolerance = 6,
                  double differingFraction = 0.001) {
    const GoldenCheck check = CheckGolden(image, name, channelTolerance, differingFraction);
    if (check.blessed) {
        GTEST_SKIP() << check.message;
    }
    EXPECT_TRUE(check.ok) << check.message;
}

TEST(GlTextGolden, GlyphAtlasOfTheElevenPointFont) {
    if (!FaceIsTheGoldensOwn(kShellFace, true)) {
        GTEST_SKIP() << "another face stands in for " << kShellFace << " here";
    }
    std::optional<GlyphAtlas> atlas = BuildGlyphAtlas(kShellFace, kShellPoints, kShellFlags, 96);
    ASSERT_TRUE(atlas.has_value());
    ASSERT_EQ(atlas->textureSize, 256);
    // Coverage as grey on black, so the PNG shows the glyphs without an alpha channel.
    std::vector<uint32_t> texels = SurfaceToArgb(atlas->texture, 0, 0);
    for (uint32_t& t : texels) {
        const uint32_t a = t >> 24;
        t = 0xff000000u | (a << 16) | (a << 8) | a;
    }
    std::optional<Image> image = Image::Create(Format::A8R8G8B8, 256, 256);
    ASSERT_TRUE(image.has_value());
    ArgbToSurface(texels, *image, 0, 0);
    ExpectGolden(*image, "glyph_atlas_11pt.png", 17, 0.002);
}

class GlTextGoldenDevice : public GlDeviceTest {};

TEST_F(GlTextGoldenDevice, LineOfTextDrawnWithTheFont) {
    if (!FaceIsTheGoldensOwn(kShellFace, true)) {
        GTEST_SKIP() << "another face stands in for " << kShellFace << " here";
    }
    TextureFont font(kShellFace, kShellPoints, kShellFlags);
    ASSERT_EQ(font.InitDeviceObjects(device.get()), kOk);
    ASSERT_EQ(font.RestoreDeviceObjects(), kOk);
    std::shared_ptr<Texture> target;
    ASSERT_EQ(device->CreateTexture(400, 48, 1, Usage::kRenderTarget, Format::X8R8G8B8,
                                    Pool::Default, &target),
              kOk);
    ASSERT_EQ(device->SetRenderTarget(target), kOk);
    ASSERT_EQ(device->Clear(0, nullptr, ClearFlags::kTarget, 0xff102080u, 1.0f, 0), kOk);
    ASSERT_EQ(device->BeginScene(), kOk);
    ASSERT_EQ(font.DrawText(4, 4, 0xffffffffu, "60.00 fps (1280x1024x32) (D24S8)"), kOk);
    ASSERT_EQ(font.DrawText(4, 24, 0xffffff00u, "Quillax & Nerulia: {0123456789} @#%?!"), kOk);
    device->EndScene();
    Image shot;
    ASSERT_EQ(device->ReadTarget(&shot), kOk);
    ASSERT_EQ(shot.Width(), 400u);
    ExpectGolden(shot, "texture_font_line.png", 17, 0.002);
}

// Draws a text mesh (XYZ | NORMAL) with the current states.
void DrawMesh(GlDevice& device, const Mesh& mesh) {
    const std::vector<uint8_t> indices = mesh.IndexBufferBytes();
    device.SetVertexShader(mesh.GetFvf());
    ASSERT_EQ(device.DrawIndexedPrimitiveUP(
                  PrimitiveType::TriangleList, 0, mesh.VertexCount(), mesh.FaceCount(),
                  indices.data(), mesh.Uses32BitIndices() ? Format::Index32 : Format::Index16,
                  mesh.VertexBytes().data(), mesh.Stride()),
              kOk)
        << device.LastShaderError();
}

TEST_F(GlTextGoldenDevice, QuillaxInThreeDimensionsFineAndCoarse) {
    if (!FaceIsTheGoldensOwn(kGoldenFamily, false)) {
        GTEST_SKIP() << "no " << kGoldenFamily << " here";
    }
    TextMeshRequest fine{"Quillax", kGoldenFamily, 400, false, 0.01f, 0.5f};
    TextMeshRequest coarse = fine;
    coarse.deviation = 0.5f;
    std::string error;
    std::optional<Mesh> fineMesh = CreateTextMesh(fine, &error);
    ASSERT_TRUE(fineMesh.has_value()) << error;
    std::optional<Mesh> coarseMesh = CreateTextMesh(coarse, &error);
    ASSERT_TRUE(coarseMesh.has_value()) << error;
    EXPECT_LT(coarseMesh->VertexCount(), fineMesh->VertexCount());
    RecordProperty("fine_vertices", static_cast<int>(fineMesh->VertexCount()));
    RecordProperty("coarse_vertices", static_cast<int>(coarseMesh->VertexCount()));

    ClearAll(0xff182028u);
    device->BeginScene();
    device->SetTransform(TransformState::View,
                         Matrix::LookAtLH({0.0f, 0.6f, -6.0f}, {0, 0, 0}, {0, 1, 0}));
    device->SetTransform(TransformState::Projection,
                         Matrix::PerspectiveFovLH(0.7853982f, 640.0f / 480.0f, 1.0f, 100.0f));
    Light light;
    light.type = LightType::Directional;
    light.diffuse = {1.0f, 0.95f, 0.85f, 1.0f};
    light.direction = {0.45f, -0.55f, 0.7f};
    device->SetLight(0, light);
    device->LightEnable(0, true);
    device->SetRenderState(RenderState::Ambient, 0xff303030u);
    device->SetRenderState(RenderState::NormalizeNormals, true);
    Material material;
    material.diffuse = {0.95f, 0.7f, 0.25f, 1.0f};
    material.ambient = {0.95f, 0.7f, 0.25f, 1.0f};
    device->SetMaterial(material);
    // Turned a little so that the extruded sides show; the fine text above.
    const Matrix turn = Matrix::RotationY(-0.35f) * Matrix::RotationX(0.25f);
    device->SetTransform(TransformState::World, Matrix::Translation(-1.95f, 0.0f, 0.25f) * turn *
                                                    Matrix::Translation(0.0f, 0.75f, 0.0f));
    DrawMesh(*device, *fineMesh);
    device->SetTransform(TransformState::World, Matrix::Translation(-1.95f, 0.0f, 0.25f) * turn *
                                                    Matrix::Translation(0.0f, -1.05f, 0.0f));
    DrawMesh(*device, *coarseMesh);
    device->EndScene();
    Image shot;
    ASSERT_EQ(device->ReadTarget(&shot), kOk);
    ExpectGolden(shot, "text3d_quillax.png");
}

}  // namespace
}  // namespace gfx::testing
