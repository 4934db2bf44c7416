// The aquarium's decorations: the Kupus model types and their formulas, the
// Plant's lobes, the clams' random pre-advance, the starfish's crawl, the
// stored chunk of every kind and a model that does not load.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FishTestSupport.h"
#include "aquarium/Clam.h"
#include "aquarium/Decoration.h"
#include "aquarium/Kupus.h"
#include "aquarium/Plant.h"
#include "aquarium/StarFish.h"
#include "gfx/xfile/XSceneWriter.h"
#include "scene/ObjectKinds.h"
#include "store/KeyedChunkStore.h"

namespace {

using gfx::Matrix;

// Absolute tolerance for entries that come from a single trigonometric value; the checks that
// chain several values use the looser 1e-4 instead.
constexpr float kTolerance = 1e-5f;

// A model whose root frame holds empty frames of the given names.
std::vector<uint8_t> FramesModel(const std::vector<std::string>& names) {
    // The root frame only wraps the named children, and each child has an identity matrix and no
    // mesh, so a loaded model offers nothing but frame names to match on.
    gfx::XFrameNode root;
    root.name = "model";
    for (const std::string& name : names) {
        gfx::XFrameNode frame;
        frame.name = name;
        frame.matrix = Matrix::Identity();
        root.children.push_back(frame);
    }
    return gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{root});
}

// Adds one helper to the aquarium fixture: Model writes a frames-only file into the fixture's dir
// and returns its path, still returning the path after recording a failed write.
class DecorationTest : public fishtest::AquariumFixture {
protected:
    std::string Model(const std::string& file, const std::vector<std::string>& names) {
        const std::string path = dir / file;
        EXPECT_TRUE(platform::WriteWholeFile(path, FramesModel(names)));
        return path;
    }
};

// Exact equality with identity, used to show that a matrix kept its starting value through
// Animate.
bool IsIdentity(const Matrix& m) {
    return m == Matrix::Identity();
}

TEST_F(DecorationTest, KupusModelTypeFollowsTheFramesItHolds) {
    // The frame names in file order and the model type expected from them.
    struct Case {
        std::vector<std::string> frames;
        int type;
    };
    const Case cases[] = {
        {{"b1", "b2", "purple-tree"}, 2},
        {{"b1", "algae"}, 3},
        {{"b1", "mushroom"}, 4},
        {{"b1", "purple-tree", "algae", "grass"}, 4},  // the last match wins
        {{"b1"}, 1},
        {{"w1", "w2", "q1", "grass"}, 0},  // no "b1": 0 or 1 whatever else
        {{"s1", "d1", "purple-tree"}, 1},
    };
    // n gives each case its own file (kupus0.x, kupus1.x and so on), so no case reads a file
    // written by another.
    int n = 0;
    for (const Case& c : cases) {
        aquarium::Kupus kupus;
        kupus.SetPath(Model("kupus" + std::to_string(n++) + ".x", c.frames));
        ASSERT_TRUE(kupus.LoadModel());
        // The frame count is streamed so that a failure shows which case it was.
        EXPECT_EQ(kupus.ModelType(), c.type) << c.frames.size();
    }
}

