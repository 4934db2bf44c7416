#pragma once
// The program's own overrides of the render shell: the render tick, the
// shared texture font, the device states every frame starts from, and the
// frame itself (for now the cleared target with the statistics lines; the
// scene render pass takes the frame over).

#include "app/RenderApp.h"

namespace app {

class ShellApp : public RenderApp {
public:
    ShellApp();

    // The colour the frame is cleared to (A8R8G8B8).
    uint32_t clearColour = 0xff00204a;
    bool showStats = true;

protected:
    bool AcceptDevice(const DeviceInfo& device, VertexProcessing behaviour,
                      gfx::Format format) override;
    gfx::HResult InitScene() override;
    gfx::HResult CreateDeviceResources() override;
    gfx::HResult RestoreDeviceResources() override;
    gfx::HResult DrawFrame() override;
    gfx::HResult LoseDeviceResources() override;
    gfx::HResult DeleteDeviceResources() override;
    gfx::HResult FinalRelease() override;

private:
    std::unique_ptr<gfx::TextureFont> m_font;
};

}  // namespace app
