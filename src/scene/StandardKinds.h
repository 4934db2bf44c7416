#pragma once
// The kinds the engine itself provides, registered in one place: the plane
// mirror, the embedded scene, the particle system, the lens flare, the 3D
// text and the skinned mesh. The application set-up calls this once, for qlxm and qlxm-tool alike.

namespace scene {

void RegisterStandardKinds();

}  // namespace scene
