#pragma once
// The mesh of a frame node: a system-memory mesh as loaded from a .x file (or
// built in code), its materials and texture ids, its bounds, and the device
// copy drawn from. The device copy follows the device: RestoreDeviceObjects
// makes it, InvalidateDeviceObjects drops it.
//
// Meshes loaded from a file keep one material per subset (ambient set equal
// to diffuse) and one texture id per material, registered with the texture
// library under the material's texture file name (0: none). A mesh built in
// code has one white material (diffuse and ambient (1, 1, 1, 1)) and a
// material count of 0; it is drawn as one subset.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/device/Device.h"
#include "gfx/device/MeshBuffers.h"
#include "gfx/math/Matrix.h"
#include "gfx/mesh/Mesh.h"

namespace gfx {
class XDataObject;
}
namespace fx {
class Material;
class ShaderPass;
struct ConvertedMesh;
struct DrawContext;
}  // namespace fx

namespace scene {

class MaterialBinding;
class MeshObject;

// The per-mesh data of a vertex-shader effect: the mesh cloned into the
// effect's vertex format (none when the clone failed) and whatever the
// effect keeps beside it.
class EffectSlot {
public:
    virtual ~EffectSlot() = default;
    virtual void RestoreDeviceObjects(gfx::Device& /*device*/) {}
    virtual void InvalidateDeviceObjects() {}

    std::optional<gfx::Mesh> clone;
};

// A vertex-shader effect that draws meshes (effect ids 102 to 119).
class MeshEffect {
public:
    virtual ~MeshEffect() = default;
    virtual int32_t Id() const = 0;
    // The vertex format the effect draws with.
    virtual uint32_t Fvf() const = 0;
    // A new, empty slot for a mesh (the effect may keep its own data in it).
    virtual std::unique_ptr<EffectSlot> CreateSlot() { return std::make_unique<EffectSlot>(); }
    // Prepares a new slot; slot.clone may be empty.
    virtual void Prepare(EffectSlot& slot, MeshObject& mesh, gfx::Device& device) = 0;
    virtual void Draw(EffectSlot& slot, MeshObject& mesh, gfx::Device& device) = 0;
};

struct MeshBox {
    gfx::Vec3 centre;
    gfx::Vec3 minimum;
    gfx::Vec3 maximum;
    gfx::Vec3 size;       // maximum - minimum
    float radius = 0.0f;  // largest distance of a vertex from the mesh origin
};

class MeshObject {
public:
    static constexpr size_t kNameMax = 511;
    static constexpr int32_t kEffectSlots = 20;
    static constexpr int32_t kFirstEffectId = 102;
    static constexpr int32_t kLastEffectId = 119;
    static constexpr const char* kDefaultName = "Mesh Object";

    explicit MeshObject(std::string name = kDefaultName);
    ~MeshObject();
    MeshObject(const MeshObject&) = delete;
    MeshObject& operator=(const MeshObject&) = delete;

    // A mesh built in code (one white material, count 0); computes the bounds.
    static std::unique_ptr<MeshObject> FromMesh(gfx::Mesh mesh, std::string name = kDefaultName);

    // Loads a Mesh data object: the mesh, its adjacency, its materials
    // (ambient = diffuse) with their textures registered, and the bounds.
    // Fails (kFail) for a mesh the loader refuses; error then says why.
    gfx::HResult LoadFromFileData(const gfx::XDataObject& data, std::string* error = nullptr);
    // Finds the file with the resource search and loads its first mesh.
    gfx::HResult LoadFromFile(const std::string& path, std::string* error = nullptr);

    gfx::HResult RestoreDeviceObjects(gfx::Device& device);
    void InvalidateDeviceObjects();
    // Invalidates, releases the texture references, drops materials, mesh
    // and effect slots.
    void Destroy();
    void ComputeBounds();

    // Scales every vertex position (and the bounds) by s per axis.
    void ScalePositions(const gfx::Vec3& s);

    struct RenderOptions {
        bool materials = true;  // set the subset materials (when the mesh uses them)
        bool textures = true;   // set the subset textures on stage 0
    };
    // The plain path: each subset with its material and texture.
    void Render(gfx::Device& device, const RenderOptions& options);
    // The effect path: the effect's slot is made on first use, then the
    // effect draws. An effect id outside 102..119 draws through the plain path.
    void RenderWithEffect(gfx::Device& device, MeshEffect& effect);

