/*
 * Keeps a fixed-function device's state and resources. Each setter checks its arguments, then
 * writes either into the state block being recorded (m_recording) or into m_state, where it ORs a
 * bit into m_dirty. Getters always read m_state, so values recorded into an open block cannot be
 * read back. Create calls check their arguments and then call the New helpers; a null result is
 * reported as out of video memory. State blocks are recorded between BeginStateBlock and
 * EndStateBlock or captured by CreateStateBlock, and ApplyStateBlock replays them through the
 * setters; draws and block capture or apply fail while a recording is open.
 */
#include "gfx/device/DeviceBase.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstring>

#include "gfx/mesh/Fvf.h"

namespace gfx {

// The states a block holds: for each, whether it is part of the block and the
// value it holds.
struct DeviceBase::StateBlock {
    // Bit s set means render state s belongs to the block; renderValues[s] matters only when that
    // bit is set.
    std::bitset<kRenderStateCount> renderMask;
    std::array<uint32_t, kRenderStateCount> renderValues{};
    // One mask per texture stage, indexed like stageValues[stage][state].
    std::array<std::bitset<kStageStateCount>, kMaxStages> stageMask;
    std::array<std::array<uint32_t, kStageStateCount>, kMaxStages> stageValues{};
    // In each map and optional below, an entry's presence means the item belongs to the block;
    // Capture refreshes only present entries and ApplyStateBlock applies only those.
    std::map<uint32_t, Matrix> transforms;
    std::optional<Material> material;
    std::map<uint32_t, Light> lights;
    std::map<uint32_t, bool> lightEnables;
    std::map<uint32_t, std::array<float, 4>> clipPlanes;
    std::map<uint32_t, std::shared_ptr<Texture>> textures;
    std::optional<Viewport> viewport;
    // Engaged means the vertex shader is a member. CaptureAll engages it with 0, and Capture
    // replaces that with the live value.
    std::optional<uint32_t> vertexShader;
    std::map<uint32_t, std::array<float, 4>> constants;
    // A separate flag because a member stream may be a null buffer, which still unbinds when
    // applied.
    bool hasStream = false;
    std::shared_ptr<VertexBuffer> stream;
    uint32_t streamStride = 0;
    // Like hasStream: marks membership even when indices is null.
    bool hasIndices = false;
    std::shared_ptr<IndexBuffer> indices;
    uint32_t baseVertexIndex = 0;
};

// Serials come from one process-wide atomic counter starting at 1, so devices built on different
// threads still get distinct serials.
Device::Device() {
    static std::atomic<uint64_t> s_next{1};
    m_serial = s_next++;
}

// ResetState must run here, because SetViewport and the render-target calls dereference m_target.
DeviceBase::DeviceBase(const PresentParameters& params) : m_params(params) {
    ResetState();
}

DeviceBase::~DeviceBase() = default;

// Rebuilds everything from m_params. The back buffer and auto depth surfaces are new objects, so
// surfaces a caller kept from before fail IsOwnDeviceSurface afterwards.
void DeviceBase::ResetState() {
    uint32_t width = m_params.backBufferWidth;
    uint32_t height = m_params.backBufferHeight;
    m_state.Reset(m_params.enableAutoDepthStencil, width, height);
    m_backBuffer = std::make_shared<Surface>(Surface::Kind::BackBuffer, width, height,
                                             m_params.backBufferFormat);
    // Cleared first so that with auto depth disabled, m_autoDepth and so m_depth end up null.
    m_autoDepth.reset();
    if (m_params.enableAutoDepthStencil) {
        m_autoDepth = std::make_shared<Surface>(Surface::Kind::AutoDepthStencil, width, height,
                                                m_params.autoDepthStencilFormat);
    }
    m_target = m_backBuffer;
    m_depth = m_autoDepth;
    // Every state group is marked dirty, and the constant range [0, kVertexShaderConstants) covers
    // every register.
    m_dirty = kDirtyAll;
    m_vsDirtyLow = 0;
    m_vsDirtyHigh = kVertexShaderConstants;
}

HResult DeviceBase::GetPresentParameters(PresentParameters* params) const {
    if (params == nullptr) {
        return kErrInvalidCall;
    }
    *params = m_params;
    return kOk;
}

// Unknown states are rejected before the recording check, so a block never holds one. On the live
// path the dirty bit is set only when the value changes.
HResult DeviceBase::SetRenderState(RenderState state, uint32_t value) {
    const uint32_t s = static_cast<uint32_t>(state);
    if (!IsKnownRenderState(s)) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->renderMask.set(s);
        m_recording->renderValues[s] = value;
        return kOk;
    }
    if (m_state.renderStates[s] != value) {
        m_state.renderStates[s] = value;
        m_dirty |= kDirtyRenderStates;
    }
    return kOk;
}

