/*
 * Sets a DeviceState back to its initial values, maps a transform state number to the matrix field
 * that holds it, and tells which render-state and stage-state numbers are known. Reset first
 * zeroes the whole state and then writes only the values that are not zero, so any state it does
 * not name reads 0. Transform and MutableTransform share one switch, so const and mutable lookups
 * always find the same field. The two IsKnown functions accept only numbers below
 * kRenderStateCount and kStageStateCount, so an accepted number is always a valid index into the
 * state arrays.
 */
#include "gfx/device/DeviceState.h"

namespace gfx {

namespace {

constexpr uint32_t kTrue = 1;
constexpr uint32_t kFalseValue = 0;

}  // namespace

void DeviceState::Reset(bool zEnable, uint32_t targetWidth, uint32_t targetHeight) {
    // Zeroing first means every state number, including ones with no RenderState name, starts at
    // 0; only the non-zero defaults and ZEnable need a set call below.
    renderStates.fill(0);
    // Indexes by the enum's own number, so renderStates[7] is ZEnable; the highest name,
    // NormalOrder at 173, fits the 174 entries.
    auto set = [this](RenderState s, uint32_t v) { renderStates[static_cast<uint32_t>(s)] = v; };
    set(RenderState::ZEnable, zEnable ? kTrue : kFalseValue);
    set(RenderState::FillMode, ToU32(Fill::Solid));
    set(RenderState::ShadeMode, ToU32(Shade::Gouraud));
    set(RenderState::ZWriteEnable, kTrue);
    set(RenderState::LastPixel, kTrue);
    set(RenderState::SrcBlend, ToU32(Blend::One));
    set(RenderState::DestBlend, ToU32(Blend::Zero));
    set(RenderState::CullMode, ToU32(Cull::Ccw));
    set(RenderState::ZFunc, ToU32(Cmp::LessEqual));
    set(RenderState::AlphaFunc, ToU32(Cmp::Always));
    set(RenderState::FogStart, FloatBits(0.0f));
    set(RenderState::FogEnd, FloatBits(1.0f));
    set(RenderState::FogDensity, FloatBits(1.0f));
    set(RenderState::StencilFail, ToU32(StencilOp::Keep));
    set(RenderState::StencilZFail, ToU32(StencilOp::Keep));
    set(RenderState::StencilPass, ToU32(StencilOp::Keep));
    set(RenderState::StencilFunc, ToU32(Cmp::Always));
    set(RenderState::StencilMask, 0xffffffffu);
    set(RenderState::StencilWriteMask, 0xffffffffu);
    set(RenderState::TextureFactor, 0xffffffffu);
    set(RenderState::Clipping, kTrue);
    set(RenderState::Lighting, kTrue);
    set(RenderState::ColorVertex, kTrue);
    set(RenderState::LocalViewer, kTrue);
    set(RenderState::DiffuseMaterialSource, ToU32(MaterialSource::Color1));
    set(RenderState::SpecularMaterialSource, ToU32(MaterialSource::Color2));
    set(RenderState::AmbientMaterialSource, ToU32(MaterialSource::Material));
    set(RenderState::EmissiveMaterialSource, ToU32(MaterialSource::Material));
    set(RenderState::PointSize, FloatBits(1.0f));
    set(RenderState::PointSizeMin, FloatBits(0.0f));
    set(RenderState::PointScaleA, FloatBits(1.0f));
    set(RenderState::MultisampleAntialias, kTrue);
    set(RenderState::MultisampleMask, 0xffffffffu);
    set(RenderState::PatchSegments, FloatBits(1.0f));
    set(RenderState::PointSizeMax, FloatBits(64.0f));
    set(RenderState::ColorWriteEnable, 0xfu);
    set(RenderState::BlendOp, ToU32(BlendOp::Add));
    set(RenderState::PositionOrder, 3);  // cubic
    set(RenderState::NormalOrder, 1);    // linear

    // Every stage gets the same arguments; only the ops differ between stage 0 and the rest.
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
        auto& s = stageStates[stage];
        s.fill(0);
        auto tss = [&s](StageState which, uint32_t v) { s[static_cast<uint32_t>(which)] = v; };
        // Only stage 0 draws by default: it modulates texture by the current colour and takes
        // alpha from the texture, while stages 1 to 7 are disabled.
        tss(StageState::ColorOp, ToU32(stage == 0 ? TextureOp::Modulate : TextureOp::Disable));
        tss(StageState::AlphaOp, ToU32(stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable));
        tss(StageState::ColorArg1, TextureArg::kTexture);
        tss(StageState::ColorArg2, TextureArg::kCurrent);
        tss(StageState::AlphaArg1, TextureArg::kTexture);
        tss(StageState::AlphaArg2, TextureArg::kCurrent);
        // The high word stays 0 (kPassThru), so stage 2 reads texture coordinate set 2 as given.
        tss(StageState::TexCoordIndex, stage);
        tss(StageState::AddressU, ToU32(TextureAddress::Wrap));
        tss(StageState::AddressV, ToU32(TextureAddress::Wrap));
        tss(StageState::AddressW, ToU32(TextureAddress::Wrap));
        tss(StageState::MagFilter, ToU32(TextureFilter::Point));
        tss(StageState::MinFilter, ToU32(TextureFilter::Point));
        tss(StageState::MipFilter, ToU32(TextureFilter::None));
        tss(StageState::MaxAnisotropy, 1);
        tss(StageState::TextureTransformFlags, TextureTransform::kDisable);
        tss(StageState::ColorArg0, TextureArg::kCurrent);
        tss(StageState::AlphaArg0, TextureArg::kCurrent);
        tss(StageState::ResultArg, TextureArg::kCurrent);
    }

