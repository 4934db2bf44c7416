#pragma once
// The passes that draw through vertex programs: "BumpMap Shader" (102),
// "Toon Shader" (103) and "Fur/Grass Shader" (104). Each owns an inner
// TexturePass whose stages and states it applies before its program, and the
// index of the scene light that drives it. They draw meshes themselves, from
// a copy converted into their vertex layout (ConvertContainer):
//
//   bump      XYZ | NORMAL | TEX2 with set 1 of three floats (the tangent),
//             44 bytes; normals recomputed
//   toon      XYZ | NORMAL | TEX2 with one float per set, 32 bytes;
//             sorted by attribute
//   fur/grass XYZ | NORMAL | TEX1, 32 bytes; normals recomputed, sorted by
//             attribute
//
// Programs are made once per device and shared by all passes of a kind
// (EffectRuntime). A program the device refuses is reported once and the
// pass then never applies: its meshes draw fixed-function.
//
// Constant registers (matrices transposed, one column per register, unless
// said otherwise):
//   bump:  c0-c3 world, c8-c11 world x view x projection, c12 the light
//          vector (point light: minus its position; otherwise minus its
//          direction, normalised; w 0), c15-c16 the texture animation rows,
//          c32 (1, 1, 1, 1), c33 (0.5, 0.5, 0.5, 0.5), c34 (10.1, ...)
//   toon and fur/grass: c0-c3 world x view x projection, c4 the direction
//          towards the light (w 1), c5-c8 the inverse world matrix's rows
//          (not transposed: dotting a normal with them applies the inverse
//          transpose), c9 (0, 0.5, 1, -1), c10 the camera position
//          normalised, c11-c14 world, c15 fur shell (offset, alpha) and the
//          toon's clip-space y shift, c30 the fur texture-coordinate offset
//
// The toon pass clears c15 before it draws: the register is shared with the
// fur pass, and a toon object must not be shifted by what the last fur shell
// left there.
//
// Stored image (a plain keyed chunk store):
//   key 0   4 bytes: int32 lightIndex (-1 none)
//   key 1   the inner TexturePass image
// The toon pass's "Shading" and "Silhouettes" switches are not stored.

#include <memory>

#include "fx/TexturePass.h"

namespace fx {

class VertexShaderPass : public ShaderPass {
public:
    static constexpr int32_t kLightKey = 0;
    static constexpr int32_t kInnerKey = 1;

    std::vector<uint8_t> Save() const override;
    bool Load(std::span<const uint8_t> image) override;
    void RemapTextures(std::span<const store::TextureRemap> remaps) override;

    // Makes the kind's programs (once per device) and initialises the inner
    // pass; nonzero on success.
    int32_t Init(gfx::Device& device) override;
    bool DrawsMesh() const override { return true; }
    // The programs go with the device; the next apply makes them again.
    void OnDeviceLost() override { initialised = 0; }

    TexturePass& Inner() { return *m_inner; }
    const TexturePass& Inner() const { return *m_inner; }

    int32_t initialised = 0;  // set by Init
    int32_t lightIndex = -1;  // index into the scene's lights; -1 none
    int32_t applied = 0;      // set by a successful apply; the draw uses the program only then

protected:
    explicit VertexShaderPass(int32_t kindCode);

    // Makes the kind's programs on device unless they exist; false when the
    // device refused (reported once).
    virtual bool CreatePrograms(gfx::Device& device) = 0;
    // What Init does beyond the programs (the toon's stages).
    virtual void SetUpInner(store::TextureLibrary* /*textures*/) {}
    // Init with the texture library of the draw.
    bool Initialise(gfx::Device& device, store::TextureLibrary* textures);
    // The inner pass's apply, its outcome taken over by this pass.
    void ApplyInner(float t, const DrawContext& context);
    // The shared apply of the toon and fur/grass passes (steps after the
    // inner pass: stages, c0-c14).
    void ApplyShading(const DrawContext& context);
    // Index and vertex buffers of the converted mesh on stream 0; false when
    // there is nothing to draw.
    static bool Bind(const PassMesh& mesh, gfx::Device& device);
    static void DrawAll(const PassMesh& mesh, gfx::Device& device);

private:
    std::unique_ptr<TexturePass> m_inner;
};

class BumpMapPass : public VertexShaderPass {
public:
    static constexpr uint32_t kStride = 44;
    static constexpr float kPhaseStep = 0.01f;
    static constexpr float kTexturePhaseStep = 0.002f;

