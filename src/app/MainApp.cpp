#include "app/MainApp.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/SingleInstance.h"
#include "app/qt/ForeignWindow.h"
#include "app/qt/RenderWindow.h"
#include "app/qt/SaverWindow.h"
#include "app/qt/SelectDeviceDialog.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "store/TankInstall.h"

namespace app {
namespace {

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

}  // namespace

MainApp::MainApp() = default;

MainApp::~MainApp() {
    m_shell.Shutdown();
}

bool MainApp::InitInstance(const std::string& commandLine) {
    MigrateSettings();
    // The switches are read before the single-instance rule: a run that
    // draws into a window it was given (XScreenSaver starts one hack per
    // screen, and a preview beside them) is exempt from it.
    const char* xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    m_request = ParseCommandLine(commandLine, store::OwnProgramIsMarked() || m_startedAsPlayer,
                                 platform::Folders::FromSettings(),
                                 xscreensaverWindow != nullptr ? xscreensaverWindow : "");
    if (!m_request.installRequested && !DrawsIntoGivenWindow(m_request) &&
        !MayStart(ListProcesses(), static_cast<int>(getpid()))) {
        std::fprintf(stderr, "qlxm: another copy of the program is running; this one ends.\n");
        return false;
    }
    m_setup = std::make_unique<AppSetup>();
    m_shell.SetAppSetup(m_setup.get());
    m_folders = m_setup->Folders();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_values = StartupValues::Read();
    m_shell.SetFrameTime(m_values.frameTimeMs);

    if (!m_request.installSatPath.empty() &&
        !InstallSatAlreadyPresent(m_request.installSatPath, m_folders)) {
        store::InstallTank(m_request.installSatPath, m_folders);
    }
    if (m_request.player) {
        return StartPlayer();
    }
    m_setup->ReadEditorSearchFolders();
    return StartEditor();
}

bool MainApp::StartPlayer() {
    const bool marked = store::OwnProgramIsMarked();
    std::string path = m_request.builtSaverPath;
    if (path.empty()) {
        // An unmarked program started by XScreenSaver, or under the player's
        // name, plays the installed screensaver.
        path = marked ? store::OwnExecutablePath() : DefaultScreensaverPath(m_folders);
    }
    if (!marked && !platform::FileExists(path)) {
        platform::ShowMessage("error 008 (2438)");
        return false;
    }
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
    runtime.playing = marked;
    runtime.markedPlayer = marked;
    switch (m_request.mode) {
        case RunMode::Saver:
        case RunMode::Preview:
            // The screensaver, and the preview of it, draw the content of the
            // file they were given: its packs serve scenes, meshes and
            // textures also when the file came with "/f".
            runtime.playing = true;
            return StartScreensaver();
        case RunMode::Configure:
            runtime.playing = false;
            return false;
        case RunMode::ChangePassword:  // no password change on this platform
        case RunMode::Exit:
        case RunMode::Editor:
            return false;
    }
    return false;
}

bool MainApp::StartScreensaver() {
    m_session = std::make_unique<SaverSession>(m_links, [] { QCoreApplication::quit(); });
    // Non-media files (music) are used from the temp folder; the exit deletes
    // exactly the files written here.
    m_session->SetExtractedFiles(m_folders.temp, m_packs.First().Extract(m_folders.temp));
    m_session->ForceFrameCounter(m_request.showFrameCounter);
    if (std::optional<std::span<const uint8_t>> record = m_packs.First().ProjectRecord()) {
        m_shell.SetPlayerProjectRecord(std::vector<uint8_t>(record->begin(), record->end()));
    }
    m_shell.showStats = false;
    m_shell.playerExit = [this] { m_session->ExitScreensaver(); };
    m_signals = std::make_unique<SignalExit>([this] { m_session->ExitScreensaver(); });
    m_session->InstallOverlays(
        m_shell.Font(), [this] { return m_shell.FramesPerSecond(); },
        [this] {
            const gfx::PresentParameters& present = m_shell.Present();
            return std::pair{present.backBufferWidth, present.backBufferHeight};
        });
    m_session->Input().LoadPanZoom();

    if (DrawsIntoGivenWindow(m_request)) {
        m_shell.SetFrameTime(HackFrameTime(m_request, m_values.frameTimeMs));
        uint64_t window = m_request.parentWindow;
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
        if (display.adapter >= 0 && display.adapter < screens.size()) {
            // The adapter of the render shell is the screen.
            m_view->setScreen(screens[display.adapter]);
            m_shell.Request().usePreselectedDevice = true;
            m_shell.Request().preselectedAdapter = static_cast<size_t>(display.adapter);
        }
        m_view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_view->setGeometry(m_view->screen()->geometry());
        m_view->showFullScreen();
        m_view->raise();
    }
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
    auto gone = [this] { m_session->ExitScreensaver(); };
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
        if (!m_foreign->Embed(m_view)) {
            std::fprintf(stderr, "qlxm: no window 0x%llx to draw into\n",
                         static_cast<unsigned long long>(window));
            return false;
        }
        m_view->show();
    }
    return CreateShell(false);
}

bool MainApp::CreateShell(bool fullscreen) {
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
    m_mainWindow = std::make_unique<QMainWindow>();
    m_mainWindow->setWindowTitle("QLXM");
    m_mainWindow->resize(1024, 768);
    QMenu* view = m_mainWindow->menuBar()->addMenu("&View");
    struct Entry {
        const char* text;
        int command;
        QKeySequence key;
    };
    const Entry entries[] = {
        {"Change &Device...", kCommandSelectDevice, QKeySequence(Qt::Key_F2)},
        {"&Toggle Fullscreen", kCommandToggleFullscreen, QKeySequence(Qt::ALT | Qt::Key_Return)},
        {"&Pause / Continue", kCommandToggleFrameMoving, QKeySequence(Qt::Key_Pause)},
        {"&Single Step", kCommandSingleStep, QKeySequence(Qt::Key_Space)},
    };
    for (const Entry& entry : entries) {
        QAction* action = view->addAction(entry.text);
        action->setShortcut(entry.key);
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
    if (fullscreen) {
        m_shell.Request().startFullscreen = true;
        m_shell.Request().fullscreen = true;
    }
    return gfx::Succeeded(m_shell.Create(m_view, Screens()));
}

void MainApp::ExitInstance() {
    m_shell.Shutdown();
    m_signals.reset();
}

}  // namespace app
