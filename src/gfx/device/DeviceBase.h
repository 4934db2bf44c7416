#pragma once
// The part of a Device that every implementation shares: argument checks, the
// remembered state (DeviceState), state blocks and resource creation. What a
// call changes is noted in dirty bits that a drawing implementation consumes.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "gfx/device/Device.h"
#include "gfx/device/DeviceState.h"

namespace gfx {

class DeviceBase : public Device {
public:
    using Device::SetRenderState;
    using Device::SetTextureStageState;

    // Largest texture edge and buffer length accepted.
    static constexpr uint32_t kMaxTextureSize = 8192;
    static constexpr uint32_t kMaxBufferBytes = 256u << 20;
    static constexpr uint32_t kMaxPrimitiveCount = 0xfffff;

    explicit DeviceBase(const PresentParameters& params);
    ~DeviceBase() override;

    HResult GetPresentParameters(PresentParameters* params) const override;
    HResult TestCooperativeLevel() override { return kOk; }

    HResult SetRenderState(RenderState state, uint32_t value) override;
    HResult GetRenderState(RenderState state, uint32_t* value) const override;
    HResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    HResult GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) const override;
    HResult SetTransform(TransformState state, const Matrix& matrix) override;
    HResult GetTransform(TransformState state, Matrix* matrix) const override;
    HResult MultiplyTransform(TransformState state, const Matrix& matrix) override;
    HResult SetMaterial(const Material& material) override;
    HResult GetMaterial(Material* material) const override;
    HResult SetLight(uint32_t index, const Light& light) override;
    HResult GetLight(uint32_t index, Light* light) const override;
    HResult LightEnable(uint32_t index, bool enable) override;
    HResult GetLightEnable(uint32_t index, bool* enabled) const override;
    HResult SetClipPlane(uint32_t index, const float plane[4]) override;
    HResult GetClipPlane(uint32_t index, float plane[4]) const override;
    HResult SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) override;
    HResult GetTexture(uint32_t stage, std::shared_ptr<Texture>* texture) const override;
    HResult SetViewport(const Viewport& viewport) override;
    HResult GetViewport(Viewport* viewport) const override;

    HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                               std::shared_ptr<VertexBuffer>* buffer) override;
    HResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                              std::shared_ptr<IndexBuffer>* buffer) override;
    HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          Format format, Pool pool, std::shared_ptr<Texture>* texture) override;
    HResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                              Pool pool, std::shared_ptr<Texture>* texture) override;
    HResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                      std::shared_ptr<Surface>* surface) override;

    HResult SetStreamSource(uint32_t stream, std::shared_ptr<VertexBuffer> buffer,
                            uint32_t stride) override;
    HResult SetIndices(std::shared_ptr<IndexBuffer> buffer, uint32_t baseVertexIndex) override;
    HResult SetVertexShader(uint32_t fvfOrHandle) override;
    HResult GetVertexShader(uint32_t* fvfOrHandle) const override;
    HResult CreateVertexShader(const std::vector<VertexElement>& declaration, VertexProgram program,
                               uint32_t* handle) override;
    HResult DeleteVertexShader(uint32_t handle) override;
    HResult SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
    HResult GetVertexShaderConstant(uint32_t reg, void* data, uint32_t count) const override;

    HResult SetRenderTarget(std::shared_ptr<Texture> target) override;
    HResult SetRenderTarget(std::shared_ptr<Surface> target,
                            std::shared_ptr<Surface> depth) override;
    HResult GetRenderTarget(std::shared_ptr<Texture>* target) const override;
    HResult GetRenderTarget(std::shared_ptr<Surface>* target) const override;
    HResult GetDepthStencilSurface(std::shared_ptr<Surface>* depth) const override;

    HResult BeginStateBlock() override;
    HResult EndStateBlock(uint32_t* token) override;
    HResult CreateStateBlock(StateBlockType type, uint32_t* token) override;
    HResult ApplyStateBlock(uint32_t token) override;
    HResult CaptureStateBlock(uint32_t token) override;
    HResult DeleteStateBlock(uint32_t token) override;

    const DeviceState& State() const { return m_state; }

