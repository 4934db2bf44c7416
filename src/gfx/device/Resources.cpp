/*
 * Implements CPU-memory resources. Vertex and index buffers hand out a single byte-range lock and
 * run OnUnlock on the locked range when it closes, except after a read-only lock. Textures
 * allocate a mip chain per face, with a Surface and a byte image for each face and level,
 * flattened face-major at face * levels + level. Surfaces handed out share the texture's
 * ownership, and each Surface takes a process-wide serial. Pitch and size helpers turn a format
 * and dimensions into byte counts, counting compressed formats in 4x4 blocks.
 */
#include "gfx/device/Resources.h"

#include <algorithm>
#include <atomic>

namespace gfx {

namespace {

// A zero size means up to the end. With a length of 100 and an offset of 40, size 0 becomes 60 and
// size 70 fails. An offset equal to the length with size 0 gives an empty, accepted range.
bool LockRange(uint32_t length, uint32_t offset, uint32_t* size) {
    if (offset > length) {
        return false;
    }
    if (*size == 0) {
        *size = length - offset;
    }
    return *size <= length - offset;
}

}  // namespace

VertexBuffer::VertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : m_data(length), m_usage(usage), m_fvf(fvf), m_pool(pool) {}

VertexBuffer::~VertexBuffer() = default;

// Only one lock may be open at a time, so a second Lock before Unlock fails. The range and flags
// are kept for Unlock.
HResult VertexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (data == nullptr || m_locked || !LockRange(Length(), offset, &size)) {
        return kErrInvalidCall;
    }
    m_locked = true;
    m_lockOffset = offset;
    m_lockSize = size;
    m_lockFlags = flags;
    *data = m_data.data() + offset;
    return kOk;
}

HResult VertexBuffer::Unlock() {
    if (!m_locked) {
        return kErrInvalidCall;
    }
    m_locked = false;
    // A read-only lock closes without OnUnlock, so only writable locks report their range.
    if ((m_lockFlags & Lock::kReadOnly) == 0) {
        OnUnlock(m_lockOffset, m_lockSize, m_lockFlags);
    }
    return kOk;
}

IndexBuffer::IndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool)
    : m_data(length), m_usage(usage), m_format(format), m_pool(pool) {}

IndexBuffer::~IndexBuffer() = default;

HResult IndexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (data == nullptr || m_locked || !LockRange(Length(), offset, &size)) {
        return kErrInvalidCall;
    }
    m_locked = true;
    m_lockOffset = offset;
    m_lockSize = size;
    m_lockFlags = flags;
    *data = m_data.data() + offset;
    return kOk;
}

HResult IndexBuffer::Unlock() {
    if (!m_locked) {
        return kErrInvalidCall;
    }
    m_locked = false;
    if ((m_lockFlags & Lock::kReadOnly) == 0) {
        OnUnlock(m_lockOffset, m_lockSize, m_lockFlags);
    }
    return kOk;
}

// These four formats are answered here; every other format goes to the image layer, which gives
// block bytes for compressed formats and texel bytes otherwise.
uint32_t FormatBlockBytes(Format format) {
    // The image layer's table, plus the formats only the device handles.
    switch (format) {
        case Format::X4R4G4B4:
        case Format::A8L8:
            return 2;
        case Format::Dxt2:
        case Format::Dxt4:
            return 16;
        default:
            return IsCompressed(format) ? BlockBytes(format) : BytesPerTexel(format);
    }
}

// Counts only the three depth formats with a stencil part; the other depth formats report false.
bool HasStencil(Format format) {
    return format == Format::D15S1 || format == Format::D24S8 || format == Format::D24X4S4;
}

bool IsDepthFormat(Format format) {
    switch (format) {
        case Format::D16Lockable:
        case Format::D32:
        case Format::D15S1:
        case Format::D24S8:
        case Format::D24X8:
        case Format::D24X4S4:
        case Format::D16:
            return true;
        default:
            return false;
    }
}

// Compressed rows count 4x4 blocks, with at least one. A width of 10 gives (10 + 3) / 4 = 3
// blocks, so a 16-byte-block format yields 48. Other formats use width times bytes per texel.
uint32_t LevelPitch(Format format, uint32_t width) {
    if (IsCompressed(format)) {
        return std::max(1u, (width + 3) / 4) * FormatBlockBytes(format);
    }
    return width * FormatBlockBytes(format);
}

// Compressed heights are rounded up to whole block rows, with at least one, so a 10 by 10 level of
// a 16-byte-block format takes 48 * 3 = 144 bytes.
uint32_t LevelBytes(Format format, uint32_t width, uint32_t height) {
    if (IsCompressed(format)) {
        return LevelPitch(format, width) * std::max(1u, (height + 3) / 4);
    }
    return LevelPitch(format, width) * height;
}

