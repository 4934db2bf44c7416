/*
 * Builds an animated model from a parsed .x document and draws it. Load walks the document's
 * frames and meshes into a flat frame tree whose index 0 is an added root. It turns each mesh into
 * a container with materials, texture ids and, for skinned meshes, per-vertex bone influences,
 * then reads animation sets into per-frame key tracks, resolves bone names to frames and centres
 * the model on its vertices. At run time SetTime rewrites each animated frame's local matrix,
 * UpdateMatrices combines the tree, and Draw skins dynamic vertex buffers on the CPU before
 * drawing each attribute range. Buffers are rebuilt whenever the device's serial differs from the
 * recorded one.
 */
#include "anim/SkinnedModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "gfx/xfile/XAnimationLoader.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XMeshLoader.h"
#include "platform/Runtime.h"
#include "store/TextureLibrary.h"

namespace anim {
namespace {

using gfx::HResult;
using gfx::Matrix;
using gfx::Vec3;

// Deeper frame trees than this are refused (a damaged file could otherwise
// exhaust the stack).
constexpr int kMaxFrameDepth = 256;

// Fish shading: what the aquarium's override modes draw with.
constexpr float kOverrideSkinnedDiffuse = 80.0f;
constexpr float kOverrideSkinnedAmbient = 1.0f / 3.0f;
constexpr float kOverridePlainAmbientMode1 = 1.0f;
constexpr float kOverridePlainAmbientMode2 = 0.6666667f;
constexpr float kOverrideEmissiveAlpha = 1.0f / 255.0f;

// Returns false so that callers can return its result directly.
bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

// Owned children, and references to anything but a frame (a frame
// reference could close a loop).
const gfx::XDataObject* LoadableChild(const gfx::XChild& child) {
    // An owned child is used before a reference.
    if (child.object != nullptr) {
        return child.object.get();
    }
    if (child.reference != nullptr && !child.reference->Is("Frame")) {
        return child.reference;
    }
    return nullptr;
}

// Specular and emissive are black, with only the small alpha set, and power is 0.
gfx::Material OverrideMaterial(const platform::ColourF& diffuse, float ambient) {
    gfx::Material material;
    material.diffuse = diffuse;
    material.ambient = {ambient, ambient, ambient, 1.0f};
    material.specular = {0.0f, 0.0f, 0.0f, kOverrideEmissiveAlpha};
    material.emissive = {0.0f, 0.0f, 0.0f, kOverrideEmissiveAlpha};
    material.power = 0.0f;
    return material;
}

// Positions sit at byte 0 of each vertex; the same layout describes both the source bytes and the
// locked target.
SkinLayout LayoutOf(const gfx::Mesh& mesh) {
    SkinLayout layout;
    layout.stride = mesh.Stride();
    layout.position = 0;
    layout.normal = mesh.Layout().normal;
    return layout;
}

}  // namespace

SkinnedModel::SkinnedModel() {
    // Frame 0 is the root: every loaded frame has a parent index of 0 or more, and ComputeSphere
    // later gives the root the centring translation.
    AddFrame("", -1);
}

SkinnedModel::~SkinnedModel() {
    // Buffers and textures are released here, since the containers holding them are about to go.
    InvalidateDeviceObjects();
    ReleaseTextures();
}

int32_t SkinnedModel::AddFrame(std::string name, int32_t parent) {
    const int32_t index = static_cast<int32_t>(m_frames.size());
    BoneFrame frame;
    frame.name = std::move(name);
    frame.parent = parent;
    m_frames.push_back(std::move(frame));
    if (parent >= 0) {
        // The link pointer is taken after push_back, because the push may reallocate m_frames.
        // Appending at the end of the sibling chain keeps children in file order.
        int32_t* link = &m_frames[static_cast<size_t>(parent)].firstChild;
        while (*link >= 0) {
            link = &m_frames[static_cast<size_t>(*link)].nextSibling;
        }
        *link = index;
    }
    return index;
}

int32_t SkinnedModel::FindFrame(std::string_view name) const {
    // Frames are stored in tree order (each frame before its children, the
    // children before the next sibling).
    for (size_t i = 0; i < m_frames.size(); ++i) {
        // With duplicate names, the first frame in tree order wins.
        if (m_frames[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool SkinnedModel::Load(const gfx::XDocument& document, std::string* error,
                        std::vector<std::string>* warnings) {
    // Buffers and texture ids belong to the containers cleared below, so they are released before
    // the containers go.
    InvalidateDeviceObjects();
    ReleaseTextures();
    m_frames.clear();
    m_containers.clear();
    m_sets.clear();
    m_warnings.clear();
    AddFrame("", -1);
    for (const auto& object : document.Objects()) {
        if (object->Is("Frame")) {
            // Top-level frames hang under the root at depth 1, and top-level meshes attach to
            // frame 0. Any error stops the load at once and returns false.
            if (!LoadFrame(*object, AddFrame(object->Name(), 0), error, 1)) {
                return false;
            }
        } else if (object->Is("Mesh")) {
            if (!LoadMesh(*object, 0, error)) {
                return false;
            }
        }
    }
    // Animation sets after the frames, so that a set written before the
    // frames it moves still finds them.
    for (const auto& object : document.Objects()) {
        if (object->Is("AnimationSet")) {
            LoadAnimationSet(*object);
        }
    }
    // Bone resolution needs every frame loaded; the sphere needs both the frames and the
    // containers.
    ResolveBones();
    ComputeSphere();
    const std::optional<uint32_t> rate = gfx::AnimTicksPerSecond(document);
    // A missing or zero rate falls back to kSkinTicksPerSecond.
    m_ticksPerSecond = rate && *rate > 0 ? static_cast<double>(*rate) : kSkinTicksPerSecond;
    m_currentTime = 0.0;
    m_keptValue = kKeptValue;
    if (warnings != nullptr) {
        warnings->insert(warnings->end(), m_warnings.begin(), m_warnings.end());
    }
    return true;
}

bool SkinnedModel::LoadFrame(const gfx::XDataObject& data, int32_t frame, std::string* error,
                             int depth) {
    if (depth > kMaxFrameDepth) {
        return Fail(error, "frame " + data.Name() + ": the frames nest more than " +
                               std::to_string(kMaxFrameDepth) + " deep");
    }
    for (const gfx::XChild& child : data.Children()) {
        const gfx::XDataObject* object = LoadableChild(child);
        if (object == nullptr) {
            continue;
        }
        if (object->Is("FrameTransformMatrix")) {
            gfx::XValueCursor values = object->Values();
            Matrix m;
            // Reads the 16 floats row by row; values.Ok() turns false when fewer than 16 were
            // present.
            for (auto& row : m.m) {
                for (float& value : row) {
                    value = values.Float();
                }
            }
            if (!values.Ok()) {
                return Fail(error,
                            "frame " + data.Name() + ": the matrix has fewer than 16 values");
            }
            BoneFrame& bone = m_frames[static_cast<size_t>(frame)];
            // Both matrices are set: initial supplies the translation when a track has no position
            // keys, and rotation is the local matrix SetTime overwrites.
            bone.initial = m;
            bone.rotation = m;
        } else if (object->Is("Mesh")) {
            if (!LoadMesh(*object, frame, error)) {
                return false;
            }
        } else if (object->Is("Frame")) {
            // AddFrame runs before recursing, so each parent precedes its children in m_frames.
            if (!LoadFrame(*object, AddFrame(object->Name(), frame), error, depth + 1)) {
                return false;
            }
        }
    }
    return true;
}

bool SkinnedModel::LoadMesh(const gfx::XDataObject& data, int32_t frame, std::string* error) {
    gfx::XMesh loaded;
    if (!gfx::LoadMeshFromXof(data, gfx::kMeshSystemMem, loaded, error)) {
        return false;
    }
    const gfx::XSkinInfo skin = gfx::LoadSkinInfoFromXof(data, loaded);
    m_warnings.insert(m_warnings.end(), loaded.warnings.begin(), loaded.warnings.end());
    m_warnings.insert(m_warnings.end(), skin.warnings.begin(), skin.warnings.end());

    SkinnedMeshContainer container;
    container.name = loaded.name;
    container.frame = frame;
    std::vector<uint32_t> vertexRemap;
    // The sort reorders vertices, and vertexRemap[n] gives the old index of new vertex n, so the
    // influences below are built in sorted order.
    loaded.mesh.AttributeSort(nullptr, &vertexRemap);
    container.mesh = std::move(loaded.mesh);

    store::TextureLibrary* library = store::GetTextureLibrary();
    for (const gfx::MeshMaterial& source : loaded.materials) {
        gfx::Material material;
        material.diffuse = source.diffuse;
        // Ambient copies the diffuse colour.
        material.ambient = source.diffuse;
        material.specular = source.specular;
        material.emissive = source.emissive;
        material.power = source.power;
        container.materials.push_back(material);
        int32_t id = 0;
        if (!source.textureFile.empty() && library != nullptr) {
            std::string path = source.textureFile;
            // A negative id from the library is stored as 0, which means no texture.
            id = std::max(library->AddTexture(path, -1), 0);
        }
        container.textureIds.push_back(id);
        container.textureFiles.push_back(source.textureFile);
    }

    const uint32_t vertexCount = container.mesh.VertexCount();
    container.skinned = !skin.bones.empty();
    if (container.skinned) {
        // Old vertex number -> new, to carry the weights over the sort.
        std::vector<uint32_t> newIndex(vertexCount, 0);
        for (uint32_t n = 0; n < vertexRemap.size() && n < vertexCount; ++n) {
            if (vertexRemap[n] < vertexCount) {
                // Remap entries outside the vertex count are ignored.
                newIndex[vertexRemap[n]] = n;
            }
        }
        std::vector<uint32_t> counts(vertexCount, 0);
        for (const gfx::XBoneWeights& bone : skin.bones) {
            for (uint32_t v : bone.vertices) {
                if (v < vertexCount) {
                    ++counts[newIndex[v]];
                }
            }
        }
        // Index one past the last bone: PrepareBoneMatrices fills that extra slot with the mesh
        // frame's own matrix.
        const uint32_t ownFrame = static_cast<uint32_t>(skin.bones.size());
        SkinInfluences& influences = container.influences;
        // The influences form a packed array in which vertex v owns entries first[v] to first[v +
        // 1]. Example: counts {2, 0, 1} give first {0, 2, 3, 4}, and vertex 1 keeps one entry of
        // ownFrame with weight 1.
        influences.first.assign(static_cast<size_t>(vertexCount) + 1, 0);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            // A vertex no bone moves keeps one influence: its mesh's frame.
            influences.first[v + 1] = influences.first[v] + std::max(counts[v], 1u);
        }
        influences.bone.assign(influences.first[vertexCount], ownFrame);
        influences.weight.assign(influences.first[vertexCount], 1.0f);
        std::vector<uint32_t> filled(vertexCount, 0);
        for (uint32_t b = 0; b < skin.bones.size(); ++b) {
            const gfx::XBoneWeights& bone = skin.bones[b];
            // Only pairs that have both a vertex and a weight are used.
            const size_t n = std::min(bone.vertices.size(), bone.weights.size());
            for (size_t i = 0; i < n; ++i) {
                if (bone.vertices[i] >= vertexCount) {
                    continue;
                }
                const uint32_t v = newIndex[bone.vertices[i]];
                const uint32_t at = influences.first[v] + filled[v]++;
                influences.bone[at] = b;
                influences.weight[at] = bone.weights[i];
            }
            container.boneNames.push_back(bone.boneName);
            container.boneOffsets.push_back(bone.offset);
        }
        container.maxFaceInfluences = skin.maxWeightsPerFace;
    }
    m_containers.push_back(std::move(container));
    return true;
}

void SkinnedModel::LoadAnimationSet(const gfx::XDataObject& data) {
    gfx::XAnimationSet loaded;
    std::vector<std::string> warnings;
    // A set that fails to load is skipped, together with its warnings.
    if (!gfx::LoadAnimationSetFromXof(data, loaded, warnings)) {
        return;
    }
    m_warnings.insert(m_warnings.end(), warnings.begin(), warnings.end());
    SkinAnimationSet set;
    set.name = loaded.name;
    for (const gfx::XAnimation& animation : loaded.animations) {
        // An animation without a frame name is skipped with no warning.
        const int32_t frame = animation.frameName.empty() ? -1 : FindFrame(animation.frameName);
        if (frame < 0) {
            if (!animation.frameName.empty()) {
                m_warnings.push_back("animation set " + loaded.name + ": no frame " +
                                     animation.frameName + "; its keys are dropped");
            }
            continue;
        }
        BoneKeys keys = BoneKeys::From(animation);
        // Tracks without keys are not stored, though the set itself is kept even when it has no
        // tracks.
        if (!keys.Empty()) {
            set.tracks.push_back({frame, std::move(keys)});
        }
    }
    m_sets.push_back(std::move(set));
}

void SkinnedModel::ResolveBones() {
    size_t most = 0;
    for (SkinnedMeshContainer& container : m_containers) {
        container.boneFrames.clear();
        for (const std::string& name : container.boneNames) {
            const int32_t frame = FindFrame(name);
            if (frame < 0) {
                m_warnings.push_back("mesh " + container.name + ": no frame " + name +
                                     " for its bone; those vertices follow the mesh");
            }
            // -1 keeps boneFrames parallel to boneNames; PrepareBoneMatrices maps such a bone to
            // the mesh's own frame.
            container.boneFrames.push_back(frame);
        }
        most = std::max(most, container.boneNames.size());
    }
    // One shared buffer sized for the largest bone count plus the own-frame slot; it is refilled
    // for each container just before that container is skinned.
    m_boneMatrices.assign(most + 1, SkinMatrix{});
}

void SkinnedModel::ComputeSphere() {
    BoneFrame& root = m_frames.front();
    // With an identity root, the combined matrices place vertices in model space, using the file's
    // local matrices because SetTime has not run yet.
    root.rotation = Matrix::Identity();
    root.initial = Matrix::Identity();
    UpdateMatrices(Matrix::Identity());
    double sum[3] = {0.0, 0.0, 0.0};
    uint64_t count = 0;
    for (const SkinnedMeshContainer& container : m_containers) {
        const Matrix& placed = m_frames[static_cast<size_t>(container.frame)].combined;
        for (uint32_t v = 0; v < container.mesh.VertexCount(); ++v) {
            const Vec3 p = container.mesh.Position(v);
            // Vertices exactly at the origin are skipped, for both the mean and the radius.
            if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) {
                continue;
            }
            const Vec3 q = gfx::TransformCoord(p, placed);
            sum[0] += q.x;
            sum[1] += q.y;
            sum[2] += q.z;
            ++count;
        }
    }
    m_centre = {};
    m_radius = 0.0f;
    if (count > 0) {
        const double n = static_cast<double>(count);
        m_centre = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                    static_cast<float>(sum[2] / n)};
        for (const SkinnedMeshContainer& container : m_containers) {
            const Matrix& placed = m_frames[static_cast<size_t>(container.frame)].combined;
            for (uint32_t v = 0; v < container.mesh.VertexCount(); ++v) {
                const Vec3 p = container.mesh.Position(v);
                if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) {
                    continue;
                }
                m_radius =
                    std::max(m_radius, gfx::Length(gfx::TransformCoord(p, placed) - m_centre));
            }
        }
    }
    // Example: vertices at (1, 0, 0) and (3, 0, 0) give centre (2, 0, 0) and radius 1, and the
    // root then shifts the model by -2 in x.
    root.rotation = Matrix::Translation(-m_centre);
    root.initial = root.rotation;
}

void SkinnedModel::SetTime(double ticks) {
    // Ticks above kMaxSkinTicks, and NaN, restart at 0.
    if (!(ticks <= kMaxSkinTicks)) {
        ticks = 0.0;
    }
    m_currentTime = ticks;
    for (const SkinAnimationSet& set : m_sets) {
        for (const AnimationTrack& track : set.tracks) {
            BoneFrame& frame = m_frames[static_cast<size_t>(track.frame)];
            // A frame whose keys give nothing keeps its matrix. When two sets move the same frame,
            // the later set's result stays.
            EvaluateBoneKeys(track.keys, ticks, frame.initial, frame.rotation);
        }
    }
}

void SkinnedModel::UpdateMatrices(const Matrix& parent) {
    // Tree order puts every parent before its children.
    for (BoneFrame& frame : m_frames) {
        // Only the root has no parent, so it takes the matrix passed in.
        const Matrix& above =
            frame.parent >= 0 ? m_frames[static_cast<size_t>(frame.parent)].combined : parent;
        // Row-vector order: the frame's own matrix first, then its parent's combined one.
        frame.combined = frame.rotation * above * frame.translation;
    }
}

void SkinnedModel::PrepareBoneMatrices(const SkinnedMeshContainer& container) {
    const Matrix& own = m_frames[static_cast<size_t>(container.frame)].combined;
    const size_t bones = container.boneNames.size();
    for (size_t b = 0; b < bones; ++b) {
        const int32_t frame = container.boneFrames[b];
        // Each bone maps bind pose to the current pose through its offset times its frame's
        // combined matrix.
        m_boneMatrices[b] = ToSkinMatrix(
            frame >= 0 ? container.boneOffsets[b] * m_frames[static_cast<size_t>(frame)].combined
                       : own);
    }
    m_boneMatrices[bones] = ToSkinMatrix(own);
}

void SkinnedModel::SkinInto(const SkinnedMeshContainer& container, uint8_t* target) {
    if (!container.skinned) {
        return;
    }
    PrepareBoneMatrices(container);
    const SkinLayout layout = LayoutOf(container.mesh);
    // Reads the untouched system-memory vertices and writes skinned ones into the target, so
    // repeated draws never skin twice.
    SkinVertices(container.influences,
                 std::span<const SkinMatrix>(m_boneMatrices.data(), container.boneNames.size() + 1),
                 container.mesh.VertexBytes().data(), layout, target, layout);
}

void SkinnedModel::ReleaseTextures() {
    store::TextureLibrary* library = store::GetTextureLibrary();
    for (SkinnedMeshContainer& container : m_containers) {
        for (int32_t& id : container.textureIds) {
            if (id > 0 && library != nullptr) {
                library->ReleaseTexture(id);
            }
            // Ids are reset to 0, so a later call, such as Load followed by the destructor,
            // releases nothing twice.
            id = 0;
        }
    }
}

HResult SkinnedModel::MakeBuffers(gfx::Device& device, SkinnedMeshContainer& container) {
    const uint32_t usage =
        container.skinned ? gfx::Usage::kDynamic | gfx::Usage::kWriteOnly : gfx::Usage::kWriteOnly;
    return gfx::CreateMeshBuffers(device, container.mesh, usage, container.buffers);
}

HResult SkinnedModel::RestoreDeviceObjects(gfx::Device& device) {
    InvalidateDeviceObjects();
    // The serial is recorded before the buffers are made; containers after a failure keep empty
    // buffers, which Draw skips.
    m_deviceSerial = device.Serial();
    for (SkinnedMeshContainer& container : m_containers) {
        const HResult hr = MakeBuffers(device, container);
        if (gfx::Failed(hr)) {
            return hr;
        }
    }
    return gfx::kOk;
}

void SkinnedModel::InvalidateDeviceObjects() {
    for (SkinnedMeshContainer& container : m_containers) {
        container.buffers = {};
    }
    // A serial of 0 makes the next Draw restore, unless the device's own serial is 0.
    m_deviceSerial = 0;
}

HResult SkinnedModel::Draw(gfx::Device& device, bool materials, bool textures,
                           int32_t overrideMode) {
    if (platform::GetRuntime().sceneChangeGuard > 0) {
        return gfx::kOk;
    }
    if (m_deviceSerial != device.Serial()) {
        const HResult hr = RestoreDeviceObjects(device);
        if (gfx::Failed(hr)) {
            return hr;
        }
    }
    const bool overriding = overrideMode == 1 || overrideMode == 2;
    store::TextureLibrary* library = store::GetTextureLibrary();
    Matrix savedWorld = Matrix::Identity();
    // World and material are saved so the device leaves Draw as it came in.
    device.GetTransform(gfx::TransformState::World, &savedWorld);
    gfx::Material savedMaterial;
    device.GetMaterial(&savedMaterial);

    for (SkinnedMeshContainer& container : m_containers) {
        if (!container.buffers.Valid()) {
            continue;
        }
        if (container.skinned) {
            uint8_t* bytes = nullptr;
            if (gfx::Failed(container.buffers.vertices->Lock(0, 0, &bytes))) {
                continue;
            }
            SkinInto(container, bytes);
            container.buffers.vertices->Unlock();
            // Skinned vertices already carry their frames' combined matrices, so the world matrix
            // is identity.
            device.SetTransform(gfx::TransformState::World, Matrix::Identity());
        } else {
            device.SetTransform(gfx::TransformState::World,
                                m_frames[static_cast<size_t>(container.frame)].combined);
            if (overriding) {
                const float ambient =
                    overrideMode == 1 ? kOverridePlainAmbientMode1 : kOverridePlainAmbientMode2;
                // Under override, plain meshes draw with a black diffuse that keeps the saved
                // alpha.
                device.SetMaterial(
                    OverrideMaterial({0.0f, 0.0f, 0.0f, savedMaterial.diffuse.a}, ambient));
            }
        }
        device.SetVertexShader(container.buffers.fvf);
        device.SetStreamSource(0, container.buffers.vertices, container.buffers.stride);
        device.SetIndices(container.buffers.indices, 0);
        for (const gfx::AttributeRange& range : container.mesh.AttributeTable()) {
            const uint32_t id = range.attributeId;
            if (container.skinned && overriding) {
                device.SetMaterial(
                    OverrideMaterial({kOverrideSkinnedDiffuse, kOverrideSkinnedDiffuse,
                                      kOverrideSkinnedDiffuse, 1.0f},
                                     kOverrideSkinnedAmbient));
            } else if (!overriding && materials && id < container.materials.size()) {
                device.SetMaterial(container.materials[id]);
            }
            // Overridden plain meshes leave the texture stage untouched. Otherwise a missing or
            // non-positive id sets a null texture, which clears stage 0 for that range.
            if (textures && !(overriding && !container.skinned)) {
                std::shared_ptr<gfx::Texture> texture;
                const int32_t textureId =
                    id < container.textureIds.size() ? container.textureIds[id] : store::kNoTexture;
                if (textureId > 0 && library != nullptr) {
                    texture = library->GetTexture(textureId);
                    library->MarkUsed(textureId);
                }
                device.SetTexture(0, std::move(texture));
            }
            // The index start is faceStart * 3 because the primitives are triangle lists.
            device.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, range.vertexStart,
                                        range.vertexCount, range.faceStart * 3, range.faceCount);
        }
        if (!container.skinned) {
            // Only plain containers restore the saved material; after a skinned one, the last
            // material set stays on the device.
            device.SetMaterial(savedMaterial);
        }
    }
    device.SetTransform(gfx::TransformState::World, savedWorld);
    return gfx::kOk;
}

}  // namespace anim
