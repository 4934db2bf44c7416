#pragma once
// The application object: the start-up steps in their order, the run-mode
// decision, and the windows each mode starts.

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/SaverLinks.h"
#include "app/SaverSession.h"
#include "app/ShellApp.h"
#include "app/StartupSettings.h"
#include "app/setup/AppSetup.h"
#include "platform/Folders.h"
#include "saver/MusicPlayer.h"
#include "saver/SettingsRecords.h"
#include "store/PackedArchive.h"
#include "store/ResourcePack.h"
#include "store/SaverMarker.h"

namespace app {

class ForeignWindow;
class MainApp;
class RenderWindow;
class SignalExit;

// The editor's main window lives in the editor layer above this one. The
// program's entry point hands MainApp the function that makes it; without
// one the editor mode shows the render view in a bare window.
class EditorFrame {
public:
    virtual ~EditorFrame() = default;
    // The main window. Owned by the editor frame.
    virtual QMainWindow* Window() = 0;
    // Writes back the editor's preferences (called by ExitInstance).
    virtual void ExitInstance() = 0;
};
using EditorMaker = std::function<std::unique_ptr<EditorFrame>(MainApp& app)>;

class MainApp {
public:
    MainApp();
    ~MainApp();

    // Runs the start-up steps. False ends the process at once (another copy
    // runs, a start-up error was shown, or the mode has nothing to show).
    bool InitInstance(const std::string& commandLine);
    // Writes back what the session changed; called when the event loop ends.
    void ExitInstance();

    // Set before InitInstance by the program's entry point.
    void SetEditorMaker(EditorMaker maker) { m_editorMaker = std::move(maker); }
    // The editor's render view: makes its context and creates the render
    // shell's device for it (the editor frame's "RUN"). False (message
    // shown) when there is no OpenGL 3.3 or no device. Not owned.
    bool ConnectEditorView(RenderWindow* view);

    const StartRequest& Request() const { return m_request; }
    const platform::Folders& Folders() const { return m_folders; }
    // The process's set-up; null before InitInstance made it.
    AppSetup* Setup() { return m_setup.get(); }
    const StartupValues& Values() const { return m_values; }
    ShellApp& Shell() { return m_shell; }
    RenderWindow* View() { return m_view; }
    saver::MusicPlayer& Music() { return *m_music; }
    QMainWindow* MainWindow() { return m_editor ? m_editor->Window() : m_mainWindow.get(); }
    // The running screensaver (Saver and Preview modes), else null.
    SaverSession* Session() { return m_session.get(); }

    // The aquarium, settings and music the player works with (null ones
    // until their layers are installed). Set before InitInstance.
    void SetSaverLinks(SaverLinks links) { m_links = links; }
    // Started under the player's own name ("nerulia"): the player, as a
    // marked program is, playing the installed screensaver.
    static constexpr const char* kPlayerName = "nerulia";
    void SetStartedAsPlayer(bool player) { m_startedAsPlayer = player; }

private:
    bool StartPlayer();
    bool StartEditor();
    bool StartRenderWindow(QWidget* container, bool fullscreen);
    // The configure mode: the setup form, or dialog 180 for a built
    // screensaver whose archive carries no setup ("sflash" or "thumbs").
    void RunConfigure();
    // Aquarium mode: the program's path holds "Aqua", or its archive carries
    // the setup's thumbnails (aquarium builds).
    bool AquariumMode() const;
    // The tank shown and the settings id of its block; without tanks the
    // project's screensaver id (3762 when it has none).
    int32_t CurrentSettingsId(bool aquarium) const;
    // Music at the player's start, by the current settings: the chosen file
    // in music mode 2, the project's music by the scene rule in mode 0.
    void StartPlayerMusic();
    bool StartScreensaver();
    bool StartInGivenWindow(uint64_t window);
    bool CreateShell(bool fullscreen);

    // Declared before the shell: the shell's device objects go first, and
    // the shell's link to the music player goes before the player.
    std::unique_ptr<saver::MusicPlayer> m_music;
    QTimer m_musicTimer;
    std::unique_ptr<AppSetup> m_setup;
    ShellApp m_shell;
    StartRequest m_request;
    platform::Folders m_folders;
    StartupValues m_values;
    std::optional<store::SaverFile> m_saverFile;
    store::PackedArchive m_archive;
    store::ResourcePacks m_packs;
    bool m_tankInstalled = false;  // "/installsat" installed a tank this start
    std::unique_ptr<QMainWindow> m_mainWindow;
    SaverLinks m_links = SaverLinks::Null();
    bool m_startedAsPlayer = false;
    std::unique_ptr<SaverSession> m_session;
    std::unique_ptr<SignalExit> m_signals;
    // Declared before the view: the view, its child, goes first.
    std::unique_ptr<ForeignWindow> m_foreign;
    RenderWindow* m_view = nullptr;  // owned by its container or m_ownedView
    std::unique_ptr<RenderWindow> m_ownedView;
    EditorMaker m_editorMaker;
    // Declared after the shell: the shell shuts down (in the destructor's
    // body) while the editor's view and its context still exist.
    std::unique_ptr<EditorFrame> m_editor;
};

}  // namespace app
