/*
 * Implements the three vertex-program passes (bump map, toon, fur/grass), which draw meshes that
 * were first converted into each pass's own vertex layout. On its first apply, or through Init, a
 * pass creates its device's programs in the process-wide EffectRuntime, looked up by device
 * serial. Each apply then runs the inner TexturePass, writes the vertex shader constants and sets
 * `applied`. DrawSubset reads `applied` to choose between the program handle and the converted
 * mesh's FVF, which means fixed-function drawing. The order needed is ConvertContainer before any
 * DrawSubset, and ApplyPass before DrawSubset in each frame. Animation phases and the once-only
 * message flags also live in EffectRuntime, so they are shared by every pass of a kind.
 */
#include "fx/VertexShaderPass.h"

#include <cmath>

#include "fx/EffectRuntime.h"
#include "platform/ByteIo.h"
#include "platform/MessageBox.h"
#include "store/KeyedChunkStore.h"

namespace fx {
namespace {

using gfx::Matrix;
using gfx::RenderState;
using gfx::StageState;
using gfx::Vec3;
using gfx::Vec4;
using gfx::VertexElement;
using gfx::VertexElementType;

// Each entry pairs an input register with its type, in stream order: position v0, normal v3,
// texture set 0 in v7 and the tangent in v8. That gives 12 + 12 + 8 + 12 = 44 bytes, matching
// kBumpFvf and BumpMapPass::kStride.
const std::vector<VertexElement> kBumpDeclaration = {{0, VertexElementType::Float3},
                                                     {3, VertexElementType::Float3},
                                                     {7, VertexElementType::Float2},
                                                     {8, VertexElementType::Float3}};
// Position, normal and one two-float texture set make 12 + 12 + 8 = 32 bytes, the kFurFvf layout.
const std::vector<VertexElement> kFurDeclaration = {
    {0, VertexElementType::Float3}, {3, VertexElementType::Float3}, {7, VertexElementType::Float2}};
// Position v0, normal v1, then texture sets 0 and 1 as single floats in v2 and v3. That makes 12 +
// 12 + 4 + 4 = 32 bytes, matching kToonFvf's TexCoordSize1 for both sets.
const std::vector<VertexElement> kToonDeclaration = {{0, VertexElementType::Float3},
                                                     {1, VertexElementType::Float3},
                                                     {2, VertexElementType::Float1},
                                                     {3, VertexElementType::Float1}};

// The first bump clone uses this layout; only its texture set 0 is read, as the source of the
// tangent computation.
constexpr uint32_t kBumpSourceFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex3;
// Texture set 1 is widened to three floats so that it can receive the tangent.
constexpr uint32_t kBumpFvf =
    gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex2 | gfx::Fvf::TexCoordSize3(1);
constexpr uint32_t kToonFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex2 |
                              gfx::Fvf::TexCoordSize1(0) | gfx::Fvf::TexCoordSize1(1);
constexpr uint32_t kFurFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1;

// Packed all-ones colour; the toon draw treats a texture factor equal to this as "no tint" and
// skips the multiply.
constexpr uint32_t kWhite = 0xffffffffu;

// The programs of the device in use; programs of an earlier device are
// forgotten (they went with it).
EffectPrograms& ProgramsFor(gfx::Device& device) {
    EffectPrograms& programs = GetEffectRuntime().programs;
    // The serial is compared rather than the device's address, so a new device at a reused address
    // still gets fresh programs.
    if (programs.deviceSerial != device.Serial()) {
        // The reset also clears the failure flags, so a kind refused by the old device is tried
        // again on the new one.
        programs = EffectPrograms{};
        programs.deviceSerial = device.Serial();
    }
    return programs;
}

// One register takes exactly four floats, hence count 1.
void SetConstant(gfx::Device& device, uint32_t reg, const Vec4& v) {
    const float values[4] = {v.x, v.y, v.z, v.w};
    device.SetVertexShaderConstant(reg, values, 1);
}

// The matrix transposed: register reg + k holds column k.
void SetColumns(gfx::Device& device, uint32_t reg, const Matrix& m) {
    // Worked example: world sent at c0 lands column 0 in c0, column 1 in c1, and so on up to
    // column 3 in c3.
    const Matrix t = gfx::Transpose(m);
    device.SetVertexShaderConstant(reg, &t.m[0][0], 4);
}

// No transpose, so register reg + k receives row k; this is used only for the inverse world
// matrix.
void SetRows(gfx::Device& device, uint32_t reg, const Matrix& m) {
    device.SetVertexShaderConstant(reg, &m.m[0][0], 4);
}

Matrix GetTransform(gfx::Device& device, gfx::TransformState state) {
    // Starting from identity means a GetTransform that fails hands back identity rather than
    // uninitialised values.
    Matrix m = Matrix::Identity();
    device.GetTransform(state, &m);
    return m;
}

// Shown once per process with the number 0, as the system always did.
void ReportConversionFailure() {
    EffectRuntime& runtime = GetEffectRuntime();
    if (!runtime.convertMessageShown) {
        runtime.convertMessageShown = true;
        platform::ShowMessage("error converting obj %d", 0);
    }
}

uint32_t WithIndexWidth(uint32_t options, const gfx::Mesh& source) {
    // Only the source's 32-bit-index flag is carried over, so the clone never narrows the indices;
    // the source's other option bits are dropped.
    return options | (source.Options() & gfx::kMesh32Bit);
}

void StoreConversion(int32_t kind, gfx::Mesh mesh, bool withTable, ConvertedMesh& converted) {
    // Drops whatever an earlier conversion left before the new mesh is stored.
    converted.Invalidate();
    // The counts are read before the move on the mesh line, after which `mesh` no longer holds the
    // data.
    converted.faceCount = mesh.FaceCount();
    converted.vertexCount = mesh.VertexCount();
    // Only the toon draw iterates this table; the bump pass passes false and gets an empty one
    // because it draws the whole mesh in one call.
    converted.attributes = withTable ? mesh.AttributeTable() : std::vector<gfx::AttributeRange>{};
    converted.mesh = std::move(mesh);
    converted.kindCode = kind;
    converted.failed = false;
}

// Stages 0 and 1 go back to wrapping in u (the toon pass clamps, the fur
// pass mirrors), so that what is drawn next addresses its textures as usual.
void RestoreAddressing(gfx::Device& device) {
    device.SetTextureStageState(0, StageState::AddressU, gfx::TextureAddress::Wrap);
    device.SetTextureStageState(1, StageState::AddressU, gfx::TextureAddress::Wrap);
}

}  // namespace

EffectRuntime& GetEffectRuntime() {
    // Function-local static, built on first call and shared by every pass for the life of the
    // process.
    static EffectRuntime runtime;
    return runtime;
}

// Each pass owns a fresh inner TexturePass from construction, so Inner() never dereferences null.
VertexShaderPass::VertexShaderPass(int32_t kindCode)
    : ShaderPass(kindCode), m_inner(std::make_unique<TexturePass>()) {}

std::vector<uint8_t> VertexShaderPass::Save() const {
    store::KeyedChunkStore image;
    std::vector<uint8_t> light;
    // The light index is written as a four-byte int32 chunk; the inner pass's image is nested
    // whole under its own key.
    platform::ByteWriter(light).I32(lightIndex);
    image.Set(kLightKey, light);
    image.Set(kInnerKey, m_inner->Save());
    return image.SerializeToVector();
}

// A missing chunk leaves the current value untouched. Example: a 2-byte light chunk makes the
// result false and keeps lightIndex, yet the inner chunk is still loaded.
bool VertexShaderPass::Load(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return false;
    }
    bool ok = true;
    const std::span<const uint8_t> light = store.GetSpan(kLightKey);
    // Null data is taken as an absent key, while present-but-short data counts as an error.
    if (light.data() != nullptr) {
        if (light.size() < 4) {
            ok = false;
        } else {
            lightIndex = platform::ByteReader(light).I32();
        }
    }
    const std::span<const uint8_t> inner = store.GetSpan(kInnerKey);
    if (inner.data() != nullptr && !m_inner->Load(inner)) {
        ok = false;
    }
    return ok;
}

