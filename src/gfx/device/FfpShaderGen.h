#pragma once
// GLSL 3.30 sources emulating Direct3D 8's fixed-function pipeline for one
// FfpKey. Vertex attributes: 0 position, 1 normal, 2 diffuse, 3 specular,
// 4 + n texture coordinate set n; with a vertex program, attribute n is the
// input register vn. The uniforms are listed in FfpUniform.

#include <string>

#include "gfx/device/FfpKey.h"

namespace gfx {

// Uniform names, in the order a program's locations are looked up.
enum class FfpUniform : int {
    WorldViewProj,   // mat4 whose columns are the Direct3D matrix's columns (uploaded transposed)
    WorldView,       // mat4
    World,           // mat4 (user clip planes are in world space)
    NormalMatrix,    // mat3: inverse transpose of the world-view 3×3
    Viewport,        // vec4: x, y, width, height in pixels
    PixelAdjust,     // vec4: xy clip-space shift per unit w; zw the pixel-centre offset
    TexMatrix,       // mat4[8]
    MatDiffuse,      // vec4
    MatAmbient,      // vec4
    MatSpecular,     // vec4
    MatEmissive,     // vec4
    MatPower,        // float
    Ambient,         // vec4: the global ambient light
    LightDiffuse,    // vec4[8], the enabled lights in index order
    LightSpecular,   // vec4[8]
    LightAmbient,    // vec4[8]
    LightPosition,   // vec3[8] camera space
    LightDirection,  // vec3[8] camera space, normalised
    LightAtten,      // vec4[8]: a0, a1, a2, range
    LightSpot,       // vec4[8]: cos(theta / 2), cos(phi / 2), falloff
    Fog,             // vec4: start, end, density
    FogColor,        // vec4
    TFactor,         // vec4
    AlphaRef,        // float: 0 to 255
    ClipPlane,       // vec4[6]
    VsConst,         // vec4[96]: the vertex shader constant registers
    Count,
};

const char* FfpUniformName(FfpUniform u);

std::string FfpVertexShader(const FfpKey& key);
std::string FfpFragmentShader(const FfpKey& key);

}  // namespace gfx