TEST_F(DecorationTest, GrassWithPurpleTreeFramesKeepsB6AndB7OnMatricesItLeavesAlone) {
    aquarium::Kupus kupus;
    kupus.SetPath(
        Model("mixed.x", {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "purple-tree", "grass"}));
    ASSERT_TRUE(kupus.LoadModel());
    EXPECT_EQ(kupus.ModelType(), 4);
    // Attached gives the matrix bound to a frame; these checks show that frame bN is bound to the
    // Kupus's own M(N), even for a type-4 model.
    aquarium::FishModel& model = kupus.Model();
    EXPECT_EQ(model.Attached(model.Find("b6")), &kupus.M(6));
    EXPECT_EQ(model.Attached(model.Find("b7")), &kupus.M(7));
    EXPECT_EQ(model.Attached(model.Find("b3")), &kupus.M(3));

    // The sway formula follows the runtime's scene variant, so the variant is set before Animate.
    platform::GetRuntime().sceneVariant = 6;
    kupus.Animate(1.3f, 0.02f);
    // Type 4 at T = 1.3: u = 1.95, s0 = sin(1.95) = 0.928960, C1 =
    // 2 cos(2.4063) = -1.483269, S1 = 2 sin(0.9984) = 1.681211, C2 =
    // 4 cos(0.39) = 3.699636; M2 = Tr(C1 s0, S1 s1, C2 s2) with s1 = sin(1.15)
    // = 0.912764 and s2 = sin(0.35) = 0.342898.
    EXPECT_NEAR(kupus.M(2).m[3][0], -1.377897f, 1e-4f);
    // C1 s0 = -1.483269 x 0.928960 = -1.377897 and S1 s1 = 1.681211 x 0.912764 = 1.534549,
    // matching the two checks; C2 s2 = 3.699636 x 0.342898 gives the z value.
    EXPECT_NEAR(kupus.M(2).m[3][1], 1.534549f, 1e-4f);
    EXPECT_NEAR(kupus.M(2).m[3][2], 1.268597f, 1e-4f);
    // Type 4 writes M2 but leaves the b6 and b7 matrices at identity, even though those frames
    // exist and are bound.
    EXPECT_TRUE(IsIdentity(kupus.M(6)));
    EXPECT_TRUE(IsIdentity(kupus.M(7)));
}

TEST_F(DecorationTest, KupusSwaysByTheVariantsFormulas) {
    aquarium::Kupus tree;
    tree.SetPath(Model("tree.x", {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "purple-tree"}));
    ASSERT_TRUE(tree.LoadModel());
    platform::GetRuntime().sceneVariant = 6;
    tree.Animate(1.0f, 0.02f);
    // M1 = RotZ(0.125 sin 1) = RotZ(0.105184): sin 0.104990.
    EXPECT_NEAR(tree.M(1).m[0][1], 0.104990f, kTolerance);
    // M7 = RotX(0.2 sin(1 - 3.2)) = RotX(-0.161699): sin -0.160995.
    EXPECT_NEAR(tree.M(7).m[1][2], -0.160995f, kTolerance);

    // Calm water (variant 2), phase 0: a = 0.8 T; at T = 2, 2 sin(0.25 T) =
    // 0.958851; M1.y = 2 sin(1.6) x 0.958851, M2.y = 2 sin(1.2) x 0.958851.
    platform::GetRuntime().sceneVariant = 2;
    // Phase 0 reduces the calm-water formula to a = 0.8 T, as the worked comment above assumes.
    tree.SetPhase(0.0f);
    tree.Animate(2.0f, 0.02f);
    // 2 sin(1.6) = 1.999147, and 1.999147 x 0.958851 = 1.916886.
    EXPECT_NEAR(tree.M(1).m[3][1], 1.916886f, 1e-4f);
    EXPECT_NEAR(tree.M(2).m[3][1], 1.787374f, 1e-4f);
    // The calm-water sway moves M2 along y only, so its x translation stays exactly zero.
    EXPECT_FLOAT_EQ(tree.M(2).m[3][0], 0.0f);
}

TEST_F(DecorationTest, PlantLobesRestAtTimeZeroAndBobBySegment) {
    aquarium::Plant plant;
    plant.SetPath(Model("plant.x", {"m1b1", "m1b2", "m1b3", "m1b4", "m2b1", "m2b2", "m3b1", "m3b2",
                                    "m3b3", "m3b4"}));
    ASSERT_TRUE(plant.LoadModel());
    aquarium::FishModel& model = plant.Model();
    // The bN suffix picks the lobe whatever the mN group is: m2b2 binds to L(2) and m3b4 to L(4).
    EXPECT_EQ(model.Attached(model.Find("m2b2")), &plant.L(2));
    EXPECT_EQ(model.Attached(model.Find("m3b4")), &plant.L(4));
    // At T = 0 with no elapsed time, every lobe's height is exactly zero.
    plant.Animate(0.0f, 0.0f);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_FLOAT_EQ(plant.L(k).m[3][1], 0.0f) << k;
    }
    // T = pi: t = pi / 2, s = 3 sin(pi / 4) = 2.121320; a0 = 2, a1 = 2 cos(0.9)
    // = 1.243220.
    plant.Animate(3.14159265f, 0.02f);
    // L1 is a0 x s = 2 x 2.121320 = 4.242641, and L2 is a1 x s = 1.243220 x 2.121320 = 2.637266.
    EXPECT_NEAR(plant.L(1).m[3][1], 4.242641f, 1e-4f);
    EXPECT_NEAR(plant.L(2).m[3][1], 2.637266f, 1e-4f);
}

