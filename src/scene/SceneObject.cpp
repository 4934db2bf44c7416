/*
 * SceneObject is one node of a frame hierarchy built from owned first-child and next-sibling
 * links, and each node may carry a mesh, a material binding, an extension and a transform block.
 * LoadFile reads an X file from a running screensaver's packs or through the resource search.
 * LoadFrame then turns its frames into child nodes, its matrices into the parent's transform and
 * its meshes into node meshes. Every walk visits a node before its children and each child list
 * from its head, and NumberNodes assigns ordinals in that order. UpdateWorldMatrices composes
 * local and parent matrices down the tree, and Draw reads the world matrices it leaves behind.
 */
#include "scene/SceneObject.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "fx/DrawContext.h"
#include "fx/MaterialTable.h"
#include "gfx/xfile/XFile.h"
#include "platform/Files.h"
#include "scene/SceneRuntime.h"
#include "store/ResourcePack.h"
#include "store/ResourceSearch.h"

namespace scene {
namespace {

using gfx::HResult;
using gfx::Matrix;
using gfx::Vec3;

// The walk is depth-first and pre-order: a node, then its whole subtree, then its next sibling. It
// recurses only into children and iterates along siblings.
void Walk(SceneObject* node, const std::function<void(SceneObject&)>& fn) {
    for (; node != nullptr; node = node->NextSibling()) {
        fn(*node);
        Walk(node->FirstChild(), fn);
    }
}

// The object a child entry stands for when loading frames: owned children,
// and references to anything but a frame (a frame reference could close a
// loop).
const gfx::XDataObject* LoadableChild(const gfx::XChild& child) {
    // An owned child is always loadable; a reference to a frame is skipped, so each frame is
    // loaded only where it is defined.
    if (child.object != nullptr) {
        return child.object.get();
    }
    if (child.reference != nullptr && !child.reference->Is("Frame")) {
        return child.reference;
    }
    return nullptr;
}

// The reason is stored only when the caller passed somewhere to put it; the return value is always
// kFail.
HResult Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return gfx::kFail;
}

}  // namespace

SceneObject::SceneObject() = default;

// The extension's device parts are freed before any member is destroyed.
SceneObject::~SceneObject() {
    if (m_extension != nullptr) {
        m_extension->DeleteDeviceParts();
    }
    // Long sibling chains go one by one instead of recursing through them.
    std::unique_ptr<SceneObject> next = std::move(m_nextSibling);
    while (next != nullptr) {
        next = std::move(next->m_nextSibling);
    }
}

// New children go to the head of the list, so siblings end up in the reverse of the order they
// were added. A child's depth is one more than its parent's.
SceneObject& SceneObject::AddChildAtHead(std::unique_ptr<SceneObject> child) {
    child->m_depth = m_depth + 1;
    child->m_nextSibling = std::move(m_firstChild);
    m_firstChild = std::move(child);
    return *m_firstChild;
}

void SceneObject::SetMesh(std::unique_ptr<MeshObject> mesh) {
    m_mesh = std::move(mesh);
    // m_meshBoxSize follows the mesh and is zero when there is none.
    m_meshBoxSize = m_mesh ? m_mesh->Bounds().size : Vec3{};
}

std::unique_ptr<MeshObject> SceneObject::ReleaseMesh() {
    m_meshBoxSize = Vec3{};
    return std::move(m_mesh);
}

void SceneObject::SetExtension(std::unique_ptr<ObjectExtension> extension) {
    if (m_extension != nullptr) {
        m_extension->DeleteDeviceParts();
    }
    m_extension = std::move(extension);
}

// The name and source path are set before anything can fail, so a failed load still carries them.
// Packs are searched by file name only.
HResult SceneObject::LoadFile(const std::string& path, std::string* error) {
    const std::string fileName = platform::FileNameOfPath(path);
    SetName(fileName);
    m_sourcePath = path;

    std::string reason;
    std::unique_ptr<gfx::XDocument> document;
    const store::ResourcePacks* packs = GetSceneRuntime().packs;
    std::optional<std::span<const uint8_t>> packed;
    if (packs != nullptr) {
        packed = packs->Find(fileName);
    }
    if (packed) {
        document = gfx::StandardXFile().LoadFromMemory(*packed, &reason);
    } else {
        const std::optional<std::string> found = store::FindResourceFile(path);
        if (!found) {
            return Fail(error, "file not found");
        }
        document = gfx::StandardXFile().LoadFromFile(*found, &reason);
    }
    if (document == nullptr) {
        return Fail(error, reason);
    }
    // Each top-level object is loaded with this node as its parent. The first failure stops the
    // load and leaves in place the frames already added.
    for (const auto& object : document->Objects()) {
        if (gfx::Failed(LoadFrame(*object, *this, error))) {
            return gfx::kFail;
        }
    }
    return gfx::kOk;
}