    world = view = projection = Matrix::Identity();
    textureTransforms.fill(Matrix::Identity());
    material = Material{};
    // Emptied rather than reset slot by slot; the vector grows again as lights are set or enabled.
    lights.clear();
    for (auto& plane : clipPlanes) {
        plane = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    for (auto& texture : textures) {
        texture.reset();
    }
    // Covers the whole target: a 640 by 480 target gives {0, 0, 640, 480, 0.0, 1.0}.
    viewport = Viewport{0, 0, targetWidth, targetHeight, 0.0f, 1.0f};
    streamSource.reset();
    streamStride = 0;
    indices.reset();
    baseVertexIndex = 0;
    // 0 is even, so it is read as an FVF code, not as a vertex shader handle.
    vertexShader = 0;
    for (auto& c : vsConstants) {
        c = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

const Matrix& DeviceState::Transform(TransformState t) const {
    // Reuses the mutable lookup so both functions map each state to the same field.
    return *const_cast<DeviceState*>(this)->MutableTransform(t);
}

Matrix* DeviceState::MutableTransform(TransformState t) {
    const uint32_t v = static_cast<uint32_t>(t);
    switch (t) {
        case TransformState::World:
            return &world;
        case TransformState::View:
            return &view;
        case TransformState::Projection:
            return &projection;
        default:
            // Texture transforms are numbered 16 to 23: Texture3 is 19 and maps to
            // textureTransforms[3]. Any other number gives null.
            if (v >= 16 && v < 16 + kMaxStages) {
                return &textureTransforms[v - 16];
            }
            return nullptr;
    }
}

// Accepts each value RenderState names, plus 129 to 134 between Wrap0 and Wrap7; gaps such as 138,
// 144, 149, 150 and 169 are refused.
bool IsKnownRenderState(uint32_t state) {
    switch (state) {
        case 7:
        case 8:
        case 9:
        case 10:
        case 14:
        case 15:
        case 16:
        case 19:
        case 20:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38:
        case 40:
        case 47:
        case 48:
        case 52:
        case 53:
        case 54:
        case 55:
        case 56:
        case 57:
        case 58:
        case 59:
        case 60:
        case 136:
        case 137:
        case 139:
        case 140:
        case 141:
        case 142:
        case 143:
        case 145:
        case 146:
        case 147:
        case 148:
        case 151:
        case 152:
        case 153:
        case 154:
        case 155:
        case 156:
        case 157:
        case 158:
        case 159:
        case 160:
        case 161:
        case 162:
        case 163:
        case 164:
        case 165:
        case 166:
        case 167:
        case 168:
        case 170:
        case 171:
        case 172:
        case 173:
            return true;
        default:
            // Wrap1 to Wrap6 have no enumerators, so the whole WRAP range is checked here instead
            // of by case.
            return state >= 128 && state <= 135;  // WRAP0 to WRAP7
    }
}

bool IsKnownStageState(uint32_t state) {
    // Accepts 1 to 28 except 12, which matches every StageState value; 0 and 12 have no name.
    return state >= 1 && state < kStageStateCount && state != 12;
}

}  // namespace gfx
