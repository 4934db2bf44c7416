#pragma once
// The vertex programs the effects draw with, as GLSL. Each reads its inputs
// from the input registers v0..v15 (the declaration given to
// CreateVertexShader puts stream-0 data there) and the constant registers
// c0..c95, and writes the output registers of a Direct3D 8 vertex shader:
//   oPos  clip-space position
//   oD0   diffuse colour, oD1 specular colour (clamped to 0..1 on output;
//         (1, 1, 1, 1) and (0, 0, 0, 0) when a program does not write them)
//   oT[n] texture coordinate set n ((0, 0, 0, 1) when not written)
// Matrices in constant registers are stored transposed, one row of the
// transposed matrix (a column of the matrix) per register, so a row vector p
// times the matrix M is (p·c[k], p·c[k+1], ...). Positions go through
// QlxPosition, the same function the fixed-function programs use, so a
// program given the world × view × projection matrix the device uses (built as
// (world × view) × projection) puts vertices exactly where fixed-function
// drawing does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {

enum class VertexProgram : uint32_t {
    BumpPoint = 1,        // "bump_point"
    BumpDirectional = 2,  // "bump_directional"
    FurShade = 3,         // "FurShade"
    ToonShade = 4,        // "ToonShade"
};

// The program's source name ("bump_point", ...).
const char* VertexProgramName(VertexProgram program);
std::optional<VertexProgram> VertexProgramByName(std::string_view name);
bool IsKnownVertexProgram(uint32_t program);

// Bit n set: the program reads input register vn (its declaration must fill it).
uint32_t VertexProgramInputs(VertexProgram program);

// GLSL statements of the program's body. They may use: vec4 v0..v15 (the
// inputs it reads), vec4 c[96], and write vec4 oPos, oD0, oD1, oT[8]; the
// helpers QlxPosition and QlxNormalize are defined before them.
std::string VertexProgramBody(VertexProgram program);

// GLSL functions shared by the programs and the fixed-function vertex stage:
//   vec4 QlxPosition(vec4 p, vec4 c0, vec4 c1, vec4 c2, vec4 c3): p times the
//     matrix whose columns are c0..c3;
//   vec3 QlxNormalize(vec3 v): v at unit length, or v when it is zero.
const char* VertexProgramHelpers();

}  // namespace gfx