HResult SceneObject::LoadFrame(const gfx::XDataObject& data, SceneObject& parent,
                               std::string* error) {
    if (data.Is("Mesh")) {
        return LoadMesh(data, parent, error);
    }
    if (data.Is("FrameTransformMatrix")) {
        gfx::XValueCursor values = data.Values();
        std::array<float, 16> m{};
        for (float& value : m) {
            value = values.Float();
        }
        // A matrix with fewer than 16 values fails the whole file load.
        if (!values.Ok()) {
            return Fail(error, "frame " + parent.Name() + ": the matrix has fewer than 16 values");
        }
        // Rows 3, 2 and 1 of the row-major 4x4 matrix go to the parent's block in that order; row
        // 0 and the fourth column are not used.
        parent.m_block.Assign({m[12], m[13], m[14]}, {m[8], m[9], m[10]}, {m[4], m[5], m[6]});
        return gfx::kOk;
    }
    if (data.Is("Frame")) {
        auto node = std::make_unique<SceneObject>();
        node->SetName(data.Name());
        SceneObject& added = parent.AddChildAtHead(std::move(node));
        for (const gfx::XChild& child : data.Children()) {
            if (const gfx::XDataObject* object = LoadableChild(child)) {
                if (gfx::Failed(LoadFrame(*object, added, error))) {
                    return gfx::kFail;
                }
            }
        }
    }
    // Data types other than Mesh, FrameTransformMatrix and Frame are skipped and count as success.
    return gfx::kOk;
}

HResult SceneObject::LoadMesh(const gfx::XDataObject& data, SceneObject& node, std::string* error) {
    // An unnamed mesh takes MeshObject's default name.
    const std::string name = data.Name().empty() ? MeshObject::kDefaultName : data.Name();
    auto mesh = std::make_unique<MeshObject>(name);
    if (gfx::Failed(mesh->LoadFromFileData(data, error))) {
        return gfx::kFail;
    }
    if (node.m_mesh == nullptr) {
        node.SetMesh(std::move(mesh));
        return gfx::kOk;
    }
    // A node draws one mesh. Files from other tools put several meshes in one
    // frame (sky boxes, doors): each further mesh gets a child node of its
    // own, named after the mesh and placed where its frame is.
    auto child = std::make_unique<SceneObject>();
    child->SetName(name);
    node.AddChildAtHead(std::move(child)).SetMesh(std::move(mesh));
    return gfx::kOk;
}

void SceneObject::ForEachNode(const std::function<void(SceneObject&)>& fn) {
    fn(*this);
    Walk(m_firstChild.get(), fn);
}

void SceneObject::ForEachMeshNode(const std::function<void(SceneObject&)>& fn) {
    ForEachNode([&fn](SceneObject& node) {
        if (node.m_mesh != nullptr) {
            fn(node);
        }
    });
}

// Node ordinals start at 0, and mesh ordinals start at 1, with 0 meaning the node has no mesh. For
// example, a root without a mesh followed by a node with a mesh and a node without one gives node
// ordinals 0, 1 and 2 and mesh ordinals 0, 1 and 0.
void SceneObject::NumberNodes() {
    int32_t node = 0;
    int32_t mesh = 0;
    ForEachNode([&](SceneObject& n) {
        n.m_nodeOrdinal = node++;
        if (n.m_mesh != nullptr) {
            n.m_meshOrdinal = ++mesh;
            n.m_mesh->SetOrdinal(mesh);
        } else {
            n.m_meshOrdinal = 0;
        }
    });
}

// The merged box is the union of every mesh node's box. For example, boxes (0,0,0)-(2,2,2) and
// (1,-1,1)-(4,1,3) give a minimum of (0,-1,0), a maximum of (4,2,3), a centre of (2,0.5,1.5) and a
// size of (4,3,3). The radius is the largest single mesh radius. With no mesh the stored bounds
// are unchanged and the old size is returned.
Vec3 SceneObject::ComputeBounds() {
    bool any = false;
    Vec3 minimum;
    Vec3 maximum;
    float radius = 0.0f;
    ForEachMeshNode([&](SceneObject& node) {
        const MeshBox& box = node.m_mesh->Bounds();
        if (!any) {
            minimum = box.minimum;
            maximum = box.maximum;
            any = true;
        } else {
            minimum = gfx::Minimize(minimum, box.minimum);
            maximum = gfx::Maximize(maximum, box.maximum);
        }
        radius = std::max(radius, box.radius);
    });
    if (any) {
        m_boundsMinimum = minimum;
        m_boundsMaximum = maximum;
        m_boundsCentre = (minimum + maximum) * 0.5f;
        m_boundsSize = maximum - minimum;
        m_boundsRadius = radius;
    }
    return m_boundsSize;
}

