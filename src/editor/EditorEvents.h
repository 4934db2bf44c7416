#pragma once
// What the scene model tells the editor, as Qt signals: the windows of the
// editor (scene tree, property pages, timeline, material editor) connect to
// the ones they show. The main frame installs it as the scene model's
// listener for as long as it lives.

#include <QObject>
#include <cstdint>

#include "scene/SceneNotifications.h"

namespace fx {
class TexturePass;
}

namespace editor {

class EditorEvents : public QObject, public scene::SceneNotifications {
    Q_OBJECT

public:
    using QObject::QObject;

    void RefreshTree(scene::Scene& scene) override { emit treeRefreshed(&scene); }
    void RefreshTimeline(scene::Scene& scene) override { emit timelineRefreshed(&scene); }
    void RefreshMaterialEditor(scene::Scene& scene) override { emit materialsRefreshed(&scene); }
    void ResetMaterialList() override { emit materialListReset(); }
    void ResetTextureList() override { emit textureListReset(); }
    void RemoveTreeItem(scene::Scene& scene, int32_t kind, int32_t slot) override {
        emit treeItemRemoved(&scene, kind, slot);
    }
    void SelectTreeItem(scene::Scene& scene, int32_t kind, int32_t slot) override {
        emit treeItemSelected(&scene, kind, slot);
    }
    void ShowSelection(scene::Scene& scene) override { emit selectionShown(&scene); }

signals:
    void treeRefreshed(scene::Scene* scene);
    void timelineRefreshed(scene::Scene* scene);
    void materialsRefreshed(scene::Scene* scene);
    void materialListReset();
    void textureListReset();
    void treeItemRemoved(scene::Scene* scene, int kind, int slot);
    void treeItemSelected(scene::Scene* scene, int kind, int slot);
    void selectionShown(scene::Scene* scene);
    // The scene was put back by undo or redo: views holding items of it
    // bind again.
    void sceneRestored(scene::Scene* scene);
    // The timeline's key selection is void (the selected item is deleted).
    void keySelectionCleared();
    // The material editor shows a pass: a texture pass whose colour tracks
    // the timeline shows, or null (another kind, or none): the timeline
    // clears its tracks. The pass lives until the next materialListReset or
    // materialsRefreshed.
    void materialPassShown(scene::Scene* scene, fx::TexturePass* pass);
    // A texture id to show in the texture viewer.
    void textureShown(int id);
};

}  // namespace editor
