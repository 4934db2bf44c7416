#include "app/MainApp.h"

#include <unistd.h>

#include <QDesktopServices>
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
#include "app/qt/RenderWindow.h"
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
    QObject::connect(&m_musicTimer, &QTimer::timeout, [this] { m_music->Tick(); });
}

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
        m_tankInstalled = store::InstallTank(m_request.installSatPath, m_folders);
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
            if (m_request.installRequested) {
                // "--install": the setup, then the program ends (there is no
                // system screensaver list to install into here).
                RunConfigure();
                return false;
            }
            if (!StartRenderWindow(nullptr, !m_request.windowed && m_request.parentWindow == 0)) {
                return false;
            }
            StartPlayerMusic();
            return true;
        case RunMode::Preview:
            runtime.playing = false;
            return StartRenderWindow(nullptr, false);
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

bool MainApp::AquariumMode() const {
    std::string path =
        m_request.builtSaverPath.empty() ? store::OwnExecutablePath() : m_request.builtSaverPath;
    return path.find("Aqua") != std::string::npos || m_archive.Find("thumbs").has_value();
}

int32_t MainApp::CurrentSettingsId(bool aquarium) const {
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
    return record && record->screensaverId > 0 ? record->screensaverId : saver::kFirstTankId;
}

void MainApp::RunConfigure() {
    m_shell.ListDevices(Screens());
    const std::vector<AdapterInfo> adapters = m_shell.Adapters();
    const bool aquarium = AquariumMode();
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
    if (dialog.exec() == QDialog::Accepted) {
        saver::SaveTankSettings(id, settings, path, options);
    }
}

void MainApp::StartPlayerMusic() {
    const bool aquarium = AquariumMode();
    saver::SettingsOptions options;
    options.shared = saver::SettingsOptions::SharedFromSettingsStore();
    options.aquariumMode = aquarium;
    saver::TankSettings settings = saver::LoadTankSettings(
        CurrentSettingsId(aquarium), saver::SettingsFilePath(m_folders), options);
    m_shell.SetMusic(m_music.get(), settings.display.musicMode);
    if (settings.display.musicMode == saver::kMusicChosenFile) {
        m_music->PlayMusic(settings.display.musicFile);
    }
    m_musicTimer.start();
}

void MainApp::ExitInstance() {
    m_musicTimer.stop();
    m_music->StopMusic();
    m_shell.Shutdown();
}

}  // namespace app
