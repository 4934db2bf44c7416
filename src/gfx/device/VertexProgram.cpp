#include "gfx/device/VertexProgram.h"

namespace gfx {

namespace {

struct ProgramInfo {
    VertexProgram program;
    const char* name;
    uint32_t inputs;
    const char* body;
};

// Register use (c = constant registers):
//   bump programs: c0..c3 world, c4 the directional light vector read by the
//     texture animation, c8..c11 world × view × projection, c12 the light
//     vector (the negated light position for a point light), c15, c16 the
//     texture animation rows, c32 (1, 1, 1, 1), c33 (0.5, 0.5, 0.5, 0.5);
//   fur and toon: c0..c3 world × view × projection, c4 the direction towards
//     the light, c5..c7 the rows of the inverse world matrix (not transposed,
//     so dotting a normal with them applies the inverse transpose), c10 the
//     camera position, c11..c13 world, c15 (fur shell offset, alpha) and the
//     toon's clip-space y shift, c30 the fur texture-coordinate offset.
const ProgramInfo kPrograms[] = {
    {VertexProgram::BumpPoint, "bump_point", (1u << 0) | (1u << 3) | (1u << 7) | (1u << 8),
     // Tangent-space vector towards the light, packed into 0..1.
     R"(    vec3 T = vec3(dot(v8.xyz, c[0].xyz), dot(v8.xyz, c[1].xyz), dot(v8.xyz, c[2].xyz));
    vec3 N = vec3(dot(v3.xyz, c[0].xyz), dot(v3.xyz, c[1].xyz), dot(v3.xyz, c[2].xyz));
    vec3 B = cross(N, T);
    vec4 p = vec4(v0.xyz, 1.0);
    vec3 P = QlxPosition(p, c[0], c[1], c[2], c[3]).xyz;
    vec3 L = QlxNormalize(-P - c[12].xyz);
    oD0.rgb = (vec3(dot(T, L), dot(B, L), dot(N, L)) + c[32].xyz) * c[33].xyz;
    oPos = QlxPosition(p, c[8], c[9], c[10], c[11]);
    oT[0] = v7;
    oT[1] = v7;
)"},
    {VertexProgram::BumpDirectional, "bump_directional",
     (1u << 0) | (1u << 3) | (1u << 7) | (1u << 8),
     R"(    vec3 T = vec3(dot(v8.xyz, c[0].xyz), dot(v8.xyz, c[1].xyz), dot(v8.xyz, c[2].xyz));
    vec3 N = vec3(dot(v3.xyz, c[0].xyz), dot(v3.xyz, c[1].xyz), dot(v3.xyz, c[2].xyz));
    vec3 B = cross(N, T);
    vec3 L = c[12].xyz;
    oD0.rgb = (vec3(dot(T, L), dot(B, L), dot(N, L)) + c[32].xyz) * c[33].xyz;
    oPos = QlxPosition(vec4(v0.xyz, 1.0), c[8], c[9], c[10], c[11]);
    vec4 r = vec4(c[4].xyz, 1.0);
    oT[0] = vec4(dot(r, c[15]), dot(r, c[16]), 0.0, 1.0);
    oT[1] = v7;
)"},
    {VertexProgram::FurShade, "FurShade", (1u << 0) | (1u << 3) | (1u << 7),
     // The shell is the surface pushed out along its normal.
     R"(    vec4 P = vec4(v0.xyz + v3.xyz * c[15].x, 1.0);
    oPos = QlxPosition(P, c[0], c[1], c[2], c[3]);
    oT[0] = v7 + c[30];
    oT[1] = v7 + c[30];
    vec3 N = QlxNormalize(vec3(dot(v3.xyz, c[5].xyz), dot(v3.xyz, c[6].xyz), dot(v3.xyz, c[7].xyz)));
    oD0.rgb = vec3(dot(N, c[4].xyz));
    oD0.a = c[15].y;
)"},
    {VertexProgram::ToonShade, "ToonShade", (1u << 0) | (1u << 1),
     // Shading and silhouette come from texture lookups along x.
     R"(    vec4 p = vec4(v0.xyz, 1.0);
    oPos = QlxPosition(p, c[0], c[1], c[2], c[3]);
    oPos.y += c[15].x;
    vec3 N = QlxNormalize(vec3(dot(v1.xyz, c[5].xyz), dot(v1.xyz, c[6].xyz), dot(v1.xyz, c[7].xyz)));
    vec3 W = QlxPosition(p, c[11], c[12], c[13], c[14]).xyz;
    vec3 V = QlxNormalize(c[10].xyz - W);
    oT[1].x = dot(N, V);
    oT[0].x = dot(N, c[4].xyz);
)"},
};

const ProgramInfo* Find(VertexProgram program) {
    for (const ProgramInfo& info : kPrograms) {
        if (info.program == program) {
            return &info;
        }
    }
    return nullptr;
}

}  // namespace

const char* VertexProgramName(VertexProgram program) {
    const ProgramInfo* info = Find(program);
    return info != nullptr ? info->name : "";
}

std::optional<VertexProgram> VertexProgramByName(std::string_view name) {
    for (const ProgramInfo& info : kPrograms) {
        if (name == info.name) {
            return info.program;
        }
    }
    return std::nullopt;
}

bool IsKnownVertexProgram(uint32_t program) {
    return Find(static_cast<VertexProgram>(program)) != nullptr;
}

uint32_t VertexProgramInputs(VertexProgram program) {
    const ProgramInfo* info = Find(program);
    return info != nullptr ? info->inputs : 0;
}

std::string VertexProgramBody(VertexProgram program) {
    const ProgramInfo* info = Find(program);
    return info != nullptr ? info->body : "";
}

const char* VertexProgramHelpers() {
    // One definition for both kinds of program: with gl_Position invariant,
    // the same operations on the same inputs give the same positions, so a
    // later pass drawn with ZFUNC EQUAL or LESSEQUAL meets the depths of an
    // earlier one exactly.
    return R"(vec4 QlxPosition(vec4 p, vec4 c0, vec4 c1, vec4 c2, vec4 c3) {
    return vec4(dot(p, c0), dot(p, c1), dot(p, c2), dot(p, c3));
}
vec3 QlxNormalize(vec3 v) {
    float d = dot(v, v);
    return d > 0.0 ? v * inversesqrt(d) : v;
}
)";
}

}  // namespace gfx
