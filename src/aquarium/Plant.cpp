/*
 * Drives a plant's four segment translations. BindFrames attaches each lobe frame in the table to
 * its segment's matrix, and Animate rewrites all four matrices from the scene time each frame.
 */
#include "aquarium/Plant.h"

#include <cmath>

#include "scene/ObjectKinds.h"

namespace aquarium {
namespace {

// Lobe frames and the segment each belongs to.
struct LobeFrame {
    const char* name;
    int segment;
};
// Segments 1 to 4 index m_segments[0..3]. Several frames share one matrix, so a single write moves
// every lobe of that segment.
constexpr LobeFrame kLobeFrames[] = {
    {"m1b1", 1}, {"m1b2", 2}, {"m1b3", 3}, {"m1b4", 4}, {"m2b1", 1},
    {"m2b2", 2}, {"m3b1", 1}, {"m3b2", 2}, {"m3b3", 3}, {"m3b4", 4},
};

}  // namespace

Plant::Plant() {
    m_segments.fill(gfx::Matrix::Identity());
}

int32_t Plant::Kind() const {
    return scene::KindCode::kPlant;
}

void Plant::BindFrames() {
    // Resetting to identity before attaching means a rebind starts from rest, not from the last
    // animated pose.
    m_segments.fill(gfx::Matrix::Identity());
    for (const LobeFrame& frame : kLobeFrames) {
        Model().Attach(Model().Find(frame.name),
                       &m_segments[static_cast<size_t>(frame.segment - 1)]);
    }
}

void Plant::Animate(float t, float /*dt*/) {
    const float u = 0.5f * t;
    const float s = 3.0f * std::sin(0.25f * t);
    const float a[kSegments] = {2.0f * std::sin(u), 2.0f * std::sin(u - 0.9f),
                                3.0f * std::sin(u - 1.5f), 3.0f * std::sin(u - 2.2f)};
    for (int k = 0; k < kSegments; ++k) {
        m_segments[static_cast<size_t>(k)] = gfx::Matrix::Translation(0.0f, a[k] * s, 0.0f);
    }
}

}  // namespace aquarium
