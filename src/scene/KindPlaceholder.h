#pragma once
// The placeholder of kinds that have no mesh of their own (the embedded scene
// and the skinned mesh): a 100 x 100 x 100 box named "Settings" set as the
// owner's mesh with drawing off, so that its bounds are the object's bounds;
// the editor shows it wireframe while selection boxes are on.

namespace scene {

class SceneObject;

inline constexpr float kPlaceholderSize = 100.0f;

// Gives owner the box (on the runtime's device when there is one) and
// computes its bounds; shows "errfdsfds" when the box cannot be built.
void BuildKindPlaceholder(SceneObject& owner);
// Draws the box wireframe with the current world transform, in the editor
// only (not while playing), inside a scene pass, with selection boxes on.
void DrawKindPlaceholder(SceneObject* owner);
// Makes the box's device copy again on the runtime's device.
void RestoreKindPlaceholder(SceneObject* owner);

}  // namespace scene
