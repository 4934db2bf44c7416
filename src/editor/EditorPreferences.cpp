/*
 * Writes the grid and bounding-box settings to profile section "Ed", and keeps the 20
 * search-directory slots. These are read from and written to section "Dirs" under keys "0" to
 * "19", and their non-empty entries are handed to the runtime's resource search.
 */
#include "editor/EditorPreferences.h"

#include <algorithm>
#include <vector>

#include "platform/Colour.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "scene/EditorAids.h"

namespace editor {

namespace {

constexpr const char* kEd = "Ed";
constexpr const char* kDirs = "Dirs";

}  // namespace

void SaveEditorPreferences(const scene::EditorSettings& settings) {
    platform::WriteProfileInt(kEd, "UseGrid", settings.useGrid ? 1 : 0);
    platform::WriteProfileInt(kEd, "GridSize", static_cast<int>(settings.gridSize));
    platform::WriteProfileInt(kEd, "GridCount", settings.gridCount);
    platform::WriteProfileInt(kEd, "GridDist", static_cast<int>(settings.gridDistance));
    platform::WriteProfileInt(kEd, "GridColorR", platform::PackChannel(settings.gridColour.r));
    platform::WriteProfileInt(kEd, "GridColorG", platform::PackChannel(settings.gridColour.g));
    platform::WriteProfileInt(kEd, "GridColorB", platform::PackChannel(settings.gridColour.b));
    // Only the low 16 bits of the display flags are stored, so higher bits do not survive a save
    // and load.
    platform::WriteProfileInt(kEd, "Box", settings.displayFlags & 0xffff);
}

SearchDirectories::SearchDirectories() {
    m_slots[0] = "Textures";
    m_slots[1] = "Objects";
}

void SearchDirectories::Read() {
    for (int i = 0; i < kSlots; ++i) {
        // An empty or missing value keeps the constructor's slot. A cleared slot 0 is written as
        // "" and therefore reads back as "Textures".
        std::string folder = platform::GetProfileString(kDirs, std::to_string(i), "");
        if (!folder.empty()) {
            m_slots[static_cast<size_t>(i)] = std::move(folder);
        }
    }
}

void SearchDirectories::Write() const {
    for (int i = 0; i < kSlots; ++i) {
        platform::WriteProfileString(kDirs, std::to_string(i), m_slots[static_cast<size_t>(i)]);
    }
}

bool SearchDirectories::Add(const std::string& folder) {
    // The first empty slot is found before the folder is checked. A folder already held in another
    // slot is still added.
    auto empty = std::find(m_slots.begin(), m_slots.end(), std::string());
    if (empty == m_slots.end() || folder.empty()) {
        return false;
    }
    *empty = folder;
    return true;
}

void SearchDirectories::Remove(int index) {
    // Indexes outside 0 to 19 are ignored.
    if (index >= 0 && index < kSlots) {
        m_slots[static_cast<size_t>(index)].clear();
    }
}

void SearchDirectories::ApplyToResourceSearch() const {
    std::vector<std::string> folders;
    for (const std::string& folder : m_slots) {
        // The first occurrence wins: slots {"Textures", "Objects", "", "Textures"} give
        // {"Textures", "Objects"}.
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    // This replaces the runtime's subfolder list outright rather than adding to it.
    platform::GetRuntime().search.subfolders = std::move(folders);
}

}  // namespace editor
