#include "app/ShellApp.h"

namespace app {

using gfx::HResult;

ShellApp::ShellApp() {
    windowTitle = "QLXM";
    useDepthBuffer = true;
    showCursorWhenFullscreen = false;
    // The shared texture font: "Trebucher MS" 11 points, bold. The face is
    // matched to the nearest installed one.
    m_font = std::make_unique<gfx::TextureFont>("Trebucher MS", 11, gfx::kFontBold);
}

bool ShellApp::AcceptDevice(const DeviceInfo&, VertexProcessing behaviour, gfx::Format) {
    return behaviour != VertexProcessing::PureHardware;
}

HResult ShellApp::InitScene() {
    if (Host() != nullptr) {
        Host()->StartRenderTick(kRenderTickMs);
    }
    return gfx::kOk;
}

HResult ShellApp::CreateDeviceResources() {
    if (m_font) {
        m_font->InitDeviceObjects(Device());
    }
    return gfx::kOk;
}

HResult ShellApp::RestoreDeviceResources() {
    if (m_font) {
        m_font->RestoreDeviceObjects();
    }
    gfx::GlDevice* device = Device();
    device->SetRenderState(gfx::RenderState::DitherEnable, true);
    device->SetRenderState(gfx::RenderState::SpecularEnable, true);
    device->SetRenderState(gfx::RenderState::ZEnable, true);
    return gfx::kOk;
}

HResult ShellApp::DrawFrame() {
    gfx::GlDevice* device = Device();
    device->Clear(0, nullptr, gfx::ClearFlags::kTarget | gfx::ClearFlags::kZBuffer, clearColour,
                  1.0f, 0);
    if (showStats && m_font && gfx::Succeeded(device->BeginScene())) {
        m_font->DrawText(2, 0, 0xffffff00, FrameStats());
        m_font->DrawText(2, 20, 0xffffff00, DeviceStats());
        device->EndScene();
    }
    return gfx::kOk;
}

HResult ShellApp::LoseDeviceResources() {
    if (m_font) {
        m_font->InvalidateDeviceObjects();
    }
    return gfx::kOk;
}

HResult ShellApp::DeleteDeviceResources() {
    if (m_font) {
        m_font->DeleteDeviceObjects();
    }
    return gfx::kOk;
}

HResult ShellApp::FinalRelease() {
    m_font.reset();
    return gfx::kOk;
}

}  // namespace app