HResult DeviceBase::GetRenderState(RenderState state, uint32_t* value) const {
    const uint32_t s = static_cast<uint32_t>(state);
    if (value == nullptr || !IsKnownRenderState(s)) {
        return kErrInvalidCall;
    }
    *value = m_state.renderStates[s];
    return kOk;
}

// The stage must be below kMaxStages. Otherwise this follows SetRenderState: record, or write and
// mark dirty only on change.
HResult DeviceBase::SetTextureStageState(uint32_t stage, StageState state, uint32_t value) {
    const uint32_t s = static_cast<uint32_t>(state);
    if (stage >= kMaxStages || !IsKnownStageState(s)) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->stageMask[stage].set(s);
        m_recording->stageValues[stage][s] = value;
        return kOk;
    }
    if (m_state.stageStates[stage][s] != value) {
        m_state.stageStates[stage][s] = value;
        m_dirty |= kDirtyStageStates;
    }
    return kOk;
}

HResult DeviceBase::GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) const {
    const uint32_t s = static_cast<uint32_t>(state);
    if (value == nullptr || stage >= kMaxStages || !IsKnownStageState(s)) {
        return kErrInvalidCall;
    }
    *value = m_state.stageStates[stage][s];
    return kOk;
}

namespace {

// World, View and Projection get their own bits 2, 3 and 4. Every other transform, such as a
// texture transform, shares bit 5.
uint32_t TransformDirtyBit(TransformState state) {
    switch (state) {
        case TransformState::World:
            return 1u << 2;
        case TransformState::View:
            return 1u << 3;
        case TransformState::Projection:
            return 1u << 4;
        default:
            return 1u << 5;
    }
}

}  // namespace

// MutableTransform returning null is the validity check for the state, so it runs even while
// recording. The live path marks dirty without comparing values.
HResult DeviceBase::SetTransform(TransformState state, const Matrix& matrix) {
    Matrix* target = m_state.MutableTransform(state);
    if (target == nullptr) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->transforms[static_cast<uint32_t>(state)] = matrix;
        return kOk;
    }
    *target = matrix;
    m_dirty |= TransformDirtyBit(state);
    return kOk;
}

HResult DeviceBase::GetTransform(TransformState state, Matrix* matrix) const {
    // The const_cast only reuses the lookup. The matrix is read, never written.
    const Matrix* source = const_cast<DeviceState&>(m_state).MutableTransform(state);
    if (source == nullptr || matrix == nullptr) {
        return kErrInvalidCall;
    }
    *matrix = *source;
    return kOk;
}

// The new matrix goes on the left: result = matrix * current. While recording, current is the live
// transform, not any value already recorded.
HResult DeviceBase::MultiplyTransform(TransformState state, const Matrix& matrix) {
    const Matrix* current = m_state.MutableTransform(state);
    if (current == nullptr) {
        return kErrInvalidCall;
    }
    return SetTransform(state, matrix * *current);
}

// No validation; the material is always stored and marked dirty.
HResult DeviceBase::SetMaterial(const Material& material) {
    if (m_recording) {
        m_recording->material = material;
        return kOk;
    }
    m_state.material = material;
    m_dirty |= kDirtyMaterial;
    return kOk;
}

HResult DeviceBase::GetMaterial(Material* material) const {
    if (material == nullptr) {
        return kErrInvalidCall;
    }
    *material = m_state.material;
    return kOk;
}

// Grows the light vector on demand. For example, with size 2 and index 5 it resizes to 6, and
// slots 2 to 5 are default slots. Without grow, any index at or past the size gives null. A resize
// can move slots, so pointers from earlier calls must not be kept.
LightSlot* DeviceBase::LightAt(uint32_t index, bool grow) {
    if (index >= DeviceState::kMaxLightIndex) {
        return nullptr;
    }
    if (index >= m_state.lights.size()) {
        if (!grow) {
            return nullptr;
        }
        m_state.lights.resize(index + 1);
    }
    return &m_state.lights[index];
}

// Only point, spot and directional lights pass. The negative-range check skips directional lights.
// A recorded light does not grow m_state.lights.
HResult DeviceBase::SetLight(uint32_t index, const Light& light) {
    if (index >= DeviceState::kMaxLightIndex) {
        return kErrInvalidCall;
    }
    const bool validType = light.type == LightType::Point || light.type == LightType::Spot ||
                           light.type == LightType::Directional;
    if (!validType || (light.type != LightType::Directional && light.range < 0.0f)) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->lights[index] = light;
        return kOk;
    }
    // LightAt cannot return null here, because index was bounded by kMaxLightIndex above.
    LightAt(index, true)->light = light;
    m_dirty |= kDirtyLights;
    return kOk;
}