TEST_F(DecorationTest, ClamsMadeInTheSameSecondOpenAndCloseOutOfStep) {
    // A fixed seed makes the run repeatable; the two clams are built one after the other from the
    // same rand() sequence.
    std::srand(7);
    aquarium::Clam first;
    aquarium::Clam second;
    float widest = 0.0f;
    float apart = 0.0f;
    for (int frame = 0; frame < 1800; ++frame) {  // one minute
        // T stays 0 throughout, so any movement comes from the 1/30 s step and the clam's own
        // state.
        first.Animate(0.0f, 1.0f / 30.0f);
        second.Animate(0.0f, 1.0f / 30.0f);
        widest = std::max(widest, std::fabs(first.Opening()));
        apart = std::max(apart, std::fabs(first.Opening() - second.Opening()));
    }
    // The widest opening must be visible but no more than 0.35; a difference over 0.1 between the
    // clams shows that they are out of step.
    EXPECT_GT(widest, 0.1f);
    EXPECT_LE(widest, 0.35f);
    EXPECT_GT(apart, 0.1f);
    // The front and back shells are exact opposite X rotations of the same opening.
    EXPECT_EQ(first.Front(), Matrix::RotationX(first.Opening()));
    EXPECT_EQ(first.Back(), Matrix::RotationX(-first.Opening()));
}

TEST_F(DecorationTest, ClamPreAdvancesOnlyWhenItsFirstDrawIsNotZero) {
    // The first draw (15 bits of rand()) mod 10 decides whether the queue
    // is advanced at all; the further draws follow the refill's reseeding,
    // so only the bounds of the count are known.
    int advanced = 0;
    int still = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::srand(seed);
        // Masking to 15 bits makes the expected draw the same wherever RAND_MAX is larger than
        // 32767.
        const bool advances = (std::rand() & 32767) % 10 > 0;
        // Reseeding replays the sequence, so the clam's constructor gets the very draw just
        // computed.
        std::srand(seed);
        aquarium::Clam clam;
        EXPECT_EQ(clam.PreAdvances() > 0, advances) << seed;
        EXPECT_LE(clam.PreAdvances(), 9) << seed;
        (advances ? advanced : still) += 1;
    }
    // Across the 40 seeds, both outcomes must occur, so each branch is exercised.
    EXPECT_GT(advanced, 0);
    EXPECT_GT(still, 0);
}

TEST_F(DecorationTest, StarFishStaysInItsCrawlAreaOverALongRun) {
    // In variants 6 and 5 the area is the tent v <= min(u, 1 - u), whose peak is 0.5 at u = 0.5
    // (at u = 0.2 the cap is 0.2); in variant 4 it is the unit square.
    for (int variant : {6, 5, 4}) {
        platform::GetRuntime().sceneVariant = variant;
        aquarium::StarFish star;
        // The creation point may lie above the tent; the first leg brings
        // the starfish into the area.
        star.CrawlStep();
        star.CrawlStep();
        float lowest = 1.0f;
        float highest = 0.0f;
        int legs = 0;
        for (int frame = 0; frame < 100000; ++frame) {
            // A leg ends when the crawl parameter p falls back, so each drop counts one new leg.
            const float before = star.Crawl().p;
            star.Step(0.5f);
            legs += star.Crawl().p < before ? 1 : 0;
            const aquarium::StarFishCrawl& s = star.Crawl();
            const float top = variant == 4 ? 1.0f : std::min(s.u, 1.0f - s.u);
            ASSERT_GE(s.u, 0.0f);
            ASSERT_LE(s.u, 1.0f);
            ASSERT_GE(s.v, 0.0f);
            ASSERT_LE(s.v, top + 1e-6f) << variant << " frame " << frame;
            // Where() must keep the same bounds in its own x and y.
            const gfx::Vec2 at = star.Where();
            ASSERT_GE(at.y, -1e-6f);
            ASSERT_LE(at.y, (variant == 4 ? 1.0f : std::min(at.x, 1.0f - at.x)) + 1e-6f);
            lowest = std::min(lowest, s.u);
            highest = std::max(highest, s.u);
        }
        // More than 100 legs and a u span over 0.2 in 100000 steps show that the starfish keeps
        // moving rather than settling.
        EXPECT_GT(legs, 100) << variant;
        EXPECT_GT(highest - lowest, 0.2f) << variant;
    }
}

