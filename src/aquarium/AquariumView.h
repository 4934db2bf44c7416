#pragma once
// The view the aquarium gives its two cameras: per background display mode a
// field of view and an aspect for each camera, worked out once per scene
// from the screen's aspect s = width / height and the cameras' own field of
// view and aspect (camera slot 0 draws the fish, slot 1 the scene).
//
// For camera k with field phi and aspect alpha:
//   mode 0  aspect s;           field phi when s >= 1.34, else
//                               2 atan(tan(phi / 2) alpha / s)
//   mode 1  aspect 1.2 s;       field phi when s >= 1.33333333, else
//                               2 atan(tan(phi / 2) alpha / s x 0.8333333002196431)
//   mode 2  aspect s;           field 2 atan(c / s x tan(phi / 2)), c = 1.777 for
//                               camera 0 and 1.77 for camera 1
//   mode 3  aspect D = 1.33333333 s; field mode 0's when D >= 1.34, else
//                               2 atan(tan(phi / 2) D x 0.6000002)
//   mode 4  both cameras take camera 1's mode-3 values (the fish are drawn
//           with the scene's own wide view)
//
// Pan-and-zoom (mode 3): zoom z blends each camera from its mode-2 values
// (z = 0) to its mode-0 values (z = 1); a mirrored view turns the aspect's
// sign.

#include <array>
#include <string_view>

namespace aquarium {

struct CameraView {
    float fieldOfView = 0.7853982f;
    float aspect = 1.3333f;
};

inline constexpr int kBackgroundModes = 5;
inline constexpr int kViewCameras = 2;

using ViewTable = std::array<std::array<CameraView, kViewCameras>, kBackgroundModes>;

// The table for a screen aspect and the cameras' own values.
ViewTable ComputeViewTable(float screenAspect, const std::array<CameraView, kViewCameras>& cameras);

// Mode 3 with zoom z (0..1) for camera k; mirrored turns the aspect's sign.
CameraView PanZoomView(const ViewTable& table, int camera, float zoom, bool mirrored);

// The one-line message of a background mode ("" for mode 4 and others).
std::string_view BackgroundModeMessage(int mode);

}  // namespace aquarium
