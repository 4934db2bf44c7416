#pragma once
// The application object: the start-up steps in their order, the run-mode
// decision, and the windows each mode starts.

#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ShellApp.h"
#include "app/StartupSettings.h"
#include "app/setup/AppSetup.h"
#include "platform/Folders.h"
#include "store/PackedArchive.h"
#include "store/ResourcePack.h"
#include "store/SaverMarker.h"

namespace app {

class RenderWindow;

class MainApp {
public:
    MainApp();
    ~MainApp();

    // Runs the start-up steps. False ends the process at once (another copy
    // runs, a start-up error was shown, or the mode has nothing to show).
    bool InitInstance(const std::string& commandLine);
    // Writes back what the session changed; called when the event loop ends.
    void ExitInstance();

    const StartRequest& Request() const { return m_request; }
    const platform::Folders& Folders() const { return m_folders; }
    // The process's set-up; null before InitInstance made it.
    AppSetup* Setup() { return m_setup.get(); }
    const StartupValues& Values() const { return m_values; }
    ShellApp& Shell() { return m_shell; }
    RenderWindow* View() { return m_view; }
    QMainWindow* MainWindow() { return m_mainWindow.get(); }

private:
    bool StartPlayer();
    bool StartEditor();
    bool StartRenderWindow(QWidget* container, bool fullscreen);

    // Declared before the shell: the shell's device objects go first.
    std::unique_ptr<AppSetup> m_setup;
    ShellApp m_shell;
    StartRequest m_request;
    platform::Folders m_folders;
    StartupValues m_values;
    std::optional<store::SaverFile> m_saverFile;
    store::PackedArchive m_archive;
    store::ResourcePacks m_packs;
    std::unique_ptr<QMainWindow> m_mainWindow;
    RenderWindow* m_view = nullptr;  // owned by its container or m_ownedView
    std::unique_ptr<RenderWindow> m_ownedView;
};

}  // namespace app
