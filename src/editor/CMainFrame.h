#pragma once
// The editor's main window "Nerulia 3D": the viewport in the middle (kept at
// 4:3), four docking panels ("Scene Objects Window" left, "Properties
// Window" right, the transformations bar at the top, "Timeline Window" at
// the bottom, which docks only at the top or bottom), the animation toolbar,
// the floating colour picker and material editor, the texture viewer, the
// main menu and the accelerators; no status bar. Commands go to the
// EditorCommands; the viewport's input to the ViewportInput.
//
// Layout in the profile: each panel's six sizes ("<profile>-SCBar-<id>")
// and the window's dock state (section <profile>, value "DockState", Qt's
// saved state in base64). At start the sizes come from "BarState" and the
// dock state from "default". Closing saves the sizes under "BarState", the
// layout under "default" (sizes, dock state, and the colour picker's and
// material editor's caption + "X", "Y", "V": screen left, top, visible),
// then the dock state under "BarState". The floating windows start hidden.
//
// Closing asks first when a scene changed since it was saved (Save,
// Discard, Cancel); Cancel keeps the editor open.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/CColorPickerDlg.h"
#include "editor/CGridSetupDlg.h"
#include "editor/CMaterialEditorDlg.h"
#include "editor/EditHistory.h"
#include "editor/EditorEvents.h"
#include "editor/EditorOverlay.h"
#include "editor/EditorPreferences.h"
#include "editor/FileChooser.h"
#include "editor/ViewportInput.h"
#include "editor/ViewportWidgets.h"

class QAction;
class QMenu;
class QToolBar;

namespace app {
class MainApp;
}

namespace editor {

class CPanelBar;
class EditorCommands;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Nerulia 3D";
    static constexpr const char* kColourPickerCaption = CColorPickerDlg::kCaption;
    static constexpr const char* kMaterialEditorCaption = CMaterialEditorDlg::kCaption;

    // Builds the frame (panels, bars, floating windows, menus) and restores
    // the layout. app must outlive the frame. Not owned.
    explicit CMainFrame(app::MainApp& app);
    ~CMainFrame() override;

    // "RUN": puts the render view into the viewport, makes the full-screen
    // window and creates the render shell's device. False (message shown)
    // when the device cannot be made.
    bool Run();

    app::MainApp& App() { return m_app; }
    EditorCommands& Commands() { return *m_commands; }
    EditHistory& History() { return m_history; }
    EditorEvents& Events() { return m_events; }
    ViewportInput& Input() { return m_input; }
    SearchDirectories& Directories() { return m_directories; }
    FileChooser& Chooser() { return m_chooser; }

    CViewportHost* ViewportHost() const { return m_viewportHost; }
    CRenderSurfaceDlg* RenderSurface() const { return m_viewportHost->Surface(); }
    FullscreenWindow* Fullscreen() const { return m_fullscreen; }
    CPanelBar* SceneTreePanel() const { return m_sceneTreePanel; }
    CPanelBar* PropertiesPanel() const { return m_propertiesPanel; }
    CPanelBar* TransformPanel() const { return m_transformPanel; }
    CPanelBar* TimelinePanel() const { return m_timelinePanel; }
    QToolBar* AnimToolBar() const { return m_toolBar; }
    CColorPickerDlg* ColourPicker() const { return m_colourPicker; }
    CMaterialEditorDlg* MaterialEditor() const { return m_materialEditor; }
    QWidget* TextureViewer() const { return m_textureViewer; }
    // The timeline dialog inside the timeline panel.
    QWidget* Timeline() const { return m_timeline; }
    // The grid setup while it is open, else null.
    CGridSetupDlg* GridSetup() const { return m_gridSetup; }
    void SetGridSetup(CGridSetupDlg* dialog) { m_gridSetup = dialog; }

    // Points the colour picker at four floats r, g, b, a with the swatch to
    // repaint after each change (CColorPickerDlg::EditFloatColour).
    std::function<void(float* colour, QWidget* swatch)> editFloatColour;

    // Shows a hidden window, hides a shown one.
    static void ToggleWindowVisible(QWidget* window);
    // The record button's image follows the recording flag (8 on, 6 off).
    void UpdateRecordButton();
    // Menu states: check marks and the undo and redo texts.
    void UpdateMenus();

    void SaveLayout(const std::string& profile);
    void SaveDockState(const std::string& profile);
    void LoadDockState(const std::string& profile);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreatePanels();
    void CreateToolBar();
    void CreateMenus();
    void CreateAccelerators();
    QAction* AddCommand(QMenu* menu, const QString& text, int id, bool enabled = true);
    void SetFullscreen(bool fullscreen);
    void DrawOverlay();

    app::MainApp& m_app;  // Not owned.
    EditorEvents m_events;
    scene::SceneNotifications* m_previousListener = nullptr;  // Not owned.
    EditHistory m_history;
    SearchDirectories m_directories;
    FileChooser m_chooser;
    QtCursorControl m_cursor;
    ViewportInput m_input;
    std::unique_ptr<EditorCommands> m_commands;
    TextureMemory m_textureMemory;

    // Owned through the Qt parent.
    CViewportHost* m_viewportHost = nullptr;
    CPanelBar* m_sceneTreePanel = nullptr;
    CPanelBar* m_propertiesPanel = nullptr;
    CPanelBar* m_transformPanel = nullptr;
    CPanelBar* m_timelinePanel = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_recordButton = nullptr;
    CColorPickerDlg* m_colourPicker = nullptr;
    CMaterialEditorDlg* m_materialEditor = nullptr;
    QWidget* m_textureViewer = nullptr;
    QWidget* m_timeline = nullptr;
    FullscreenWindow* m_fullscreen = nullptr;
    QPointer<CGridSetupDlg> m_gridSetup;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    // Menu items with a check mark, with their command ids.
    std::vector<std::pair<QAction*, int>> m_checkable;
    QTimer m_musicTick;
    bool m_layoutSaved = false;
};

}  // namespace editor
