#pragma once
// Device resources: vertex buffers, index buffers, textures and surfaces. Each keeps a
// system-memory copy of its contents (what Lock hands out); a device that
// draws on a GPU subclasses them and uploads on Unlock. Resources are shared:
// the device keeps whatever is bound to it alive, as Direct3D's reference
// counting did.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/device/DeviceTypes.h"

namespace gfx {

class VertexBuffer {
public:
    VertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    virtual ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // offset and size in bytes; size 0 locks to the end. Fails when already
    // locked or when the range lies outside the buffer.
    HResult Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags = 0);
    HResult Unlock();

    uint32_t Length() const { return static_cast<uint32_t>(m_data.size()); }
    uint32_t GetUsage() const { return m_usage; }
    uint32_t GetFvf() const { return m_fvf; }
    Pool GetPool() const { return m_pool; }
    bool IsLocked() const { return m_locked; }
    const uint8_t* Data() const { return m_data.data(); }

protected:
    // Called by Unlock with the range that was locked.
    virtual void OnUnlock(uint32_t /*offset*/, uint32_t /*size*/, uint32_t /*flags*/) {}

private:
    std::vector<uint8_t> m_data;
    uint32_t m_usage;
    uint32_t m_fvf;
    Pool m_pool;
    bool m_locked = false;
    uint32_t m_lockOffset = 0;
    uint32_t m_lockSize = 0;
    uint32_t m_lockFlags = 0;
};

class IndexBuffer {
public:
    // format is Index16 or Index32.
    IndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool);
    virtual ~IndexBuffer();
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    HResult Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags = 0);
    HResult Unlock();

    uint32_t Length() const { return static_cast<uint32_t>(m_data.size()); }
    uint32_t GetUsage() const { return m_usage; }
    Format GetFormat() const { return m_format; }
    uint32_t IndexSize() const { return m_format == Format::Index32 ? 4 : 2; }
    Pool GetPool() const { return m_pool; }
    bool IsLocked() const { return m_locked; }
    const uint8_t* Data() const { return m_data.data(); }

protected:
    virtual void OnUnlock(uint32_t /*offset*/, uint32_t /*size*/, uint32_t /*flags*/) {}

private:
    std::vector<uint8_t> m_data;
    uint32_t m_usage;
    Format m_format;
    Pool m_pool;
    bool m_locked = false;
    uint32_t m_lockOffset = 0;
    uint32_t m_lockSize = 0;
    uint32_t m_lockFlags = 0;
};

// Bytes of one pixel, or of one 4×4 block for the DXT formats; 0 when the
// format cannot hold texels.
uint32_t FormatBlockBytes(Format format);
bool IsDepthFormat(Format format);
// Bytes from one row (of blocks) to the next and the total bytes of a level.
uint32_t LevelPitch(Format format, uint32_t width);
uint32_t LevelBytes(Format format, uint32_t width, uint32_t height);

class Texture;

// An image a device renders into or tests depth against (D3D8's surface):
// one level of a texture (of one face for a cube), a device's back buffer, a
// depth-stencil surface made by CreateDepthStencilSurface, or the depth
// buffer a device keeps with its back buffer. Surfaces are handed out as
// shared pointers; a texture level's surface keeps its texture alive.
class Surface {
public:
    enum class Kind { TextureLevel, BackBuffer, DepthStencil, AutoDepthStencil };

    // container is the texture a TextureLevel surface belongs to (not owned:
    // the texture owns its surfaces), null for the other kinds.
    Surface(Kind kind, uint32_t width, uint32_t height, Format format, Texture* container = nullptr,
            uint32_t face = 0, uint32_t level = 0);
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    Kind GetKind() const { return m_kind; }
    bool IsDepthStencil() const {
        return m_kind == Kind::DepthStencil || m_kind == Kind::AutoDepthStencil;
    }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    Format GetFormat() const { return m_format; }
    Texture* Container() const { return m_container; }  // Not owned.
    uint32_t Face() const { return m_face; }
    uint32_t Level() const { return m_level; }
    // Different for every surface the process makes; never reused, so a
    // device may key what it builds for a surface by it.
    uint64_t Serial() const { return m_serial; }

private:
    Kind m_kind;
    uint32_t m_width;
    uint32_t m_height;
    Format m_format;
    Texture* m_container;
    uint32_t m_face;
    uint32_t m_level;
    uint64_t m_serial;
};

// Whether a depth format has stencil bits.
bool HasStencil(Format format);

// A 2D texture with a mip chain (the 6-face cube variant shares the storage
// scheme: face f, level l is image f × levels + l).
class Texture : public std::enable_shared_from_this<Texture> {
public:
    enum class Kind { Plain, Cube };

    // levels 0 means the full chain down to 1×1.
    Texture(Kind kind, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
            Format format, Pool pool);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    Kind GetKind() const { return m_kind; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t LevelCount() const { return m_levels; }
    uint32_t FaceCount() const { return m_kind == Kind::Cube ? 6 : 1; }
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint32_t GetUsage() const { return m_usage; }
    Format GetFormat() const { return m_format; }
    Pool GetPool() const { return m_pool; }
    bool IsRenderTarget() const { return (m_usage & Usage::kRenderTarget) != 0; }

    // The whole level is locked (D3D's sub-rectangles are not needed here).
    // Render targets cannot be locked.
    HResult LockRect(uint32_t level, LockedRect* locked, uint32_t flags = 0, uint32_t face = 0);
    HResult UnlockRect(uint32_t level, uint32_t face = 0);

    const std::vector<uint8_t>& LevelData(uint32_t level, uint32_t face = 0) const {
        return m_images[face * m_levels + level];
    }

    // The surface of a level of a 2D texture, or of a face's level of a cube
    // texture; it keeps the texture alive. Fails for the other kind of texture,
    // a level or face out of range, or a texture not held by a shared pointer.
    HResult GetSurfaceLevel(uint32_t level, std::shared_ptr<Surface>* surface);
    HResult GetCubeMapSurface(CubeFace face, uint32_t level, std::shared_ptr<Surface>* surface);
    // The surface of face f, level l without sharing ownership (for devices).
    const Surface* SurfaceAt(uint32_t face, uint32_t level) const {
        return m_surfaces[face * m_levels + level].get();
    }

    // The depth-stencil surface a device made for this render target when it
    // was set without a depth surface of its own (see Device::SetRenderTarget).
    const std::shared_ptr<Surface>& AutomaticDepth() const { return m_automaticDepth; }
    void SetAutomaticDepth(std::shared_ptr<Surface> depth) { m_automaticDepth = std::move(depth); }

protected:
    virtual void OnUnlock(uint32_t /*level*/, uint32_t /*face*/) {}

private:
    Kind m_kind;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_levels;
    uint32_t m_usage;
    Format m_format;
    Pool m_pool;
    std::vector<std::vector<uint8_t>> m_images;
    std::vector<bool> m_locked;
    std::vector<std::unique_ptr<Surface>> m_surfaces;  // face × levels + level
    std::shared_ptr<Surface> m_automaticDepth;
};

}  // namespace gfx
