#pragma once
// Meshes and their skins from Mesh data objects of .x files.
//
// A Mesh object holds positions, faces of three or more corners, and child
// objects: MeshNormals (normals with their own face indices), MeshTextureCoords
// and MeshVertexColors (one per position), MeshMaterialList (a material index
// per face and the Material objects, each with an optional TextureFilename),
// and for skinned meshes XSkinMeshHeader and one SkinWeights per bone.
//
// The loaded mesh has one vertex per position, plus a copy of a position for
// every further normal it is used with (normals are indexed separately in the
// file); vertexOrigin tells which file vertex each mesh vertex came from.
// Faces are split into triangles as fans (0, i, i + 1) in file order, each
// triangle keeping its face's material index as attribute id. The vertex
// format is XYZ, plus NORMAL, DIFFUSE and TEX1 when the file has normals,
// vertex colours and texture coordinates.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/math/Matrix.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XDataObject.h"

namespace gfx {

struct XMesh {
    std::string name;
    Mesh mesh;
    // One per attribute id. A mesh without a material list gets one white
    // material (diffuse (1, 1, 1, 1)) so that its faces are drawn. Ambient is
    // left black: the file has none.
    std::vector<MeshMaterial> materials;
    std::vector<uint32_t> vertexOrigin;  // per mesh vertex: its file vertex index
    // Per triangle: the file face it was cut from.
    std::vector<uint32_t> faceOrigin;
    uint32_t fileVertexCount = 0;  // nVertices as the file declares it
    uint32_t fileFaceCount = 0;    // nFaces as declared, before splitting
    bool hasNormals = false;
    bool hasTexCoords = false;
    bool hasColours = false;
    // Parts dropped or filled in (short texture coordinate lists, faces of
    // fewer than three corners, missing materials), each naming the mesh.
    std::vector<std::string> warnings;
};

// Loads a Mesh data object. options are mesh option bits (kMesh32Bit, pool
// bits); 32-bit indices are chosen anyway when there are more than 65535
// vertices. Adjacency is computed with vertices that come from the same file
// vertex counting as one point. Fails with a message that names the mesh and
// the problem for indices out of range, wrong counts, or a non-Mesh object.
bool LoadMeshFromXof(const XDataObject& meshObject, uint32_t options, XMesh& out,
                     std::string* error = nullptr);

// The influence of one bone on the vertices of a loaded mesh.
struct XBoneWeights {
    std::string boneName;                // the frame that moves these vertices
    std::vector<uint32_t> vertices;      // mesh vertex indices (after splitting)
    std::vector<float> weights;          // one per vertex
    Matrix offset = Matrix::Identity();  // mesh space to bone space
};

struct XSkinInfo {
    // From XSkinMeshHeader when present, else computed from the weights.
    uint32_t maxWeightsPerVertex = 0;
    uint32_t maxWeightsPerFace = 0;
    std::vector<XBoneWeights> bones;  // SkinWeights in file order
    std::vector<std::string> warnings;
};

// The skin of a Mesh object already loaded into mesh: every SkinWeights child
// becomes a bone, its file vertex indices carried over to every mesh vertex
// made from them. Entries whose vertex index is out of range are dropped with a
// warning; a SkinWeights with mismatched arrays is dropped with a warning.
// A mesh without SkinWeights gives no bones.
XSkinInfo LoadSkinInfoFromXof(const XDataObject& meshObject, const XMesh& mesh);

}  // namespace gfx
