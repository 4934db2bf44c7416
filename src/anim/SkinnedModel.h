#pragma once
// A skinned model loaded from a .x file: the bone frames of the file's frame
// tree under a root frame, the meshes of the file (skinned when they carry
// SkinWeights, plain otherwise), and the animation sets. Skinning is done in
// software into a dynamic vertex buffer per skinned mesh.
//
// Per frame the owner calls SetTime (ticks: seconds x TicksPerSecond()),
// UpdateMatrices with its world matrix, and Draw. Key times count 4800 ticks
// a second unless the file says otherwise (AnimTicksPerSecond, which files
// written after the format gained it carry; a file at 24 ticks a second would
// otherwise play 200 times too fast).
//
// Bone frames keep four matrices: rotation (the animated local matrix; the
// file's frame matrix until keys replace it), translation (identity unless
// set), initial (the file's frame matrix) and combined:
//   combined = rotation × parent's combined × translation
// with the parent of the root given to UpdateMatrices. The root frame's
// rotation and initial matrix are a translation by minus the centre of the
// bounding sphere, so the model stands centred on its owner's origin.
//
// Bounding sphere: the centre is the average of every mesh vertex that is not
// exactly (0, 0, 0), each placed by its frame's combined matrix in the file's
// rest pose; the radius the largest distance of such a vertex from it.
//
// Skinned vertices: bone matrix = the bone's offset × the bone's combined
// matrix; a vertex no bone moves follows its mesh's frame, and a bone whose
// frame the file lacks acts as its mesh's frame. The blended vertices are in
// world space, so skinned meshes draw with an identity world matrix; plain
// meshes draw with their frame's combined matrix.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "anim/BoneKeys.h"
#include "anim/SoftwareSkin.h"
#include "gfx/device/Device.h"
#include "gfx/device/MeshBuffers.h"
#include "gfx/math/Matrix.h"
#include "gfx/mesh/Mesh.h"

namespace gfx {
class XDocument;
class XDataObject;
}  // namespace gfx

namespace anim {

// Key times of the animation sets per second of animation time, unless the
// file gives its own rate.
inline constexpr double kSkinTicksPerSecond = 4800.0;
// Ticks above this are taken as 0.
inline constexpr double kMaxSkinTicks = 1e15;

struct BoneFrame {
    std::string name;
    gfx::Matrix rotation = gfx::Matrix::Identity();
    gfx::Matrix translation = gfx::Matrix::Identity();
    gfx::Matrix initial = gfx::Matrix::Identity();
    gfx::Matrix combined = gfx::Matrix::Identity();
    int32_t parent = -1;  // indices into the model's frames; -1 none
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
};

// One mesh of the file.
struct SkinnedMeshContainer {
    std::string name;
    int32_t frame = 0;  // the frame holding the mesh
    // As loaded, sorted by attribute (faces of a subset together).
    gfx::Mesh mesh;
    // One per attribute id; ambient = diffuse.
    std::vector<gfx::Material> materials;
    std::vector<int32_t> textureIds;  // texture library ids, 0 none
    std::vector<std::string> textureFiles;

    // Skin (empty bones: a plain mesh).
    bool skinned = false;
    std::vector<std::string> boneNames;
    std::vector<gfx::Matrix> boneOffsets;
    std::vector<int32_t> boneFrames;  // resolved by name; -1 when missing
    // Bone index boneNames.size() stands for the mesh's own frame.
    SkinInfluences influences;
    uint32_t maxFaceInfluences = 0;

    // Device side: the draw mesh (skinned into for skinned meshes).
    gfx::MeshBuffers buffers;
};

struct AnimationTrack {
    int32_t frame = 0;
    BoneKeys keys;
};

struct SkinAnimationSet {
    std::string name;
    std::vector<AnimationTrack> tracks;
};

class SkinnedModel {
public:
    // The value kept with each loaded model; nothing reads it.
    static constexpr float kKeptValue = 200.0f;

