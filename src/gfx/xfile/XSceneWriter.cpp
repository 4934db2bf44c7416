/*
 * Turns in-memory frames, meshes, skins and animation sets into a tree of XDataObject nodes, then
 * hands the root nodes to WriteXFile to produce the file bytes. Each node comes from NewObject,
 * which attaches the standard template of that name. Its members are appended value by value
 * through a MemberBuilder, which records the member's span of values when it goes out of scope.
 * Members must therefore be built one at a time, in the template's declared order. MakeFrameObject
 * recurses through child frames, building each mesh with MakeMeshObject and appending the skin
 * objects to it.
 */
#include "gfx/xfile/XSceneWriter.h"

#include <algorithm>

#include "gfx/xfile/XFile.h"
#include "platform/Colour.h"

namespace gfx {

namespace {

// Starts an object of a standard template.
std::unique_ptr<XDataObject> NewObject(const char* templateName, const std::string& name = "") {
    auto object = std::make_unique<XDataObject>(templateName, name);
    // The lookup is by name, exact first and then case-insensitive; an unknown name leaves the
    // object with a null template.
    object->SetTemplate(StandardXFile().Templates().FindShared(templateName));
    return object;
}

// Appends values as one member.
class MemberBuilder {
public:
    // m_first is the object's value count at construction, so the member covers every value
    // appended from now until destruction.
    MemberBuilder(XDataObject& object, const char* name)
        : m_object(object), m_name(name), m_first(object.ValueCount()) {}
    // Registering in the destructor means two builders on the same object must never overlap in
    // time, or the first member's span would swallow the second's values. That is why longer
    // members are built inside their own braces, and one-value members use a temporary that dies
    // at the end of its statement.
    ~MemberBuilder() { m_object.AddMember(m_name, m_first, m_object.ValueCount() - m_first); }
    MemberBuilder(const MemberBuilder&) = delete;
    MemberBuilder& operator=(const MemberBuilder&) = delete;

    MemberBuilder& Dword(uint32_t value) {
        m_object.AddNumber(XPrimitive::Dword, value);
        return *this;
    }
    MemberBuilder& Word(uint32_t value) {
        m_object.AddNumber(XPrimitive::Word, value);
        return *this;
    }
    MemberBuilder& Float(float value) {
        m_object.AddNumber(XPrimitive::Float, value);
        return *this;
    }
    MemberBuilder& String(const std::string& value) {
        m_object.AddString(XPrimitive::String, value);
        return *this;
    }

private:
    XDataObject& m_object;
    const char* m_name;
    size_t m_first;
};

// Three floats in x, y, z order, matching the Vector template.
void AddVector(MemberBuilder& member, const Vec3& v) {
    member.Float(v.x).Float(v.y).Float(v.z);
}

// Writes the count member and then the face array, each face as 3 followed by its three corner
// indices. Only triangles are written. For a mesh of 2 faces: 2, then 3 a b c, 3 d e f.
void AddFaces(XDataObject& object, const Mesh& mesh, const char* countName, const char* name) {
    // A temporary builder, so the count member is closed before the faces builder starts
    // collecting.
    MemberBuilder(object, countName).Dword(mesh.FaceCount());
    MemberBuilder faces(object, name);
    for (uint32_t face = 0; face < mesh.FaceCount(); ++face) {
        faces.Dword(3)
            .Dword(mesh.Index(face, 0))
            .Dword(mesh.Index(face, 1))
            .Dword(mesh.Index(face, 2));
    }
}

// The members follow the Material template: faceColor as diffuse RGBA, power, then specular and
// emissive as RGB only, so their alpha is dropped.
std::unique_ptr<XDataObject> MakeMaterial(const MeshMaterial& material) {
    auto object = NewObject("Material");
    {
        MemberBuilder m(*object, "faceColor");
        m.Float(material.diffuse.r)
            .Float(material.diffuse.g)
            .Float(material.diffuse.b)
            .Float(material.diffuse.a);
    }
    MemberBuilder(*object, "power").Float(material.power);
    {
        MemberBuilder m(*object, "specularColor");
        m.Float(material.specular.r).Float(material.specular.g).Float(material.specular.b);
    }
    {
        MemberBuilder m(*object, "emissiveColor");
        m.Float(material.emissive.r).Float(material.emissive.g).Float(material.emissive.b);
    }
    // A TextureFilename child is written only when a texture file is named, so a material without
    // one has no children.
    if (!material.textureFile.empty()) {
        auto texture = NewObject("TextureFilename");
        MemberBuilder(*texture, "filename").String(material.textureFile);
        object->AddChild(std::move(texture));
    }
    return object;
}

// Row-major: all four values of row 0 first, so the 16 floats run m[0][0], m[0][1] … m[3][3].
void AddMatrix(MemberBuilder& member, const Matrix& m) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            member.Float(m.m[row][column]);
        }
    }
}

