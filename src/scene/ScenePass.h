#pragma once
// The frame of the program and the pass that draws one scene.
//
// DrawFrame: absolute time = application time x the scene's time scale;
// the W-buffer when the device has one; the project tick; the clear (or the
// motion-blur fade); BeginScene; SetUpFrame; DrawScene; the overlay texts;
// in a marked player while the scene-change guard is 1 or 2 a second clear
// hides the scene being switched in; the loading overlay; EndScene.
// Presenting is the shell's.
//
// DrawScene(reflection, nested): device objects when missing; the
// aquarium's update; camera gizmos (display flag 2, all but the current
// camera); every object placed (and animated, unless a nested or reflected
// pass runs again at an absolute time the scene was already animated at);
// the editor aids (not in reflections or nested passes); lights; objects in
// render groups 1 ("First"), 0 ("Middle") and 2 ("Last"), each in slot
// order; then the transparent list, farthest first. A group other than 0, 1
// or 2 is drawn with group 0.
//
// Node trees: a node whose own colours have a diffuse alpha below 1, or
// whose material's first pass blends, waits in the transparent list (with
// its children) instead of being drawn in place. A material is drawn pass
// by pass: the pass is applied (with the node's texture wraps of its row;
// a pass without colours of its own leaves the first material of the
// node's mesh), the extension renders with the pass index, the mesh draws
// through the pass, then the children draw with that pass (a child with a
// material of its own draws all of its passes once, with the first pass of
// its parent; one without draws through each of its parent's passes).
// Without a material, an extension renders with the first material of the
// node's mesh (unless own colours are set) and no texture. Nothing is drawn
// in a marked player while the scene-change guard is 1 or 2.

#include <cstdint>

#include "anim/Clock.h"
#include "gfx/device/Device.h"

namespace scene {

class Scene;
class SceneObject;

// A background byte: 255 for a channel of at least 1, round(x x 255) above
// 0, else 0.
uint32_t BackgroundColour(const Scene& scene);

struct FrameInput {
    // The shell's application time (seconds).
    double applicationTime = 0.0;
    // A millisecond clock (the player's project tick starts 500 ms after the
    // first frame).
    int64_t milliseconds = 0;
    // The shell's elapsed time since the previous frame (seconds); kept in
    // the runtime for the aquarium's timers.
    float elapsed = 0.0f;
};

// One frame of the program for scene (the current scene).
void DrawFrame(gfx::Device& device, Scene& scene, const FrameInput& input);

// Motion blur off: target and depth cleared to the background colour, depth
// 1. On: with a background alpha byte above 253 the same clear; else only the
// depth is cleared and the fade quad darkens the previous picture towards the
// background colour.
void ClearOrFade(gfx::Device& device, const Scene& scene);

// Per frame for the current scene: clock tick; animated colours and fog
// (new times only) with fog start limited to 0..fog end; fog, lighting,
// ambient and dithering states; cameras updated; view and projection of the
// current camera, whose matrices become the process-wide camera values.
void SetUpFrame(Scene& scene, gfx::Device& device);

// One pass over scene (see above). nestedClock: the clock of a nested pass
// (its time is the pass's scene time); null: the scene's own clock.
void DrawScene(Scene& scene, gfx::Device& device, bool reflection, bool nested,
               const anim::Clock* nestedClock = nullptr);

// Whether a scene pass is being drawn (kinds that draw passes of their own,
// the mirror and the embedded scene, draw only inside one).
bool InScenePass();
// Whether scene is drawn by one of the passes under way.
bool SceneInPass(const Scene* scene);

// Scene render to texture (when enabled): the scene's square target and
// depth surface of its texture size are made when missing, then the scene is
// drawn into them with everything the device had restored afterwards.
// False when disabled or the target could not be made.
bool RenderSceneToTexture(Scene& scene, gfx::Device& device);
// The same for a camera slot with its target pair (two alternate when the
// camera holds two), the camera current during the pass.
bool RenderCameraToTexture(Scene& scene, int32_t cameraSlot, gfx::Device& device);

// Headless: one frame of scene at the time its clock shows now, for tools
// and tests. The scene becomes the current scene for the call (the previous
// one is put back), its device objects are made on device when missing, and
// the runtime's device is device while the frame draws (when none was set).
// The frame is: clear to the background colour (depth 1), BeginScene,
// SetUpFrame, DrawScene, EndScene. The clock is not advanced (its tick reads
// an unchanged absolute time); callers move it with Clock().SetTime first.
// The view is that of the scene's current camera when the call starts (the
// camera track, run by the editor aids during the pass, acts from the next
// frame on). Presenting or reading back the target is the caller's.
gfx::HResult RenderSceneFrame(gfx::Device& device, Scene& scene);

}  // namespace scene