void SceneObject::UpdateWorldMatrices(const Matrix& parentWorld, const EvalContext& ctx,
                                      bool animate, const Matrix* cameraWorld, float viewOffset) {
    // The loop runs along this node's following siblings as well, which is how each child list is
    // covered by a single call on its first child.
    for (SceneObject* node = this; node != nullptr; node = node->NextSibling()) {
        if (animate) {
            node->m_block.Evaluate(ctx);
        }
        Matrix matrix = node->m_block.LocalMatrix();
        // x is shifted by the translation's |z| times viewOffset, so nodes farther along z move
        // farther sideways; a z of -10 with an offset of 0.03 adds 0.3 to x.
        matrix.m[3][0] += std::fabs(matrix.m[3][2]) * viewOffset;
        node->m_matrix = matrix;
        // A node that is not in parent space is placed relative to the camera's world matrix when
        // one is given, and relative to its parent otherwise.
        const Matrix& parent =
            node->m_block.SpaceMode() == TransformBlock::kParentSpace || cameraWorld == nullptr
                ? parentWorld
                : *cameraWorld;
        node->m_block.SetWorldMatrix(matrix * parent);
        if (node->m_firstChild != nullptr) {
            node->m_firstChild->UpdateWorldMatrices(node->m_block.WorldMatrix(), ctx, animate,
                                                    cameraWorld, viewOffset);
        }
    }
}

void SceneObject::RestoreDeviceObjects(gfx::Device& device) {
    ForEachNode([&device](SceneObject& node) {
        if (node.m_extension != nullptr) {
            node.m_extension->RestoreDeviceParts();
        }
        if (node.m_mesh != nullptr) {
            node.m_mesh->RestoreDeviceObjects(device);
        }
    });
}

void SceneObject::InvalidateDeviceObjects() {
    ForEachNode([](SceneObject& node) {
        if (node.m_extension != nullptr) {
            node.m_extension->InvalidateDeviceParts();
        }
        if (node.m_mesh != nullptr) {
            node.m_mesh->InvalidateDeviceObjects();
        }
    });
}

MaterialBinding& SceneObject::MakeBinding() {
    if (m_binding == nullptr) {
        m_binding = std::make_unique<MaterialBinding>();
    }
    return *m_binding;
}

void SceneObject::Draw(const fx::DrawContext& context, const fx::MaterialTable* materials,
                       float t) {
    // Without a device nothing is drawn, and world matrices are neither set nor copied.
    if (context.device == nullptr) {
        return;
    }
    gfx::Device& device = *context.device;
    ForEachNode([&](SceneObject& node) {
        device.SetTransform(gfx::TransformState::World, node.WorldMatrix());
        if (node.m_mesh != nullptr) {
            // Both world copies of the mesh take the node's current world matrix.
            node.m_mesh->WorldCopy(0) = node.WorldMatrix();
            node.m_mesh->WorldCopy(1) = node.WorldMatrix();
        }
        if (node.m_extension != nullptr) {
            // The extension renders before the mesh check, so it also renders on nodes that have
            // no mesh.
            node.m_extension->Render(0, 0, 1, 1);
        }
        if (node.m_mesh == nullptr) {
            return;
        }
        const MaterialBinding* binding = node.m_binding.get();
        bool ownColours = false;
        // When own colours are in use, their evaluated material is set on the device, and the
        // mesh's own materials are then left off in the fallback render.
        if (binding != nullptr && binding->ownColours != nullptr && binding->ownColours->use != 0) {
            binding->ownColours->Evaluate(t, context.keysPerSecond);
            device.SetMaterial(binding->ownColours->deviceMaterial);
            ownColours = true;
        }
        const fx::Material* material = nullptr;
        if (binding != nullptr && binding->use != 0 && materials != nullptr) {
            material = materials->At(binding->materialNumber);
        }
        if (material != nullptr) {
            node.m_mesh->RenderMaterial(*material, binding, t, context);
        } else {
            // This is the fallback when no bound material exists: the mesh draws with its own
            // textures, and with its own materials unless own colours replaced them.
            node.m_mesh->Render(device, {.materials = !ownColours, .textures = true});
        }
    });
}

void SceneObject::DrawPlain(gfx::Device& device) {
    // With no material table and time 0, each mesh draws with its own textures and with its own
    // materials, unless a binding's own colours replace them.
    fx::DrawContext context;
    context.device = &device;
    Draw(context, nullptr, 0.0f);
}

}  // namespace scene