// One AnimationKey of a key type: time, value count, values per key.
template <class Key, class Write>
std::unique_ptr<XDataObject> MakeKeys(uint32_t keyType, uint32_t valueCount,
                                      const std::vector<Key>& keys, Write write) {
    auto object = NewObject("AnimationKey");
    MemberBuilder(*object, "keyType").Dword(keyType);
    MemberBuilder(*object, "nKeys").Dword(static_cast<uint32_t>(keys.size()));
    MemberBuilder values(*object, "keys");
    for (const Key& key : keys) {
        // Each key is its time cast to uint32_t, the value count, then the values from write. For
        // example, a rotation key at time 10 gives 10, 4, w, x, y, z.
        values.Dword(static_cast<uint32_t>(key.time)).Dword(valueCount);
        write(values, key);
    }
    return object;
}

// The fill material for attribute ids beyond the caller's list: opaque white diffuse, with black
// specular and emissive.
MeshMaterial WhiteMaterial() {
    MeshMaterial material;
    material.diffuse = {1, 1, 1, 1};
    material.specular = {0, 0, 0, 1};
    material.emissive = {0, 0, 0, 1};
    return material;
}

}  // namespace

std::unique_ptr<XDataObject> MakeMeshObject(const Mesh& mesh,
                                            std::span<const MeshMaterial> materials,
                                            const std::string& name) {
    auto object = NewObject("Mesh", name);
    uint32_t vertexCount = mesh.VertexCount();
    // nVertices is written before the vertex array so that the array's declared length member
    // already holds the right value.
    MemberBuilder(*object, "nVertices").Dword(vertexCount);
    {
        MemberBuilder vertices(*object, "vertices");
        for (uint32_t v = 0; v < vertexCount; ++v) {
            AddVector(vertices, mesh.Position(v));
        }
    }
    AddFaces(*object, mesh, "nFaces", "faces");

    const FvfLayout& layout = mesh.Layout();
    // Normals are one per vertex. Their face list reuses the mesh's own vertex indices, so the
    // faceNormals member is identical to faces.
    if (layout.normal != FvfLayout::kAbsent) {
        auto normals = NewObject("MeshNormals");
        MemberBuilder(*normals, "nNormals").Dword(vertexCount);
        {
            MemberBuilder values(*normals, "normals");
            for (uint32_t v = 0; v < vertexCount; ++v) {
                AddVector(values, mesh.Normal(v));
            }
        }
        AddFaces(*normals, mesh, "nFaceNormals", "faceNormals");
        object->AddChild(std::move(normals));
    }
    // Only texture set 0 is written, and only the first two components of each coordinate, since
    // the template holds u and v only.
    if (layout.texSets > 0) {
        auto coords = NewObject("MeshTextureCoords");
        MemberBuilder(*coords, "nTextureCoords").Dword(vertexCount);
        {
            MemberBuilder values(*coords, "textureCoords");
            for (uint32_t v = 0; v < vertexCount; ++v) {
                Vec4 t = mesh.TexCoord(v, 0);
                values.Float(t.x).Float(t.y);
            }
        }
        object->AddChild(std::move(coords));
    }
    if (layout.diffuse != FvfLayout::kAbsent) {
        auto colours = NewObject("MeshVertexColors");
        MemberBuilder(*colours, "nVertexColors").Dword(vertexCount);
        {
            MemberBuilder values(*colours, "vertexColors");
            for (uint32_t v = 0; v < vertexCount; ++v) {
                // Each IndexedColor entry is the vertex index followed by the unpacked RGBA
                // floats.
                platform::ColourF c = platform::UnpackColour(mesh.Diffuse(v));
                values.Dword(v).Float(c.r).Float(c.g).Float(c.b).Float(c.a);
            }
        }
        object->AddChild(std::move(colours));
    }
    // A copy, so the caller's span is never changed when it is padded with white materials.
    std::vector<MeshMaterial> used(materials.begin(), materials.end());
    uint32_t highest = 0;
    for (uint32_t attribute : mesh.Attributes()) {
        highest = std::max(highest, attribute);
    }
    // A material list is written when materials were supplied or when any face uses an attribute
    // above 0. If the list is empty and every attribute is 0, no MeshMaterialList is written.
    if (!used.empty() || highest > 0) {
        // Pads so that every attribute id has a material. With 2 materials and a highest attribute
        // of 4, the list grows to 5 and entries 2–4 are white. A longer list is kept whole.
        if (used.size() <= highest) {
            used.resize(static_cast<size_t>(highest) + 1, WhiteMaterial());
        }
        auto list = NewObject("MeshMaterialList");
        MemberBuilder(*list, "nMaterials").Dword(static_cast<uint32_t>(used.size()));
        MemberBuilder(*list, "nFaceIndexes").Dword(mesh.FaceCount());
        {
            MemberBuilder indexes(*list, "faceIndexes");
            for (uint32_t attribute : mesh.Attributes()) {
                indexes.Dword(attribute);
            }
        }
        for (const MeshMaterial& material : used) {
            list->AddChild(MakeMaterial(material));
        }
        object->AddChild(std::move(list));
    }
    return object;
}