// Zero sizes become 1. The full chain counts halvings of the larger side down to 1, so 256 x 64
// gives full = 9. A levels value of 0 takes the full chain, and a larger request is cut to it.
// Every face-level gets a Surface, but render targets get no image bytes, which is why LockRect
// refuses them.
Texture::Texture(Kind kind, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                 Format format, Pool pool)
    : m_kind(kind),
      m_width(std::max(1u, width)),
      m_height(std::max(1u, height)),
      m_usage(usage),
      m_format(format),
      m_pool(pool) {
    uint32_t full = 1;
    for (uint32_t size = std::max(m_width, m_height); size > 1; size /= 2) {
        ++full;
    }
    m_levels = levels == 0 ? full : std::min(levels, full);
    const uint32_t faces = FaceCount();
    m_images.resize(static_cast<size_t>(faces) * m_levels);
    m_locked.assign(m_images.size(), false);
    m_surfaces.reserve(m_images.size());
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t l = 0; l < m_levels; ++l) {
            m_surfaces.push_back(std::make_unique<Surface>(
                Surface::Kind::TextureLevel, LevelWidth(l), LevelHeight(l), format, this, f, l));
        }
    }
    if (!IsRenderTarget()) {
        for (uint32_t f = 0; f < faces; ++f) {
            for (uint32_t l = 0; l < m_levels; ++l) {
                m_images[f * m_levels + l].resize(
                    LevelBytes(format, LevelWidth(l), LevelHeight(l)));
            }
        }
    }
}

Texture::~Texture() = default;

HResult Texture::GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>* surface) {
    if (surface == nullptr || m_kind != Kind::Plain || level >= m_levels) {
        return kErrInvalidCall;
    }
    // weak_from_this only locks when the texture is owned by a shared_ptr; a texture held any
    // other way gets kErrInvalidCall.
    std::shared_ptr<Texture> self = weak_from_this().lock();
    if (!self) {
        return kErrInvalidCall;
    }
    // Shares the texture's ownership: the surface lives as long as its texture.
    *surface = std::shared_ptr<Surface>(std::move(self), m_surfaces[level].get());
    return kOk;
}

HResult Texture::GetCubeMapSurface(CubeFace face, uint32_t level,
                                   std::shared_ptr<Surface>* surface) {
    const uint32_t f = static_cast<uint32_t>(face);
    // The face value must name one of the kCubeFaceCount faces of a cube texture, and the level
    // must lie in its chain.
    if (surface == nullptr || m_kind != Kind::Cube || f >= kCubeFaceCount || level >= m_levels) {
        return kErrInvalidCall;
    }
    std::shared_ptr<Texture> self = weak_from_this().lock();
    if (!self) {
        return kErrInvalidCall;
    }
    *surface = std::shared_ptr<Surface>(std::move(self), m_surfaces[f * m_levels + level].get());
    return kOk;
}

namespace {

// Serials start at 1 and rise by one for each Surface constructed; the atomic keeps them distinct
// when surfaces are made on several threads.
std::atomic<uint64_t> g_nextSurfaceSerial{1};

}  // namespace

Surface::Surface(Kind kind, uint32_t width, uint32_t height, Format format, Texture* container,
                 uint32_t face, uint32_t level)
    : m_kind(kind),
      m_width(width),
      m_height(height),
      m_format(format),
      m_container(container),
      m_face(face),
      m_level(level),
      m_serial(g_nextSurfaceSerial.fetch_add(1)) {}

Surface::~Surface() = default;

// Level 32 and above return 1, because shifting a 32-bit value by 32 or more is undefined.
uint32_t Texture::LevelWidth(uint32_t level) const {
    return level < 32 ? std::max(1u, m_width >> level) : 1u;
}

uint32_t Texture::LevelHeight(uint32_t level) const {
    return level < 32 ? std::max(1u, m_height >> level) : 1u;
}

// The flags are ignored. Each face-level has its own lock flag, so different levels can be locked
// together but one level cannot be locked twice. The pitch comes from LevelPitch of that level's
// width.
HResult Texture::LockRect(uint32_t level, LockedRect* locked, uint32_t /*flags*/, uint32_t face) {
    if (locked == nullptr || level >= m_levels || face >= FaceCount() || IsRenderTarget()) {
        return kErrInvalidCall;
    }
    const size_t index = static_cast<size_t>(face) * m_levels + level;
    if (m_locked[index]) {
        return kErrInvalidCall;
    }
    m_locked[index] = true;
    locked->pitch = static_cast<int32_t>(LevelPitch(m_format, LevelWidth(level)));
    locked->bits = m_images[index].data();
    return kOk;
}

// Render targets are not rejected here, but their levels are never locked, so unlocking one still
// fails on the flag check.
HResult Texture::UnlockRect(uint32_t level, uint32_t face) {
    if (level >= m_levels || face >= FaceCount()) {
        return kErrInvalidCall;
    }
    const size_t index = static_cast<size_t>(face) * m_levels + level;
    if (!m_locked[index]) {
        return kErrInvalidCall;
    }
    m_locked[index] = false;
    OnUnlock(level, face);
    return kOk;
}

}  // namespace gfx
