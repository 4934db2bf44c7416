#pragma once
// The editor as the application starts it: MakeEditorFrame builds the main
// window, connects the render shell ("RUN") and shows it maximised; its
// ExitInstance writes the editor's preferences back.

#include <memory>

#include "app/MainApp.h"

namespace editor {

class CMainFrame;

class EditorFrame : public app::EditorFrame {
public:
    explicit EditorFrame(app::MainApp& app);
    ~EditorFrame() override;

    QMainWindow* Window() override;
    void ExitInstance() override;
    CMainFrame& Frame() { return *m_frame; }

private:
    std::unique_ptr<CMainFrame> m_frame;
};

// The maker MainApp calls for the editor mode; null when the render shell
// cannot start (the reason was shown).
std::unique_ptr<app::EditorFrame> MakeEditorFrame(app::MainApp& app);

}  // namespace editor
