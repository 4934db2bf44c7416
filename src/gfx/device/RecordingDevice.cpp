/*
 * Implements a device that records its calls. Each override forwards to DeviceBase so that state
 * and validation behave as on any device, then packs its arguments into a DeviceCall and appends
 * it through Record, which also returns the base result. Create calls run the base first, so they
 * can record the new resource's address and a returned handle or token. Draw calls are validated
 * only by CheckDraw. The UP draws also unbind stream 0 and the indices through DeviceBase without
 * recording that.
 */
#include "gfx/device/RecordingDevice.h"

#include <cstdio>
#include <cstring>

namespace gfx {

// Gives the enumerator's own spelling for each CallKind; a value outside the enum falls out of the
// switch and reads "?".
const char* CallKindName(CallKind kind) {
    switch (kind) {
        case CallKind::Reset:
            return "Reset";
        case CallKind::BeginScene:
            return "BeginScene";
        case CallKind::EndScene:
            return "EndScene";
        case CallKind::Present:
            return "Present";
        case CallKind::Clear:
            return "Clear";
        case CallKind::SetRenderState:
            return "SetRenderState";
        case CallKind::SetTextureStageState:
            return "SetTextureStageState";
        case CallKind::SetTransform:
            return "SetTransform";
        case CallKind::MultiplyTransform:
            return "MultiplyTransform";
        case CallKind::SetMaterial:
            return "SetMaterial";
        case CallKind::SetLight:
            return "SetLight";
        case CallKind::LightEnable:
            return "LightEnable";
        case CallKind::SetClipPlane:
            return "SetClipPlane";
        case CallKind::SetTexture:
            return "SetTexture";
        case CallKind::SetViewport:
            return "SetViewport";
        case CallKind::CreateVertexBuffer:
            return "CreateVertexBuffer";
        case CallKind::CreateIndexBuffer:
            return "CreateIndexBuffer";
        case CallKind::CreateTexture:
            return "CreateTexture";
        case CallKind::CreateCubeTexture:
            return "CreateCubeTexture";
        case CallKind::SetStreamSource:
            return "SetStreamSource";
        case CallKind::SetIndices:
            return "SetIndices";
        case CallKind::SetVertexShader:
            return "SetVertexShader";
        case CallKind::DrawPrimitive:
            return "DrawPrimitive";
        case CallKind::DrawIndexedPrimitive:
            return "DrawIndexedPrimitive";
        case CallKind::DrawPrimitiveUP:
            return "DrawPrimitiveUP";
        case CallKind::DrawIndexedPrimitiveUP:
            return "DrawIndexedPrimitiveUP";
        case CallKind::SetRenderTarget:
            return "SetRenderTarget";
        case CallKind::BeginStateBlock:
            return "BeginStateBlock";
        case CallKind::EndStateBlock:
            return "EndStateBlock";
        case CallKind::CreateStateBlock:
            return "CreateStateBlock";
        case CallKind::ApplyStateBlock:
            return "ApplyStateBlock";
        case CallKind::CaptureStateBlock:
            return "CaptureStateBlock";
        case CallKind::DeleteStateBlock:
            return "DeleteStateBlock";
        case CallKind::CreateDepthStencilSurface:
            return "CreateDepthStencilSurface";
        case CallKind::CreateVertexShader:
            return "CreateVertexShader";
        case CallKind::DeleteVertexShader:
            return "DeleteVertexShader";
        case CallKind::SetVertexShaderConstant:
            return "SetVertexShaderConstant";
    }
    return "?";
}

// Joins the parts with ", " only between them, so a SetTexture on stage 0 with a texture gives
// "SetTexture(0, res)" and with null gives "SetTexture(0)". Matrix, material, light, declaration
// and result never appear in the text.
std::string DeviceCall::ToString() const {
    std::string text = CallKindName(kind);
    text += '(';
    bool first = true;
    auto add = [&](const std::string& part) {
        if (!first) {
            text += ", ";
        }
        text += part;
        first = false;
    };
    for (uint32_t a : args) {
        add(std::to_string(a));
    }
    if (resource != nullptr) {
        add("res");
    }
    if (depth != nullptr) {
        add("depth");
    }
    text += ')';
    return text;
}

RecordingDevice::RecordingDevice(const PresentParameters& params) : DeviceBase(params) {}

// Returns copies of the matching calls in recorded order; the result is empty when none match.
std::vector<DeviceCall> RecordingDevice::CallsOf(CallKind kind) const {
    std::vector<DeviceCall> out;
    for (const auto& c : m_calls) {
        if (c.kind == kind) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> RecordingDevice::Log() const {
    std::vector<std::string> out;
    out.reserve(m_calls.size());
    for (const auto& c : m_calls) {
        out.push_back(c.ToString());
    }
    return out;
}

// Stores the result on the call and hands it back unchanged, so each override can end with return
// Record(...). Failing calls are appended as well.
HResult RecordingDevice::Record(DeviceCall call, HResult result) {
    call.result = result;
    m_calls.push_back(std::move(call));
    return result;
}

// Reports the same capabilities whatever the present parameters are, with every field not set here
// left at its zero value. As a query it is not recorded.
HResult RecordingDevice::GetDeviceCaps(Caps* caps) const {
    if (caps == nullptr) {
        return kErrInvalidCall;
    }
    *caps = Caps{};
    caps->rasterCaps = RasterCaps::kZTest | RasterCaps::kFogVertex | RasterCaps::kFogTable |
                       RasterCaps::kMipMapLodBias | RasterCaps::kWFog | RasterCaps::kZFog;
    caps->maxTextureWidth = caps->maxTextureHeight = kMaxTextureSize;
    caps->maxTextureBlendStages = caps->maxSimultaneousTextures = kMaxStages;
    caps->maxActiveLights = 8;
    caps->maxUserClipPlanes = DeviceState::kMaxClipPlanes;
    caps->maxAnisotropy = 16;
    caps->maxPrimitiveCount = kMaxPrimitiveCount;
    caps->maxVertexIndex = 0xffffff;
    caps->maxStreams = 1;
    caps->maxStreamStride = 1024;
    caps->maxPointSize = 64.0f;
    caps->vertexShaderVersion = 0xfffe0101u;  // 1.1
    caps->maxVertexShaderConst = kVertexShaderConstants;
    return kOk;
}

// Stores the new parameters and resets the tracked state before recording, so the log shows Reset
// with the back buffer width and height. The result is always kOk.
HResult RecordingDevice::Reset(const PresentParameters& params) {
    m_params = params;
    ResetState();
    return Record({CallKind::Reset, {params.backBufferWidth, params.backBufferHeight}}, kOk);
}

// A nested BeginScene is recorded as kErrInvalidCall but still leaves the scene open. EndScene
// likewise closes the scene even when none was open, so a mismatch is reported but never blocks
// later calls.
HResult RecordingDevice::BeginScene() {
    const HResult r = m_inScene ? kErrInvalidCall : kOk;
    m_inScene = true;
    return Record({CallKind::BeginScene, {}}, r);
}

HResult RecordingDevice::EndScene() {
    const HResult r = m_inScene ? kOk : kErrInvalidCall;
    m_inScene = false;
    return Record({CallKind::EndScene, {}}, r);
}

// Does not check whether a scene is open and always succeeds.
HResult RecordingDevice::Present() {
    return Record({CallKind::Present, {}}, kOk);
}

// Records only the rectangle count, not the rectangles. The depth value is stored as its float
// bits, so two logs compare exactly as integers.
HResult RecordingDevice::Clear(uint32_t count, const Rect* /*rects*/, uint32_t flags, Color color,
                               float z, uint32_t stencil) {
    return Record({CallKind::Clear, {count, flags, color, FloatBits(z), stencil}}, kOk);
}

// The base call sets the state and decides the result. Its argument has no dependency on the
// DeviceCall being built, so the order of evaluation does not matter here.
HResult RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    return Record({CallKind::SetRenderState, {ToU32(state), value}},
                  DeviceBase::SetRenderState(state, value));
}

HResult RecordingDevice::SetTextureStageState(uint32_t stage, StageState state, uint32_t value) {
    return Record({CallKind::SetTextureStageState, {stage, ToU32(state), value}},
                  DeviceBase::SetTextureStageState(stage, state, value));
}

// The args hold only the transform state; the matrix goes into the call's matrix field, which
// ToString leaves out.
HResult RecordingDevice::SetTransform(TransformState state, const Matrix& matrix) {
    DeviceCall call{CallKind::SetTransform, {ToU32(state)}};
    call.matrix = matrix;
    return Record(std::move(call), DeviceBase::SetTransform(state, matrix));
}

HResult RecordingDevice::MultiplyTransform(TransformState state, const Matrix& matrix) {
    DeviceCall call{CallKind::MultiplyTransform, {ToU32(state)}};
    call.matrix = matrix;
    return Record(std::move(call), DeviceBase::MultiplyTransform(state, matrix));
}

HResult RecordingDevice::SetMaterial(const Material& material) {
    DeviceCall call{CallKind::SetMaterial, {}};
    call.material = material;
    return Record(std::move(call), DeviceBase::SetMaterial(material));
}

HResult RecordingDevice::SetLight(uint32_t index, const Light& light) {
    DeviceCall call{CallKind::SetLight, {index}};
    call.light = light;
    return Record(std::move(call), DeviceBase::SetLight(index, light));
}

HResult RecordingDevice::LightEnable(uint32_t index, bool enable) {
    return Record({CallKind::LightEnable, {index, enable ? 1u : 0u}},
                  DeviceBase::LightEnable(index, enable));
}

// A null plane is recorded with the index alone, and the base still decides whether it is
// accepted.
HResult RecordingDevice::SetClipPlane(uint32_t index, const float plane[4]) {
    DeviceCall call{CallKind::SetClipPlane, {index}};
    if (plane != nullptr) {
        for (int i = 0; i < 4; ++i) {
            call.args.push_back(FloatBits(plane[i]));
        }
    }
    return Record(std::move(call), DeviceBase::SetClipPlane(index, plane));
}

HResult RecordingDevice::SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) {
    DeviceCall call{CallKind::SetTexture, {stage}};
    // The raw pointer is read before the shared_ptr is moved into the base call; after the move,
    // texture would be empty and the record would show no resource.
    call.resource = texture.get();
    return Record(std::move(call), DeviceBase::SetTexture(stage, std::move(texture)));
}

HResult RecordingDevice::SetViewport(const Viewport& v) {
    return Record({CallKind::SetViewport,
                   {v.x, v.y, v.width, v.height, FloatBits(v.minZ), FloatBits(v.maxZ)}},
                  DeviceBase::SetViewport(v));
}

HResult RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                            Pool pool, std::shared_ptr<VertexBuffer>* buffer) {
    // The base runs first, because the new buffer's address exists only after a successful create.
    // It is dereferenced only on success, and a failed create records a null resource.
    const HResult r = DeviceBase::CreateVertexBuffer(length, usage, fvf, pool, buffer);
    DeviceCall call{CallKind::CreateVertexBuffer, {length, usage, fvf, ToU32(pool)}};
    call.resource = Succeeded(r) ? buffer->get() : nullptr;
    return Record(std::move(call), r);
}

