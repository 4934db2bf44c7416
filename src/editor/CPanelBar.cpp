/*
 * Keeps a panel's three remembered sizes in step with where it sits and stores them in the
 * profile. AttachDialog seeds all three from the dialog. resizeEvent records each visible size
 * into the slot for the current placement: floating, top/bottom or left/right. sizeHint returns
 * that same slot through CurrentSize, so the layout gives back the size last seen there. SaveSizes
 * and LoadSizes move the six numbers through one section per bar.
 */
#include "editor/CPanelBar.h"

#include <QMainWindow>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cstdio>

#include "editor/EditorIds.h"
#include "platform/Settings.h"

namespace editor {

namespace {

constexpr int kBorder = 7;
constexpr int kInset = 2;

// For example, profile "Main" and control 5 give "Main-SCBar-5"; snprintf cuts a longer name at
// 299 characters.
std::string SizeSection(const std::string& profile, int controlId) {
    char section[300];
    std::snprintf(section, sizeof section, "%s-SCBar-%d", profile.c_str(), controlId);
    return section;
}

}  // namespace

CPanelBar::CPanelBar(const QString& title, QWidget* parent, QSize defaultSize, int controlId)
    : QDockWidget(title, parent),
      m_controlId(controlId),
      m_horizontal(defaultSize),
      m_vertical(defaultSize),
      m_floating(defaultSize) {
    setObjectName(ObjectName(controlId));
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(kInset, kInset, kInset, kInset);
    setWidget(holder);
}

void CPanelBar::AttachDialog(QWidget* dialog, int height) {
    m_dialog = dialog;
    widget()->layout()->addWidget(dialog);
    // Example: a dialog 225 wide and 400 high with height 0 gives 232×407.
    const QSize size(dialog->width() + kBorder, height != 0 ? height : dialog->height() + kBorder);
    m_horizontal = m_vertical = m_floating = size;
    updateGeometry();
}

QSize CPanelBar::CurrentSize() const {
    if (isFloating()) {
        return m_floating;
    }
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    // Without a main-window parent the bar counts as left-docked, so the vertical size is
    // returned.
    const Qt::DockWidgetArea area = frame != nullptr
                                        ? frame->dockWidgetArea(const_cast<CPanelBar*>(this))
                                        : Qt::LeftDockWidgetArea;
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea ? m_horizontal
                                                                             : m_vertical;
}

QSize CPanelBar::sizeHint() const {
    return CurrentSize();
}

void CPanelBar::resizeEvent(QResizeEvent* event) {
    QDockWidget::resizeEvent(event);
    // Resizes while hidden are not recorded, so a remembered size is only ever one the user could
    // see.
    if (!isVisible()) {
        return;
    }
    const QSize size = event->size();
    if (isFloating()) {
        m_floating = size;
        return;
    }
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    if (frame == nullptr) {
        return;
    }
    const Qt::DockWidgetArea area = frame->dockWidgetArea(this);
    if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea) {
        m_horizontal = size;
    } else if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) {
        m_vertical = size;
    }
}

void CPanelBar::SaveSizes(const std::string& profile) const {
    const std::string section = SizeSection(profile, m_controlId);
    platform::WriteProfileInt(section, "sizeHorzCX", m_horizontal.width());
    platform::WriteProfileInt(section, "sizeHorzCY", m_horizontal.height());
    platform::WriteProfileInt(section, "sizeVertCX", m_vertical.width());
    platform::WriteProfileInt(section, "sizeVertCY", m_vertical.height());
    platform::WriteProfileInt(section, "sizeFloatCX", m_floating.width());
    platform::WriteProfileInt(section, "sizeFloatCY", m_floating.height());
}

void CPanelBar::LoadSizes(const std::string& profile) {
    const std::string section = SizeSection(profile, m_controlId);
    // Each default is the current value, so an entry missing from the profile keeps what the bar
    // already had.
    auto read = [&section](const char* entry, int value) {
        return platform::GetProfileInt(section, entry, value);
    };
    m_horizontal = {read("sizeHorzCX", m_horizontal.width()),
                    read("sizeHorzCY", m_horizontal.height())};
    m_vertical = {read("sizeVertCX", m_vertical.width()), read("sizeVertCY", m_vertical.height())};
    m_floating = {read("sizeFloatCX", m_floating.width()),
                  read("sizeFloatCY", m_floating.height())};
    // Makes the layout ask sizeHint again, so the loaded size takes effect.
    updateGeometry();
}

}  // namespace editor
