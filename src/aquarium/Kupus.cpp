/*
 * Animates a decoration model by writing up to seven matrices that its named frames are attached
 * to. BindFrames picks an animation type from which frame names exist in the model and attaches
 * frames to matrix slots, with several names sometimes sharing one slot. Animate then rewrites
 * those matrices on each call from the time t. Scene variants up to 2 use one simple wave, and
 * variant 3 and above use a motion chosen by type.
 */
#include "aquarium/Kupus.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/Runtime.h"
#include "scene/ObjectKinds.h"

namespace aquarium {
namespace {

using gfx::Matrix;

constexpr float kTwoPi = 6.2831855f;

}  // namespace

// The matrices start as identity, so a slot that is unbound or never written applies no change.
// The phase is taken from DecorationR with bounds 0 and kTwoPi, and it later sets the wave speed
// in the low-variant branch of Animate.
Kupus::Kupus() {
    m_matrices.fill(Matrix::Identity());
    m_phase = DecorationR(0.0f, kTwoPi, 1000);
}

int32_t Kupus::Kind() const {
    return scene::KindCode::kKupus;
}

void Kupus::BindFrames() {
    // Refilling with identity matters because Animate writes slots 6 and 7 only for types 2 and 3,
    // so for every other type those slots must stay neutral.
    m_matrices.fill(Matrix::Identity());
    FishModel& model = Model();
    auto bind = [&](const std::string& name, int k) {
        model.Attach(model.Find(name), &m_matrices[static_cast<size_t>(k - 1)]);
    };
    auto bindSeries = [&](const char* prefix, int first, int last, int matrix) {
        for (int i = first; i <= last; ++i) {
            bind(prefix + std::to_string(i), matrix + i - first);
        }
    };
    auto bindOther = [&] {
        m_type = 1;
        bindSeries("s", 1, 4, 1);
        bindSeries("d", 1, 5, 1);
        bind("d6", 1);
    };
    if (model.Find("b1") == nullptr) {
        if (model.Find("w1") != nullptr) {
            m_type = 0;
            // q1 to q4 share slots 1 to 4 with w1 to w4, so each pair moves together.
            bindSeries("w", 1, 5, 1);
            bindSeries("q", 1, 4, 1);
        } else {
            bindOther();
        }
    } else {
        bool matched = false;
        const std::pair<const char*, int> kinds[] = {
            {"purple-tree", 2}, {"algae", 3}, {"grass", 4}, {"mushroom", 4}};
        // The loop does not stop at the first match. When several kind frames exist, the last one
        // found in this order sets m_type: a model with both algae and grass gets type 4.
        for (const auto& [name, type] : kinds) {
            if (model.Find(name) == nullptr) {
                continue;
            }
            matched = true;
            m_type = type;
            bindSeries("b", 1, 5, 1);
            if (type == 2 || type == 3) {
                bind("b6", 6);
                bind("b7", 7);
            }
        }
        if (!matched) {
            bindOther();
        }
    }
    // m_firstBone records only which of b1, w1 or s1 exists. Animate tests it in the branch for
    // variants up to 2.
    m_firstBone = model.Find("b1");
    if (m_firstBone == nullptr) {
        m_firstBone = model.Find("w1");
    }
    if (m_firstBone == nullptr) {
        m_firstBone = model.Find("s1");
    }
}

void Kupus::Animate(float t, float /*dt*/) {
    auto m = [this](int k) -> Matrix& { return m_matrices[static_cast<size_t>(k - 1)]; };
    const int variant = platform::GetRuntime().sceneVariant;
    if (variant <= 2) {
        if (m_firstBone != nullptr) {
            // The phase scales the wave speed to between 0.3 and 1.3 times t; with phase 0 it is
            // 0.8 t. The factor s, 2 sin(0.25 t), slowly swells and reverses the sway, keeping it
            // within ±4.
            const float a = (0.5f * std::sin(m_phase) + 0.8f) * t;
            const float s = 2.0f * std::sin(0.25f * t);
            for (int k = 1; k <= 5; ++k) {
                m(k) = Matrix::Translation(
                    0.0f, 2.0f * std::sin(a - 0.4f * static_cast<float>(k - 1)) * s, 0.0f);
            }
        } else {
            // When none of the three first bones exists, the slots rotate about Z instead, each
            // lagging the previous one by 0.8.
            for (int k = 1; k <= 5; ++k) {
                m(k) = Matrix::RotationZ(std::sin(t - 0.8f * static_cast<float>(k - 1)));
            }
        }
        return;
    }
    switch (m_type) {
        case 0:
        case 1:
        case 4: {
            const bool grass = m_type == 4;
            const float u = (grass ? 1.5f : 2.0f) * t;
            const float delta = grass ? 0.8f : 0.4f;
            float s[5];
            for (int k = 0; k < 5; ++k) {
                s[k] = std::sin(u - delta * static_cast<float>(k));
            }
            // Traced for a non-grass type at t = 1: u = 2 and s[1] = sin 1.6 ≈ 1.0. Then c1 = 2
            // cos 2.468 ≈ -1.56, so slot 1 moves about -1.56 along x.
            float c1 = 2.0f * std::cos(1.234f * u);
            float s1 = 2.0f * std::sin(0.512f * u);
            // For non-grass types, variant 3 zeroes the z motion; grass always keeps it.
            float c2 = grass ? 4.0f * std::cos(0.2f * u)
                             : (variant == 3 ? 0.0f : 5.0f * std::cos(0.2f * u));
            if (m_type == 0) {
                c1 *= 2.0f;
                s1 *= 2.0f;
                c2 *= 2.0f;
            }
            m(1) = Matrix::Translation(c1 * s[1], s1 * s[0], c2 * s[1]);
            m(2) = Matrix::Translation(c1 * s[0], s1 * s[1], c2 * s[2]);
            m(3) = Matrix::Translation(c1 * s[4], s1 * s[2], c2 * s[3]);
            m(4) = Matrix::Translation(c1 * s[2], s1 * s[3], c2 * s[4]);
            m(5) = Matrix::Translation(c1 * s[0], s1 * s[4], c2 * s[0]);
            break;
        }
        case 2:
            m(1) = Matrix::RotationZ(0.125f * std::sin(t));
            for (int k = 2; k <= 5; ++k) {
                m(k) = Matrix::RotationX(0.25f * std::sin(t - 0.8f * static_cast<float>(k - 1)));
            }
            m(6) = Matrix::RotationX(0.2f * std::sin(t));
            m(7) = Matrix::RotationX(0.2f * std::sin(t - 3.2f));
            break;
        case 3: {
            // kk ranges from -0.05 to 0.15, so the sway can pass through zero and reverse. w adds
            // a slow shared lean of up to 0.1 to slots 1 to 5.
            const float kk = 0.1f * std::cos(1.211f * t) + 0.05f;
            const float w = 0.1f * std::sin(0.212f * t);
            m(1) = Matrix::RotationZ(0.5f * kk * std::sin(t) + w);
            m(2) = Matrix::RotationZ(kk * std::sin(t - 1.4f) + w);
            m(3) = Matrix::RotationX(kk * std::sin(t - 2.6f) + w);
            m(4) = Matrix::RotationZ(kk * std::sin(t - 3.8f) + w);
            m(5) = Matrix::RotationZ(kk * std::sin(t - 4.8f) + w);
            m(6) = Matrix::RotationZ(kk * std::sin(t));
            m(7) = Matrix::RotationX(kk * std::sin(t - 1.4f));
            break;
        }
        default:
            break;
    }
}

}  // namespace aquarium