void VertexShaderPass::RemapTextures(std::span<const store::TextureRemap> remaps) {
    m_inner->RemapTextures(remaps);
}

int32_t VertexShaderPass::Init(gfx::Device& device) {
    // Uses the process texture library, whereas applies use the one supplied by their draw
    // context.
    return Initialise(device, store::GetTextureLibrary()) ? 1 : 0;
}

bool VertexShaderPass::Initialise(gfx::Device& device, store::TextureLibrary* textures) {
    // On failure neither the inner pass nor `initialised` is touched, so each later apply calls
    // this again; CreatePrograms then returns at once on its failure flag until the device
    // changes.
    if (!CreatePrograms(device)) {
        return false;
    }
    m_inner->Init(device);
    // Runs after the inner Init, so the stage values it writes come last.
    SetUpInner(textures);
    // Cleared again by OnDeviceLost, which makes the next apply rebuild the programs.
    initialised = 1;
    return true;
}

void VertexShaderPass::ApplyInner(float t, const DrawContext& context) {
    m_inner->ApplyPass(t, context);
    // The inner pass's outcome flags are copied so that callers reading this pass see the same
    // result.
    transparent = m_inner->transparent;
    coloursInUse = m_inner->coloursInUse;
    notReady = m_inner->notReady;
    usesMeshTexture = m_inner->usesMeshTexture;
}

