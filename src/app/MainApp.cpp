/*
 * Drives start-up and shutdown. It reads the switches, applies the single-instance rule, then
 * starts either the player (screensaver, preview or setup) or the editor over the shared render
 * shell m_shell. The player opens the saver file's archive, loads its first pack from the
 * "scrdata" entry, and builds a SaverSession and a view: a full-screen or windowed SaverWindow, or
 * one that draws into a window another program gave it. Every view path creates the view's context
 * before calling m_shell.Create. ExitInstance stops the music and shuts the shell down, and the
 * destructor calls Shutdown again.
 */
#include "app/MainApp.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/SingleInstance.h"
#include "app/qt/PlainSetupDialog.h"
#include "app/qt/ForeignWindow.h"
#include "app/qt/RenderWindow.h"
#include "app/qt/SaverWindow.h"
#include "app/qt/SelectDeviceDialog.h"
#include "app/qt/SetupForm.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "saver/SetupHost.h"
#include "saver/TankList.h"
#include "saver/TankSettingsFile.h"
#include "store/ProjectRecord.h"
#include "store/TankInstall.h"

namespace app {
namespace {

// Sizes are in device pixels, the logical size times devicePixelRatio. With no screen reported,
// one fixed 1280 x 1024, 24-bit entry is used, so the list given to the shell is never empty.
std::vector<ScreenInfo> Screens() {
    std::vector<ScreenInfo> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        QSize size = screen->size() * screen->devicePixelRatio();
        screens.push_back({screen->name().toStdString(), static_cast<uint32_t>(size.width()),
                           static_cast<uint32_t>(size.height()),
                           static_cast<uint32_t>(screen->depth())});
    }
    if (screens.empty()) {
        screens.push_back({"screen", 1280, 1024, 24});
    }
    return screens;
}

// How often the music's loop timer is looked at (milliseconds).
constexpr int kMusicTickMs = 20;

}  // namespace

MainApp::MainApp() : m_music(std::make_unique<saver::MusicPlayer>()) {
    m_musicTimer.setInterval(kMusicTickMs);
    // The timer starts only in StartPlayerMusic and stops in ExitInstance. Each timeout lets the
    // player advance its loop.
    QObject::connect(&m_musicTimer, &QTimer::timeout, [this] { m_music->Tick(); });
}

MainApp::~MainApp() {
    m_shell.Shutdown();
}

bool MainApp::InitInstance(const std::string& commandLine) {
    MigrateSettings();
    // The switches are read before the single-instance rule: a run that
    // draws into a window it was given (XScreenSaver starts one hack per
    // screen, and a preview beside them) is exempt from it.
    const char* xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    // A program started under the player's name counts as marked for the parse, so it takes the
    // player path. An unset variable is passed as "".
    m_request = ParseCommandLine(commandLine, store::OwnProgramIsMarked() || m_startedAsPlayer,
                                 platform::Folders::FromSettings(),
                                 xscreensaverWindow != nullptr ? xscreensaverWindow : "");
    // Only runs that neither asked for --install nor draw into a given window consult MayStart,
    // with the process list and this process's id.
    if (!m_request.installRequested && !DrawsIntoGivenWindow(m_request) &&
        !MayStart(ListProcesses(), static_cast<int>(getpid()))) {
        std::fprintf(stderr, "qlxm: another copy of the program is running; this one ends.\n");
        return false;
    }
    m_setup = std::make_unique<AppSetup>();
    m_shell.SetAppSetup(m_setup.get());
    // m_folders comes from the setup, not from the Folders used for the parse above.
    m_folders = m_setup->Folders();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_values = StartupValues::Read();
    m_shell.SetFrameTime(m_values.frameTimeMs);

    // A tank already present is not copied again, so m_tankInstalled reports only an install made
    // here; the setup form receives it.
    if (!m_request.installSatPath.empty() &&
        !InstallSatAlreadyPresent(m_request.installSatPath, m_folders)) {
        m_tankInstalled = store::InstallTank(m_request.installSatPath, m_folders);
    }
    if (m_request.player) {
        return StartPlayer();
    }
    // Editor search folders are read only on the editor path.
    m_setup->ReadEditorSearchFolders();
    return StartEditor();
}

