/*
 * Builds the editor's main window around the viewport host: dock panels, the colour picker, the
 * material editor, a texture viewer, an animation toolbar, menus and keyboard accelerators. The
 * toolbar buttons, menu entries and accelerators all run their commands through m_commands->Run
 * with the command id. The constructor installs the frame's scene listener, and the destructor
 * puts the previous one back. Panel sizes and docking are read from the profile at start and
 * written back on close. Run comes after construction and creates the render view, the fullscreen
 * window and the overlay hook.
 */
#include "editor/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <utility>
#include <vector>

#include "app/MainApp.h"
#include "app/ShellApp.h"
#include "editor/CGridSetupDlg.h"
#include "editor/CPanelBar.h"
#include "editor/EditorCommands.h"
#include "editor/EditorIds.h"
#include "editor/KeyboardState.h"
#include "editor/ToolbarImages.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "platform/Timer.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"

namespace editor {

namespace {

constexpr const char* kTransformTitle = "T R A N S F O R M A T I O N S     [ x,y,z ]";
constexpr const char* kDockStateEntry = "DockState";
constexpr int kMusicTickMs = 20;

// The page a panel or window holds until its own dialog is built into it.
QWidget* EmptyPage(QWidget* parent, int templateId, QSize size) {
    auto* page = new QWidget(parent);
    page->setObjectName(ObjectName(templateId));
    page->resize(size);
    return page;
}

QWidget* FloatingWindow(QWidget* owner, int templateId, const char* caption, QSize size) {
    auto* window = new QWidget(owner, Qt::Tool);
    window->setObjectName(ObjectName(templateId));
    window->setWindowTitle(QString::fromLatin1(caption));
    window->resize(size);
    window->hide();
    return window;
}

}  // namespace

// The input handler is built before m_commands exists; its runCommand only reaches m_commands when
// it is called later, after construction.
CMainFrame::CMainFrame(app::MainApp& app)
    : m_app(app),
      m_input(m_history, m_cursor,
              {.runCommand = [this](int id) { m_commands->Run(id); },
               .capsLock = &CapsLockOn,
               .surfaceSize =
                   [this] {
                       const app::RenderWindow* view = RenderSurface()->View();
                       return view != nullptr ? view->size() : QSize();
                   },
               .focusViewport =
                   [this] {
                       QWidget* container = RenderSurface()->Container();
                       // The viewport takes the focus only while the frame is the active window
                       // and the container does not already have it; a missing container does
                       // nothing.
                       if (container != nullptr && isActiveWindow() && !container->hasFocus()) {
                           container->setFocus();
                       }
                   }}),
      m_commands(std::make_unique<EditorCommands>(*this)) {
    setObjectName(ObjectName(Tpl::kMainFrame));
    setWindowTitle(QString::fromLatin1(kTitle));
    // SetNotifications returns the listener installed before; the destructor reinstalls it.
    m_previousListener = scene::SetNotifications(&m_events);

    m_viewportHost = new CViewportHost(this);
    setCentralWidget(m_viewportHost);
    // The input handler is given to the render surface before any view exists; Run hands the
    // surface its view later.
    RenderSurface()->SetInput(&m_input);

    // CreatePanels must come first because it creates m_colourPicker, which the connections below
    // use.
    CreatePanels();
    CreateMenus();
    CreateAccelerators();

    // The layout of the last session: the panels' sizes, then the docking.
    for (CPanelBar* panel :
         {m_sceneTreePanel, m_propertiesPanel, m_transformPanel, m_timelinePanel}) {
        panel->LoadSizes("BarState");
    }
    LoadDockState("default");

    // Dialogs that edit a float colour call this; it opens the picker on the four floats at
    // colour, with no before step.
    editFloatColour = [this](float* colour, QWidget* swatch) {
        m_colourPicker->EditFloatColour(colour, swatch);
    };
    // The picker's target may be an item that is about to go: it lets go
    // whenever the scene is put back, its materials are replaced or an item
    // leaves it. One press and drag, or one field typed in, is one edit step.
    connect(&m_events, &EditorEvents::sceneRestored, m_colourPicker, &CColorPickerDlg::Detach);
    connect(&m_events, &EditorEvents::materialsRefreshed, m_colourPicker, &CColorPickerDlg::Detach);
    connect(&m_events, &EditorEvents::treeItemRemoved, m_colourPicker, &CColorPickerDlg::Detach);
    // Ending coalescing here closes the current undo step, so the next colour change opens a new
    // one.
    connect(m_colourPicker, &CColorPickerDlg::gestureEnded, this,
            [this] { m_history.EndCoalescing(); });

    m_directories.Read();
    m_directories.ApplyToResourceSearch();

    // The project's music loops by this timer while the editor plays it.
    m_musicTick.setInterval(kMusicTickMs);
    connect(&m_musicTick, &QTimer::timeout, this, [this] { m_app.Music().Tick(); });
    m_musicTick.start();
    resize(1280, 900);
}

CMainFrame::~CMainFrame() {
    // The overlay hook captures this, so it is cleared before the frame goes.
    scene::GetSceneRuntime().hooks.overlayTexts = nullptr;
    scene::SetNotifications(m_previousListener);
    // closeEvent sets m_layoutSaved after saving; a frame destroyed without that close saves its
    // layout under "default" here.
    if (!m_layoutSaved) {
        SaveLayout("default");
    }
}

void CMainFrame::CreatePanels() {
    m_sceneTreePanel =
        new CPanelBar(QStringLiteral("Scene Objects Window"), this, {80, 150}, Bar::kSceneTree);
    m_sceneTreePanel->setAllowedAreas(Qt::AllDockWidgetAreas);
    m_sceneTreePanel->AttachDialog(EmptyPage(m_sceneTreePanel, Tpl::kSceneTree, {200, 400}), 0);

    m_propertiesPanel =
        new CPanelBar(QStringLiteral("Properties Window"), this, {192, 200}, Bar::kProperties);
    m_propertiesPanel->setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::LeftDockWidgetArea, m_sceneTreePanel);
    addDockWidget(Qt::RightDockWidgetArea, m_propertiesPanel);
    m_propertiesPanel->AttachDialog(EmptyPage(m_propertiesPanel, Tpl::kPropertiesHost, {250, 500}),
                                    150);