// An index that was never set or enabled fails, even when it is below kMaxLightIndex.
HResult DeviceBase::GetLight(uint32_t index, Light* light) const {
    if (light == nullptr || index >= m_state.lights.size()) {
        return kErrInvalidCall;
    }
    *light = m_state.lights[index].light;
    return kOk;
}

HResult DeviceBase::LightEnable(uint32_t index, bool enable) {
    if (index >= DeviceState::kMaxLightIndex) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->lightEnables[index] = enable;
        return kOk;
    }
    // A slot created here holds the default light (white, directional, +z).
    LightAt(index, true)->enabled = enable;
    m_dirty |= kDirtyLights;
    return kOk;
}

// As in GetLight, only slots already created by SetLight or LightEnable can be read.
HResult DeviceBase::GetLightEnable(uint32_t index, bool* enabled) const {
    if (enabled == nullptr || index >= m_state.lights.size()) {
        return kErrInvalidCall;
    }
    *enabled = m_state.lights[index].enabled;
    return kOk;
}

// The four floats are copied first, so the caller's array need not outlive the call, even when
// recording.
HResult DeviceBase::SetClipPlane(uint32_t index, const float plane[4]) {
    if (plane == nullptr || index >= DeviceState::kMaxClipPlanes) {
        return kErrInvalidCall;
    }
    const std::array<float, 4> p{plane[0], plane[1], plane[2], plane[3]};
    if (m_recording) {
        m_recording->clipPlanes[index] = p;
        return kOk;
    }
    m_state.clipPlanes[index] = p;
    m_dirty |= kDirtyClipPlanes;
    return kOk;
}

HResult DeviceBase::GetClipPlane(uint32_t index, float plane[4]) const {
    if (plane == nullptr || index >= DeviceState::kMaxClipPlanes) {
        return kErrInvalidCall;
    }
    for (int i = 0; i < 4; ++i) {
        plane[i] = m_state.clipPlanes[index][i];
    }
    return kOk;
}

// A null texture is allowed and unbinds the stage. The dirty bit is set only when the pointer
// changes.
HResult DeviceBase::SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) {
    if (stage >= kMaxStages) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->textures[stage] = std::move(texture);
        return kOk;
    }
    if (m_state.textures[stage] != texture) {
        m_state.textures[stage] = std::move(texture);
        m_dirty |= kDirtyTextures;
    }
    return kOk;
}

HResult DeviceBase::GetTexture(uint32_t stage, std::shared_ptr<Texture>* texture) const {
    if (texture == nullptr || stage >= kMaxStages) {
        return kErrInvalidCall;
    }
    *texture = m_state.textures[stage];
    return kOk;
}

// Checked against the current target. x <= width comes first, so width - x cannot wrap. For
// example, with a 640x480 target, x = 600 and width = 50 fails because 50 > 40. The negated
// comparisons also reject NaN depths. A recorded viewport is checked against the target current at
// record time.
HResult DeviceBase::SetViewport(const Viewport& viewport) {
    const uint32_t width = m_target->Width();
    const uint32_t height = m_target->Height();
    const bool inside = viewport.x <= width && viewport.y <= height &&
                        viewport.width <= width - viewport.x &&
                        viewport.height <= height - viewport.y;
    if (!inside || viewport.width == 0 || viewport.height == 0 || !(viewport.minZ >= 0.0f) ||
        !(viewport.maxZ <= 1.0f) || viewport.minZ > viewport.maxZ) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->viewport = viewport;
        return kOk;
    }
    m_state.viewport = viewport;
    m_dirty |= kDirtyViewport;
    return kOk;
}

HResult DeviceBase::GetViewport(Viewport* viewport) const {
    if (viewport == nullptr) {
        return kErrInvalidCall;
    }
    *viewport = m_state.viewport;
    return kOk;
}

// A null result from NewVertexBuffer becomes kErrOutOfVideoMemory. The fvf is not checked here.
HResult DeviceBase::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                       std::shared_ptr<VertexBuffer>* buffer) {
    if (buffer == nullptr || length == 0 || length > kMaxBufferBytes) {
        return kErrInvalidCall;
    }
    *buffer = NewVertexBuffer(length, usage, fvf, pool);
    return *buffer ? kOk : kErrOutOfVideoMemory;
}

