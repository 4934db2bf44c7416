#pragma once
// The search directories (template 193, modal, "A list of directories to find
// project files"): tree 1200 lists every non-empty slot in slot order; "Add
// New" 3 asks the folder browser for a folder and puts it into the first
// empty slot (dropped when all 20 are taken); "Remove" 4 empties the
// selected item's slot; "OK" 1 closes. Changes take effect at once (the
// resource search follows) and are written to the profile when the program
// ends.

#include <QDialog>
#include <functional>
#include <string>

class QTreeWidget;

namespace editor {

class SearchDirectories;

class CDirectoriesDlg : public QDialog {
    Q_OBJECT

public:
    // directories: the slots edited. Not owned.
    CDirectoriesDlg(SearchDirectories& directories, QWidget* parent);

    // The folder browser: the chosen folder, or "" when cancelled (the
    // system's folder dialog unless replaced).
    std::function<std::string(QWidget* owner)> browseFolder;

    void AddNew();
    void RemoveSelected();

private:
    void Rebuild();

    SearchDirectories& m_directories;  // Not owned.
    QTreeWidget* m_tree;
};

}  // namespace editor
