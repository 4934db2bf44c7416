#pragma once
// The render shell: adapters, devices and display modes; the device for the
// window; one frame when the render tick asks for it; mode switches, device
// loss and resets; the frame statistics. Windows come from a RenderHost (the
// Qt side, or a headless host in tests); the shell owns the device.
//
// The application's parts hook in through the virtual operations, called in
// the documented order: InitScene once after creation; CreateDeviceResources
// then RestoreDeviceResources when a device is made; StepScene and DrawFrame
// per frame; LoseDeviceResources before a reset; DeleteDeviceResources before
// the device goes; FinalRelease at the end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/DisplayModes.h"
#include "app/FrameLimiter.h"
#include "app/ShellTexts.h"
#include "gfx/device/GlDevice.h"
#include "gfx/font/TextureFont.h"

namespace app {

// What the shell needs from the window system.
class RenderHost {
public:
    virtual ~RenderHost() = default;
    // The context of the window the device renders into. Not owned by the shell.
    virtual gfx::GlContext* Context() = 0;
    virtual void ClientSize(uint32_t* width, uint32_t* height) const = 0;
    // Windowed: the editor's view (or the given target window) shows the
    // frames; full screen: a borderless full-screen window does.
    virtual void AdjustWindowForMode(bool windowed) = 0;
    virtual bool IsMinimised() const = 0;
    // Starts the render tick on the device window (period in milliseconds).
    virtual void StartRenderTick(int periodMs) = 0;
    // The graphics driver's own name for the adapter ("" when unknown).
    virtual std::string AdapterDescription() const { return ""; }
    // Shows a message (the message box routine by default).
    virtual void ShowError(const std::string& text);
};

// A screen as the window system reports it.
struct ScreenInfo {
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 24;
};

struct DeviceInfo {
    bool hardware = true;     // HAL: the GL driver; REF: the software rasterizer
    std::string description;  // "HAL" or "REF"
    bool canRenderWindowed = true;
    std::vector<DisplayMode> modes;
    size_t currentMode = 0;
    bool windowed = true;
    int multisampleWindowed = 0;
    int multisampleFullscreen = 0;
    VertexProcessing behaviour = VertexProcessing::Hardware;
};

struct AdapterInfo {
    std::string driver;
    std::string description;
    DisplayMode desktop;
    std::vector<DeviceInfo> devices;
    size_t currentDevice = 0;
};

// The modes a screen offers: its own size and the common sizes below it, in
// 32- and 16-bit formats.
std::vector<DisplayMode> ModesForScreen(const ScreenInfo& screen);

class RenderApp {
public:
    static constexpr int kRenderTickMs = 7;
    static constexpr size_t kMaxAdapters = 10;

    RenderApp();
    virtual ~RenderApp();

    // Start request, set before Create by the screensaver player.
    struct StartRequest {
        bool startFullscreen = false;
        bool fullscreen = false;
        ModeRequest mode;
        bool usePreselectedDevice = false;
        size_t preselectedAdapter = 0;
        size_t preselectedDevice = 0;
    };
    StartRequest& Request() { return m_request; }

    // Lists the devices of the screens, starts the timer, InitScene, InitDevice.
    gfx::HResult Create(RenderHost* host, const std::vector<ScreenInfo>& screens);
    gfx::HResult ListDevices(const std::vector<ScreenInfo>& screens);
    gfx::HResult InitDevice();
    gfx::HResult RenderOneFrame();
    gfx::HResult ResetDevice();
    gfx::HResult ToggleWindowed();
    gfx::HResult FallBackToWindowed();
    // Makes another adapter, device or mode current and rebuilds the device.
    gfx::HResult SelectDevice(size_t adapter, size_t device, size_t mode, bool windowed);
    void Pause(bool pause);
    // Looks up the text, adds the kind's note and shows it unless a built
    // screensaver plays. Returns the code.
    gfx::HResult ReportError(gfx::HResult code, ErrorKind kind);
    // The render tick: the frame limiter, the minimised checks, one frame.
    void RenderTick(float millisecondsSinceLastTick);
    // Called when the device window's client size changed (end of a size-move).
    void ClientResized();
    // Releases everything: device resources, the device, FinalRelease.
    void Shutdown();

    void SetFrameTime(float frameTimeMs) { m_limiter.SetFrameTime(frameTimeMs); }
    bool Ready() const { return m_ready; }
    bool Windowed() const { return m_windowed; }
    bool FrameMoving() const { return m_frameMoving; }
    void SetFrameMoving(bool moving);
    void SingleStep();

    gfx::GlDevice* Device() { return m_device.get(); }
    const std::vector<AdapterInfo>& Adapters() const { return m_adapters; }
    size_t CurrentAdapter() const { return m_currentAdapter; }
    const std::string& DeviceStats() const { return m_deviceStats; }
    const std::string& FrameStats() const { return m_frameStats; }
    float Time() const { return m_time; }
    float ElapsedTime() const { return m_elapsedTime; }
    float FramesPerSecond() const { return m_fps; }
    const gfx::PresentParameters& Present() const { return m_present; }

    // Window title ("QLXM" for this program), depth buffer use, cursor.
    std::string windowTitle = "Quillax 2.0b";
    bool useDepthBuffer = true;
    bool showCursorWhenFullscreen = false;
    bool clipCursorWhenFullscreen = true;

protected:
    // Application overrides, in slot order.
    virtual bool AcceptDevice(const DeviceInfo& device, VertexProcessing behaviour,
                              gfx::Format format);
    virtual gfx::HResult InitScene();
    virtual gfx::HResult CreateDeviceResources();
    virtual gfx::HResult RestoreDeviceResources();
    virtual gfx::HResult StepScene();
    virtual gfx::HResult DrawFrame();
    virtual gfx::HResult LoseDeviceResources();
    virtual gfx::HResult DeleteDeviceResources();
    virtual gfx::HResult FinalRelease();
    // The player's exit routine, run after an error of kind Exit.
    virtual void PlayerExit() {}

public:
    // Command 40006: stops the music (nothing plays in the bare shell).
    virtual void StopMusic() {}

protected:
    RenderHost* Host() { return m_host; }
    DeviceInfo& CurrentDevice();
    const DisplayMode& CurrentMode();

private:
    void BuildPresentParameters();
    void ReleaseDevice();
    void UpdateFrameStats();

    RenderHost* m_host = nullptr;  // Not owned.
    StartRequest m_request;
    std::vector<AdapterInfo> m_adapters;
    size_t m_currentAdapter = 0;
    bool m_windowed = true;
    bool m_active = false;
    bool m_ready = false;
    bool m_frameMoving = true;
    bool m_singleStep = true;
    int m_pauseCount = 0;
    gfx::PresentParameters m_present;
    std::unique_ptr<gfx::GlDevice> m_device;
    float m_time = 0.0f;
    float m_elapsedTime = 0.0f;
    float m_fps = 0.0f;
    double m_lastStatsTime = 0.0;
    int m_frames = 0;
    std::string m_deviceStats;
    std::string m_frameStats;
    FrameLimiter m_limiter;
};

}  // namespace app
