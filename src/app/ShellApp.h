#pragma once
// The program's own overrides of the render shell: the render tick, the
// shared texture font, the device states every frame starts from, the
// editor's preferences for its aids, the first scene, and the frame (the
// scene render pass for the current scene, then the statistics lines).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/RenderApp.h"

namespace saver {
class MusicPlayer;
}
namespace scene {
class Project;
class Scene;
}  // namespace scene

namespace app {

class AppSetup;

class ShellApp : public RenderApp {
public:
    ShellApp();
    ~ShellApp() override;

    bool showStats = true;
    // A scene (".X2") or project (".P3") file the editor opens with its first
    // device and plays in a loop ("" for none). The player ignores it.
    std::string startDocument;

    // The project made with the first device when the runtime had none (its
    // scene 0 is the current scene then); null before.
    scene::Project* OwnProject() { return m_project.get(); }
    // Scene 0 of that project, or null.
    scene::Scene* FirstScene();

    // The process's set-up, which gets each device the shell makes. Not owned.
    void SetAppSetup(AppSetup* setup) { m_setup = setup; }

    // The music player (not owned) and the player's music mode: in mode 0
    // (built-in music) a playing screensaver plays its project's music file
    // from the temp folder by the scene rule, every frame.
    void SetMusic(saver::MusicPlayer* music, int32_t musicMode);
    void StopMusic() override;
    // The player's project record (key 10001 of its pack): applied to the
    // project with the first device, while the runtime plays.
    void SetPlayerProjectRecord(std::vector<uint8_t> record) { m_playerRecord = std::move(record); }
    // The player's exit routine, run when the player's window is minimised
    // and after a fatal device error.
    std::function<void()> playerExit;

    // The shared texture font (null after the final release). Not owned.
    gfx::TextureFont* Font() { return m_font.get(); }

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
    void PlayerExit() override;

private:
    void OpenStartDocument();
    void StepMusic();
    void LoadPlayerProject();

    std::unique_ptr<gfx::TextureFont> m_font;
    std::unique_ptr<scene::Project> m_project;
    AppSetup* m_setup = nullptr;            // Not owned.
    saver::MusicPlayer* m_music = nullptr;  // Not owned.
    int32_t m_musicMode = 1;                // music off until the player sets it
    std::vector<uint8_t> m_playerRecord;
};

}  // namespace app
