// A fish's preparation, motion and body animation: the tank limits, the
// time step floor, a long run of 30 fish, and a fixture fish seen in world
// space (head first, back up, tail sway, bend to the side of the turn).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FishTestSupport.h"
#include "aquarium/Fish.h"
#include "aquarium/FishSpecies.h"

namespace {

using aquarium::Fish;
using aquarium::FishTypeParams;
using aquarium::FishTypeTable;
using gfx::Matrix;
using gfx::Vec3;
using P = FishTypeParams;

constexpr float kFrame = 1.0f / 30.0f;
// The fish clock runs at 0.2 x scene time.
constexpr float kClockStep = 0.2f * kFrame;

class FishMotionTest : public fishtest::AquariumFixture {
protected:
    void SetUp() override {
        AquariumFixture::SetUp();
        random.SetClock([] { return int64_t{1000000}; });
    }

    std::unique_ptr<Fish> MakeFish(int32_t species, bool withModel) {
        const aquarium::FishSpecies& entry = *aquarium::SpeciesAt(species);
        auto fish = std::make_unique<Fish>(species, entry.bodyType, types.Type(entry.bodyType),
                                           types.Globals(), random, tank);
        if (withModel) {
            const std::string path = dir / "fish.x";
            if (!platform::FileExists(path)) {
                EXPECT_TRUE(platform::WriteWholeFile(path, fishtest::FixtureFishX()));
            }
            std::string error;
            EXPECT_EQ(fish->Model().Load(path, &error), gfx::kOk) << error;
        }
        fish->GetSwimmer().position = {tank.width * 0.5f, tank.height * 0.5f, tank.depth * 0.5f};
        return fish;
    }