void VertexShaderPass::ApplyShading(const DrawContext& context) {
    gfx::Device& device = *context.device;
    // Both stages use their own coordinate set, clamp in u and point filtering; they differ only
    // in mip filtering (none on stage 0, linear on stage 1).
    for (uint32_t stage = 0; stage < 2; ++stage) {
        device.SetTextureStageState(stage, StageState::TextureTransformFlags,
                                    gfx::TextureTransform::kDisable);
        device.SetTextureStageState(stage, StageState::TexCoordIndex, stage);
        device.SetTextureStageState(stage, StageState::AddressU, gfx::TextureAddress::Clamp);
        device.SetTextureStageState(stage, StageState::MagFilter, gfx::TextureFilter::Point);
        device.SetTextureStageState(stage, StageState::MinFilter, gfx::TextureFilter::Point);
    }
    device.SetTextureStageState(0, StageState::MipFilter, gfx::TextureFilter::None);
    device.SetTextureStageState(1, StageState::MipFilter, gfx::TextureFilter::Linear);

    // Used when lightIndex resolves to no light; it normalises to about (0.707, 0, -0.707).
    Vec3 towards{1.0f, 0.0f, -1.0f};
    if (const gfx::Light* light = context.LightAt(lightIndex)) {
        // Negated because c4 holds the direction towards the light, not the light's travel
        // direction.
        towards = -light->direction;
    }
    SetConstant(device, 4, Vec4(gfx::Normalize(towards), 1.0f));
    SetConstant(device, 9, Vec4(0.0f, 0.5f, 1.0f, -1.0f));
    SetConstant(device, 10, Vec4(gfx::Normalize(context.cameraPosition), 0.0f));
    const Matrix world = GetTransform(device, gfx::TransformState::World);
    const Matrix view = GetTransform(device, gfx::TransformState::View);
    const Matrix projection = GetTransform(device, gfx::TransformState::Projection);
    // With row vectors, world is applied first, then view, then projection.
    SetColumns(device, 0, world * view * projection);
    // A world matrix that cannot be inverted falls back to identity rather than skipping the
    // register.
    SetRows(device, 5, gfx::Inverse(world).value_or(Matrix::Identity()));
    SetColumns(device, 11, world);
}

bool VertexShaderPass::Bind(const PassMesh& mesh, gfx::Device& device) {
    // When this is false every DrawSubset skips drawing.
    if (mesh.converted == nullptr || !mesh.converted->Buffers(device)) {
        return false;
    }
    const gfx::MeshBuffers& buffers = mesh.converted->buffers;
    // Base vertex 0, so the ranges given by DrawAll and the toon loop index the converted buffers
    // directly.
    device.SetIndices(buffers.indices, 0);
    device.SetStreamSource(0, buffers.vertices, buffers.stride);
    return true;
}

void VertexShaderPass::DrawAll(const PassMesh& mesh, gfx::Device& device) {
    // The whole converted mesh is drawn as one triangle list: faceCount triangles over vertices 0
    // to vertexCount − 1.
    device.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, mesh.converted->vertexCount, 0,
                                mesh.converted->faceCount);
}

// Bump mapping ---------------------------------------------------------------

