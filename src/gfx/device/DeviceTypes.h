#pragma once
// The vocabulary of gfx::Device: Direct3D 8 concepts under the project's own
// names, with Direct3D 8's numeric values (scene and material files store
// these numbers, so they must never change).

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gfx/image/Format.h"
#include "gfx/image/Image.h"
#include "gfx/math/Matrix.h"
#include "gfx/math/Vector.h"
#include "gfx/mesh/Fvf.h"
#include "platform/Colour.h"

namespace gfx {

// HRESULT-style result: negative means failure.
using HResult = int32_t;

inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
inline constexpr HResult kErrInvalidCall = static_cast<HResult>(0x8876086Cu);
inline constexpr HResult kErrNotAvailable = static_cast<HResult>(0x8876086Au);
inline constexpr HResult kErrOutOfVideoMemory = static_cast<HResult>(0x8876017Cu);
inline constexpr HResult kErrDeviceLost = static_cast<HResult>(0x88760868u);
inline constexpr HResult kErrDeviceNotReset = static_cast<HResult>(0x88760869u);

inline constexpr bool Failed(HResult r) {
    return r < 0;
}
inline constexpr bool Succeeded(HResult r) {
    return r >= 0;
}

// Render states (D3DRENDERSTATETYPE).
enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    LinePattern = 10,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    LastPixel = 16,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    ZVisible = 30,
    FogColor = 34,
    FogTableMode = 35,
    FogStart = 36,    // float bits
    FogEnd = 37,      // float bits
    FogDensity = 38,  // float bits
    EdgeAntialias = 40,
    ZBias = 47,
    RangeFogEnable = 48,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    TextureFactor = 60,
    Wrap0 = 128,
    Wrap7 = 135,
    Clipping = 136,
    Lighting = 137,
    Ambient = 139,
    FogVertexMode = 140,
    ColorVertex = 141,
    LocalViewer = 142,
    NormalizeNormals = 143,
    DiffuseMaterialSource = 145,
    SpecularMaterialSource = 146,
    AmbientMaterialSource = 147,
    EmissiveMaterialSource = 148,
    VertexBlend = 151,
    ClipPlaneEnable = 152,
    SoftwareVertexProcessing = 153,
    PointSize = 154,  // float bits
    PointSizeMin = 155,
    PointSpriteEnable = 156,
    PointScaleEnable = 157,
    PointScaleA = 158,
    PointScaleB = 159,
    PointScaleC = 160,
    MultisampleAntialias = 161,
    MultisampleMask = 162,
    PatchEdgeStyle = 163,
    PatchSegments = 164,
    DebugMonitorToken = 165,
    PointSizeMax = 166,
    IndexedVertexBlendEnable = 167,
    ColorWriteEnable = 168,
    TweenFactor = 170,
    BlendOp = 171,
    PositionOrder = 172,
    NormalOrder = 173,
};
inline constexpr uint32_t kRenderStateCount = 174;

// Texture stage states (D3DTEXTURESTAGESTATETYPE).
enum class StageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    BumpEnvMat00 = 7,
    BumpEnvMat01 = 8,
    BumpEnvMat10 = 9,
    BumpEnvMat11 = 10,
    TexCoordIndex = 11,
    AddressU = 13,
    AddressV = 14,
    BorderColor = 15,
    MagFilter = 16,
    MinFilter = 17,
    MipFilter = 18,
    MipMapLodBias = 19,  // float bits
    MaxMipLevel = 20,
    MaxAnisotropy = 21,
    BumpEnvLScale = 22,
    BumpEnvLOffset = 23,
    TextureTransformFlags = 24,
    AddressW = 25,
    ColorArg0 = 26,
    AlphaArg0 = 27,
    ResultArg = 28,
};
inline constexpr uint32_t kStageStateCount = 29;
inline constexpr uint32_t kMaxStages = 8;

// D3DTEXTUREOP.
enum class TextureOp : uint32_t {
    Disable = 1,
    SelectArg1 = 2,
    SelectArg2 = 3,
    Modulate = 4,
    Modulate2x = 5,
    Modulate4x = 6,
    Add = 7,
    AddSigned = 8,
    AddSigned2x = 9,
    Subtract = 10,
    AddSmooth = 11,
    BlendDiffuseAlpha = 12,
    BlendTextureAlpha = 13,
    BlendFactorAlpha = 14,
    BlendTextureAlphaPm = 15,
    BlendCurrentAlpha = 16,
    Premodulate = 17,
    ModulateAlphaAddColor = 18,
    ModulateColorAddAlpha = 19,
    ModulateInvAlphaAddColor = 20,
    ModulateInvColorAddAlpha = 21,
    BumpEnvMap = 22,
    BumpEnvMapLuminance = 23,
    DotProduct3 = 24,
    MultiplyAdd = 25,
    Lerp = 26,
};

