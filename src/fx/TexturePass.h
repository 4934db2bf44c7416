#pragma once
// The fixed-function pass ("Texture Shader", kind 101): colours, texture
// factor, four texture stages (only stages 0 and 1 are applied), blending,
// alpha test, depth, culling, fill mode, filters, lighting and fog switches.
//
// Stored image (a plain keyed chunk store):
//   key 0   148 bytes: int32 enabled, alphaBlend, srcBlend, destBlend,
//           textureFactor (ARGB), 104 reserved bytes (written as 0, ignored),
//           fillMode, cullMode, zWrite, zTest, useLights, fogOff
//   key 1   the ColourSet image
//   key 2   the texture-factor channel (saved AnimChannel, RGBA keys)
//   key 3   36 bytes: minFilter, magFilter, mipFilter, mipLodBias (float),
//           zFunc, alphaFunc, alphaRef (float), alphaTest, noSort. Without it
//           these take their defaults and zFunc is LESSEQUAL when zTest is
//           set, else ALWAYS.
//   key 10 + i, i < 4   the 40-byte stage record of stage i, only for enabled
//           stages; a stage without one loads as all zero (disabled).
//
// Stage record (40 bytes): int32 enabled, reserved, textureId, reserved,
// colorOp, alphaOp, colorArg1, colorArg2, alphaArg1, alphaArg2.

#include <array>
#include <cstdint>

#include "anim/AnimChannel.h"
#include "fx/ColourSet.h"
#include "fx/ShaderPass.h"

namespace fx {

inline constexpr int32_t kStageCount = 4;
// Stages 2 and 3 are stored and edited but never applied.
inline constexpr int32_t kAppliedStageCount = 2;

struct TextureStage {
    static constexpr uint32_t kRecordSize = 40;

    int32_t enabled = 0;
    int32_t reserved0 = 0;
    int32_t textureId = 0;  // texture id space of the texture library; 2099 the mesh's own
    int32_t reserved1 = 0;
    int32_t colorOp = 4;  // D3DTEXTUREOP, MODULATE
    int32_t alphaOp = 4;
    int32_t colorArg1 = 2;  // D3DTA: TEXTURE; bit 4 is the editor's "Invert"
    int32_t colorArg2 = 1;  // CURRENT
    int32_t alphaArg1 = 2;
    int32_t alphaArg2 = 1;

    static TextureStage Cleared() {
        TextureStage s;
        s.colorOp = s.alphaOp = s.colorArg1 = s.colorArg2 = s.alphaArg1 = s.alphaArg2 = 0;
        return s;
    }
    bool operator==(const TextureStage&) const = default;
};

class TexturePass : public ShaderPass {
public:
    static constexpr int32_t kMainKey = 0;
    static constexpr int32_t kColoursKey = 1;
    static constexpr int32_t kTextureFactorKey = 2;
    static constexpr int32_t kFiltersKey = 3;
    static constexpr int32_t kFirstStageKey = 10;
    static constexpr uint32_t kMainSize = 148;
    static constexpr uint32_t kReservedBytes = 104;
    static constexpr uint32_t kFiltersSize = 36;

    TexturePass();

    int32_t Init(gfx::Device& device) override;
    const char* Name() const override { return "Texture Shader"; }
    void ApplyPass(float t, const DrawContext& context) override;
    std::vector<uint8_t> Save() const override;
    bool Load(std::span<const uint8_t> image) override;
    // Each stage is renumbered at most once between two loads.
    void RemapTextures(std::span<const store::TextureRemap> remaps) override;

    // Editor setters; a key is also written at frame when given.
    void SetTextureFactor(const platform::ColourF& colour, RecordFrame frame = {});
    // The colour picker's form: selector 1 is the texture factor.
    void SetPackedColour(int32_t selector, uint32_t argb, RecordFrame frame = {});

    anim::AnimChannel& TextureFactorTrack() { return m_textureFactorTrack; }
    const anim::AnimChannel& TextureFactorTrack() const { return m_textureFactorTrack; }
    bool Initialised() const { return m_initialised; }
    bool StageRemapped(int32_t stage) const { return m_stageRemapped[static_cast<size_t>(stage)]; }

    std::array<TextureStage, kStageCount> stages{};
    int32_t minFilter = 2;  // D3DTEXTUREFILTERTYPE: LINEAR
    int32_t magFilter = 2;
    int32_t mipFilter = 0;  // NONE
    float mipLodBias = 0.0f;
    ColourSet colours;
    int32_t alphaBlend = 0;
    int32_t srcBlend = 5;   // D3DBLEND: SRCALPHA
    int32_t destBlend = 2;  // ONE
    int32_t alphaFunc = 7;  // D3DCMPFUNC: GREATEREQUAL
    float alphaRef = 1.0f;
    int32_t alphaTest = 0;
    int32_t noSort = 0;  // "Don't sort transp. objects"
    uint32_t textureFactor = 0;
    int32_t fillMode = 3;  // SOLID
    int32_t cullMode = 3;  // CCW
    int32_t zWrite = 1;
    int32_t zTest = 1;
    int32_t zFunc = 4;  // LESSEQUAL
    int32_t useLights = 1;
    int32_t fogOff = 0;

private:
    void ApplyStage(int32_t i, const DrawContext& context, store::TextureLibrary* textures);

    bool m_initialised = false;
    float m_lastTime = -1.0f;
    std::array<bool, kStageCount> m_stageRemapped{};
    anim::AnimChannel m_textureFactorTrack;
};

// Whether passes use their own filters: variants 0, 1, 2 and 4 at a
// full-screen width of 1024, variants 3 and 5 at 1280; otherwise LINEAR,
// LINEAR, NONE.
bool UsesOwnFilters(int32_t sceneVariant, uint32_t fullScreenWidth);

}  // namespace fx