    aquarium::AquariumRandom random;
    FishTypeTable types;
    aquarium::TankSize tank;
};

Vec3 Origin(const scene::SceneObject* node) {
    return node->WorldMatrix().TranslationPart();
}
Vec3 Axis(const scene::SceneObject* node, int row) {
    return gfx::Normalize(node->WorldMatrix().Row3(row));
}

TEST_F(FishMotionTest, PreparationSizesTurnsAndPreRunsTheFish) {
    auto fish = MakeFish(4, true);  // Percula Clownfish, type 6
    const P& w = types.Type(6);
    fish->Prepare();
    ASSERT_TRUE(fish->Prepared());
    // (w1 + a 1/255 step of w2) x 0.03.
    const float steps = (fish->Size() / 0.03f - w.F(P::kSizeBase)) / w.F(P::kSizeVariation) * 255;
    EXPECT_GE(fish->Size(), w.F(P::kSizeBase) * 0.03f);
    EXPECT_LT(fish->Size(), (w.F(P::kSizeBase) + w.F(P::kSizeVariation)) * 0.03f);
    EXPECT_NEAR(steps, std::round(steps), 1e-2f);
    const Matrix expected = Matrix::RotationZ(1.57f) * Matrix::RotationX(-1.57f) *
                            Matrix::Scaling(fish->Size(), fish->Size(), fish->Size());
    EXPECT_EQ(fish->BaseMatrix(), expected);
    // 500 steps at 0.04, 0.08, ..., 20.0.
    EXPECT_NEAR(fish->Motion().lastTime, 20.0f, 1e-3f);
    EXPECT_TRUE(fish->GetSwimmer().swim.Started());
    EXPECT_GT(fish->GetSwimmer().mouth.Phase(), -1.0f);
    EXPECT_NE(fish->GetSwimmer().mouth.Phase(), aquarium::PatternQueue::kNotStarted);
}

struct AttachCase {
    int32_t species;
    const char* what;
    // Expected attachments: flapping (1), trailing (0), spines (2) or none
    // (-1) for fin rows P2, P3, P4; lower fins animated or not.
    int p2, p3, p4;
    bool lowerFins;
};

TEST_F(FishMotionTest, AnimationMatricesAreAttachedByTheTypeFlags) {
    const AttachCase cases[] = {
        {4, "type 6: trailing rows, lower fins", 0, 0, 0, true},
        {8, "type 2: flapping P2 and P3, P4 still, no lower fins", 1, 1, -1, false},
        {7, "type 4: flapping P2 and P3, spines on P4", 1, 1, 2, false},
    };
    for (const AttachCase& c : cases) {
        auto fish = MakeFish(c.species, true);
        fish->Prepare(0);
        const aquarium::FishBones& b = fish->Bones();
        const aquarium::FishPose& pose = fish->Pose();
        const aquarium::FishModel& model = fish->Model();
        for (size_t i = 0; i < 5; ++i) {
            ASSERT_NE(b.body[i], nullptr) << c.what;
            EXPECT_EQ(model.Attached(b.body[i]), &pose.body[i]) << c.what;
        }
        auto row = [&](const std::array<scene::SceneObject*, 3>& bones, int flag, size_t trail) {
            for (size_t i = 0; i < 3; ++i) {
                const Matrix* got = model.Attached(bones[i]);
                if (bones[i] == nullptr) {
                    continue;  // the fixture has one P4 bone less than three rows
                }
                if (flag == 1) {
                    EXPECT_EQ(got, &pose.flapping[i]) << c.what << " row bone " << i;
                } else if (flag == 0) {
                    EXPECT_EQ(got, &pose.trailing[trail]) << c.what << " row bone " << i;
                } else if (flag == 2) {
                    EXPECT_EQ(got, &pose.spines[i]) << c.what << " row bone " << i;
                } else {
                    EXPECT_EQ(got, nullptr) << c.what << " row bone " << i;
                }
            }
        };
        row(b.finRowP2, c.p2, 0);
        row(b.finRowP3, c.p3, 0);
        row(b.finRowP4, c.p4, 1);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(model.Attached(b.tail[i]), &pose.tail[i]) << c.what;
            EXPECT_EQ(model.Attached(b.pectoralRight[i]), &pose.pectoralRight[i]) << c.what;
            EXPECT_EQ(model.Attached(b.pectoralLeft[i]), &pose.pectoralLeft[i]) << c.what;
        }
        for (scene::SceneObject* fin : b.lowerFins) {
            ASSERT_NE(fin, nullptr);
            EXPECT_EQ(model.Attached(fin), c.lowerFins ? &pose.lowerFins : nullptr) << c.what;
        }
        // The eyeballs (the eye frames' children) turn, the eye frames not.
        EXPECT_EQ(model.Attached(b.leftEye), nullptr);
        EXPECT_EQ(model.Attached(b.leftEye->FirstChild()), &pose.eyes);
        EXPECT_EQ(model.Attached(b.rightEye->FirstChild()), &pose.eyes);
        EXPECT_EQ(model.Attached(b.mouthTop), &pose.mouthTop);
        EXPECT_EQ(model.Attached(b.mouthBottom), &pose.mouthBottom);
    }
}

TEST(FishModel, FindsNamesDepthFirstChildrenBeforeLaterSiblings) {
    // root -> first (-> inner -> "b1" deep), then "b1" as a later sibling.
    auto root = std::make_unique<scene::SceneObject>();
    root->SetName("root");
    auto later = std::make_unique<scene::SceneObject>();
    later->SetName("b1");
    root->AddChildAtHead(std::move(later));
    auto first = std::make_unique<scene::SceneObject>();
    first->SetName("first");
    auto inner = std::make_unique<scene::SceneObject>();
    inner->SetName("inner");
    auto deep = std::make_unique<scene::SceneObject>();
    deep->SetName("b1");
    deep->SetFlag(7);
    inner->AddChildAtHead(std::move(deep));
    first->AddChildAtHead(std::move(inner));
    root->AddChildAtHead(std::move(first));

    aquarium::FishModel model;
    model.SetRoot(std::move(root));
    ASSERT_NE(model.Find("b1"), nullptr);
    EXPECT_EQ(model.Find("b1")->Flag(), 7);
    EXPECT_EQ(model.Find("root"), model.Root());
    EXPECT_EQ(model.Find("B1"), nullptr);
    EXPECT_EQ(model.Find("b"), nullptr);
}

struct WallCase {
    const char* what;
    float x;
    float heading;
    float expectedX;
};