// D3DTA argument selectors: the low four bits choose, the two flags modify.
namespace TextureArg {
inline constexpr uint32_t kSelectMask = 0x0f;
inline constexpr uint32_t kDiffuse = 0;
inline constexpr uint32_t kCurrent = 1;
inline constexpr uint32_t kTexture = 2;
inline constexpr uint32_t kTFactor = 3;
inline constexpr uint32_t kSpecular = 4;
inline constexpr uint32_t kTemp = 5;
inline constexpr uint32_t kComplement = 0x10;
inline constexpr uint32_t kAlphaReplicate = 0x20;
}  // namespace TextureArg

// D3DTSS_TCI_*: the high word of TexCoordIndex; the low word is the set.
namespace TexCoordGen {
inline constexpr uint32_t kPassThru = 0x00000;
inline constexpr uint32_t kCameraSpaceNormal = 0x10000;
inline constexpr uint32_t kCameraSpacePosition = 0x20000;
inline constexpr uint32_t kCameraSpaceReflectionVector = 0x30000;
}  // namespace TexCoordGen

// D3DTEXTURETRANSFORMFLAGS.
namespace TextureTransform {
inline constexpr uint32_t kDisable = 0;
inline constexpr uint32_t kCount1 = 1;
inline constexpr uint32_t kCount2 = 2;
inline constexpr uint32_t kCount3 = 3;
inline constexpr uint32_t kCount4 = 4;
inline constexpr uint32_t kProjected = 256;
}  // namespace TextureTransform

enum class TextureAddress : uint32_t {
    Wrap = 1,
    Mirror = 2,
    Clamp = 3,
    Border = 4,
    MirrorOnce = 5
};
enum class TextureFilter : uint32_t {
    None = 0,
    Point = 1,
    Linear = 2,
    Anisotropic = 3,
    FlatCubic = 4,
    GaussianCubic = 5,
};
enum class Blend : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BothSrcAlpha = 12,
    BothInvSrcAlpha = 13,
};
enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum class Cmp : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};
enum class StencilOp : uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8,
};
enum class Cull : uint32_t { None = 1, Cw = 2, Ccw = 3 };
enum class Fill : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class Shade : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
enum class FogMode : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
enum class ZBufferType : uint32_t { False = 0, True = 1, UseW = 2 };
enum class MaterialSource : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };
enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

// D3DTRANSFORMSTATETYPE.
enum class TransformState : uint32_t {
    View = 2,
    Projection = 3,
    Texture0 = 16,
    Texture1 = 17,
    Texture2 = 18,
    Texture3 = 19,
    Texture4 = 20,
    Texture5 = 21,
    Texture6 = 22,
    Texture7 = 23,
    World = 256,
};
inline constexpr TransformState TextureTransformState(uint32_t stage) {
    return static_cast<TransformState>(16 + stage);
}

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Surface and buffer formats are gfx::Format (gfx/image/Format.h), by their D3DFMT numbers.

// Cube faces are gfx::CubeFace (gfx/image/Image.h), in D3DCUBEMAP_FACES order.
inline constexpr uint32_t kCubeFaceCount = 6;

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

namespace Usage {
inline constexpr uint32_t kRenderTarget = 0x1;
inline constexpr uint32_t kDepthStencil = 0x2;
inline constexpr uint32_t kWriteOnly = 0x8;
inline constexpr uint32_t kSoftwareProcessing = 0x10;
inline constexpr uint32_t kDoNotClip = 0x20;
inline constexpr uint32_t kPoints = 0x40;
inline constexpr uint32_t kDynamic = 0x200;
}  // namespace Usage

namespace Lock {
inline constexpr uint32_t kReadOnly = 0x10;
inline constexpr uint32_t kNoSysLock = 0x800;
inline constexpr uint32_t kNoOverwrite = 0x1000;
inline constexpr uint32_t kDiscard = 0x2000;
}  // namespace Lock

namespace ClearFlags {
inline constexpr uint32_t kTarget = 1;
inline constexpr uint32_t kZBuffer = 2;
inline constexpr uint32_t kStencil = 4;
}  // namespace ClearFlags

// D3DFVF codes and their layouts: gfx/mesh/Fvf.h.

// Vertex shaders (vertex programs with a declaration of their inputs).
// Program handles are odd, FVF codes even (bit 0 of an FVF is reserved), so
// one SetVertexShader value names either.
inline constexpr bool IsVertexShaderHandle(uint32_t value) {
    return (value & 1u) != 0;
}
inline constexpr uint32_t kVertexShaderConstants = 96;  // c0..c95, four floats each
inline constexpr uint32_t kVertexInputRegisters = 16;   // v0..v15

// D3DVSDT: how a declared input is stored in stream 0; missing components read
// as (0, 0, 0, 1) fill them.
enum class VertexElementType : uint32_t {
    Float1 = 0,
    Float2 = 1,
    Float3 = 2,
    Float4 = 3,
    Color = 4,   // D3DCOLOR, read as (r, g, b, a) in 0..1
    UByte4 = 5,  // four unsigned bytes, not normalised
    Short2 = 6,  // two signed 16-bit integers, not normalised
    Short4 = 7,
};

