#include "gfx/xfile/XSceneWriter.h"

#include <algorithm>

#include "gfx/xfile/XFile.h"
#include "platform/Colour.h"

namespace gfx {

namespace {

// Starts an object of a standard template.
std::unique_ptr<XDataObject> NewObject(const char* templateName, const std::string& name = "") {
    auto object = std::make_unique<XDataObject>(templateName, name);
    object->SetTemplate(StandardXFile().Templates().FindShared(templateName));
    return object;
}

// Appends values as one member.
class MemberBuilder {
public:
    MemberBuilder(XDataObject& object, const char* name)
        : m_object(object), m_name(name), m_first(object.ValueCount()) {}
    ~MemberBuilder() { m_object.AddMember(m_name, m_first, m_object.ValueCount() - m_first); }
    MemberBuilder(const MemberBuilder&) = delete;
    MemberBuilder& operator=(const MemberBuilder&) = delete;

    MemberBuilder& Dword(uint32_t value) {
        m_object.AddNumber(XPrimitive::Dword, value);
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

void AddVector(MemberBuilder& member, const Vec3& v) {
    member.Float(v.x).Float(v.y).Float(v.z);
}

void AddFaces(XDataObject& object, const Mesh& mesh, const char* countName, const char* name) {
    MemberBuilder(object, countName).Dword(mesh.FaceCount());
    MemberBuilder faces(object, name);
    for (uint32_t face = 0; face < mesh.FaceCount(); ++face) {
        faces.Dword(3)
            .Dword(mesh.Index(face, 0))
            .Dword(mesh.Index(face, 1))
            .Dword(mesh.Index(face, 2));
    }
}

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
    if (!material.textureFile.empty()) {
        auto texture = NewObject("TextureFilename");
        MemberBuilder(*texture, "filename").String(material.textureFile);
        object->AddChild(std::move(texture));
    }
    return object;
}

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
    MemberBuilder(*object, "nVertices").Dword(vertexCount);
    {
        MemberBuilder vertices(*object, "vertices");
        for (uint32_t v = 0; v < vertexCount; ++v) {
            AddVector(vertices, mesh.Position(v));
        }
    }
    AddFaces(*object, mesh, "nFaces", "faces");

    const FvfLayout& layout = mesh.Layout();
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
                platform::ColourF c = platform::UnpackColour(mesh.Diffuse(v));
                values.Dword(v).Float(c.r).Float(c.g).Float(c.b).Float(c.a);
            }
        }
        object->AddChild(std::move(colours));
    }
    std::vector<MeshMaterial> used(materials.begin(), materials.end());
    uint32_t highest = 0;
    for (uint32_t attribute : mesh.Attributes()) {
        highest = std::max(highest, attribute);
    }
    if (!used.empty() || highest > 0) {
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

std::unique_ptr<XDataObject> MakeFrameObject(const XFrameNode& frame) {
    auto object = NewObject("Frame", frame.name);
    if (frame.matrix) {
        auto matrix = NewObject("FrameTransformMatrix");
        {
            MemberBuilder values(*matrix, "frameMatrix");
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 4; ++column) {
                    values.Float(frame.matrix->m[row][column]);
                }
            }
        }
        object->AddChild(std::move(matrix));
    }
    for (const XMeshNode& mesh : frame.meshes) {
        if (mesh.mesh != nullptr) {
            object->AddChild(MakeMeshObject(*mesh.mesh, mesh.materials, mesh.name));
        }
    }
    for (const XFrameNode& child : frame.children) {
        object->AddChild(MakeFrameObject(child));
    }
    return object;
}

std::vector<uint8_t> WriteFramesToX(std::span<const XFrameNode> roots,
                                    const XWriteOptions& options) {
    std::vector<std::unique_ptr<XDataObject>> owned;
    std::vector<const XDataObject*> objects;
    for (const XFrameNode& root : roots) {
        owned.push_back(MakeFrameObject(root));
        objects.push_back(owned.back().get());
    }
    return WriteXFile(objects, {}, options);
}

}  // namespace gfx
