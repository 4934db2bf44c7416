// Pattern queues: each playback mode against values worked out by hand for a
// fixed entry list, the swim queue's repertoire and speed redraws, and the
// pectoral ray followers.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "aquarium/AquariumRandom.h"
#include "aquarium/FishQueues.h"
#include "aquarium/PatternQueue.h"

namespace {

using aquarium::AquariumRandom;
using aquarium::PatternQueue;
using aquarium::SwimQueue;

// Refills with (0, 1) (1, 2) (3, 0.5) (2, 4) every time. After the start
// (five advances) the window holds e = 1, 3, 2, 0 and d = 2, 0.5, 4, 1.
class FixedQueue final : public PatternQueue {
public:
    explicit FixedQueue(float mode) : PatternQueue(mode) {}
    int refills = 0;

protected:
    void Refill() override {
        ++refills;
        Add(0.0f, 1.0f);
        Add(1.0f, -2.0f);  // durations count by their absolute value
        Add(3.0f, 0.5f);
        Add(2.0f, 4.0f);
    }
};

struct ModeCase {
    const char* name;
    float mode;
    float frameStep;
    std::vector<float> outputs;
};

TEST(PatternQueue, EachModePlaysTheWindowAsWorkedOutByHand) {
    // Mode 1, T = 0.25 against d1 = 0.5: phase 0.5 gives 0.5 x 1 + 0.5 x 3;
    // phase 1 gives e1; phase 1.5 wraps to 0.5 and shifts in the second
    // entry (e = 3, 2, 0, 1; d = 0.5, 4, 1, 2); then d1 = 4: phase 0.5625.
    // Mode 0: Catmull-Rom at 0.5 is (-e0 + 9 e1 + 9 e2 - e3) / 16.
    // Mode 3 runs the same curve timed by d2 = 4 (T = 2 per play).
    // Mode 2: 0.3 x the linear value + 0.7 x the previous output (0 first).
    const ModeCase cases[] = {
        {"linear", PatternQueue::kLinear, 0.25f, {2.0f, 3.0f, 2.5f, 0.4375f * 3 + 0.5625f * 2}},
        {"catmull-rom", PatternQueue::kCatmullRom, 0.25f, {44.0f / 16, 2.0f, 14.0f / 16}},
        {"catmull-rom by d2", PatternQueue::kCatmullRomLate, 2.0f, {44.0f / 16, 2.0f, 14.0f / 16}},
        {"blended", PatternQueue::kLinearBlended, 0.25f, {0.6f, 0.9f + 0.42f, 0.75f + 0.924f}},
        {"unknown mode keeps the output", 5.0f, 0.25f, {0.0f, 0.0f, 0.0f}},
    };
    for (const ModeCase& c : cases) {
        FixedQueue queue(c.mode);
        EXPECT_EQ(queue.Phase(), PatternQueue::kNotStarted) << c.name;
        for (size_t i = 0; i < c.outputs.size(); ++i) {
            queue.Play(c.frameStep);
            EXPECT_NEAR(queue.Output(), c.outputs[i], 1e-5f) << c.name << " play " << i + 1;
        }
        EXPECT_EQ(queue.refills, 2) << c.name;
    }
}

TEST(PatternQueue, StartFillsTheWindowAndRefillsWhenReadingPassesTheCount) {
    FixedQueue queue(PatternQueue::kLinear);
    queue.Play(0.0f);
    const float e[] = {1, 3, 2, 0};
    const float d[] = {2, 0.5f, 4, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(queue.WindowValue(i), e[i]) << i;
        EXPECT_EQ(queue.WindowDuration(i), d[i]) << i;
    }
    EXPECT_EQ(queue.ReadIndex(), 0);
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.Phase(), 0.0f);
    // Each segment is passed in exactly one play of its own length (d1 runs
    // 0.5, 4, 1, 2 as entries 1, 2, 3 and then 0 of the next refill shift in).
    const float lengths[] = {0.5f, 4.0f, 1.0f};
    for (float length : lengths) {
        queue.Play(length * 1.0001f);
    }
    EXPECT_EQ(queue.ReadIndex(), 3);
    EXPECT_EQ(queue.refills, 2);
    queue.Play(2.0f * 1.0001f);
    EXPECT_EQ(queue.ReadIndex(), 0);
    EXPECT_EQ(queue.refills, 3);
    EXPECT_EQ(queue.WindowValue(3), 0.0f);
}

