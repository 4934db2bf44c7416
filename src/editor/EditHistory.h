#pragma once
// Undo and redo for the scene being edited, and what changed since the last
// save.
//
// Before an edit the scene's state is kept as the in-memory image the scene
// files build (BuildSceneStore, compressed), with the selection, the
// current camera, the scene's name and file. Undo puts the state before the
// last edit back (ApplySceneStore, meshes found again by their paths) and
// keeps the present one for redo. Edits that continue one gesture (a drag,
// a held key, typing in one field) share a coalescing key and make one step.
// The history is bounded by the memory its images take; the oldest steps go
// first. It belongs to one scene: an edit of another scene starts a new one.
//
// Changes: each scene counts as changed from its first edit until it is
// saved, or until undo and redo bring back the state it was saved in.

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace scene {
class Scene;
}

namespace editor {

class EditHistory {
public:
    static constexpr size_t kDefaultMemoryLimit = 32u << 20;

    explicit EditHistory(size_t memoryLimit = kDefaultMemoryLimit);

    // The state of a scene before an edit, taken but not yet recorded (an
    // edit that turns out to change nothing is simply dropped).
    struct Snapshot {
        scene::Scene* scene = nullptr;
        std::string name;
        std::vector<uint8_t> image;  // compressed store image
        std::string sceneName;
        std::string filePath;
        int32_t selectionKind = 0;
        int32_t selectionSlot = -1;
        int32_t currentCamera = 0;
        uint64_t state = 0;
    };
    Snapshot Take(scene::Scene& scene, std::string name) const;
    // Records a taken state as the step before the edit just made.
    void Commit(Snapshot snapshot);

    // Take and Commit at once, before an edit. With a non-zero coalescing key
    // equal to the previous checkpoint's, and nothing undone or redone in
    // between, no new step is made: the edit joins the previous one.
    void Checkpoint(scene::Scene& scene, std::string name, uintptr_t coalesce = 0);
    // The next checkpoint starts a new step whatever its key.
    void EndCoalescing() { m_coalesce = 0; }

    bool CanUndo(const scene::Scene* scene) const;
    bool CanRedo(const scene::Scene* scene) const;
    // The name of the step undo (redo) would take back ("" for none).
    std::string UndoName(const scene::Scene* scene) const;
    std::string RedoName(const scene::Scene* scene) const;
    // False when there is nothing to undo (redo) for this scene.
    bool Undo(scene::Scene& scene);
    bool Redo(scene::Scene& scene);

    // Forgets every step (a scene replaced by New, Open, or a new project).
    void Clear();
    // The scene's state is now the one in its file.
    void MarkSaved(const scene::Scene& scene);
    // Forgets changes of every scene (a project opened or started anew).
    void ForgetChanges();
    // A scene that leaves the project: its steps and changes go with it.
    void Forget(const scene::Scene* scene);
    bool Changed(const scene::Scene& scene) const;

    size_t MemoryUsed() const { return m_memory; }
    size_t UndoCount() const { return m_undo.size(); }

private:
    void Adopt(scene::Scene& scene);
    static void Apply(scene::Scene& scene, const Snapshot& snapshot);
    void Trim();

    size_t m_memoryLimit;
    scene::Scene* m_scene = nullptr;  // the scene the steps belong to. Not owned.
    std::deque<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    size_t m_memory = 0;
    uintptr_t m_coalesce = 0;
    // Every state of the history's scene has its own number; the scene is
    // unchanged while its number is the one it was saved in.
    uint64_t m_state = 1;
    uint64_t m_nextState = 2;
    uint64_t m_savedState = 1;
    // Other scenes edited since they were saved (for the question at close).
    std::set<const scene::Scene*> m_changedElsewhere;
};

}  // namespace editor