bool BumpMapPass::CreatePrograms(gfx::Device& device) {
    EffectPrograms& programs = ProgramsFor(device);
    // Both handles are needed; if only the point program was made, the call falls through to the
    // failure path.
    if (programs.bumpPoint != 0 && programs.bumpDirectional != 0) {
        return true;
    }
    // The flag short-circuits creation, so a device that refused is not asked again until its
    // serial changes.
    if (!programs.bumpFailed &&
        gfx::Succeeded(device.CreateVertexShader(kBumpDeclaration, gfx::VertexProgram::BumpPoint,
                                                 &programs.bumpPoint)) &&
        gfx::Succeeded(device.CreateVertexShader(
            kBumpDeclaration, gfx::VertexProgram::BumpDirectional, &programs.bumpDirectional))) {
        return true;
    }
    programs.bumpFailed = true;
    EffectRuntime& runtime = GetEffectRuntime();
    // Message flags sit in EffectRuntime, not in the per-device programs, so a later refusal on
    // another device shows nothing.
    if (!runtime.bumpMessageShown) {
        runtime.bumpMessageShown = true;
        platform::ShowMessage("dwBump_pointVertexShader");
        platform::ShowMessage("vs error");
    }
    return false;
}

void BumpMapPass::ApplyPass(float t, const DrawContext& context) {
    // Cleared first so that every early return leaves the draw on the fixed-function path.
    applied = 0;
    if (context.device == nullptr) {
        return;
    }
    gfx::Device& device = *context.device;
    if (!initialised && !Initialise(device, context.Textures())) {
        return;
    }
    const gfx::Light* light = context.LightAt(lightIndex);
    // Returning here also skips ApplyInner, so the inner stages are not applied either.
    if (light == nullptr) {
        return;
    }
    // A point light sends minus its position without normalising; any other type sends its
    // direction negated and normalised; w is 0 in both cases.
    const Vec4 lightVector = light->type == gfx::LightType::Point
                                 ? Vec4(-light->position, 0.0f)
                                 : Vec4(-gfx::Normalize(light->direction), 0.0f);
    ApplyInner(t, context);
    const Matrix world = GetTransform(device, gfx::TransformState::World);
    const Matrix view = GetTransform(device, gfx::TransformState::View);
    const Matrix projection = GetTransform(device, gfx::TransformState::Projection);
    EffectRuntime& runtime = GetEffectRuntime();
    // Advanced by each apply and shared by all bump passes, so three bump objects in a frame add
    // 0.03.
    runtime.bumpPhase += kPhaseStep;

    SetConstant(device, 12, lightVector);
    SetConstant(device, 32, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    SetConstant(device, 33, Vec4(0.5f, 0.5f, 0.5f, 0.5f));
    SetConstant(device, 34, Vec4(10.1f, 10.1f, 10.1f, 10.1f));
    SetColumns(device, 0, world);
    SetColumns(device, 8, world * view * projection);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        device.SetTextureStageState(stage, StageState::TextureTransformFlags,
                                    gfx::TextureTransform::kDisable);
        device.SetTextureStageState(stage, StageState::TexCoordIndex, stage);
    }

    // The texture animation: scaled, scrolled by the shared phase and carried
    // by the world matrix.
    runtime.bumpTexturePhase += kTexturePhaseStep;
    // Texture coordinates are scaled by 0.1, then offset by the phase in u and by 0.5 in v, then
    // carried by world.
    const Matrix animation = Matrix::Scaling(0.1f, 0.1f, 1.0f) *
                             Matrix::Translation(runtime.bumpTexturePhase, 0.5f, 0.0f) * world;
    const Matrix transposed = gfx::Transpose(animation);
    // A count of 2 sends only the first two registers of the transposed matrix, the columns that
    // produce u and v.
    device.SetVertexShaderConstant(15, &transposed.m[0][0], 2);
    applied = 1;
}

