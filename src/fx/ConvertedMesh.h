#pragma once
// A mesh container's copy in the vertex layout of a vertex-shader pass
// (ShaderPass::ConvertContainer fills it; the frame hierarchy keeps one per
// container and pass kind), with its device buffers.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gfx/device/Device.h"
#include "gfx/device/MeshBuffers.h"
#include "gfx/mesh/Mesh.h"

namespace fx {

struct ConvertedMesh {
    // The pass kind that converted it (102, 103 or 104); 0 while unconverted.
    int32_t kindCode = 0;
    std::optional<gfx::Mesh> mesh;
    uint32_t faceCount = 0;
    uint32_t vertexCount = 0;
    // Toon and fur/grass: the attribute table of the sorted copy.
    std::vector<gfx::AttributeRange> attributes;
    // Set when a conversion failed: the container is not converted again.
    bool failed = false;
    gfx::MeshBuffers buffers;
    uint64_t deviceSerial = 0;  // the device the buffers belong to (0: none)

    // The device buffers for device, made when missing or made for another
    // device; false when there is no mesh or the device refused.
    bool Buffers(gfx::Device& target);
    void Invalidate() {
        buffers = {};
        deviceSerial = 0;
    }
};

// What a pass that draws meshes itself is given: the converted copy and the
// file materials of the container (one per attribute id), and whether the
// drawer wants those materials used.
struct PassMesh {
    ConvertedMesh* converted = nullptr;  // Not owned.
    std::span<const gfx::Material> materials;
    bool ownMaterials = true;
};

}  // namespace fx
