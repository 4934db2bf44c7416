#pragma once
// The editor's preferences in the profile: the grid and bounding-box
// settings of the editor aids (section "Ed", read by the render shell when
// it makes its device resources) and the 20 search directories (section
// "Dirs", values "0" to "19"). Both are written back when the program ends.
//
// Stored form: "UseGrid", "GridCount" and "Box" as they are; "GridSize" and
// "GridDist" truncated to integers; "GridColorR", "G", "B" as bytes (a
// channel of 1 or more is 255, of 0 or less 0, otherwise truncate(channel x
// 255 + 0.5)); all 20 directory slots, an empty slot as "".

#include <array>
#include <string>

namespace scene {
struct EditorSettings;
}

namespace editor {

void SaveEditorPreferences(const scene::EditorSettings& settings);

class SearchDirectories {
public:
    static constexpr int kSlots = 20;

    // Slot 0 "Textures", slot 1 "Objects", the others empty.
    SearchDirectories();

    // Each non-empty profile value replaces its slot.
    void Read();
    void Write() const;

    const std::string& Slot(int index) const { return m_slots[static_cast<size_t>(index)]; }
    // Puts the folder into the first empty slot; false (nothing changes)
    // when all slots are taken.
    bool Add(const std::string& folder);
    void Remove(int index);

    // The resource search takes the program's subfolders from these slots:
    // every non-empty one, in slot order, each once.
    void ApplyToResourceSearch() const;

private:
    std::array<std::string, kSlots> m_slots;
};

}  // namespace editor
