/*
 * ShellApp adapts the render shell's device life cycle to the scene runtime, which is shared
 * process-wide through scene::GetSceneRuntime(). The constructor sets the shell's options and
 * makes the texture font. InitScene starts the render tick. CreateDeviceResources records the
 * device, prepares the font and editor aids, makes a project if the runtime has none, loads the
 * start document (editor) or the project record (player), and installs the per-frame project tick.
 * RestoreDeviceResources sets the render states and projection, DrawFrame renders the current
 * scene and then the music step and statistics, and the lose, delete and final-release steps undo
 * those stages in turn.
 */
#include "app/ShellApp.h"

#include <string>
#include <utility>

#include "app/setup/AppSetup.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "platform/Timer.h"
#include "saver/MusicPlayer.h"
#include "saver/SettingsRecords.h"
#include "scene/EditorAids.h"
#include "scene/Gizmos.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"
#include "scene/SkinnedMesh.h"

namespace app {

using gfx::HResult;

namespace {

// Used only by RestoreDeviceResources, which applies the ambient colour and the projection again
// on every restore.
constexpr uint32_t kStartAmbient = 0x444444;
constexpr float kStartFieldOfView = 0.7853982f;
constexpr float kStartNear = 1.0f;
constexpr float kStartFar = 100.0f;

}  // namespace

// These fields belong to the render shell and are set before it makes any device.
ShellApp::ShellApp() {
    windowTitle = "QLXM";
    useDepthBuffer = true;
    showCursorWhenFullscreen = false;
    // The shared texture font: "Trebucher MS" 11 points, bold. The face is
    // matched to the nearest installed one.
    m_font = std::make_unique<gfx::TextureFont>("Trebucher MS", 11, gfx::kFontBold);
}

ShellApp::~ShellApp() = default;

// Null until CreateDeviceResources has made the project, and null again after FinalRelease.
scene::Scene* ShellApp::FirstScene() {
    return m_project != nullptr ? m_project->SceneAt(0) : nullptr;
}

// Only pure hardware vertex processing is refused; every device and format is accepted with any
// other processing.
bool ShellApp::AcceptDevice(const DeviceInfo&, VertexProcessing behaviour, gfx::Format) {
    return behaviour != VertexProcessing::PureHardware;
}

HResult ShellApp::InitScene() {
    // Without a host no render tick is started, but initialisation still succeeds.
    if (Host() != nullptr) {
        Host()->StartRenderTick(kRenderTickMs);
    }
    return gfx::kOk;
}

HResult ShellApp::CreateDeviceResources() {
    gfx::GlDevice* device = Device();
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    gfx::Caps caps;
    device->GetDeviceCaps(&caps);
    // Recorded in the shared pass so that RestoreDeviceResources can choose a W-buffer over a
    // Z-buffer.
    runtime.pass.wBuffer = (caps.rasterCaps & gfx::RasterCaps::kWBuffer) != 0;
    // The device is published to the runtime before the start document or project record is loaded
    // below.
    runtime.device = device;
    if (m_setup != nullptr) {
        m_setup->SetDevice(device);
    }
    if (m_font) {
        m_font->InitDeviceObjects(device);
    }
    scene::EditorAids& aids = scene::SharedEditorAids();
    const float grey = scene::EditorAids::kGizmoGridGrey;
    // All four components, alpha included, take the same grey.
    aids.Settings().gridColour = {grey, grey, grey, grey};
    // The player drops the editor aids, while the editor reloads its saved aid preferences.
    if (platform::GetRuntime().playing) {
        aids.ClearForPlayer();
    } else {
        aids.ReadPreferences();
    }
    // A later device creation finds runtime.project already set, so the project made here survives
    // device changes and is not replaced.
    if (runtime.project == nullptr) {
        // The first scene: the project's scene 0, made current.
        m_project = std::make_unique<scene::Project>();
        runtime.project = m_project.get();
    }
    // Both loaders consume their input, so a device made again later does not reload the document
    // or record.
    if (!platform::GetRuntime().playing) {
        OpenStartDocument();
    } else {
        LoadPlayerProject();
    }
    // The project ticks every frame: the player follows its scene sequence
    // from the first tick; the editor's project moves only while the user
    // plays the project itself.
    runtime.hooks.projectTick = [this] {
        // The runtime's project is read on every tick rather than captured, so the hook follows
        // whichever project is current.
        if (scene::Project* project = scene::GetSceneRuntime().project) {
            if (platform::GetRuntime().playing) {
                project->PlayerTick(Time());
            } else {
                project->EditorTick();
            }
        }
    };
    // With no current scene nothing is cleared here; DrawFrame clears to black instead.
    if (runtime.currentScene != nullptr) {
        device->Clear(0, nullptr, gfx::ClearFlags::kTarget | gfx::ClearFlags::kZBuffer,
                      scene::BackgroundColour(*runtime.currentScene), 1.0f, 0);
    }
    return gfx::kOk;
}

void ShellApp::OpenStartDocument() {
    // The exchange empties startDocument even when the method returns early, so the document is
    // attempted at most once.
    std::string path = std::exchange(startDocument, std::string());
    if (path.empty() || m_project == nullptr) {
        return;
    }
    if (!platform::FileExists(path)) {
        platform::ShowMessage("File not found: %s", path.c_str());
        return;
    }
    // The extension is compared in lower case, so ".P3" and ".p3" both open a whole project; any
    // other file is loaded as a scene into the current slot, and a negative result means failure.
    bool opened = platform::ToLower(path).ends_with(".p3")
                      ? m_project->OpenProject(path)
                      : m_project->OpenSceneIntoProject(path, m_project->CurrentSlot()) >= 0;
    scene::Scene* current = scene::GetSceneRuntime().currentScene;
    // The current scene is looped only after a successful open.
    if (opened && current != nullptr) {
        current->Play(anim::PlayMode::Loop);
    }
}

void ShellApp::LoadPlayerProject() {
    // The record is moved out, so it is applied with the first device only.
    std::vector<uint8_t> record = std::exchange(m_playerRecord, {});
    if (record.empty() || m_project == nullptr) {
        return;
    }
    // The scenes named by the record are read from the packs.
    m_project->ApplyProjectRecord(record, scene::ApplyMode::Replace);
}

// Runs after each device reset; the states and transforms are set here on every restore rather
// than once at creation.
HResult ShellApp::RestoreDeviceResources() {
    gfx::GlDevice* device = Device();
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    runtime.device = device;
    if (m_font) {
        m_font->RestoreDeviceObjects();
    }
    scene::SharedGizmos().RestoreDeviceObjects(*device);
    if (runtime.currentScene != nullptr) {
        runtime.currentScene->RestoreDeviceObjects(*device);
    }
    device->SetRenderState(gfx::RenderState::DitherEnable, true);
    device->SetRenderState(gfx::RenderState::SpecularEnable, true);
    device->SetRenderState(gfx::RenderState::ZEnable,
                           runtime.pass.wBuffer ? gfx::ZBufferType::UseW : gfx::ZBufferType::True);
    device->SetRenderState(gfx::RenderState::Ambient, kStartAmbient);
    device->SetTransform(gfx::TransformState::World, gfx::Matrix::Identity());
    const gfx::PresentParameters& present = Present();
    // For an 800x600 back buffer the aspect ratio is 800 / 600 = 1.333; a zero height falls back
    // to 1.0 instead of dividing by zero.
    const float aspect = present.backBufferHeight > 0
                             ? static_cast<float>(present.backBufferWidth) /
                                   static_cast<float>(present.backBufferHeight)
                             : 1.0f;
    device->SetTransform(
        gfx::TransformState::Projection,
        gfx::Matrix::PerspectiveFovLH(kStartFieldOfView, aspect, kStartNear, kStartFar));
    return gfx::kOk;
}

HResult ShellApp::DrawFrame() {
    gfx::GlDevice* device = Device();
    scene::Scene* current = scene::GetSceneRuntime().currentScene;
    if (current != nullptr) {
        scene::FrameInput input;
        input.applicationTime = Time();
        input.elapsed = ElapsedTime();
        // Seconds are converted to whole milliseconds by truncation: 12.3456 s becomes 12345.
        input.milliseconds = static_cast<int64_t>(platform::MonotonicSeconds() * 1000.0);
        scene::DrawFrame(*device, *current, input);
    } else {
        // With no scene the target is cleared to colour 0 and depth 1.0.
        device->Clear(0, nullptr, gfx::ClearFlags::kTarget | gfx::ClearFlags::kZBuffer, 0, 1.0f, 0);
    }
    // Music is stepped on every frame, whether or not a scene was drawn.
    StepMusic();
    // Statistics are drawn only when enabled, when the font exists, when no overlay-text hook is
    // installed and when BeginScene succeeds; EndScene runs only after a successful BeginScene,
    // and the two lines sit 20 pixels apart.
    if (showStats && m_font && !scene::GetSceneRuntime().hooks.overlayTexts &&
        gfx::Succeeded(device->BeginScene())) {
        m_font->DrawText(2, 0, 0xffffff00, FrameStats());
        m_font->DrawText(2, 20, 0xffffff00, DeviceStats());
        device->EndScene();
    }
    return gfx::kOk;
}

void ShellApp::SetMusic(saver::MusicPlayer* music, int32_t musicMode) {
    m_music = music;
    m_musicMode = musicMode;
}

void ShellApp::StopMusic() {
    if (m_music != nullptr) {
        m_music->StopMusic();
    }
}

void ShellApp::StepMusic() {
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    // Every condition must hold: a player is set, the mode is built-in, the runtime is playing, a
    // project exists with a non-empty music path, and a set-up exists to give the temp folder.
    if (m_music == nullptr || m_musicMode != saver::kMusicBuiltIn ||
        !platform::GetRuntime().playing || runtime.project == nullptr ||
        runtime.project->MusicPath().empty() || m_setup == nullptr) {
        return;
    }
    // Music files of a built screensaver are extracted into the temp folder.
    saver::StepSceneMusic(*m_music, m_setup->Folders().TempPath(runtime.project->MusicPath()),
                          runtime.pass.sceneTime);
}

HResult ShellApp::LoseDeviceResources() {
    if (m_font) {
        m_font->InvalidateDeviceObjects();
    }
    scene::SharedGizmos().InvalidateDeviceObjects();
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    // The current scene is invalidated first; then each project slot whose scene still reports
    // device objects is invalidated too.
    if (runtime.currentScene != nullptr) {
        runtime.currentScene->InvalidateDeviceObjects();
    }
    if (runtime.project != nullptr) {
        for (int32_t slot = 0; slot < scene::kProjectSlots; ++slot) {
            scene::Scene* scene = runtime.project->SceneAt(slot);
            if (scene != nullptr && scene->HasDeviceObjects()) {
                scene->InvalidateDeviceObjects();
            }
        }
    }
    return gfx::kOk;
}

HResult ShellApp::DeleteDeviceResources() {
    if (m_font) {
        m_font->DeleteDeviceObjects();
    }
    // The scene keeps its objects (a device change must not lose them); only
    // their device objects go with the device. The first scene is emptied
    // when the program ends.
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    // The current scene is only invalidated, not deleted, so its objects outlive the device.
    if (runtime.currentScene != nullptr) {
        runtime.currentScene->InvalidateDeviceObjects();
    }
    scene::SharedEditorAids().InvalidateDeviceObjects();
    // Until the next CreateDeviceResources the runtime has no device, and the set-up is told the
    // same.
    runtime.device = nullptr;
    if (m_setup != nullptr) {
        m_setup->SetDevice(nullptr);
    }
    return gfx::kOk;
}

void ShellApp::PlayerExit() {
    // Does nothing when no exit routine has been set.
    if (playerExit) {
        playerExit();
    }
}

HResult ShellApp::FinalRelease() {
    // The hook goes first because it captures this; afterwards Font() and OwnProject() return
    // null.
    scene::GetSceneRuntime().hooks.projectTick = nullptr;
    m_font.reset();
    m_project.reset();
    return gfx::kOk;
}

}  // namespace app
