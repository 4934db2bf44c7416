#pragma once
// The frame hierarchy of one fish: loaded from the species' .x file, its
// named bones and parts found by exact name, its nodes flattened once so the
// per-frame matrix update is a single pass, and the animation matrices the
// motion writes attached to the bone frames.
//
// Node matrices: world = animation x local x parent world, where local is
// the node's own frame matrix (from the file) and the animation matrix is
// the one attached to the node (none: identity). So an animation matrix
// turns a bone about the origin of its own frame.
//
// Drawing order of the parts (so that half-transparent fins blend against
// the body): the fins of the far side, the middle fins, the fins of the near
// side, then the body and the eyes. A mesh node belongs to the part of its
// nearest named ancestor (itself included):
//   right fins   "_pr", "_pbr"           left fins  "_pl", "_pbl"
//   middle fins  "p1_top", "p1_mid", "p1_bot", "p2", "p2_2", "p2_3",
//                "p3_1" .. "p3_3", "p4_1" .. "p4_3"
//   body         everything else ("_body", "b1" .. "b5", the eyes, the mouth)

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/device/Device.h"
#include "gfx/math/Matrix.h"
#include "scene/SceneObject.h"

namespace aquarium {

enum class FishPart : uint8_t { Body = 0, Middle = 1, Right = 2, Left = 3 };

class FishModel {
public:
    FishModel();
    ~FishModel();
    FishModel(const FishModel&) = delete;
    FishModel& operator=(const FishModel&) = delete;

    // Loads a .x file as a scene object does (the packs of a running
    // screensaver first, else the resource search). kFail with a reason in
    // *error when the file is missing or unreadable; the model stays empty.
    gfx::HResult Load(const std::string& path, std::string* error = nullptr);
    // A hierarchy built in code.
    void SetRoot(std::unique_ptr<scene::SceneObject> root);
    scene::SceneObject* Root() const { return m_root.get(); }
    bool Empty() const { return m_root == nullptr; }

    // The first node named exactly name, searching depth first (the node's
    // own name, then its child subtree, then its later siblings); null when
    // there is none.
    scene::SceneObject* Find(std::string_view name) const;

    // Flattens the tree, takes every node's local matrix from its frame and
    // sorts the mesh nodes into parts; detaches every animation matrix.
    // Called once before Attach and UpdateMatrices.
    void Build();
    bool Built() const { return !m_nodes.empty(); }

    // Makes matrix (not owned; it must outlive the model or be detached)
    // the animation matrix of node, or of each child of node. A null node
    // is skipped, so missing names leave their bones unanimated.
    void Attach(const scene::SceneObject* node, const gfx::Matrix* matrix);
    void AttachChildren(const scene::SceneObject* node, const gfx::Matrix* matrix);
    // The animation matrix attached to node, or null.
    const gfx::Matrix* Attached(const scene::SceneObject* node) const;

    // Places every node below world (the fish's world matrix); each node's
    // world matrix is kept in its transform block.
    void UpdateMatrices(const gfx::Matrix& world);

    // Draws the parts in order, with the far side given, each mesh node with
    // its world matrix, without the mesh's own materials and textures (the
    // caller sets the material and the texture). Meshes without a device copy
    // get one on this device first.
    void Draw(gfx::Device& device, FishPart farSide);
    // Draws every mesh node in tree order with its world matrix, setting the
    // meshes' own materials and textures as asked (the decorations draw so).
    void DrawAll(gfx::Device& device, bool materials, bool textures);

    void RestoreDeviceObjects(gfx::Device& device);
    void InvalidateDeviceObjects();

    // The part a node's meshes are drawn with (Body for unknown nodes).
    FishPart PartOf(const scene::SceneObject* node) const;
    int NodeCount() const { return static_cast<int>(m_nodes.size()); }

private:
    struct Node {
        scene::SceneObject* object = nullptr;  // Not owned.
        int parent = -1;
        gfx::Matrix local = gfx::Matrix::Identity();
        const gfx::Matrix* animation = nullptr;  // Not owned.
        FishPart part = FishPart::Body;
    };

    int IndexOf(const scene::SceneObject* node) const;

    std::unique_ptr<scene::SceneObject> m_root;
    std::vector<Node> m_nodes;
    // Mesh nodes of each part, in tree order.
    std::array<std::vector<int>, 4> m_partNodes;
};

}  // namespace aquarium