    // The material path, one pass (the drawer calls it for each enabled pass
    // of a chain in order; row is the pass's index in the chain): the
    // binding's wraps of that row go first (when the pass applies wraps),
    // then the pass at scene time t, then the subsets, with the mesh's own
    // materials unless the pass set its colours, and with the subset's own
    // texture on stage 0 when a stage of the pass names it (id 2099). A pass
    // that draws meshes itself (the vertex-shader passes) draws the mesh
    // converted into its layout instead: converted on first use (kept in the
    // effect slot of the pass's kind), or drawn as it is when the conversion
    // failed. False when the pass is not ready (a render texture without
    // content yet): the material is not drawn this frame. binding may be null.
    bool RenderPass(fx::ShaderPass& pass, int32_t row, const MaterialBinding* binding, float t,
                    const fx::DrawContext& context);
    // Every enabled pass of the material in chain order, stopping at a pass
    // that is not ready; then the device state every mesh leaves behind.
    // False when drawing stopped early.
    bool RenderMaterial(const fx::Material& material, const MaterialBinding* binding, float t,
                        const fx::DrawContext& context);

    int32_t Ordinal() const { return m_ordinal; }
    void SetOrdinal(int32_t ordinal) { m_ordinal = ordinal; }
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name.substr(0, kNameMax); }
    uint32_t FaceCount() const { return m_faceCount; }
    // The system-memory mesh; null until loaded.
    const gfx::Mesh* SystemMesh() const { return m_mesh ? &*m_mesh : nullptr; }
    gfx::Mesh* MutableSystemMesh() { return m_mesh ? &*m_mesh : nullptr; }
    const std::vector<uint32_t>& Adjacency() const { return m_adjacency; }
    bool HasDeviceMesh() const { return m_deviceMesh.vertices != nullptr; }

    bool UseMaterials() const { return m_useMaterials; }
    void SetUseMaterials(bool use) { m_useMaterials = use; }
    int32_t MaterialCount() const { return m_materialCount; }
    std::vector<gfx::Material>& Materials() { return m_materials; }
    const std::vector<gfx::Material>& Materials() const { return m_materials; }
    const std::vector<int32_t>& TextureIds() const { return m_textureIds; }
    // The file names the materials gave (one per material, "" for none).
    const std::vector<std::string>& TextureFiles() const { return m_textureFiles; }

    const MeshBox& Bounds() const { return m_bounds; }

    // World matrices handed to vertex-shader effects by the drawer.
    gfx::Matrix& WorldCopy(int i) { return m_worldCopies[static_cast<size_t>(i & 1)]; }

    bool DrawEnabled() const { return m_drawEnabled; }
    void SetDrawEnabled(bool enabled) { m_drawEnabled = enabled; }
    bool EffectPrepared() const { return m_effectPrepared; }
    void SetEffectPrepared(bool prepared) { m_effectPrepared = prepared; }
    EffectSlot* Slot(int32_t effectId) const;
    // The converted copy of a vertex-shader pass kind (102..119), made empty
    // on first use; null for another code.
    fx::ConvertedMesh* Converted(int32_t passKind);

private:
    enum class Textures {
        None,      // leave the stages alone
        Positive,  // stage 0 gets the subset's texture when it has one
        Always,    // stage 0 gets the subset's texture, or none
    };

    void ReleaseTextures();
    void DrawSubset(gfx::Device& device, uint32_t subset);
    void DrawSubsets(gfx::Device& device, bool materials, Textures textures);
    void DrawThroughPass(fx::ShaderPass& pass, const fx::DrawContext& context);

    int32_t m_ordinal = 0;
    std::string m_name;
    std::vector<uint32_t> m_adjacency;
    uint32_t m_faceCount = 0;
    std::optional<gfx::Mesh> m_mesh;
    gfx::MeshBuffers m_deviceMesh;
    gfx::Device* m_device = nullptr;  // the device m_deviceMesh belongs to. Not owned.
    bool m_useMaterials = true;
    int32_t m_materialCount = 0;
    std::vector<gfx::Material> m_materials;
    std::vector<int32_t> m_textureIds;
    std::vector<std::string> m_textureFiles;
    MeshBox m_bounds;
    std::array<gfx::Matrix, 2> m_worldCopies{gfx::Matrix::Identity(), gfx::Matrix::Identity()};
    bool m_drawEnabled = true;
    bool m_effectPrepared = false;
    std::array<std::unique_ptr<EffectSlot>, kEffectSlots> m_effectSlots;
};

}  // namespace scene
