#pragma once
// gfx::Device: the only way the engine draws. The calls, their arguments and
// their meaning are those of a Direct3D 8 device (IDirect3DDevice8) under the
// project's names; enumeration values are Direct3D 8's. Every call returns an
// HResult (negative = failure). Implementations: GlDevice (OpenGL 3.3 core),
// RecordingDevice (no GPU; records calls for tests).

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "gfx/device/DeviceTypes.h"
#include "gfx/device/Resources.h"
#include "gfx/device/VertexProgram.h"

namespace gfx {

enum class StateBlockType : uint32_t { All = 1, PixelState = 2, VertexState = 3 };

class Device {
public:
    virtual ~Device() = default;

    // Different for every device the process makes and never reused, so
    // what is kept for one device (vertex programs, say) is not taken for a
    // later device that happens to sit at the same address.
    uint64_t Serial() const { return m_serial; }

    // Capabilities; a W-buffer is never reported, so callers fall back to Z.
    virtual HResult GetDeviceCaps(Caps* caps) const = 0;
    virtual HResult GetPresentParameters(PresentParameters* params) const = 0;
    // kOk while the device can draw; kErrDeviceLost / kErrDeviceNotReset otherwise.
    virtual HResult TestCooperativeLevel() = 0;
    // Rebuilds the back buffer with new parameters; all state returns to its defaults.
    virtual HResult Reset(const PresentParameters& params) = 0;

    virtual HResult BeginScene() = 0;
    virtual HResult EndScene() = 0;
    virtual HResult Present() = 0;
    // rects may be null (count 0): the whole viewport is cleared.
    virtual HResult Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z,
                          uint32_t stencil) = 0;

