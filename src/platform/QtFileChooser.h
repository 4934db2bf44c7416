#pragma once
// The Qt file dialogs behind platform::ChooseOpenFile and ChooseSaveFile.
// Only programs with a user interface include this header (it needs
// Qt6::Widgets); they call InstallQtFileChooser once after creating their
// QApplication.
//
// Each filter is handed to Qt as "label (patterns)" with the details hidden,
// so the user sees the label exactly as the system words it while Qt matches
// the patterns (in both cases, since Linux names are case-sensitive).

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "platform/FileChooser.h"

namespace platform {

inline QString QtNameFilter(const FileFilter& filter) {
    QStringList patterns;
    for (const std::string& pattern : CaseVariants(filter.patterns)) {
        patterns << QString::fromStdString(pattern);
    }
    return QString::fromStdString(filter.label) + " (" + patterns.join(' ') + ")";
}

inline std::optional<std::string> QtChooseFile(const OpenFileRequest& request,
                                               QFileDialog::FileMode fileMode,
                                               QFileDialog::AcceptMode acceptMode) {
    QFileDialog dialog(nullptr, QString::fromStdString(request.title),
                       QString::fromStdString(request.startFolder));
    dialog.setFileMode(fileMode);
    dialog.setAcceptMode(acceptMode);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList filters;
    for (const FileFilter& filter : request.filters) {
        filters << QtNameFilter(filter);
    }
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first().toStdString();
}

inline std::optional<std::string> QtChooseOpenFile(const OpenFileRequest& request) {
    return QtChooseFile(request, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

inline std::optional<std::string> QtChooseSaveFile(const OpenFileRequest& request) {
    return QtChooseFile(request, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

inline void InstallQtFileChooser() {
    SetOpenFileChooser(&QtChooseOpenFile);
    SetSaveFileChooser(&QtChooseSaveFile);
}

}  // namespace platform
