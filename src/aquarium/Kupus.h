#pragma once
// Kupus (kind 112): trees, algae, grass, mushrooms and worms that sway. Seven
// animation matrices M1 to M7 are attached to the model's frames by its
// model type:
//
//   type  recognised by                      frames -> matrices
//   2     "b1" and "purple-tree"             "b1".."b5" -> M1..M5, "b6" -> M6, "b7" -> M7
//   3     "b1" and "algae"                   as type 2
//   4     "b1" and "grass" or "mushroom"     "b1".."b5" -> M1..M5
//   0     no "b1", "w1"                      "w1".."w5" -> M1..M5, "q1".."q4" -> M1..M4
//   1     otherwise                          "s1".."s4" -> M1..M4, "d1".."d5" -> M1..M5,
//                                            "d6" -> M1
// "purple-tree", "algae", "grass" and "mushroom" are checked in this order,
// each match binding its frames and replacing the type: a model with "b1",
// "purple-tree" and "grass" is type 4 with "b6" and "b7" still on M6 and M7.
//
// Each frame (T the scene time), by the aquarium's scene variant:
//   0 to 2 (calm water): with a first bone ("b1", else "w1", else "s1")
//     M_k = Tr(0, 2 sin(a - 0.4 (k - 1)) x 2 sin(0.25 T), 0), k = 1..5, with
//     a = (0.5 sin(x) + 0.8) T, x the plant's own phase (drawn at creation,
//     so each plant sways at its own speed, 0.3 to 1.3 times the clock);
//     without one M_k = RotZ(sin(T - 0.8 (k - 1))).
//   3 and above, by type:
//     0, 1, 4: u = 2T (1.5T for type 4); s_k = sin(u - delta k), delta 0.4
//       (0.8 for type 4); C1 = 2 cos(1.234 u); S1 = 2 sin(0.512 u); C2 =
//       5 cos(0.2 u) (types 0 and 1; 0 in variant 3), 4 cos(0.2 u) (type 4);
//       type 0 doubles C1, S1 and C2; M1 = Tr(C1 s1, S1 s0, C2 s1), M2 =
//       Tr(C1 s0, S1 s1, C2 s2), M3 = Tr(C1 s4, S1 s2, C2 s3), M4 =
//       Tr(C1 s2, S1 s3, C2 s4), M5 = Tr(C1 s0, S1 s4, C2 s0).
//     2: M1 = RotZ(0.125 sin T); M_k = RotX(0.25 sin(T - 0.8 (k - 1))) for
//       k = 2..5; M6 = RotX(0.2 sin T); M7 = RotX(0.2 sin(T - 3.2)).
//     3: K = 0.1 cos(1.211 T) + 0.05; W = 0.1 sin(0.212 T); M1 = RotZ(0.5 K
//       sin T + W); M2 = RotZ(K sin(T - 1.4) + W); M3 = RotX(K sin(T - 2.6) +
//       W); M4 = RotZ(K sin(T - 3.8) + W); M5 = RotZ(K sin(T - 4.8) + W); M6 =
//       RotZ(K sin T); M7 = RotX(K sin(T - 1.4)).
// Matrices a type does not write keep their values.

#include <array>

#include "aquarium/Decoration.h"
#include "gfx/math/Matrix.h"

namespace aquarium {

class Kupus : public Decoration {
public:
    static constexpr int kMatrices = 7;

    // Draws the plant's phase.
    Kupus();

    int32_t Kind() const override;
    void Animate(float t, float dt) override;

    int ModelType() const { return m_type; }
    // M_k, k = 1 to 7.
    const gfx::Matrix& M(int k) const { return m_matrices[static_cast<size_t>(k - 1)]; }
    scene::SceneObject* FirstBone() const { return m_firstBone; }
    float Phase() const { return m_phase; }
    void SetPhase(float phase) { m_phase = phase; }

protected:
    void BindFrames() override;

private:
    std::array<gfx::Matrix, kMatrices> m_matrices;
    int m_type = 1;
    scene::SceneObject* m_firstBone = nullptr;  // Not owned.
    float m_phase = 0.0f;
};

}  // namespace aquarium