bool BumpMapPass::ConvertContainer(const gfx::Mesh& source, ConvertedMesh& converted) {
    std::optional<gfx::Mesh> first =
        source.CloneFvf(WithIndexWidth(gfx::kMeshManaged, source), kBumpSourceFvf);
    std::optional<gfx::Mesh> second =
        source.CloneFvf(WithIndexWidth(gfx::kMeshManaged, source), kBumpFvf);
    // Any failure returns before converted is touched, so an earlier conversion stays in place.
    if (!first || !second || !first->ComputeNormals() || !second->ComputeNormals()) {
        ReportConversionFailure();
        return false;
    }
    // Tangents along u of texture set 0 into set 1, wrapped, no v vector.
    if (!gfx::ComputeTangent(*first, 0, *second, 1, -1, true)) {
        platform::ShowMessage("here");
    }
    StoreConversion(kBumpMapPassKind, std::move(*second), false, converted);
    return true;
}

void BumpMapPass::DrawSubset(const PassMesh& mesh, const DrawContext& context) {
    if (context.device == nullptr) {
        return;
    }
    gfx::Device& device = *context.device;
    if (!Bind(mesh, device)) {
        return;
    }
    if (applied) {
        const gfx::Light* light = context.LightAt(lightIndex);
        const EffectPrograms& programs = ProgramsFor(device);
        // The light is looked up again at draw time, so a light that changes type after the apply
        // still gets the matching program; a missing light selects the directional one.
        device.SetVertexShader(light != nullptr && light->type == gfx::LightType::Point
                                   ? programs.bumpPoint
                                   : programs.bumpDirectional);
    } else {
        // The converted buffers' FVF selects fixed-function processing for an unapplied pass.
        device.SetVertexShader(mesh.converted->buffers.fvf);
    }
    DrawAll(mesh, device);
}

// Toon -----------------------------------------------------------------------

bool ToonPass::CreatePrograms(gfx::Device& device) {
    EffectPrograms& programs = ProgramsFor(device);
    if (programs.toon != 0) {
        return true;
    }
    // Same once-per-device pattern as the bump pass, with a single program.
    if (!programs.toonFailed &&
        gfx::Succeeded(device.CreateVertexShader(kToonDeclaration, gfx::VertexProgram::ToonShade,
                                                 &programs.toon))) {
        return true;
    }
    programs.toonFailed = true;
    EffectRuntime& runtime = GetEffectRuntime();
    if (!runtime.toonMessageShown) {
        runtime.toonMessageShown = true;
        platform::ShowMessage("vs error");
    }
    return false;
}

void ToonPass::SetUpInner(store::TextureLibrary* textures) {
    // Without a library, or when AddTexture returns an id of 0 or less, the stage gets kNoTexture.
    auto textureId = [textures](const char* name) {
        if (textures == nullptr) {
            return store::kNoTexture;
        }
        std::string path = name;
        const int32_t id = textures->AddTexture(path, -1);
        return id > 0 ? id : store::kNoTexture;
    };
    TexturePass& inner = Inner();
    TextureStage& shade = inner.stages[0];
    shade.enabled = 1;
    shade.textureId = textureId(kShadeTexture);
    shade.colorOp = static_cast<int32_t>(gfx::TextureOp::Modulate);
    shade.colorArg1 = static_cast<int32_t>(gfx::TextureArg::kTexture);
    shade.colorArg2 = static_cast<int32_t>(gfx::TextureArg::kTFactor);
    TextureStage& edge = inner.stages[1];
    edge.enabled = 1;
    edge.textureId = textureId(kEdgeTexture);
    edge.colorOp = static_cast<int32_t>(gfx::TextureOp::Modulate);
    edge.colorArg1 = static_cast<int32_t>(gfx::TextureArg::kCurrent);
    edge.colorArg2 = static_cast<int32_t>(gfx::TextureArg::kTexture);
    // Starting at white means per-range colours in DrawSubset are used unmodified until someone
    // changes the factor.
    inner.textureFactor = kWhite;
    // Applied last, so switch values set before Init override the Modulate ops just written.
    ApplySwitches();
}

void ToonPass::ApplySwitches() {
    TexturePass& inner = Inner();
    // Only the ops change; with the args above, SelectArg2 on stage 0 yields the texture factor
    // and SelectArg1 on stage 1 passes Current through.
    inner.stages[0].colorOp =
        static_cast<int32_t>(shading ? gfx::TextureOp::Modulate : gfx::TextureOp::SelectArg2);
    inner.stages[1].colorOp =
        static_cast<int32_t>(silhouettes ? gfx::TextureOp::Modulate : gfx::TextureOp::SelectArg1);
}