// Bytes one element of the type takes; 0 for an unknown type.
constexpr uint32_t VertexElementBytes(VertexElementType type) {
    switch (type) {
        case VertexElementType::Float1:
        case VertexElementType::Color:
        case VertexElementType::UByte4:
        case VertexElementType::Short2:
            return 4;
        case VertexElementType::Float2:
        case VertexElementType::Short4:
            return 8;
        case VertexElementType::Float3:
            return 12;
        case VertexElementType::Float4:
            return 16;
    }
    return 0;
}

// One input of a vertex declaration: the register it fills and its type.
// A declaration lists the inputs of stream 0 in the order they follow each
// other in a vertex, without gaps.
struct VertexElement {
    uint32_t reg = 0;
    VertexElementType type = VertexElementType::Float3;
    bool operator==(const VertexElement&) const = default;
};

// Colour bits of ColorWriteEnable.
namespace ColorWrite {
inline constexpr uint32_t kRed = 1;
inline constexpr uint32_t kGreen = 2;
inline constexpr uint32_t kBlue = 4;
inline constexpr uint32_t kAlpha = 8;
}  // namespace ColorWrite

// D3DPRASTERCAPS bits reported by GetDeviceCaps.
namespace RasterCaps {
inline constexpr uint32_t kDither = 0x00000001;
inline constexpr uint32_t kZTest = 0x00000010;
inline constexpr uint32_t kFogVertex = 0x00000080;
inline constexpr uint32_t kFogTable = 0x00000100;
inline constexpr uint32_t kMipMapLodBias = 0x00002000;
inline constexpr uint32_t kZBias = 0x00004000;
inline constexpr uint32_t kWBuffer = 0x00040000;
inline constexpr uint32_t kWFog = 0x00100000;
inline constexpr uint32_t kZFog = 0x00200000;
inline constexpr uint32_t kColorPerspective = 0x00400000;
}  // namespace RasterCaps

// D3DCOLOR: 0xAARRGGBB, stored little-endian as the bytes B, G, R, A.
using Color = uint32_t;

inline constexpr Color ColorArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return ((a & 0xff) << 24) | ((r & 0xff) << 16) | ((g & 0xff) << 8) | (b & 0xff);
}

// Float-valued states travel as the bits of the float.
inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}
inline float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

using platform::ColourF;

// D3DMATERIAL8.
struct Material {
    ColourF diffuse;
    ColourF ambient;
    ColourF specular;
    ColourF emissive;
    float power = 0.0f;
    bool operator==(const Material&) const = default;
};

// D3DLIGHT8. Angles in radians; theta is the inner and phi the outer cone (full angles).
struct Light {
    LightType type = LightType::Directional;
    ColourF diffuse{1.0f, 1.0f, 1.0f, 0.0f};
    ColourF specular;
    ColourF ambient;
    Vec3 position;
    Vec3 direction{0.0f, 0.0f, 1.0f};
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
    bool operator==(const Light&) const = default;
};

// D3DVIEWPORT8: pixels from the top-left corner of the target; depth range 0..1.
struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
    bool operator==(const Viewport&) const = default;
};

// A clear rectangle (D3DRECT).
struct Rect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

// The part of D3DCAPS8 that the system reads.
struct Caps {
    uint32_t rasterCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxUserClipPlanes = 0;
    uint32_t maxAnisotropy = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    uint32_t maxStreams = 0;
    uint32_t maxStreamStride = 0;
    float maxPointSize = 0.0f;
    uint32_t vertexShaderVersion = 0;  // D3DVS_VERSION: 0xFFFE0000 | major << 8 | minor
    uint32_t maxVertexShaderConst = 0;
};

// The back buffer the device renders into.
struct PresentParameters {
    uint32_t backBufferWidth = 640;
    uint32_t backBufferHeight = 480;
    Format backBufferFormat = Format::A8R8G8B8;
    bool enableAutoDepthStencil = true;
    Format autoDepthStencilFormat = Format::D24S8;
};

struct LockedRect {
    int32_t pitch = 0;  // bytes from one row (of blocks, for DXT) to the next
    void* bits = nullptr;
};

// Number of vertices a draw of primitiveCount primitives of the type reads.
constexpr uint32_t VertexCountFor(uint32_t primitiveType, uint32_t primitiveCount) {
    if (primitiveCount == 0) {
        return 0;
    }
    switch (primitiveType) {
        case 1:  // point list
            return primitiveCount;
        case 2:  // line list
            return primitiveCount * 2;
        case 3:  // line strip
            return primitiveCount + 1;
        case 4:  // triangle list
            return primitiveCount * 3;
        case 5:  // triangle strip
        case 6:  // triangle fan
            return primitiveCount + 2;
        default:
            return 0;
    }
}

template <typename E>
constexpr uint32_t ToU32(E e) {
    if constexpr (std::is_enum_v<E>) {
        return static_cast<uint32_t>(e);
    } else {
        return static_cast<uint32_t>(e);
    }
}

}  // namespace gfx
