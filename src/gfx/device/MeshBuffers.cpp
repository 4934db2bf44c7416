/*
 * Uploads a system-memory mesh into two managed device buffers. It creates a vertex buffer of
 * VertexCount * Stride bytes, locks the whole buffer, copies the vertex records in, and then does
 * the same for the index bytes in 16- or 32-bit width. The finished pair, with its FVF and stride,
 * is moved into out only after every step has succeeded.
 */
#include "gfx/device/MeshBuffers.h"

#include <cstring>
#include <vector>

namespace gfx {

HResult CreateMeshBuffers(Device& device, const Mesh& mesh, uint32_t usage, MeshBuffers& out) {
    // Out is reset first, so each early return, including a device failure, leaves it empty.
    out = {};
    if (mesh.VertexCount() == 0 || mesh.FaceCount() == 0 || !mesh.IndicesValid()) {
        return kFalse;
    }
    const uint32_t vertexBytes = mesh.VertexCount() * mesh.Stride();
    MeshBuffers made;
    HResult hr =
        device.CreateVertexBuffer(vertexBytes, usage, mesh.GetFvf(), Pool::Managed, &made.vertices);
    if (Failed(hr)) {
        return hr;
    }
    uint8_t* bytes = nullptr;
    // An offset of 0 and a size of 0 lock the whole buffer, because a zero size runs to its end.
    hr = made.vertices->Lock(0, 0, &bytes);
    if (Failed(hr)) {
        return hr;
    }
    std::memcpy(bytes, mesh.VertexBytes().data(), vertexBytes);
    made.vertices->Unlock();

    const std::vector<uint8_t> indexBytes = mesh.IndexBufferBytes();
    const Format format = mesh.Uses32BitIndices() ? Format::Index32 : Format::Index16;
    hr = device.CreateIndexBuffer(static_cast<uint32_t>(indexBytes.size()), usage, format,
                                  Pool::Managed, &made.indices);
    if (Failed(hr)) {
        return hr;
    }
    hr = made.indices->Lock(0, 0, &bytes);
    if (Failed(hr)) {
        return hr;
    }
    std::memcpy(bytes, indexBytes.data(), indexBytes.size());
    made.indices->Unlock();
    made.fvf = mesh.GetFvf();
    made.stride = mesh.Stride();
    out = std::move(made);
    return kOk;
}

}  // namespace gfx