std::vector<std::unique_ptr<XDataObject>> MakeSkinObjects(const Mesh& mesh,
                                                          std::span<const XBoneWeights> bones) {
    std::vector<std::unique_ptr<XDataObject>> objects;
    // Counts how many bone entries name each vertex. Indices outside the mesh are ignored, and a
    // vertex a bone lists twice is counted twice.
    std::vector<uint32_t> perVertex(mesh.VertexCount(), 0);
    for (const XBoneWeights& bone : bones) {
        for (uint32_t v : bone.vertices) {
            if (v < perVertex.size()) {
                ++perVertex[v];
            }
        }
    }
    uint32_t maxPerVertex = 0;
    for (uint32_t count : perVertex) {
        maxPerVertex = std::max(maxPerVertex, count);
    }
    // Per face: the bones that move any of its corners.
    uint32_t maxPerFace = 0;
    // moves[b][v] is true when bone b lists vertex v. It lets the per-face pass test each corner
    // without searching the bone's vertex list again.
    std::vector<std::vector<bool>> moves(bones.size(), std::vector<bool>(mesh.VertexCount()));
    for (size_t b = 0; b < bones.size(); ++b) {
        for (uint32_t v : bones[b].vertices) {
            if (v < mesh.VertexCount()) {
                moves[b][v] = true;
            }
        }
    }
    for (uint32_t face = 0; face < mesh.FaceCount(); ++face) {
        uint32_t count = 0;
        for (size_t b = 0; b < bones.size(); ++b) {
            for (int corner = 0; corner < 3; ++corner) {
                const uint32_t v = mesh.Index(face, corner);
                if (v < mesh.VertexCount() && moves[b][v]) {
                    ++count;
                    // Leaving the corner loop counts each bone at most once per face. If bone A
                    // moves corners 0 and 1 and bone B moves corner 2, the face counts 2.
                    break;
                }
            }
        }
        maxPerFace = std::max(maxPerFace, count);
    }
    auto header = NewObject("XSkinMeshHeader");
    MemberBuilder(*header, "nMaxSkinWeightsPerVertex").Word(maxPerVertex);
    MemberBuilder(*header, "nMaxSkinWeightsPerFace").Word(maxPerFace);
    MemberBuilder(*header, "nBones").Word(static_cast<uint32_t>(bones.size()));
    objects.push_back(std::move(header));
    for (const XBoneWeights& bone : bones) {
        auto weights = NewObject("SkinWeights");
        MemberBuilder(*weights, "transformNodeName").String(bone.boneName);
        // Vertex and weight lists of different lengths are cut to the shorter one. Indices are
        // written as given, without the range check used for the counts above.
        const size_t count = std::min(bone.vertices.size(), bone.weights.size());
        MemberBuilder(*weights, "nWeights").Dword(static_cast<uint32_t>(count));
        {
            MemberBuilder indices(*weights, "vertexIndices");
            for (size_t i = 0; i < count; ++i) {
                indices.Dword(bone.vertices[i]);
            }
        }
        {
            MemberBuilder values(*weights, "weights");
            for (size_t i = 0; i < count; ++i) {
                values.Float(bone.weights[i]);
            }
        }
        {
            MemberBuilder offset(*weights, "matrixOffset");
            AddMatrix(offset, bone.offset);
        }
        objects.push_back(std::move(weights));
    }
    return objects;
}

