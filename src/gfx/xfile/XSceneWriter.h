#pragma once
// Frames and meshes built in code, written as .x files: each frame with its
// transform matrix, meshes with normals, texture coordinates (set 0), vertex
// colours and a material list whose materials name their texture files. What
// it writes reads back through XFile and LoadMeshFromXof with the same values.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/math/Matrix.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XDataObject.h"
#include "gfx/xfile/XWriter.h"

namespace gfx {

struct XMeshNode {
    std::string name;
    const Mesh* mesh = nullptr;  // Not owned.
    // One per attribute id; faces with an id beyond the list use a white material.
    std::vector<MeshMaterial> materials;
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
// A Frame data object with its matrix, meshes and child frames.
std::unique_ptr<XDataObject> MakeFrameObject(const XFrameNode& frame);

// A whole file of the given root frames (text, 32-bit floats by default).
std::vector<uint8_t> WriteFramesToX(std::span<const XFrameNode> roots,
                                    const XWriteOptions& options = {});

}  // namespace gfx