    BumpMapPass() : VertexShaderPass(kBumpMapPassKind) {}
    const char* Name() const override { return "BumpMap Shader"; }
    // Without a chosen light nothing is set and the mesh draws fixed-function.
    void ApplyPass(float t, const DrawContext& context) override;
    bool ConvertContainer(const gfx::Mesh& source, ConvertedMesh& converted) override;
    // The program follows the chosen light's type at each draw: bump_point
    // for a point light, bump_directional for any other.
    void DrawSubset(const PassMesh& mesh, const DrawContext& context) override;

protected:
    bool CreatePrograms(gfx::Device& device) override;
};

class ToonPass : public VertexShaderPass {
public:
    static constexpr uint32_t kStride = 32;
    static constexpr const char* kShadeTexture = "textures\\64shade.bmp";
    static constexpr const char* kEdgeTexture = "textures\\edgeimage.dds";

    ToonPass() : VertexShaderPass(kToonPassKind) {}
    const char* Name() const override { return "Toon Shader"; }
    void ApplyPass(float t, const DrawContext& context) override;
    bool ConvertContainer(const gfx::Mesh& source, ConvertedMesh& converted) override;
    // One texture factor for all faces (the device material's diffuse) when
    // the mesh's own materials are not used; otherwise per attribute range
    // the file material's diffuse, times the inner texture factor unless
    // that is white.
    void DrawSubset(const PassMesh& mesh, const DrawContext& context) override;

    // "Shading" off: stage 0 selects the texture factor (flat colour);
    // "Silhouettes" off: stage 1 passes the colour on (no edge darkening).
    void SetShading(bool on);
    void SetSilhouettes(bool on);

    int32_t shading = 1;      // "Shading"
    int32_t silhouettes = 1;  // "Silhouettes"

protected:
    bool CreatePrograms(gfx::Device& device) override;
    // Stage 0 the shading ramp times the texture factor, stage 1 the edge
    // image times that; inner texture factor white; then the switches.
    void SetUpInner(store::TextureLibrary* textures) override;

private:
    void ApplySwitches();
};

class FurGrassPass : public VertexShaderPass {
public:
    static constexpr uint32_t kStride = 32;
    static constexpr int32_t kShells = 15;
    static constexpr float kShellOffset = 0.004f;
    static constexpr float kShellAlphaTop = 0.9f;
    // The single-precision value nearest 0.8 / 15.
    static constexpr float kShellAlphaStep = static_cast<float>(0.8 / 15.0);
    static constexpr float kWindStrength = 0.02f;
    static constexpr float kWavePhaseStep = 0.1f;

    FurGrassPass() : VertexShaderPass(kFurGrassPassKind) {}
    const char* Name() const override { return "Fur/Grass Shader"; }
    void ApplyPass(float t, const DrawContext& context) override;
    bool ConvertContainer(const gfx::Mesh& source, ConvertedMesh& converted) override;
    // The solid base, then 15 shells pushed out along the normals with
    // falling alpha, blended, swayed by the wind.
    void DrawSubset(const PassMesh& mesh, const DrawContext& context) override;

    // Carried like the toon pass's switches, without use.
    int32_t shading = 1;
    int32_t silhouettes = 1;

protected:
    bool CreatePrograms(gfx::Device& device) override;
};

// The empty pass; its image is the four bytes "NuLL".
class NullPass : public ShaderPass {
public:
    NullPass() : ShaderPass(kNullPassKind) {}
    const char* Name() const override { return "Null"; }
    std::vector<uint8_t> Save() const override { return {'N', 'u', 'L', 'L'}; }
};

}  // namespace fx
