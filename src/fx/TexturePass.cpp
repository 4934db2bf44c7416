/*
 * Applies a fixed-function render pass to a device and stores it as a keyed chunk image. ApplyPass
 * walks the applied stages. It stops early with notReady set when a camera texture is not yet
 * rendered; otherwise it hands each enabled stage to ApplyStage for texture binding and stage
 * states. It then evaluates the colours and the animated texture factor and sets the cull, blend,
 * depth, fill, lighting and alpha-test states. Save writes the main, colour, factor-track, filter
 * and enabled-stage chunks, and Load reads them back, falling back to defaults for missing chunks
 * and failing on short ones; RemapTextures rewrites stage texture ids once per stage between
 * loads.
 */
#include "fx/TexturePass.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "platform/ByteIo.h"
#include "store/KeyedChunkStore.h"

namespace fx {
namespace {

using gfx::RenderState;
using gfx::StageState;

// The integer part of a float, limited to what a render state can carry.
uint32_t TruncateToState(float value) {
    // Written as a negated comparison so that NaN, zero and negatives all return 0 before reaching
    // the cast.
    if (!(value > 0.0f)) {
        return 0;
    }
    // The float literal rounds to 2^32, so anything at or above it is clamped instead of cast out
    // of range; for example 5e9 gives 4294967295.
    if (value >= 4294967295.0f) {
        return std::numeric_limits<uint32_t>::max();
    }
    // Truncates toward zero: 127.9 gives 127.
    return static_cast<uint32_t>(value);
}

// Keeps the bit pattern for device calls, so -1 becomes 0xFFFFFFFF.
uint32_t U(int32_t v) {
    return static_cast<uint32_t>(v);
}

// Reads the ten int32 fields in record order. The caller has checked that the blob holds at least
// kRecordSize bytes, and any bytes beyond that are ignored.
TextureStage ReadStage(std::span<const uint8_t> blob) {
    platform::ByteReader in(blob);
    TextureStage s;
    s.enabled = in.I32();
    s.reserved0 = in.I32();
    s.textureId = in.I32();
    s.reserved1 = in.I32();
    s.colorOp = in.I32();
    s.alphaOp = in.I32();
    s.colorArg1 = in.I32();
    s.colorArg2 = in.I32();
    s.alphaArg1 = in.I32();
    s.alphaArg2 = in.I32();
    return s;
}

// Writes the same ten fields in the order ReadStage expects: ten 4-byte values give the 40-byte
// record.
std::vector<uint8_t> WriteStage(const TextureStage& s) {
    std::vector<uint8_t> blob;
    blob.reserve(TextureStage::kRecordSize);
    platform::ByteWriter out(blob);
    out.I32(s.enabled);
    out.I32(s.reserved0);
    out.I32(s.textureId);
    out.I32(s.reserved1);
    out.I32(s.colorOp);
    out.I32(s.alphaOp);
    out.I32(s.colorArg1);
    out.I32(s.colorArg2);
    out.I32(s.alphaArg1);
    out.I32(s.alphaArg2);
    return blob;
}

}  // namespace

// Both conditions must match exactly: variant 3 at width 1024 gives false, as does any variant
// outside 0 to 5.
bool UsesOwnFilters(int32_t sceneVariant, uint32_t fullScreenWidth) {
    switch (sceneVariant) {
        case 0:
        case 1:
        case 2:
        case 4:
            return fullScreenWidth == 1024;
        case 3:
        case 5:
            return fullScreenWidth == 1280;
        default:
            return false;
    }
}

// The track holds four-component values, matching the RGBA keys that SetTextureFactor writes and
// ApplyPass samples.
TexturePass::TexturePass()
    : ShaderPass(kTexturePassKind), m_textureFactorTrack(anim::ValueType::Vec4) {}

// Only marks the pass initialised. ApplyPass calls it lazily on first use and does not inspect the
// returned 1.
int32_t TexturePass::Init(gfx::Device& /*device*/) {
    m_initialised = true;
    return 1;
}

void TexturePass::ApplyStage(int32_t i, const DrawContext& context,
                             store::TextureLibrary* textures) {
    gfx::Device& device = *context.device;
    const uint32_t stage = static_cast<uint32_t>(i);
    const TextureStage& s = stages[static_cast<size_t>(i)];
    // The mesh texture id leaves the stage's bound texture as it is and only raises
    // usesMeshTexture. Any other id is looked up and bound, and without a library an empty texture
    // is bound.
    if (s.textureId == store::kMeshTextureId) {
        usesMeshTexture = 1;
    } else {
        std::shared_ptr<gfx::Texture> texture;
        if (textures != nullptr) {
            texture = textures->GetTexture(s.textureId);
            textures->MarkUsed(s.textureId);
        }
        device.SetTexture(stage, std::move(texture));
        // Each call overwrites usesMeshTexture, so after ApplyPass it reflects the last stage
        // applied.
        usesMeshTexture = 0;
    }
    // Op and argument values go to the device unchecked, as their bit patterns.
    device.SetTextureStageState(stage, StageState::ColorOp, U(s.colorOp));
    device.SetTextureStageState(stage, StageState::ColorArg1, U(s.colorArg1));
    device.SetTextureStageState(stage, StageState::ColorArg2, U(s.colorArg2));
    device.SetTextureStageState(stage, StageState::AlphaOp, U(s.alphaOp));
    device.SetTextureStageState(stage, StageState::AlphaArg1, U(s.alphaArg1));
    device.SetTextureStageState(stage, StageState::AlphaArg2, U(s.alphaArg2));
    // For example, variant 0 at width 1024 uses the pass's own mag, min and mip filters, while the
    // same variant at 1280 gets linear filtering with no mip filter.
    if (UsesOwnFilters(context.sceneVariant, context.fullScreenWidth)) {
        device.SetTextureStageState(stage, StageState::MagFilter, U(magFilter));
        device.SetTextureStageState(stage, StageState::MinFilter, U(minFilter));
        device.SetTextureStageState(stage, StageState::MipFilter, U(mipFilter));
    } else {
        device.SetTextureStageState(stage, StageState::MagFilter, gfx::TextureFilter::Linear);
        device.SetTextureStageState(stage, StageState::MinFilter, gfx::TextureFilter::Linear);
        device.SetTextureStageState(stage, StageState::MipFilter, gfx::TextureFilter::None);
    }
    // The bias is a float, so FloatBits supplies its value for the integer state slot.
    device.SetTextureStageState(stage, StageState::MipMapLodBias, gfx::FloatBits(mipLodBias));
}

void TexturePass::ApplyPass(float t, const DrawContext& context) {
    // Debug builds stop on a null device; other builds skip the pass.
    assert(context.device != nullptr);
    if (context.device == nullptr) {
        return;
    }
    gfx::Device& device = *context.device;
    if (!m_initialised) {
        Init(device);
    }
    store::TextureLibrary* textures = context.Textures();

    // Cleared on every call and set only when a camera texture blocks the pass.
    notReady = 0;
    // Only the first kAppliedStageCount stages reach the device; later stages are left untouched.
    for (int32_t i = 0; i < kAppliedStageCount; ++i) {
        const TextureStage& s = stages[static_cast<size_t>(i)];
        // A disabled stage has its texture unbound and both ops disabled, so a state set for that
        // stage earlier does not carry into this pass.
        if (!s.enabled) {
            device.SetTexture(static_cast<uint32_t>(i), nullptr);
            device.SetTextureStageState(static_cast<uint32_t>(i), StageState::ColorOp,
                                        gfx::TextureOp::Disable);
            device.SetTextureStageState(static_cast<uint32_t>(i), StageState::AlphaOp,
                                        gfx::TextureOp::Disable);
            continue;
        }
        // Returning here leaves later stages, colours and render states unset for this call, and
        // notReady records why. Without a library the readiness check is skipped and the stage
        // applies as usual.
        if (store::IsCameraTextureId(s.textureId) && textures != nullptr &&
            !textures->RenderTextureReady(s.textureId)) {
            notReady = 1;
            return;
        }
        ApplyStage(i, context, textures);
    }

    // Rebuilt on each call: a translucent diffuse colour or alpha blending sets it, and noSort can
    // clear it again further down.
    transparent = 0;
    if (colours.use) {
        colours.Evaluate(t, context.keysPerSecond);
        device.SetMaterial(colours.deviceMaterial);
        // For example, a diffuse alpha of 0.5 marks the pass transparent, which also turns alpha
        // blending on below.
        if (colours.deviceMaterial.diffuse.a < 1.0f) {
            transparent = 1;
        }
        coloursInUse = 1;
    } else {
        coloursInUse = 0;
    }

    // The track is sampled only when t changes. Load and SetTextureFactor reset m_lastTime to -1
    // so that the next call resamples, and when Sample reports no value the current textureFactor
    // stays.
    if (t != m_lastTime) {
        m_lastTime = t;
        // t is scaled into key units: at t = 2 and 30 keys per second, the track is sampled at key
        // 60.
        if (m_textureFactorTrack.Sample(t * context.keysPerSecond)) {
            const auto& v = m_textureFactorTrack.Value();
            textureFactor = platform::PackColour(v[0], v[1], v[2], v[3]);
        }
    }
    // Sent on every call, whether or not it was resampled.
    device.SetRenderState(RenderState::TextureFactor, textureFactor);

    // The out-of-range value is written back to the field, so the stored cullMode changes too; for
    // example 0 becomes 3.
    if (cullMode < 1 || cullMode > 3) {
        cullMode = 3;
    }
    uint32_t cull = U(cullMode);
    // Mirroring swaps the two winding modes 2 and 3 and leaves mode 1 alone: cullMode 2 on a
    // mirrored context sends 3.
    if (context.mirrored && cull != 1) {
        cull = cull == 2 ? 3 : 2;
    }
    device.SetRenderState(RenderState::CullMode, cull);

    // Fog and lighting are only switched off here, never on; when the flags are unset, the device
    // keeps its current setting.
    if (fogOff) {
        device.SetRenderState(RenderState::FogEnable, false);
    }
    // Either the stored flag or a translucent colour turns blending on, and both cases mark the
    // pass transparent.
    if (alphaBlend || transparent) {
        device.SetRenderState(RenderState::AlphaBlendEnable, true);
        device.SetRenderState(RenderState::SrcBlend, U(srcBlend));
        device.SetRenderState(RenderState::DestBlend, U(destBlend));
        transparent = 1;
    } else {
        device.SetRenderState(RenderState::AlphaBlendEnable, false);
    }
    device.SetRenderState(RenderState::ZWriteEnable, U(zWrite));
    device.SetRenderState(RenderState::ZFunc, U(zFunc));
    device.SetRenderState(RenderState::FillMode, U(fillMode));
    if (!useLights) {
        device.SetRenderState(RenderState::Lighting, false);
    }
    // Runs after blending is set up, so blending stays on but the pass no longer counts as
    // transparent above scene level 1.
    if (noSort && context.sceneLevel > 1) {
        transparent = 0;
    }
    if (alphaTest) {
        // For example, an alphaRef of 127.6 sends 127, and a negative ref sends 0.
        device.SetRenderState(RenderState::AlphaRef, TruncateToState(alphaRef));
        device.SetRenderState(RenderState::AlphaTestEnable, true);
        device.SetRenderState(RenderState::AlphaFunc, U(alphaFunc));
    } else {
        device.SetRenderState(RenderState::AlphaTestEnable, false);
    }
}

// Packs the colour for immediate use. With a frame, it also keys the track there and forces
// ApplyPass to resample, and that sample may then replace the packed value.
void TexturePass::SetTextureFactor(const platform::ColourF& colour, RecordFrame frame) {
    textureFactor = platform::PackColour(colour);
    if (frame) {
        const float values[4] = {colour.r, colour.g, colour.b, colour.a};
        m_textureFactorTrack.SetValueKey(*frame, values);
        m_lastTime = -1.0f;
    }
}

// Other selectors are ignored.
void TexturePass::SetPackedColour(int32_t selector, uint32_t argb, RecordFrame frame) {
    if (selector == 1) {
        SetTextureFactor(platform::UnpackColour(argb), frame);
    }
}

// Only enabled stages get a chunk, so a disabled stage loads back cleared. The main chunk stores
// the currently packed textureFactor, not the track.
std::vector<uint8_t> TexturePass::Save() const {
    store::KeyedChunkStore image;

    std::vector<uint8_t> main;
    main.reserve(kMainSize);
    platform::ByteWriter out(main);
    out.I32(enabled);
    out.I32(alphaBlend);
    out.I32(srcBlend);
    out.I32(destBlend);
    out.U32(textureFactor);
    // Eleven 4-byte fields plus these bytes make kMainSize: 44 + 104 = 148.
    out.Zeros(kReservedBytes);
    out.I32(fillMode);
    out.I32(cullMode);
    out.I32(zWrite);
    out.I32(zTest);
    out.I32(useLights);
    out.I32(fogOff);
    image.Set(kMainKey, main);

    image.Set(kColoursKey, colours.Save());
    image.Set(kTextureFactorKey, m_textureFactorTrack.Save().SerializeToVector());

    // Nine 4-byte fields give kFiltersSize, 36 bytes.
    std::vector<uint8_t> filters;
    filters.reserve(kFiltersSize);
    platform::ByteWriter f(filters);
    f.I32(minFilter);
    f.I32(magFilter);
    f.I32(mipFilter);
    f.F32(mipLodBias);
    f.I32(zFunc);
    f.I32(alphaFunc);
    f.F32(alphaRef);
    f.I32(alphaTest);
    f.I32(noSort);
    image.Set(kFiltersKey, filters);

    // All kStageCount stages are saved, including those ApplyPass never applies.
    for (int32_t i = 0; i < kStageCount; ++i) {
        const TextureStage& s = stages[static_cast<size_t>(i)];
        if (s.enabled) {
            image.Set(kFirstStageKey + i, WriteStage(s));
        }
    }
    return image.SerializeToVector();
}

// Returns false at once, with the pass unchanged, if the store itself fails to parse. Otherwise it
// reads what it can and returns false if any chunk was short or failed.
bool TexturePass::Load(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return false;
    }
    bool ok = true;
    // Remap marks are cleared so that the loaded ids can be remapped again, and m_lastTime is
    // reset so the next ApplyPass resamples the loaded track.
    m_stageRemapped = {};
    m_lastTime = -1.0f;

