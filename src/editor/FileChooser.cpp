/*
 * Wraps the platform's open and save dialogs. After each accepted choice it remembers that file's
 * folder as the next starting place, and it gives a saved name without an extension the extension
 * of the filter pattern.
 */
#include "editor/FileChooser.h"

#include <filesystem>
#include <optional>

#include "platform/FileChooser.h"
#include "platform/Files.h"

namespace editor {

std::string FileChooser::ChooseFile(const std::string& title, const std::string& filterLabel,
                                    const std::string& pattern, ChooseMode mode,
                                    const std::string& startPath) {
    platform::OpenFileRequest request;
    request.title = title;
    request.filters.push_back({filterLabel, {pattern}});
    // The folder of a given startPath takes precedence over the remembered folder.
    request.startFolder = !startPath.empty() ? platform::FolderOfPath(startPath) : m_lastFolder;
    std::optional<std::string> chosen = mode == ChooseMode::Open
                                            ? platform::ChooseOpenFile(request)
                                            : platform::ChooseSaveFile(request);
    // On cancel or an empty answer, startPath comes back unchanged and the remembered folder is
    // left alone.
    if (!chosen || chosen->empty()) {
        return startPath;
    }
    std::string path = *chosen;
    if (mode == ChooseMode::Save && !std::filesystem::path(path).has_extension()) {
        // With pattern "*.scn", a save to "level" becomes "level.scn". With "*.*", nothing is
        // added.
        const std::string extension = std::filesystem::path(pattern).extension().string();
        if (!extension.empty() && extension != ".*") {
            path += extension;
        }
    }
    m_lastFolder = platform::FolderOfPath(path);
    return path;
}

// An empty path gives 0 without asking the file system.
int FileExists(const std::string& path) {
    return !path.empty() && platform::FileExists(path) ? 1 : 0;
}

}  // namespace editor
