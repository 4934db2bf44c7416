/*
 * Pairs a call log with DeviceBase's state tracking. Tests drive a RecordingDevice like any Device
 * and then inspect Calls, CallsOf or Log, using ClearCalls to start a fresh log without losing the
 * device state.
 */
#pragma once
// A Device without a GPU: every call is recorded with its arguments (in call
// order) and the state is kept as any device keeps it, so engine code can be
// checked for the exact device calls it makes. Queries (Get*) are not recorded.

#include <optional>
#include <string>
#include <vector>

#include "gfx/device/DeviceBase.h"

namespace gfx {

// Has one kind per recorded entry point; the two SetRenderTarget overloads share one kind. A new
// enumerator needs a case in CallKindName, or its log text starts with "?".
enum class CallKind {
    Reset,
    BeginScene,
    EndScene,
    Present,
    Clear,
    SetRenderState,
    SetTextureStageState,
    SetTransform,
    MultiplyTransform,
    SetMaterial,
    SetLight,
    LightEnable,
    SetClipPlane,
    SetTexture,
    SetViewport,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateTexture,
    CreateCubeTexture,
    SetStreamSource,
    SetIndices,
    SetVertexShader,
    DrawPrimitive,
    DrawIndexedPrimitive,
    DrawPrimitiveUP,
    DrawIndexedPrimitiveUP,
    SetRenderTarget,
    BeginStateBlock,
    EndStateBlock,
    CreateStateBlock,
    ApplyStateBlock,
    CaptureStateBlock,
    DeleteStateBlock,
    CreateDepthStencilSurface,
    CreateVertexShader,
    DeleteVertexShader,
    SetVertexShaderConstant,
};

const char* CallKindName(CallKind kind);

// The constructor is not explicit, so a braced {kind, {args}} converts straight into a DeviceCall
// where Record expects one.
struct DeviceCall {
    DeviceCall(CallKind k, std::vector<uint32_t> a = {}) : kind(k), args(std::move(a)) {}

    CallKind kind;
    std::vector<uint32_t> args;  // integers as passed; floats as their bits
    // Only SetTransform and MultiplyTransform fill matrix, only SetMaterial fills material, and
    // only SetLight fills light; every other kind leaves them empty.
    std::optional<Matrix> matrix;
    std::optional<Material> material;
    std::optional<Light> light;
    // Holds no ownership, so the address is good only for identity comparison; the object may be
    // destroyed while the record remains.
    const void* resource = nullptr;          // identity of the texture, buffer or surface passed
    const void* depth = nullptr;             // SetRenderTarget's depth surface
    std::vector<VertexElement> declaration;  // CreateVertexShader's
    // Holds the value the recorded call returned, which Record sets.
    HResult result = kOk;

    // "SetRenderState(27, 1)": the kind and the integer arguments, resources
    // as "res", a depth surface as "depth".
    std::string ToString() const;
};

// The using-declarations bring back the base's other SetRenderState and SetTextureStageState
// overloads, which the overrides below would otherwise hide.
class RecordingDevice : public DeviceBase {
public:
    using Device::SetRenderState;
    using Device::SetTextureStageState;

    explicit RecordingDevice(const PresentParameters& params = PresentParameters{});

    // Element references taken from this vector can be invalidated when a later call is appended.
    const std::vector<DeviceCall>& Calls() const { return m_calls; }
    // Returns copies, which stay valid when more calls are recorded or the log is cleared.
    std::vector<DeviceCall> CallsOf(CallKind kind) const;
    // ToString of every call, in order.
    std::vector<std::string> Log() const;
    // Empties only the log; scene flag, render state and resources stay as they are.
    void ClearCalls() { m_calls.clear(); }

    HResult GetDeviceCaps(Caps* caps) const override;
    HResult Reset(const PresentParameters& params) override;
    HResult BeginScene() override;
    HResult EndScene() override;
    HResult Present() override;
    HResult Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z,
                  uint32_t stencil) override;

    HResult SetRenderState(RenderState state, uint32_t value) override;
    HResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    HResult SetTransform(TransformState state, const Matrix& matrix) override;
    HResult MultiplyTransform(TransformState state, const Matrix& matrix) override;
    HResult SetMaterial(const Material& material) override;
    HResult SetLight(uint32_t index, const Light& light) override;
    HResult LightEnable(uint32_t index, bool enable) override;
    HResult SetClipPlane(uint32_t index, const float plane[4]) override;
    HResult SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) override;
    HResult SetViewport(const Viewport& viewport) override;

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
    // Recorded as (program, handle or 0), with the declaration.
    HResult CreateVertexShader(const std::vector<VertexElement>& declaration, VertexProgram program,
                               uint32_t* handle) override;
    HResult DeleteVertexShader(uint32_t handle) override;
    // Recorded as (register, count, then the bits of every float).
    HResult SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override;

    HResult DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                          uint32_t primitiveCount) override;
    HResult DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    HResult DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                   uint32_t primitiveCount, const void* indices, Format indexFormat,
                                   const void* vertices, uint32_t stride) override;
    HResult SetRenderTarget(std::shared_ptr<Texture> target) override;
    HResult SetRenderTarget(std::shared_ptr<Surface> target,
                            std::shared_ptr<Surface> depth) override;

    HResult BeginStateBlock() override;
    HResult EndStateBlock(uint32_t* token) override;
    HResult CreateStateBlock(StateBlockType type, uint32_t* token) override;
    HResult ApplyStateBlock(uint32_t token) override;
    HResult CaptureStateBlock(uint32_t token) override;
    HResult DeleteStateBlock(uint32_t token) override;

private:
    // Private, so entries only come from the overrides' own calls.
    HResult Record(DeviceCall call, HResult result);

    std::vector<DeviceCall> m_calls;
};

}  // namespace gfx
