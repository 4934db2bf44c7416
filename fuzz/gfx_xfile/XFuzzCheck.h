#pragma once
// What every .x fuzz target checks besides "no crash": a file that loads can
// be written again and the copy loads too, with as many top-level objects;
// every Mesh and AnimationSet in it goes through its loader, and a mesh that
// loads has valid indices and adjacency.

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