TEST_F(FishMotionTest, CrossingASideWallTurnsTheFishAtOnceAndRestartsTheTailBeat) {
    const WallCase cases[] = {
        {"beyond width - 1", tank.width - 0.5f, 4.71f, tank.width - 1.0f},
        {"below 1", 0.2f, 1.57f, 1.0f},
    };
    for (const WallCase& c : cases) {
        auto fish = MakeFish(4, false);
        fish->Prepare(50);
        aquarium::FishMotion& m = fish->Motion();
        fish->GetSwimmer().position = {c.x, tank.height * 0.5f, tank.depth * 0.5f};
        const Vec3 before = fish->GetSwimmer().position;
        m.accumulator = 3.0f;
        const float t = m.lastTime + kClockStep;
        fish->FishStep(t, kFrame);
        const float turnedTo = c.expectedX > 1.0f ? 1.57f : 4.71f;
        EXPECT_EQ(m.heading, turnedTo) << c.what;
        EXPECT_EQ(m.previousHeading, turnedTo) << c.what;
        EXPECT_EQ(m.accumulator, 0.0f) << c.what;
        // Set onto the limit, then moved by this step's move.
        const Vec3 move = m.velocity * (m.gain * m.blendedAmplitude);
        EXPECT_NEAR(fish->GetSwimmer().position.x, c.expectedX + move.x, 1e-4f) << c.what;
        EXPECT_NEAR(fish->GetSwimmer().position.z, before.z + move.z, 1e-4f) << c.what;
        // From the next cycle on it swims back into the tank.
        for (int i = 0; i < 90; ++i) {
            fish->FishStep(m.lastTime + kClockStep, kFrame);
        }
        if (c.expectedX > 1.0f) {
            EXPECT_LT(fish->GetSwimmer().position.x, c.expectedX) << c.what;
        } else {
            EXPECT_GT(fish->GetSwimmer().position.x, c.expectedX) << c.what;
        }
    }
}

TEST_F(FishMotionTest, AStepWithoutTimePassingAdvancesAsIfOneHundredthHadPassed) {
    const float times[] = {0.0f, -1.0f};  // t unchanged, t going back
    for (float back : times) {
        auto fish = MakeFish(16, false);  // Purple Tang, type 7 (w29 = 1)
        fish->Prepare(40);
        aquarium::FishMotion& m = fish->Motion();
        const float t = m.lastTime + back;
        const float b = fish->GetSwimmer().swim.SpeedValue();
        ASSERT_GT(b, 0.0f);
        const float phase = m.cyclePhase;
        const Vec3 velocity = m.velocity;
        fish->FishStep(t, kFrame);
        float expected = phase + 0.01f * b;
        const bool newCycle = expected >= m.cycleLength;
        if (newCycle) {
            expected -= m.cycleLength * std::trunc(expected / m.cycleLength);
        }
        EXPECT_NEAR(m.cyclePhase, expected, 1e-6f) << back;
        EXPECT_EQ(m.lastTime, t);
        const float B = m.cyclePhase / m.cycleLength;
        const Vec3 along = m.previousDisplacement * (1.0f - B) + m.displacement * B;
        const Vec3 v = (along * (0.01f / 0.05f) + velocity) * 0.5f;
        EXPECT_NEAR(m.velocity.x, v.x, 1e-5f);
        EXPECT_NEAR(m.velocity.y, v.y, 1e-5f);
        EXPECT_NEAR(m.velocity.z, v.z, 1e-5f);
    }
}

TEST_F(FishMotionTest, TuningTheTypeBlockTakesEffectAtOnce) {
    // A tank so large that no limit turns the fish.
    tank = {1000.0f, 1000.0f, 1000.0f};
    auto fish = MakeFish(4, false);
    fish->Prepare();
    aquarium::FishMotion& m = fish->Motion();
    // Without "i_rotat" no turn builds up.
    types.Type(6).SetF(P::kRotat, 0.0f);
    m.turn = 0.0f;
    const float heading = m.heading;
    for (int i = 0; i < 60; ++i) {
        fish->FishStep(m.lastTime + kClockStep, kFrame);
    }
    EXPECT_EQ(m.heading, heading);
    EXPECT_EQ(m.turn, 0.0f);
    // Without "i_speed" the tail-beat accumulator empties at the next cycle
    // (a few frames) and stays empty.
    types.Type(6).SetF(P::kSpeed, 0.0f);
    for (int i = 0; i < 10; ++i) {
        fish->FishStep(m.lastTime + kClockStep, kFrame);
    }
    for (int i = 0; i < 30; ++i) {
        fish->FishStep(m.lastTime + kClockStep, kFrame);
        EXPECT_EQ(m.accumulator, 0.0f);
    }
}

