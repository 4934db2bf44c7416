/*
 * Loads or adopts a fish's scene tree, flattens it once into a pre-order node list with parent
 * indices, and draws its meshes. Build must run after Load or SetRoot. It records each node's file
 * matrix and its part, which is inherited from the nearest named ancestor, and it groups the mesh
 * nodes by part. Attach then hangs caller-owned animation matrices on flattened nodes,
 * UpdateMatrices composes the world matrices in list order, and Draw or DrawAll submits the
 * meshes. The list holds pointers into the tree owned by m_root, so replacing the root clears the
 * list.
 */
#include "aquarium/FishModel.h"

#include <functional>

#include "scene/MeshObject.h"
#include "scene/TransformBlock.h"

namespace aquarium {
namespace {

using gfx::Matrix;

// Returns the first match in depth-first pre-order over node, its subtree, then its later siblings
// and their subtrees. It returns null when nothing matches or node is null.
scene::SceneObject* FindFrom(scene::SceneObject* node, std::string_view name) {
    // Siblings are walked in a loop and children recursively, so a long
    // sibling chain costs no stack.
    for (; node != nullptr; node = node->NextSibling()) {
        if (node->Name() == name) {
            return node;
        }
        if (scene::SceneObject* found = FindFrom(node->FirstChild(), name)) {
            return found;
        }
    }
    return nullptr;
}

// Sets *part and returns true only for an exact name from the lists below. With no match, *part
// keeps its value, which is how Build lets a node inherit its parent's part.
bool NamedPart(std::string_view name, FishPart* part) {
    static constexpr std::string_view kMiddle[] = {"p1_top", "p1_mid", "p1_bot", "p2",
                                                   "p2_2",   "p2_3",   "p3_1",   "p3_2",
                                                   "p3_3",   "p4_1",   "p4_2",   "p4_3"};
    if (name == "_pr" || name == "_pbr") {
        *part = FishPart::Right;
        return true;
    }
    if (name == "_pl" || name == "_pbl") {
        *part = FishPart::Left;
        return true;
    }
    if (name == "_body" || name == "l_eye" || name == "r_eye") {
        *part = FishPart::Body;
        return true;
    }
    for (std::string_view middle : kMiddle) {
        if (name == middle) {
            *part = FishPart::Middle;
            return true;
        }
    }
    return false;
}

}  // namespace

FishModel::FishModel() = default;
FishModel::~FishModel() = default;

// The tree is loaded into a fresh object first, so on failure hr is returned and the current root
// and node list stay as they were.
gfx::HResult FishModel::Load(const std::string& path, std::string* error) {
    auto root = std::make_unique<scene::SceneObject>();
    const gfx::HResult hr = root->LoadFile(path, error);
    if (gfx::Failed(hr)) {
        return hr;
    }
    SetRoot(std::move(root));
    return gfx::kOk;
}

// Clears the flattened nodes and part lists because they point into the old tree, so Built() is
// false until Build runs again.
void FishModel::SetRoot(std::unique_ptr<scene::SceneObject> root) {
    m_root = std::move(root);
    m_nodes.clear();
    for (auto& list : m_partNodes) {
        list.clear();
    }
}

scene::SceneObject* FishModel::Find(std::string_view name) const {
    if (m_root == nullptr) {
        return nullptr;
    }
    // The root is checked on its own so that FindFrom, which also walks siblings, starts below it
    // and never searches siblings of the root.
    if (m_root->Name() == name) {
        return m_root.get();
    }
    return FindFrom(m_root->FirstChild(), name);
}

// Starts from empty lists, so calling it again also drops every attached animation matrix.
void FishModel::Build() {
    m_nodes.clear();
    for (auto& list : m_partNodes) {
        list.clear();
    }
    if (m_root == nullptr) {
        return;
    }
    const scene::EvalContext context;
    // Each node is pushed before its children are walked, so a parent's index is always smaller
    // than its child's, and UpdateMatrices relies on that order. Example: root "_body" (0) with
    // child "_pr" (1) whose child mesh "fin" (2) gets parent 1 and part Right by inheritance.
    std::function<void(scene::SceneObject*, int, FishPart)> add =
        [&](scene::SceneObject* node, int parent, FishPart inherited) {
            for (; node != nullptr; node = node->NextSibling()) {
                Node entry;
                entry.object = node;
                entry.parent = parent;
                entry.local = node->Block().Evaluate(context);
                FishPart part = inherited;
                // The result is ignored: an unmatched name leaves part as inherited from the
                // parent.
                NamedPart(node->Name(), &part);
                entry.part = part;
                const int index = static_cast<int>(m_nodes.size());
                m_nodes.push_back(entry);
                // Only nodes with a mesh enter the part lists, so Draw can use Mesh() without a
                // null check.
                if (node->Mesh() != nullptr) {
                    m_partNodes[static_cast<size_t>(part)].push_back(index);
                }
                add(node->FirstChild(), index, part);
            }
        };
    // The root has no siblings of its own to walk.
    Node rootEntry;
    rootEntry.object = m_root.get();
    rootEntry.local = m_root->Block().Evaluate(context);
    // The root's parent stays -1, so UpdateMatrices places it directly under the world matrix
    // passed in. Its part stays Body unless its own name matches.
    NamedPart(m_root->Name(), &rootEntry.part);
    m_nodes.push_back(rootEntry);
    if (m_root->Mesh() != nullptr) {
        m_partNodes[static_cast<size_t>(rootEntry.part)].push_back(0);
    }
    add(m_root->FirstChild(), 0, rootEntry.part);
}

// Linear search over the flattened list. Returns -1 for null or for a node not in the list, for
// example any node before Build.
int FishModel::IndexOf(const scene::SceneObject* node) const {
    if (node == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].object == node) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Nodes not in the flattened list are ignored. Passing a null matrix detaches, and the node falls
// back to its local matrix.
void FishModel::Attach(const scene::SceneObject* node, const Matrix* matrix) {
    const int index = IndexOf(node);
    if (index >= 0) {
        m_nodes[static_cast<size_t>(index)].animation = matrix;
    }
}

// Only direct children get the matrix; grandchildren keep whatever they had.
void FishModel::AttachChildren(const scene::SceneObject* node, const Matrix* matrix) {
    if (node == nullptr) {
        return;
    }
    for (const scene::SceneObject* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        Attach(child, matrix);
    }
}

const Matrix* FishModel::Attached(const scene::SceneObject* node) const {
    const int index = IndexOf(node);
    return index >= 0 ? m_nodes[static_cast<size_t>(index)].animation : nullptr;
}

// Body is returned both for Body nodes and for nodes not in the list.
FishPart FishModel::PartOf(const scene::SceneObject* node) const {
    const int index = IndexOf(node);
    return index >= 0 ? m_nodes[static_cast<size_t>(index)].part : FishPart::Body;
}

void FishModel::UpdateMatrices(const Matrix& world) {
    // Parents come before their children in the flattened list.
    for (Node& node : m_nodes) {
        // Reads the parent's world matrix that this same loop already wrote, since parents precede
        // children. The root, with parent -1, uses world.
        const Matrix& parent = node.parent >= 0
                                   ? m_nodes[static_cast<size_t>(node.parent)].object->WorldMatrix()
                                   : world;
        // The animation multiplies on the left, so it turns the node about its own frame origin
        // before the file matrix and parent apply.
        Matrix local = node.animation != nullptr ? *node.animation * node.local : node.local;
        node.object->Block().SetWorldMatrix(local * parent);
    }
}

void FishModel::Draw(gfx::Device& device, FishPart farSide) {
    // Any far side other than Right makes Right the near side. Example: farSide Left draws Left,
    // Middle, Right, Body; farSide Right draws Right, Middle, Left, Body.
    const FishPart nearSide = farSide == FishPart::Right ? FishPart::Left : FishPart::Right;
    for (FishPart part : {farSide, FishPart::Middle, nearSide, FishPart::Body}) {
        for (int index : m_partNodes[static_cast<size_t>(part)]) {
            scene::SceneObject* node = m_nodes[static_cast<size_t>(index)].object;
            scene::MeshObject* mesh = node->Mesh();
            // A mesh without a device copy is restored on this device the first time it is drawn.
            if (!mesh->HasDeviceMesh()) {
                mesh->RestoreDeviceObjects(device);
            }
            device.SetTransform(gfx::TransformState::World, node->WorldMatrix());
            // The meshes' own materials and textures are off, so whatever the caller set on the
            // device applies to every part.
            mesh->Render(device, {.materials = false, .textures = false});
        }
    }
}

// Visits every flattened node in pre-order, skipping those without a mesh.
void FishModel::DrawAll(gfx::Device& device, bool materials, bool textures) {
    for (const Node& node : m_nodes) {
        scene::MeshObject* mesh = node.object->Mesh();
        if (mesh == nullptr) {
            continue;
        }
        if (!mesh->HasDeviceMesh()) {
            mesh->RestoreDeviceObjects(device);
        }
        device.SetTransform(gfx::TransformState::World, node.object->WorldMatrix());
        mesh->Render(device, {.materials = materials, .textures = textures});
    }
}

// Delegates to the root scene object and does nothing without a root.
void FishModel::RestoreDeviceObjects(gfx::Device& device) {
    if (m_root != nullptr) {
        m_root->RestoreDeviceObjects(device);
    }
}

void FishModel::InvalidateDeviceObjects() {
    if (m_root != nullptr) {
        m_root->InvalidateDeviceObjects();
    }
}

}  // namespace aquarium
