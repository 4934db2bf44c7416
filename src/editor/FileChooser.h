#pragma once
// The file chooser the editor's commands share (ChooseFile) on the platform's
// dialog service: the title and filter of each command, open or save mode,
// and the folder of the last file chosen through it as the starting place.

#include <string>

namespace editor {

enum class ChooseMode { Open = 1, Save = 2 };

class FileChooser {
public:
    // The chosen path, or startPath ("" for none) when the user cancels.
    // The dialog opens in startPath's folder when one is given, otherwise
    // in the folder of the last file chosen here (the dialog's own choice
    // at first). filterLabel is shown as it stands; pattern ("*.X") is
    // matched in either case. A save to a name without an extension gets
    // the pattern's.
    std::string ChooseFile(const std::string& title, const std::string& filterLabel,
                           const std::string& pattern, ChooseMode mode,
                           const std::string& startPath = {});

    const std::string& LastFolder() const { return m_lastFolder; }

private:
    std::string m_lastFolder;
};

// 1 when a path is given and the file system has it, else 0.
int FileExists(const std::string& path);

}  // namespace editor