    const std::span<const uint8_t> main = store.GetSpan(kMainKey);
    // A missing main chunk keeps the current values; a short one keeps them too but fails the
    // load.
    if (main.data() != nullptr) {
        if (main.size() < kMainSize) {
            ok = false;
        } else {
            platform::ByteReader in(main);
            enabled = in.I32();
            alphaBlend = in.I32();
            srcBlend = in.I32();
            destBlend = in.I32();
            textureFactor = in.U32();
            // Skips the reserved block without using it.
            in.Bytes(kReservedBytes);
            fillMode = in.I32();
            cullMode = in.I32();
            zWrite = in.I32();
            zTest = in.I32();
            useLights = in.I32();
            fogOff = in.I32();
        }
    }

    const std::span<const uint8_t> filters = store.GetSpan(kFiltersKey);
    if (filters.data() != nullptr && filters.size() >= kFiltersSize) {
        platform::ByteReader in(filters);
        minFilter = in.I32();
        magFilter = in.I32();
        mipFilter = in.I32();
        mipLodBias = in.F32();
        zFunc = in.I32();
        alphaFunc = in.I32();
        alphaRef = in.F32();
        alphaTest = in.I32();
        noSort = in.I32();
    } else {
        // A short filters chunk fails the load, while a missing one is accepted; both fall back to
        // the defaults.
        if (filters.data() != nullptr) {
            ok = false;
        }
        // A freshly constructed pass supplies the defaults, so they follow the header's member
        // initialisers.
        const TexturePass defaults;
        minFilter = defaults.minFilter;
        magFilter = defaults.magFilter;
        mipFilter = defaults.mipFilter;
        mipLodBias = defaults.mipLodBias;
        alphaFunc = defaults.alphaFunc;
        alphaRef = defaults.alphaRef;
        alphaTest = defaults.alphaTest;
        noSort = defaults.noSort;
        // zFunc is derived from zTest, which the main chunk has already loaded, so main must be
        // read before filters.
        zFunc = zTest ? static_cast<int32_t>(gfx::Cmp::LessEqual)
                      : static_cast<int32_t>(gfx::Cmp::Always);
    }