    m_transformPanel =
        new CPanelBar(QString::fromLatin1(kTransformTitle), this, {80, 80}, Bar::kTransform);
    m_transformPanel->setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::TopDockWidgetArea, m_transformPanel);
    m_transformPanel->AttachDialog(EmptyPage(m_transformPanel, Tpl::kTransform, {760, 40}), 0);

    m_colourPicker = new CColorPickerDlg(this);
    m_materialEditor = new CMaterialEditorDlg(*this);

    m_timelinePanel =
        new CPanelBar(QStringLiteral("Timeline Window"), this, {80, 80}, Bar::kTimeline);
    // The timeline may dock only at the top or bottom; the other panels may dock in any area.
    m_timelinePanel->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, m_timelinePanel);
    CreateToolBar();

    m_textureViewer = FloatingWindow(this, Tpl::kTextureView, "View Texture", {64, 64});

    m_timeline = EmptyPage(m_timelinePanel, Tpl::kTimeline, {700, 150});
    m_timelinePanel->AttachDialog(m_timeline, 130);
    // The side panels are sized by their widths and the transform and timeline panels by their
    // heights, each taken from CurrentSize.
    resizeDocks({m_sceneTreePanel, m_propertiesPanel},
                {m_sceneTreePanel->CurrentSize().width(), m_propertiesPanel->CurrentSize().width()},
                Qt::Horizontal);
    resizeDocks({m_transformPanel, m_timelinePanel},
                {m_transformPanel->CurrentSize().height(), m_timelinePanel->CurrentSize().height()},
                Qt::Vertical);
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Anim. ToolBar"), this);
    m_toolBar->setObjectName(ObjectName(Bar::kToolBar));
    m_toolBar->setIconSize({kToolbarImageSize, kToolbarImageSize});
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    const std::pair<int, const char*> buttons[] = {
        {Cmd::kFirstKey, "First Key"},
        {Cmd::kPrevKey, "Prev. Key"},
        {Cmd::kPlayOnce, "Play Once"},
        {Cmd::kStopContinue, "Stop/Continue"},
        {Cmd::kNextKey, "Next Key"},
        {Cmd::kLastKey, "Last Key"},
        {Cmd::kRecordAnimation, "Record Animation"},
    };
    // Images are taken in button order, so First Key uses ToolbarImage(0) and Record Animation
    // ToolbarImage(6); UpdateRecordButton later replaces the record button's icon.
    int image = 0;
    for (const auto& [id, text] : buttons) {
        QAction* action = m_toolBar->addAction(QIcon(QPixmap::fromImage(ToolbarImage(image++))),
                                               QString::fromLatin1(text));
        action->setObjectName(ObjectName(id));
        // Before C++20 a lambda cannot capture a structured binding, so the id is copied into a
        // plain variable.
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { m_commands->Run(command); });
        if (id == Cmd::kRecordAnimation) {
            m_recordButton = action;
        }
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // The toolbar starts hidden; LoadDockState can show it again from the saved state.
    m_toolBar->hide();
}

QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, int id, bool enabled) {
    // The action's object name carries the command id and its triggered signal runs that command;
    // disabled entries stay in the menu, greyed out.
    QAction* action = menu->addAction(text);
    action->setObjectName(ObjectName(id));
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, [this, id] { m_commands->Run(id); });
    return action;
}

void CMainFrame::CreateMenus() {
    QMenuBar* bar = menuBar();
    // Checkable entries are collected with their command ids. UpdateMenus sets each check from
    // m_commands->Checked whenever any of these menus is about to show. Material Editor is listed
    // in two menus, and both entries are kept in step.
    std::vector<std::pair<QAction*, int>> checkable;
    auto check = [&checkable](QAction* action, int id) {
        action->setCheckable(true);
        checkable.emplace_back(action, id);
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    AddCommand(file, QStringLiteral("New All"), Cmd::kNewAll);
    AddCommand(file, QStringLiteral("Save All"), Cmd::kSaveAll);
    file->addSeparator();
    AddCommand(file, QStringLiteral("Open Project"), Cmd::kOpenProject);
    AddCommand(file, QStringLiteral("Save Project"), Cmd::kSaveProject);
    AddCommand(file, QStringLiteral("Save Project As"), Cmd::kSaveProjectAs);
    file->addSeparator();
    // The text after a tab is only shown as the shortcut; the keys that run commands are the
    // accelerators made in CreateAccelerators.
    AddCommand(file, QStringLiteral("&New Scene\t"), Cmd::kNewScene);
    AddCommand(file, QStringLiteral("&Open Scene\tF2"), Cmd::kOpenScene);
    AddCommand(file, QStringLiteral("&Save Scene\tF3"), Cmd::kSaveScene);
    file->addSeparator();
    AddCommand(file, QStringLiteral("Load Object\tF4"), Cmd::kLoadObject);
    AddCommand(file, QStringLiteral("Load Skined Mesh"), Cmd::kLoadSkinnedMesh, false);
    AddCommand(file, QStringLiteral("Load Scene As Object"), Cmd::kLoadSceneAsObject, false);
    AddCommand(file, QStringLiteral("&Import Scene v0.92"), Cmd::kImportScene, false);
    file->addSeparator();
    AddCommand(file, QStringLiteral("E&xit\tALT+F4"), Cmd::kExit);

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    m_undo = AddCommand(edit, QStringLiteral("Undo\tCTRL+Z"), Cmd::kEditUndo);
    m_redo = AddCommand(edit, QStringLiteral("Redo\tCTRL+Y"), Cmd::kEditRedo);
    edit->addSeparator();
    AddCommand(edit, QStringLiteral("Delete\tSHIFT+Del"), Cmd::kDelete);
    AddCommand(edit, QStringLiteral("Clone\tCTRL+C"), Cmd::kClone);
    edit->addSeparator();
    check(AddCommand(edit, QStringLiteral("Edit Materials\tF12"), Cmd::kMaterialEditor),
          Cmd::kMaterialEditor);
    AddCommand(edit, QStringLiteral("Setup Grid"), Cmd::kSetupGrid);

    QMenu* action = bar->addMenu(QStringLiteral("Action"));
    check(AddCommand(action, QStringLiteral("Record Animation\tALT+A"), Cmd::kRecordAnimation),
          Cmd::kRecordAnimation);
    action->addSeparator();
    AddCommand(action, QStringLiteral("First Key\tW"), Cmd::kFirstKey);
    AddCommand(action, QStringLiteral("Prev. Key\tE"), Cmd::kPrevKey);
    AddCommand(action, QStringLiteral("Next Key\tR"), Cmd::kNextKey);
    AddCommand(action, QStringLiteral("Last Key\tT"), Cmd::kLastKey);
    action->addSeparator();
    AddCommand(action, QStringLiteral("Play Once\tU"), Cmd::kPlayOnce);
    AddCommand(action, QStringLiteral("Play PingPong\tI"), Cmd::kPlayPingPong);
    AddCommand(action, QStringLiteral("Play Loop\tO"), Cmd::kPlayLoop);
    AddCommand(action, QStringLiteral("Play Music\tM"), Cmd::kPlayLoop);
    AddCommand(action, QStringLiteral("Stop\\Continue\tY"), Cmd::kStopContinue);
    action->addSeparator();
    AddCommand(action, QStringLiteral("Setup"), Cmd::kAnimSetup);

    QMenu* create = bar->addMenu(QStringLiteral("Create"));
    AddCommand(create, QStringLiteral("New Camera"), Cmd::kNewCamera);
    create->addSeparator();
    AddCommand(create, QStringLiteral("Directional Light"), Cmd::kDirectionalLight);
    AddCommand(create, QStringLiteral("Point Light"), Cmd::kPointLight);
    AddCommand(create, QStringLiteral("Spot Light"), Cmd::kSpotLight);
    create->addSeparator();
    AddCommand(create, QStringLiteral("Particle System"), Cmd::kParticleSystem);
    AddCommand(create, QStringLiteral("3D Text"), Cmd::kText3D);
    AddCommand(create, QStringLiteral("Lens Flare"), Cmd::kLensFlare);
    AddCommand(create, QStringLiteral("Aquarium"), Cmd::kAquarium);
    AddCommand(create, QStringLiteral("Plane Mirror"), Cmd::kPlaneMirror, false);
    AddCommand(create, QStringLiteral("Worm"), Cmd::kWorm);
    AddCommand(create, QStringLiteral("Kupus"), Cmd::kKupus);
    AddCommand(create, QStringLiteral("Plant"), Cmd::kPlant);
    AddCommand(create, QStringLiteral("Clam"), Cmd::kClam);
    AddCommand(create, QStringLiteral("StarFish"), Cmd::kStarFish);

    QMenu* windows = bar->addMenu(QStringLiteral("&Windows"));
    QMenu* boxes = windows->addMenu(QStringLiteral("Bounding Boxes"));
    check(AddCommand(boxes, QStringLiteral("Light"), Cmd::kBoxLight), Cmd::kBoxLight);
    check(AddCommand(boxes, QStringLiteral("Camera"), Cmd::kBoxCamera), Cmd::kBoxCamera);
    check(AddCommand(boxes, QStringLiteral("Objects"), Cmd::kBoxObjects), Cmd::kBoxObjects);
    windows->addSeparator();
    check(AddCommand(windows, QStringLiteral("Properties Window"), Cmd::kPropertiesWindow),
          Cmd::kPropertiesWindow);
    check(AddCommand(windows, QStringLiteral("Timeline Window"), Cmd::kTimelineWindow),
          Cmd::kTimelineWindow);
    check(AddCommand(windows, QStringLiteral("Scene Tree"), Cmd::kSceneTree), Cmd::kSceneTree);
    check(AddCommand(windows, QStringLiteral("Material Editor\tF12"), Cmd::kMaterialEditor),
          Cmd::kMaterialEditor);
    windows->addSeparator();
    check(AddCommand(windows, QStringLiteral("Anim. ToolBar"), Cmd::kAnimToolBar),
          Cmd::kAnimToolBar);
    check(AddCommand(windows, QStringLiteral("Transformations ToolBar"), Cmd::kTransformToolBar),
          Cmd::kTransformToolBar);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    AddCommand(help, QStringLiteral("&About Quillax..."), Cmd::kAbout);

    m_checkable = std::move(checkable);
    // The Bounding Boxes submenu is connected too, so its checks are refreshed when it opens.
    for (QMenu* menu : {file, edit, action, create, windows, boxes, help}) {
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateMenus);
    }
    UpdateMenus();
}