HResult RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format,
                                           Pool pool, std::shared_ptr<IndexBuffer>* buffer) {
    const HResult r = DeviceBase::CreateIndexBuffer(length, usage, format, pool, buffer);
    DeviceCall call{CallKind::CreateIndexBuffer, {length, usage, ToU32(format), ToU32(pool)}};
    call.resource = Succeeded(r) ? buffer->get() : nullptr;
    return Record(std::move(call), r);
}

HResult RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                       uint32_t usage, Format format, Pool pool,
                                       std::shared_ptr<Texture>* texture) {
    const HResult r =
        DeviceBase::CreateTexture(width, height, levels, usage, format, pool, texture);
    DeviceCall call{CallKind::CreateTexture,
                    {width, height, levels, usage, ToU32(format), ToU32(pool)}};
    call.resource = Succeeded(r) ? texture->get() : nullptr;
    return Record(std::move(call), r);
}

HResult RecordingDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                           Format format, Pool pool,
                                           std::shared_ptr<Texture>* texture) {
    // The single edge length stands for both width and height in the record.
    const HResult r = DeviceBase::CreateCubeTexture(edge, levels, usage, format, pool, texture);
    DeviceCall call{CallKind::CreateCubeTexture, {edge, levels, usage, ToU32(format), ToU32(pool)}};
    call.resource = Succeeded(r) ? texture->get() : nullptr;
    return Record(std::move(call), r);
}

