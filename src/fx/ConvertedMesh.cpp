/*
 * Makes device buffers for the converted mesh lazily, one set per device serial; they are rebuilt
 * for another device and left empty when there is no mesh or creation fails.
 */
#include "fx/ConvertedMesh.h"

namespace fx {

bool ConvertedMesh::Buffers(gfx::Device& target) {
    if (deviceSerial == target.Serial() && buffers.Valid()) {
        return true;
    }
    Invalidate();
    if (!mesh) {
        return false;
    }
    // A mesh with a dynamic vertex buffer gets dynamic, write-only buffers; any other mesh gets
    // write-only buffers.
    const uint32_t usage = (mesh->Options() & gfx::kMeshVbDynamic) != 0
                               ? gfx::Usage::kDynamic | gfx::Usage::kWriteOnly
                               : gfx::Usage::kWriteOnly;
    if (gfx::Failed(gfx::CreateMeshBuffers(target, *mesh, usage, buffers)) || !buffers.Valid()) {
        buffers = {};
        return false;
    }
    deviceSerial = target.Serial();
    return true;
}

}  // namespace fx
