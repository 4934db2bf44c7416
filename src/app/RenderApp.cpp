/*
 * Implements the render shell. ListDevices builds at most one adapter per screen, each with a HAL
 * and a REF device and their display modes. Create starts the timer and runs InitScene and
 * InitDevice, and RenderTick drives RenderOneFrame whenever the frame limiter lets a tick through.
 * InitDevice, ResetDevice and ReleaseDevice call the application's resource hooks in pairs around
 * the GlDevice's life, while m_ready holds rendering off during mode switches, resets and pauses.
 * Errors go through ReportError, and the shared platform timer is started, stopped or advanced
 * here to run or freeze scene time.
 */
#include "app/RenderApp.h"

#include <algorithm>

#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "platform/Timer.h"

namespace app {

using gfx::HResult;
using platform::TimerCommand;

// The text goes in as a %s argument, so percent signs in it are printed as they are and not read
// as format directives.
void RenderHost::ShowError(const std::string& text) {
    platform::ShowMessage("%s", text.c_str());
}

// Each format gets the screen's own size first, then each common size that fits within both screen
// dimensions. For example, a 1366x768 screen offers 1366x768, 640x480, 800x600, 1024x768, 1280x720
// and 1366x768 again per format. The offered list, duplicates included, goes to BuildModeList.
std::vector<DisplayMode> ModesForScreen(const ScreenInfo& screen) {
    static const std::pair<uint32_t, uint32_t> kCommonSizes[] = {
        {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
        {1280, 960},  {1280, 1024}, {1366, 768},  {1600, 900},  {1600, 1200},
        {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160},
    };
    std::vector<DisplayMode> offered;
    // 32-bit modes are offered before 16-bit ones.
    for (gfx::Format format : {gfx::Format::X8R8G8B8, gfx::Format::R5G6B5}) {
        offered.push_back({screen.width, screen.height, format});
        for (const auto& [width, height] : kCommonSizes) {
            if (width <= screen.width && height <= screen.height) {
                offered.push_back({width, height, format});
            }
        }
    }
    return BuildModeList(offered);
}

RenderApp::RenderApp() = default;
RenderApp::~RenderApp() = default;

// The base shell accepts every device and behaviour, so ListDevices settles on PureHardware, the
// first behaviour it tries; an override can refuse some.
bool RenderApp::AcceptDevice(const DeviceInfo&, VertexProcessing, gfx::Format) {
    return true;
}
// The default hooks do nothing and report success, so the bare shell can create a device and
// present frames without any scene.
HResult RenderApp::InitScene() {
    return gfx::kOk;
}
HResult RenderApp::CreateDeviceResources() {
    return gfx::kOk;
}
HResult RenderApp::RestoreDeviceResources() {
    return gfx::kOk;
}
HResult RenderApp::StepScene() {
    return gfx::kOk;
}
HResult RenderApp::DrawFrame() {
    return gfx::kOk;
}
HResult RenderApp::LoseDeviceResources() {
    return gfx::kOk;
}
HResult RenderApp::DeleteDeviceResources() {
    return gfx::kOk;
}
HResult RenderApp::FinalRelease() {
    return gfx::kOk;
}

// Precondition: ListDevices has succeeded, so the current adapter and device indices name existing
// entries.
DeviceInfo& RenderApp::CurrentDevice() {
    AdapterInfo& adapter = m_adapters[m_currentAdapter];
    return adapter.devices[adapter.currentDevice];
}

const DisplayMode& RenderApp::CurrentMode() {
    DeviceInfo& device = CurrentDevice();
    return device.modes[device.currentMode];
}

HResult RenderApp::ListDevices(const std::vector<ScreenInfo>& screens) {
    m_adapters.clear();
    // Every context here accepts the depth formats of a 3.3 core framebuffer.
    auto acceptsDepth = [](gfx::Format, gfx::Format) { return true; };
    for (const ScreenInfo& screen : screens) {
        // Stops once kMaxAdapters adapters exist; screens that produced no adapter do not count
        // toward the limit.
        if (m_adapters.size() == kMaxAdapters) {
            break;
        }
        AdapterInfo adapter;
        adapter.driver = "OpenGL";
        adapter.description = screen.name;
        // The desktop format follows the screen's depth: 24 bits or more gives X8R8G8B8, so a
        // 16-bit screen gets R5G6B5.
        adapter.desktop = {screen.width, screen.height,
                           screen.depth >= 24 ? gfx::Format::X8R8G8B8 : gfx::Format::R5G6B5};
        std::vector<DisplayMode> offered = ModesForScreen(screen);
        // A device is dropped if no vertex-processing behaviour is accepted or if no mode survives
        // the depth check.
        for (bool hardware : {true, false}) {
            DeviceInfo device;
            device.hardware = hardware;
            device.description = hardware ? "HAL" : "REF";
            // Pure devices are refused by the application; hardware vertex
            // processing is what a GL driver does.
            bool accepted = false;
            for (VertexProcessing behaviour :
                 {VertexProcessing::PureHardware, VertexProcessing::Hardware,
                  VertexProcessing::Mixed, VertexProcessing::Software}) {
                // The first accepted behaviour wins, tried from pure hardware down to software.
                if (AcceptDevice(device, behaviour, adapter.desktop.format)) {
                    device.behaviour = behaviour;
                    accepted = true;
                    break;
                }
            }
            if (!accepted) {
                continue;
            }
            // mode is a copy, so setting its depth format leaves offered untouched for the REF
            // device that reuses it.
            for (DisplayMode mode : offered) {
                if (useDepthBuffer) {
                    auto depth = FindDepthFormatForMode(mode.format, acceptsDepth);
                    // When useDepthBuffer is set, a mode without a usable depth format is left
                    // out.
                    if (!depth) {
                        continue;
                    }
                    mode.depthFormat = *depth;
                }
                device.modes.push_back(mode);
            }
            if (device.modes.empty()) {
                continue;
            }
            // DefaultModeIndex picks the starting mode; each device listed here starts windowed
            // and able to render windowed.
            device.currentMode = DefaultModeIndex(device.modes);
            device.canRenderWindowed = true;
            device.windowed = true;
            adapter.devices.push_back(std::move(device));
        }
        if (!adapter.devices.empty()) {
            m_adapters.push_back(std::move(adapter));
        }
    }
    // No screen yielded a device. The error has kind Exit, which also runs PlayerExit when a host
    // is set.
    if (m_adapters.empty()) {
        return ReportError(static_cast<HResult>(kNoCompatibleDevices), ErrorKind::Exit);
    }
    // The first adapter and its device 0 become current, and the shell starts in that device's
    // windowed setting.
    m_currentAdapter = 0;
    m_windowed = CurrentDevice().windowed;
    return gfx::kOk;
}

// The host is stored before ListDevices so that an error report can reach it. The timer starts
// before InitScene and InitDevice. InitScene's result is ignored, and only a successful InitDevice
// makes the shell ready.
HResult RenderApp::Create(RenderHost* host, const std::vector<ScreenInfo>& screens) {
    m_host = host;
    HResult result = ListDevices(screens);
    if (!gfx::Succeeded(result)) {
        return result;
    }
    platform::Timer(TimerCommand::Start);
    InitScene();
    result = InitDevice();
    if (gfx::Succeeded(result)) {
        m_ready = true;
    }
    return result;
}

// Rebuilds the parameters from their defaults on each call. A mode with no depth format (Unknown)
// falls back to D24S8. Windowed, the back buffer takes the host's client size, at least 1x1 so
// that a zero-sized client still gives a buffer, and is always X8R8G8B8. Full screen, it takes the
// current mode's size and format.
void RenderApp::BuildPresentParameters() {
    const DisplayMode& mode = CurrentMode();
    m_present = gfx::PresentParameters{};
    m_present.enableAutoDepthStencil = useDepthBuffer;
    m_present.autoDepthStencilFormat =
        mode.depthFormat == gfx::Format::Unknown ? gfx::Format::D24S8 : mode.depthFormat;
    if (m_windowed) {
        uint32_t width = 0;
        uint32_t height = 0;
        m_host->ClientSize(&width, &height);
        m_present.backBufferWidth = std::max(1u, width);
        m_present.backBufferHeight = std::max(1u, height);
        m_present.backBufferFormat = gfx::Format::X8R8G8B8;
    } else {
        m_present.backBufferWidth = mode.width;
        m_present.backBufferHeight = mode.height;
        m_present.backBufferFormat = mode.format;
    }
}

HResult RenderApp::InitDevice() {
    // A preselected adapter and device are used only when both indices are in range; otherwise the
    // current choice stays.
    if (m_request.usePreselectedDevice && m_request.preselectedAdapter < m_adapters.size() &&
        m_request.preselectedDevice < m_adapters[m_request.preselectedAdapter].devices.size()) {
        m_currentAdapter = m_request.preselectedAdapter;
        m_adapters[m_currentAdapter].currentDevice = m_request.preselectedDevice;
    }
    DeviceInfo& info = CurrentDevice();
    // A full-screen start request overrides the device's windowed flag and picks the mode matching
    // m_request.mode; otherwise the device's own windowed setting decides.
    if (m_request.startFullscreen) {
        m_windowed = !m_request.fullscreen;
        info.currentMode = ChooseRequestedMode(info.modes, info.currentMode, m_request.mode);
    } else {
        m_windowed = info.windowed;
    }
    // The host window is arranged for the mode before the present parameters are built, because
    // windowed sizes are read from its client area.
    m_host->AdjustWindowForMode(m_windowed);
    BuildPresentParameters();

    gfx::GlContext* context = m_host->Context();
    std::string error;
    // The device is created only in the host's context made current. A missing context or a failed
    // MakeCurrent leaves m_device empty and ends in the kNoDirect3D error of kind Exit.
    if (context != nullptr && context->MakeCurrent()) {
        m_device = gfx::GlDevice::Create(context, m_present, &error);
    }
    if (!m_device) {
        return ReportError(static_cast<HResult>(kNoDirect3D), ErrorKind::Exit);
    }
    // The stats text uses the driver's own adapter name, or the adapter description (the screen's
    // name) when the host reports none.
    std::string driverName = m_host->AdapterDescription();
    m_deviceStats =
        DeviceStatsText(info.hardware, info.behaviour,
                        driverName.empty() ? m_adapters[m_currentAdapter].description : driverName);
    HResult result = CreateDeviceResources();
    if (gfx::Succeeded(result)) {
        result = RestoreDeviceResources();
    }
    // If either resource hook fails, both teardown hooks run and the device is dropped before the
    // error is reported.
    if (!gfx::Succeeded(result)) {
        LoseDeviceResources();
        DeleteDeviceResources();
        m_device.reset();
        return ReportError(result, ErrorKind::Exit);
    }
    m_active = true;
    return gfx::kOk;
}

// Does nothing without a device. The host context is made current first, so the teardown hooks and
// the device's destruction act on that context.
void RenderApp::ReleaseDevice() {
    if (m_device) {
        // GL objects are released in the device's own context.
        if (m_host != nullptr && m_host->Context() != nullptr) {
            m_host->Context()->MakeCurrent();
        }
        LoseDeviceResources();
        DeleteDeviceResources();
        m_device.reset();
    }
}

// Resources are lost before the reset and restored after it. The present parameters are rebuilt in
// between so that a new client size or mode takes effect. A failure from Reset or from the restore
// is returned as it is. When time is frozen, one step is queued and the timer is started and
// stopped again, so the next frame steps the scene once.
HResult RenderApp::ResetDevice() {
    LoseDeviceResources();
    BuildPresentParameters();
    HResult result = m_device->Reset(m_present);
    if (!gfx::Succeeded(result)) {
        return result;
    }
    result = RestoreDeviceResources();
    if (!gfx::Succeeded(result)) {
        return result;
    }
    if (!m_frameMoving) {
        m_singleStep = true;
        platform::Timer(TimerCommand::Start);
        platform::Timer(TimerCommand::Stop);
    }
    return gfx::kOk;
}

HResult RenderApp::RenderOneFrame() {
    if (!m_device) {
        return gfx::kFail;
    }
    HResult level = m_device->TestCooperativeLevel();
    // A lost device skips the frame but reports success, so later ticks keep trying; a device that
    // can be reset is reset first.
    if (level == gfx::kErrDeviceLost) {
        return gfx::kOk;
    }
    if (level == gfx::kErrDeviceNotReset) {
        HResult result = ResetDevice();
        if (!gfx::Succeeded(result)) {
            return result;
        }
    } else if (!gfx::Succeeded(level)) {
        return level;
    }

    double appTime = platform::Timer(TimerCommand::AppTime);
    double elapsed = platform::Timer(TimerCommand::ElapsedTime);
    // While time runs, a zero elapsed time means nothing is stepped or drawn this tick.
    if (m_frameMoving && elapsed == 0.0) {
        return gfx::kOk;
    }
    // The scene steps while time runs, or once after a single-step request; a frozen scene is
    // still drawn every frame.
    if (m_frameMoving || m_singleStep) {
        m_time = static_cast<float>(appTime);
        m_elapsedTime = static_cast<float>(elapsed);
        StepScene();
        m_singleStep = false;
    }
    // DrawFrame's result is ignored; the frame returns Present's result.
    DrawFrame();
    ++m_frames;
    UpdateFrameStats();
    return m_device->Present();
}

// Refreshes at most about once a second. For example, 90 frames counted over 1.5 s give 60 fps,
// then the counter and the time mark reset.
void RenderApp::UpdateFrameStats() {
    double now = platform::Timer(TimerCommand::AbsoluteTime);
    if (now - m_lastStatsTime <= 1.0) {
        return;
    }
    m_fps = static_cast<float>(m_frames / (now - m_lastStatsTime));
    m_lastStatsTime = now;
    m_frames = 0;
    FrameStatsInput input;
    input.framesPerSecond = m_fps;
    input.backBufferWidth = static_cast<int>(m_present.backBufferWidth);
    input.backBufferHeight = static_cast<int>(m_present.backBufferHeight);
    // The 32-bit flag comes from the adapter's desktop format, not from the back buffer.
    input.displayIs32Bit = m_adapters[m_currentAdapter].desktop.format == gfx::Format::X8R8G8B8;
    input.useDepthBuffer = useDepthBuffer;
    input.depthFormat = static_cast<int>(m_present.autoDepthStencilFormat);
    input.multisampleType =
        m_windowed ? CurrentDevice().multisampleWindowed : CurrentDevice().multisampleFullscreen;
    m_frameStats = FrameStatsText(input);
}

// Leaving full screen is refused when the device cannot render windowed. Rendering is held off
// while the window and device change. If the reset fails on the way to full screen, the error is
// returned and the shell stays not ready. If it fails on the way to windowed, the device is
// rebuilt through FallBackToWindowed.
HResult RenderApp::ToggleWindowed() {
    if (!m_windowed && !CurrentDevice().canRenderWindowed) {
        return gfx::kFail;
    }
    m_ready = false;
    m_windowed = !m_windowed;
    m_host->AdjustWindowForMode(m_windowed);
    HResult result = ResetDevice();
    if (!gfx::Succeeded(result)) {
        if (!m_windowed) {
            return result;
        }
        return FallBackToWindowed();
    }
    m_ready = true;
    return gfx::kOk;
}

// When the current device cannot render windowed, the first device on any adapter that can becomes
// current; if none can, this fails without touching the device. Clearing startFullscreen keeps
// InitDevice from applying the full-screen start request again.
HResult RenderApp::FallBackToWindowed() {
    if (!CurrentDevice().canRenderWindowed) {
        bool found = false;
        for (size_t a = 0; a < m_adapters.size() && !found; ++a) {
            for (size_t d = 0; d < m_adapters[a].devices.size(); ++d) {
                if (m_adapters[a].devices[d].canRenderWindowed) {
                    m_currentAdapter = a;
                    m_adapters[a].currentDevice = d;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            return gfx::kFail;
        }
    }
    CurrentDevice().windowed = true;
    m_request.startFullscreen = false;
    m_ready = false;
    ReleaseDevice();
    HResult result = InitDevice();
    if (gfx::Succeeded(result)) {
        m_ready = true;
    }
    return result;
}

// All three indices are checked before anything changes, and a bad one returns kInvalidArg.
// Clearing startFullscreen lets InitDevice take the windowed flag given here rather than the start
// request.
HResult RenderApp::SelectDevice(size_t adapter, size_t device, size_t mode, bool windowed) {
    if (adapter >= m_adapters.size() || device >= m_adapters[adapter].devices.size() ||
        mode >= m_adapters[adapter].devices[device].modes.size()) {
        return gfx::kInvalidArg;
    }
    m_currentAdapter = adapter;
    m_adapters[adapter].currentDevice = device;
    DeviceInfo& info = m_adapters[adapter].devices[device];
    info.currentMode = mode;
    info.windowed = windowed;
    m_request.startFullscreen = false;
    m_ready = false;
    ReleaseDevice();
    HResult result = InitDevice();
    if (gfx::Succeeded(result)) {
        m_ready = true;
        // As in ResetDevice, a frozen scene gets one step so the rebuilt device shows an updated
        // frame.
        if (!m_frameMoving) {
            m_singleStep = true;
            platform::Timer(TimerCommand::Start);
            platform::Timer(TimerCommand::Stop);
        }
    }
    return result;
}

// Pauses nest: each pause adds one and each resume removes one, never going below zero. For
// example, two pauses then one resume leave the count at 1 and the shell not ready. While time
// runs, the timer stops on the first pause and restarts when the count returns to zero.
void RenderApp::Pause(bool pause) {
    m_pauseCount += pause ? 1 : -1;
    m_pauseCount = std::max(m_pauseCount, 0);
    m_ready = m_pauseCount == 0 && m_device != nullptr;
    if (m_frameMoving) {
        if (pause && m_pauseCount == 1) {
            platform::Timer(TimerCommand::Stop);
        } else if (!pause && m_pauseCount == 0) {
            platform::Timer(TimerCommand::Start);
        }
    }
}

// Repeating the current setting is a no-op, so the timer is not started or stopped twice.
void RenderApp::SetFrameMoving(bool moving) {
    if (moving == m_frameMoving) {
        return;
    }
    m_frameMoving = moving;
    platform::Timer(moving ? TimerCommand::Start : TimerCommand::Stop);
}

// Freezes time and queues one step: a running timer is stopped, a stopped one is told to advance.
// Repeated calls therefore step the scene one frame at a time.
void RenderApp::SingleStep() {
    if (m_frameMoving) {
        platform::Timer(TimerCommand::Stop);
    } else {
        platform::Timer(TimerCommand::Advance);
    }
    m_frameMoving = false;
    m_singleStep = true;
}

// The text is shown through the host when there is one and through the message box routine
// otherwise, but not at all while a built screensaver plays. PlayerExit runs for Exit-kind errors
// only when a host is set, whether or not the text was shown.
HResult RenderApp::ReportError(HResult code, ErrorKind kind) {
    std::string text = ErrorText(static_cast<uint32_t>(code), kind);
    if (!platform::GetRuntime().playing && m_host != nullptr) {
        m_host->ShowError(text);
    } else if (!platform::GetRuntime().playing) {
        platform::ShowMessage("%s", text.c_str());
    }
    if (kind == ErrorKind::Exit && m_host != nullptr) {
        PlayerExit();
    }
    return code;
}

// The frame limiter decides whether this tick renders. A minimised window never renders, and it
// ends a playing built screensaver. In full screen, a device not reporting kOk triggers the
// fall-back to windowed, and RenderOneFrame still runs afterwards.
void RenderApp::RenderTick(float millisecondsSinceLastTick) {
    if (!m_limiter.Tick(millisecondsSinceLastTick)) {
        return;
    }
    if (m_host == nullptr) {
        return;
    }
    if (m_host->IsMinimised()) {
        if (platform::GetRuntime().playing) {
            PlayerExit();
        }
        return;
    }
    if (m_ready && m_device) {
        if (!m_windowed && m_device->TestCooperativeLevel() != gfx::kOk) {
            FallBackToWindowed();
        }
        RenderOneFrame();
    }
}

// Only a windowed device follows the client size, and only when that size differs from the back
// buffer. For example, dragging an 800x600 window to 1024x768 resets the device with a 1024x768
// back buffer. A failed reset is reported as an Exit error and leaves the shell not ready.
void RenderApp::ClientResized() {
    if (!m_windowed || !m_device) {
        return;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    m_host->ClientSize(&width, &height);
    if (width == m_present.backBufferWidth && height == m_present.backBufferHeight) {
        return;
    }
    m_ready = false;
    if (!gfx::Succeeded(ResetDevice())) {
        ReportError(static_cast<HResult>(kResetFailed), ErrorKind::Exit);
        return;
    }
    m_ready = true;
}

// Rendering stops before the resources and the device go, and FinalRelease runs last even when no
// device existed.
void RenderApp::Shutdown() {
    m_ready = false;
    ReleaseDevice();
    FinalRelease();
}

}  // namespace app
