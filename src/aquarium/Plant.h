#pragma once
// Plant (kind 113): a growth whose three lobes bob up and down. The lobe
// frames "m1b1".."m1b4", "m2b1", "m2b2", "m3b1".."m3b4" take the translation
// L_k of their segment k (the frame names ending in "b1" to "b4").
//
// Each frame (T the scene time): t = 0.5 T; s = 3 sin(0.25 T); a0 = 2 sin t;
// a1 = 2 sin(t - 0.9); a2 = 3 sin(t - 1.5); a3 = 3 sin(t - 2.2);
// L_k = Tr(0, a_(k-1) s, 0). At T = 0 every lobe is at rest.

#include <array>

#include "aquarium/Decoration.h"
#include "gfx/math/Matrix.h"

namespace aquarium {

class Plant : public Decoration {
public:
    static constexpr int kSegments = 4;

    Plant();

    int32_t Kind() const override;
    void Animate(float t, float dt) override;

    // L_k, k = 1 to 4.
    const gfx::Matrix& L(int k) const { return m_segments[static_cast<size_t>(k - 1)]; }

protected:
    void BindFrames() override;

private:
    std::array<gfx::Matrix, kSegments> m_segments;
};

}  // namespace aquarium
