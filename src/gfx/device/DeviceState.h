#pragma once
// Everything a device remembers between calls, with Direct3D 8's initial
// values. Shared by every Device implementation, so that Get* answers the same
// everywhere.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/device/DeviceTypes.h"
#include "gfx/device/Resources.h"

namespace gfx {

struct LightSlot {
    Light light;
    bool enabled = false;
};

struct DeviceState {
    // Lights may be set at any index below this (Direct3D allowed any).
    static constexpr uint32_t kMaxLightIndex = 256;
    static constexpr uint32_t kMaxClipPlanes = 6;

    std::array<uint32_t, kRenderStateCount> renderStates{};
    std::array<std::array<uint32_t, kStageStateCount>, kMaxStages> stageStates{};
    Matrix world = Matrix::Identity();
    Matrix view = Matrix::Identity();
    Matrix projection = Matrix::Identity();
    std::array<Matrix, kMaxStages> textureTransforms{};
    Material material;
    std::vector<LightSlot> lights;  // grows to the highest index set or enabled
    std::array<std::array<float, 4>, kMaxClipPlanes> clipPlanes{};
    std::array<std::shared_ptr<Texture>, kMaxStages> textures;
    Viewport viewport;
    std::shared_ptr<VertexBuffer> streamSource;
    uint32_t streamStride = 0;
    std::shared_ptr<IndexBuffer> indices;
    uint32_t baseVertexIndex = 0;
    uint32_t vertexShader = 0;  // an FVF code, or a vertex shader handle (odd)
    std::array<std::array<float, 4>, kVertexShaderConstants> vsConstants{};

    // Direct3D 8's initial state; zEnable follows whether a depth buffer exists.
    void Reset(bool zEnable, uint32_t targetWidth, uint32_t targetHeight);

    uint32_t Rs(RenderState s) const { return renderStates[static_cast<uint32_t>(s)]; }
    uint32_t Tss(uint32_t stage, StageState s) const {
        return stageStates[stage][static_cast<uint32_t>(s)];
    }
    const Matrix& Transform(TransformState t) const;
    Matrix* MutableTransform(TransformState t);
};

// True for the render-state numbers Direct3D 8 defines.
bool IsKnownRenderState(uint32_t state);
bool IsKnownStageState(uint32_t state);

}  // namespace gfx