// Only 16-bit and 32-bit index formats are accepted.
HResult DeviceBase::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                      std::shared_ptr<IndexBuffer>* buffer) {
    if (buffer == nullptr || length == 0 || length > kMaxBufferBytes ||
        (format != Format::Index16 && format != Format::Index32)) {
        return kErrInvalidCall;
    }
    *buffer = NewIndexBuffer(length, usage, format, pool);
    return *buffer ? kOk : kErrOutOfVideoMemory;
}

// Render-target textures must also be in Pool::Default and use a format allowed by
// SupportsTextureFormat.
HResult DeviceBase::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  Format format, Pool pool, std::shared_ptr<Texture>* texture) {
    if (texture == nullptr || width == 0 || height == 0 || width > kMaxTextureSize ||
        height > kMaxTextureSize || !SupportsTextureFormat(format, usage)) {
        return kErrInvalidCall;
    }
    if ((usage & Usage::kRenderTarget) != 0 && pool != Pool::Default) {
        return kErrInvalidCall;
    }
    *texture = NewTexture(Texture::Kind::Plain, width, height, levels, usage, format, pool);
    return *texture ? kOk : kErrOutOfVideoMemory;
}

// Both faces' sizes come from the single edge value, with the same format check as CreateTexture.
HResult DeviceBase::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                      Pool pool, std::shared_ptr<Texture>* texture) {
    if (texture == nullptr || edge == 0 || edge > kMaxTextureSize ||
        !SupportsTextureFormat(format, usage)) {
        return kErrInvalidCall;
    }
    *texture = NewTexture(Texture::Kind::Cube, edge, edge, levels, usage, format, pool);
    return *texture ? kOk : kErrOutOfVideoMemory;
}

// IsDepthFormat limits this to depth formats. The surface gets Kind::DepthStencil from
// NewDepthSurface.
HResult DeviceBase::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                              std::shared_ptr<Surface>* surface) {
    if (surface == nullptr || width == 0 || height == 0 || width > kMaxTextureSize ||
        height > kMaxTextureSize || !IsDepthFormat(format)) {
        return kErrInvalidCall;
    }
    *surface = NewDepthSurface(width, height, format);
    return *surface ? kOk : kErrOutOfVideoMemory;
}

// SetRenderTarget also calls this for its automatic depth surface and treats a null result as out
// of memory.
std::shared_ptr<Surface> DeviceBase::NewDepthSurface(uint32_t width, uint32_t height,
                                                     Format format) {
    return std::make_shared<Surface>(Surface::Kind::DepthStencil, width, height, format);
}

// Render targets are limited to A8R8G8B8 and X8R8G8B8. Any other use accepts any format with a
// nonzero block size.
bool DeviceBase::SupportsTextureFormat(Format format, uint32_t usage) const {
    if ((usage & Usage::kRenderTarget) != 0) {
        return format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
    }
    return FormatBlockBytes(format) != 0;
}

std::shared_ptr<VertexBuffer> DeviceBase::NewVertexBuffer(uint32_t length, uint32_t usage,
                                                          uint32_t fvf, Pool pool) {
    return std::make_shared<VertexBuffer>(length, usage, fvf, pool);
}

std::shared_ptr<IndexBuffer> DeviceBase::NewIndexBuffer(uint32_t length, uint32_t usage,
                                                        Format format, Pool pool) {
    return std::make_shared<IndexBuffer>(length, usage, format, pool);
}

std::shared_ptr<Texture> DeviceBase::NewTexture(Texture::Kind kind, uint32_t width, uint32_t height,
                                                uint32_t levels, uint32_t usage, Format format,
                                                Pool pool) {
    return std::make_shared<Texture>(kind, width, height, levels, usage, format, pool);
}

// Only stream 0 is accepted. A non-null buffer needs a stride from 1 to 1024. A null buffer
// unbinds, with any stride up to 1024.
HResult DeviceBase::SetStreamSource(uint32_t stream, std::shared_ptr<VertexBuffer> buffer,
                                    uint32_t stride) {
    if (stream != 0 || (buffer && stride == 0) || stride > 1024) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->hasStream = true;
        m_recording->stream = std::move(buffer);
        m_recording->streamStride = stride;
        return kOk;
    }
    m_state.streamSource = std::move(buffer);
    m_state.streamStride = stride;
    m_dirty |= kDirtyStream;
    return kOk;
}

// No validation. A null buffer unbinds the indices.
HResult DeviceBase::SetIndices(std::shared_ptr<IndexBuffer> buffer, uint32_t baseVertexIndex) {
    if (m_recording) {
        m_recording->hasIndices = true;
        m_recording->indices = std::move(buffer);
        m_recording->baseVertexIndex = baseVertexIndex;
        return kOk;
    }
    m_state.indices = std::move(buffer);
    m_state.baseVertexIndex = baseVertexIndex;
    m_dirty |= kDirtyIndices;
    return kOk;
}