TEST_F(DecorationTest, EveryKindStoresItsModelPathInA260ByteChunk) {
    // 300 characters is more than the 255 that fit after the 4-byte header of a 260-byte chunk
    // together with a terminator.
    const std::string longPath(300, 'p');
    for (int32_t code : {scene::KindCode::kKupus, scene::KindCode::kPlant, scene::KindCode::kClam,
                         scene::KindCode::kStarFish}) {
        std::unique_ptr<aquarium::Decoration> made;
        std::unique_ptr<aquarium::Decoration> read;
        // Each pass makes two objects of the same kind, one to save from and one to load into.
        switch (code) {
            case scene::KindCode::kKupus:
                made = std::make_unique<aquarium::Kupus>();
                read = std::make_unique<aquarium::Kupus>();
                break;
            case scene::KindCode::kPlant:
                made = std::make_unique<aquarium::Plant>();
                read = std::make_unique<aquarium::Plant>();
                break;
            case scene::KindCode::kClam:
                made = std::make_unique<aquarium::Clam>();
                read = std::make_unique<aquarium::Clam>();
                break;
            default:
                made = std::make_unique<aquarium::StarFish>();
                read = std::make_unique<aquarium::StarFish>();
                break;
        }
        EXPECT_EQ(made->Kind(), code);
        made->SetPath("Objects\\coral reef.x");
        const std::vector<uint8_t> block = made->Save();
        store::KeyedChunkStore stored;
        ASSERT_TRUE(stored.Load(block));
        // Chunk 0 of the saved block holds the path record.
        const std::span<const uint8_t> chunk = stored.GetSpan(0);
        ASSERT_EQ(chunk.size(), 260u);
        // The first four bytes are zero, and the path follows from byte 4 as a NUL-terminated
        // string.
        EXPECT_EQ(chunk[0] | chunk[1] | chunk[2] | chunk[3], 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data() + 4)),
                  "Objects\\coral reef.x");
        read->Load(block);
        EXPECT_EQ(read->Path(), "Objects\\coral reef.x");
        // Load brings back the path only; it does not load the model itself.
        EXPECT_FALSE(read->Loaded());

        made->SetPath(longPath);
        read->Load(made->Save());
        // The long path comes back cut to 255 characters, which with its terminator fills the 256
        // bytes after the header.
        EXPECT_EQ(read->Path(), std::string(255, 'p'));
    }
}

TEST_F(DecorationTest, AModelThatDoesNotLoadSaysSoOnceAndDrawsNothing) {
    aquarium::Clam clam;
    clam.SetPath(dir / "missing.x");
    // Render draws through the scene runtime's device, so pointing it at the fixture's device lets
    // the call count show that nothing was drawn.
    scene::GetSceneRuntime().device = &device;
    const size_t calls = device.Calls().size();
    // Two Render calls show that the failed load is reported once, not once per draw.
    clam.Render(0, 0, 1, 1);
    clam.Render(0, 0, 1, 1);
    EXPECT_FALSE(clam.Loaded());
    EXPECT_EQ(messages->Messages(), std::vector<std::string>{"errfdsfds"});
    EXPECT_EQ(device.Calls().size(), calls);
    // A damaged block leaves the path as it was.
    const std::vector<uint8_t> junk = {1, 2, 3};
    // Loading a damaged block must neither clear nor replace the path set before.
    clam.Load(junk);
    EXPECT_EQ(clam.Path(), dir / "missing.x");
}

}  // namespace