void ToonPass::SetShading(bool on) {
    shading = on ? 1 : 0;
    // Before Init only the field changes; SetUpInner applies it later.
    if (initialised) {
        ApplySwitches();
    }
}

void ToonPass::SetSilhouettes(bool on) {
    silhouettes = on ? 1 : 0;
    if (initialised) {
        ApplySwitches();
    }
}

void ToonPass::ApplyPass(float t, const DrawContext& context) {
    applied = 0;
    if (context.device == nullptr) {
        return;
    }
    gfx::Device& device = *context.device;
    if (!initialised && !Initialise(device, context.Textures())) {
        return;
    }
    ApplyInner(t, context);
    ApplyShading(context);
    // c15 is shared with the fur pass's shells; the toon program adds its x
    // to the clip-space y.
    SetConstant(device, 15, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    applied = 1;
}

bool ToonPass::ConvertContainer(const gfx::Mesh& source, ConvertedMesh& converted) {
    std::optional<gfx::Mesh> clone = source.CloneFvf(
        WithIndexWidth(gfx::kMeshVbDynamic | gfx::kMeshIbDynamic, source), kToonFvf);
    if (!clone) {
        ReportConversionFailure();
        return false;
    }
    // Sorting before the table is taken makes each attribute range one contiguous run of faces,
    // drawable in a single call.
    clone->AttributeSort();
    StoreConversion(kToonPassKind, std::move(*clone), true, converted);
    return true;
}

void ToonPass::DrawSubset(const PassMesh& mesh, const DrawContext& context) {
    if (context.device == nullptr) {
        return;
    }
    gfx::Device& device = *context.device;
    if (!Bind(mesh, device)) {
        return;
    }
    if (!applied) {
        device.SetVertexShader(mesh.converted->buffers.fvf);
        DrawAll(mesh, device);
        RestoreAddressing(device);
        return;
    }
    device.SetVertexShader(ProgramsFor(device).toon);
    // This is the single-colour path: the device material's diffuse becomes the texture factor for
    // the whole mesh.
    if (Inner().coloursInUse || !mesh.ownMaterials) {
        gfx::Material material;
        device.GetMaterial(&material);
        device.SetRenderState(RenderState::TextureFactor, platform::PackColour(material.diffuse));
        DrawAll(mesh, device);
        RestoreAddressing(device);
        return;
    }
    const uint32_t factor = Inner().textureFactor;
    const platform::ColourF tint = platform::UnpackColour(factor);
    for (const gfx::AttributeRange& range : mesh.converted->attributes) {
        platform::ColourF colour{1.0f, 1.0f, 1.0f, 1.0f};
        // An attribute id beyond the material list keeps white.
        if (range.attributeId < mesh.materials.size()) {
            colour = mesh.materials[range.attributeId].diffuse;
        }
        // Example: tint (0.5, 1, 1, 1) with diffuse (1, 0.4, 0.2, 1) gives (0.5, 0.4, 0.2, 1).
        if (factor != kWhite) {
            colour = {colour.r * tint.r, colour.g * tint.g, colour.b * tint.b, colour.a * tint.a};
        }
        device.SetRenderState(RenderState::TextureFactor, platform::PackColour(colour));
        // Three indices per triangle, so a range starting at face 10 starts at index 30.
        device.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, range.vertexStart,
                                    range.vertexCount, range.faceStart * 3, range.faceCount);
    }
    RestoreAddressing(device);
}

// Fur and grass --------------------------------------------------------------

bool FurGrassPass::CreatePrograms(gfx::Device& device) {
    EffectPrograms& programs = ProgramsFor(device);
    if (programs.fur != 0) {
        return true;
    }
    if (!programs.furFailed && gfx::Succeeded(device.CreateVertexShader(
                                   kFurDeclaration, gfx::VertexProgram::FurShade, &programs.fur))) {
        return true;
    }
    programs.furFailed = true;
    EffectRuntime& runtime = GetEffectRuntime();
    if (!runtime.furMessageShown) {
        runtime.furMessageShown = true;
        platform::ShowMessage("eeeee");
        platform::ShowMessage("vs FurShader----- error");
    }
    return false;
}