HResult RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                   std::shared_ptr<Surface>* surface) {
    const HResult r = DeviceBase::CreateDepthStencilSurface(width, height, format, surface);
    DeviceCall call{CallKind::CreateDepthStencilSurface, {width, height, ToU32(format)}};
    call.resource = Succeeded(r) ? surface->get() : nullptr;
    return Record(std::move(call), r);
}

HResult RecordingDevice::SetStreamSource(uint32_t stream, std::shared_ptr<VertexBuffer> buffer,
                                         uint32_t stride) {
    DeviceCall call{CallKind::SetStreamSource, {stream, stride}};
    call.resource = buffer.get();
    // The pointer is taken before the move for the same reason as in SetTexture; a null buffer
    // records no resource.
    return Record(std::move(call), DeviceBase::SetStreamSource(stream, std::move(buffer), stride));
}

HResult RecordingDevice::SetIndices(std::shared_ptr<IndexBuffer> buffer, uint32_t baseVertexIndex) {
    DeviceCall call{CallKind::SetIndices, {baseVertexIndex}};
    call.resource = buffer.get();
    return Record(std::move(call), DeviceBase::SetIndices(std::move(buffer), baseVertexIndex));
}

HResult RecordingDevice::SetVertexShader(uint32_t fvfOrHandle) {
    return Record({CallKind::SetVertexShader, {fvfOrHandle}},
                  DeviceBase::SetVertexShader(fvfOrHandle));
}

