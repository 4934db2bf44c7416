/*
 * Keeps a frame node's mesh in system memory with its per-subset materials and texture ids,
 * mirrors it into device buffers, and draws it by three paths. Render draws the plain subsets.
 * RenderMaterial and RenderPass run a material's pass chain over the subsets, or hand the mesh to
 * a vertex-shader pass in converted form. RenderWithEffect lets a MeshEffect draw from a cloned
 * mesh. Converted copies and effect clones share one slot array indexed by id minus 100, and
 * RestoreDeviceObjects rebuilds both buffers and slots.
 */
#include "scene/MeshObject.h"

#include <algorithm>
#include <cstring>

#include "fx/DrawContext.h"
#include "fx/Material.h"
#include "fx/ResetDeviceState.h"
#include "fx/ShaderPass.h"
#include "gfx/device/MeshBuffers.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XMeshLoader.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "scene/MaterialBinding.h"
#include "store/ResourceSearch.h"
#include "store/TextureLibrary.h"

namespace scene {
namespace {

using gfx::HResult;

gfx::Material White() {
    gfx::Material material;
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    return material;
}

// The first Mesh data object in file order, frames searched depth first.
const gfx::XDataObject* FirstMesh(const gfx::XDataObject& object) {
    if (object.Is("Mesh")) {
        return &object;
    }
    // Only Frame objects are searched into; any other non-Mesh object is skipped along with its
    // children.
    if (!object.Is("Frame")) {
        return nullptr;
    }
    for (const gfx::XChild& child : object.Children()) {
        if (child.object != nullptr) {
            if (const gfx::XDataObject* found = FirstMesh(*child.object)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The effect slot of a vertex-shader pass: the container converted into the
// pass's vertex layout.
class PassSlot final : public EffectSlot {
public:
    void InvalidateDeviceObjects() override { converted.Invalidate(); }

    fx::ConvertedMesh converted;
};

}  // namespace

MeshObject::MeshObject(std::string name) {
    SetName(name);
}

MeshObject::~MeshObject() {
    Destroy();
}

std::unique_ptr<MeshObject> MeshObject::FromMesh(gfx::Mesh mesh, std::string name) {
    auto object = std::make_unique<MeshObject>(std::move(name));
    object->m_faceCount = mesh.FaceCount();
    object->m_adjacency = mesh.Adjacency();
    object->m_mesh = std::move(mesh);
    object->m_materials = {White()};
    // Texture id 0 means no texture, so the one white subset draws untextured.
    object->m_textureIds = {0};
    object->m_textureFiles = {""};
    object->m_materialCount = 0;
    object->ComputeBounds();
    return object;
}

HResult MeshObject::LoadFromFileData(const gfx::XDataObject& data, std::string* error) {
    gfx::XMesh loaded;
    if (!gfx::LoadMeshFromXof(data, gfx::kMeshSystemMem, loaded, error)) {
        return gfx::kFail;
    }
    // Releases the library references held by the previous materials' ids before those ids are
    // cleared below.
    ReleaseTextures();
    if (!loaded.name.empty()) {
        SetName(loaded.name);
    }
    m_mesh = std::move(loaded.mesh);
    m_adjacency = m_mesh->Adjacency();
    m_faceCount = m_mesh->FaceCount();

    m_materials.clear();
    m_textureIds.clear();
    m_textureFiles.clear();
    store::TextureLibrary* library = store::GetTextureLibrary();
    for (const gfx::MeshMaterial& source : loaded.materials) {
        gfx::Material material;
        material.diffuse = source.diffuse;
        material.ambient = source.diffuse;
        material.specular = source.specular;
        material.emissive = source.emissive;
        material.power = source.power;
        m_materials.push_back(material);
        int32_t id = 0;
        if (!source.textureFile.empty() && library != nullptr) {
            std::string path = source.textureFile;
            // Any negative result from AddTexture becomes 0, the no-texture id that
            // ReleaseTextures and DrawSubsets skip.
            id = std::max(library->AddTexture(path, -1), 0);
        }
        m_textureIds.push_back(id);
        m_textureFiles.push_back(source.textureFile);
    }
    // Unlike FromMesh, the count here equals the size of the material list, which is 0 for a mesh
    // without materials.
    m_materialCount = static_cast<int32_t>(m_materials.size());
    ComputeBounds();
    return gfx::kOk;
}

HResult MeshObject::LoadFromFile(const std::string& path, std::string* error) {
    const std::optional<std::string> found = store::FindResourceFile(path);
    if (!found) {
        if (error != nullptr) {
            *error = "file not found";
        }
        return gfx::kFail;
    }
    std::unique_ptr<gfx::XDocument> document = gfx::StandardXFile().LoadFromFile(*found, error);
    if (document == nullptr) {
        return gfx::kFail;
    }
    // Only the first top-level object holding a mesh is loaded; later meshes in the file are not
    // read.
    for (const auto& object : document->Objects()) {
        if (const gfx::XDataObject* mesh = FirstMesh(*object)) {
            return LoadFromFileData(*mesh, error);
        }
    }
    if (error != nullptr) {
        *error = "the file holds no mesh";
    }
    return gfx::kFail;
}

void MeshObject::ComputeBounds() {
    m_bounds = {};
    if (!m_mesh) {
        return;
    }
    const gfx::MeshBounds b = m_mesh->ComputeBounds();
    m_bounds.centre = b.centre;
    m_bounds.minimum = b.minimum;
    m_bounds.maximum = b.maximum;
    m_bounds.size = b.size;
    m_bounds.radius = b.radius;
}

void MeshObject::ScalePositions(const gfx::Vec3& s) {
    if (!m_mesh) {
        return;
    }
    for (uint32_t v = 0; v < m_mesh->VertexCount(); ++v) {
        const gfx::Vec3 p = m_mesh->Position(v);
        m_mesh->SetPosition(v, {p.x * s.x, p.y * s.y, p.z * s.z});
    }
    ComputeBounds();
    // Rebuilds the device buffers from the scaled positions; the device pointer is copied first
    // because InvalidateDeviceObjects clears m_device.
    if (HasDeviceMesh() && m_device != nullptr) {
        gfx::Device* device = m_device;
        InvalidateDeviceObjects();
        RestoreDeviceObjects(*device);
    }
}

HResult MeshObject::RestoreDeviceObjects(gfx::Device& device) {
    // Dropping the old buffers and slot objects first lets a repeated restore start from a clean
    // state.
    InvalidateDeviceObjects();
    if (!m_mesh) {
        return gfx::kOk;
    }
    const HResult hr =
        gfx::CreateMeshBuffers(device, *m_mesh, gfx::Usage::kWriteOnly, m_deviceMesh);
    // A failed creation returns its code, and invalid buffers with a success code return kOk; in
    // both cases m_device stays null and the effect slots stay invalidated.
    if (gfx::Failed(hr) || !m_deviceMesh.Valid()) {
        return gfx::Failed(hr) ? hr : gfx::kOk;
    }
    m_device = &device;
    for (auto& slot : m_effectSlots) {
        if (slot != nullptr) {
            slot->RestoreDeviceObjects(device);
        }
    }
    return gfx::kOk;
}

void MeshObject::InvalidateDeviceObjects() {
    m_deviceMesh = {};
    m_device = nullptr;
    for (auto& slot : m_effectSlots) {
        if (slot != nullptr) {
            slot->InvalidateDeviceObjects();
        }
    }
}

void MeshObject::ReleaseTextures() {
    store::TextureLibrary* library = store::GetTextureLibrary();
    if (library != nullptr) {
        for (int32_t id : m_textureIds) {
            if (id > 0) {
                library->ReleaseTexture(id);
            }
        }
    }
    // Ids are zeroed, not removed, so the list keeps one entry per material until Destroy clears
    // it.
    m_textureIds.assign(m_textureIds.size(), 0);
}

void MeshObject::Destroy() {
    InvalidateDeviceObjects();
    ReleaseTextures();
    m_materials.clear();
    m_textureIds.clear();
    m_textureFiles.clear();
    m_mesh.reset();
    m_adjacency.clear();
    for (auto& slot : m_effectSlots) {
        slot.reset();
    }
    m_materialCount = 0;
    m_faceCount = 0;
}

void MeshObject::DrawSubset(gfx::Device& device, uint32_t subset) {
    // A subset may span several attribute ranges; each range is drawn as an indexed triangle list,
    // with face start times 3 giving its first index.
    for (const gfx::AttributeRange& range : m_mesh->SubsetRanges(subset)) {
        device.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, range.vertexStart,
                                    range.vertexCount, range.faceStart * 3, range.faceCount);
    }
}

void MeshObject::DrawSubsets(gfx::Device& device, bool materials, Textures textures) {
    if (!m_drawEnabled || !HasDeviceMesh() || !m_mesh) {
        return;
    }
    device.SetVertexShader(m_deviceMesh.fvf);
    device.SetStreamSource(0, m_deviceMesh.vertices, m_deviceMesh.stride);
    device.SetIndices(m_deviceMesh.indices, 0);
    store::TextureLibrary* library = store::GetTextureLibrary();
    // At least one subset is always drawn, so a mesh without materials still draws subset 0.
    const size_t subsets = std::max<size_t>(m_materials.size(), 1);
    for (size_t i = 0; i < subsets; ++i) {
        // materials is the caller's choice and m_useMaterials is the mesh's own switch; both must
        // hold.
        if (materials && m_useMaterials && i < m_materials.size()) {
            device.SetMaterial(m_materials[i]);
        }
        const int32_t id = i < m_textureIds.size() ? m_textureIds[i] : 0;
        // Positive leaves stage 0 as it is for untextured subsets, while Always sets it to null
        // for them.
        if (textures == Textures::Always || (textures == Textures::Positive && id > 0)) {
            std::shared_ptr<gfx::Texture> texture;
            if (id > 0 && library != nullptr) {
                texture = library->GetTexture(id);
                // Every textured draw marks its id used; the material library save lists textures
                // marked used in addition to those its materials name.
                library->MarkUsed(id);
            }
            device.SetTexture(0, std::move(texture));
        }
        DrawSubset(device, static_cast<uint32_t>(i));
    }
}

void MeshObject::Render(gfx::Device& device, const RenderOptions& options) {
    DrawSubsets(device, options.materials,
                options.textures && store::GetTextureLibrary() != nullptr ? Textures::Positive
                                                                          : Textures::None);
}

bool MeshObject::RenderPass(fx::ShaderPass& pass, int32_t row, const MaterialBinding* binding,
                            float t, const fx::DrawContext& context) {
    if (context.device == nullptr) {
        return false;
    }
    // The wraps of this pass row go on before ApplyPass, so whatever the pass itself sets comes
    // after them.
    if (pass.applyWrap != 0 && binding != nullptr) {
        for (int32_t stage = 0; stage < MaterialBinding::kStages; ++stage) {
            if (fx::TextureWrap* wrap = binding->Wrap(row, stage)) {
                wrap->Apply(static_cast<uint32_t>(stage), context);
            }
        }
    }
    pass.ApplyPass(t, context);
    // notReady is read only after ApplyPass has run; returning false makes RenderMaterial stop the
    // chain.
    if (pass.notReady != 0) {
        return false;
    }
    if (pass.DrawsMesh()) {
        DrawThroughPass(pass, context);
        return true;
    }
    // A pass that set its own colours (coloursInUse non-zero) keeps them instead of the mesh
    // materials; usesMeshTexture makes each subset set stage 0, to null when the subset has no
    // texture.
    DrawSubsets(*context.device, pass.coloursInUse == 0,
                pass.usesMeshTexture != 0 ? Textures::Always : Textures::None);
    return true;
}

fx::ConvertedMesh* MeshObject::Converted(int32_t passKind) {
    // Valid kinds 102 to 119 map to slots 2 to 19 of the 20-slot array; for example, kind 102
    // gives slot 102 - 100 = 2.
    if (passKind < kFirstEffectId || passKind > kLastEffectId) {
        return nullptr;
    }
    std::unique_ptr<EffectSlot>& slot = m_effectSlots[static_cast<size_t>(passKind - 100)];
    // A slot holding another EffectSlot type, such as one that RenderWithEffect made for the same
    // id, is replaced by a new empty PassSlot.
    auto* passSlot = dynamic_cast<PassSlot*>(slot.get());
    if (passSlot == nullptr) {
        auto made = std::make_unique<PassSlot>();
        passSlot = made.get();
        slot = std::move(made);
    }
    return &passSlot->converted;
}

void MeshObject::DrawThroughPass(fx::ShaderPass& pass, const fx::DrawContext& context) {
    if (!m_drawEnabled || !m_mesh) {
        return;
    }
    fx::ConvertedMesh* converted = Converted(pass.Kind());
    if (converted == nullptr) {
        return;
    }
    // A kindCode that differs from the pass kind marks a copy not yet converted; once failed is
    // set, conversion is not tried again on later frames.
    if (converted->kindCode != pass.Kind() && !converted->failed) {
        converted->failed = !pass.ConvertContainer(*m_mesh, *converted);
    }
    if (converted->failed) {
        // The container could not be converted: it is drawn as it is.
        DrawSubsets(*context.device, pass.coloursInUse == 0, Textures::None);
        return;
    }
    fx::PassMesh mesh;
    mesh.converted = converted;
    mesh.materials = m_materials;
    // Mesh materials are used only when the mesh allows them and the pass set no colours of its
    // own.
    mesh.ownMaterials = m_useMaterials && pass.coloursInUse == 0;
    pass.DrawSubset(mesh, context);
}

bool MeshObject::RenderMaterial(const fx::Material& material, const MaterialBinding* binding,
                                float t, const fx::DrawContext& context) {
    if (context.device == nullptr) {
        return false;
    }
    bool complete = true;
    for (int32_t row = 0; row < material.PassCount(); ++row) {
        fx::ShaderPass* pass = material.Pass(row);
        // A null or disabled pass is skipped without ending the chain; only a pass that is not
        // ready ends it.
        if (pass == nullptr || pass->enabled == 0) {
            continue;
        }
        if (!RenderPass(*pass, row, binding, t, context)) {
            complete = false;
            break;
        }
    }
    // Reached after the loop in both outcomes, so the device state is reset even when drawing
    // stopped early.
    fx::ResetDeviceState(context);
    return complete;
}

EffectSlot* MeshObject::Slot(int32_t effectId) const {
    if (effectId < kFirstEffectId || effectId > kLastEffectId) {
        return nullptr;
    }
    return m_effectSlots[static_cast<size_t>(effectId - 100)].get();
}

void MeshObject::RenderWithEffect(gfx::Device& device, MeshEffect& effect) {
    const int32_t id = effect.Id();
    // Ids outside 102..119 have no slot, so they fall back to the plain path with default options.
    if (id < kFirstEffectId || id > kLastEffectId) {
        Render(device, {});
        return;
    }
    std::unique_ptr<EffectSlot>& slot = m_effectSlots[static_cast<size_t>(id - 100)];
    // Creating the slot and its clone and running Prepare happen only on the first call for this
    // id; later calls go straight to Draw.
    if (slot == nullptr) {
        slot = effect.CreateSlot();
        if (m_mesh) {
            slot->clone = m_mesh->CloneFvf(gfx::kMeshSystemMem, effect.Fvf());
        }
        // The message shows when the clone is empty, both before and after Prepare; Prepare and
        // Draw still run.
        if (!slot->clone) {
            platform::ShowMessage("err 1232");
        }
        effect.Prepare(*slot, *this, device);
        if (!slot->clone) {
            platform::ShowMessage("err 1232");
        }
    }
    effect.Draw(*slot, *this, device);
}

}  // namespace scene