// Which repertoire entry a refill holds: "brisk 1" .. "lazy 4", or "?".
std::string Pattern(const SwimQueue& queue) {
    std::vector<std::vector<float>> entries;
    for (int i = 0; i < queue.EntryCount(); ++i) {
        const aquarium::Stroke& s = queue.Entry(i);
        entries.push_back({s.turn, s.duration, s.finTempo});
    }
    using Strokes = std::vector<std::vector<float>>;
    auto repeat = [](const Strokes& pair, int times) {
        Strokes all;
        for (int i = 0; i < times; ++i) {
            all.insert(all.end(), pair.begin(), pair.end());
        }
        return all;
    };
    const Strokes brisk3 = {{0.2f, 0.6f, 0.8f}, {-0.2f, 0.6f, 0.8f}};
    const Strokes lazy4 = {{0.2f, 0.7f, 0.1f}, {-0.2f, 0.7f, 0.1f}};
    const std::vector<std::pair<std::string, Strokes>> table = {
        {"brisk 1",
         {{0.1f, 0.5f, 0.8f}, {-0.5f, 0.8f, 0.8f}, {0.8f, 0.7f, 0.8f}, {-0.1f, 0.5f, 0.8f}}},
        {"brisk 2",
         {{0.4f, 0.4f, 0.8f}, {-0.3f, 0.6f, 0.8f}, {0.3f, 0.6f, 0.8f}, {-0.4f, 0.4f, 0.8f}}},
        {"brisk 3", repeat(brisk3, 1)},
        {"brisk 3", repeat(brisk3, 2)},
        {"brisk 3", repeat(brisk3, 3)},
        {"lazy 1", {{1.1f, 0.7f, 0.8f}, {-1.1f, 0.7f, 0.8f}}},
        {"lazy 2", {{0.5f, 0.35f, 0.8f}, {-0.9f, 0.5f, 0.8f}}},
        {"lazy 3", {{0.9f, 0.5f, 0.8f}, {-0.5f, 0.35f, 0.8f}}},
        {"lazy 4", repeat(lazy4, 1)},
        {"lazy 4", repeat(lazy4, 2)},
    };
    for (const auto& [name, strokes] : table) {
        if (strokes == entries) {
            return name;
        }
    }
    return "?";
}

// Plays a swim queue for 2000 frames of 0.1 s, the fish drifting so every
// refill reseeds differently; returns how often each pattern was filled.
std::map<std::string, int> PatternsPlayed(float swimEffort) {
    AquariumRandom random;
    random.SetClock([] { return int64_t{1234567}; });
    SwimQueue queue(random);
    queue.SetUp(swimEffort, 0.5f, 1.7f);
    float glance = 0.0f;
    std::map<std::string, int> seen;
    int refills = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        SwimQueue::Fish fish;
        fish.glance = &glance;
        fish.position = {3.0f + static_cast<float>(frame) * 0.37f, 7.5f, 4.0f};
        fish.swimEffort = swimEffort;
        queue.Play(0.1f, fish);
        if (queue.Refills() != refills) {
            refills = queue.Refills();
            ++seen[Pattern(queue)];
        }
        EXPECT_GE(glance, -0.3f);
        EXPECT_LE(glance, 0.3f);
    }
    return seen;
}

