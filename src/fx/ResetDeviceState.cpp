/*
 * Puts the device back into one fixed baseline after a material's passes, so the next mesh starts
 * from known state whatever the passes changed. It sets the global render states first, then
 * clears and disables all four texture stages in one loop, and only after that turns stage 0 back
 * on and takes fog from the scene.
 */
#include "fx/ResetDeviceState.h"

namespace fx {

void ResetDeviceState(const DrawContext& context) {
    // Without a device nothing is changed and the call just returns.
    if (context.device == nullptr) {
        return;
    }
    using gfx::RenderState;
    using gfx::StageState;
    gfx::Device& device = *context.device;

    device.SetRenderState(RenderState::Lighting, true);
    device.SetRenderState(RenderState::DitherEnable, true);
    device.SetRenderState(RenderState::FillMode, gfx::Fill::Solid);
    // A mirrored view flips triangle winding on screen, so the culled side is swapped to keep the
    // same faces visible.
    device.SetRenderState(RenderState::CullMode, context.mirrored ? gfx::Cull::Cw : gfx::Cull::Ccw);
    device.SetRenderState(RenderState::SpecularEnable, true);
    device.SetRenderState(RenderState::AlphaBlendEnable, false);
    device.SetRenderState(RenderState::ZWriteEnable, true);
    device.SetRenderState(RenderState::ZVisible, true);
    device.SetRenderState(RenderState::ZFunc, gfx::Cmp::LessEqual);

    // Every stage is unbound and given the identity texture transform with coordinate set 0, so a
    // pass's texture matrices cannot leak into the next mesh.
    for (uint32_t stage = 0; stage < 4; ++stage) {
        device.SetTexture(stage, nullptr);
        device.SetTextureStageState(stage, StageState::TextureTransformFlags,
                                    gfx::TextureTransform::kDisable);
        device.SetTransform(gfx::TextureTransformState(stage), gfx::Matrix::Identity());
        device.SetTextureStageState(stage, StageState::TexCoordIndex, 0u);
        device.SetTextureStageState(stage, StageState::ColorArg1, gfx::TextureArg::kTexture);
        device.SetTextureStageState(stage, StageState::ColorArg2, gfx::TextureArg::kCurrent);
        device.SetTextureStageState(stage, StageState::AlphaArg1, gfx::TextureArg::kTexture);
        device.SetTextureStageState(stage, StageState::AlphaArg2, gfx::TextureArg::kCurrent);
        device.SetTextureStageState(stage, StageState::ColorOp, gfx::TextureOp::Disable);
        device.SetTextureStageState(stage, StageState::AlphaOp, gfx::TextureOp::Disable);
        device.SetTextureStageState(stage, StageState::MagFilter, gfx::TextureFilter::Linear);
        device.SetTextureStageState(stage, StageState::MinFilter, gfx::TextureFilter::Linear);
        device.SetTextureStageState(stage, StageState::MipFilter, gfx::TextureFilter::None);
    }

    // This has to come after the loop, which disabled the colour operation on every stage
    // including 0.
    device.SetTextureStageState(0, StageState::ColorOp, gfx::TextureOp::Modulate);
    device.SetRenderState(RenderState::FogEnable, context.sceneFog);
    device.SetRenderState(RenderState::ZWriteEnable, true);
    device.SetRenderState(RenderState::ZVisible, true);
    device.SetRenderState(RenderState::ZFunc, gfx::Cmp::LessEqual);
}

}  // namespace fx
