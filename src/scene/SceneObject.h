#pragma once
// A node of a frame hierarchy. The root of each placed object sits in a
// scene slot; its children come from the .x file it was loaded from (or are
// built in code). Every node has its own transform block (for child nodes
// the frame matrix of the file), an optional mesh, and owned links to its
// first child and its next sibling. A root may carry an ObjectExtension that
// gives it the behaviour of a special kind.
//
// Loading a file (LoadFile): the root takes the file name and path; each
// top-level data object goes through LoadFrame:
//   Mesh                 the mesh of the node being filled (a second one fails);
//   FrameTransformMatrix rows 3, 2 and 1 become the node's position,
//                        direction and up (scale is dropped: direction and up
//                        are normalised when evaluated);
//   Frame                a new child node, inserted at the head of the child
//                        list (siblings end in reverse file order), filled
//                        from the frame's own children;
//   anything else        skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/device/Device.h"
#include "gfx/math/Matrix.h"
#include "scene/MaterialBinding.h"
#include "scene/MeshObject.h"
#include "scene/ObjectExtension.h"
#include "scene/TransformBlock.h"

namespace gfx {
class XDataObject;
}
namespace fx {
class MaterialTable;
struct DrawContext;
}  // namespace fx

namespace scene {

class SceneObject {
public:
    static constexpr size_t kNameMax = 511;
    static constexpr const char* kDefaultName = "CObj";

    SceneObject();
    // Deletes the subtree: meshes, the extension (after its DeleteDeviceParts)
    // and all children and later siblings.
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Loads a whole .x file into this node: from the packs of a running
    // screensaver when they hold the file name, else from the file the
    // resource search finds. kFail when the file is missing or unreadable,
    // a data object fails, or a node gets a second mesh; error (when given)
    // then says why. Nothing is shown to the user here.
    gfx::HResult LoadFile(const std::string& path, std::string* error = nullptr);
    // Loads the data objects of an already parsed file (see above).
    gfx::HResult LoadFrame(const gfx::XDataObject& data, SceneObject& parent,
                           std::string* error = nullptr);
    gfx::HResult LoadMesh(const gfx::XDataObject& data, SceneObject& node,
                          std::string* error = nullptr);

    // Names.
    const std::string& Name() const { return m_name; }
    void SetName(std::string_view name) { m_name.assign(name.substr(0, kNameMax)); }
    const std::string& SourcePath() const { return m_sourcePath; }
    void SetSourcePath(std::string path) { m_sourcePath = std::move(path); }

    TransformBlock& Block() { return m_block; }
    const TransformBlock& Block() const { return m_block; }
    // The local matrix with the view offset applied (set by UpdateWorldMatrices).
    const gfx::Matrix& NodeMatrix() const { return m_matrix; }
    const gfx::Matrix& WorldMatrix() const { return m_block.WorldMatrix(); }

    // Tree links.
    SceneObject* FirstChild() const { return m_firstChild.get(); }
    SceneObject* NextSibling() const { return m_nextSibling.get(); }
    // Inserts child at the head of the child list; its depth becomes ours + 1.
    SceneObject& AddChildAtHead(std::unique_ptr<SceneObject> child);
    int32_t Depth() const { return m_depth; }
    void SetDepth(int32_t depth) { m_depth = depth; }
    int32_t NodeOrdinal() const { return m_nodeOrdinal; }
    int32_t MeshOrdinal() const { return m_meshOrdinal; }

    MeshObject* Mesh() const { return m_mesh.get(); }
    void SetMesh(std::unique_ptr<MeshObject> mesh);
    // Hands the mesh over to the caller; the node is left without one.
    std::unique_ptr<MeshObject> ReleaseMesh();
    // Extents of the node's mesh box (x, y, z).
    const gfx::Vec3& MeshBoxSize() const { return m_meshBoxSize; }

    ObjectExtension* Extension() const { return m_extension.get(); }
    // Takes the kind object; the previous one goes (after DeleteDeviceParts).
    void SetExtension(std::unique_ptr<ObjectExtension> extension);
    // The kind code of the extension, 0 without one.
    int32_t KindCode() const { return m_extension ? m_extension->Kind() : 0; }