TEST_F(FishMotionTest, ThirtyFishSwimTwentyMinutesInsideTheTank) {
    std::vector<std::unique_ptr<Fish>> fish;
    for (int i = 0; i < 30; ++i) {
        // Species 2 to 31: every body type of the table but the lionfish's
        // timer is in; add the lionfish too.
        const int32_t species = i == 29 ? 7 : 2 + i;
        fish.push_back(MakeFish(species, false));
        // All at one height, spread across the tank.
        fish.back()->GetSwimmer().position = {5.0f + 3.5f * static_cast<float>(i), 17.5f,
                                              3.0f + static_cast<float>(i % 6) * 5.0f};
        fish.back()->Prepare();
    }
    aquarium::FishView view;
    view.sceneLevel = 2;
    float t = fish.front()->Motion().lastTime;
    std::vector<float> travelled(fish.size(), 0.0f);
    std::vector<double> heightSum(fish.size(), 0.0);
    const int steps = 20 * 60 * 30;
    for (int step = 0; step < steps; ++step) {
        t += kClockStep;
        for (size_t i = 0; i < fish.size(); ++i) {
            Fish& f = *fish[i];
            const Vec3 before = f.GetSwimmer().position;
            f.Update(t, kFrame, view);
            const Vec3 p = f.GetSwimmer().position;
            const aquarium::FishMotion& m = f.Motion();
            travelled[i] += gfx::Length(p - before);
            heightSum[i] += p.y;
            const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
                                std::isfinite(m.heading) && std::isfinite(m.amplitude) &&
                                std::isfinite(m.blendedPitch) && std::isfinite(m.rollLag) &&
                                std::isfinite(f.Pose().root.m[0][0]) &&
                                std::isfinite(f.Pose().tail[0].m[0][0]);
            ASSERT_TRUE(finite) << "fish " << i << " step " << step;
            // A step sets the fish back onto the limits (1 inside the glass)
            // before it moves by at most g x w17 x 0.2 = 1; the velocity the
            // faster pre-run left behind has halved away after a second.
            ASSERT_TRUE(step < 30 || (p.x >= 0.0f && p.x <= tank.width && p.y >= 0.0f &&
                                      p.y <= tank.height && p.z >= 0.0f && p.z <= tank.depth))
                << "fish " << i << " step " << step << " at (" << p.x << ", " << p.y << ", " << p.z
                << ")";
            ASSERT_LE(std::fabs(m.heading), 6.28f + 1e-4f) << "fish " << i << " step " << step;
            ASSERT_GE(m.amplitude, 0.0f);
            ASSERT_LE(m.amplitude, f.Params().F(P::kAmplitudeLimit));
            ASSERT_LE(std::fabs(m.pitch), 0.8f);
        }
    }
    std::set<float> heights;
    float low = tank.height;
    float high = 0.0f;
    for (size_t i = 0; i < fish.size(); ++i) {
        const float y = fish[i]->GetSwimmer().position.y;
        heights.insert(y);
        low = std::min(low, y);
        high = std::max(high, y);
        // Twenty minutes of swimming cover many tank widths.
        EXPECT_GT(travelled[i], 5.0f * tank.width) << "fish " << i;
        // Bottom dwellers (body type 5) turn down above a third of the
        // height; the others roam the whole tank.
        const double meanHeight = heightSum[i] / steps;
        if (fish[i]->BodyType() == 5) {
            EXPECT_LT(meanHeight, tank.height / 3.0f + 1.0f) << "fish " << i;
        } else {
            EXPECT_GT(meanHeight, tank.height / 3.0f) << "fish " << i;
        }
    }
    EXPECT_EQ(heights.size(), fish.size());
    EXPECT_GT(high - low, 10.0f);
}

