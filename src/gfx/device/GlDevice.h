#pragma once
// gfx::Device on OpenGL 3.3 core. The fixed-function pipeline is emulated by
// GLSL generated per FfpKey and cached. Direct3D's conventions are handled
// here and nowhere else: row vectors, depth 0..1, the top row of a target
// first in memory, clockwise front faces, D3DCOLOR byte order, pixel centres
// on integer coordinates.
//
// The device draws into its own back buffer (a framebuffer object); Present
// copies it to the context's surface when the context has one.

#include <memory>
#include <string>
#include <vector>

#include "gfx/device/DeviceBase.h"
#include "gfx/device/FfpKey.h"
#include "gfx/device/GlContext.h"
#include "gfx/image/Image.h"

namespace gfx {

class GlDevice : public DeviceBase {
public:
    using Device::SetRenderState;
    using Device::SetTextureStageState;

    // context must stay alive and current while the device lives. Not owned.
    static std::unique_ptr<GlDevice> Create(GlContext* context, const PresentParameters& params,
                                            std::string* error);
    ~GlDevice() override;

    HResult GetDeviceCaps(Caps* caps) const override;
    HResult Reset(const PresentParameters& params) override;
    HResult BeginScene() override;
    HResult EndScene() override;
    HResult Present() override;
    HResult Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z,
                  uint32_t stencil) override;

    // Resources of another device are refused (as targets and buffers) or read
    // as no texture.
    HResult SetRenderTarget(std::shared_ptr<Texture> target) override;
    HResult SetRenderTarget(std::shared_ptr<Surface> target,
                            std::shared_ptr<Surface> depth) override;

    HResult DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                          uint32_t primitiveCount) override;
    HResult DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    HResult DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                   uint32_t primitiveCount, const void* indices, Format indexFormat,
                                   const void* vertices, uint32_t stride) override;

    // The current render target as A8R8G8B8 values (0xAARRGGBB), top row
    // first; an X8 target reads with alpha 255.
    HResult ReadTarget(std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height);
    // The same as an A8R8G8B8 image.
    HResult ReadTarget(Image* image);

    // Waits until everything drawn so far is finished (benchmarks).
    void Finish();

    // Seconds spent inside the calls that hand work to GL (clears, draws,
    // the end of a scene, presenting, reading back and finishing) since the
    // last reset: the device's and the driver's share of a frame, which
    // frame statistics keep apart from the engine's own time.
    double CallSeconds() const;
    void ResetCallSeconds();

    // Programs generated so far.
    size_t CachedProgramCount() const;
    // The compiler's message for the last program that failed to build.
    const std::string& LastShaderError() const;

protected:
    std::shared_ptr<VertexBuffer> NewVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                  Pool pool) override;
    std::shared_ptr<IndexBuffer> NewIndexBuffer(uint32_t length, uint32_t usage, Format format,
                                                Pool pool) override;
    std::shared_ptr<Texture> NewTexture(Texture::Kind kind, uint32_t width, uint32_t height,
                                        uint32_t levels, uint32_t usage, Format format,
                                        Pool pool) override;
    std::shared_ptr<Surface> NewDepthSurface(uint32_t width, uint32_t height,
                                             Format format) override;
    bool SupportsTextureFormat(Format format, uint32_t usage) const override;

private:
    struct Impl;
    struct Program;

    explicit GlDevice(const PresentParameters& params);

    bool CreateBackBuffer();
    void ResetGlState();
    void BindTarget();
    void ApplyTarget();
    unsigned BuildProgram(const FfpKey& key);
    Program* ProgramFor(const FfpKey& key);
    void UpdateDerived();
    void UploadUniforms(Program& program);
    void ApplyFixedState();
    void ApplySamplers();
    void ApplyLayout(unsigned buffer, uint32_t stride);
    // Brings GL in step with the device state before a draw.
    HResult Flush();

    std::unique_ptr<Impl> m_impl;
};

}  // namespace gfx
