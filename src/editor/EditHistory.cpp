/*
 * Keeps undo and redo steps for one scene at a time as compressed scene-store images, and gives
 * every state of that scene a number so Changed compares the current number with the one saved.
 * Take captures an image with the name, file, selection and camera. Commit and Checkpoint push it
 * onto the undo deque, drop the redo list and give the scene a fresh number. Undo and Redo swap a
 * stored image with a freshly taken one and restore its number. Adopt moves the history to another
 * scene and remembers whether the one left was unsaved.
 */
#include "editor/EditHistory.h"

#include <utility>

#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "store/KeyedChunkStore.h"

namespace editor {

EditHistory::EditHistory(size_t memoryLimit) : m_memoryLimit(memoryLimit) {}

EditHistory::Snapshot EditHistory::Take(scene::Scene& scene, std::string name) const {
    Snapshot snapshot;
    snapshot.scene = &scene;
    snapshot.name = std::move(name);
    // The texture library keeps every texture while the program runs, so
    // the ids the materials name stay valid: the texture list would only
    // load them again.
    const store::KeyedChunkStore full = scene::BuildSceneStore(scene);
    store::KeyedChunkStore kept;
    for (const store::KeyedChunkStore::Entry& entry : full.Entries()) {
        if (entry.key != scene::SceneFileKey::kTextureList) {
            kept.Set(entry.key, entry.blob);
        }
    }
    snapshot.image = kept.SerializeCompressed();
    snapshot.sceneName = scene.Name();
    snapshot.filePath = scene.FilePath();
    snapshot.selectionKind = scene.CurrentSelection().kind;
    snapshot.selectionSlot = scene.CurrentSelection().slot;
    snapshot.currentCamera = scene.CurrentCameraIndex();
    // A snapshot of a scene the history does not track carries state 0; Commit overwrites it after
    // Adopt.
    snapshot.state = &scene == m_scene ? m_state : 0;
    return snapshot;
}

void EditHistory::Adopt(scene::Scene& scene) {
    if (&scene == m_scene) {
        return;
    }
    // The left scene's unsaved status survives only in m_changedElsewhere, since Clear and the new
    // m_state drop its numbers.
    if (m_scene != nullptr && m_state != m_savedState) {
        m_changedElsewhere.insert(m_scene);
    }
    Clear();
    m_scene = &scene;
    m_state = m_nextState++;
    // A scene changed before it was left gets saved state 0, which no live state equals, so it
    // still counts as changed; otherwise its fresh state counts as saved.
    m_savedState = m_changedElsewhere.erase(&scene) != 0 ? 0 : m_state;
}

void EditHistory::Commit(Snapshot snapshot) {
    if (snapshot.scene == nullptr) {
        return;
    }
    Adopt(*snapshot.scene);
    // The step keeps the number of the state before the edit, and the edit then gets the next
    // number. Undoing back to a saved number makes Changed false again.
    snapshot.state = m_state;
    m_memory += snapshot.image.size();
    m_undo.push_back(std::move(snapshot));
    for (const Snapshot& dropped : m_redo) {
        m_memory -= dropped.image.size();
    }
    m_redo.clear();
    m_state = m_nextState++;
    Trim();
}

void EditHistory::Checkpoint(scene::Scene& scene, std::string name, uintptr_t coalesce) {
    // Joining needs the same non-zero key, the same scene and an existing step. Undo, Redo and
    // Clear reset the key to 0, so the next edit after them makes its own step.
    if (coalesce != 0 && coalesce == m_coalesce && &scene == m_scene && !m_undo.empty()) {
        // The gesture goes on: a new state, but no new step.
        m_state = m_nextState++;
        return;
    }
    Commit(Take(scene, std::move(name)));
    m_coalesce = coalesce;
}

void EditHistory::Trim() {
    // The newest step always stays, however large.
    while (m_memory > m_memoryLimit && m_undo.size() > 1) {
        m_memory -= m_undo.front().image.size();
        m_undo.pop_front();
    }
}

bool EditHistory::CanUndo(const scene::Scene* scene) const {
    return scene != nullptr && scene == m_scene && !m_undo.empty();
}

bool EditHistory::CanRedo(const scene::Scene* scene) const {
    return scene != nullptr && scene == m_scene && !m_redo.empty();
}

std::string EditHistory::UndoName(const scene::Scene* scene) const {
    return CanUndo(scene) ? m_undo.back().name : std::string();
}

std::string EditHistory::RedoName(const scene::Scene* scene) const {
    return CanRedo(scene) ? m_redo.back().name : std::string();
}

void EditHistory::Apply(scene::Scene& scene, const Snapshot& snapshot) {
    store::KeyedChunkStore store;
    store.LoadCompressed(snapshot.image);
    scene::ApplySceneStore(scene, store);
    scene.SetName(snapshot.sceneName);
    scene.SetFilePath(snapshot.filePath);
    if (scene.CameraAt(snapshot.currentCamera) != nullptr) {
        scene.SetCurrentCameraIndex(snapshot.currentCamera);
    }
    scene.Select(snapshot.selectionKind, snapshot.selectionSlot);
    if (scene.CurrentSelection().item == nullptr) {
        scene.ClearSelection();
    }
    scene::SceneNotifications& views = scene::Notifications();
    views.RefreshTree(scene);
    views.RefreshTimeline(scene);
    views.RefreshMaterialEditor(scene);
    views.ShowSelection(scene);
}

bool EditHistory::Undo(scene::Scene& scene) {
    if (!CanUndo(&scene)) {
        return false;
    }
    Snapshot previous = std::move(m_undo.back());
    m_undo.pop_back();
    m_memory -= previous.image.size();
    // The present state is taken before Apply overwrites it, and it keeps the step's name so redo
    // shows the same name.
    Snapshot present = Take(scene, previous.name);
    Apply(scene, previous);
    m_state = previous.state;
    m_memory += present.image.size();
    m_redo.push_back(std::move(present));
    m_coalesce = 0;
    return true;
}

bool EditHistory::Redo(scene::Scene& scene) {
    if (!CanRedo(&scene)) {
        return false;
    }
    Snapshot next = std::move(m_redo.back());
    m_redo.pop_back();
    m_memory -= next.image.size();
    Snapshot present = Take(scene, next.name);
    Apply(scene, next);
    m_state = next.state;
    m_memory += present.image.size();
    m_undo.push_back(std::move(present));
    m_coalesce = 0;
    // Only Commit and Redo trim, and trimming drops only the oldest undo steps, never redo steps.
    Trim();
    return true;
}

void EditHistory::Clear() {
    m_undo.clear();
    m_redo.clear();
    m_memory = 0;
    m_coalesce = 0;
}

void EditHistory::MarkSaved(const scene::Scene& scene) {
    if (&scene == m_scene) {
        m_savedState = m_state;
    } else {
        m_changedElsewhere.erase(&scene);
    }
}

void EditHistory::ForgetChanges() {
    m_changedElsewhere.clear();
    m_savedState = m_state;
}

void EditHistory::Forget(const scene::Scene* scene) {
    m_changedElsewhere.erase(scene);
    if (scene == m_scene) {
        Clear();
        m_scene = nullptr;
        // With no scene tracked, the saved and current numbers match, so nothing reads as changed.
        m_savedState = m_state;
    }
}

bool EditHistory::Changed(const scene::Scene& scene) const {
    if (&scene == m_scene) {
        return m_state != m_savedState;
    }
    return m_changedElsewhere.count(&scene) != 0;
}

}  // namespace editor