TEST_F(FishMotionTest, FixtureFishSwimsHeadFirstBackUpTailSwayingBendingIntoItsTurns) {
    auto fish = MakeFish(4, true);
    fish->Prepare();
    aquarium::FishView view;
    view.sceneLevel = 2;
    const aquarium::FishBones& b = fish->Bones();
    ASSERT_NE(b.body[0], nullptr);
    ASSERT_NE(b.tail[1], nullptr);
    ASSERT_NE(b.bodyPart, nullptr);

    auto awayFromGlass = [&](const Vec3& p) {
        return p.x > 3.0f && p.x < tank.width - 3.0f && p.y > 3.0f && p.y < tank.height - 3.0f &&
               p.z > 3.0f && p.z < tank.depth - 5.0f;
    };
    float t = fish->Motion().lastTime;
    int frames = 0;
    int straight = 0;
    int headFirst = 0;
    int backUp = 0;
    int rightSide = 0;
    int swayLeft = 0;
    int swayRight = 0;
    int turnFrames = 0;
    int bendAgrees = 0;
    Vec3 lastPosition = fish->World(view).TranslationPart();
    for (int frame = 0; frame < 30 * 240; ++frame) {
        t += kClockStep;
        const float headingBefore = fish->Motion().heading;
        fish->Update(t, kFrame, view);
        const Vec3 position = fish->World(view).TranslationPart();
        const Vec3 moved = position - lastPosition;
        lastPosition = position;
        ++frames;
        const Vec3 snout = Origin(b.body[0]);
        const Vec3 tailBase = Origin(b.tail[1]);
        const float turned = headingBefore - fish->Motion().heading;
        // Head first while swimming straight in open water (at the glass the
        // fish slides along it; after a wall turn it swings round).
        if (awayFromGlass(fish->GetSwimmer().position) && std::fabs(turned) < 0.005f &&
            gfx::Length(moved) > 1e-4f) {
            ++straight;
            if (gfx::Dot(gfx::Normalize(snout - tailBase), gfx::Normalize(moved)) > 0.9f) {
                ++headFirst;
            }
        }
        // The fish's own up (y of its frames) points up, and the dorsal fin
        // sits above the body.
        const Vec3 up = Axis(b.bodyPart, 1);
        if (up.y > 0.85f && Origin(b.finRowP2[0]).y > Origin(b.body[1]).y) {
            ++backUp;
        }
        // The right pectoral fin is on the side the heading calls right,
        // (cos h, 0, sin h) for the forward direction (-sin h, 0, cos h).
        const float drawn = fish->Motion().blendedHeading + fish->Motion().rollLag;
        const Vec3 rightOfHeading{std::cos(drawn), 0.0f, std::sin(drawn)};
        const Vec3 across = Origin(b.pectoralRightPart) - Origin(b.pectoralLeftPart);
        if (gfx::Dot(gfx::Normalize(across), rightOfHeading) > 0.9f) {
            ++rightSide;
        }
        // Tail sway: the tail fin's length axis against the last body bone's
        // right axis.
        const float sway = gfx::Dot(Axis(b.tail[1], 0), Axis(b.body[4], 2));
        swayLeft += sway < -0.1f ? 1 : 0;
        swayRight += sway > 0.1f ? 1 : 0;
        // Turning right is the heading falling (the forward direction moves
        // towards the fish's right). A body bent to its right is hollow on
        // the right: its middle lies left of the line from snout to tail.
        if (std::fabs(turned) > 0.01f && std::fabs(turned) < 1.0f) {
            ++turnFrames;
            const Vec3 right = Axis(b.bodyPart, 2);
            const Vec3 middle = Origin(b.body[2]);
            const float bulge = gfx::Dot(middle - (snout + tailBase) * 0.5f, right);
            if ((turned > 0.0f) == (bulge < 0.0f)) {
                ++bendAgrees;
            }
        }
    }
    ASSERT_GT(straight, 1000);
    EXPECT_GT(headFirst, straight * 95 / 100) << headFirst << " of " << straight;
    EXPECT_EQ(backUp, frames);
    EXPECT_EQ(rightSide, frames);
    EXPECT_GT(swayLeft, frames / 5);
    EXPECT_GT(swayRight, frames / 5);
    ASSERT_GT(turnFrames, 100);
    EXPECT_GT(bendAgrees, turnFrames * 85 / 100) << bendAgrees << " of " << turnFrames;
}

}  // namespace