// The value is a handle when IsVertexShaderHandle says so, and must then name a live shader.
// Otherwise it must decode as a valid FVF.
HResult DeviceBase::SetVertexShader(uint32_t fvfOrHandle) {
    if (IsVertexShaderHandle(fvfOrHandle) ? VertexShaderAt(fvfOrHandle) == nullptr
                                          : !FvfLayout::From(fvfOrHandle).valid) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        m_recording->vertexShader = fvfOrHandle;
        return kOk;
    }
    if (m_state.vertexShader != fvfOrHandle) {
        m_state.vertexShader = fvfOrHandle;
        m_dirty |= kDirtyVertexShader;
    }
    return kOk;
}

HResult DeviceBase::GetVertexShader(uint32_t* fvfOrHandle) const {
    if (fvfOrHandle == nullptr) {
        return kErrInvalidCall;
    }
    *fvfOrHandle = m_state.vertexShader;
    return kOk;
}

// Each element needs a register below kVertexInputRegisters that no earlier element used, and a
// type with a nonzero size. The stride is the sum of those sizes; for example, elements of 12 and
// 4 bytes give 16.
HResult DeviceBase::CreateVertexShader(const std::vector<VertexElement>& declaration,
                                       VertexProgram program, uint32_t* handle) {
    if (handle == nullptr || declaration.empty() || !IsKnownVertexProgram(ToU32(program))) {
        return kErrInvalidCall;
    }
    VertexShaderObject shader;
    uint32_t declared = 0;
    for (const VertexElement& e : declaration) {
        const uint32_t bytes = VertexElementBytes(e.type);
        if (e.reg >= kVertexInputRegisters || (declared & (1u << e.reg)) != 0 || bytes == 0) {
            return kErrInvalidCall;
        }
        declared |= 1u << e.reg;
        shader.stride += bytes;
    }
    // Every input the program reads must be declared. For example, needed 0b101 with declared
    // 0b011 leaves 0b100, so the call fails.
    const uint32_t needed = VertexProgramInputs(program);
    if ((needed & ~declared) != 0) {
        return kErrInvalidCall;
    }
    shader.declaration = declaration;
    shader.program = program;
    // Odd, and never the same twice.
    *handle = (m_nextVertexShader++ << 1) | 1u;
    m_vertexShaders[*handle] = std::move(shader);
    return kOk;
}

// The current vertex shader value is not cleared. It stays the stale handle and is only marked
// dirty, so CurrentVertexStride then returns 0.
HResult DeviceBase::DeleteVertexShader(uint32_t handle) {
    if (m_vertexShaders.erase(handle) != 1) {
        return kErrInvalidCall;
    }
    if (m_state.vertexShader == handle) {
        m_dirty |= kDirtyVertexShader;
    }
    return kOk;
}

// reg may equal kVertexShaderConstants only when count is 0. Writing the check as count > N - reg
// avoids overflow in reg + count. Each register takes 16 bytes through memcpy, so data need not be
// aligned. For example, reg 4 with count 2 reads bytes 0 to 31 into registers 4 and 5.
HResult DeviceBase::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
    if ((data == nullptr && count != 0) || reg > kVertexShaderConstants ||
        count > kVertexShaderConstants - reg) {
        return kErrInvalidCall;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i) {
        std::array<float, 4> value;
        std::memcpy(value.data(), bytes + 16 * static_cast<size_t>(i), 16);
        if (m_recording) {
            m_recording->constants[reg + i] = value;
        } else {
            m_state.vsConstants[reg + i] = value;
        }
    }
    // Only live writes widen the half-open dirty range. For example, a range [10, 12) becomes [4,
    // 12) after a write to reg 4 with count 2.
    if (!m_recording && count != 0) {
        m_dirty |= kDirtyVsConstants;
        m_vsDirtyLow = std::min(m_vsDirtyLow, reg);
        m_vsDirtyHigh = std::max(m_vsDirtyHigh, reg + count);
    }
    return kOk;
}

// Same bounds as the setter. It copies 16 * count bytes starting at register reg.
HResult DeviceBase::GetVertexShaderConstant(uint32_t reg, void* data, uint32_t count) const {
    if ((data == nullptr && count != 0) || reg > kVertexShaderConstants ||
        count > kVertexShaderConstants - reg) {
        return kErrInvalidCall;
    }
    if (count != 0) {
        std::memcpy(data, m_state.vsConstants[reg].data(), 16 * static_cast<size_t>(count));
    }
    return kOk;
}