    const std::span<const uint8_t> colourImage = store.GetSpan(kColoursKey);
    // A missing colour or track chunk leaves that member as it was; a chunk that fails to load
    // fails the whole load.
    if (colourImage.data() != nullptr && !colours.Load(colourImage)) {
        ok = false;
    }
    const std::span<const uint8_t> factorTrack = store.GetSpan(kTextureFactorKey);
    if (factorTrack.data() != nullptr && !LoadChannel(m_textureFactorTrack, factorTrack)) {
        ok = false;
    }

    for (int32_t i = 0; i < kStageCount; ++i) {
        const std::span<const uint8_t> blob = store.GetSpan(kFirstStageKey + i);
        TextureStage& s = stages[static_cast<size_t>(i)];
        // Every stage is overwritten, so no stage from before the load survives. For example, an
        // image with only stage 0 enabled loads stages 1 to 3 cleared.
        if (blob.data() != nullptr && blob.size() >= TextureStage::kRecordSize) {
            s = ReadStage(blob);
        } else {
            if (blob.data() != nullptr) {
                ok = false;
            }
            s = TextureStage::Cleared();
        }
    }
    return ok;
}

// Each stage takes the first matching remap only and is then marked, so later calls skip it until
// the next Load. With remaps 5→7 and 7→9, a stage using 5 ends at 7.
void TexturePass::RemapTextures(std::span<const store::TextureRemap> remaps) {
    for (int32_t i = 0; i < kStageCount; ++i) {
        if (m_stageRemapped[static_cast<size_t>(i)]) {
            continue;
        }
        TextureStage& s = stages[static_cast<size_t>(i)];
        for (const store::TextureRemap& remap : remaps) {
            if (remap.oldId == s.textureId) {
                s.textureId = remap.newId;
                m_stageRemapped[static_cast<size_t>(i)] = true;
                break;
            }
        }
    }
}

}  // namespace fx
