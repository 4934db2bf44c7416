/*
 * The editor's viewport windows and the system cursor over them. The host widget lays the render
 * surface out at 4:3 in its middle on every resize. The surface wraps the render window in a
 * window container and filters both the view's events and the host's, giving each to the viewport
 * input first when one is set. While the container sits outside the surface, the view's events
 * also go to fullscreenEvents. The full-screen window holds the container while the shell runs
 * full screen and goes back to windowed on Escape or close. QtCursorControl centres, moves, hides
 * and restores the cursor.
 */
#include "editor/ViewportWidgets.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "editor/EditorIds.h"
#include "editor/ViewportLayout.h"

namespace editor {

EditorRenderWindow::EditorRenderWindow(app::RenderApp* app) : app::RenderWindow(app), m_shell(app) {
    // Another screen may have another pixel ratio: the back buffer follows.
    connect(this, &QWindow::screenChanged, this, [this] {
        // The back buffer is resized only when the shell has a device and the window's context can
        // be made current; otherwise the screen change passes without a resize.
        if (m_shell->Device() != nullptr && MakeCurrent()) {
            m_shell->ClientResized();
        }
    });
}

void EditorRenderWindow::AdjustWindowForMode(bool windowed) {
    // With no handler set, a mode change leaves the window where it is.
    if (m_modeHandler) {
        m_modeHandler(windowed);
    }
}

CRenderSurfaceDlg::CRenderSurfaceDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(ObjectName(Tpl::kRenderSurface));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CRenderSurfaceDlg::TakeView(EditorRenderWindow* view) {
    m_view = view;
    view->setTitle(QString::fromLatin1(kViewTitle));
    // Layouts and the full-screen window take the container widget rather than the QWindow itself,
    // so the container is what moves between them.
    m_container = QWidget::createWindowContainer(view, this);
    m_container->setObjectName(QStringLiteral("render-view"));
    m_container->setFocusPolicy(Qt::StrongFocus);
    layout()->addWidget(m_container);
    // The view's own events come here with positions already local to the view.
    view->installEventFilter(this);
}

void CRenderSurfaceDlg::ReclaimContainer() {
    // The container is away exactly when its parent is not the surface, as after
    // FullscreenWindow::Hold; adding it to the layout re-parents it here, and show is needed
    // because a re-parented widget is hidden.
    if (m_container != nullptr && m_container->parentWidget() != this) {
        layout()->addWidget(m_container);
        m_container->show();
    }
}

void CRenderSurfaceDlg::Watch(QWidget* widget) {
    widget->installEventFilter(this);
}

// False is always returned, so every event still reaches its target; the filter only observes.
bool CRenderSurfaceDlg::eventFilter(QObject* watched, QEvent* event) {
    if (m_input != nullptr) {
        QPointF position;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // The container fills the surface with zero margins, so view-local positions are
                // already surface positions; the host's events are mapped from global coordinates
                // into the same space.
                position = watched == m_view ? mouse->position()
                                             : QPointF(mapFromGlobal(mouse->globalPosition()));
                break;
            }
            default:
                break;
        }
        // Events other than mouse events reach the input with a (0, 0) position.
        m_input->PreTranslate(event, position);
    }
    // Only the view's events are forwarded, and only while the container is out of the surface,
    // that is, shown full screen.
    if (watched == m_view && fullscreenEvents && m_container != nullptr &&
        m_container->parentWidget() != this) {
        fullscreenEvents(event);
    }
    return false;
}

CViewportHost::CViewportHost(QWidget* parent) : QWidget(parent) {
    setObjectName(ObjectName(Bar::kViewportHost));
    setAutoFillBackground(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    m_surface = new CRenderSurfaceDlg(this);
    // Events of the host around the surface, including mouse moves since tracking is on, also
    // reach the viewport input.
    m_surface->Watch(this);
}

void CViewportHost::LayOut() {
    // For a host of 1000 x 600, which is wider than 4:3, the width becomes 800; times 0.98 that
    // gives 784 x 588, placed at ((1000 - 784) / 2, (600 - 588) / 2) = (108, 6).
    m_surface->setGeometry(SurfaceRect(size()));
}

void CViewportHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

FullscreenWindow::FullscreenWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("fullsc"));
    setWindowTitle(QStringLiteral("fullsc"));
    setGeometry(0, 0, kWidth, kHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Adding the container to this layout takes it out of the surface, which is what the surface's
// event filter and ReclaimContainer test for.
void FullscreenWindow::Hold(QWidget* container) {
    layout()->addWidget(container);
    container->show();
    container->setFocus();
}

void FullscreenWindow::ViewEvent(QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        // Forwarded key releases go through the same Escape check as the window's own ones.
        keyReleaseEvent(static_cast<QKeyEvent*>(event));
    }
}

void FullscreenWindow::closeEvent(QCloseEvent* event) {
    // The window stays; the shell leaves full screen, then the program ends.
    event->ignore();
    if (toggleWindowed) {
        toggleWindowed();
    }
    if (quit) {
        quit();
    }
}

void FullscreenWindow::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeated releases are skipped, so holding Escape toggles only once.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && toggleWindowed) {
        toggleWindowed();
    }
}

QPoint QtCursorControl::ScreenCentre() const {
    // With no view this falls back to the primary screen; with no screen at all it returns (0, 0).
    QScreen* screen = m_view != nullptr ? m_view->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    const QRect area = screen->geometry();
    // For example, a screen at (1920, 0) sized 1920 x 1080 gives (2880, 540).
    return {area.x() + area.width() / 2, area.y() + area.height() / 2};
}

QPoint QtCursorControl::Position() const {
    return QCursor::pos();
}

void QtCursorControl::MoveTo(QPoint global) {
    QCursor::setPos(global);
}

void QtCursorControl::Hide() {
    if (m_view != nullptr) {
        // The view's current cursor is kept so that Show can put it back.
        m_saved = m_view->cursor();
        m_view->setCursor(Qt::BlankCursor);
    }
}

void QtCursorControl::Show() {
    if (m_view != nullptr) {
        m_view->setCursor(m_saved);
    }
}

}  // namespace editor