// The pointer stays valid until DeleteVertexShader erases that entry.
const DeviceBase::VertexShaderObject* DeviceBase::VertexShaderAt(uint32_t handle) const {
    auto it = m_vertexShaders.find(handle);
    return it == m_vertexShaders.end() ? nullptr : &it->second;
}

// A return of 0 means a deleted or unknown handle, or an FVF that does not decode.
uint32_t DeviceBase::CurrentVertexStride() const {
    const uint32_t value = m_state.vertexShader;
    if (IsVertexShaderHandle(value)) {
        const VertexShaderObject* shader = VertexShaderAt(value);
        return shader != nullptr ? shader->stride : 0;
    }
    const FvfLayout layout = FvfLayout::From(value);
    return layout.valid ? static_cast<uint32_t>(layout.stride) : 0;
}

// A back buffer or auto depth surface must be this device's current one, so one from another
// device or from before ResetState fails. Surfaces of any other kind are accepted without a check.
bool DeviceBase::IsOwnDeviceSurface(const Surface& surface) const {
    switch (surface.GetKind()) {
        case Surface::Kind::BackBuffer:
            return &surface == m_backBuffer.get();
        case Surface::Kind::AutoDepthStencil:
            return &surface == m_autoDepth.get();
        default:
            return true;
    }
}

// Writes m_state directly, bypassing any open recording. Both callers pass a non-null target.
void DeviceBase::SetTargets(std::shared_ptr<Surface> target, std::shared_ptr<Surface> depth) {
    m_target = std::move(target);
    m_depth = std::move(depth);
    // As in Direct3D, a new target resets the viewport to cover it.
    m_state.viewport = Viewport{0, 0, m_target->Width(), m_target->Height(), 0.0f, 1.0f};
    m_dirty |= kDirtyRenderTarget | kDirtyViewport;
}

// Null restores the back buffer and auto depth. Auto depth is reused when it matches the colour
// size. Otherwise the texture's cached depth is used, or a D24S8 surface is made and cached on the
// texture. For example, a 256x256 target with an 800x600 back buffer gets its own 256x256 depth,
// and later binds reuse it.
HResult DeviceBase::SetRenderTarget(std::shared_ptr<Texture> target) {
    if (!target) {
        SetTargets(m_backBuffer, m_autoDepth);
        return kOk;
    }
    if (!target->IsRenderTarget() || target->GetKind() != Texture::Kind::Plain) {
        return kErrInvalidCall;
    }
    std::shared_ptr<Surface> colour;
    if (Failed(target->GetSurfaceLevel(0, &colour))) {
        return kErrInvalidCall;
    }
    std::shared_ptr<Surface> depth;
    if (m_autoDepth && colour->Width() == m_autoDepth->Width() &&
        colour->Height() == m_autoDepth->Height()) {
        depth = m_autoDepth;
    } else {
        depth = target->AutomaticDepth();
        if (!depth) {
            depth = NewDepthSurface(colour->Width(), colour->Height(), Format::D24S8);
            if (!depth) {
                return kErrOutOfVideoMemory;
            }
            target->SetAutomaticDepth(depth);
        }
    }
    SetTargets(std::move(colour), std::move(depth));
    return kOk;
}

// A null target keeps the current colour surface, and a null depth binds no depth. The depth must
// be at least the colour's size, so a 256x256 depth under a 512x512 colour fails.
HResult DeviceBase::SetRenderTarget(std::shared_ptr<Surface> target,
                                    std::shared_ptr<Surface> depth) {
    std::shared_ptr<Surface> colour = target ? std::move(target) : m_target;
    if (colour->IsDepthStencil() || !IsOwnDeviceSurface(*colour)) {
        return kErrInvalidCall;
    }
    if (colour->GetKind() == Surface::Kind::TextureLevel &&
        (colour->Container() == nullptr || !colour->Container()->IsRenderTarget())) {
        return kErrInvalidCall;
    }
    if (depth && (!depth->IsDepthStencil() || !IsOwnDeviceSurface(*depth) ||
                  depth->Width() < colour->Width() || depth->Height() < colour->Height())) {
        return kErrInvalidCall;
    }
    SetTargets(std::move(colour), std::move(depth));
    return kOk;
}

// Gives null when the target is not a texture level, and also when the container is not owned by a
// shared_ptr, because lock() then yields null.
HResult DeviceBase::GetRenderTarget(std::shared_ptr<Texture>* target) const {
    if (target == nullptr) {
        return kErrInvalidCall;
    }
    Texture* container = m_target->Container();
    *target = container != nullptr ? container->weak_from_this().lock() : nullptr;
    return kOk;
}