    virtual HResult SetRenderState(RenderState state, uint32_t value) = 0;
    virtual HResult GetRenderState(RenderState state, uint32_t* value) const = 0;
    virtual HResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value) = 0;
    virtual HResult GetTextureStageState(uint32_t stage, StageState state,
                                         uint32_t* value) const = 0;
    virtual HResult SetTransform(TransformState state, const Matrix& matrix) = 0;
    virtual HResult GetTransform(TransformState state, Matrix* matrix) const = 0;
    // Current = matrix × current.
    virtual HResult MultiplyTransform(TransformState state, const Matrix& matrix) = 0;
    virtual HResult SetMaterial(const Material& material) = 0;
    virtual HResult GetMaterial(Material* material) const = 0;
    virtual HResult SetLight(uint32_t index, const Light& light) = 0;
    virtual HResult GetLight(uint32_t index, Light* light) const = 0;
    // Enabling a light that was never set gives it the default light: white,
    // directional, shining along +z.
    virtual HResult LightEnable(uint32_t index, bool enable) = 0;
    virtual HResult GetLightEnable(uint32_t index, bool* enabled) const = 0;
    // plane (a, b, c, d) in world space keeps points with a·x + b·y + c·z + d >= 0.
    virtual HResult SetClipPlane(uint32_t index, const float plane[4]) = 0;
    virtual HResult GetClipPlane(uint32_t index, float plane[4]) const = 0;
    virtual HResult SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) = 0;
    virtual HResult GetTexture(uint32_t stage, std::shared_ptr<Texture>* texture) const = 0;
    virtual HResult SetViewport(const Viewport& viewport) = 0;
    virtual HResult GetViewport(Viewport* viewport) const = 0;

    virtual HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                       std::shared_ptr<VertexBuffer>* buffer) = 0;
    virtual HResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                      std::shared_ptr<IndexBuffer>* buffer) = 0;
    // levels 0: the full mip chain. Usage::kRenderTarget makes a target for SetRenderTarget.
    virtual HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  Format format, Pool pool, std::shared_ptr<Texture>* texture) = 0;
    // A cube render target (Usage::kRenderTarget) is drawn into one face at a
    // time through its faces' surfaces (Texture::GetCubeMapSurface).
    virtual HResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                      Pool pool, std::shared_ptr<Texture>* texture) = 0;
    // A depth-stencil surface for SetRenderTarget(target, depth); format is a
    // depth format (D16, D24S8, D32, ...).
    virtual HResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                              std::shared_ptr<Surface>* surface) = 0;

    // Only stream 0 exists.
    virtual HResult SetStreamSource(uint32_t stream, std::shared_ptr<VertexBuffer> buffer,
                                    uint32_t stride) = 0;
    virtual HResult SetIndices(std::shared_ptr<IndexBuffer> buffer, uint32_t baseVertexIndex) = 0;
    // An FVF code (even) for fixed-function vertex processing, or a handle
    // (odd) that CreateVertexShader returned.
    virtual HResult SetVertexShader(uint32_t fvfOrHandle) = 0;
    virtual HResult GetVertexShader(uint32_t* fvfOrHandle) const = 0;
    // A vertex shader: the program, fed by stream-0 vertices laid out as the
    // declaration says. Fails when the declaration is empty, names a register
    // twice or one above v15, or leaves out an input the program reads.
    virtual HResult CreateVertexShader(const std::vector<VertexElement>& declaration,
                                       VertexProgram program, uint32_t* handle) = 0;
    // The handle is never given out again. Deleting the current shader leaves
    // draws failing until another vertex shader is set.
    virtual HResult DeleteVertexShader(uint32_t handle) = 0;
    // Sets count registers from c[reg] on, four floats each (c0..c95).
    virtual HResult SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;
    virtual HResult GetVertexShaderConstant(uint32_t reg, void* data, uint32_t count) const = 0;

    virtual HResult DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                  uint32_t primitiveCount) = 0;
    // Indices are relative to the base vertex index given to SetIndices.
    virtual HResult DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t startIndex,
                                         uint32_t primitiveCount) = 0;
    // Immediate draws from caller memory; afterwards stream 0 and the indices are unset.
    virtual HResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                    const void* vertices, uint32_t stride) = 0;
    virtual HResult DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex,
                                           uint32_t numVertices, uint32_t primitiveCount,
                                           const void* indices, Format indexFormat,
                                           const void* vertices, uint32_t stride) = 0;

    // Render targets. Drawing into a texture keeps Direct3D's orientation: the
    // top row of the target is texture row 0 (v = 0), and clockwise stays the
    // front. Setting a target resets the viewport to cover it.
    //
    // Level 0 of a 2D texture created with Usage::kRenderTarget, or null for
    // the back buffer, with an automatic depth buffer: the device's own when
    // the sizes match, otherwise one of the target's size kept with the texture.
    virtual HResult SetRenderTarget(std::shared_ptr<Texture> target) = 0;
    // Direct3D 8's form: target is a surface of a render-target texture (a
    // level of a 2D one or a face of a cube one) or the back buffer's surface,
    // null to keep the current target; depth is a depth-stencil surface at
    // least as large as the target (the device's own one from
    // GetDepthStencilSurface included), or null for none.
    virtual HResult SetRenderTarget(std::shared_ptr<Surface> target,
                                    std::shared_ptr<Surface> depth) = 0;
    // The texture holding the current target (a cube one for a face), null for
    // the back buffer.
    virtual HResult GetRenderTarget(std::shared_ptr<Texture>* target) const = 0;
    // The current target's surface (the back buffer's surface included).
    virtual HResult GetRenderTarget(std::shared_ptr<Surface>* target) const = 0;
    // The current depth-stencil surface, null when there is none.
    virtual HResult GetDepthStencilSurface(std::shared_ptr<Surface>* depth) const = 0;

    // State blocks: tokens are never 0. Blocks of all states and of the vertex
    // states include the vertex shader and its constants.
    virtual HResult BeginStateBlock() = 0;
    virtual HResult EndStateBlock(uint32_t* token) = 0;
    virtual HResult CreateStateBlock(StateBlockType type, uint32_t* token) = 0;
    virtual HResult ApplyStateBlock(uint32_t token) = 0;
    virtual HResult CaptureStateBlock(uint32_t token) = 0;
    virtual HResult DeleteStateBlock(uint32_t token) = 0;

    // Enumerated and boolean values without casts at the call site.
    template <typename V>
    requires(std::is_enum_v<V> || std::is_same_v<V, bool>) HResult
        SetRenderState(RenderState state, V value) {
        return SetRenderState(state, static_cast<uint32_t>(value));
    }
    template <typename V>
    requires(std::is_enum_v<V> || std::is_same_v<V, bool>) HResult
        SetTextureStageState(uint32_t stage, StageState state, V value) {
        return SetTextureStageState(stage, state, static_cast<uint32_t>(value));
    }
    HResult SetRenderStateF(RenderState state, float value) {
        return SetRenderState(state, FloatBits(value));
    }

protected:
    Device();

private:
    uint64_t m_serial;
};

}  // namespace gfx