void CMainFrame::CreateAccelerators() {
    // Several keys can lead to one command: Ctrl+Z and Alt+Backspace both undo, Ctrl+Y and
    // Ctrl+Shift+Z both redo, and both Enter keys give kCtrlEnter.
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_A), Cmd::kRecordAnimation},
        {QKeySequence(Qt::CTRL | Qt::Key_C), Cmd::kClone},
        {QKeySequence(Qt::SHIFT | Qt::Key_C), Cmd::kNextCamera},
        {QKeySequence(Qt::ALT | Qt::Key_G), Cmd::kToggleGrid},
        {QKeySequence(Qt::Key_M), Cmd::kPlayMusic},
        {QKeySequence(Qt::CTRL | Qt::Key_Delete), Cmd::kDelete},
        {QKeySequence(Qt::Key_F1), Cmd::kHelp},
        {QKeySequence(Qt::Key_F2), Cmd::kOpenScene},
        {QKeySequence(Qt::Key_F4), Cmd::kLoadObject},
        {QKeySequence(Qt::Key_F11), Cmd::kFullScreen},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), Cmd::kEditUndo},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), Cmd::kEditUndo},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), Cmd::kEditRedo},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), Cmd::kEditRedo},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), Cmd::kCtrlEnter},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), Cmd::kCtrlEnter},
    };
    for (const auto& [key, id] : keys) {
        auto* accelerator = new QAction(this);
        // The name is "a" followed by the command id, not the ObjectName form that the menu
        // actions get.
        accelerator->setObjectName(QStringLiteral("a%1").arg(id));
        accelerator->setShortcut(key);
        // These actions appear in no menu. Added to the frame with window context, their keys work
        // anywhere in the main window, but not while one of the floating tool windows is the
        // active window.
        accelerator->setShortcutContext(Qt::WindowShortcut);
        const int command = id;
        connect(accelerator, &QAction::triggered, this,
                [this, command] { m_commands->Run(command); });
        addAction(accelerator);
    }
}