protected:
    enum Dirty : uint32_t {
        kDirtyRenderStates = 1u << 0,
        kDirtyStageStates = 1u << 1,
        kDirtyWorld = 1u << 2,
        kDirtyView = 1u << 3,
        kDirtyProjection = 1u << 4,
        kDirtyTextureTransforms = 1u << 5,
        kDirtyMaterial = 1u << 6,
        kDirtyLights = 1u << 7,
        kDirtyClipPlanes = 1u << 8,
        kDirtyTextures = 1u << 9,
        kDirtyViewport = 1u << 10,
        kDirtyStream = 1u << 11,
        kDirtyIndices = 1u << 12,
        kDirtyVertexShader = 1u << 13,
        kDirtyRenderTarget = 1u << 14,
        kDirtyVsConstants = 1u << 15,
        kDirtyAll = 0xffffffffu,
    };

    // Factories for the resources of this kind of device.
    virtual std::shared_ptr<VertexBuffer> NewVertexBuffer(uint32_t length, uint32_t usage,
                                                          uint32_t fvf, Pool pool);
    virtual std::shared_ptr<IndexBuffer> NewIndexBuffer(uint32_t length, uint32_t usage,
                                                        Format format, Pool pool);
    virtual std::shared_ptr<Texture> NewTexture(Texture::Kind kind, uint32_t width, uint32_t height,
                                                uint32_t levels, uint32_t usage, Format format,
                                                Pool pool);
    virtual std::shared_ptr<Surface> NewDepthSurface(uint32_t width, uint32_t height,
                                                     Format format);
    // Whether this device can sample or render the format.
    virtual bool SupportsTextureFormat(Format format, uint32_t usage) const;

    struct VertexShaderObject {
        std::vector<VertexElement> declaration;
        VertexProgram program = VertexProgram::BumpPoint;
        uint32_t stride = 0;  // bytes of one vertex as declared
    };
    // The shader a handle names, or null.
    const VertexShaderObject* VertexShaderAt(uint32_t handle) const;
    // Bytes of one vertex the current FVF or vertex shader reads; 0 when the
    // current value names nothing that can draw.
    uint32_t CurrentVertexStride() const;
    // Whether the surface is this device's back buffer or depth buffer, or
    // not one of those kinds at all.
    bool IsOwnDeviceSurface(const Surface& surface) const;

    // Back to Direct3D's initial state for a target of the current size.
    void ResetState();
    // Checks shared by every draw call.
    HResult CheckDraw(PrimitiveType type, uint32_t primitiveCount) const;

    DeviceState m_state;
    PresentParameters m_params;
    // Made afresh by ResetState: surfaces of an earlier back buffer are refused.
    std::shared_ptr<Surface> m_backBuffer;
    std::shared_ptr<Surface> m_autoDepth;  // null without an automatic depth buffer
    std::shared_ptr<Surface> m_target;     // never null: m_backBuffer or a texture level
    std::shared_ptr<Surface> m_depth;      // null: no depth buffer
    uint32_t m_dirty = kDirtyAll;
    // Constant registers [low, high) changed since a drawing implementation
    // last took them (TakeVsConstantRange).
    uint32_t m_vsDirtyLow = 0;
    uint32_t m_vsDirtyHigh = kVertexShaderConstants;
    bool m_inScene = false;

private:
    struct StateBlock;

    LightSlot* LightAt(uint32_t index, bool grow);
    void SetTargets(std::shared_ptr<Surface> target, std::shared_ptr<Surface> depth);
    void Capture(StateBlock& block) const;
    void CaptureAll(StateBlock& block, StateBlockType type) const;

    std::unique_ptr<StateBlock> m_recording;
    std::map<uint32_t, std::unique_ptr<StateBlock>> m_blocks;
    uint32_t m_nextToken = 1;
    std::map<uint32_t, VertexShaderObject> m_vertexShaders;
    uint32_t m_nextVertexShader = 1;
};

}  // namespace gfx
