/*
 * Runs a Direct3D 8 style device on an OpenGL 3.3 context. The buffer, texture and depth-surface
 * classes keep the data their base classes hold in step with GL objects, uploading on unlock. They
 * all hold one GlShared, whose alive flag stops GL calls once the device is destroyed and whose
 * map caches framebuffers by surface serial. Each draw validates its ranges, then Flush brings GL
 * in step with DeviceBase's state in a fixed order: target and viewport, derived matrices and
 * per-group uniform versions, a program picked by FfpKey from a cache, uniforms, fixed-function
 * state and samplers, each compared with a shadow so unchanged state costs no GL call. Drawing
 * goes into an offscreen back buffer that Present copies, flipped, to the context's surface.
 */
#include "gfx/device/GlDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "gfx/device/FfpKey.h"
#include "gfx/device/FfpShaderGen.h"
#include "gfx/mesh/Fvf.h"

namespace gfx {

namespace {

// Where Direct3D puts a pixel's centre relative to OpenGL: Direct3D 8 samples
// pixels at integer coordinates, OpenGL half a pixel further on. Vertically a
// little less than half (one 1/256 step of the rasterizer's grid): measured on
// llvmpipe, whose fill rule under the upper-left origin otherwise leaves out
// the row below a horizontal edge that falls exactly on pixel centres and
// takes the row above, the opposite of Direct3D's top-left rule.
constexpr float kPixelCentreOffsetX = 0.5f;
// Works out to 0.49609375 of a pixel; UploadUniforms divides it by the viewport height to get the
// clip-space shift.
constexpr float kPixelCentreOffsetY = 0.5f - 1.0f / 256.0f;

// Sizes Program::loc and bounds the location lookup in ProgramFor, giving each FfpUniform entry
// before Count one slot.
constexpr int kUniformCount = static_cast<int>(FfpUniform::Count);

// Kept by the device and by every resource it made: resources outliving the
// device must not touch a context that is gone.
struct GlShared {
    // Cleared only at the very end of the device's destructor. Every resource checks it before any
    // GL call, while the framebuffer map may still be edited afterwards.
    bool alive = true;
    // Framebuffers by (colour surface serial, depth surface serial; 0 none).
    std::map<std::pair<uint64_t, uint64_t>, GLuint> framebuffers;