bool MainApp::StartPlayer() {
    const bool marked = store::OwnProgramIsMarked();
    std::string path = m_request.builtSaverPath;
    // "/f" wins. Otherwise a marked program plays its own executable and an unmarked one plays the
    // installed screensaver.
    if (path.empty()) {
        // An unmarked program started by XScreenSaver, or under the player's
        // name, plays the installed screensaver.
        path = marked ? store::OwnExecutablePath() : DefaultScreensaverPath(m_folders);
    }
    // Only the unmarked case checks that the file exists, since a marked program reads its own
    // executable.
    if (!marked && !platform::FileExists(path)) {
        platform::ShowMessage("error 008 (2438)");
        return false;
    }
    // A file that fails to read or open leaves scrdata empty, which ends in the same message as a
    // bad pack below.
    m_saverFile = store::ReadSaverFile(path);
    bool opened = false;
    if (m_saverFile) {
        std::vector<uint8_t> key(m_saverFile->Key().begin(), m_saverFile->Key().end());
        opened = m_archive.Open(m_saverFile->Image(), key);
    }
    std::optional<std::span<const uint8_t>> scrdata;
    if (opened) {
        scrdata = m_archive.Find("scrdata");
    }
    if (!scrdata || !m_packs.First().Load(*scrdata)) {
        platform::ShowMessage("Error:005");
        return false;
    }
    m_setup->SetPacks(&m_packs);
    platform::Runtime& runtime = platform::GetRuntime();
    // playing starts as the marker and is overwritten per mode below; markedPlayer keeps the
    // marker.
    runtime.playing = marked;
    runtime.markedPlayer = marked;
    switch (m_request.mode) {
        case RunMode::Saver:
            if (m_request.installRequested) {
                // "--install": the setup, then the program ends (there is no
                // system screensaver list to install into here).
                RunConfigure();
                return false;
            }
            // The screensaver draws the content of the file it was given:
            // its packs serve scenes, meshes and textures also for "/f".
            runtime.playing = true;
            // Music starts only for the full screensaver; the preview case never calls
            // StartPlayerMusic.
            if (!StartScreensaver()) {
                return false;
            }
            StartPlayerMusic();
            return true;
        case RunMode::Preview:
            // The screensaver, and the preview of it, draw the content of the
            // file they were given: its packs serve scenes, meshes and
            // textures also when the file came with "/f".
            runtime.playing = true;
            return StartScreensaver();
        case RunMode::Configure:
            // The setup runs here; with no window left the process ends.
            runtime.playing = false;
            RunConfigure();
            return false;
        case RunMode::ChangePassword:  // no password change on this platform
        case RunMode::Exit:
        case RunMode::Editor:
            return false;
    }
    return false;
}

