#pragma once
// Device buffers of a system-memory mesh: a vertex buffer in the mesh's
// vertex format holding its vertex records, and an index buffer of its
// faces in the mesh's index width.

#include <cstdint>
#include <memory>

#include "gfx/device/Device.h"
#include "gfx/mesh/Mesh.h"

namespace gfx {

struct MeshBuffers {
    std::shared_ptr<VertexBuffer> vertices;
    std::shared_ptr<IndexBuffer> indices;
    uint32_t fvf = 0;
    uint32_t stride = 0;

    bool Valid() const { return vertices != nullptr && indices != nullptr; }
};

// Makes both buffers with the given usage bits (Usage::k...) in the managed
// pool and fills them. A mesh without vertices or faces, or with an index
// beyond its vertices, gives empty buffers and kFalse; a device refusal its
// failure code (buffers empty).
HResult CreateMeshBuffers(Device& device, const Mesh& mesh, uint32_t usage, MeshBuffers& out);

}  // namespace gfx