HResult DeviceBase::GetRenderTarget(std::shared_ptr<Surface>* target) const {
    if (target == nullptr) {
        return kErrInvalidCall;
    }
    *target = m_target;
    return kOk;
}

HResult DeviceBase::GetDepthStencilSurface(std::shared_ptr<Surface>* depth) const {
    if (depth == nullptr) {
        return kErrInvalidCall;
    }
    *depth = m_depth;
    return kOk;
}

// Primitive types are accepted only as numeric values 1 through 6. Every draw fails while a block
// is being recorded.
HResult DeviceBase::CheckDraw(PrimitiveType type, uint32_t primitiveCount) const {
    const uint32_t t = static_cast<uint32_t>(type);
    if (t < 1 || t > 6 || primitiveCount > kMaxPrimitiveCount) {
        return kErrInvalidCall;
    }
    if (m_recording) {
        return kErrInvalidCall;
    }
    return kOk;
}

// Nesting is refused. From here on, setters change only the recording and leave m_state alone.
HResult DeviceBase::BeginStateBlock() {
    if (m_recording) {
        return kErrInvalidCall;
    }
    m_recording = std::make_unique<StateBlock>();
    return kOk;
}

// Tokens come from a counter shared with CreateStateBlock. Moving the block out leaves m_recording
// null, which ends the recording.
HResult DeviceBase::EndStateBlock(uint32_t* token) {
    if (!m_recording || token == nullptr) {
        return kErrInvalidCall;
    }
    *token = m_nextToken++;
    m_blocks[*token] = std::move(m_recording);
    return kOk;
}

// Every block holds all render and stage states; vertex and full blocks add
// lights, clip planes and the vertex shader; full blocks add the rest.
void DeviceBase::CaptureAll(StateBlock& block, StateBlockType type) const {
    // true for All and VertexState blocks.
    const bool vertex = type == StateBlockType::All || type == StateBlockType::VertexState;
    for (uint32_t s = 0; s < kRenderStateCount; ++s) {
        if (IsKnownRenderState(s)) {
            block.renderMask.set(s);
        }
    }
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
        // Starts at 1, so stage state 0 is never made a member here.
        for (uint32_t s = 1; s < kStageStateCount; ++s) {
            if (IsKnownStageState(s)) {
                block.stageMask[stage].set(s);
            }
        }
    }
    // Only lights already in m_state.lights at this moment become members. The zero values are
    // placeholders that Capture overwrites.
    if (vertex) {
        for (uint32_t i = 0; i < m_state.lights.size(); ++i) {
            block.lights[i] = Light{};
            block.lightEnables[i] = false;
        }
        block.vertexShader = 0;
        for (uint32_t i = 0; i < DeviceState::kMaxClipPlanes; ++i) {
            block.clipPlanes[i] = {};
        }
        for (uint32_t i = 0; i < kVertexShaderConstants; ++i) {
            block.constants[i] = {};
        }
    }
    // All blocks also take one texture transform and one texture per stage.
    if (type == StateBlockType::All) {
        block.transforms[ToU32(TransformState::World)] = Matrix{};
        block.transforms[ToU32(TransformState::View)] = Matrix{};
        block.transforms[ToU32(TransformState::Projection)] = Matrix{};
        for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
            block.transforms[ToU32(TextureTransformState(stage))] = Matrix{};
            block.textures[stage] = nullptr;
        }
        block.material = Material{};
        block.viewport = Viewport{};
        block.hasStream = true;
        block.hasIndices = true;
    }
}

