#pragma once
// The part of the device state that decides the shape of the generated
// fixed-function program (or, with a vertex program, of the pixel stages that
// follow it). The key is normalised: arguments an operation does
// not read, stages after the first disabled one, lights when lighting is off,
// texture coordinates of stages that sample nothing, all read as zero, so that
// states which draw alike share one program. Numbers (matrices, colours, fog
// range, alpha reference, texture factor) are uniforms and never in the key.
// Every field is a byte: the key has no padding and compares with memcmp.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfx/device/DeviceState.h"

namespace gfx {

struct FfpStageKey {
    static constexpr uint8_t kUnused = 0xff;

    uint8_t colorOp = 0;              // TextureOp value
    uint8_t colorArg[3] = {0, 0, 0};  // arg0, arg1, arg2 (D3DTA with modifiers) or kUnused
    uint8_t alphaOp = 0;
    uint8_t alphaArg[3] = {0, 0, 0};
    uint8_t resultTemp = 0;   // the result goes to the temporary register
    uint8_t textureKind = 0;  // 0 nothing sampled (reads white), 1 2D, 2 cube
    uint8_t texGen = 0;  // TexCoordIndex high word >> 16: 0 set, 1 normal, 2 position, 3 reflection
    uint8_t texSet = 0;  // coordinate set read when texGen is 0
    uint8_t texSetSize = 0;      // floats of that set in the vertex; 0 when absent
    uint8_t transformCount = 0;  // TextureTransformFlags count (0: no texture matrix)
    uint8_t projected = 0;
};

struct FfpKey {
    uint8_t transformed = 0;    // XYZRHW vertices
    uint8_t vertexProgram = 0;  // VertexProgram value; 0 for fixed-function vertex processing
    uint8_t hasNormal = 0;
    uint8_t hasDiffuse = 0;
    uint8_t hasSpecular = 0;
    uint8_t lighting = 0;
    uint8_t lightCount = 0;
    uint8_t lightTypes[8] = {};  // LightType values of the enabled lights, in index order
    uint8_t localViewer = 0;
    uint8_t normalizeNormals = 0;
    uint8_t specular = 0;       // SpecularEnable
    uint8_t diffuseSource = 0;  // MaterialSource, after COLORVERTEX and presence are applied
    uint8_t specularSource = 0;
    uint8_t ambientSource = 0;
    uint8_t emissiveSource = 0;
    uint8_t fog = 0;         // 0 none, 1 vertex, 2 table (per pixel)
    uint8_t fogFormula = 0;  // FogMode value
    uint8_t rangeFog = 0;
    uint8_t fogFromZ = 0;  // table fog from the depth value (pre-transformed or no w projection)
    uint8_t flatShade = 0;
    uint8_t alphaFunc = 0;   // Cmp value; 0 when no alpha test
    uint8_t clipPlanes = 0;  // mask of enabled user clip planes; 0 while CLIPPING is off
    uint8_t stageCount = 0;
    FfpStageKey stages[kMaxStages];

    bool operator==(const FfpKey& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
    size_t Hash() const;
};

static_assert(sizeof(FfpStageKey) == 15 && sizeof(FfpKey) == 30 + 8 * 15,
              "FfpKey must stay free of padding");

// What a texture stage has bound: 0 nothing, 1 2D, 2 cube.
struct FfpTextureKinds {
    uint8_t kind[kMaxStages] = {};
};

// vertexProgram: the VertexProgram of the current vertex shader, 0 when the
// current value is an FVF code. With a program, the vertex-processing fields
// (lighting, normals, texture coordinate generation and matrices) read as
// zero, every sampled stage reads four coordinates of its set and user clip
// planes are in clip space.
FfpKey BuildFfpKey(const DeviceState& state, const FfpTextureKinds& textures,
                   uint8_t vertexProgram = 0);

struct FfpKeyHash {
    size_t operator()(const FfpKey& k) const { return k.Hash(); }
};

}  // namespace gfx
