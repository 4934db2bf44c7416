#pragma once
// One pass of a material's chain. The frame drawer calls, per mesh and for
// each enabled pass in chain order: the mesh's texture wrap of that pass row
// (when applyWrap is set), ApplyPass, then the draw; after the last pass,
// ResetDeviceState (ResetDeviceState.h).
//
// Kind codes are stored with every pass: 101 TexturePass, 102 BumpMapPass,
// 103 ToonPass, 104 FurGrassPass, 199 NullPass.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fx/ConvertedMesh.h"
#include "fx/DrawContext.h"
#include "store/TextureLibrary.h"

namespace fx {

inline constexpr int32_t kTexturePassKind = 101;
inline constexpr int32_t kBumpMapPassKind = 102;
inline constexpr int32_t kToonPassKind = 103;
inline constexpr int32_t kFurGrassPassKind = 104;
inline constexpr int32_t kNullPassKind = 199;

class ShaderPass {
public:
    virtual ~ShaderPass();

    // Creates device objects; nonzero on success.
    virtual int32_t Init(gfx::Device& /*device*/) { return 0; }
    // The constant display name.
    virtual const char* Name() const { return "none"; }
    int32_t Kind() const { return kind; }
    // Sets the device up for drawing at scene time t (seconds).
    virtual void ApplyPass(float /*t*/, const DrawContext& /*context*/) {}
    // Whether the pass draws meshes itself from a converted copy
    // (ConvertContainer, DrawSubset) instead of leaving the draw to the mesh.
    virtual bool DrawsMesh() const { return false; }
    // Rebuilds source in the pass's vertex layout into converted; false when
    // that failed (converted is then left unconverted).
    virtual bool ConvertContainer(const gfx::Mesh& /*source*/, ConvertedMesh& /*converted*/) {
        return false;
    }
    // Draws a converted mesh after ApplyPass.
    virtual void DrawSubset(const PassMesh& /*mesh*/, const DrawContext& /*context*/) {}
    // The stored image of the pass (a keyed chunk store for every kind but
    // the null pass).
    virtual std::vector<uint8_t> Save() const { return {}; }
    // Replaces the stored state from an image; false when it was damaged
    // (what could be read is kept).
    virtual bool Load(std::span<const uint8_t> /*image*/) { return true; }
    virtual void OnDeviceLost() {}
    virtual void OnDeviceRestore() {}
    virtual void Release() {}
    // Renumbers stage texture ids after a texture list moved them.
    virtual void RemapTextures(std::span<const store::TextureRemap> /*remaps*/) {}

    // The record the drawer reads and the editor edits.
    int32_t kind = 0;
    int32_t transparent = 0;      // the pass blends; recomputed by every apply
    int32_t coloursInUse = 0;     // the pass set its own colours: skip the mesh's
    int32_t applyWrap = 1;        // apply the mesh's wrap of this pass row first
    int32_t enabled = 1;          // disabled passes are skipped
    int32_t notReady = 0;         // a render-target stage has no content yet
    int32_t usesMeshTexture = 0;  // a stage names the mesh's own texture (2099)

protected:
    explicit ShaderPass(int32_t kindCode) : kind(kindCode) {}
};

// A new pass of a kind code with its defaults, or null for an unknown code.
std::unique_ptr<ShaderPass> CreatePass(int32_t kind);

}  // namespace fx