// Within each Animation, the keys are emitted as rotation (0, four values), scale (1), position
// (2, three values each) and matrix (4, sixteen values). A kind with no keys gets no AnimationKey.
std::unique_ptr<XDataObject> MakeAnimationSetObject(const XAnimationSet& set) {
    auto object = NewObject("AnimationSet", set.name);
    for (const XAnimation& animation : set.animations) {
        auto part = NewObject("Animation", animation.name);
        if (!animation.frameName.empty()) {
            // The frame is referred to by name only; an animation with an empty frame name gets no
            // reference.
            part->AddReference(animation.frameName, std::nullopt, {});
        }
        if (!animation.rotationKeys.empty()) {
            part->AddChild(MakeKeys(
                0, 4, animation.rotationKeys, [](MemberBuilder& m, const XRotationKey& key) {
                    m.Float(key.value.w).Float(key.value.x).Float(key.value.y).Float(key.value.z);
                }));
        }
        auto vector = [](MemberBuilder& m, const XVectorKey& key) { AddVector(m, key.value); };
        if (!animation.scaleKeys.empty()) {
            part->AddChild(MakeKeys(1, 3, animation.scaleKeys, vector));
        }
        if (!animation.positionKeys.empty()) {
            part->AddChild(MakeKeys(2, 3, animation.positionKeys, vector));
        }
        if (!animation.matrixKeys.empty()) {
            part->AddChild(
                MakeKeys(4, 16, animation.matrixKeys,
                         [](MemberBuilder& m, const XMatrixKey& key) { AddMatrix(m, key.value); }));
        }
        object->AddChild(std::move(part));
    }
    return object;
}

std::unique_ptr<XDataObject> MakeFrameObject(const XFrameNode& frame) {
    auto object = NewObject("Frame", frame.name);
    if (frame.matrix) {
        auto matrix = NewObject("FrameTransformMatrix");
        {
            MemberBuilder values(*matrix, "frameMatrix");
            AddMatrix(values, *frame.matrix);
        }
        object->AddChild(std::move(matrix));
    }
    for (const XMeshNode& mesh : frame.meshes) {
        // A node with a null mesh pointer is skipped entirely, including its materials and skin.
        if (mesh.mesh != nullptr) {
            std::unique_ptr<XDataObject> meshObject =
                MakeMeshObject(*mesh.mesh, mesh.materials, mesh.name);
            // Skin objects are added after the normals, coordinates, colours and material list
            // that MakeMeshObject already attached.
            if (!mesh.skin.empty()) {
                for (auto& skin : MakeSkinObjects(*mesh.mesh, mesh.skin)) {
                    meshObject->AddChild(std::move(skin));
                }
            }
            object->AddChild(std::move(meshObject));
        }
    }
    // Recursion, so nested frames come out in the order of each children vector.
    for (const XFrameNode& child : frame.children) {
        object->AddChild(MakeFrameObject(child));
    }
    return object;
}

std::vector<uint8_t> WriteFramesToX(std::span<const XFrameNode> roots,
                                    const XWriteOptions& options) {
    return WriteFramesToX(roots, {}, options);
}

std::vector<uint8_t> WriteFramesToX(std::span<const XFrameNode> roots,
                                    std::span<const XAnimationSet> animationSets,
                                    const XWriteOptions& options) {
    // owned keeps every built tree alive until WriteXFile returns, while objects passes the same
    // roots as plain pointers in file order: frames first, then animation sets.
    std::vector<std::unique_ptr<XDataObject>> owned;
    std::vector<const XDataObject*> objects;
    for (const XFrameNode& root : roots) {
        owned.push_back(MakeFrameObject(root));
        objects.push_back(owned.back().get());
    }
    for (const XAnimationSet& set : animationSets) {
        owned.push_back(MakeAnimationSetObject(set));
        objects.push_back(owned.back().get());
    }
    return WriteXFile(objects, {}, options);
}

}  // namespace gfx
