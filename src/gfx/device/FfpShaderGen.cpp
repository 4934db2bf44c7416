/*
 * Turns an FfpKey into GLSL 3.30 source for a vertex shader and a fragment shader that reproduce
 * Direct3D-style fixed-function processing. FfpVertexShader either hands off to
 * ProgramVertexShader, which wraps a vertex program's body between register set-up and output
 * copies, or builds transform, lighting, fog and texture-coordinate code itself. Both paths write
 * the varyings v_diffuse, v_specular, v_fog and v_tex<stage> that FfpFragmentShader reads. Which
 * varyings exist is decided by the same key tests on both sides, so the two stages link only when
 * generated from one key. The fragment shader runs the texture stages on current and temp
 * registers, then applies specular, fog and the alpha test.
 */
#include "gfx/device/FfpShaderGen.h"

#include <string>

#include "gfx/device/VertexProgram.h"

namespace gfx {

namespace {

// The order must follow FfpUniform, since FfpUniformName indexes by the enum value. The
// static_assert below checks only that the counts agree.
const char* const kUniformNames[] = {
    "u_wvp",           "u_wv",
    "u_world",         "u_normalMatrix",
    "u_viewport",      "u_pixelAdjust",
    "u_texMat",        "u_matDiffuse",
    "u_matAmbient",    "u_matSpecular",
    "u_matEmissive",   "u_matPower",
    "u_ambient",       "u_lightDiffuse",
    "u_lightSpecular", "u_lightAmbient",
    "u_lightPosition", "u_lightDirection",
    "u_lightAtten",    "u_lightSpot",
    "u_fog",           "u_fogColor",
    "u_tfactor",       "u_alphaRef",
    "u_clipPlane",     "u_vsConst",
};
static_assert(sizeof(kUniformNames) / sizeof(kUniformNames[0]) ==
              static_cast<size_t>(FfpUniform::Count));

std::string N(int v) {
    return std::to_string(v);
}

std::string Interp(const FfpKey& key) {
    // Both shaders add the flat qualifier to the colour varyings alike, since GLSL needs matching
    // interpolation on each side.
    return key.flatShade ? "flat " : "";
}

bool SamplesStage(const FfpKey& key, int s) {
    // BuildFfpKey leaves textureKind at 0 unless the stage reads a texture and one is bound. This
    // test therefore decides every sampler, coordinate varying and coordinate attribute.
    return s < key.stageCount && key.stages[s].textureKind != 0;
}

bool NeedsEye(const FfpKey& key) {
    // Lighting, fog and generated coordinates read the eye-space position. The caller discards the
    // answer for transformed vertices, which compute none.
    if (key.lighting || key.fog != 0 || key.clipPlanes != 0) {
        return true;
    }
    for (int s = 0; s < key.stageCount; ++s) {
        if (SamplesStage(key, s) && key.stages[s].texGen != 0) {
            return true;
        }
    }
    return false;
}

bool NeedsNormal(const FfpKey& key) {
    // Only normal (1) and reflection (3) generation read the normal; position generation (2) does
    // not.
    if (key.lighting && key.lightCount > 0) {
        return true;
    }
    for (int s = 0; s < key.stageCount; ++s) {
        if (SamplesStage(key, s) && (key.stages[s].texGen == 1 || key.stages[s].texGen == 3)) {
            return true;
        }
    }
    return false;
}

std::string SourceExpr(uint8_t source, const char* material) {
    // Sources 1 and 2 name vertex attributes, which BuildFfpKey chooses only when the format
    // declares them.
    switch (source) {
        case 1:
            return "a_diffuse";
        case 2:
            return "a_specular";
        default:
            return material;
    }
}

// The fog factor (1 unfogged, 0 fully fogged) of a distance. With start
// equal to end, vertex fog fogs everything while table fog is a step at the
// end: nearer is unfogged, beyond is fogged.
std::string FogFactor(const FfpKey& key, const std::string& depth) {
    // Formula 1 is exp(-d * u_fog.z), and formula 2 squares the product inside exp. Example for
    // the linear case with u_fog.x 10, u_fog.y 50 and depth 30: (50 - 30) / (50 - 10) = 0.5.
    switch (key.fogFormula) {
        case 1:
            return "clamp(exp(-(" + depth + ") * u_fog.z), 0.0, 1.0)";
        case 2:
            return "clamp(exp(-((" + depth + ") * u_fog.z) * ((" + depth +
                   ") * u_fog.z)), 0.0, 1.0)";
        default: {
            const std::string equal =
                key.fog == 2 ? "((" + depth + ") < u_fog.y ? 1.0 : 0.0)" : "0.0";
            return "(u_fog.y != u_fog.x ? clamp((u_fog.y - (" + depth +
                   ")) / (u_fog.y - u_fog.x), 0.0, 1.0) : " + equal + ")";
        }
    }
}

// Table fog from the depth value is interpolated like the depth itself,
// linearly across the screen.
std::string FogVarying(const FfpKey& key, const char* direction) {
    if (key.fog == 0) {
        return "";
    }
    // The qualifier must appear on both the out and the in declaration, so the direction is passed
    // in to produce either one.
    return std::string(key.fog == 2 && key.fogFromZ ? "noperspective " : "") + direction +
           " float v_fog;\n";
}

}  // namespace

const char* FfpUniformName(FfpUniform u) {
    // u must be below FfpUniform::Count, because the index is not range-checked.
    return kUniformNames[static_cast<int>(u)];
}

namespace {

// The vertex stage of a vertex program: its body between the register set-up
// and the hand-over to the pixel stages.
std::string ProgramVertexShader(const FfpKey& key) {
    const auto program = static_cast<VertexProgram>(key.vertexProgram);
    std::string src = "#version 330 core\n";
    const uint32_t inputs = VertexProgramInputs(program);
    // Each set bit r of the input mask declares attribute location r as vec4 v<r>, the name under
    // which the program body reads that input register.
    for (uint32_t r = 0; r < 16; ++r) {
        if ((inputs >> r) & 1u) {
            src += "layout(location = " + N(static_cast<int>(r)) + ") in vec4 v" +
                   N(static_cast<int>(r)) + ";\n";
        }
    }
    src +=
        "uniform vec4 u_vsConst[96];\nuniform vec4 u_pixelAdjust;\nuniform vec4 u_clipPlane[6];\n";
    src += Interp(key) + "out vec4 v_diffuse;\n";
    src += Interp(key) + "out vec4 v_specular;\n";
    if (key.fog != 0) {
        src += FogVarying(key, "out");
    }
    for (int s = 0; s < key.stageCount; ++s) {
        if (SamplesStage(key, s)) {
            src += "out vec4 v_tex" + N(s) + ";\n";
        }
    }
    if (key.clipPlanes != 0) {
        src += "out float gl_ClipDistance[6];\n";
    }
    src += "invariant gl_Position;\n";
    src += VertexProgramHelpers();
    // Lets the program body address constant registers as c[n] while they live in the u_vsConst
    // array.
    src += "#define c u_vsConst\n";
    src += "void main() {\n";
    // Outputs the program does not write keep these values: position at the origin, white diffuse,
    // black specular and texture coordinates (0, 0, 0, 1).
    src +=
        "    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
        "    vec4 oD0 = vec4(1.0);\n"
        "    vec4 oD1 = vec4(0.0);\n"
        "    vec4 oT[8];\n"
        "    for (int i = 0; i < 8; ++i) oT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n";
    // The extra braces keep the body's locals out of main's scope.
    src += "    {\n" + VertexProgramBody(program) + "    }\n";
    src += "    gl_Position = oPos;\n";
    if (key.clipPlanes != 0) {
        // With a vertex program, clip planes are in clip space.
        for (int i = 0; i < 6; ++i) {
            // Clip distances use oPos before the pixel-centre shift below, so the planes see the
            // program's own clip-space position.
            src += "    gl_ClipDistance[" + N(i) + "] = dot(oPos, u_clipPlane[" + N(i) + "]);\n";
        }
    }
    src += "    gl_Position.xy += u_pixelAdjust.xy * gl_Position.w;\n";
    src += "    v_diffuse = clamp(oD0, 0.0, 1.0);\n    v_specular = clamp(oD1, 0.0, 1.0);\n";
    if (key.fog == 1) {
        // The programs write no fog factor: unfogged.
        src += "    v_fog = 1.0;\n";
    } else if (key.fog == 2) {
        // Fog from z takes z / w, guarded for w of zero; otherwise the clip-space w is the fog
        // distance.
        src += key.fogFromZ ? "    v_fog = oPos.w != 0.0 ? oPos.z / oPos.w : oPos.z;\n"
                            : "    v_fog = oPos.w;\n";
    }
    for (int s = 0; s < key.stageCount; ++s) {
        if (SamplesStage(key, s)) {
            // BuildFfpKey masks texSet to 0..7, so the index stays inside oT.
            src += "    v_tex" + N(s) + " = oT[" + N(key.stages[s].texSet) + "];\n";
        }
    }
    src += "}\n";
    return src;
}

}  // namespace

std::string FfpVertexShader(const FfpKey& key) {
    if (key.vertexProgram != 0) {
        return ProgramVertexShader(key);
    }
    std::string src = "#version 330 core\n";
    // BuildFfpKey gives transformed vertices no lighting, eye-based fog, texture generation or
    // clip planes. So eye, n and pos are emitted, and referenced, only on the untransformed path.
    const bool eyeNeeded = NeedsEye(key) && !key.transformed;
    const bool normalNeeded = NeedsNormal(key) && !key.transformed;
    // Attribute locations are fixed: 0 position, 1 normal, 2 diffuse, 3 specular, and 4 + n for
    // coordinate set n.
    src += "layout(location = 0) in vec4 a_position;\n";
    if (key.hasNormal) {
        src += "layout(location = 1) in vec3 a_normal;\n";
    }
    if (key.hasDiffuse) {
        src += "layout(location = 2) in vec4 a_diffuse;\n";
    }
    if (key.hasSpecular) {
        src += "layout(location = 3) in vec4 a_specular;\n";
    }
    bool setDeclared[8] = {};
    for (int s = 0; s < key.stageCount; ++s) {
        const FfpStageKey& st = key.stages[s];
        if (SamplesStage(key, s) && st.texGen == 0 && st.texSetSize != 0 &&
            !setDeclared[st.texSet]) {
            setDeclared[st.texSet] = true;
            src +=
                "layout(location = " + N(4 + st.texSet) + ") in vec4 a_tex" + N(st.texSet) + ";\n";
        }
    }
    src +=
        "uniform mat4 u_wvp;\nuniform mat4 u_wv;\nuniform mat4 u_world;\n"
        "uniform mat3 u_normalMatrix;\nuniform vec4 u_viewport;\nuniform vec4 u_pixelAdjust;\n"
        "uniform mat4 u_texMat[8];\n"
        "uniform vec4 u_matDiffuse;\nuniform vec4 u_matAmbient;\nuniform vec4 u_matSpecular;\n"
        "uniform vec4 u_matEmissive;\nuniform float u_matPower;\nuniform vec4 u_ambient;\n"
        "uniform vec4 u_lightDiffuse[8];\nuniform vec4 u_lightSpecular[8];\n"
        "uniform vec4 u_lightAmbient[8];\nuniform vec3 u_lightPosition[8];\n"
        "uniform vec3 u_lightDirection[8];\nuniform vec4 u_lightAtten[8];\n"
        "uniform vec4 u_lightSpot[8];\nuniform vec4 u_fog;\nuniform vec4 u_clipPlane[6];\n";
    src += Interp(key) + "out vec4 v_diffuse;\n";
    src += Interp(key) + "out vec4 v_specular;\n";
    if (key.fog != 0) {
        src += FogVarying(key, "out");
    }
    for (int s = 0; s < key.stageCount; ++s) {
        if (SamplesStage(key, s)) {
            src += "out vec4 v_tex" + N(s) + ";\n";
        }
    }
    if (key.clipPlanes != 0) {
        src += "out float gl_ClipDistance[6];\n";
    }
    src += "invariant gl_Position;\n";
    src += VertexProgramHelpers();
    src += "void main() {\n";
    // Example: viewport x 0 and width (z) 640 with a_position.x 320 and no offset give ndc.x = 320
    // * 2 / 640 - 1 = 0, and y is flipped so that row 0 maps to +1. Scaling x, y and z by w = 1 /
    // rhw and putting w in gl_Position.w cancels at the divide but gives perspective-correct
    // varyings.
    if (key.transformed) {
        // x, y in pixels with Direct3D's pixel centres on integers; z is the
        // depth as it stands; the position's w holds 1 / w.
        // u_pixelAdjust.zw is the pixel-centre offset.
        src +=
            "    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
            "    vec2 ndc = vec2((a_position.x + u_pixelAdjust.z - u_viewport.x) * 2.0 / "
            "u_viewport.z "
            "- 1.0,\n"
            "                    1.0 - (a_position.y + u_pixelAdjust.w - u_viewport.y) * 2.0 / "
            "u_viewport.w);\n"
            "    gl_Position = vec4(ndc * w, a_position.z * w, w);\n";
    } else {
        // The fixed-function path builds pos with w forced to 1, ignoring any w the attribute
        // carries.
        src += "    vec4 pos = vec4(a_position.xyz, 1.0);\n";
        // Positions as a vertex program computes them (see QlxPosition).
        src += "    gl_Position = QlxPosition(pos, u_wvp[0], u_wvp[1], u_wvp[2], u_wvp[3]);\n";
        src += "    gl_Position.xy += u_pixelAdjust.xy * gl_Position.w;\n";
        if (eyeNeeded) {
            src += "    vec3 eye = (u_wv * pos).xyz;\n";
        }
        if (normalNeeded) {
            src += key.hasNormal ? "    vec3 n = u_normalMatrix * a_normal;\n"
                                 : "    vec3 n = vec3(0.0);\n";
            if (key.normalizeNormals) {
                // A zero normal is left as is, since normalising a zero vector is undefined.
                src += "    n = dot(n, n) > 0.0 ? normalize(n) : n;\n";
            }
        }
    }

    if (key.lighting) {
        src += "    vec4 md = " + SourceExpr(key.diffuseSource, "u_matDiffuse") + ";\n";
        src += "    vec4 ma = " + SourceExpr(key.ambientSource, "u_matAmbient") + ";\n";
        src += "    vec4 me = " + SourceExpr(key.emissiveSource, "u_matEmissive") + ";\n";
        src += "    vec3 amb = u_ambient.rgb;\n    vec3 dif = vec3(0.0);\n";
        if (key.specular) {
            src += "    vec4 ms = " + SourceExpr(key.specularSource, "u_matSpecular") + ";\n";
            src += "    vec3 spe = vec3(0.0);\n";
            src += key.localViewer ? "    vec3 toEye = -normalize(eye);\n"
                                   : "    vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
        }
        // Each light gets its own block, so L, att, d and k are redeclared per light without
        // clashing.
        for (int i = 0; i < key.lightCount; ++i) {
            // Appended piece by piece: GCC 12 at -O3 takes "[" + N(i) for an
            // overlapping copy (a false -Wrestrict).
            std::string I = "[";
            I += N(i);
            I += ']';
            const auto type = static_cast<LightType>(key.lightTypes[i]);
            src += "    {\n        vec3 L;\n        float att = 1.0;\n";
            if (type == LightType::Directional) {
                src += "        L = -u_lightDirection" + I + ";\n";
            } else {
                src += "        vec3 d = u_lightPosition" + I + " - eye;\n";
                src += "        float dist = length(d);\n";
                src += "        L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);\n";
                src += "        vec4 k = u_lightAtten" + I + ";\n";
                // Attenuation is 1 / (k.x + k.y d + k.z d²) inside the range k.w and 0 beyond it.
                // The max keeps an all-zero attenuation from dividing by zero.
                src +=
                    "        att = dist <= k.w ? 1.0 / max(k.x + k.y * dist + k.z * dist * dist, "
                    "1e-20) : 0.0;\n";
                if (type == LightType::Spot) {
                    src += "        vec4 cone = u_lightSpot" + I + ";\n";
                    src += "        float rho = dot(-L, u_lightDirection" + I + ");\n";
                    // Example with cone.x 0.9, cone.y 0.7, cone.z 1 and rho 0.8: (0.8 - 0.7) /
                    // (0.9 - 0.7) gives 0.5 of the light.
                    src +=
                        "        att *= rho > cone.x ? 1.0 : (rho <= cone.y ? 0.0 : "
                        "pow((rho - cone.y) / (cone.x - cone.y), cone.z));\n";
                }
            }
            // Light ambient is added for every light in range, facing or not. Diffuse and specular
            // are added only where the normal faces the light.
            src += "        amb += att * u_lightAmbient" + I + ".rgb;\n";
            src += "        float ndl = dot(n, L);\n";
            src += "        if (ndl > 0.0) {\n";
            src += "            dif += att * ndl * u_lightDiffuse" + I + ".rgb;\n";
            if (key.specular) {
                // Specular uses the half vector between L and toEye, which is the fixed (0, 0, -1)
                // unless localViewer is set.
                src += "            float ndh = dot(n, normalize(L + toEye));\n";
                src +=
                    "            if (ndh > 0.0) spe += att * pow(ndh, u_matPower) * "
                    "u_lightSpecular" +
                    I + ".rgb;\n";
            }
            src += "        }\n    }\n";
        }
        src +=
            "    v_diffuse = vec4(clamp(me.rgb + ma.rgb * amb + md.rgb * dif, 0.0, 1.0), md.a);\n";
        if (key.specular) {
            src += "    v_specular = vec4(clamp(ms.rgb * spe, 0.0, 1.0), ms.a);\n";
        } else {
            src += "    v_specular = vec4(0.0);\n";
        }
    } else {
        src += key.hasDiffuse ? "    v_diffuse = a_diffuse;\n" : "    v_diffuse = vec4(1.0);\n";
        src += key.hasSpecular ? "    v_specular = a_specular;\n" : "    v_specular = vec4(0.0);\n";
    }

    // The fog distance is the eye-space depth whichever way the view looks
    // along z (or the distance to the eye with range fog).
    if (key.fog == 1) {
        if (key.transformed) {
            // Pre-transformed vertices bring their fog factor in the specular alpha.
            src += key.hasSpecular ? "    v_fog = a_specular.a;\n" : "    v_fog = 1.0;\n";
        } else {
            // Vertex fog computes the factor per vertex; the fragment shader only clamps and mixes
            // it.
            src += "    v_fog = " + FogFactor(key, key.rangeFog ? "length(eye)" : "abs(eye.z)") +
                   ";\n";
        }
    } else if (key.fog == 2) {
        // The depth value as given, before the depth clamp that leaves it in
        // 0..1 while clipping is off.
        if (key.transformed) {
            src += "    v_fog = a_position.z;\n";
        } else if (key.fogFromZ) {
            // Table fog passes a depth rather than a factor, here the clip-space z / w guarded for
            // w of zero. FogFactor then runs per pixel.
            src +=
                "    v_fog = gl_Position.w != 0.0 ? gl_Position.z / gl_Position.w : "
                "gl_Position.z;\n";
        } else {
            src += "    v_fog = abs(eye.z);\n";
        }
    }

    for (int s = 0; s < key.stageCount; ++s) {
        if (!SamplesStage(key, s)) {
            continue;
        }
        const FfpStageKey& st = key.stages[s];
        std::string tc;
        switch (st.texGen) {
            case 1:
                tc = "vec4(n, 1.0)";
                break;
            case 2:
                tc = "vec4(eye, 1.0)";
                break;
            case 3:
                // Reflects the eye-to-vertex direction about the normal, normalising the normal
                // only when it is non-zero.
                tc = "vec4(reflect(normalize(eye), dot(n, n) > 0.0 ? normalize(n) : n), 1.0)";
                break;
            default: {
                // Missing components read as Direct3D fills them: a 1 right
                // after the last given one.
                const std::string a = "a_tex" + N(st.texSet);
                switch (st.texSetSize) {
                    case 1:
                        tc = "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
                        break;
                    case 2:
                        tc = "vec4(" + a + ".xy, 1.0, 0.0)";
                        break;
                    case 3:
                        tc = "vec4(" + a + ".xyz, 1.0)";
                        break;
                    case 4:
                        tc = a;
                        break;
                    default:
                        // Size 0 means the set is missing from the vertex format.
                        tc = "vec4(0.0, 0.0, 0.0, 1.0)";
                        break;
                }
            }
        }
        if (st.transformCount != 0) {
            // The matrix is indexed by stage, not by coordinate set.
            tc = "u_texMat[" + N(s) + "] * " + tc;
        }
        src += "    v_tex" + N(s) + " = " + tc + ";\n";
    }
    if (key.clipPlanes != 0) {
        // For fixed-function vertices, user clip planes are in world space, so the distance uses
        // the world position.
        src += "    vec4 worldPos = u_world * pos;\n";
        for (int i = 0; i < 6; ++i) {
            src +=
                "    gl_ClipDistance[" + N(i) + "] = dot(worldPos, u_clipPlane[" + N(i) + "]);\n";
        }
    }
    src += "}\n";
    return src;
}

namespace {

// The select bits pick the register, and values not listed read diffuse. Alpha replication comes
// before the complement, so replicate plus complement on the texture gives (vec4(1.0) - tex.aaaa).
std::string ArgExpr(uint8_t arg) {
    std::string e;
    switch (arg & TextureArg::kSelectMask) {
        case TextureArg::kCurrent:
            e = "current";
            break;
        case TextureArg::kTexture:
            e = "tex";
            break;
        case TextureArg::kTFactor:
            e = "u_tfactor";
            break;
        case TextureArg::kSpecular:
            e = "specular";
            break;
        case TextureArg::kTemp:
            e = "temp";
            break;
        default:
            e = "diffuse";
            break;
    }
    if (arg & TextureArg::kAlphaReplicate) {
        e += ".aaaa";
    }
    if (arg & TextureArg::kComplement) {
        e = "(vec4(1.0) - " + e + ")";
    }
    return e;
}

// The operation on the full four-component arguments; the caller takes rgb or a.
std::string OpExpr(uint8_t op, const std::string& a1, const std::string& a2,
                   const std::string& a0) {
    // mix(a2, a1, f) equals a1 * f + a2 * (1 - f). a0 is an empty string when arg0 is unused,
    // which happens only for operations other than MultiplyAdd and Lerp, the two cases that read
    // it. Unknown operations return arg1.
    switch (static_cast<TextureOp>(op)) {
        case TextureOp::SelectArg1:
            return a1;
        case TextureOp::SelectArg2:
            return a2;
        case TextureOp::Modulate:
            return a1 + " * " + a2;
        case TextureOp::Modulate2x:
            return a1 + " * " + a2 + " * 2.0";
        case TextureOp::Modulate4x:
            return a1 + " * " + a2 + " * 4.0";
        case TextureOp::Add:
            return a1 + " + " + a2;
        case TextureOp::AddSigned:
            return a1 + " + " + a2 + " - vec4(0.5)";
        case TextureOp::AddSigned2x:
            return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
        case TextureOp::Subtract:
            return a1 + " - " + a2;
        case TextureOp::AddSmooth:
            return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        case TextureOp::BlendDiffuseAlpha:
            return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
        case TextureOp::BlendTextureAlpha:
            return "mix(" + a2 + ", " + a1 + ", tex.a)";
        case TextureOp::BlendFactorAlpha:
            return "mix(" + a2 + ", " + a1 + ", u_tfactor.a)";
        case TextureOp::BlendTextureAlphaPm:
            return a1 + " + " + a2 + " * (1.0 - tex.a)";
        case TextureOp::BlendCurrentAlpha:
            return "mix(" + a2 + ", " + a1 + ", current.a)";
        case TextureOp::ModulateAlphaAddColor:
            return a1 + " + " + a1 + ".a * " + a2;
        case TextureOp::ModulateColorAddAlpha:
            return a1 + " * " + a2 + " + vec4(" + a1 + ".a)";
        case TextureOp::ModulateInvAlphaAddColor:
            return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
        case TextureOp::ModulateInvColorAddAlpha:
            return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a)";
        case TextureOp::DotProduct3:
            return "vec4(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
        case TextureOp::MultiplyAdd:
            return a0 + " + " + a1 + " * " + a2;
        case TextureOp::Lerp:
            return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
        default:
            return a1;
    }
}

const char* CompareOp(uint8_t func) {
    // Never and any value not listed give nullptr, which the fragment shader turns into an
    // unconditional discard.
    switch (static_cast<Cmp>(func)) {
        case Cmp::Never:
            return nullptr;
        case Cmp::Less:
            return "<";
        case Cmp::Equal:
            return "==";
        case Cmp::LessEqual:
            return "<=";
        case Cmp::Greater:
            return ">";
        case Cmp::NotEqual:
            return "!=";
        case Cmp::GreaterEqual:
            return ">=";
        default:
            return nullptr;
    }
}

}  // namespace

