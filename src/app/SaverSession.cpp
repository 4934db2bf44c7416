/*
 * Holds one player run: SaverLinks::Null supplies default parts, the session routes SaverInput's
 * exit requests into ExitScreensaver, and InstallOverlays joins three lambdas to the scene
 * runtime's pass hooks. The destructor clears those hooks, and the exit stops the music, restores
 * the volume and sweeps the extracted files.
 */
#include "app/SaverSession.h"

#include <filesystem>
#include <system_error>

#include "app/SaverOverlay.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "scene/SceneRuntime.h"
#include "store/ResourcePack.h"

namespace app {

SaverLinks SaverLinks::Null() {
    // Function-local statics give one shared instance per process that lives until exit, so the
    // returned pointers stay valid.
    static NullSaverAquarium aquarium;
    static NullSaverSettings settings;
    static NullSaverMusic music;
    return {&aquarium, &settings, &music};
}

SaverSession::SaverSession(SaverLinks links, std::function<void()> quit)
    : m_links(links),
      m_quit(std::move(quit)),
      m_input(links, [this] { ExitScreensaver(); }),
      m_volumeAtStart(links.music->Volume()) {}

SaverSession::~SaverSession() {
    // All three lambdas capture this, so they are cleared before the session dies.
    if (m_hooksInstalled) {
        scene::PassHooks& hooks = scene::GetSceneRuntime().hooks;
        hooks.passMessage = nullptr;
        hooks.overlayTexts = nullptr;
        hooks.loadingOverlay = nullptr;
    }
}

void SaverSession::SetExtractedFiles(std::string folder, std::vector<std::string> names) {
    m_tempFolder = std::move(folder);
    m_extracted = std::move(names);
}

bool SaverSession::FrameCounterOn() const {
    return m_forceFrameCounter || m_links.settings->ShowFrameCounter();
}

void SaverSession::InstallOverlays(gfx::TextureFont* font, std::function<float()> framesPerSecond,
                                   SizeSource backBufferSize) {
    scene::PassHooks& hooks = scene::GetSceneRuntime().hooks;
    hooks.passMessage = [this, font, framesPerSecond](gfx::Device&) {
        const TransientMessage& message = m_input.Message();
        DrawOverlayTexts(*font, MessageTexts(message.text, message.Showing(), FrameCounterOn(),
                                             framesPerSecond()));
    };
    hooks.overlayTexts = [this](gfx::Device&) {
        // The message countdown is driven here once a frame by the runtime's frame step.
        m_input.Advance(platform::GetRuntime().frameStep);
    };
    hooks.loadingOverlay = [this, font, backBufferSize](gfx::Device&) {
        const std::string message = m_links.settings->LoadingMessage();
        if (message.empty()) {
            return;
        }
        const auto [width, height] = backBufferSize();
        // Without an aquarium the fade is 0, so the loading text gets alpha 0.
        const float fade = m_links.aquarium->Exists() ? m_links.aquarium->FadeLevel() : 0.0f;
        DrawOverlayTexts(*font, LoadingTexts(message, width, height, fade));
    };
    m_hooksInstalled = true;
}

void SaverSession::ExitScreensaver() {
    if (m_exited) {
        return;
    }
    // Set before any action, so a repeated call made during the exit returns at once.
    m_exited = true;
    // The music and settings steps are taken only while the runtime is playing.
    if (platform::GetRuntime().playing) {
        m_links.music->StopLoopingSound();
        m_links.music->StopMusic();
        m_links.settings->StoreDisplayModeChoice();
        m_links.music->SetVolume(m_volumeAtStart);
    }
    // With no folder set, nothing is swept.
    if (!m_tempFolder.empty()) {
        SweepExtractedFiles(m_tempFolder, m_extracted);
    }
    if (m_quit) {
        m_quit();
    }
}

void SweepExtractedFiles(const std::string& folder, const std::vector<std::string>& names) {
    std::error_code error;
    for (const std::string& name : names) {
        std::optional<std::string> safe = store::SafeFileName(name);
        // Only names that SafeFileName returns unchanged are removed; any other name is skipped.
        if (!safe || *safe != name) {
            continue;
        }
        // A failed remove only sets error, and the loop goes on.
        std::filesystem::remove(std::filesystem::path(folder) / *safe, error);
    }
    // Removes the folder only when it is empty.
    if (std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error) &&
        !error) {
        // Reached only for a directory with nothing left in it.
        std::filesystem::remove(folder, error);
    }
}

}  // namespace app
