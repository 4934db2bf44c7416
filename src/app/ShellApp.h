#pragma once
// The program's own overrides of the render shell: the render tick, the
// shared texture font, the device states every frame starts from, the
// editor's preferences for its aids, the first scene, and the frame (the
// scene render pass for the current scene, then the statistics lines).

#include <memory>

#include "app/RenderApp.h"

namespace scene {
class Scene;
}

namespace app {

class ShellApp : public RenderApp {
public:
    ShellApp();
    ~ShellApp() override;

    bool showStats = true;

    // The first scene, made when the device is: the current scene and the
    // project's scene 0 until a project replaces them. Null before.
    scene::Scene* FirstScene() { return m_firstScene.get(); }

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
    std::unique_ptr<scene::Scene> m_firstScene;
};

}  // namespace app
