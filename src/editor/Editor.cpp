/*
 * Wraps the main window for the application. The frame is built with the app, shown maximised and
 * discarded when its Run fails; on exit the editor settings and the directory list are written
 * back.
 */
#include "editor/Editor.h"

#include "editor/CMainFrame.h"
#include "editor/EditorPreferences.h"
#include "platform/QtFileChooser.h"
#include "scene/EditorAids.h"

namespace editor {

EditorFrame::EditorFrame(app::MainApp& app) : m_frame(std::make_unique<CMainFrame>(app)) {}

EditorFrame::~EditorFrame() = default;

QMainWindow* EditorFrame::Window() {
    return m_frame.get();
}

void EditorFrame::ExitInstance() {
    SaveEditorPreferences(scene::SharedEditorAids().Settings());
    m_frame->Directories().Write();
}

std::unique_ptr<app::EditorFrame> MakeEditorFrame(app::MainApp& app) {
    platform::InstallQtFileChooser();
    auto editor = std::make_unique<EditorFrame>(app);
    editor->Frame().showMaximized();
    if (!editor->Frame().Run()) {
        return nullptr;
    }
    return editor;
}

}  // namespace editor