// Unlike the bump pass, no light is required; ApplyShading falls back to its default direction.
void FurGrassPass::ApplyPass(float t, const DrawContext& context) {
    applied = 0;
    if (context.device == nullptr) {
        return;
    }
    if (!initialised && !Initialise(*context.device, context.Textures())) {
        return;
    }
    ApplyInner(t, context);
    ApplyShading(context);
    applied = 1;
}

bool FurGrassPass::ConvertContainer(const gfx::Mesh& source, ConvertedMesh& converted) {
    std::optional<gfx::Mesh> clone =
        source.CloneFvf(WithIndexWidth(gfx::kMeshVbDynamic | gfx::kMeshIbDynamic, source), kFurFvf);
    // Normals are recomputed because the shells are pushed out along them.
    if (!clone || !clone->ComputeNormals()) {
        ReportConversionFailure();
        return false;
    }
    clone->AttributeSort();
    StoreConversion(kFurGrassPassKind, std::move(*clone), true, converted);
    return true;
}

void FurGrassPass::DrawSubset(const PassMesh& mesh, const DrawContext& context) {
    if (context.device == nullptr) {
        return;
    }
    gfx::Device& device = *context.device;
    // These stage and blend states are set before Bind, so they change even when nothing is drawn.
    device.SetTextureStageState(0, StageState::TexCoordIndex, 0u);
    device.SetTextureStageState(0, StageState::AddressU, gfx::TextureAddress::Mirror);
    device.SetTextureStageState(0, StageState::MagFilter, gfx::TextureFilter::Linear);
    device.SetTextureStageState(0, StageState::MinFilter, gfx::TextureFilter::Linear);
    device.SetTextureStageState(0, StageState::MipFilter, gfx::TextureFilter::None);
    device.SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
    device.SetRenderState(RenderState::CullMode, gfx::Cull::Ccw);
    if (Bind(mesh, device)) {
        if (!applied) {
            device.SetVertexShader(mesh.converted->buffers.fvf);
            DrawAll(mesh, device);
        } else {
            // Drawing the base with c15 zero means no offset and unchanged alpha, with depth
            // written so the shells test against it.
            device.SetVertexShader(ProgramsFor(device).fur);
            // The solid base.
            device.SetRenderState(RenderState::AlphaBlendEnable, false);
            device.SetRenderState(RenderState::ZWriteEnable, true);
            SetConstant(device, 15, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
            DrawAll(mesh, device);
            // The shells, blended over it, swaying with the wind.
            device.SetRenderState(RenderState::ZWriteEnable, false);
            device.SetRenderState(RenderState::AlphaBlendEnable, true);
            EffectRuntime& runtime = GetEffectRuntime();
            // Advanced once per DrawSubset call, so an object with several subsets turns the wind
            // faster.
            runtime.furWavePhase += kWavePhaseStep;
            // The vector (0.02, 0, 0) is rotated about z by a quarter of the phase; after 10 calls
            // the phase is 1.0 and the angle 0.25 radians.
            const Vec3 wind = gfx::TransformNormal(Vec3(kWindStrength, 0.0f, 0.0f),
                                                   Matrix::RotationZ(runtime.furWavePhase * 0.25f));
            for (int32_t k = 1; k <= kShells; ++k) {
                // Sway runs from 0 for shell 1 to 14/15 × 0.5 ≈ 0.467 for shell 15.
                const float sway = static_cast<float>(k - 1) / static_cast<float>(kShells) * 0.5f;
                SetConstant(device, 30, Vec4(wind * sway, 0.0f));
                // x is the shell offset, 0.004 for k = 1 up to 0.06 for k = 15; y is the alpha,
                // 0.9 − k × 0.0533, from about 0.847 down to 0.1.
                SetConstant(
                    device, 15,
                    Vec4(static_cast<float>(k) * kShellOffset,
                         kShellAlphaTop - static_cast<float>(k) * kShellAlphaStep, 0.0f, 0.0f));
                DrawAll(mesh, device);
            }
            // Zeroed so that later fur draws do not start with the last shell's texture-coordinate
            // offset.
            SetConstant(device, 30, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    // Blending is switched off on every path, including when Bind failed; cull mode and blend
    // factors stay as set above.
    device.SetRenderState(RenderState::AlphaBlendEnable, false);
    RestoreAddressing(device);
}

}  // namespace fx
