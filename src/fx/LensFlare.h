#pragma once
// A lens flare: a camera-facing glow at a point whose size grows with its
// distance from the camera (so it keeps its size on the screen), fading in
// while nothing blocks the camera's line of sight to it and out while
// something does; with "Screen Burnout" a screen-filling quad adds a flash
// that is strongest at the centre of the screen.
//
// Record (the kind data, 24 bytes, stored field for field):
//   0   float  intensity        current visibility, about 0 to 1 (1.0)
//   4   int32  unobstructed     result of the last line-of-sight test (0)
//   8   int32  burnout          "Screen Burnout" (0)
//   12  float  burnoutStrength  (0.5)
//   16  float  fadeIn           intensity gained per frame, "Fade In" (0.05)
//   20  float  fadeOut          intensity lost per frame, "Fade Out" (0.1)
// A record shorter than 24 bytes is skipped.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gfx/device/Device.h"
#include "gfx/math/Matrix.h"

namespace fx {

// What a flare reads from its object and camera when it draws.
struct FlareFrame {
    gfx::Vec3 position;                               // the flare (its world translation)
    gfx::Vec3 cameraPosition;                         // the current camera's
    gfx::Matrix billboard = gfx::Matrix::Identity();  // the camera's rotation
    float scaleX = 1.0f;                              // the object's x scale
};

class LensFlare {
public:
    static constexpr uint32_t kRecordBytes = 24;
    // The glow's size per unit of distance, and the burnout quad's size.
    static constexpr float kSizePerDistance = 0.2f;
    static constexpr float kBurnoutSize = 1000.0f;

    float intensity = 1.0f;
    int32_t unobstructed = 0;
    int32_t burnout = 0;
    float burnoutStrength = 0.5f;
    float fadeIn = 0.05f;
    float fadeOut = 0.1f;

    // One frame's fade after the line-of-sight test set unobstructed:
    // obstructed, a positive intensity drops by fadeOut; unobstructed, an
    // intensity below 1 grows by fadeIn (values a little above 1 stay); a
    // negative result becomes 0. Returns whether the flare is drawn: not
    // when it is obstructed with nothing left to fade.
    bool Fade();

    // Draws the glow with the device's current material, its diffuse alpha
    // set to the intensity: Scaling(c) x billboard at the flare, c = its
    // distance from the camera x 0.2 x the x scale, depth writes off and the
    // depth test always passing. With burnout, the flash quad follows
    // (1000 x billboard at the flare, no textures on stages 0 and 1, alpha =
    // centring x burnoutStrength x intensity). Afterwards the material, the
    // world transform, depth writes and LESSEQUAL are restored. The quad is
    // made on first use on this device.
    void Draw(gfx::Device& device, const FlareFrame& frame, float centring);
    void ReleaseDeviceObjects();

    std::vector<uint8_t> Save() const;
    // False (nothing changed) for a record shorter than 24 bytes.
    bool Load(std::span<const uint8_t> record);

private:
    std::shared_ptr<gfx::VertexBuffer> m_quad;
    gfx::Device* m_quadDevice = nullptr;  // the device m_quad belongs to. Not owned.
};

}  // namespace fx