HResult RecordingDevice::CreateVertexShader(const std::vector<VertexElement>& declaration,
                                            VertexProgram program, uint32_t* handle) {
    const HResult r = DeviceBase::CreateVertexShader(declaration, program, handle);
    // The handle is read only when the create succeeded; otherwise the record shows 0 in its
    // place.
    DeviceCall call{CallKind::CreateVertexShader, {ToU32(program), Succeeded(r) ? *handle : 0u}};
    call.declaration = declaration;
    return Record(std::move(call), r);
}

HResult RecordingDevice::DeleteVertexShader(uint32_t handle) {
    return Record({CallKind::DeleteVertexShader, {handle}}, DeviceBase::DeleteVertexShader(handle));
}

// Each register holds four floats, so 4 * count words are appended. For example, register 5 with
// count 2 records (5, 2) and then 8 words. memcpy copies the bits without reinterpreting the
// pointer. The data is read only after the base accepted the call, so a rejected call records just
// (register, count).
HResult RecordingDevice::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
    const HResult r = DeviceBase::SetVertexShaderConstant(reg, data, count);
    DeviceCall call{CallKind::SetVertexShaderConstant, {reg, count}};
    if (Succeeded(r)) {
        for (uint32_t i = 0; i < 4 * count; ++i) {
            uint32_t bits;
            std::memcpy(&bits, static_cast<const uint8_t*>(data) + 4 * static_cast<size_t>(i), 4);
            call.args.push_back(bits);
        }
    }
    return Record(std::move(call), r);
}

// The result comes only from CheckDraw on the primitive type and count. The start vertex is
// recorded but not checked against a bound stream here.
HResult RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                       uint32_t primitiveCount) {
    return Record({CallKind::DrawPrimitive, {ToU32(type), startVertex, primitiveCount}},
                  CheckDraw(type, primitiveCount));
}

HResult RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex,
                                              uint32_t numVertices, uint32_t startIndex,
                                              uint32_t primitiveCount) {
    return Record({CallKind::DrawIndexedPrimitive,
                   {ToU32(type), minIndex, numVertices, startIndex, primitiveCount}},
                  CheckDraw(type, primitiveCount));
}