void CMainFrame::ToggleWindowVisible(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    window->setVisible(!window->isVisible());
}

void CMainFrame::UpdateRecordButton() {
    // The icon follows the runtime's recording flag, and UpdateMenus then puts the Record
    // Animation check in step with it.
    const bool recording = platform::GetRuntime().recording;
    m_recordButton->setIcon(
        QIcon(QPixmap::fromImage(ToolbarImage(recording ? kRecordOnImage : kRecordOffImage))));
    UpdateMenus();
}

void CMainFrame::UpdateMenus() {
    for (const auto& [action, id] : m_checkable) {
        action->setChecked(m_commands->Checked(id));
    }
    // The names come from the history for the current scene, which is passed on even when it is
    // null. Example: an undo name "Move" gives "Undo Move\tCTRL+Z"; an empty name gives the plain
    // text and a disabled entry.
    const scene::Scene* scene = scene::GetSceneRuntime().currentScene;
    const std::string undo = m_history.UndoName(scene);
    const std::string redo = m_history.RedoName(scene);
    m_undo->setText(undo.empty()
                        ? QStringLiteral("Undo\tCTRL+Z")
                        : QStringLiteral("Undo %1\tCTRL+Z").arg(QString::fromStdString(undo)));
    m_redo->setText(redo.empty()
                        ? QStringLiteral("Redo\tCTRL+Y")
                        : QStringLiteral("Redo %1\tCTRL+Y").arg(QString::fromStdString(redo)));
    m_undo->setEnabled(!undo.empty());
    m_redo->setEnabled(!redo.empty());
}