bool MainApp::StartScreensaver() {
    // The session's exit callback quits the Qt event loop, which ends the run.
    m_session = std::make_unique<SaverSession>(m_links, [] { QCoreApplication::quit(); });
    // Non-media files (music) are used from the temp folder; the exit deletes
    // exactly the files written here.
    m_session->SetExtractedFiles(m_folders.temp, m_packs.First().Extract(m_folders.temp));
    // "-fps" forces the frame counter on regardless of the settings.
    m_session->ForceFrameCounter(m_request.showFrameCounter);
    if (std::optional<std::span<const uint8_t>> record = m_packs.First().ProjectRecord()) {
        m_shell.SetPlayerProjectRecord(std::vector<uint8_t>(record->begin(), record->end()));
    }
    m_shell.showStats = false;
    // The shell's player exit and the SignalExit handler both lead to the session's
    // ExitScreensaver.
    m_shell.playerExit = [this] { m_session->ExitScreensaver(); };
    m_signals = std::make_unique<SignalExit>([this] { m_session->ExitScreensaver(); });
    // The overlay callbacks read the frame rate and back-buffer size each time they are called, so
    // they follow later resets of the shell.
    m_session->InstallOverlays(
        m_shell.Font(), [this] { return m_shell.FramesPerSecond(); },
        [this] {
            const gfx::PresentParameters& present = m_shell.Present();
            return std::pair{present.backBufferWidth, present.backBufferHeight};
        });
    m_session->Input().LoadPanZoom();

    // Given windows skip the display settings entirely: there is no mode request, and the frame
    // time set at startup is replaced by HackFrameTime's result.
    if (DrawsIntoGivenWindow(m_request)) {
        m_shell.SetFrameTime(HackFrameTime(m_request, m_values.frameTimeMs));
        uint64_t window = m_request.parentWindow;
        // "-root" without a named window has no id, so the root target is looked up here.
        if (m_request.rootWindow) {
            window = ForeignWindow::RootTarget();
        }
        return StartInGivenWindow(window);
    }

    // Full screen on the chosen screen, above everything, without a cursor;
    // with "--window" in a normal window.
    auto view = std::make_unique<SaverWindow>(&m_shell, m_session.get());
    m_view = view.get();
    m_ownedView = std::move(view);
    m_view->setTitle("Screen Saver");
    const DisplayRequest display = m_links.settings->Display();
    if (m_request.windowed) {
        m_view->resize(1024, 768);
        m_view->show();
    } else {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // A negative or out-of-range adapter keeps Qt's default screen, and the shell is not given
        // a preselected device.
        if (display.adapter >= 0 && display.adapter < screens.size()) {
            // The adapter of the render shell is the screen.
            m_view->setScreen(screens[display.adapter]);
            m_shell.Request().usePreselectedDevice = true;
            m_shell.Request().preselectedAdapter = static_cast<size_t>(display.adapter);
        }
        m_view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // The geometry is set to the screen's before showFullScreen, so the window covers the
        // chosen screen.
        m_view->setGeometry(m_view->screen()->geometry());
        m_view->showFullScreen();
        m_view->raise();
    }
    // The mode request comes from the settings' display record and is read by m_shell.Create
    // inside CreateShell.
    m_shell.Request().mode.width = static_cast<uint32_t>(display.width);
    m_shell.Request().mode.height = static_cast<uint32_t>(display.height);
    m_shell.Request().mode.bits = static_cast<uint32_t>(display.depth);
    return CreateShell(!m_request.windowed);
}

bool MainApp::StartInGivenWindow(uint64_t window) {
    // XScreenSaver's window (or the preview box) owns the input: this window
    // only draws, and the player ends with it.
    auto view = std::make_unique<SaverWindow>(&m_shell, nullptr);
    m_view = view.get();
    m_ownedView = std::move(view);
    m_view->setTitle("Screen Saver");
    // The window went away under us: the orderly exit (music, settings,
    // swept files), then the process ends at once. Its drawable is gone, so
    // tearing the GL context down could only touch a dead window.
    auto gone = [this] {
        m_session->ExitScreensaver();
        std::fflush(nullptr);
        std::_Exit(0);
    };
    if (ForeignWindow::IsRootWindow(window)) {
        // The root window itself: a window covering the screen below all
        // others, which the window manager leaves alone.
        m_foreign = std::make_unique<ForeignWindow>(window, gone);
        m_view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                         Qt::WindowStaysOnBottomHint | Qt::WindowTransparentForInput);
        m_view->setGeometry(m_view->screen()->geometry());
        m_view->show();
    } else {
        m_foreign = std::make_unique<ForeignWindow>(window, gone);
        // Embed failing ends the start, and the window id is printed in hex.
        if (!m_foreign->Embed(m_view)) {
            std::fprintf(stderr, "qlxm: no window 0x%llx to draw into\n",
                         static_cast<unsigned long long>(window));
            return false;
        }
        m_view->show();
    }
    // Never full screen: the given window decides the size.
    return CreateShell(false);
}

bool MainApp::CreateShell(bool fullscreen) {
    // A failed context ends the start before the shell is created.
    if (!m_view->CreateContext()) {
        platform::ShowMessage("%s", ErrorText(kNoDirect3D, ErrorKind::Exit).c_str());
        return false;
    }
    m_shell.Request().startFullscreen = fullscreen;
    m_shell.Request().fullscreen = fullscreen;
    return gfx::Succeeded(m_shell.Create(m_view, Screens()));
}