HResult RecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                         const void* vertices, uint32_t stride) {
    // A failure from CheckDraw is kept, and a null vertex pointer or zero stride also gives
    // kErrInvalidCall. The vertex data itself is never recorded, only the stride.
    HResult r = CheckDraw(type, primitiveCount);
    if (vertices == nullptr || stride == 0) {
        r = kErrInvalidCall;
    }
    if (Succeeded(r)) {
        // After a successful draw from user memory, stream 0 and the indices are cleared through
        // DeviceBase directly. The state changes, but no SetStreamSource or SetIndices entry
        // appears in the log.
        DeviceBase::SetStreamSource(0, nullptr, 0);
        DeviceBase::SetIndices(nullptr, 0);
    }
    return Record({CallKind::DrawPrimitiveUP, {ToU32(type), primitiveCount, stride}}, r);
}

HResult RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex,
                                                uint32_t numVertices, uint32_t primitiveCount,
                                                const void* indices, Format indexFormat,
                                                const void* vertices, uint32_t stride) {
    HResult r = CheckDraw(type, primitiveCount);
    // Only the two index formats are accepted, along with non-null index and vertex pointers and a
    // nonzero stride.
    if (indices == nullptr || vertices == nullptr || stride == 0 ||
        (indexFormat != Format::Index16 && indexFormat != Format::Index32)) {
        r = kErrInvalidCall;
    }
    if (Succeeded(r)) {
        DeviceBase::SetStreamSource(0, nullptr, 0);
        DeviceBase::SetIndices(nullptr, 0);
    }
    return Record(
        {CallKind::DrawIndexedPrimitiveUP,
         {ToU32(type), minIndex, numVertices, primitiveCount, ToU32(indexFormat), stride}},
        r);
}

// Both overloads record the kind SetRenderTarget; this one leaves depth null, so only the surface
// overload can show "depth".
HResult RecordingDevice::SetRenderTarget(std::shared_ptr<Texture> target) {
    DeviceCall call{CallKind::SetRenderTarget, {}};
    call.resource = target.get();
    return Record(std::move(call), DeviceBase::SetRenderTarget(std::move(target)));
}

HResult RecordingDevice::SetRenderTarget(std::shared_ptr<Surface> target,
                                         std::shared_ptr<Surface> depth) {
    DeviceCall call{CallKind::SetRenderTarget, {}};
    call.resource = target.get();
    call.depth = depth.get();
    return Record(std::move(call),
                  DeviceBase::SetRenderTarget(std::move(target), std::move(depth)));
}

HResult RecordingDevice::BeginStateBlock() {
    return Record({CallKind::BeginStateBlock, {}}, DeviceBase::BeginStateBlock());
}

HResult RecordingDevice::EndStateBlock(uint32_t* token) {
    const HResult r = DeviceBase::EndStateBlock(token);
    // The token is read only on success; a failed EndStateBlock records 0.
    return Record({CallKind::EndStateBlock, {Succeeded(r) ? *token : 0u}}, r);
}

HResult RecordingDevice::CreateStateBlock(StateBlockType type, uint32_t* token) {
    const HResult r = DeviceBase::CreateStateBlock(type, token);
    // The block type is recorded together with the token, or 0 when the create failed.
    return Record({CallKind::CreateStateBlock, {ToU32(type), Succeeded(r) ? *token : 0u}}, r);
}

HResult RecordingDevice::ApplyStateBlock(uint32_t token) {
    return Record({CallKind::ApplyStateBlock, {token}}, DeviceBase::ApplyStateBlock(token));
}

HResult RecordingDevice::CaptureStateBlock(uint32_t token) {
    return Record({CallKind::CaptureStateBlock, {token}}, DeviceBase::CaptureStateBlock(token));
}

HResult RecordingDevice::DeleteStateBlock(uint32_t token) {
    return Record({CallKind::DeleteStateBlock, {token}}, DeviceBase::DeleteStateBlock(token));
}

}  // namespace gfx
