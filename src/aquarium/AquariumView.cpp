/*
 * Builds the per-mode camera table from the screen aspect, blends the pan-and-zoom view out of
 * that table, and names each background mode. The table must be computed first, because
 * PanZoomView only reads it.
 */
#include "aquarium/AquariumView.h"

#include <cmath>

namespace aquarium {
namespace {

constexpr float kMode0Limit = 1.34f;
constexpr float kMode1Limit = 1.33333333f;
constexpr float kMode1Aspect = 1.2f;
constexpr double kMode1Factor = 0.8333333002196431;
constexpr float kMode2Width[kViewCameras] = {1.777f, 1.77f};
constexpr float kMode3Aspect = 1.33333333f;
constexpr float kMode3Factor = 0.6000002f;

// Scales the tangent of the half field, so a factor above 1 widens the view. For example, phi
// 0.785 with factor 1.333 gives about 1.009.
float Widen(float fieldOfView, float factor) {
    return 2.0f * std::atan(std::tan(fieldOfView * 0.5f) * factor);
}

}  // namespace

ViewTable ComputeViewTable(float s, const std::array<CameraView, kViewCameras>& cameras) {
    ViewTable table{};
    for (int k = 0; k < kViewCameras; ++k) {
        const float phi = cameras[static_cast<size_t>(k)].fieldOfView;
        const float alpha = cameras[static_cast<size_t>(k)].aspect;
        CameraView& mode0 = table[0][static_cast<size_t>(k)];
        mode0.aspect = s;
        // Example: alpha 1.3333 and s 1.0 give the factor 1.333. At s 1.34 or more the camera's
        // own field is kept.
        mode0.fieldOfView = s >= kMode0Limit ? phi : Widen(phi, alpha / s);

        CameraView& mode1 = table[1][static_cast<size_t>(k)];
        mode1.aspect = kMode1Aspect * s;
        mode1.fieldOfView =
            s >= kMode1Limit
                ? phi
                : Widen(phi, static_cast<float>(static_cast<double>(alpha / s) * kMode1Factor));

        CameraView& mode2 = table[2][static_cast<size_t>(k)];
        mode2.aspect = s;
        mode2.fieldOfView = Widen(phi, kMode2Width[k] / s);

        CameraView& mode3 = table[3][static_cast<size_t>(k)];
        const float d = s * kMode3Aspect;
        mode3.aspect = d;
        // Mode 3 reads mode 0's field for the same camera, so mode 0 must be filled earlier in the
        // same pass.
        mode3.fieldOfView = d >= kMode0Limit ? mode0.fieldOfView : Widen(phi, d * kMode3Factor);
    }
    // Copied after the loop, once camera 1's mode-3 values exist.
    table[4][0] = table[3][1];
    table[4][1] = table[3][1];
    return table;
}

CameraView PanZoomView(const ViewTable& table, int camera, float zoom, bool mirrored) {
    const CameraView& narrow = table[2][static_cast<size_t>(camera)];
    const CameraView& full = table[0][static_cast<size_t>(camera)];
    CameraView view;
    // Zoom is used as given. The mirror flag only negates the aspect, and fabs keeps the blended
    // field positive.
    view.aspect = ((1.0f - zoom) * narrow.aspect + zoom * full.aspect) * (mirrored ? -1.0f : 1.0f);
    view.fieldOfView = std::fabs((1.0f - zoom) * narrow.fieldOfView + zoom * full.fieldOfView);
    return view;
}

std::string_view BackgroundModeMessage(int mode) {
    switch (mode) {
        case 0:
            return "Stretch image to whole screen.";
        case 1:
            return "Show full image and keep 4:3 aspect ratio.";
        case 2:
            return "Fit image width and keep 4:3 acpect ratio on wide screens.";
        case 3:
            return "Wide & Panning mode.";
        default:
            return "";
    }
}

}  // namespace aquarium
