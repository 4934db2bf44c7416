#pragma once
// The open-file dialog as a service: the engine asks through ChooseOpenFile,
// and the program with a user interface installs the dialog that answers
// (QtFileChooser.h). Without one installed nothing is chosen, so engine code
// and its tests never need a display.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
    std::string label;                  // shown as it stands: "Texture Files (*.BMP;...)"
    std::vector<std::string> patterns;  // "*.bmp": matched without regard to case
};

struct OpenFileRequest {
    std::string title;
    std::vector<FileFilter> filters;
    std::string startFolder;  // empty: the dialog's own choice
};

using OpenFileChooser = std::function<std::optional<std::string>(const OpenFileRequest& request)>;

// The chosen full path, or nothing when cancelled or when no chooser is installed.
std::optional<std::string> ChooseOpenFile(const OpenFileRequest& request);

// Installs a chooser and returns the previous one; an empty one removes it.
OpenFileChooser SetOpenFileChooser(OpenFileChooser chooser);

// The save-file dialog, served the same way: the path to write (the file
// need not exist yet), or nothing when cancelled or when none is installed.
using SaveFileChooser = std::function<std::optional<std::string>(const OpenFileRequest& request)>;
std::optional<std::string> ChooseSaveFile(const OpenFileRequest& request);
SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser);

// Each pattern in lower and upper case ("*.bmp" → "*.bmp *.BMP"), for
// dialogs that match names case-sensitively.
std::vector<std::string> CaseVariants(const std::vector<std::string>& patterns);

}  // namespace platform
