#include "app/MainApp.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/SingleInstance.h"
#include "app/qt/RenderWindow.h"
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
    bool installing = platform::ToLower(commandLine).find("--install") != std::string::npos;
    if (!installing && !MayStart(ListProcesses(), static_cast<int>(getpid()))) {
        std::fprintf(stderr, "qlxm: another copy of the program is running; this one ends.\n");
        return false;
    }
    m_setup = std::make_unique<AppSetup>();
    m_shell.SetAppSetup(m_setup.get());
    m_folders = m_setup->Folders();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_values = StartupValues::Read();
    m_shell.SetFrameTime(m_values.frameTimeMs);

    const char* xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    m_request = ParseCommandLine(commandLine, store::OwnProgramIsMarked(), m_folders,
                                 xscreensaverWindow != nullptr ? xscreensaverWindow : "");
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
    std::string path =
        m_request.builtSaverPath.empty() ? store::OwnExecutablePath() : m_request.builtSaverPath;
    if (!m_request.builtSaverPath.empty() && !platform::FileExists(path)) {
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
    runtime.playing = store::OwnProgramIsMarked();
    runtime.markedPlayer = runtime.playing;
    switch (m_request.mode) {
        case RunMode::Saver:
            return StartRenderWindow(nullptr, !m_request.windowed && m_request.parentWindow == 0);
        case RunMode::Preview:
            runtime.playing = false;
            return StartRenderWindow(nullptr, false);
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
    if (m_request.parentWindow != 0) {
        // Render inside a window given by another program (XScreenSaver).
        QWindow* foreign = QWindow::fromWinId(static_cast<WId>(m_request.parentWindow));
        if (foreign != nullptr) {
            view->setParent(foreign);
            view->setGeometry(QRect(QPoint(0, 0), foreign->size()));
        }
    }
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
}

}  // namespace app
