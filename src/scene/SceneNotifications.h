#pragma once
// What the scene model tells the editor: views to refresh, tree items to
// select or remove. The editor installs its own listener; by default nobody
// listens. Kinds and slots are those of Scene's selection.

#include <cstdint>

namespace scene {

class Scene;

class SceneNotifications {
public:
    virtual ~SceneNotifications() = default;

    virtual void RefreshTree(Scene& scene) = 0;
    virtual void RefreshTimeline(Scene& scene) = 0;
    virtual void RefreshMaterialEditor(Scene& scene) = 0;
    // The material list view and the texture list view start again.
    virtual void ResetMaterialList() = 0;
    virtual void ResetTextureList() = 0;
    // An item of kind 1 (object), 2 (camera) or 4 (light) in slot left the scene.
    virtual void RemoveTreeItem(Scene& scene, int32_t kind, int32_t slot) = 0;
    // Picking chose the item: select it in the tree and show its properties.
    virtual void SelectTreeItem(Scene& scene, int32_t kind, int32_t slot) = 0;
    // Show the current selection in the property window.
    virtual void ShowSelection(Scene& scene) = 0;
};

class NullSceneNotifications final : public SceneNotifications {
public:
    void RefreshTree(Scene&) override {}
    void RefreshTimeline(Scene&) override {}
    void RefreshMaterialEditor(Scene&) override {}
    void ResetMaterialList() override {}
    void ResetTextureList() override {}
    void RemoveTreeItem(Scene&, int32_t, int32_t) override {}
    void SelectTreeItem(Scene&, int32_t, int32_t) override {}
    void ShowSelection(Scene&) override {}
};

}  // namespace scene
