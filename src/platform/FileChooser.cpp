/*
 * Keeps one process-wide open-dialog callback and one save-dialog callback in function-local
 * statics and forwards each request to the installed one, answering nothing when none is set.
 * CaseVariants widens filter patterns for case-sensitive dialogs.
 */
#include "platform/FileChooser.h"

#include <algorithm>
#include <utility>

#include "platform/Files.h"

namespace platform {
namespace {

// A function-local static is built on first call, so installing or asking never depends on static
// initialisation order.
OpenFileChooser& Installed() {
    static OpenFileChooser chooser;
    return chooser;
}

SaveFileChooser& InstalledSave() {
    static SaveFileChooser chooser;
    return chooser;
}

}  // namespace

std::optional<std::string> ChooseOpenFile(const OpenFileRequest& request) {
    const OpenFileChooser& chooser = Installed();
    if (!chooser) {
        return std::nullopt;
    }
    return chooser(request);
}

OpenFileChooser SetOpenFileChooser(OpenFileChooser chooser) {
    // Returns the replaced chooser so the caller can put it back later.
    return std::exchange(Installed(), std::move(chooser));
}

std::optional<std::string> ChooseSaveFile(const OpenFileRequest& request) {
    const SaveFileChooser& chooser = InstalledSave();
    if (!chooser) {
        return std::nullopt;
    }
    return chooser(request);
}

SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser) {
    return std::exchange(InstalledSave(), std::move(chooser));
}

std::vector<std::string> CaseVariants(const std::vector<std::string>& patterns) {
    std::vector<std::string> out;
    // Drops duplicates while keeping first-seen order: "*.bmp" adds "*.bmp" then "*.BMP", while
    // "*.1" adds one entry because both cases match.
    auto add = [&out](std::string pattern) {
        if (std::find(out.begin(), out.end(), pattern) == out.end()) {
            out.push_back(std::move(pattern));
        }
    };
    for (const std::string& pattern : patterns) {
        add(ToLower(pattern));
        add(ToUpper(pattern));
    }
    return out;
}

}  // namespace platform
