#pragma once
// The viewport's windows: the render view (the render shell's window, here
// able to move into the full-screen window), the render surface that holds
// it, the child view around it that keeps it at 4:3, the full-screen
// window "fullsc", and the system cursor as the drags use it.

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/qt/RenderWindow.h"
#include "editor/ViewportInput.h"

namespace editor {

class ViewportInput;

// The render shell's window in the editor: going full screen it moves into
// the full-screen window and back (ModeHandler), and a change of screen
// (another pixel ratio) resizes the back buffer.
class EditorRenderWindow : public app::RenderWindow {
    Q_OBJECT

public:
    explicit EditorRenderWindow(app::RenderApp* app);

    // Called with the shell's mode: windowed or full screen.
    void SetModeHandler(std::function<void(bool windowed)> handler) {
        m_modeHandler = std::move(handler);
    }
    void AdjustWindowForMode(bool windowed) override;

private:
    app::RenderApp* m_shell;  // Not owned.
    std::function<void(bool windowed)> m_modeHandler;
};

// Template 131: the child dialog that shows the render view. Its events,
// those of the view in it and those of the child view around it go to the
// viewport input first.
class CRenderSurfaceDlg : public QWidget {
    Q_OBJECT

public:
    // The render view's window name (tools that look for it on the screen).
    static constexpr const char* kViewTitle = "Quillax Viewport";

    explicit CRenderSurfaceDlg(QWidget* parent);

    // Puts the view (owned by its container from now on) into the surface.
    void TakeView(EditorRenderWindow* view);
    EditorRenderWindow* View() const { return m_view; }
    // The widget that holds the view (moves into the full-screen window).
    QWidget* Container() const { return m_container; }
    // Puts the container back into the surface.
    void ReclaimContainer();

    // The viewport input that sees every event first (null: none). Not owned.
    void SetInput(ViewportInput* input) { m_input = input; }
    // Also called with the full-screen window's view events.
    std::function<void(QEvent*)> fullscreenEvents;
    // Also watches the events of another widget (the child view); their
    // positions are taken relative to the surface.
    void Watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorRenderWindow* m_view = nullptr;  // Owned by m_container.
    QWidget* m_container = nullptr;        // Owned through the Qt parent.
    ViewportInput* m_input = nullptr;      // Not owned.
};

// The frame's child view (AFX_IDW_PANE_FIRST): the system menu colour around
// the render surface, which it keeps at 4:3 in the middle (ViewportLayout).
class CViewportHost : public QWidget {
    Q_OBJECT

public:
    explicit CViewportHost(QWidget* parent);
    CRenderSurfaceDlg* Surface() const { return m_surface; }
    // Lays the surface out for the view's present size.
    void LayOut();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CRenderSurfaceDlg* m_surface;  // Owned through the Qt parent.
};

// "fullsc": the pop-up the render view moves into while the shell runs full
// screen. Closing it returns to the window and ends the program; releasing
// Escape in it only returns to the window.
class FullscreenWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 1600;
    static constexpr int kHeight = 1200;

    explicit FullscreenWindow(QWidget* owner);

    // The shell's ToggleWindowed (back to windowed).
    std::function<void()> toggleWindowed;
    // The application's quit routine.
    std::function<void()> quit;

    void Hold(QWidget* container);
    // The full-screen handling of an event of the view shown in it.
    void ViewEvent(QEvent* event);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The system cursor over the render view.
class QtCursorControl : public CursorControl {
public:
    // The window the cursor is hidden over (null: none yet). Not owned.
    void SetView(QWindow* view) { m_view = view; }

    QPoint ScreenCentre() const override;
    QPoint Position() const override;
    void MoveTo(QPoint global) override;
    void Hide() override;
    void Show() override;

private:
    QPointer<QWindow> m_view;
    QCursor m_saved;
};

}  // namespace editor