    // Hierarchy bounds (mesh boxes in their own coordinates, see ComputeBounds).
    const gfx::Vec3& BoundsCentre() const { return m_boundsCentre; }
    const gfx::Vec3& BoundsMinimum() const { return m_boundsMinimum; }
    const gfx::Vec3& BoundsMaximum() const { return m_boundsMaximum; }
    const gfx::Vec3& BoundsSize() const { return m_boundsSize; }
    float BoundsRadius() const { return m_boundsRadius; }
    float BoundsScale() const { return m_boundsScale; }
    void SetBoundsScale(float scale) { m_boundsScale = scale; }

    // 0 "Middle" (default), 1 "First", 2 "Last".
    int32_t RenderGroup() const { return m_renderGroup; }
    void SetRenderGroup(int32_t group) { m_renderGroup = group; }
    // The render group belongs to an object's root node: a child frame is
    // drawn in its object's group, so its own value is locked. Scene files
    // store a locked value as 0 and do not apply a stored one.
    bool ValueLocked() const { return m_depth > 0; }
    // Kept with the object and stored; nothing here reads it.
    int32_t Flag() const { return m_flag; }
    void SetFlag(int32_t value) { m_flag = value; }

    // How the node is drawn through the scene's materials, or null.
    MaterialBinding* Binding() const { return m_binding.get(); }
    // The binding, created when absent.
    MaterialBinding& MakeBinding();
    // Set while the node waits in the transparent list.
    bool WaitingTransparent() const { return m_waitingTransparent; }
    void SetWaitingTransparent(bool waiting) { m_waitingTransparent = waiting; }

    // Walks in tree order (node, its children, then its later siblings)
    // over this node's subtree only (not its own later siblings).
    void ForEachNode(const std::function<void(SceneObject&)>& fn);
    void ForEachMeshNode(const std::function<void(SceneObject&)>& fn);
    // Node ordinals from 0 in tree order; mesh ordinals from 1 for nodes with
    // a mesh (also given to the meshes).
    void NumberNodes();
    // The union box of all meshes of the subtree, each in its mesh's own
    // coordinates (node matrices are not applied); returns the size. Without
    // any mesh the bounds stay as they are.
    gfx::Vec3 ComputeBounds();

    // Evaluates (when animate is set) and places this node, its children and
    // its later siblings (a slot's root has none) for the frame:
    // node matrix = local with x translation + |z translation| x view offset;
    // world = node matrix x parent, the parent being parentWorld in space
    // mode 100 and the camera's world matrix otherwise (parentWorld again
    // when camera is null).
    void UpdateWorldMatrices(const gfx::Matrix& parentWorld, const EvalContext& ctx, bool animate,
                             const gfx::Matrix* cameraWorld, float viewOffset);

    // Device objects of the subtree: extensions first (slot 8), then meshes;
    // invalidation calls slot 9 and drops the device meshes.
    void RestoreDeviceObjects(gfx::Device& device);
    void InvalidateDeviceObjects();

    // Draws the subtree in place (the transparent list and multi-pass
    // ordering are the render pass's): per node, world = the node's world
    // matrix (copied to the mesh for effects), the extension's
    // Render(0, 0, 1, 1) (with its own materials and textures), then the mesh. A node whose binding
    // is in use and names a material of the table is drawn through the material's passes; own
    // colours in use are evaluated at t and set, and the mesh is then drawn without its file
    // materials; other meshes take the plain path.
    void Draw(const fx::DrawContext& context, const fx::MaterialTable* materials, float t);
    // Draw without materials.
    void DrawPlain(gfx::Device& device);

private:
    std::string m_name = kDefaultName;
    gfx::Matrix m_matrix = gfx::Matrix::Identity();
    std::unique_ptr<MeshObject> m_mesh;
    std::unique_ptr<SceneObject> m_firstChild;
    std::unique_ptr<SceneObject> m_nextSibling;
    int32_t m_depth = 0;
    int32_t m_nodeOrdinal = 0;
    int32_t m_meshOrdinal = 0;
    std::unique_ptr<ObjectExtension> m_extension;
    gfx::Vec3 m_boundsCentre;
    gfx::Vec3 m_boundsMinimum;
    gfx::Vec3 m_boundsMaximum;
    gfx::Vec3 m_boundsSize{1.0f, 1.0f, 1.0f};
    float m_boundsRadius = 0.0f;
    float m_boundsScale = 1.0f;
    std::string m_sourcePath;
    int32_t m_renderGroup = 0;
    int32_t m_flag = 1;
    TransformBlock m_block;
    std::unique_ptr<MaterialBinding> m_binding;
    bool m_waitingTransparent = false;
    gfx::Vec3 m_meshBoxSize;
};

}  // namespace scene
