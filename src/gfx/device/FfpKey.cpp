/*
 * Reduces the device state to an FfpKey by copying only what changes the generated shader text,
 * and by zeroing or marking as unused whatever the chosen operations and vertex layout make
 * irrelevant. BuildFfpKey starts from a default key and fills the vertex-format, lighting, fog,
 * shading, alpha-test and clip fields. It then walks the texture stages in order until the first
 * colour operation outside the known range. UsedArgs, EffectiveOp and SourceFor do the per-stage
 * and per-material reductions. Hash runs FNV-1a over the raw bytes, matching the memcmp equality,
 * so fields left at their defaults must be byte-equal in every key.
 */
#include "gfx/device/FfpKey.h"

#include "gfx/mesh/Fvf.h"

namespace gfx {

size_t FfpKey::Hash() const {
    // FNV-1a over the bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(this);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof(*this); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

namespace {

// Which of arg0, arg1, arg2 an operation reads.
void UsedArgs(uint32_t op, bool used[3]) {
    // Arguments left false are stored as kUnused, so two states that differ only in an argument
    // the operation ignores build equal keys. Only MultiplyAdd and Lerp read arg0.
    used[0] = used[1] = used[2] = false;
    switch (static_cast<TextureOp>(op)) {
        case TextureOp::SelectArg1:
            used[1] = true;
            break;
        case TextureOp::SelectArg2:
            used[2] = true;
            break;
        case TextureOp::MultiplyAdd:
        case TextureOp::Lerp:
            used[0] = used[1] = used[2] = true;
            break;
        default:
            used[1] = used[2] = true;
            break;
    }
}

bool KnownOp(uint32_t op) {
    // Anything outside 2..26, such as 0, 1 or a garbage value, counts as unknown. As a colour
    // operation it ends the stage chain; as an alpha operation it becomes a pass-through.
    return op >= 2 && op <= 26;
}

// Operations with no fixed-function meaning here (bump mapping and
// premodulation need a following stage's help) pass the current colour on.
uint32_t EffectiveOp(uint32_t op) {
    switch (static_cast<TextureOp>(op)) {
        case TextureOp::Premodulate:
        case TextureOp::BumpEnvMap:
        case TextureOp::BumpEnvMapLuminance:
            return ToU32(TextureOp::SelectArg1);
        default:
            return op;
    }
}

// 0 means the material colour. Vertex colour 1 or 2 is chosen only when COLORVERTEX is on and the
// vertex carries that colour. For example, Color2 requested with no specular in the format falls
// back to 0, so the shader never names a missing attribute.
uint8_t SourceFor(uint32_t source, bool colorVertex, bool hasDiffuse, bool hasSpecular) {
    if (!colorVertex) {
        return 0;
    }
    if (source == ToU32(MaterialSource::Color1) && hasDiffuse) {
        return 1;
    }
    if (source == ToU32(MaterialSource::Color2) && hasSpecular) {
        return 2;
    }
    return 0;
}

}  // namespace

FfpKey BuildFfpKey(const DeviceState& state, const FfpTextureKinds& textures,
                   uint8_t vertexProgram) {
    FfpKey key;
    key.vertexProgram = vertexProgram;
    const bool program = vertexProgram != 0;
    // A vertex program bypasses the FVF, so the layout comes from a default FvfLayout rather than
    // from the current FVF code.
    const FvfLayout layout = program ? FvfLayout{} : FvfLayout::From(state.vertexShader);
    key.transformed = layout.transformed ? 1 : 0;
    key.hasNormal = layout.normal >= 0 ? 1 : 0;
    key.hasDiffuse = layout.diffuse >= 0 ? 1 : 0;
    key.hasSpecular = layout.specular >= 0 ? 1 : 0;

    key.specular = state.Rs(RenderState::SpecularEnable) != 0 ? 1 : 0;
    // Lighting is built only for untransformed fixed-function vertices. At most eight enabled
    // lights are recorded, in slot order, matching lightTypes; any further enabled slots are
    // ignored.
    if (state.Rs(RenderState::Lighting) != 0 && !layout.transformed && !program) {
        key.lighting = 1;
        for (const LightSlot& slot : state.lights) {
            if (slot.enabled && key.lightCount < 8) {
                key.lightTypes[key.lightCount++] = static_cast<uint8_t>(slot.light.type);
            }
        }
        key.localViewer = state.Rs(RenderState::LocalViewer) != 0 ? 1 : 0;
        key.normalizeNormals = state.Rs(RenderState::NormalizeNormals) != 0 ? 1 : 0;
        const bool colorVertex = state.Rs(RenderState::ColorVertex) != 0;
        const bool d = key.hasDiffuse != 0;
        const bool s = key.hasSpecular != 0;
        key.diffuseSource =
            SourceFor(state.Rs(RenderState::DiffuseMaterialSource), colorVertex, d, s);
        key.specularSource =
            SourceFor(state.Rs(RenderState::SpecularMaterialSource), colorVertex, d, s);
        key.ambientSource =
            SourceFor(state.Rs(RenderState::AmbientMaterialSource), colorVertex, d, s);
        key.emissiveSource =
            SourceFor(state.Rs(RenderState::EmissiveMaterialSource), colorVertex, d, s);
        // With no lights, the viewer and normalisation flags feed no light term. Without
        // SPECULARENABLE the specular material is never emitted. Zeroing these lets such states
        // share one program.
        if (key.lightCount == 0) {
            key.localViewer = key.normalizeNormals = 0;
            key.specularSource = 0;
        }
        if (!key.specular) {
            key.specularSource = 0;
        }
    }

    if (state.Rs(RenderState::FogEnable) != 0) {
        const uint32_t table = state.Rs(RenderState::FogTableMode);
        const uint32_t vertex = state.Rs(RenderState::FogVertexMode);
        // Table fog in 1..3 wins over vertex fog. When neither mode is in range, fog stays 0 even
        // with FOGENABLE set.
        if (table >= 1 && table <= 3) {
            key.fog = 2;
            key.fogFormula = static_cast<uint8_t>(table);
            // Without w in the projection the depth buffer value is the fog depth.
            key.fogFromZ = (layout.transformed || state.projection.m[2][3] == 0.0f) ? 1 : 0;
        } else if (vertex >= 1 && vertex <= 3) {
            key.fog = 1;
            key.fogFormula = static_cast<uint8_t>(vertex);
            // Range fog needs the eye-space position, which only the fixed-function path for
            // untransformed vertices computes.
            key.rangeFog =
                state.Rs(RenderState::RangeFogEnable) != 0 && !layout.transformed && !program;
        }
    }

    key.flatShade = state.Rs(RenderState::ShadeMode) == ToU32(Shade::Flat) ? 1 : 0;
    if (state.Rs(RenderState::AlphaTestEnable) != 0) {
        const uint32_t func = state.Rs(RenderState::AlphaFunc);
        // Only compare functions 1..7 are kept. Other values leave alphaFunc at 0, which the
        // fragment shader treats as no alpha test.
        if (func >= 1 && func <= 7) {
            key.alphaFunc = static_cast<uint8_t>(func);
        }
    }
    // With clipping off nothing is clipped, user planes included.
    if (!layout.transformed && state.Rs(RenderState::Clipping) != 0) {
        key.clipPlanes = static_cast<uint8_t>(state.Rs(RenderState::ClipPlaneEnable) & 0x3f);
    }

    for (uint32_t s = 0; s < kMaxStages; ++s) {
        const uint32_t colorOp = state.Tss(s, StageState::ColorOp);
        if (!KnownOp(colorOp)) {
            break;  // DISABLE (or nonsense) ends the chain
        }
        FfpStageKey& st = key.stages[s];
        // This is set before anything else, so a stage counts even when it samples nothing. Later
        // stages keep their defaults once the loop stops.
        key.stageCount = static_cast<uint8_t>(s + 1);
        const uint32_t colorOpEff = EffectiveOp(colorOp);
        uint32_t alphaOp = state.Tss(s, StageState::AlphaOp);
        // A disabled alpha operation under an enabled colour one passes alpha on.
        const bool alphaPass = !KnownOp(alphaOp) || EffectiveOp(alphaOp) != alphaOp;
        st.colorOp = static_cast<uint8_t>(colorOpEff);
        st.alphaOp = static_cast<uint8_t>(alphaPass ? ToU32(TextureOp::SelectArg1) : alphaOp);

        const uint32_t colorArgs[3] = {state.Tss(s, StageState::ColorArg0),
                                       state.Tss(s, StageState::ColorArg1),
                                       state.Tss(s, StageState::ColorArg2)};
        const uint32_t alphaArgs[3] = {state.Tss(s, StageState::AlphaArg0),
                                       state.Tss(s, StageState::AlphaArg1),
                                       state.Tss(s, StageState::AlphaArg2)};
        bool used[3];
        UsedArgs(st.colorOp, used);
        for (int i = 0; i < 3; ++i) {
            st.colorArg[i] =
                used[i] ? static_cast<uint8_t>(colorArgs[i] & 0x3f) : FfpStageKey::kUnused;
        }
        // A substituted colour operation becomes SelectArg1 of the current colour, whatever arg1
        // held.
        if (colorOpEff != colorOp) {
            st.colorArg[1] = TextureArg::kCurrent;
        }
        if (st.colorOp == ToU32(TextureOp::DotProduct3)) {
            // The dot product is written to alpha as well; the alpha operation is moot.
            st.alphaOp = ToU32(TextureOp::SelectArg1);
            st.alphaArg[0] = st.alphaArg[2] = FfpStageKey::kUnused;
            st.alphaArg[1] = TextureArg::kCurrent;
        } else {
            UsedArgs(st.alphaOp, used);
            for (int i = 0; i < 3; ++i) {
                // Replicating alpha into alpha changes nothing: only COMPLEMENT is kept.
                st.alphaArg[i] =
                    used[i] ? static_cast<uint8_t>(alphaArgs[i] & 0x1f) : FfpStageKey::kUnused;
            }
            if (alphaPass) {
                st.alphaArg[1] = TextureArg::kCurrent;
            }
            // With no texture bound, selecting the texture's alpha keeps the
            // incoming alpha (the vertex alpha at stage 0), as Direct3D does;
            // the texture's colour still reads as white.
            const int selected = st.alphaOp == ToU32(TextureOp::SelectArg1)   ? 1
                                 : st.alphaOp == ToU32(TextureOp::SelectArg2) ? 2
                                                                              : 0;
            // The rewrite swaps only the select bits for the current register, so any modifier
            // bits on the argument survive.
            if (selected != 0 && textures.kind[s] == 0 &&
                (st.alphaArg[selected] & TextureArg::kSelectMask) == TextureArg::kTexture) {
                st.alphaArg[selected] = static_cast<uint8_t>(
                    (st.alphaArg[selected] & ~TextureArg::kSelectMask) | TextureArg::kCurrent);
            }
        }
        bool readsTexture = false;
        for (int i = 0; i < 3; ++i) {
            for (uint8_t arg : {st.colorArg[i], st.alphaArg[i]}) {
                if (arg != FfpStageKey::kUnused &&
                    (arg & TextureArg::kSelectMask) == TextureArg::kTexture) {
                    readsTexture = true;
                }
            }
        }
        // The texture-alpha blend operations read tex.a in the fragment shader without naming the
        // texture as an argument, so they also make the stage sample.
        if (st.colorOp == ToU32(TextureOp::BlendTextureAlpha) ||
            st.colorOp == ToU32(TextureOp::BlendTextureAlphaPm) ||
            st.alphaOp == ToU32(TextureOp::BlendTextureAlpha) ||
            st.alphaOp == ToU32(TextureOp::BlendTextureAlphaPm)) {
            readsTexture = true;
        }
        st.resultTemp = state.Tss(s, StageState::ResultArg) == TextureArg::kTemp ? 1 : 0;

        // Coordinate fields are filled only for a stage that both reads and has a texture. A stage
        // that reads white keeps them at zero, and its textureKind of 0 is what SamplesStage in
        // the generator tests.
        if (readsTexture && textures.kind[s] != 0) {
            st.textureKind = textures.kind[s];
            const uint32_t index = state.Tss(s, StageState::TexCoordIndex);
            // Bits 16 and 17 choose generation. Example: TexCoordIndex 0x10001 gives texGen 1 and
            // leaves texSet and texSetSize at 0, since a generated coordinate reads no set.
            st.texGen = static_cast<uint8_t>((index >> 16) & 3);
            if (layout.transformed || program) {
                st.texGen = 0;
            }
            if (program) {
                st.texSet = static_cast<uint8_t>(index & 7);
                st.texSetSize = 4;
            } else if (st.texGen == 0) {
                st.texSet = static_cast<uint8_t>(index & 7);
                // A set beyond those the format carries gets size 0, which the vertex shader turns
                // into (0, 0, 0, 1).
                st.texSetSize = st.texSet < layout.texSets
                                    ? static_cast<uint8_t>(layout.texSize[st.texSet])
                                    : 0;
            }
            const uint32_t flags = state.Tss(s, StageState::TextureTransformFlags);
            // The low three bits hold the component count. Counts outside 1..4, and any count for
            // transformed vertices, leave the stage without a texture matrix or projection.
            if (!layout.transformed && (flags & 7) >= 1 && (flags & 7) <= 4) {
                st.transformCount = static_cast<uint8_t>(flags & 7);
                st.projected = (flags & TextureTransform::kProjected) != 0 ? 1 : 0;
                // A program's coordinates take no matrix; the count only
                // names the component a projected lookup divides by.
                if (program && st.projected == 0) {
                    st.transformCount = 0;
                }
            }
        }
    }
    return key;
}

}  // namespace gfx
