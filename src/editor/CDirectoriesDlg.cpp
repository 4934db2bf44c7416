/*
 * Lists the search directory slots and edits them. Each change goes straight into the
 * SearchDirectories object, and the resource search is updated when a slot changed. The list is
 * rebuilt from the slots after every action. browseFolder is set to the system folder dialog here
 * and can be replaced after construction.
 */
#include "editor/CDirectoriesDlg.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/EditorIds.h"
#include "editor/EditorPreferences.h"

namespace editor {

namespace {

constexpr int kTree = 1200;
constexpr int kOk = 1;
constexpr int kAddNew = 3;
constexpr int kRemove = 4;

}  // namespace

CDirectoriesDlg::CDirectoriesDlg(SearchDirectories& directories, QWidget* parent)
    : QDialog(parent), m_directories(directories) {
    setObjectName(ObjectName(Tpl::kDirectories));
    setWindowTitle(QStringLiteral("A list of directories to find project files"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(ObjectName(kTree));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ObjectName(kOk));
    auto* add = new QPushButton(QStringLiteral("Add New"), this);
    add->setObjectName(ObjectName(kAddNew));
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(ObjectName(kRemove));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);
    resize(420, 300);

    browseFolder = [](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, QString()).toStdString();
    };
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(add, &QPushButton::clicked, this, &CDirectoriesDlg::AddNew);
    connect(remove, &QPushButton::clicked, this, &CDirectoriesDlg::RemoveSelected);
    Rebuild();
}

void CDirectoriesDlg::Rebuild() {
    m_tree->clear();
    for (int slot = 0; slot < SearchDirectories::kSlots; ++slot) {
        const std::string& folder = m_directories.Slot(slot);
        if (folder.empty()) {
            continue;
        }
        auto* item = new QTreeWidgetItem(m_tree, {QString::fromStdString(folder)});
        // The slot number, not the row, is stored: with slots 0 and 3 filled, rows 0 and 1 carry 0
        // and 3, and RemoveSelected passes that number to Remove.
        item->setData(0, Qt::UserRole, slot);
    }
}

void CDirectoriesDlg::AddNew() {
    // A cancelled browse, or an Add that returns false, changes nothing and skips the resource
    // search update; the list is rebuilt either way.
    const std::string folder = browseFolder ? browseFolder(this) : std::string();
    if (!folder.empty() && m_directories.Add(folder)) {
        m_directories.ApplyToResourceSearch();
    }
    Rebuild();
}

void CDirectoriesDlg::RemoveSelected() {
    QTreeWidgetItem* item = m_tree->currentItem();
    // With nothing selected, no slot is emptied and the list stays as it is.
    if (item == nullptr) {
        return;
    }
    m_directories.Remove(item->data(0, Qt::UserRole).toInt());
    m_directories.ApplyToResourceSearch();
    Rebuild();
}

}  // namespace editor