    // Drops the framebuffers that use a surface being destroyed.
    void Forget(uint64_t serial) {
        // A serial is matched against both halves of the key, so a surface used once as colour and
        // once as depth loses both framebuffers. erase hands back the next iterator, which keeps
        // the walk valid while entries are removed.
        for (auto it = framebuffers.begin(); it != framebuffers.end();) {
            if (it->first.first == serial || it->first.second == serial) {
                if (alive) {
                    glDeleteFramebuffers(1, &it->second);
                }
                it = framebuffers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Used by the destructor and by Reset. The map is always emptied, but the GL names are deleted
    // only while the context still belongs to a live device.
    void ForgetAll() {
        for (auto& [key, fbo] : framebuffers) {
            if (alive) {
                glDeleteFramebuffers(1, &fbo);
            }
        }
        framebuffers.clear();
    }
};

// ---------------------------------------------------------------- resources

class GlVertexBuffer : public VertexBuffer {
public:
    // Fills the GL store from the base class's copy at creation. Uploads go through
    // GL_COPY_WRITE_BUFFER so that GL_ARRAY_BUFFER and the vertex array's element buffer, whose
    // bindings the device mirrors in its shadows, are left untouched. The dynamic usage flag only
    // picks the storage hint.
    GlVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                   std::shared_ptr<GlShared> shared)
        : VertexBuffer(length, usage, fvf, pool), m_shared(std::move(shared)) {
        glGenBuffers(1, &m_name);
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        glBufferData(GL_COPY_WRITE_BUFFER, length, Data(),
                     (usage & Usage::kDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    // Once the device is gone the name is dropped without a GL call, since its context may be gone
    // too.
    ~GlVertexBuffer() override {
        if (m_shared->alive) {
            glDeleteBuffers(1, &m_name);
        }
    }
    GLuint Name() const { return m_name; }
    // Own compares this with the device's own GlShared to tell this device's buffers from another
    // device's.
    const GlShared* Owner() const { return m_shared.get(); }

protected:
    // Called with the byte range and lock flags of the lock being released, after the CPU copy has
    // been written, and passes that copy on in one of three ways. A dead context or an empty range
    // sends nothing.
    void OnUnlock(uint32_t offset, uint32_t size, uint32_t flags) override {
        if (!m_shared->alive || size == 0) {
            return;
        }
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        // Respecifies the whole store from the full copy, Length() bytes, not only the locked
        // range.
        if (flags & Lock::kDiscard) {
            // A fresh store: draws still queued keep reading the old one.
            glBufferData(GL_COPY_WRITE_BUFFER, Length(), Data(), GL_DYNAMIC_DRAW);
        } else if (flags & Lock::kNoOverwrite) {
            // Maps without waiting on the GPU, relying on the lock's promise that draws in flight
            // don't read this range. When the map returns null the range is not copied.
            void* p = glMapBufferRange(
                GL_COPY_WRITE_BUFFER, offset, size,
                GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
            if (p != nullptr) {
                std::memcpy(p, Data() + offset, size);
                glUnmapBuffer(GL_COPY_WRITE_BUFFER);
            }
        } else {
            // A plain update, which GL orders after the draws already queued.
            glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, Data() + offset);
        }
    }

private:
    std::shared_ptr<GlShared> m_shared;
    GLuint m_name = 0;
};

// Mirrors GlVertexBuffer without the no-overwrite path, and also tracks the largest index for draw
// validation.
class GlIndexBuffer : public IndexBuffer {
public:
    GlIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                  std::shared_ptr<GlShared> shared)
        : IndexBuffer(length, usage, format, pool), m_shared(std::move(shared)) {
        glGenBuffers(1, &m_name);
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        glBufferData(GL_COPY_WRITE_BUFFER, length, Data(),
                     (usage & Usage::kDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    ~GlIndexBuffer() override {
        if (m_shared->alive) {
            glDeleteBuffers(1, &m_name);
        }
    }
    GLuint Name() const { return m_name; }
    const GlShared* Owner() const { return m_shared.get(); }
    // The largest index the buffer holds (draws whose vertices cover it need no scan).
    uint32_t MaxIndex() const { return m_maxIndex; }

protected:
    void OnUnlock(uint32_t offset, uint32_t size, uint32_t flags) override {
        // Rescans every index, not just the unlocked range, on each unlock and even when nothing
        // is uploaded, so MaxIndex always matches the CPU copy. A 16-bit buffer holding 0, 1, 2,
        // 2, 1, 3 gives 3.
        m_maxIndex = 0;
        const uint32_t count = Length() / IndexSize();
        for (uint32_t i = 0; i < count; ++i) {
            m_maxIndex = std::max(m_maxIndex, IndexAt(i));
        }
        if (!m_shared->alive || size == 0) {
            return;
        }
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        if (flags & Lock::kDiscard) {
            glBufferData(GL_COPY_WRITE_BUFFER, Length(), Data(), GL_DYNAMIC_DRAW);
        } else {
            glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, Data() + offset);
        }
    }

public:
    // Reads through memcpy so an index needs no alignment; 16-bit values widen to 32 bits. Callers
    // keep i below Length() / IndexSize().
    uint32_t IndexAt(uint32_t i) const {
        if (IndexSize() == 4) {
            uint32_t v;
            std::memcpy(&v, Data() + 4 * i, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, Data() + 2 * i, 2);
        return v;
    }

private:
    std::shared_ptr<GlShared> m_shared;
    GLuint m_name = 0;
    uint32_t m_maxIndex = 0;
};

// Describes how a Format is stored and read: the internal format, the format and type of the
// uploaded bytes, whether they are compressed blocks, and the swizzle that maps what the shader
// reads (r, g, b, a) onto stored channels, identity by default.
struct GlFormat {
    GLenum internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// Returns false for formats with no GL form, leaving *out as it was. The X formats share the
// layout of their A twins and only swizzle alpha to 1, so whatever the X bits hold never reaches a
// shader.
bool GlFormatFor(Format format, GlFormat* out) {
    GlFormat f;
    switch (format) {
        case Format::A8R8G8B8:  // bytes B, G, R, A
            f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
            break;
        case Format::X8R8G8B8:
            f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
            f.swizzle[3] = GL_ONE;
            break;
        case Format::R8G8B8:  // bytes B, G, R
            f = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
            break;
        case Format::R5G6B5:
            // With GL_UNSIGNED_SHORT_5_6_5 the first component, red, sits in the top five bits of
            // each 16-bit word, as in R5G6B5.
            f = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
            break;
        case Format::X1R5G5B5:
            // The REV packing puts the last component, alpha, in bit 15 and blue in the low five
            // bits, matching the A1R5G5B5 word.
            f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            f.swizzle[3] = GL_ONE;
            break;
        case Format::A1R5G5B5:
            f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            break;
        case Format::A4R4G4B4:
            f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
            break;
        case Format::X4R4G4B4:
            f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
            f.swizzle[3] = GL_ONE;
            break;
        case Format::A8:
            f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
            // Stored in the red channel, so the shader reads colour as 0 and alpha as the stored
            // byte.
            f.swizzle[0] = f.swizzle[1] = f.swizzle[2] = GL_ZERO;
            f.swizzle[3] = GL_RED;
            break;
        case Format::L8:
            f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
            // Luminance is copied to all three colour channels.
            f.swizzle[1] = f.swizzle[2] = GL_RED;
            f.swizzle[3] = GL_ONE;
            break;
        case Format::A8L8:  // bytes L, A
            f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
            f.swizzle[1] = f.swizzle[2] = GL_RED;
            f.swizzle[3] = GL_GREEN;
            break;
        case Format::Dxt1:
            // The RGBA form of DXT1 keeps the one-bit alpha of blocks that use it.
            f = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
            break;
        case Format::Dxt2:
        // Dxt2 and Dxt4 share the block layouts of Dxt3 and Dxt5, so they take those formats.
        case Format::Dxt3:
            f = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
            break;
        case Format::Dxt4:
        case Format::Dxt5:
            f = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
            break;
        default:
            return false;
    }
    *out = f;
    return true;
}

class GlTexture : public Texture {
public:
    // Binds on the scratch unit so the per-stage bindings mirrored in Impl::boundTexture stay
    // true, sets the level range and swizzle, then allocates and uploads each face and level.
    GlTexture(Kind kind, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
              Format format, Pool pool, std::shared_ptr<GlShared> shared)
        : Texture(kind, width, height, levels, usage, format, pool), m_shared(std::move(shared)) {
        GlFormatFor(format, &m_format);
        m_target = kind == Kind::Cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        glGenTextures(1, &m_name);
        glActiveTexture(GL_TEXTURE0 + kScratchUnit);
        glBindTexture(m_target, m_name);
        glTexParameteri(m_target, GL_TEXTURE_BASE_LEVEL, 0);
        // Capping the level range at the levels given keeps the texture complete: with 3 levels,
        // GL uses levels 0 to 2 and asks for no more.
        glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(LevelCount() - 1));
        glTexParameteriv(m_target, GL_TEXTURE_SWIZZLE_RGBA, m_format.swizzle);
        for (uint32_t face = 0; face < FaceCount(); ++face) {
            for (uint32_t level = 0; level < LevelCount(); ++level) {
                Upload(level, face);
            }
        }
    }
    ~GlTexture() override {
        // A render-target texture's levels can be attached in cached framebuffers. Each face and
        // level's surface serial is forgotten first so no cached framebuffer keeps the deleted
        // texture.
        if (IsRenderTarget()) {
            for (uint32_t face = 0; face < FaceCount(); ++face) {
                for (uint32_t level = 0; level < LevelCount(); ++level) {
                    m_shared->Forget(SurfaceAt(face, level)->Serial());
                }
            }
        }
        if (m_shared->alive) {
            glDeleteTextures(1, &m_name);
        }
    }

    GLuint Name() const { return m_name; }
    GLenum Target() const { return m_target; }
    const GlShared* Owner() const { return m_shared.get(); }

    // The unit just past the stage units 0 to kMaxStages − 1, so binding here for uploads never
    // changes a unit a draw samples from.
    static constexpr GLuint kScratchUnit = kMaxStages;  // unit used for uploads only

protected:
    // Re-uploads the whole level and face after a lock. The scratch unit is rebound because
    // another texture may have been bound there since.
    void OnUnlock(uint32_t level, uint32_t face) override {
        if (m_shared->alive) {
            glActiveTexture(GL_TEXTURE0 + kScratchUnit);
            glBindTexture(m_target, m_name);
            Upload(level, face);
        }
    }

private:
    // Cube faces follow GL's order starting at POSITIVE_X, face n being POSITIVE_X + n. Unpack
    // alignment 1 matters for rows whose byte width is not a multiple of 4, such as an R8G8B8
    // level 3 pixels wide, 9 bytes per row.
    void Upload(uint32_t level, uint32_t face) {
        const GLenum target =
            m_target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        const auto w = static_cast<GLsizei>(LevelWidth(level));
        const auto h = static_cast<GLsizei>(LevelHeight(level));
        const auto l = static_cast<GLint>(level);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (IsRenderTarget()) {
            // Render targets get storage only; the format and type just describe the absent data.
            glTexImage2D(target, l, static_cast<GLint>(m_format.internal), w, h, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, nullptr);
            return;
        }
        const std::vector<uint8_t>& data = LevelData(level, face);
        // Rows go in as they are: the first row of an image is texture row 0,
        // which is where Direct3D's v = 0 samples.
        if (m_format.compressed) {
            // The size passed is the byte count of the level's block data.
            glCompressedTexImage2D(target, l, m_format.internal, w, h, 0,
                                   static_cast<GLsizei>(data.size()), data.data());
        } else {
            glTexImage2D(target, l, static_cast<GLint>(m_format.internal), w, h, 0, m_format.format,
                         m_format.type, data.data());
        }
    }

    std::shared_ptr<GlShared> m_shared;
    GlFormat m_format;
    GLenum m_target = GL_TEXTURE_2D;
    GLuint m_name = 0;
};

// A depth-stencil surface: a renderbuffer of the nearest GL depth format.
class GlDepthSurface : public Surface {
public:
    // Picks the nearest GL depth format, defaulting to 24-bit depth with 8 stencil bits.
    GlDepthSurface(uint32_t width, uint32_t height, Format format, std::shared_ptr<GlShared> shared)
        : Surface(Kind::DepthStencil, width, height, format), m_shared(std::move(shared)) {
        GLenum internal = GL_DEPTH24_STENCIL8;
        switch (format) {
            case Format::D16:
            case Format::D16Lockable:
                internal = GL_DEPTH_COMPONENT16;
                break;
            case Format::D24X8:
                internal = GL_DEPTH_COMPONENT24;
                break;
            case Format::D32:
                internal = GL_DEPTH_COMPONENT32F;
                break;
            default:  // D15S1, D24S8, D24X4S4: 8 stencil bits are the nearest
                break;
        }
        // Formats with stencil attach at the depth-stencil point so stencil tests have a buffer;
        // the rest attach as depth only.
        m_attachment = HasStencil(format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glGenRenderbuffers(1, &m_name);
        glBindRenderbuffer(GL_RENDERBUFFER, m_name);
        glRenderbufferStorage(GL_RENDERBUFFER, internal, static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
    }
    ~GlDepthSurface() override {
        // Forgotten before deletion so no cached framebuffer keeps this renderbuffer's name; the
        // map is edited even when the context is gone.
        m_shared->Forget(Serial());
        if (m_shared->alive) {
            glDeleteRenderbuffers(1, &m_name);
        }
    }
    GLuint Name() const { return m_name; }
    GLenum Attachment() const { return m_attachment; }
    const GlShared* Owner() const { return m_shared.get(); }

private:
    std::shared_ptr<GlShared> m_shared;
    GLuint m_name = 0;
    GLenum m_attachment = GL_DEPTH_STENCIL_ATTACHMENT;
};

// ---------------------------------------------------------------- helpers

// The resource as this device's own kind, or null when another device made it.
template <typename T, typename Base>
T* Own(Base* resource, const std::shared_ptr<GlShared>& shared) {
    // dynamic_cast rejects another concrete class, and the owner check rejects the same class made
    // by another device, since each device has its own GlShared. A null resource also gives null.
    T* own = dynamic_cast<T*>(resource);
    return own != nullptr && own->Owner() == shared.get() ? own : nullptr;
}

GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList:
            return GL_POINTS;
        case PrimitiveType::LineList:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    // Values outside the enum draw triangles.
    return GL_TRIANGLES;
}

GLenum GlCompare(uint32_t func) {
    switch (static_cast<Cmp>(func)) {
        case Cmp::Never:
            return GL_NEVER;
        case Cmp::Less:
            return GL_LESS;
        case Cmp::Equal:
            return GL_EQUAL;
        case Cmp::LessEqual:
            return GL_LEQUAL;
        case Cmp::Greater:
            return GL_GREATER;
        case Cmp::NotEqual:
            return GL_NOTEQUAL;
        case Cmp::GreaterEqual:
            return GL_GEQUAL;
        default:
            // Any value not listed above compares as always passing.
            return GL_ALWAYS;
    }
}

// destAlpha false: the target has no alpha and reads it as 1.
GLenum GlBlend(uint32_t blend, bool destAlpha) {
    // DestAlpha and InvDestAlpha become 1 and 0 when the target has no alpha, since its alpha
    // reads 1. The BothSrcAlpha pairs are resolved by the caller, and unknown values give GL_ONE.
    switch (static_cast<Blend>(blend)) {
        case Blend::Zero:
            return GL_ZERO;
        case Blend::One:
            return GL_ONE;
        case Blend::SrcColor:
            return GL_SRC_COLOR;
        case Blend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha:
            return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha:
            return destAlpha ? GL_DST_ALPHA : GL_ONE;
        case Blend::InvDestAlpha:
            return destAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
        case Blend::DestColor:
            return GL_DST_COLOR;
        case Blend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

GLenum GlBlendOp(uint32_t op) {
    switch (static_cast<BlendOp>(op)) {
        case BlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min:
            return GL_MIN;
        case BlendOp::Max:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum GlStencilOp(uint32_t op) {
    // Direct3D's saturating steps clamp like GL_INCR and GL_DECR, while its plain Incr and Decr
    // wrap around like the _WRAP forms. Unknown operations keep the value.
    switch (static_cast<StencilOp>(op)) {
        case StencilOp::Zero:
            return GL_ZERO;
        case StencilOp::Replace:
            return GL_REPLACE;
        case StencilOp::IncrSat:
            return GL_INCR;
        case StencilOp::DecrSat:
            return GL_DECR;
        case StencilOp::Invert:
            return GL_INVERT;
        case StencilOp::Incr:
            return GL_INCR_WRAP;
        case StencilOp::Decr:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLint GlAddress(uint32_t mode) {
    // Wrap and unknown modes repeat; Border uses the border colour set on the sampler in
    // ApplySamplers.
    switch (static_cast<TextureAddress>(mode)) {
        case TextureAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp:
            return GL_CLAMP_TO_EDGE;
        case TextureAddress::Border:
            return GL_CLAMP_TO_BORDER;
        case TextureAddress::MirrorOnce:
            return GL_MIRROR_CLAMP_TO_EDGE;
        default:
            return GL_REPEAT;
    }
}

std::array<float, 4> ColorToFloats(Color c) {
    // Unpacks a 0xAARRGGBB word into r, g, b, a in 0 to 1: 0x80FF0000 gives 1, 0, 0 and 128/255,
    // about 0.502.
    return {((c >> 16) & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, (c & 0xff) / 255.0f,
            ((c >> 24) & 0xff) / 255.0f};
}

std::array<float, 4> ToFloats(const ColourF& c) {
    return {c.r, c.g, c.b, c.a};
}

// Transpose of the inverse of the upper 3×3 of m (the cofactor matrix over the
// determinant), rows first. A singular matrix gives zeros.
std::array<float, 9> NormalMatrix(const Matrix& m) {
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    // Cofactors of the 3×3, each the signed 2×2 minor left when its row and column are removed.
    const float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const float c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    const float c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    // Expands along the first row. For a uniform scale by 2 the determinant is 8 and each diagonal
    // cofactor 4, giving 0.5 on the diagonal.
    const float det = a * c00 + b * c01 + c * c02;
    // A singular or non-finite determinant returns zeros instead of dividing, so normals transform
    // to zero.
    if (det == 0.0f || !std::isfinite(det)) {
        return {};
    }
    const float k = 1.0f / det;
    return {c00 * k, c01 * k, c02 * k, c10 * k, c11 * k, c12 * k, c20 * k, c21 * k, c22 * k};
}

enum Group {
    // Uniforms are sent per group. The device holds a version for each group and each program the
    // version it last received, and a group is sent when the two differ.
    kGroupTransform,
    kGroupTexMatrices,
    kGroupMaterial,
    kGroupLights,
    kGroupFog,
    kGroupPixel,
    kGroupViewport,
    kGroupClip,
    kGroupVsConst,
    kGroupCount,
};

// The fixed GL state a draw needs, compared with what was last applied.
struct FixedState {
    // The defaults equal what ResetGlState sets, so a default-built FixedState is a correct shadow
    // right after a reset.
    bool depthTest = false;
    GLenum depthFunc = GL_LESS;
    bool depthMask = true;
    bool cull = false;
    GLenum cullFace = GL_BACK;
    GLenum polygonMode = GL_FILL;
    bool blend = false;
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ZERO;
    GLenum blendOp = GL_FUNC_ADD;
    // Bit 0 is red, 1 green, 2 blue and 3 alpha, as in the ColorWriteEnable render state.
    uint32_t colorMask = 0xf;
    bool stencil = false;
    GLenum stencilFunc = GL_ALWAYS;
    GLint stencilRef = 0;
    GLuint stencilMask = 0xffffffffu;
    GLuint stencilWriteMask = 0xffffffffu;
    GLenum stencilFail = GL_KEEP;
    GLenum stencilZFail = GL_KEEP;
    GLenum stencilPass = GL_KEEP;
    // Used, negated, as both the factor and the units of glPolygonOffset.
    float zBias = 0.0f;
    float pointSize = 1.0f;
    // Bit i enables GL_CLIP_DISTANCEi.
    uint32_t clipPlanes = 0;
    bool depthClamp = false;
    bool operator==(const FixedState&) const = default;
};

struct SamplerState {
    // Defaults match the sampler parameters ResetGlState writes; border 0 unpacks to all-zero
    // floats, the zero border set there.
    GLint wrapS = GL_REPEAT;
    GLint wrapT = GL_REPEAT;
    GLint wrapR = GL_REPEAT;
    GLint mag = GL_NEAREST;
    GLint min = GL_NEAREST;
    float lodBias = 0.0f;
    float anisotropy = 1.0f;
    // A 0xAARRGGBB word.
    uint32_t border = 0;
    bool operator==(const SamplerState&) const = default;
};

// Vertex data arrangement last given to the vertex array.
struct LayoutState {
    // Holds the current vertex shader value, an FVF code or a shader handle, as ApplyLayout fills
    // it.
    GLuint buffer = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    bool operator==(const LayoutState&) const = default;
};

// Streaming buffer for immediate draws: written only ahead of what queued
// draws read, started afresh (orphaned) when full.
class RingBuffer {
public:
    // Allocates capacity bytes with no contents. The target is recorded, but every write goes
    // through GL_COPY_WRITE_BUFFER.
    void Init(GLenum target, size_t capacity) {
        m_target = target;
        m_capacity = capacity;
        glGenBuffers(1, &m_name);
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_capacity), nullptr,
                     GL_STREAM_DRAW);
    }
    // Run only by the device's destructor while its context is current.
    void Destroy() {
        if (m_name != 0) {
            glDeleteBuffers(1, &m_name);
        }
        m_name = 0;
    }
    // Returns the byte offset the data was written at (a multiple of align).
    size_t Write(const void* data, size_t size, size_t align) {
        // Rounds the write position up to align. With 100 bytes used and a 24-byte stride the data
        // goes at 120, which a draw can address as first vertex 120 / 24 = 5.
        size_t pos = (m_pos + align - 1) / align * align;
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        // When the data doesn't fit, the store is replaced and writing starts at 0; GL keeps the
        // old store for draws still reading it. Capacity only grows, to at least twice the
        // request: a 6 MiB write into a 4 MiB ring makes it 12 MiB.
        if (pos + size > m_capacity) {
            m_capacity = std::max(m_capacity, size * 2);
            glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_capacity), nullptr,
                         GL_STREAM_DRAW);
            pos = 0;
        }
        // Mapped unsynchronized: since the last replacement every range handed out lies before
        // m_pos and this one starts at or after it, so no queued draw reads these bytes.
        void* p = glMapBufferRange(
            GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(pos), static_cast<GLsizeiptr>(size),
            GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (p != nullptr) {
            std::memcpy(p, data, size);
            glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        }
        m_pos = pos + size;
        return pos;
    }
    GLuint Name() const { return m_name; }

private:
    GLenum m_target = GL_ARRAY_BUFFER;
    GLuint m_name = 0;
    size_t m_capacity = 0;
    size_t m_pos = 0;
};

GLuint CompileShader(GLenum type, const std::string& source, std::string* log) {
    // Returns the shader name, or returns 0 with the info log (at most 2047 characters) in *log
    // after deleting the failed shader.
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
        *log = buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// ---------------------------------------------------------------- device

struct GlDevice::Program {
    // One linked program for one FfpKey, owned by Impl::programs for the device's lifetime.
    GLuint program = 0;
    // Holds -1 for a uniform the linked program does not use. GL ignores uploads to -1, and most
    // uploads below skip it too.
    std::array<GLint, kUniformCount> loc{};
    // Location of each constant register (vertex programs only), so that a
    // range of them can be sent from its first one.
    std::vector<GLint> vsConstLoc;
    // Starts at 0. ResetGlState in Create bumps every device version to at least 1, so a new
    // program gets every group on first use.
    std::array<uint64_t, kGroupCount> uploaded{};  // version of each uniform group last sent
};

namespace {

// Adds the time a call takes to a total (the steady clock is read without
// entering the kernel, so timing every draw costs little).
class CallTimer {
public:
    // Adds the time from construction to destruction to the total, so a timer declared first in a
    // call covers all of it, including early returns.
    explicit CallTimer(double& total) : m_total(total), m_start(std::chrono::steady_clock::now()) {}
    ~CallTimer() {
        m_total +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

private:
    double& m_total;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace

struct GlDevice::Impl {
    GlContext* context = nullptr;  // Not owned.
    // Seconds spent in the calls that hand work to GL (CallSeconds).
    double callSeconds = 0.0;
    // Shared with every resource the device makes, so they can tell whether the context is still
    // usable.
    std::shared_ptr<GlShared> shared = std::make_shared<GlShared>();
    // The only vertex array, bound at creation for the device's life; attribute pointers and the
    // element buffer binding live in it.
    GLuint vao = 0;
    // The back buffer: a framebuffer with a BGRA8 colour texture and a 24/8 depth-stencil
    // renderbuffer.
    GLuint backFbo = 0;
    GLuint backColor = 0;
    GLuint backDepth = 0;
    GLint maxTextureSize = 0;
    float maxAnisotropy = 1.0f;
    // Streaming stores for the draws that take vertices and indices from caller memory.
    RingBuffer vertexRing;
    RingBuffer indexRing;
    // One sampler object per stage, bound to its unit once; samplerShadow mirrors their
    // parameters.
    std::array<GLuint, kMaxStages> samplers{};
    std::array<SamplerState, kMaxStages> samplerShadow{};
    // Texture bound on each stage unit; 0 after a reset, so the next use binds again.
    std::array<GLuint, kMaxStages> boundTexture{};
    std::array<GLenum, kMaxStages> boundTarget{};
    std::unordered_map<FfpKey, std::unique_ptr<Program>, FfpKeyHash> programs;
    // Program in use, or null when not known, as after ProgramFor binds another one or after a
    // reset.
    Program* current = nullptr;
    FfpKey key;
    // False after a reset or a failed build, which makes the next Flush rebuild the key.
    bool keyValid = false;
    // Log of the latest failed compile or link, for LastShaderError.
    std::string shaderError;
    FixedState fixed;
    LayoutState layout;
    uint32_t enabledAttributes = 0xffff;  // vertex attributes left enabled (all: unknown)
    // Element buffer last bound in the vertex array.
    GLuint elementBuffer = 0;
    GLuint boundFbo = 0;
    // Set by BindTarget; only an A8R8G8B8 colour surface counts as having alpha.
    bool targetHasAlpha = true;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;

    // Version of each uniform group, bumped when its source changes.
    std::array<uint64_t, kGroupCount> version{};
    // Constant registers [low, high) changed by the latest constants version; a
    // program one version behind needs only those.
    uint32_t vsRangeLow = 0;
    uint32_t vsRangeHigh = kVertexShaderConstants;
    // Values derived per version.
    Matrix wvp;
    Matrix wv;
    std::array<float, 9> normalMatrix{};
    // Last values seen, compared raw so that a render-state change touching none of them bumps no
    // version; fogParams holds the float render states' bits.
    uint32_t ambient = 0;
    uint32_t fogColor = 0;
    std::array<uint32_t, 3> fogParams{};
    uint32_t tfactor = 0;
    uint32_t alphaRef = 0;
    // Forces the render-state groups to bump on the first UpdateDerived after a reset, even when
    // the values equal these zero defaults.
    bool firstFlush = true;
};

// Create attaches the context afterwards.
GlDevice::GlDevice(const PresentParameters& params)
    : DeviceBase(params), m_impl(std::make_unique<Impl>()) {}

GlDevice::~GlDevice() {
    // Made current first so the deletes reach this device's context. Clearing the state and the
    // target pointers lets resources held only by the device be destroyed now, while alive is
    // still true, so they release their GL names and framebuffers. alive goes false last; after
    // that, surviving resources make no GL calls.
    if (m_impl) {
        Impl& g = *m_impl;
        g.context->MakeCurrent();
        // Resources that outlive the device must leave the context alone.
        m_state = DeviceState{};
        m_target.reset();
        m_depth.reset();
        m_backBuffer.reset();
        m_autoDepth.reset();
        g.shared->ForgetAll();
        for (auto& [key, program] : g.programs) {
            glDeleteProgram(program->program);
        }
        glDeleteSamplers(kMaxStages, g.samplers.data());
        g.vertexRing.Destroy();
        g.indexRing.Destroy();
        glDeleteFramebuffers(1, &g.backFbo);
        glDeleteTextures(1, &g.backColor);
        glDeleteRenderbuffers(1, &g.backDepth);
        glDeleteVertexArrays(1, &g.vao);
        g.shared->alive = false;
    }
}

std::unique_ptr<GlDevice> GlDevice::Create(GlContext* context, const PresentParameters& params,
                                           std::string* error) {
    // Stores the message when error is given and returns null, which converts to the empty
    // unique_ptr.
    auto fail = [error](const std::string& what) {
        if (error != nullptr) {
            *error = what;
        }
        return nullptr;
    };
    if (context == nullptr || !context->MakeCurrent()) {
        return fail("no current OpenGL context");
    }
    // libepoxy reports the version as major × 10 + minor, so 33 is 3.3.
    if (epoxy_gl_version() < 33) {
        return fail("OpenGL 3.3 is needed");
    }
    // The same back-buffer limits Reset enforces: a non-zero size up to kMaxTextureSize and one of
    // the two 32-bit formats.
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
        params.backBufferWidth > kMaxTextureSize || params.backBufferHeight > kMaxTextureSize ||
        (params.backBufferFormat != Format::A8R8G8B8 &&
         params.backBufferFormat != Format::X8R8G8B8)) {
        return fail("unsupported back buffer");
    }
    // Clip control is what lets the upper-left origin and the 0 to 1 depth range be set below.
    const bool clipControl =
        epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (!clipControl) {
        return fail("GL_ARB_clip_control is needed");
    }
    std::unique_ptr<GlDevice> device(new GlDevice(params));
    Impl& g = *device->m_impl;
    g.context = context;
    // Caps the texture size GetDeviceCaps reports.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g.maxTextureSize);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        // Without either extension the maximum stays 1, and ApplySamplers then never sets
        // anisotropy.
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &g.maxAnisotropy);
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    // Each stage unit keeps its own sampler bound from here on, so later changes only edit sampler
    // parameters.
    glGenSamplers(kMaxStages, g.samplers.data());
    for (uint32_t s = 0; s < kMaxStages; ++s) {
        glBindSampler(s, g.samplers[s]);
    }
    // Starting sizes of 4 MiB and 1 MiB; RingBuffer::Write grows them when a draw needs more.
    g.vertexRing.Init(GL_ARRAY_BUFFER, 4u << 20);
    g.indexRing.Init(GL_ELEMENT_ARRAY_BUFFER, 1u << 20);
    // Direct3D's depth range and a target whose first memory row is the top.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Flat-shaded values come from a primitive's first vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Under an upper-left origin the window's y runs downwards like Direct3D's
    // screen, so Direct3D's clockwise is OpenGL's clockwise.
    glFrontFace(GL_CW);
    if (!device->CreateBackBuffer()) {
        return fail("the back buffer cannot be created");
    }
    // Runs last, so the shadows match GL whatever the calls above left bound.
    device->ResetGlState();
    return device;
}

// Names are made on the first call only; Reset calls this again to reallocate storage at the new
// size. Depth is attached only when an automatic depth-stencil buffer was asked for, and 0
// detaches it. The back framebuffer is left bound and recorded in boundFbo, and the result says
// whether it is complete.
bool GlDevice::CreateBackBuffer() {
    Impl& g = *m_impl;
    if (g.backFbo == 0) {
        glGenFramebuffers(1, &g.backFbo);
        glGenTextures(1, &g.backColor);
        glGenRenderbuffers(1, &g.backDepth);
    }
    const auto w = static_cast<GLsizei>(m_params.backBufferWidth);
    const auto h = static_cast<GLsizei>(m_params.backBufferHeight);
    // Uses the scratch unit so no stage unit's binding changes.
    glActiveTexture(GL_TEXTURE0 + GlTexture::kScratchUnit);
    glBindTexture(GL_TEXTURE_2D, g.backColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // One level only, so the texture is complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, g.backDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, g.backFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.backColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_params.enableAutoDepthStencil ? g.backDepth : 0);
    g.boundFbo = g.backFbo;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Puts the GL state and its shadows in step.
void GlDevice::ResetGlState() {
    // Writes every GL setting the shadows track with the values of FixedState{} and
    // SamplerState{}, then marks the other caches unknown: no layout, every attribute possibly
    // enabled, no element buffer, no program, no key. Every group version is bumped so each cached
    // program re-sends all its uniforms, and all dirty bits are set.
    Impl& g = *m_impl;
    g.fixed = FixedState{};
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xffffffffu);
    glStencilMask(0xffffffffu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 0.0f);
    glPointSize(1.0f);
    // All six user clip distances go off, matching clipPlanes 0.
    for (int i = 0; i < 6; ++i) {
        glDisable(GL_CLIP_DISTANCE0 + i);
    }
    glDisable(GL_DEPTH_CLAMP);
    for (uint32_t s = 0; s < kMaxStages; ++s) {
        g.samplerShadow[s] = SamplerState{};
        GLuint sm = g.samplers[s];
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GL_REPEAT);
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, 0.0f);
        const float zero[4] = {0, 0, 0, 0};
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, zero);
        g.boundTexture[s] = 0;
        g.boundTarget[s] = 0;
    }
    g.layout = LayoutState{};
    g.enabledAttributes = 0xffff;
    g.elementBuffer = 0;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g.current = nullptr;
    glUseProgram(0);
    g.keyValid = false;
    // Every program's recorded versions now differ from the device's, forcing full uploads.
    for (auto& v : g.version) {
        ++v;
    }
    g.vsRangeLow = 0;
    g.vsRangeHigh = kVertexShaderConstants;
    g.firstFlush = true;
    m_dirty = kDirtyAll;
}

// Fills a fresh Caps from the device's limits. The texture size is the smaller of GL's limit and
// kMaxTextureSize, and the anisotropy maximum is truncated to a whole number.
HResult GlDevice::GetDeviceCaps(Caps* caps) const {
    if (caps == nullptr) {
        return kErrInvalidCall;
    }
    *caps = Caps{};
    // No W-buffer: callers use Z.
    caps->rasterCaps = RasterCaps::kZTest | RasterCaps::kFogVertex | RasterCaps::kFogTable |
                       RasterCaps::kMipMapLodBias | RasterCaps::kZBias | RasterCaps::kWFog |
                       RasterCaps::kZFog | RasterCaps::kColorPerspective;
    const auto maxSize =
        std::min<uint32_t>(static_cast<uint32_t>(m_impl->maxTextureSize), kMaxTextureSize);
    caps->maxTextureWidth = caps->maxTextureHeight = maxSize;
    caps->maxTextureBlendStages = caps->maxSimultaneousTextures = kMaxStages;
    caps->maxActiveLights = 8;
    caps->maxUserClipPlanes = DeviceState::kMaxClipPlanes;
    caps->maxAnisotropy = static_cast<uint32_t>(m_impl->maxAnisotropy);
    caps->maxPrimitiveCount = kMaxPrimitiveCount;
    caps->maxVertexIndex = 0xffffff;
    caps->maxStreams = 1;
    caps->maxStreamStride = 1024;
    caps->maxPointSize = 64.0f;
    caps->vertexShaderVersion = 0xfffe0101u;  // 1.1
    caps->maxVertexShaderConst = kVertexShaderConstants;
    return kOk;
}

// Checks the parameters before touching anything, so a rejected Reset leaves the device as it was.
// A context that cannot be made current reports the device lost. Framebuffers are dropped before
// the back buffer is rebuilt, then GL state is reset to match the cleared shadows.
HResult GlDevice::Reset(const PresentParameters& params) {
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
        params.backBufferWidth > kMaxTextureSize || params.backBufferHeight > kMaxTextureSize ||
        (params.backBufferFormat != Format::A8R8G8B8 &&
         params.backBufferFormat != Format::X8R8G8B8)) {
        return kErrInvalidCall;
    }
    if (!m_impl->context->MakeCurrent()) {
        return kErrDeviceLost;
    }
    m_params = params;
    // Framebuffers of the old back buffer's surfaces go; the rest are rebuilt on use.
    m_impl->shared->ForgetAll();
    ResetState();
    if (!CreateBackBuffer()) {
        return kErrOutOfVideoMemory;
    }
    ResetGlState();
    return kOk;
}

HResult GlDevice::BeginScene() {
    if (m_inScene) {
        return kErrInvalidCall;
    }
    // Only the flag changes; no GL call is made.
    m_inScene = true;
    return kOk;
}

HResult GlDevice::EndScene() {
    CallTimer timer(m_impl->callSeconds);
    if (!m_inScene) {
        return kErrInvalidCall;
    }
    m_inScene = false;
    // glFlush hands the queued commands to GL without waiting for them.
    glFlush();
    return kOk;
}

HResult GlDevice::Present() {
    CallTimer timer(m_impl->callSeconds);
    Impl& g = *m_impl;
    // The blit reads the back buffer and writes the surface's framebuffer. A destination y running
    // from height down to 0 flips the image, and GL_LINEAR scales when the sizes differ: a 640×480
    // back buffer in a 1280×960 surface spreads each pixel over 2×2. Without a surface only the
    // flush happens.
    if (g.context->HasSurface()) {
        uint32_t width = 0;
        uint32_t height = 0;
        g.context->SurfaceSize(&width, &height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.backFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.context->SurfaceFramebuffer());
        // The back buffer's first row is the top; a window's is the bottom.
        glBlitFramebuffer(0, 0, static_cast<GLint>(m_params.backBufferWidth),
                          static_cast<GLint>(m_params.backBufferHeight), 0,
                          static_cast<GLint>(height), static_cast<GLint>(width), 0,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        g.context->SwapBuffers();
        // Bound again before the next use.
        m_dirty |= kDirtyRenderTarget;
    } else {
        glFlush();
    }
    return kOk;
}

// The back buffer with the automatic depth surface uses backFbo itself. Any other pair is looked
// up by (colour serial, depth serial or 0) and built once; for example, the back buffer with no
// depth makes a framebuffer holding the back colour texture and no depth attachment. Also records
// the target's alpha and size for blending, clears and reads.
void GlDevice::BindTarget() {
    Impl& g = *m_impl;
    const Surface& colour = *m_target;
    const Surface* depth = m_depth.get();
    g.targetHasAlpha = colour.GetFormat() == Format::A8R8G8B8;
    g.targetWidth = colour.Width();
    g.targetHeight = colour.Height();
    GLuint fbo = g.backFbo;
    if (colour.GetKind() != Surface::Kind::BackBuffer || depth != m_autoDepth.get()) {
        const auto key = std::make_pair(colour.Serial(), depth != nullptr ? depth->Serial() : 0);
        auto it = g.shared->framebuffers.find(key);
        if (it != g.shared->framebuffers.end()) {
            fbo = it->second;
        } else {
            // Surfaces were checked to be this device's when they were set.
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            if (colour.GetKind() == Surface::Kind::BackBuffer) {
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       g.backColor, 0);
            } else {
                const auto* texture = Own<GlTexture>(colour.Container(), g.shared);
                // A cube face is attached through its face target, POSITIVE_X plus the surface's
                // face index, at the surface's level.
                const GLenum target = texture->Target() == GL_TEXTURE_CUBE_MAP
                                          ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + colour.Face()
                                          : GL_TEXTURE_2D;
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target,
                                       texture->Name(), static_cast<GLint>(colour.Level()));
            }
            // The automatic depth surface is the back buffer's renderbuffer.
            if (depth != nullptr && depth->GetKind() == Surface::Kind::AutoDepthStencil) {
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                          GL_RENDERBUFFER, g.backDepth);
            } else if (depth != nullptr) {
                const auto* own = Own<const GlDepthSurface>(depth, g.shared);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, own->Attachment(), GL_RENDERBUFFER,
                                          own->Name());
            }
            // Cached until Forget or ForgetAll drops it when one of its surfaces goes.
            g.shared->framebuffers.emplace(key, fbo);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    g.boundFbo = fbo;
}

// Only the target, z and stencil bits are allowed, and at least one must be set; clearing z or
// stencil needs a depth surface. GL clears obey the write masks, so the masks are opened for the
// buffers cleared and restored from the FixedState shadow afterwards, keeping that shadow true. A
// scissor limits clearing to the viewport.
HResult GlDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z,
                        uint32_t stencil) {
    CallTimer timer(m_impl->callSeconds);
    Impl& g = *m_impl;
    if ((count > 0 && rects == nullptr) || (flags & ~7u) != 0 || flags == 0) {
        return kErrInvalidCall;
    }
    if ((flags & (ClearFlags::kZBuffer | ClearFlags::kStencil)) != 0 && !m_depth) {
        return kErrInvalidCall;
    }
    if (m_dirty & (kDirtyRenderTarget | kDirtyViewport)) {
        ApplyTarget();
    }
    GLbitfield mask = 0;
    if (flags & ClearFlags::kTarget) {
        const auto c = ColorToFloats(color);
        // A target without alpha is cleared with alpha 1, matching how it is read.
        glClearColor(c[0], c[1], c[2], g.targetHasAlpha ? c[3] : 1.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearFlags::kZBuffer) {
        // Depth clears take z clamped to 0 to 1.
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearFlags::kStencil) {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xffffffffu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport (and the given rectangles inside it).
    const Viewport& vp = m_state.viewport;
    glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // Intersects a rectangle with the viewport: with viewport 0, 0, 640 × 480, the rectangle
        // (600, 400)–(700, 500) clears 40 × 80 pixels from (600, 400). An empty intersection
        // clears nothing.
        x1 = std::max<int32_t>(x1, static_cast<int32_t>(vp.x));
        y1 = std::max<int32_t>(y1, static_cast<int32_t>(vp.y));
        x2 = std::min<int32_t>(x2, static_cast<int32_t>(vp.x + vp.width));
        y2 = std::min<int32_t>(y2, static_cast<int32_t>(vp.y + vp.height));
        if (x2 > x1 && y2 > y1) {
            glScissor(x1, y1, x2 - x1, y2 - y1);
            glClear(mask);
        }
    };
    if (count == 0) {
        // With no rectangles the whole viewport is cleared, the maximum values being cut down to
        // its edges.
        clearRect(0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
        }
    }
    // Draws never use scissoring, so it is turned off again.
    glDisable(GL_SCISSOR_TEST);
    // Back to the masks the draws expect.
    const FixedState& f = g.fixed;
    glColorMask((f.colorMask & 1) != 0, (f.colorMask & 2) != 0, (f.colorMask & 4) != 0,
                (f.colorMask & 8) != 0);
    glDepthMask(f.depthMask ? GL_TRUE : GL_FALSE);
    glStencilMask(f.stencilWriteMask);
    return kOk;
}

// Binds the target only when it changed, but always re-sends the viewport and depth range. It also
// bumps the viewport version so the Viewport and PixelAdjust uniforms are sent again.
void GlDevice::ApplyTarget() {
    Impl& g = *m_impl;
    if (m_dirty & kDirtyRenderTarget) {
        BindTarget();
        m_dirty &= ~kDirtyRenderTarget;
    }
    const Viewport& vp = m_state.viewport;
    // With the upper-left origin, window rows count from the top like Direct3D's.
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
               static_cast<GLsizei>(vp.height));
    glDepthRange(vp.minZ, vp.maxZ);
    ++g.version[kGroupViewport];
    m_dirty &= ~kDirtyViewport;
}

// Compiles both stages from the key's generated GLSL and links them. Each failure stores a log,
// prefixed with the failing step, in shaderError and returns 0 after deleting what was made. The
// shaders are deleted once linked, since the program keeps them.
unsigned GlDevice::BuildProgram(const FfpKey& key) {
    Impl& g = *m_impl;
    std::string log;
    GLuint vs = CompileShader(GL_VERTEX_SHADER, FfpVertexShader(key), &log);
    if (vs == 0) {
        g.shaderError = "vertex shader: " + log;
        return 0;
    }
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, FfpFragmentShader(key), &log);
    if (fs == 0) {
        glDeleteShader(vs);
        g.shaderError = "fragment shader: " + log;
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char buffer[2048] = {};
        glGetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
        g.shaderError = std::string("link: ") + buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Returns the cached program for the key, or builds, stores and returns a new one. A failed build
// stores nothing, so each later request with that key tries again.
GlDevice::Program* GlDevice::ProgramFor(const FfpKey& key) {
    Impl& g = *m_impl;
    auto it = g.programs.find(key);
    if (it != g.programs.end()) {
        return it->second.get();
    }
    const GLuint name = BuildProgram(key);
    if (name == 0) {
        return nullptr;
    }
    auto program = std::make_unique<Program>();
    program->program = name;
    for (int u = 0; u < kUniformCount; ++u) {
        // Every uniform name is looked up, whether or not this key's shaders use it.
        program->loc[u] = glGetUniformLocation(name, FfpUniformName(static_cast<FfpUniform>(u)));
    }
    // Sampler uniforms belong to the program, so u_texN is pointed at unit N once here and needs
    // no update at draw time; glUniform needs the program in use, hence glUseProgram.
    glUseProgram(name);
    for (uint32_t s = 0; s < kMaxStages; ++s) {
        const std::string sampler = "u_tex" + std::to_string(s);
        const GLint loc = glGetUniformLocation(name, sampler.c_str());
        if (loc >= 0) {
            glUniform1i(loc, static_cast<GLint>(s));
        }
    }
    if (program->loc[static_cast<int>(FfpUniform::VsConst)] >= 0) {
        // Only programs with the constant array get these locations; UploadUniforms checks for a
        // non-empty vector before sending constants.
        program->vsConstLoc.resize(kVertexShaderConstants);
        for (uint32_t r = 0; r < kVertexShaderConstants; ++r) {
            const std::string element = "u_vsConst[" + std::to_string(r) + "]";
            program->vsConstLoc[r] = glGetUniformLocation(name, element.c_str());
        }
    }
    g.current = nullptr;  // the program bound above is not the draw's yet
    Program* raw = program.get();
    g.programs.emplace(key, std::move(program));
    return raw;
}

// Turns the dirty bits into group version bumps and recomputes derived matrices. Matrices compose
// in Direct3D's row-vector order: world × view, then × projection. The render-state groups bump
// only when their values actually change. m_dirty is read here, not cleared; Flush clears it.
void GlDevice::UpdateDerived() {
    Impl& g = *m_impl;
    const uint32_t dirty = m_dirty;
    if (dirty & (kDirtyWorld | kDirtyView | kDirtyProjection)) {
        g.wv = m_state.world * m_state.view;
        g.wvp = g.wv * m_state.projection;
        g.normalMatrix = NormalMatrix(g.wv);
        ++g.version[kGroupTransform];
    }
    if (dirty & kDirtyView) {
        ++g.version[kGroupLights];  // lights are sent in camera space
    }
    if (dirty & kDirtyTextureTransforms) {
        ++g.version[kGroupTexMatrices];
    }
    if (dirty & kDirtyMaterial) {
        ++g.version[kGroupMaterial];
    }
    if (dirty & kDirtyLights) {
        ++g.version[kGroupLights];
    }
    if (dirty & kDirtyClipPlanes) {
        ++g.version[kGroupClip];
    }
    if (dirty & kDirtyVsConstants) {
        // Takes the base class's changed register range and resets it to empty, low above high.
        // Registers 4 to 7 set since the last flush give the range [4, 8).
        ++g.version[kGroupVsConst];
        g.vsRangeLow = m_vsDirtyLow;
        g.vsRangeHigh = m_vsDirtyHigh;
        m_vsDirtyLow = kVertexShaderConstants;
        m_vsDirtyHigh = 0;
    }
    if (dirty & kDirtyRenderStates) {
        const uint32_t ambient = m_state.Rs(RenderState::Ambient);
        if (ambient != g.ambient || g.firstFlush) {
            g.ambient = ambient;
            ++g.version[kGroupLights];
        }
        const std::array<uint32_t, 3> fog = {m_state.Rs(RenderState::FogStart),
                                             m_state.Rs(RenderState::FogEnd),
                                             m_state.Rs(RenderState::FogDensity)};
        const uint32_t fogColor = m_state.Rs(RenderState::FogColor);
        if (fog != g.fogParams || fogColor != g.fogColor || g.firstFlush) {
            g.fogParams = fog;
            g.fogColor = fogColor;
            ++g.version[kGroupFog];
        }
        const uint32_t tfactor = m_state.Rs(RenderState::TextureFactor);
        // Only the low byte is kept, giving 0 to 255.
        const uint32_t alphaRef = m_state.Rs(RenderState::AlphaRef) & 0xff;
        if (tfactor != g.tfactor || alphaRef != g.alphaRef || g.firstFlush) {
            g.tfactor = tfactor;
            g.alphaRef = alphaRef;
            ++g.version[kGroupPixel];
        }
    }
    g.firstFlush = false;
}

// Sends to program p each group whose version differs from the one p last received, then records
// it. Each program keeps its own record, so switching back to a program re-sends only the groups
// changed while it was out of use.
void GlDevice::UploadUniforms(Program& p) {
    Impl& g = *m_impl;
    auto loc = [&p](FfpUniform u) { return p.loc[static_cast<int>(u)]; };
    auto vec4 = [&](FfpUniform u, const std::array<float, 4>& v) {
        if (loc(u) >= 0) {
            glUniform4fv(loc(u), 1, v.data());
        }
    };
    if (p.uploaded[kGroupTransform] != g.version[kGroupTransform]) {
        p.uploaded[kGroupTransform] = g.version[kGroupTransform];
        // Row-major Direct3D matrices read as column-major are their
        // transposes, so M * v in GLSL is Direct3D's v × M.
        // Transposed: the columns, which QlxPosition dots the position with.
        glUniformMatrix4fv(loc(FfpUniform::WorldViewProj), 1, GL_TRUE, &g.wvp.m[0][0]);
        glUniformMatrix4fv(loc(FfpUniform::WorldView), 1, GL_FALSE, &g.wv.m[0][0]);
        glUniformMatrix4fv(loc(FfpUniform::World), 1, GL_FALSE, &m_state.world.m[0][0]);
        glUniformMatrix3fv(loc(FfpUniform::NormalMatrix), 1, GL_FALSE, g.normalMatrix.data());
    }
    if (p.uploaded[kGroupTexMatrices] != g.version[kGroupTexMatrices]) {
        p.uploaded[kGroupTexMatrices] = g.version[kGroupTexMatrices];
        if (loc(FfpUniform::TexMatrix) >= 0) {
            // All kMaxStages matrices go in one call, read as one run of floats starting at the
            // first.
            glUniformMatrix4fv(loc(FfpUniform::TexMatrix), kMaxStages, GL_FALSE,
                               &m_state.textureTransforms[0].m[0][0]);
        }
    }
    if (p.uploaded[kGroupMaterial] != g.version[kGroupMaterial]) {
        p.uploaded[kGroupMaterial] = g.version[kGroupMaterial];
        const Material& m = m_state.material;
        vec4(FfpUniform::MatDiffuse, ToFloats(m.diffuse));
        vec4(FfpUniform::MatAmbient, ToFloats(m.ambient));
        vec4(FfpUniform::MatSpecular, ToFloats(m.specular));
        vec4(FfpUniform::MatEmissive, ToFloats(m.emissive));
        if (loc(FfpUniform::MatPower) >= 0) {
            glUniform1f(loc(FfpUniform::MatPower), m.power);
        }
    }
    if (p.uploaded[kGroupLights] != g.version[kGroupLights]) {
        // Packs the enabled lights in slot order into the first slots of each array; enabled
        // lights after the eighth are left out.
        p.uploaded[kGroupLights] = g.version[kGroupLights];
        vec4(FfpUniform::Ambient, ColorToFloats(g.ambient));
        std::array<float, 32> diffuse{}, specular{}, ambient{}, atten{}, spot{};
        std::array<float, 24> position{}, direction{};
        int n = 0;
        const Matrix& v = m_state.view;
        for (const LightSlot& slot : m_state.lights) {
            if (!slot.enabled || n == 8) {
                continue;
            }
            const Light& l = slot.light;
            auto put4 = [n](std::array<float, 32>& a, const std::array<float, 4>& x) {
                std::copy(x.begin(), x.end(), a.begin() + 4 * n);
            };
            put4(diffuse, ToFloats(l.diffuse));
            put4(specular, ToFloats(l.specular));
            put4(ambient, ToFloats(l.ambient));
            const Vec3& p3 = l.position;
            for (int c = 0; c < 3; ++c) {
                // The position is a point: the row vector times the view's 3×3 plus its
                // translation row. A view whose m[3][2] is 5 moves a light at the origin to (0, 0,
                // 5).
                position[3 * n + c] =
                    p3.x * v.m[0][c] + p3.y * v.m[1][c] + p3.z * v.m[2][c] + v.m[3][c];
            }
            const Vec3& d = l.direction;
            float dir[3];
            for (int c = 0; c < 3; ++c) {
                // The direction takes no translation and is then normalised; a zero direction
                // stays zero instead of being divided by zero.
                dir[c] = d.x * v.m[0][c] + d.y * v.m[1][c] + d.z * v.m[2][c];
            }
            const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            for (int c = 0; c < 3; ++c) {
                direction[3 * n + c] = len > 0.0f ? dir[c] / len : 0.0f;
            }
            put4(atten, {l.attenuation0, l.attenuation1, l.attenuation2, l.range});
            // Spot cones are sent as cosines of the half angles: theta = π / 2 gives cos(π / 4),
            // about 0.707.
            put4(spot, {std::cos(l.theta * 0.5f), std::cos(l.phi * 0.5f), l.falloff, 0.0f});
            ++n;
        }
        // With no light enabled nothing is sent, and the arrays keep their earlier values.
        if (n > 0) {
            auto arr4 = [&](FfpUniform u, const std::array<float, 32>& a) {
                if (loc(u) >= 0) {
                    glUniform4fv(loc(u), n, a.data());
                }
            };
            arr4(FfpUniform::LightDiffuse, diffuse);
            arr4(FfpUniform::LightSpecular, specular);
            arr4(FfpUniform::LightAmbient, ambient);
            arr4(FfpUniform::LightAtten, atten);
            arr4(FfpUniform::LightSpot, spot);
            if (loc(FfpUniform::LightPosition) >= 0) {
                glUniform3fv(loc(FfpUniform::LightPosition), n, position.data());
            }
            if (loc(FfpUniform::LightDirection) >= 0) {
                glUniform3fv(loc(FfpUniform::LightDirection), n, direction.data());
            }
        }
    }
    if (p.uploaded[kGroupFog] != g.version[kGroupFog]) {
        p.uploaded[kGroupFog] = g.version[kGroupFog];
        // Fog start, end and density are float render states held as bits; BitsFloat reads them
        // back as floats.
        vec4(FfpUniform::Fog, {BitsFloat(g.fogParams[0]), BitsFloat(g.fogParams[1]),
                               BitsFloat(g.fogParams[2]), 0.0f});
        vec4(FfpUniform::FogColor, ColorToFloats(g.fogColor));
    }
    if (p.uploaded[kGroupPixel] != g.version[kGroupPixel]) {
        p.uploaded[kGroupPixel] = g.version[kGroupPixel];
        vec4(FfpUniform::TFactor, ColorToFloats(g.tfactor));
        if (loc(FfpUniform::AlphaRef) >= 0) {
            glUniform1f(loc(FfpUniform::AlphaRef), static_cast<float>(g.alphaRef));
        }
    }
    if (p.uploaded[kGroupViewport] != g.version[kGroupViewport]) {
        p.uploaded[kGroupViewport] = g.version[kGroupViewport];
        const Viewport& vp = m_state.viewport;
        // A width and height of at least 1 keep the divisions below finite. For 640 × 480,
        // PixelAdjust is 2 × 0.5 / 640 = 0.0015625 in x and −2 × 0.49609375 / 480, about
        // −0.002067, in y.
        const float w = static_cast<float>(std::max(1u, vp.width));
        const float h = static_cast<float>(std::max(1u, vp.height));
        vec4(FfpUniform::Viewport, {static_cast<float>(vp.x), static_cast<float>(vp.y), w, h});
        // Half a pixel right and down, in clip units per w (up is +y in clip space).
        vec4(FfpUniform::PixelAdjust,
             {2.0f * kPixelCentreOffsetX / w, -2.0f * kPixelCentreOffsetY / h, kPixelCentreOffsetX,
              kPixelCentreOffsetY});
    }
    if (p.uploaded[kGroupClip] != g.version[kGroupClip]) {
        p.uploaded[kGroupClip] = g.version[kGroupClip];
        if (loc(FfpUniform::ClipPlane) >= 0) {
            glUniform4fv(loc(FfpUniform::ClipPlane), DeviceState::kMaxClipPlanes,
                         &m_state.clipPlanes[0][0]);
        }
    }
    if (p.uploaded[kGroupVsConst] != g.version[kGroupVsConst]) {
        // A program exactly one version behind missed only the latest change, so only its range is
        // sent; a program further behind gets every register. A program at version 5, with the
        // device at 6 and range [4, 8), receives 4 registers starting at register 4.
        const bool oneBehind = p.uploaded[kGroupVsConst] + 1 == g.version[kGroupVsConst];
        p.uploaded[kGroupVsConst] = g.version[kGroupVsConst];
        if (!p.vsConstLoc.empty()) {
            const uint32_t low = oneBehind ? g.vsRangeLow : 0;
            const uint32_t high = oneBehind ? g.vsRangeHigh : kVertexShaderConstants;
            // An empty range, low at or above high, as UpdateDerived leaves it when no register
            // changed, sends nothing.
            if (low < high) {
                // Sends high − low registers in one call, starting from register low's location.
                glUniform4fv(p.vsConstLoc[low], static_cast<GLsizei>(high - low),
                             &m_state.vsConstants[low][0]);
            }
        }
    }
}

// Builds the wanted fixed state from the render states and the target's alpha, issues GL calls
// only for fields that differ from the shadow, and stores the new shadow. It relies on the shadow
// matching GL, which is why Clear restores the masks it changes.
void GlDevice::ApplyFixedState() {
    Impl& g = *m_impl;
    FixedState f;
    const DeviceState& s = m_state;
    f.depthTest = s.Rs(RenderState::ZEnable) != 0;
    f.depthFunc = GlCompare(s.Rs(RenderState::ZFunc));
    f.depthMask = s.Rs(RenderState::ZWriteEnable) != 0;
    const uint32_t cull = s.Rs(RenderState::CullMode);
    // Any other cull mode, None included, turns culling off.
    f.cull = cull == ToU32(Cull::Cw) || cull == ToU32(Cull::Ccw);
    // glFrontFace(GL_CW): GL_BACK culls counter-clockwise faces.
    f.cullFace = cull == ToU32(Cull::Cw) ? GL_FRONT : GL_BACK;
    const uint32_t fill = s.Rs(RenderState::FillMode);
    f.polygonMode = fill == ToU32(Fill::Point)       ? GL_POINT
                    : fill == ToU32(Fill::Wireframe) ? GL_LINE
                                                     : GL_FILL;
    f.blend = s.Rs(RenderState::AlphaBlendEnable) != 0;
    uint32_t src = s.Rs(RenderState::SrcBlend);
    uint32_t dst = s.Rs(RenderState::DestBlend);
    // The Both modes set both factors from the source blend alone, overriding DestBlend.
    if (src == ToU32(Blend::BothSrcAlpha)) {
        src = ToU32(Blend::SrcAlpha);
        dst = ToU32(Blend::InvSrcAlpha);
    } else if (src == ToU32(Blend::BothInvSrcAlpha)) {
        src = ToU32(Blend::InvSrcAlpha);
        dst = ToU32(Blend::SrcAlpha);
    }
    f.blendSrc = GlBlend(src, g.targetHasAlpha);
    f.blendDst = GlBlend(dst, g.targetHasAlpha);
    f.blendOp = GlBlendOp(s.Rs(RenderState::BlendOp));
    // A target without alpha keeps alpha at 1 (its destination alpha reads 1).
    f.colorMask = s.Rs(RenderState::ColorWriteEnable) & (g.targetHasAlpha ? 0xfu : 0x7u);
    f.stencil = s.Rs(RenderState::StencilEnable) != 0;
    f.stencilFunc = GlCompare(s.Rs(RenderState::StencilFunc));
    f.stencilRef = static_cast<GLint>(s.Rs(RenderState::StencilRef));
    f.stencilMask = s.Rs(RenderState::StencilMask);
    f.stencilWriteMask = s.Rs(RenderState::StencilWriteMask);
    f.stencilFail = GlStencilOp(s.Rs(RenderState::StencilFail));
    f.stencilZFail = GlStencilOp(s.Rs(RenderState::StencilZFail));
    f.stencilPass = GlStencilOp(s.Rs(RenderState::StencilPass));
    // ZBias is kept to 0 to 31 and used negated for both slope and units, pulling geometry towards
    // the viewer: ZBias 2 gives glPolygonOffset(−2, −2).
    f.zBias = static_cast<float>(s.Rs(RenderState::ZBias) & 0x1f);
    // Point size is a float render state held as bits, clamped to 1 to 64, the maximum
    // GetDeviceCaps reports.
    f.pointSize = std::clamp(BitsFloat(s.Rs(RenderState::PointSize)), 1.0f, 64.0f);
    // Taken from the program key, which is why Flush also calls this when the key's planes differ
    // from the shadow.
    f.clipPlanes = g.key.clipPlanes;
    // CLIPPING off draws depths outside 0..1 too, clamped to the range.
    f.depthClamp = s.Rs(RenderState::Clipping) == 0;

    FixedState& o = g.fixed;
    auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    if (f.depthTest != o.depthTest) {
        toggle(GL_DEPTH_TEST, f.depthTest);
    }
    if (f.depthFunc != o.depthFunc) {
        glDepthFunc(f.depthFunc);
    }
    if (f.depthMask != o.depthMask) {
        glDepthMask(f.depthMask ? GL_TRUE : GL_FALSE);
    }
    if (f.cull != o.cull) {
        toggle(GL_CULL_FACE, f.cull);
    }
    if (f.cullFace != o.cullFace) {
        glCullFace(f.cullFace);
    }
    if (f.polygonMode != o.polygonMode) {
        glPolygonMode(GL_FRONT_AND_BACK, f.polygonMode);
    }
    if (f.blend != o.blend) {
        toggle(GL_BLEND, f.blend);
    }
    if (f.blendSrc != o.blendSrc || f.blendDst != o.blendDst) {
        glBlendFunc(f.blendSrc, f.blendDst);
    }
    if (f.blendOp != o.blendOp) {
        glBlendEquation(f.blendOp);
    }
    if (f.colorMask != o.colorMask) {
        glColorMask((f.colorMask & 1) != 0, (f.colorMask & 2) != 0, (f.colorMask & 4) != 0,
                    (f.colorMask & 8) != 0);
    }
    if (f.stencil != o.stencil) {
        toggle(GL_STENCIL_TEST, f.stencil);
    }
    if (f.stencilFunc != o.stencilFunc || f.stencilRef != o.stencilRef ||
        f.stencilMask != o.stencilMask) {
        glStencilFunc(f.stencilFunc, f.stencilRef, f.stencilMask);
    }
    if (f.stencilWriteMask != o.stencilWriteMask) {
        glStencilMask(f.stencilWriteMask);
    }
    if (f.stencilFail != o.stencilFail || f.stencilZFail != o.stencilZFail ||
        f.stencilPass != o.stencilPass) {
        glStencilOp(f.stencilFail, f.stencilZFail, f.stencilPass);
    }
    if (f.zBias != o.zBias) {
        // The offset covers filled and wireframe polygons alike.
        toggle(GL_POLYGON_OFFSET_FILL, f.zBias != 0.0f);
        toggle(GL_POLYGON_OFFSET_LINE, f.zBias != 0.0f);
        glPolygonOffset(-f.zBias, -f.zBias);
    }
    if (f.pointSize != o.pointSize) {
        glPointSize(f.pointSize);
    }
    if (f.clipPlanes != o.clipPlanes) {
        for (int i = 0; i < 6; ++i) {
            toggle(GL_CLIP_DISTANCE0 + i, (f.clipPlanes >> i) & 1);
        }
    }
    if (f.depthClamp != o.depthClamp) {
        toggle(GL_DEPTH_CLAMP, f.depthClamp);
    }
    o = f;
}

// For each stage of the key that has a texture, binds the texture to the stage's unit if the
// shadow differs and sets only the sampler parameters that changed. Stages without a texture are
// skipped, leaving their binding and sampler as they were.
void GlDevice::ApplySamplers() {
    Impl& g = *m_impl;
    for (uint32_t s = 0; s < g.key.stageCount; ++s) {
        const FfpStageKey& st = g.key.stages[s];
        if (st.textureKind == 0) {
            continue;
        }
        auto* texture = Own<GlTexture>(m_state.textures[s].get(), g.shared);
        if (g.boundTexture[s] != texture->Name() || g.boundTarget[s] != texture->Target()) {
            glActiveTexture(GL_TEXTURE0 + s);
            glBindTexture(texture->Target(), texture->Name());
            g.boundTexture[s] = texture->Name();
            g.boundTarget[s] = texture->Target();
        }
        SamplerState w;
        w.wrapS = GlAddress(m_state.Tss(s, StageState::AddressU));
        w.wrapT = GlAddress(m_state.Tss(s, StageState::AddressV));
        w.wrapR = GlAddress(m_state.Tss(s, StageState::AddressW));
        const uint32_t mag = m_state.Tss(s, StageState::MagFilter);
        const uint32_t min = m_state.Tss(s, StageState::MinFilter);
        const uint32_t mip = m_state.Tss(s, StageState::MipFilter);
        // Filters at or above Linear count as linear. The mip filter picks the GL minification:
        // None gives no mipmapping, Point the nearest level, others blend two levels. Min Linear
        // with mip Linear gives GL_LINEAR_MIPMAP_LINEAR.
        const bool linearMin = min >= ToU32(TextureFilter::Linear);
        w.mag = mag >= ToU32(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST;
        if (mip == ToU32(TextureFilter::None)) {
            w.min = linearMin ? GL_LINEAR : GL_NEAREST;
        } else if (mip == ToU32(TextureFilter::Point)) {
            w.min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else {
            w.min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        // The bias is a float stage state held as bits; non-finite values become 0.
        w.lodBias = BitsFloat(m_state.Tss(s, StageState::MipMapLodBias));
        if (!std::isfinite(w.lodBias)) {
            w.lodBias = 0.0f;
        }
        w.anisotropy = 1.0f;
        // Anisotropy applies only when min or mag asks for it, clamped from 1 to the GL maximum.
        if (min == ToU32(TextureFilter::Anisotropic) || mag == ToU32(TextureFilter::Anisotropic)) {
            w.anisotropy = std::clamp(static_cast<float>(m_state.Tss(s, StageState::MaxAnisotropy)),
                                      1.0f, g.maxAnisotropy);
        }
        w.border = m_state.Tss(s, StageState::BorderColor);
        SamplerState& o = g.samplerShadow[s];
        const GLuint sm = g.samplers[s];
        if (w.wrapS != o.wrapS) {
            glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, w.wrapS);
        }
        if (w.wrapT != o.wrapT) {
            glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, w.wrapT);
        }
        if (w.wrapR != o.wrapR) {
            glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, w.wrapR);
        }
        if (w.mag != o.mag) {
            glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, w.mag);
        }
        if (w.min != o.min) {
            glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, w.min);
        }
        if (w.lodBias != o.lodBias) {
            glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, w.lodBias);
        }
        // Skipped when the GL maximum is 1.
        if (w.anisotropy != o.anisotropy && g.maxAnisotropy > 1.0f) {
            glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, w.anisotropy);
        }
        if (w.border != o.border) {
            const auto c = ColorToFloats(w.border);
            glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, c.data());
        }
        o = w;
    }
}

// Does nothing when the buffer, vertex shader value and stride match the last call. Otherwise
// binds the buffer to GL_ARRAY_BUFFER, and each glVertexAttribPointer records that buffer and a
// byte offset into the vertex array, enabling the attribute and marking it in a bit mask.
void GlDevice::ApplyLayout(unsigned buffer, uint32_t stride) {
    Impl& g = *m_impl;
    const LayoutState want{buffer, m_state.vertexShader, stride};
    if (want == g.layout) {
        return;
    }
    g.layout = want;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto st = static_cast<GLsizei>(stride);
    uint32_t enabled = 0;
    auto attribute = [&](GLuint index, int offset, GLint size, GLenum type, GLboolean norm) {
        if (offset < 0) {
            return;
        }
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, norm, st,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
        enabled |= 1u << index;
    };
    if (IsVertexShaderHandle(m_state.vertexShader)) {
        // Draws have checked that the handle names a shader.
        const VertexShaderObject* shader = VertexShaderAt(m_state.vertexShader);
        int offset = 0;
        // Declaration elements sit back to back in declaration order, each at the sum of the
        // earlier elements' sizes, and each feeds register e.reg.
        for (const VertexElement& e : shader->declaration) {
            switch (e.type) {
                case VertexElementType::Float1:
                case VertexElementType::Float2:
                case VertexElementType::Float3:
                case VertexElementType::Float4:
                    // The type's numeric value plus one gives the component count, 1 to 4 for
                    // Float1 to Float4.
                    attribute(e.reg, offset, static_cast<GLint>(ToU32(e.type)) + 1, GL_FLOAT,
                              GL_FALSE);
                    break;
                case VertexElementType::Color:
                    // GL_BGRA as a size reads four normalised bytes with red and blue swapped.
                    attribute(e.reg, offset, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
                    break;
                case VertexElementType::UByte4:
                    attribute(e.reg, offset, 4, GL_UNSIGNED_BYTE, GL_FALSE);
                    break;
                case VertexElementType::Short2:
                    attribute(e.reg, offset, 2, GL_SHORT, GL_FALSE);
                    break;
                case VertexElementType::Short4:
                    attribute(e.reg, offset, 4, GL_SHORT, GL_FALSE);
                    break;
            }
            offset += static_cast<int>(VertexElementBytes(e.type));
        }
    } else {
        const FvfLayout l = FvfLayout::From(m_state.vertexShader);
        // Transformed positions have four floats: x, y, z and rhw. Blend weights get no attribute;
        // they only move the later offsets.
        attribute(0, 0, l.transformed ? 4 : 3, GL_FLOAT, GL_FALSE);
        attribute(1, l.normal, 3, GL_FLOAT, GL_FALSE);
        // D3DCOLOR is the bytes B, G, R, A: GL_BGRA reads it as red, green, blue, alpha.
        attribute(2, l.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
        attribute(3, l.specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
        for (int i = 0; i < l.texSets; ++i) {
            // Texture set n feeds attribute 4 + n with its own float count.
            attribute(4 + i, l.texOffset[i], l.texSize[i], GL_FLOAT, GL_FALSE);
        }
    }
    // Attributes left out read as (0, 0, 0, 1).
    for (GLuint i = 0; i < kVertexInputRegisters; ++i) {
        // Disables only attributes that were, or may have been, enabled and are not used now.
        if ((g.enabledAttributes & ~enabled) & (1u << i)) {
            glDisableVertexAttribArray(i);
        }
    }
    g.enabledAttributes = enabled;
}

// Brings GL in step with the state before a draw, in an order that matters. The target comes
// first, since binding it sets the alpha and size the fixed state uses; then derived values and
// versions, the key and program, uniforms for that program, fixed state, and samplers, which
// follow the key's stages. Returns kFail when no program can be built and kErrInvalidCall when the
// shader handle names no shader.
HResult GlDevice::Flush() {
    Impl& g = *m_impl;
    if (m_dirty & (kDirtyRenderTarget | kDirtyViewport)) {
        ApplyTarget();
    }
    UpdateDerived();
    const uint32_t keyBits = kDirtyRenderStates | kDirtyStageStates | kDirtyLights |
                             kDirtyTextures | kDirtyVertexShader | kDirtyProjection;
    // The key is rebuilt only when it is not valid or after a change to something it depends on.
    if (!g.keyValid || (m_dirty & keyBits)) {
        FfpTextureKinds kinds;
        for (uint32_t s = 0; s < kMaxStages; ++s) {
            const GlTexture* t = Own<GlTexture>(m_state.textures[s].get(), g.shared);
            // Textures of other devices and the target being drawn read as none.
            if (t != nullptr && t != m_target->Container()) {
                // 1 marks a 2D texture and 2 a cube.
                kinds.kind[s] = t->GetKind() == Texture::Kind::Cube ? 2 : 1;
            }
        }
        uint8_t program = 0;
        if (IsVertexShaderHandle(m_state.vertexShader)) {
            const VertexShaderObject* shader = VertexShaderAt(m_state.vertexShader);
            if (shader == nullptr) {
                return kErrInvalidCall;
            }
            program = static_cast<uint8_t>(shader->program);
        }
        const FfpKey key = BuildFfpKey(m_state, kinds, program);
        if (!g.keyValid || !(key == g.key)) {
            Program* program = ProgramFor(key);
            if (program == nullptr) {
                // Left invalid so the next Flush rebuilds the key and tries again; LastShaderError
                // holds the log.
                g.keyValid = false;
                return kFail;
            }
            g.key = key;
            if (program != g.current) {
                glUseProgram(program->program);
                g.current = program;
            }
        }
        g.keyValid = true;
    }
    // Reached when the key stands but no program is known to be in use.
    if (g.current == nullptr) {
        Program* program = ProgramFor(g.key);
        if (program == nullptr) {
            return kFail;
        }
        glUseProgram(program->program);
        g.current = program;
    }
    UploadUniforms(*g.current);
    // Fixed state depends on the render states, on the target's alpha, and on the key's clip
    // planes, which can change without a render-state change.
    if (m_dirty & (kDirtyRenderStates | kDirtyRenderTarget) ||
        g.fixed.clipPlanes != g.key.clipPlanes) {
        ApplyFixedState();
    }
    ApplySamplers();
    // Every bit except the stream and index ones is consumed here.
    m_dirty &= kDirtyStream | kDirtyIndices;  // consumed by the draw itself
    return kOk;
}

HResult GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    CallTimer timer(m_impl->callSeconds);
    HResult r = CheckDraw(type, primitiveCount);
    if (Failed(r)) {
        return r;
    }
    auto* vb = Own<GlVertexBuffer>(m_state.streamSource.get(), m_impl->shared);
    const uint32_t vertexBytes = CurrentVertexStride();
    // The buffer must be this device's, and the stream stride at least the vertex size.
    if (vb == nullptr || vertexBytes == 0 || m_state.streamStride < vertexBytes) {
        return kErrInvalidCall;
    }
    const uint32_t count = VertexCountFor(ToU32(type), primitiveCount);
    if (count == 0) {
        return kOk;
    }
    // Finds the byte just past the last vertex read. Start 10 with a 3-triangle list (9 vertices),
    // stride 32 and 32-byte vertices ends at (10 + 8) × 32 + 32 = 608, which must not pass the
    // buffer length. 64-bit arithmetic keeps large starts from wrapping.
    const uint64_t end = (static_cast<uint64_t>(startVertex) + count - 1) * m_state.streamStride +
                         static_cast<uint64_t>(vertexBytes);
    if (end > vb->Length()) {
        return kErrInvalidCall;
    }
    r = Flush();
    if (Failed(r)) {
        return r;
    }
    // The layout is applied after Flush, against the vertex buffer just checked.
    ApplyLayout(vb->Name(), m_state.streamStride);
    glDrawArrays(GlPrimitive(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    return kOk;
}

HResult GlDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t startIndex, uint32_t primitiveCount) {
    CallTimer timer(m_impl->callSeconds);
    HResult r = CheckDraw(type, primitiveCount);
    if (Failed(r)) {
        return r;
    }
    (void)minIndex;
    (void)numVertices;
    auto* vb = Own<GlVertexBuffer>(m_state.streamSource.get(), m_impl->shared);
    auto* ib = Own<GlIndexBuffer>(m_state.indices.get(), m_impl->shared);
    const uint32_t vertexBytes = CurrentVertexStride();
    if (vb == nullptr || ib == nullptr || vertexBytes == 0 || m_state.streamStride < vertexBytes) {
        return kErrInvalidCall;
    }
    const uint32_t count = VertexCountFor(ToU32(type), primitiveCount);
    if (count == 0) {
        return kOk;
    }
    const uint32_t indexSize = ib->IndexSize();
    // The indices read, from startIndex on, must lie within the buffer's index count.
    if (static_cast<uint64_t>(startIndex) + count > ib->Length() / indexSize) {
        return kErrInvalidCall;
    }
    // Every vertex an index reaches must lie inside the vertex buffer.
    const uint64_t vertexCapacity =
        (vb->Length() >= vertexBytes) ? (vb->Length() - vertexBytes) / m_state.streamStride + 1 : 0;
    // vertexCapacity counts whole vertices: a 1000-byte buffer with 24-byte vertices and stride 32
    // holds (1000 − 24) / 32 + 1 = 31, the last starting at byte 960.
    const uint64_t base = m_state.baseVertexIndex;
    // When the buffer's largest index plus the base vertex fits, no index can be out of range and
    // the scan is skipped; otherwise only the indices this draw reads are checked.
    if (base + ib->MaxIndex() >= vertexCapacity) {
        for (uint32_t i = 0; i < count; ++i) {
            if (base + ib->IndexAt(startIndex + i) >= vertexCapacity) {
                return kErrInvalidCall;
            }
        }
    }
    r = Flush();
    if (Failed(r)) {
        return r;
    }
    Impl& g = *m_impl;
    ApplyLayout(vb->Name(), m_state.streamStride);
    // The element binding is vertex-array state, mirrored in elementBuffer.
    if (g.elementBuffer != ib->Name()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Name());
        g.elementBuffer = ib->Name();
    }
    // The byte offset is startIndex times the index size, and GL adds the base vertex to every
    // index.
    glDrawElementsBaseVertex(
        GlPrimitive(type), static_cast<GLsizei>(count),
        indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize),
        static_cast<GLint>(m_state.baseVertexIndex));
    return kOk;
}

HResult GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                  uint32_t stride) {
    CallTimer timer(m_impl->callSeconds);
    HResult r = CheckDraw(type, primitiveCount);
    const uint32_t vertexBytes = CurrentVertexStride();
    if (Failed(r) || vertices == nullptr || vertexBytes == 0 || stride < vertexBytes) {
        return Failed(r) ? r : kErrInvalidCall;
    }
    // The stream source and index buffer are unset, even when the draw then draws nothing.
    DeviceBase::SetStreamSource(0, nullptr, 0);
    DeviceBase::SetIndices(nullptr, 0);
    const uint32_t count = VertexCountFor(ToU32(type), primitiveCount);
    if (count == 0) {
        return kOk;
    }
    r = Flush();
    if (Failed(r)) {
        return r;
    }
    Impl& g = *m_impl;
    // Copies only the bytes the draw reads: 4 strip vertices with stride 20 and 20 bytes each come
    // to 3 × 20 + 20 = 80.
    const size_t bytes = static_cast<size_t>(count - 1) * stride + vertexBytes;
    // Aligned to the stride, so offset / stride is the first vertex.
    const size_t offset = g.vertexRing.Write(vertices, bytes, stride);
    ApplyLayout(g.vertexRing.Name(), stride);
    glDrawArrays(GlPrimitive(type), static_cast<GLint>(offset / stride),
                 static_cast<GLsizei>(count));
    return kOk;
}

HResult GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t primitiveCount,
                                         const void* indices, Format indexFormat,
                                         const void* vertices, uint32_t stride) {
    CallTimer timer(m_impl->callSeconds);
    HResult r = CheckDraw(type, primitiveCount);
    const uint32_t vertexBytes = CurrentVertexStride();
    if (Failed(r) || vertices == nullptr || indices == nullptr || vertexBytes == 0 ||
        stride < vertexBytes ||
        (indexFormat != Format::Index16 && indexFormat != Format::Index32)) {
        return Failed(r) ? r : kErrInvalidCall;
    }
    DeviceBase::SetStreamSource(0, nullptr, 0);
    DeviceBase::SetIndices(nullptr, 0);
    const uint32_t count = VertexCountFor(ToU32(type), primitiveCount);
    if (count == 0 || numVertices == 0) {
        return kOk;
    }
    // The caller promises its indices lie in [minIndex, minIndex + numVertices):
    // checked, since the vertex data is read from caller memory.
    const uint32_t indexSize = indexFormat == Format::Index32 ? 4 : 2;
    // Every index is checked before anything is copied, since the vertex copy below is sized from
    // this range.
    const uint64_t limit = static_cast<uint64_t>(minIndex) + numVertices;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index;
        if (indexSize == 4) {
            std::memcpy(&index, static_cast<const uint8_t*>(indices) + 4 * i, 4);
        } else {
            uint16_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(indices) + 2 * i, 2);
            index = v;
        }
        if (index < minIndex || index >= limit) {
            return kErrInvalidCall;
        }
    }
    r = Flush();
    if (Failed(r)) {
        return r;
    }
    Impl& g = *m_impl;
    // Copies from vertex 0 up to limit − 1, so indices keep their values: minIndex 4 with
    // numVertices 6 gives limit 10 and 9 × stride + vertexBytes bytes.
    const size_t bytes = static_cast<size_t>(limit - 1) * stride + vertexBytes;
    const size_t offset = g.vertexRing.Write(vertices, bytes, stride);
    // Indices are aligned to their own size, so the byte offset is a whole number of indices.
    const size_t indexOffset =
        g.indexRing.Write(indices, static_cast<size_t>(count) * indexSize, indexSize);
    ApplyLayout(g.vertexRing.Name(), stride);
    if (g.elementBuffer != g.indexRing.Name()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexRing.Name());
        g.elementBuffer = g.indexRing.Name();
    }
    // The vertex copy's first vertex, offset / stride, becomes the base vertex, so index i reads
    // copied vertex i.
    glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(count),
                             indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(indexOffset),
                             static_cast<GLint>(offset / stride));
    return kOk;
}

// Reads the whole current target, not just the viewport, as 0xAARRGGBB words, with alpha forced to
// 0xff when the target has no alpha. glGetError returns the oldest recorded error, so an error
// left by any earlier GL call also makes this kFail.
HResult GlDevice::ReadTarget(std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) {
    CallTimer timer(m_impl->callSeconds);
    if (argb == nullptr) {
        return kErrInvalidCall;
    }
    Impl& g = *m_impl;
    if (m_dirty & kDirtyRenderTarget) {
        ApplyTarget();
    }
    argb->assign(static_cast<size_t>(g.targetWidth) * g.targetHeight, 0);
    // Four-byte pixels fill rows with no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Memory row 0 is the top row; BGRA bytes are 0xAARRGGBB words.
    glReadPixels(0, 0, static_cast<GLsizei>(g.targetWidth), static_cast<GLsizei>(g.targetHeight),
                 GL_BGRA, GL_UNSIGNED_BYTE, argb->data());
    if (!g.targetHasAlpha) {
        for (uint32_t& p : *argb) {
            p |= 0xff000000u;
        }
    }
    if (width != nullptr) {
        *width = g.targetWidth;
    }
    if (height != nullptr) {
        *height = g.targetHeight;
    }
    return glGetError() == GL_NO_ERROR ? kOk : kFail;
}

HResult GlDevice::ReadTarget(Image* image) {
    if (image == nullptr) {
        return kErrInvalidCall;
    }
    std::vector<uint32_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    const HResult r = ReadTarget(&pixels, &width, &height);
    if (Failed(r)) {
        return r;
    }
    // A failed Image::Create is reported as out of memory. The copy takes the byte count of the
    // new image's level-0 surface from the pixels read.
    std::optional<Image> made = Image::Create(Format::A8R8G8B8, width, height);
    if (!made) {
        return kOutOfMemory;
    }
    // 0xAARRGGBB words are the bytes B, G, R, A: the A8R8G8B8 layout.
    std::span<uint8_t> surface = made->Surface(0, 0);
    std::memcpy(surface.data(), pixels.data(), surface.size());
    *image = std::move(*made);
    return kOk;
}

HResult GlDevice::SetRenderTarget(std::shared_ptr<Texture> target) {
    // Refuses a texture made by another device or of another class; null passes on to the base.
    if (target && Own<GlTexture>(target.get(), m_impl->shared) == nullptr) {
        return kErrInvalidCall;
    }
    return DeviceBase::SetRenderTarget(std::move(target));
}

HResult GlDevice::SetRenderTarget(std::shared_ptr<Surface> target, std::shared_ptr<Surface> depth) {
    // Only texture-level colour surfaces and separate depth surfaces are checked for ownership.
    // Back-buffer and automatic depth kinds, and null, pass on to the base.
    Impl& g = *m_impl;
    if (target && target->GetKind() == Surface::Kind::TextureLevel &&
        Own<GlTexture>(target->Container(), g.shared) == nullptr) {
        return kErrInvalidCall;
    }
    if (depth && depth->GetKind() == Surface::Kind::DepthStencil &&
        Own<GlDepthSurface>(depth.get(), g.shared) == nullptr) {
        return kErrInvalidCall;
    }
    return DeviceBase::SetRenderTarget(std::move(target), std::move(depth));
}

std::shared_ptr<Surface> GlDevice::NewDepthSurface(uint32_t width, uint32_t height, Format format) {
    // The surface shares GlShared so its destructor can forget the framebuffers that use it.
    return std::make_shared<GlDepthSurface>(width, height, format, m_impl->shared);
}

// Waits until GL has finished all queued work, so the time counted includes that work.
void GlDevice::Finish() {
    CallTimer timer(m_impl->callSeconds);
    glFinish();
}

double GlDevice::CallSeconds() const {
    return m_impl->callSeconds;
}

void GlDevice::ResetCallSeconds() {
    m_impl->callSeconds = 0.0;
}

// Counts only programs that built, since failed keys are not stored.
size_t GlDevice::CachedProgramCount() const {
    return m_impl->programs.size();
}

const std::string& GlDevice::LastShaderError() const {
    return m_impl->shaderError;
}

std::shared_ptr<VertexBuffer> GlDevice::NewVertexBuffer(uint32_t length, uint32_t usage,
                                                        uint32_t fvf, Pool pool) {
    return std::make_shared<GlVertexBuffer>(length, usage, fvf, pool, m_impl->shared);
}

std::shared_ptr<IndexBuffer> GlDevice::NewIndexBuffer(uint32_t length, uint32_t usage,
                                                      Format format, Pool pool) {
    return std::make_shared<GlIndexBuffer>(length, usage, format, pool, m_impl->shared);
}

std::shared_ptr<Texture> GlDevice::NewTexture(Texture::Kind kind, uint32_t width, uint32_t height,
                                              uint32_t levels, uint32_t usage, Format format,
                                              Pool pool) {
    // The unit used for uploads is left as the device found it.
    auto texture = std::make_shared<GlTexture>(kind, width, height, levels, usage, format, pool,
                                               m_impl->shared);
    return texture;
}

bool GlDevice::SupportsTextureFormat(Format format, uint32_t usage) const {
    // A maximum size below 1 means the context reported no usable texture size.
    if (static_cast<uint32_t>(m_impl->maxTextureSize) < 1) {
        return false;
    }
    GlFormat f;
    if (!GlFormatFor(format, &f)) {
        return false;
    }
    if ((usage & Usage::kRenderTarget) != 0) {
        // Render targets are limited to the two 32-bit formats.
        return format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
    }
    if (f.compressed) {
        // Compressed formats also need the S3TC extension.
        return epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    }
    return true;
}

}  // namespace gfx
