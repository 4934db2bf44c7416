#include "store/ResourceSearch.h"

#include <filesystem>
#include <vector>

#include "platform/Files.h"

namespace store {
namespace {

// Found files are named by absolute path: the name is stored in texture lists
// and collected for built screensavers, and must not depend on the working
// folder of the moment (loading a mesh changes it to the mesh's folder).
std::string Absolute(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The path itself, or the file it names as Windows would find it: either
// separator, folders and name regardless of case ("sub\\Base.JPG").
std::optional<std::string> Existing(const std::string& path) {
    if (platform::FileExists(path)) {
        return Absolute(path);
    }
    if (auto found = platform::FindPathNoCase(path)) {
        return Absolute(*found);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindResourceFile(std::string_view wanted) {
    return FindResourceFile(wanted, platform::GetRuntime().search);
}

std::optional<std::string> FindResourceFile(std::string_view wanted,
                                            const platform::SearchLocations& locations) {
    if (wanted.size() <= 3) {
        return std::nullopt;
    }
    std::string path(wanted);
    // Stored paths may be Windows paths: the file name is split on both separators.
    std::string name = platform::FileNameOfPath(path);
    if (auto found = Existing(path)) {
        return found;
    }
    if (!locations.tempFolder.empty()) {
        if (auto found = Existing(platform::JoinPath(locations.tempFolder, name))) {
            return found;
        }
    }

    std::vector<std::string> candidates;
    for (const std::string* folder :
         {&locations.lastSceneFolder, &locations.projectFolder, &locations.currentSceneFolder,
          &locations.resourceIncludeFolder, &locations.programFolder}) {
        if (!folder->empty()) {
            candidates.push_back(platform::JoinPath(*folder, name));
        }
    }
    if (!locations.programFolder.empty()) {
        for (const std::string& sub : locations.subfolders) {
            candidates.push_back(
                platform::JoinPath(platform::JoinPath(locations.programFolder, sub), name));
        }
    }
    for (const std::string& candidate : candidates) {
        if (auto found = Existing(candidate)) {
            return found;
        }
        if (!locations.resourceIncludeFolder.empty()) {
            if (auto found = Existing(platform::JoinPath(locations.resourceIncludeFolder, name))) {
                return found;
            }
        }
        for (const char* extension : {".jpg", ".dds", ".png", ".bmp", ".tga"}) {
            if (auto found = Existing(platform::ReplaceExtension(candidate, extension))) {
                return found;
            }
        }
    }
    return std::nullopt;
}

}  // namespace store