// Refreshes values only; membership was fixed when the block was created or recorded. Lights past
// the current vector size are captured as a default Light and as disabled.
void DeviceBase::Capture(StateBlock& block) const {
    for (uint32_t s = 0; s < kRenderStateCount; ++s) {
        if (block.renderMask.test(s)) {
            block.renderValues[s] = m_state.renderStates[s];
        }
    }
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
        for (uint32_t s = 0; s < kStageStateCount; ++s) {
            if (block.stageMask[stage].test(s)) {
                block.stageValues[stage][s] = m_state.stageStates[stage][s];
            }
        }
    }
    for (auto& [state, matrix] : block.transforms) {
        matrix = m_state.Transform(static_cast<TransformState>(state));
    }
    if (block.material) {
        block.material = m_state.material;
    }
    for (auto& [index, light] : block.lights) {
        light = index < m_state.lights.size() ? m_state.lights[index].light : Light{};
    }
    for (auto& [index, enabled] : block.lightEnables) {
        enabled = index < m_state.lights.size() && m_state.lights[index].enabled;
    }
    for (auto& [index, plane] : block.clipPlanes) {
        plane = m_state.clipPlanes[index];
    }
    for (auto& [stage, texture] : block.textures) {
        texture = m_state.textures[stage];
    }
    if (block.viewport) {
        block.viewport = m_state.viewport;
    }
    // Tests whether the optional is engaged, not whether the value is nonzero.
    if (block.vertexShader) {
        block.vertexShader = m_state.vertexShader;
    }
    for (auto& [reg, value] : block.constants) {
        value = m_state.vsConstants[reg];
    }
    if (block.hasStream) {
        block.stream = m_state.streamSource;
        block.streamStride = m_state.streamStride;
    }
    if (block.hasIndices) {
        block.indices = m_state.indices;
        block.baseVertexIndex = m_state.baseVertexIndex;
    }
}

// Type must be 1, 2 or 3 numerically. CaptureAll chooses the members, and Capture then fills in
// their values.
HResult DeviceBase::CreateStateBlock(StateBlockType type, uint32_t* token) {
    const uint32_t t = static_cast<uint32_t>(type);
    if (token == nullptr || m_recording || t < 1 || t > 3) {
        return kErrInvalidCall;
    }
    auto block = std::make_unique<StateBlock>();
    CaptureAll(*block, type);
    Capture(*block);
    *token = m_nextToken++;
    m_blocks[*token] = std::move(block);
    return kOk;
}

// Re-reads the live state into the members the block already has. A recorded block captures only
// what was recorded.
HResult DeviceBase::CaptureStateBlock(uint32_t token) {
    auto it = m_blocks.find(token);
    if (it == m_blocks.end() || m_recording) {
        return kErrInvalidCall;
    }
    Capture(*it->second);
    return kOk;
}

// The qualified calls run DeviceBase's own setters. Their results are ignored, so a member that
// now fails validation is skipped while the rest still apply. An example is a viewport larger than
// the current target. Lights are applied before their enables.
HResult DeviceBase::ApplyStateBlock(uint32_t token) {
    auto it = m_blocks.find(token);
    if (it == m_blocks.end() || m_recording) {
        return kErrInvalidCall;
    }
    // Copied first: a setter may not invalidate what is being applied.
    const StateBlock block = *it->second;
    for (uint32_t s = 0; s < kRenderStateCount; ++s) {
        if (block.renderMask.test(s)) {
            DeviceBase::SetRenderState(static_cast<RenderState>(s), block.renderValues[s]);
        }
    }
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
        for (uint32_t s = 0; s < kStageStateCount; ++s) {
            if (block.stageMask[stage].test(s)) {
                DeviceBase::SetTextureStageState(stage, static_cast<StageState>(s),
                                                 block.stageValues[stage][s]);
            }
        }
    }
    for (const auto& [state, matrix] : block.transforms) {
        DeviceBase::SetTransform(static_cast<TransformState>(state), matrix);
    }
    if (block.material) {
        DeviceBase::SetMaterial(*block.material);
    }
    for (const auto& [index, light] : block.lights) {
        DeviceBase::SetLight(index, light);
    }
    for (const auto& [index, enabled] : block.lightEnables) {
        DeviceBase::LightEnable(index, enabled);
    }
    for (const auto& [index, plane] : block.clipPlanes) {
        DeviceBase::SetClipPlane(index, plane.data());
    }
    for (const auto& [stage, texture] : block.textures) {
        DeviceBase::SetTexture(stage, texture);
    }
    if (block.viewport) {
        DeviceBase::SetViewport(*block.viewport);
    }
    // A captured value of 0 is not applied.
    if (block.vertexShader && *block.vertexShader != 0) {
        // A shader deleted since the capture is left out.
        DeviceBase::SetVertexShader(*block.vertexShader);
    }
    for (const auto& [reg, value] : block.constants) {
        // One register per call, and each call widens the dirty range.
        DeviceBase::SetVertexShaderConstant(reg, value.data(), 1);
    }
    if (block.hasStream) {
        DeviceBase::SetStreamSource(0, block.stream, block.streamStride);
    }
    if (block.hasIndices) {
        DeviceBase::SetIndices(block.indices, block.baseVertexIndex);
    }
    return kOk;
}

// Tokens only ever increase, so a deleted token is never handed out again.
HResult DeviceBase::DeleteStateBlock(uint32_t token) {
    return m_blocks.erase(token) == 1 ? kOk : kErrInvalidCall;
}

}  // namespace gfx
