#pragma once
// What every .x fuzz target checks besides "no crash": a file that loads can
// be written again and the copy loads too, with as many top-level objects;
// every Mesh and AnimationSet in it goes through its loader, and a mesh that
// loads has valid indices and adjacency (checked against its definition on
// small meshes).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gfx/xfile/XAnimationLoader.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XMeshLoader.h"
#include "gfx/xfile/XWriter.h"
#include "platform/MessageBox.h"

namespace xfuzz {

inline void CheckRewrite(const gfx::XDocument& document, gfx::XFormat format) {
    std::vector<uint8_t> copy = gfx::WriteXFile(document, {format, document.Header().floatBits});
    std::string error;
    auto again = gfx::StandardXFile().LoadFromMemory(copy, &error);
    if (!again || again->Objects().size() != document.Objects().size()) {
        __builtin_trap();
    }
}

// For small meshes: each neighbour is the first other face, in face order,
// with the reverse edge between the same file vertices.
inline void CheckAdjacencyByDefinition(const gfx::XMesh& mesh) {
    const gfx::Mesh& m = mesh.mesh;
    if (m.FaceCount() > 256) {
        return;
    }
    auto point = [&](uint32_t face, uint32_t k) {
        return mesh.vertexOrigin[m.Index(face, static_cast<int>(k % 3))];
    };
    for (uint32_t face = 0; face < m.FaceCount(); ++face) {
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t expected = gfx::kNoNeighbour;
            for (uint32_t other = 0; other < m.FaceCount() && expected == gfx::kNoNeighbour;
                 ++other) {
                for (uint32_t j = 0; j < 3 && other != face; ++j) {
                    if (point(other, j) == point(face, k + 1) &&
                        point(other, j + 1) == point(face, k)) {
                        expected = other;
                        break;
                    }
                }
            }
            if (m.Adjacency()[face * 3 + k] != expected) {
                __builtin_trap();
            }
        }
    }
}

inline void RunLoaders(const gfx::XDataObject& object, int depth) {
    if (depth > 300) {
        return;
    }
    if (object.Is("Mesh")) {
        gfx::XMesh mesh;
        std::string error;
        if (gfx::LoadMeshFromXof(object, 0, mesh, &error)) {
            const gfx::Mesh& m = mesh.mesh;
            if (!m.IndicesValid() || m.Adjacency().size() != size_t{m.FaceCount()} * 3 ||
                mesh.vertexOrigin.size() != m.VertexCount()) {
                __builtin_trap();
            }
            for (uint32_t neighbour : m.Adjacency()) {
                if (neighbour != gfx::kNoNeighbour && neighbour >= m.FaceCount()) {
                    __builtin_trap();
                }
            }
            CheckAdjacencyByDefinition(mesh);
            gfx::XSkinInfo skin = gfx::LoadSkinInfoFromXof(object, mesh);
            for (const auto& bone : skin.bones) {
                for (uint32_t v : bone.vertices) {
                    if (v >= m.VertexCount()) {
                        __builtin_trap();
                    }
                }
            }
        } else if (error.empty()) {
            __builtin_trap();
        }
    } else if (object.Is("AnimationSet")) {
        gfx::XAnimationSet set;
        std::vector<std::string> warnings;
        gfx::LoadAnimationSetFromXof(object, set, warnings);
    }
    for (const gfx::XChild& child : object.Children()) {
        if (child.object) {
            RunLoaders(*child.object, depth + 1);
        }
    }
}

// Loads header + body; on success runs the loaders and checks the rewrites
// the encoding allows.
inline void LoadAndCheck(const std::string& header, const uint8_t* data, size_t size) {
    static platform::MessageRecorder* quiet = new platform::MessageRecorder();
    quiet->Clear();
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), data, data + size);
    std::string error;
    auto document = gfx::StandardXFile().LoadFromMemory(file, &error);
    if (!document) {
        if (error.empty()) {
            __builtin_trap();  // a failure must say why
        }
        return;
    }
    for (const auto& object : document->Objects()) {
        RunLoaders(*object, 0);
    }
    gfx::XFormat format = document->Header().format;
    bool text = format == gfx::XFormat::Text || format == gfx::XFormat::TextCompressed;
    // Binary names may hold anything, so only the binary copy of a binary file
    // must read back; text names survive both encodings.
    CheckRewrite(*document, gfx::XFormat::Binary);
    if (text) {
        CheckRewrite(*document, gfx::XFormat::Text);
    }
}

}  // namespace xfuzz
