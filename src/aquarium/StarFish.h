#pragma once
// StarFish (kind 115): a starfish that crawls in legs between random points
// of a unit crawl area, waving its arms. Frames: "root"; the first segments
// of the five arms "t11", "t21", "t31", "t41", "t51"; the second segments
// "t12" .. "t52" (kept straight).
//
// Crawl state: position (u, v) and previous position (pu, pv) in the area,
// velocity (vx, vy), wander phase e, crawl speed c, progress p from the
// previous position to the current one, arm wave phase w and its direction.
// At creation: u = Ri(0, 10) x 0.1; the generator is reseeded with the time;
// v = Ri(0, 10) x 0.015; (pu, pv) = (u, v); vx = |sin(14.25 v)|; vy =
// |cos(14.25 v)| x 0.8; c = 2; e = 2; p = 0.8; direction +1; w = 0.
//
// First draw: the crawl step once, then p = 0.99. Every later frame (dt the
// frame step): e += 0.2512; p += dt c 0.12 x 0.08; w += dt direction 0.12 x
// 1.4, the direction turning to -1 above 5.28 and to +1 below -1.5; past
// p = 1 the crawl step runs. Then arm k (multipliers m = 0, 1, 0, 1, -1)
// gets RotZ(0.1 sin(m_k 3.14 + w)); the angle G that all starfish share
// (platform::Runtime::starFishAngle) grows by dt direction 0.12 x 0.1; and
// "root" = RotZ(G) x Tr(x 1800 - 900, y x (-400), 0) with (x, y) = (1 - p)
// (pu, pv) + p (u, v).
//
// Crawl step: (pu, pv) = (u, v); vx = 0.95 vx + 0.1 sin(11.5 e); vy = 0.95 vy
// + 0.1 cos(11.5 e); away from the sides (u < 0.1, in variant 5 also
// u < 0.2: vx = 0.7 |vx|; u > 0.9: vx = -0.7 |vx|); (u, v) += 0.07 x the
// normalised velocity; limits: u in [0, 1] and v >= 0 (turning the velocity
// back), v at most the tent H = u (u <= 0.5) or 1 - u (H = 1 in variant 4);
// p = 0; m = sin(21.5 e); c = 2 - 0.5 m; e += 3 m, and e = 0 above 100.

#include <array>

#include "aquarium/Decoration.h"
#include "gfx/math/Matrix.h"
#include "gfx/math/Vector.h"

namespace aquarium {

struct StarFishCrawl {
    float u = 0.0f;
    float v = 0.0f;
    float pu = 0.0f;
    float pv = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float e = 2.0f;
    float c = 2.0f;
    float p = 0.8f;
    float w = 0.0f;
    int direction = 1;
};

class StarFish : public Decoration {
public:
    static constexpr int kArms = 5;
    static constexpr float kAreaWidth = 1800.0f;
    static constexpr float kAreaDepth = -400.0f;

    // The creation values (draws from the program's generator).
    StarFish();

    int32_t Kind() const override;
    void Animate(float t, float dt) override;

    // A new leg of the crawl.
    void CrawlStep();
    // Step 2 of a frame (phases, progress, the crawl step when due).
    void Step(float dt);
    StarFishCrawl& Crawl() { return m_crawl; }
    const StarFishCrawl& Crawl() const { return m_crawl; }
    // Where the starfish is in the crawl area: (1 - p) (pu, pv) + p (u, v).
    gfx::Vec2 Where() const;
    const gfx::Matrix& Root() const { return m_root; }
    const gfx::Matrix& Arm(int k) const { return m_arms[static_cast<size_t>(k)]; }

protected:
    void BindFrames() override;

private:
    StarFishCrawl m_crawl;
    bool m_firstDraw = false;
    gfx::Matrix m_root = gfx::Matrix::Identity();
    std::array<gfx::Matrix, kArms> m_arms;
    gfx::Matrix m_straight = gfx::Matrix::Identity();
};

}  // namespace aquarium