bool MainApp::StartEditor() {
    m_shell.showCursorWhenFullscreen = true;
    // An editor maker replaces the built-in window entirely; success means it returned an editor.
    if (m_editorMaker) {
        m_editor = m_editorMaker(*this);
        return m_editor != nullptr;
    }
    m_mainWindow = std::make_unique<QMainWindow>();
    m_mainWindow->setWindowTitle("QLXM");
    m_mainWindow->resize(1024, 768);
    QMenu* view = m_mainWindow->menuBar()->addMenu("&View");
    struct Entry {
        const char* text;
        int command;
        QKeySequence key;
    };
    // Each entry becomes a View menu action whose shortcut sends its command to the shell through
    // RunShellCommand, with the main window as the parent.
    const Entry entries[] = {
        {"Change &Device...", kCommandSelectDevice, QKeySequence(Qt::Key_F2)},
        {"&Toggle Fullscreen", kCommandToggleFullscreen, QKeySequence(Qt::ALT | Qt::Key_Return)},
        {"&Pause / Continue", kCommandToggleFrameMoving, QKeySequence(Qt::Key_Pause)},
        {"&Single Step", kCommandSingleStep, QKeySequence(Qt::Key_Space)},
    };
    for (const Entry& entry : entries) {
        QAction* action = view->addAction(entry.text);
        action->setShortcut(entry.key);
        // The command is copied so each lambda captures its own value.
        int command = entry.command;
        QObject::connect(action, &QAction::triggered, m_mainWindow.get(), [this, command] {
            RunShellCommand(m_shell, command, m_mainWindow.get());
        });
    }
    return StartRenderWindow(nullptr, false);
}

bool MainApp::StartRenderWindow(QWidget*, bool fullscreen) {
    auto view = std::make_unique<RenderWindow>(&m_shell);
    m_view = view.get();
    if (m_mainWindow) {
        // The container takes ownership of the released window, so m_ownedView stays empty on this
        // path while m_view still points to it.
        QWidget* container = QWidget::createWindowContainer(view.release(), m_mainWindow.get());
        container->setObjectName("c-render-surface");
        m_mainWindow->setCentralWidget(container);
        m_mainWindow->show();
        m_view->SetFrameWindow(m_mainWindow->windowHandle());
    } else {
        m_ownedView = std::move(view);
        m_view->setTitle("QLXM");
        m_view->resize(1024, 768);
        if (fullscreen) {
            m_view->showFullScreen();
        } else {
            m_view->show();
        }
    }
    if (!m_view->CreateContext()) {
        platform::ShowMessage("%s", ErrorText(kNoDirect3D, ErrorKind::Exit).c_str());
        return false;
    }
    // The full-screen flags are set after the context exists and before Create reads them.
    if (fullscreen) {
        m_shell.Request().startFullscreen = true;
        m_shell.Request().fullscreen = true;
    }
    return gfx::Succeeded(m_shell.Create(m_view, Screens()));
}

bool MainApp::ConnectEditorView(RenderWindow* view) {
    // Used when the editor builds its own view; the full-screen request is left untouched.
    m_view = view;
    if (!m_view->CreateContext()) {
        platform::ShowMessage("%s", ErrorText(kNoDirect3D, ErrorKind::Exit).c_str());
        return false;
    }
    return gfx::Succeeded(m_shell.Create(m_view, Screens()));
}

bool MainApp::AquariumMode() const {
    std::string path =
        m_request.builtSaverPath.empty() ? store::OwnExecutablePath() : m_request.builtSaverPath;
    // Aquarium mode applies when the played path contains "Aqua" (case-sensitive) or the archive
    // has a "thumbs" entry.
    return path.find("Aqua") != std::string::npos || m_archive.Find("thumbs").has_value();
}

int32_t MainApp::CurrentSettingsId(bool aquarium) const {
    // In aquarium mode the tank comes from "/t" or the stored choice, with no random pick and
    // nothing stored.
    if (aquarium) {
        saver::TankList tanks;
        saver::TankChoiceOptions choice;
        choice.playFile = m_request.playFile;
        choice.mayPickRandom = false;
        choice.storeChoice = false;
        return saver::TankIdForIndex(
            static_cast<int>(saver::ChooseCurrentTank(tanks, m_folders, choice)));
    }
    std::optional<store::ProjectRecord> record;
    if (auto image = m_packs.First().ProjectRecord()) {
        record = store::ProjectRecord::FromImage(*image);
    }
    // A project record with a positive id wins; otherwise, or with no record, the first tank id is
    // used.
    return record && record->screensaverId > 0 ? record->screensaverId : saver::kFirstTankId;
}