std::string FfpFragmentShader(const FfpKey& key) {
    std::string src = "#version 330 core\n";
    src +=
        "uniform vec4 u_tfactor;\nuniform vec4 u_fogColor;\nuniform vec4 u_fog;\n"
        "uniform float u_alphaRef;\n";
    src += Interp(key) + "in vec4 v_diffuse;\n";
    src += Interp(key) + "in vec4 v_specular;\n";
    if (key.fog != 0) {
        src += FogVarying(key, "in");
    }
    for (int s = 0; s < key.stageCount; ++s) {
        if (SamplesStage(key, s)) {
            src += std::string("uniform ") +
                   (key.stages[s].textureKind == 2 ? "samplerCube" : "sampler2D") + " u_tex" +
                   N(s) + ";\n";
            src += "in vec4 v_tex" + N(s) + ";\n";
        }
    }
    src += "out vec4 o_color;\n";
    src += "void main() {\n";
    src += "    vec4 diffuse = v_diffuse;\n    vec4 specular = v_specular;\n";
    // current starts as the interpolated diffuse colour and temp as zero; tex is reassigned at
    // every stage.
    src += "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n    vec4 tex;\n";
    for (int s = 0; s < key.stageCount; ++s) {
        const FfpStageKey& st = key.stages[s];
        src += "    // stage " + N(s) + "\n";
        if (SamplesStage(key, s)) {
            const std::string t = "v_tex" + N(s);
            std::string coords;
            const bool cube = st.textureKind == 2;
            // Projection divides by the component the count names. Example: count 3 gives v_tex.xy
            // / v_tex.z. A count below 2 ignores the projected flag.
            if (st.projected && st.transformCount >= 2) {
                const char* last = &"xyzw"[st.transformCount - 1];
                coords = cube ? t + ".xyz / " + t + "." + std::string(1, *last)
                              : t + ".xy / " + t + "." + std::string(1, *last);
            } else {
                coords = cube ? t + ".xyz" : t + ".xy";
            }
            src += "    tex = texture(u_tex" + N(s) + ", " + coords + ");\n";
        } else {
            src += "    tex = vec4(1.0);\n";
        }
        const std::string c =
            OpExpr(st.colorOp, ArgExpr(st.colorArg[1]), ArgExpr(st.colorArg[2]),
                   st.colorArg[0] == FfpStageKey::kUnused ? "" : ArgExpr(st.colorArg[0]));
        const std::string a =
            OpExpr(st.alphaOp, ArgExpr(st.alphaArg[1]), ArgExpr(st.alphaArg[2]),
                   st.alphaArg[0] == FfpStageKey::kUnused ? "" : ArgExpr(st.alphaArg[0]));
        src += "    {\n";
        // Colour and alpha come from separate expressions, each clamped to 0..1, and are then
        // written together to the result register.
        src += "        vec3 rgb = clamp((" + c + ").rgb, 0.0, 1.0);\n";
        if (st.colorOp == ToU32(TextureOp::DotProduct3)) {
            // DotProduct3 replicates the scalar dot into rgb, so alpha takes the clamped value
            // from rgb.r.
            src += "        float alpha = rgb.r;\n";
        } else {
            src += "        float alpha = clamp((" + a + ").a, 0.0, 1.0);\n";
        }
        src += std::string("        ") + (st.resultTemp ? "temp" : "current") +
               " = vec4(rgb, alpha);\n";
        src += "    }\n";
    }
    src += "    vec4 color = current;\n";
    if (key.specular) {
        // Specular is added once after all stages, separately from its use as a stage argument.
        src += "    color.rgb = clamp(color.rgb + specular.rgb, 0.0, 1.0);\n";
    }
    if (key.fog == 1) {
        src += "    color.rgb = mix(u_fogColor.rgb, color.rgb, clamp(v_fog, 0.0, 1.0));\n";
    } else if (key.fog == 2) {
        // Table fog evaluates the factor per pixel from the interpolated depth.
        src += "    color.rgb = mix(u_fogColor.rgb, color.rgb, " + FogFactor(key, "v_fog") + ");\n";
    }
    if (key.alphaFunc != 0) {
        const char* op = CompareOp(key.alphaFunc);
        if (op == nullptr) {
            src += "    discard;\n";
        } else {
            // Alpha is quantised to 0..255 before comparing, so u_alphaRef is on that scale.
            // Example: alpha 0.5 gives floor(128.0) = 128.
            src += "    if (!(floor(color.a * 255.0 + 0.5) " + std::string(op) +
                   " u_alphaRef)) discard;\n";
        }
    }
    src += "    o_color = color;\n}\n";
    return src;
}

}  // namespace gfx
