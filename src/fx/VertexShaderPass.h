#pragma once
// The passes that draw through vertex programs: "BumpMap Shader" (102),
// "Toon Shader" (103) and "Fur/Grass Shader" (104). Each owns an inner
// TexturePass whose stages and states it applies before its program, and the
// index of the scene light that drives it.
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

    TexturePass& Inner() { return *m_inner; }
    const TexturePass& Inner() const { return *m_inner; }

    int32_t lightIndex = -1;  // index into the scene's lights; -1 none
    int32_t applied = 0;      // set by a successful apply; the draw uses the program only then

protected:
    explicit VertexShaderPass(int32_t kindCode);

private:
    std::unique_ptr<TexturePass> m_inner;
};

class BumpMapPass : public VertexShaderPass {
public:
    BumpMapPass() : VertexShaderPass(kBumpMapPassKind) {}
    const char* Name() const override { return "BumpMap Shader"; }
};

class ToonPass : public VertexShaderPass {
public:
    ToonPass() : VertexShaderPass(kToonPassKind) {}
    const char* Name() const override { return "Toon Shader"; }

    int32_t shading = 1;      // "Shading"
    int32_t silhouettes = 1;  // "Silhouettes"
};

class FurGrassPass : public VertexShaderPass {
public:
    FurGrassPass() : VertexShaderPass(kFurGrassPassKind) {}
    const char* Name() const override { return "Fur/Grass Shader"; }

    // Carried like the toon pass's switches, without use.
    int32_t shading = 1;
    int32_t silhouettes = 1;
};

// The empty pass; its image is the four bytes "NuLL".
class NullPass : public ShaderPass {
public:
    NullPass() : ShaderPass(kNullPassKind) {}
    const char* Name() const override { return "Null"; }
    std::vector<uint8_t> Save() const override { return {'N', 'u', 'L', 'L'}; }
};

}  // namespace fx
