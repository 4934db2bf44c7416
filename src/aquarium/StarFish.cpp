/*
 * Moves a starfish across a unit crawl area in legs and waves its five arms. BindFrames attaches
 * the matrices, runs one crawl step and sets p to 0.99 so the first leg is almost done. Each later
 * frame, Animate calls Step, which advances the phases and calls CrawlStep once progress passes 1.
 * Animate then builds the arm rotations, and builds the root from the shared angle and Where.
 */
#include "aquarium/StarFish.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/Runtime.h"
#include "scene/ObjectKinds.h"

namespace aquarium {
namespace {

constexpr float kLegLength = 0.07f;
constexpr float kArmMultipliers[StarFish::kArms] = {0.0f, 1.0f, 0.0f, 1.0f, -1.0f};

}  // namespace

StarFish::StarFish() {
    m_arms.fill(gfx::Matrix::Identity());
    m_crawl.u = static_cast<float>(DecorationRi(0, 10)) * 0.1f;
    // The reseed falls between the two draws, so u comes from the generator's earlier state and v
    // from the time seed.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_crawl.v = static_cast<float>(DecorationRi(0, 10)) * 0.015f;
    m_crawl.pu = m_crawl.u;
    m_crawl.pv = m_crawl.v;
    m_crawl.vx = std::fabs(std::sin(14.25f * m_crawl.v));
    m_crawl.vy = std::fabs(std::cos(14.25f * m_crawl.v)) * 0.8f;
}

int32_t StarFish::Kind() const {
    return scene::KindCode::kStarFish;
}

void StarFish::BindFrames() {
    FishModel& model = Model();
    model.Attach(model.Find("root"), &m_root);
    for (int k = 0; k < kArms; ++k) {
        const std::string arm = "t" + std::to_string(k + 1);
        model.Attach(model.Find(arm + "1"), &m_arms[static_cast<size_t>(k)]);
        // All five second segments share one identity matrix that nothing writes, so they stay
        // straight.
        model.Attach(model.Find(arm + "2"), &m_straight);
    }
    CrawlStep();
    m_crawl.p = 0.99f;
    m_firstDraw = true;
}

void StarFish::CrawlStep() {
    StarFishCrawl& s = m_crawl;
    const int variant = platform::GetRuntime().sceneVariant;
    s.pu = s.u;
    s.pv = s.v;
    s.vx = s.vx * 0.95f + 0.1f * std::sin(11.5f * s.e);
    s.vy = s.vy * 0.95f + 0.1f * std::cos(11.5f * s.e);
    // Example: u = 0.05 and vx = -0.2 give vx = 0.14, which turns the starfish back inward.
    if (s.u < 0.1f) {
        s.vx = std::fabs(s.vx) * 0.7f;
    }
    if (variant == 5 && s.u < 0.2f) {
        s.vx = std::fabs(s.vx) * 0.7f;
    }
    if (s.u > 0.9f) {
        s.vx = -std::fabs(s.vx) * 0.7f;
    }
    // Every leg has the fixed length 0.07 whatever the speed; a zero velocity leaves the position
    // unchanged.
    const float length = std::sqrt(s.vx * s.vx + s.vy * s.vy);
    if (length > 0.0f) {
        s.u += kLegLength * s.vx / length;
        s.v += kLegLength * s.vy / length;
    }
    if (s.u < 0.0f) {
        s.u = 0.0f;
        s.vx = std::fabs(s.vx);
    }
    if (s.u > 1.0f) {
        s.u = 1.0f;
        s.vx = -std::fabs(s.vx);
    }
    if (s.v < 0.0f) {
        s.v = 0.0f;
        s.vy = std::fabs(s.vy);
    }
    // Example: u = 0.3 caps v at 0.3 and u = 0.8 caps it at 0.2, so outside variant 4 the area is
    // a triangle peaking at u = 0.5.
    const float top = variant == 4 ? 1.0f : (s.u <= 0.5f ? s.u : 1.0f - s.u);
    if (s.v > top) {
        s.v = top;
        s.vy = -std::fabs(s.vy);
    }
    s.p = 0.0f;
    const float m = std::sin(21.5f * s.e);
    s.c = 2.0f - 0.5f * m;
    s.e += 3.0f * m;
    if (s.e > 100.0f) {
        s.e = 0.0f;
    }
}

void StarFish::Step(float dt) {
    StarFishCrawl& s = m_crawl;
    s.e += 0.2512f;
    // With c = 2, p grows by 0.0192 dt, so a leg lasts about 52 units of summed dt.
    s.p += dt * s.c * 0.12f * 0.08f;
    s.w += dt * static_cast<float>(s.direction) * 0.12f * 1.4f;
    if (s.w > 5.28f) {
        s.direction = -1;
    } else if (s.w < -1.5f) {
        s.direction = 1;
    }
    if (s.p > 1.0f) {
        CrawlStep();
    }
}

gfx::Vec2 StarFish::Where() const {
    const StarFishCrawl& s = m_crawl;
    return {(1.0f - s.p) * s.pu + s.p * s.u, (1.0f - s.p) * s.pv + s.p * s.v};
}

void StarFish::Animate(float /*t*/, float dt) {
    if (m_firstDraw) {
        m_firstDraw = false;
    } else {
        Step(dt);
    }
    for (int k = 0; k < kArms; ++k) {
        m_arms[static_cast<size_t>(k)] =
            gfx::Matrix::RotationZ(0.1f * std::sin(kArmMultipliers[k] * 3.14f + m_crawl.w));
    }
    // Every starfish adds its own increment to this one runtime angle, so several starfish turn it
    // faster.
    float& shared = platform::GetRuntime().starFishAngle;
    shared += dt * static_cast<float>(m_crawl.direction) * 0.12f * 0.1f;
    const gfx::Vec2 at = Where();
    m_root =
        gfx::Matrix::RotationZ(shared) *
        gfx::Matrix::Translation(at.x * kAreaWidth - kAreaWidth * 0.5f, at.y * kAreaDepth, 0.0f);
}

}  // namespace aquarium