    SkinnedModel();
    ~SkinnedModel();
    SkinnedModel(const SkinnedModel&) = delete;
    SkinnedModel& operator=(const SkinnedModel&) = delete;

    // Builds the model from a parsed file: top-level frames under the root,
    // top-level meshes on the root, animation sets, bones resolved, the
    // bounding sphere. Texture file names of the materials are registered
    // with the process's texture library (relative to the working folder).
    // False with a reason for a mesh the loader refuses; warnings collect
    // what was dropped (unknown bones, keys of missing frames).
    bool Load(const gfx::XDocument& document, std::string* error = nullptr,
              std::vector<std::string>* warnings = nullptr);

    // Applies every animation set at ticks (each set in file order, so a
    // later set wins for a frame both move).
    void SetTime(double ticks);
    // Combined matrices of every frame, the root's parent being parent.
    void UpdateMatrices(const gfx::Matrix& parent);
    // Skins every skinned mesh into target vertex records laid out as its
    // mesh (used by Draw; exposed for tests and benchmarks).
    void SkinInto(const SkinnedMeshContainer& container, uint8_t* target);

    // Device buffers of every mesh; Draw makes them when missing.
    gfx::HResult RestoreDeviceObjects(gfx::Device& device);
    void InvalidateDeviceObjects();

    // Draws every mesh (nothing while the runtime's scene-change guard is
    // above 0). materials: each subset's material; textures: each subset's
    // texture on stage 0; overrideMode 1 or 2: the fish-shading materials
    // replace them (see SkinnedModel.cpp). The world transform is given back.
    gfx::HResult Draw(gfx::Device& device, bool materials, bool textures, int32_t overrideMode);

    const std::string& FileName() const { return m_fileName; }
    void SetFileName(std::string name) { m_fileName = std::move(name); }
    const std::vector<BoneFrame>& Frames() const { return m_frames; }
    std::vector<BoneFrame>& MutableFrames() { return m_frames; }
    const std::vector<SkinnedMeshContainer>& Containers() const { return m_containers; }
    const std::vector<SkinAnimationSet>& AnimationSets() const { return m_sets; }
    // The first frame of that name in tree order, or -1.
    int32_t FindFrame(std::string_view name) const;

    // The file's AnimTicksPerSecond, or kSkinTicksPerSecond without one.
    double TicksPerSecond() const { return m_ticksPerSecond; }
    const gfx::Vec3& SphereCentre() const { return m_centre; }
    float SphereRadius() const { return m_radius; }
    double CurrentTime() const { return m_currentTime; }
    float KeptValue() const { return m_keptValue; }

private:
    bool LoadFrame(const gfx::XDataObject& data, int32_t frame, std::string* error, int depth);
    bool LoadMesh(const gfx::XDataObject& data, int32_t frame, std::string* error);
    void LoadAnimationSet(const gfx::XDataObject& data);
    int32_t AddFrame(std::string name, int32_t parent);
    void ResolveBones();
    void ComputeSphere();
    void ReleaseTextures();
    void PrepareBoneMatrices(const SkinnedMeshContainer& container);
    gfx::HResult MakeBuffers(gfx::Device& device, SkinnedMeshContainer& container);

    std::string m_fileName;
    std::vector<BoneFrame> m_frames;  // [0] the root
    std::vector<SkinnedMeshContainer> m_containers;
    std::vector<SkinAnimationSet> m_sets;
    std::vector<std::string> m_warnings;
    gfx::Vec3 m_centre;
    float m_radius = 0.0f;
    double m_currentTime = 0.0;
    double m_ticksPerSecond = kSkinTicksPerSecond;
    float m_keptValue = kKeptValue;
    // Sized for the largest bone count of all skinned meshes, plus the
    // mesh's own frame.
    std::vector<SkinMatrix> m_boneMatrices;
    uint64_t m_deviceSerial = 0;  // the device the buffers belong to (0: none)
};

}  // namespace anim
