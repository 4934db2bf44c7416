#pragma once
// Frames and meshes built in code, written as .x files: each frame with its
// transform matrix, meshes with normals, texture coordinates (set 0), vertex
// colours, a material list whose materials name their texture files and, for
// skinned meshes, an XSkinMeshHeader and one SkinWeights per bone; animation
// sets follow the frames. What it writes reads back through XFile,
// LoadMeshFromXof, LoadSkinInfoFromXof and LoadAnimationSetFromXof with the
// same values.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/math/Matrix.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XAnimationLoader.h"
#include "gfx/xfile/XDataObject.h"
#include "gfx/xfile/XMeshLoader.h"
#include "gfx/xfile/XWriter.h"

namespace gfx {

struct XMeshNode {
    std::string name;
    const Mesh* mesh = nullptr;  // Not owned.
    // One per attribute id; faces with an id beyond the list use a white material.
    std::vector<MeshMaterial> materials;
    // Bones of a skinned mesh (vertex indices are the mesh's own); none for a
    // plain mesh.
    std::vector<XBoneWeights> skin = {};
};

struct XFrameNode {
    std::string name;
    std::optional<Matrix> matrix;  // no FrameTransformMatrix when absent
    std::vector<XMeshNode> meshes;
    std::vector<XFrameNode> children;  // written in this order
};

// A Mesh data object (with its MeshNormals, MeshTextureCoords,
// MeshVertexColors and MeshMaterialList children as the mesh has them).
std::unique_ptr<XDataObject> MakeMeshObject(const Mesh& mesh,
                                            std::span<const MeshMaterial> materials,
                                            const std::string& name);
// The skin of a mesh: an XSkinMeshHeader (influence counts worked out from
// the weights) followed by one SkinWeights per bone.
std::vector<std::unique_ptr<XDataObject>> MakeSkinObjects(const Mesh& mesh,
                                                          std::span<const XBoneWeights> bones);
// An AnimationSet: each animation refers to its frame by name and holds one
// AnimationKey per kind of key it has (rotation keys written w, x, y, z).
std::unique_ptr<XDataObject> MakeAnimationSetObject(const XAnimationSet& set);
// A Frame data object with its matrix, meshes and child frames.
std::unique_ptr<XDataObject> MakeFrameObject(const XFrameNode& frame);

// A whole file of the given root frames, then the animation sets (text,
// 32-bit floats by default).
std::vector<uint8_t> WriteFramesToX(std::span<const XFrameNode> roots,
                                    const XWriteOptions& options = {});
std::vector<uint8_t> WriteFramesToX(std::span<const XFrameNode> roots,
                                    std::span<const XAnimationSet> animationSets,
                                    const XWriteOptions& options = {});

}  // namespace gfx