bool CMainFrame::Run() {
    // The view is built on the shell and then handed to the render surface and the cursor.
    auto* view = new EditorRenderWindow(&m_app.Shell());
    RenderSurface()->TakeView(view);
    m_cursor.SetView(view);

    m_fullscreen = new FullscreenWindow(this);
    m_fullscreen->hide();
    // Both act after the event that asked for them, not inside the view's
    // own event delivery.
    m_fullscreen->toggleWindowed = [this] {
        // A shell that is already windowed does nothing; if switching from fullscreen to windowed
        // fails, the error is reported as kResetFailed of kind Exit.
        QMetaObject::invokeMethod(
            this,
            [this] {
                app::ShellApp& shell = m_app.Shell();
                if (!shell.Windowed() && !gfx::Succeeded(shell.ToggleWindowed())) {
                    shell.ReportError(static_cast<gfx::HResult>(app::kResetFailed),
                                      app::ErrorKind::Exit);
                }
            },
            Qt::QueuedConnection);
    };
    m_fullscreen->quit = [this] {
        // Closing goes through closeEvent, so quitting from fullscreen still asks about discarding
        // the project.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    };
    RenderSurface()->Watch(m_fullscreen);
    RenderSurface()->fullscreenEvents = [this](QEvent* event) { m_fullscreen->ViewEvent(event); };
    // The view reports windowed as true, so a switch to fullscreen mode moves the container into
    // the fullscreen window and a switch back moves it out.
    view->SetModeHandler([this](bool windowed) { SetFullscreen(!windowed); });

    scene::GetSceneRuntime().hooks.overlayTexts = [this](gfx::Device&) { DrawOverlay(); };
    return m_app.ConnectEditorView(view);
}

void CMainFrame::SetFullscreen(bool fullscreen) {
    // A null container ends the call. Going fullscreen hands the container to the fullscreen
    // window. Going back reclaims it only when it is not already a child of the render surface, so
    // a repeated windowed call does nothing.
    QWidget* container = RenderSurface()->Container();
    if (container == nullptr) {
        return;
    }
    if (fullscreen) {
        m_fullscreen->Hold(container);
        m_fullscreen->showFullScreen();
        m_fullscreen->activateWindow();
    } else if (container->parentWidget() != RenderSurface()) {
        RenderSurface()->ReclaimContainer();
        m_fullscreen->hide();
        activateWindow();
    }
}

void CMainFrame::DrawOverlay() {
    gfx::TextureFont* font = m_app.Shell().Font();
    // Without a font the overlay is skipped for that frame.
    if (font == nullptr) {
        return;
    }
    DrawEditorOverlay(*font, m_app.Shell().FramesPerSecond(),
                      m_textureMemory.FreeBytes(platform::MonotonicSeconds()),
                      platform::GetRuntime().recording);
}

void CMainFrame::SaveDockState(const std::string& profile) {
    platform::WriteProfileString(profile, kDockStateEntry, saveState().toBase64().toStdString());
}

void CMainFrame::LoadDockState(const std::string& profile) {
    const std::string state = platform::GetProfileString(profile, kDockStateEntry, "");
    // An empty entry, as before any layout was saved, leaves the layout built by CreatePanels.
    if (!state.empty()) {
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    }
}

void CMainFrame::SaveLayout(const std::string& profile) {
    for (CPanelBar* panel :
         {m_sceneTreePanel, m_propertiesPanel, m_transformPanel, m_timelinePanel}) {
        panel->SaveSizes(profile);
    }
    SaveDockState(profile);
    for (QWidget* window :
         {static_cast<QWidget*>(m_colourPicker), static_cast<QWidget*>(m_materialEditor)}) {
        // Each window's keys are its caption plus "X", "Y" or "V", so the picker's position goes
        // under "Palette   X" and "Palette   Y", trailing spaces included; V is 1 when the window
        // is visible.
        const std::string caption = window->windowTitle().toStdString();
        platform::WriteProfileInt(profile, caption + "X", window->x());
        platform::WriteProfileInt(profile, caption + "Y", window->y());
        platform::WriteProfileInt(profile, caption + "V", window->isVisible() ? 1 : 0);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // When ConfirmDiscard returns false the close is ignored and nothing is saved. Otherwise the
    // panel sizes and dock state go under "BarState", where the constructor's LoadSizes reads
    // them, and the whole layout goes under "default", where LoadDockState reads it.
    if (!m_commands->ConfirmDiscard(EditorCommands::Scope::Project)) {
        event->ignore();
        return;
    }
    for (CPanelBar* panel :
         {m_sceneTreePanel, m_propertiesPanel, m_transformPanel, m_timelinePanel}) {
        panel->SaveSizes("BarState");
    }
    SaveLayout("default");
    SaveDockState("BarState");
    // Set here, so the destructor does not save the layout a second time.
    m_layoutSaved = true;
    // The windows the frame owns go with it.
    for (QWidget* window :
         {static_cast<QWidget*>(m_colourPicker), static_cast<QWidget*>(m_materialEditor),
          m_textureViewer, static_cast<QWidget*>(m_fullscreen)}) {
        if (window != nullptr) {
            window->hide();
        }
    }
    if (m_gridSetup != nullptr) {
        // Closing a shown dialog ends it as a rejection, which runs the grid setup's closed
        // callback through done.
        m_gridSetup->close();
    }
    event->accept();
}

}  // namespace editor