TEST(SwimQueue, EffortBelowOnePlaysOnlyTheLazyPatterns) {
    const std::map<std::string, int> lazy = PatternsPlayed(0.6f);
    for (const auto& [name, count] : lazy) {
        EXPECT_EQ(name.rfind("lazy", 0), 0u) << name << " played " << count << " times";
    }
    for (const char* name : {"lazy 1", "lazy 2", "lazy 3", "lazy 4"}) {
        EXPECT_GT(lazy.count(name), 0u) << name << " never played";
    }
    const std::map<std::string, int> brisk = PatternsPlayed(1.0f);
    for (const auto& [name, count] : brisk) {
        EXPECT_EQ(name.rfind("brisk", 0), 0u) << name << " played " << count << " times";
    }
    for (const char* name : {"brisk 1", "brisk 2", "brisk 3"}) {
        EXPECT_GT(brisk.count(name), 0u) << name << " never played";
    }
}

TEST(SwimQueue, SpeedFactorRedrawsAfterThreeSecondsThenEveryFiveToTwelve) {
    AquariumRandom random;
    random.SetClock([] { return int64_t{99}; });
    SwimQueue queue(random);
    const float minSpeed = 0.4f;
    const float maxSpeed = 1.3f;
    queue.SetUp(1.5f, minSpeed, maxSpeed);
    float glance = 0.0f;
    SwimQueue::Fish fish{&glance, {20.0f, 10.0f, 10.0f}, 1.5f};

    // T = 0.25 s: the timer reaches 3.0 after 12 plays and passes it at the 13th.
    std::vector<int> redraws;
    for (int play = 1; play <= 400; ++play) {
        queue.Play(0.25f, fish);
        if (queue.RedrawTimer() == 0.0f) {
            redraws.push_back(play);
            EXPECT_GE(queue.SpeedFactor(), minSpeed);
            EXPECT_LT(queue.SpeedFactor(), maxSpeed);
            EXPECT_GE(queue.RedrawLimit(), 5.0f);
            EXPECT_LT(queue.RedrawLimit(), 12.0f);
        } else if (redraws.empty()) {
            EXPECT_EQ(queue.SpeedFactor(), 1.5f) << "play " << play;
        }
    }
    ASSERT_GE(redraws.size(), 6u);
    EXPECT_EQ(redraws[0], 13);
    for (size_t i = 1; i < redraws.size(); ++i) {
        const float seconds = static_cast<float>(redraws[i] - redraws[i - 1]) * 0.25f;
        EXPECT_GT(seconds, 5.0f) << "redraw " << i;
        EXPECT_LE(seconds, 12.25f) << "redraw " << i;
    }
}

TEST(RayFollowers, AJumpReachesRayTwoAFewFramesLaterAndRayThreeLaterStill) {
    aquarium::RayFollowers rays;
    // Worked by hand: x1 = 0.1, 0.25, 0.415, 0.5725, ...; x2 = 0.01, 0.04,
    // 0.0955, 0.1765, 0.2784, 0.3938, 0.5058.
    int rayTwoAt = 0;
    int rayThreeAt = 0;
    for (int frame = 1; frame <= 20; ++frame) {
        rays.Follow(1.0f);
        if (frame == 1) {
            EXPECT_FLOAT_EQ(rays.x1, 0.1f);
            EXPECT_FLOAT_EQ(rays.x2, 0.01f);
        }
        if (frame == 2) {
            EXPECT_FLOAT_EQ(rays.x1, 0.25f);
            EXPECT_FLOAT_EQ(rays.x2, 0.04f);
        }
        if (rayTwoAt == 0 && rays.x1 > 0.5f) {
            rayTwoAt = frame;
        }
        if (rayThreeAt == 0 && rays.x2 > 0.5f) {
            rayThreeAt = frame;
        }
    }
    EXPECT_EQ(rayTwoAt, 4);
    EXPECT_EQ(rayThreeAt, 7);
    // A gap of at most 0.01 leaves a follower still.
    aquarium::RayFollowers still;
    still.Follow(0.01f);
    EXPECT_EQ(still.x1, 0.0f);
    EXPECT_EQ(still.r1, 0.0f);
}

}  // namespace