void MainApp::RunConfigure() {
    // Devices are listed before the adapters are read. The adapter list is captured by reference
    // by the dialogs' mode choosers and lives until this method returns.
    m_shell.ListDevices(Screens());
    const std::vector<AdapterInfo> adapters = m_shell.Adapters();
    const bool aquarium = AquariumMode();
    // Archives with "sflash" or "thumbs" get the full setup form, and any thumbnails are unpacked
    // to the temp folder first.
    if (m_archive.Find("sflash") || m_archive.Find("thumbs")) {
        if (auto thumbs = m_archive.Find("thumbs")) {
            store::ResourcePack pack;
            if (pack.LoadPlain(*thumbs)) {
                saver::WriteAllFiles(pack, m_folders.temp);
            }
        }
        saver::SetupContext context;
        context.folders = m_folders;
        context.aquariumMode = aquarium;
        context.tankInstalled = m_tankInstalled;
        context.helpFile = m_values.helpFile;
        context.volumeLeft = m_music->VolumeLeft();
        context.volumeRight = m_music->VolumeRight();
        saver::SetupServices services;
        SetupForm* shown = nullptr;
        // shown is captured by reference and set after construction, so the chooser sees the form
        // as soon as exec runs.
        services.chooseDisplayMode = [&adapters, &shown](saver::DisplayMusicRecord& record) {
            return ChooseSaverDisplayMode(adapters, record, shown);
        };
        SetupForm form(std::move(context), std::move(services));
        shown = &form;
        form.exec();
        return;
    }
    // Dialog 180 edits the display and music record of the settings.
    std::optional<store::ProjectRecord> record;
    // The record only fills the dialog's texts; with no record they stay at their defaults.
    if (auto image = m_packs.First().ProjectRecord()) {
        record = store::ProjectRecord::FromImage(*image);
    }
    const std::string path = saver::SettingsFilePath(m_folders);
    saver::SettingsOptions options;
    options.shared = saver::SettingsOptions::SharedFromSettingsStore();
    options.aquariumMode = aquarium;
    const int32_t id = CurrentSettingsId(aquarium);
    saver::TankSettings settings = saver::LoadTankSettings(id, path, options);
    PlainSetupDialog::Texts texts;
    if (record) {
        texts.saverName = record->name;
        texts.author = record->author;
        texts.authorAddress = record->authorAddress;
        texts.projectMusic = record->musicPath;
    }
    PlainSetupDialog* shown = nullptr;
    PlainSetupDialog dialog(
        settings.display, texts,
        [&adapters, &shown](saver::DisplayMusicRecord& display) {
            return ChooseSaverDisplayMode(adapters, display, shown);
        },
        [](const std::string& address) {
            QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address),
                                                          QString(), QUrl::AssumeLocalFile));
        });
    shown = &dialog;
    // The settings are written only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted) {
        saver::SaveTankSettings(id, settings, path, options);
    }
}

void MainApp::StartPlayerMusic() {
    const bool aquarium = AquariumMode();
    saver::SettingsOptions options;
    options.shared = saver::SettingsOptions::SharedFromSettingsStore();
    options.aquariumMode = aquarium;
    // The same id and options as the setup are used, so the player hears what the setup saved.
    saver::TankSettings settings = saver::LoadTankSettings(
        CurrentSettingsId(aquarium), saver::SettingsFilePath(m_folders), options);
    m_shell.SetMusic(m_music.get(), settings.display.musicMode);
    // Only a chosen file is started here; every mode is passed on to the shell through SetMusic.
    if (settings.display.musicMode == saver::kMusicChosenFile) {
        m_music->PlayMusic(settings.display.musicFile);
    }
    m_musicTimer.start();
}

void MainApp::ExitInstance() {
    // The editor exits first; the timer stops before StopMusic so no tick follows, then the shell
    // shuts down and the signal handler goes last.
    if (m_editor) {
        m_editor->ExitInstance();
    }
    m_musicTimer.stop();
    m_music->StopMusic();
    m_shell.Shutdown();
    m_signals.reset();
}

}  // namespace app
