// The fish of an aquarium: adding fish by species (random choice, the
// archive rule, 30 slots, shared textures, the fish party switch), the draw
// list and drawing bands of fish in part order.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FishTestSupport.h"
#include "aquarium/FishSchool.h"
#include "aquarium/FishSpecies.h"
#include "store/FileCollector.h"
#include "store/ResourcePack.h"

namespace {

using aquarium::Fish;
using aquarium::FishPart;
using aquarium::FishSchool;
using gfx::Matrix;
using gfx::Vec3;

// Fixture that owns one FishSchool on top of the shared aquarium fixture. The school is built
// after the base SetUp has installed the texture library and reset the runtime. It is destroyed
// before the base TearDown releases the library, so the school drops its texture references while
// the library still exists.
class FishSchoolTest : public fishtest::AquariumFixture {
protected:
    void SetUp() override {
        AquariumFixture::SetUp();
        // The random source's clock is pinned to one value, so its choices do not depend on when
        // the test runs.
        random.SetClock([] { return int64_t{1500000000}; });
        school =
            std::make_unique<FishSchool>(random, aquarium::FishResources{dataFolder, dir.Path()});
    }
    void TearDown() override {
        school.reset();
        AquariumFixture::TearDown();
    }

    // The fixture fish and texture under the file names of species.
    void PutSpecies(int32_t species) {
        // SpeciesAt is dereferenced without a check, so the species must be a valid index; these
        // tests pass only values from 2 to 42.
        const aquarium::FishSpecies& s = *aquarium::SpeciesAt(species);
        PutSpeciesFiles(std::string(s.meshFile), std::string(s.textureFile));
    }

    aquarium::AquariumRandom random;
    std::unique_ptr<FishSchool> school;
};

TEST_F(FishSchoolTest, TwelveRandomChoicesGiveTwelveFishOfRealSpecies) {
    // Files exist for every species from 2 to 42, so whatever the random choice picks can be
    // loaded.
    for (int32_t species = 2; species <= 42; ++species) {
        PutSpecies(species);
    }
    // Twelve entries of kRandomSpecies, each of which the school replaces with a real species.
    const std::vector<int32_t> selection(12, aquarium::kRandomSpecies);
    EXPECT_EQ(school->AddSelection(selection), 12);
    ASSERT_EQ(school->FishCount(), 12);
    std::set<int32_t> species;
    for (int slot = 0; slot < 12; ++slot) {
        const Fish* fish = school->FishAt(slot);
        ASSERT_NE(fish, nullptr);
        EXPECT_GE(fish->Species(), 2);
        EXPECT_LE(fish->Species(), 42);
        EXPECT_EQ(fish->BodyType(), aquarium::SpeciesAt(fish->Species())->bodyType);
        EXPECT_GT(school->SpeciesTexture(fish->Species()), 0);
        species.insert(fish->Species());
    }
    // At least six distinct species among twelve picks is a loose check that the choice varies
    // rather than repeating one species.
    EXPECT_GE(species.size(), 6u);
    // No file was reported missing or damaged.
    EXPECT_TRUE(messages->Messages().empty());
}

TEST_F(FishSchoolTest, WhilePlayingOnlySpeciesWithBothFilesPackedAreAdded) {
    // On disk everything is there; the pack lacks the mandarin's texture
    // (species 5) and the lionfish's mesh (species 7).
    for (int32_t species : {4, 5, 7, 16}) {
        PutSpecies(species);
    }
    // The pack holds both files only for species 4 (percula) and 16 (tang); mandarin has only its
    // mesh and lionfish only its texture.
    store::FileCollector collector;
    for (const char* name :
         {"percula.X", "percula.dds", "mandarin.X", "lionfish.dds", "tang.X", "tang_purple.dds"}) {
        ASSERT_TRUE(collector.Add(platform::JoinPath(dataFolder, name)));
    }
    store::ResourcePacks packs;
    ASSERT_TRUE(packs.First().LoadPlain(store::BuildPack(collector).SerializeToVector()));
    // The pack is installed for both the scene runtime and the texture library, and the playing
    // flag makes the school look in it.
    scene::GetSceneRuntime().packs = &packs;
    library.SetResourcePacks(&packs);
    platform::GetRuntime().playing = true;

    // The zeros are empty entries and add nothing, so at most four fish could come from this
    // selection.
    const std::vector<int32_t> selection = {4, 5, 7, 16, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(school->AddSelection(selection), 2);
    ASSERT_EQ(school->FishCount(), 2);
    EXPECT_EQ(school->FishAt(0)->Species(), 4);
    EXPECT_EQ(school->FishAt(1)->Species(), 16);
    // Species rejected for a missing packed file keep no texture id.
    EXPECT_EQ(school->SpeciesTexture(5), 0);
    EXPECT_EQ(school->SpeciesTexture(7), 0);
    // The packed model was read: the fish has its bones.
    school->FishAt(0)->Prepare(0);
    EXPECT_NE(school->FishAt(0)->Bones().body[4], nullptr);
    // The library is detached before the local packs object is destroyed at the end of the test.
    library.SetResourcePacks(nullptr);
}

TEST_F(FishSchoolTest, ThirtySlotsAndOneTextureLoadPerSpecies) {
    PutSpecies(4);
    PutSpecies(16);
    for (int i = 0; i < 30; ++i) {
        // Fish alternate between species 4 and 16, so 15 of each fill all 30 slots.
        ASSERT_EQ(school->AddFish(i % 2 == 0 ? 4 : 16), 1) << i;
    }
    // Once the slots are full, even a loaded species gets no fish; species 1 is refused as well.
    EXPECT_EQ(school->AddFish(4), 0);
    EXPECT_EQ(school->AddFish(1), 0);
    EXPECT_EQ(school->FishCount(), 30);
    for (int32_t species : {4, 16}) {
        const int32_t id = school->SpeciesTexture(species);
        ASSERT_GT(id, 0);
        ASSERT_NE(library.Record(id), nullptr);
        // A count of 1 despite 15 fish per species shows that the texture is loaded once per
        // species and shared by its fish.
        EXPECT_EQ(library.Record(id)->referenceCount, 1) << species;
    }
    EXPECT_NE(school->SpeciesTexture(4), school->SpeciesTexture(16));
    // The school's references go with it.
    const int32_t id = school->SpeciesTexture(4);
    school.reset();
    // The record vanishes with the school, so the school held its only reference.
    EXPECT_EQ(library.Record(id), nullptr);
}

TEST_F(FishSchoolTest, NothingIsAddedForEmptyOrUnknownSpeciesOrMissingFiles) {
    // 0, 43 and -3 lie outside the species range and are refused without any message.
    EXPECT_EQ(school->AddFish(0), 0);
    EXPECT_EQ(school->AddFish(43), 0);
    EXPECT_EQ(school->AddFish(-3), 0);
    EXPECT_TRUE(messages->Messages().empty());
    // Neither file on disk: the mesh is reported.
    EXPECT_EQ(school->AddFish(4), 0);
    ASSERT_EQ(messages->Messages().size(), 1u);
    EXPECT_NE(messages->Messages()[0].find("percula.X"), std::string::npos);
    // The mesh without its texture: the texture is reported.
    platform::MakeFolders(dataFolder);
    ASSERT_TRUE(platform::WriteWholeFile(platform::JoinPath(dataFolder, "percula.X"),
                                         fishtest::FixtureFishX()));
    EXPECT_EQ(school->AddFish(4), 0);
    ASSERT_EQ(messages->Messages().size(), 2u);
    EXPECT_NE(messages->Messages()[1].find("percula.dds"), std::string::npos);
    EXPECT_EQ(school->FishCount(), 0);
    // A damaged mesh file is reported and skipped as well.
    ASSERT_TRUE(platform::WriteWholeFile(platform::JoinPath(dataFolder, "tang.X"),
                                         std::vector<uint8_t>{'x', 'o', 'f', ' ', '0'}));
    EXPECT_EQ(school->AddFish(16), 0);
    EXPECT_EQ(messages->Messages().size(), 3u);
    EXPECT_EQ(school->FishCount(), 0);
}

TEST_F(FishSchoolTest, TheFishPartyFileBringsOneFishOfEverySpeciesFromTwoToTwentyNine) {
    for (int32_t species = 2; species <= 29; ++species) {
        PutSpecies(species);
    }
    // An empty file named "fish party" in the school's folder (dir.Path(), given to FishResources)
    // switches the mode on.
    ASSERT_TRUE(platform::WriteWholeFile(dir / "fish party", std::vector<uint8_t>{}));
    ASSERT_TRUE(school->FishPartyOn());
    const std::vector<int32_t> selection = {30, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The selection's species 30 and 31 are ignored; the school adds one fish of each species from
    // 2 to 29, which is 28 fish.
    EXPECT_EQ(school->AddSelection(selection), 28);
    for (int slot = 0; slot < 28; ++slot) {
        EXPECT_EQ(school->FishAt(slot)->Species(), slot + 2);
    }
}

TEST_F(FishSchoolTest, DrawListRunsFarthestFirst) {
    PutSpecies(4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(school->AddFish(4), 1);
    }
    // Slots 0 to 3 get depths 10, 30, 5 and 20. Sorting by z from the largest down gives 30 (slot
    // 1), 20 (slot 3), 10 (slot 0), then 5 (slot 2).
    const float depths[] = {10.0f, 30.0f, 5.0f, 20.0f};
    for (int i = 0; i < 4; ++i) {
        school->FishAt(i)->GetSwimmer().position.z = depths[i];
    }
    school->SortDrawList();
    const std::array<int, FishSchool::kSlots>& list = school->DrawList();
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 3);
    EXPECT_EQ(list[2], 0);
    EXPECT_EQ(list[3], 2);
    // The empty slots follow in their order.
    EXPECT_EQ(list[4], 4);
    EXPECT_EQ(list[29], 29);
}

TEST_F(FishSchoolTest, BandsDrawTheFishBetweenTheirLowerDepthAndTheLastBand) {
    PutSpecies(4);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(school->AddFish(4), 1);
    }
    const float depths[] = {5.0f, 15.0f, 25.0f};
    for (int i = 0; i < 3; ++i) {
        school->FishAt(i)->GetSwimmer().position.z = depths[i];
    }
    // Two distinct scalings, so the check at the end can tell which projection is left on the
    // device.
    const Matrix fishProjection = Matrix::Scaling(2, 2, 2);
    const Matrix afterProjection = Matrix::Scaling(3, 3, 3);
    aquarium::FishBandContext context;
    context.device = &device;
    context.fishProjection = &fishProjection;
    context.afterProjection = &afterProjection;
    context.frameStep = 1.0f / 30.0f;

    // The draw distance starts at 101. Each band draws the fish lying between its lower depth and
    // the current draw distance, then lowers the draw distance to that depth.
    EXPECT_EQ(school->DrawDistance(), 101.0f);
    // The band from 20 to 101 holds only fish 2 (z 25); fish 1 (15) and fish 0 (5) stay
    // unprepared.
    school->DrawFishBand(20.0f, context);
    EXPECT_FALSE(school->FishAt(0)->Prepared());
    EXPECT_FALSE(school->FishAt(1)->Prepared());
    EXPECT_TRUE(school->FishAt(2)->Prepared());
    EXPECT_EQ(school->DrawDistance(), 20.0f);
    uint32_t alphaTest = 1;
    // After a band, alpha testing is left off and the projection is afterProjection.
    device.GetRenderState(gfx::RenderState::AlphaTestEnable, &alphaTest);
    EXPECT_EQ(alphaTest, 0u);
    Matrix projection;
    device.GetTransform(gfx::TransformState::Projection, &projection);
    EXPECT_EQ(projection, afterProjection);

    // The band from 10 to 20 takes fish 1 (z 15), and the band from -100 to 10 takes fish 0 (z 5).
    school->DrawFishBand(10.0f, context);
    EXPECT_FALSE(school->FishAt(0)->Prepared());
    EXPECT_TRUE(school->FishAt(1)->Prepared());
    school->DrawFishBand(-100.0f, context);
    EXPECT_TRUE(school->FishAt(0)->Prepared());
    // Each fish stepped to the fish clock once it was drawn.
    for (int i = 0; i < 3; ++i) {
        // Each fish's lastTime equals the school's FishClock.
        EXPECT_EQ(school->FishAt(i)->Motion().lastTime, school->FishClock());
    }
}

// The part of the fish node whose world matrix is m, for the recorded calls.
FishPart PartDrawnWith(const Fish& fish, const Matrix& m) {
    // Body is only the fallback; if no node matches, the EXPECT below fails the test.
    FishPart part = FishPart::Body;
    bool found = false;
    fish.Model().Root()->ForEachNode([&](scene::SceneObject& node) {
        // The first mesh node whose world matrix equals m wins, and later matches are ignored.
        if (!found && node.Mesh() != nullptr && node.WorldMatrix() == m) {
            part = fish.Model().PartOf(&node);
            found = true;
        }
    });
    EXPECT_TRUE(found);
    return part;
}

TEST_F(FishSchoolTest, FinsOfTheFarSideComeFirstThenMiddleNearAndBody) {
    PutSpecies(4);
    ASSERT_EQ(school->AddFish(4), 1);
    Fish& fish = *school->FishAt(0);
    fish.Prepare();
    // The fish's world position, taken from its translation under an identity view.
    const gfx::Vec3 at = fish.World(school->View(Matrix::Identity(), 0.0f)).TranslationPart();
    const float h = fish.Motion().heading;
    // The fish's right-hand direction, built from its heading in the x-z plane.
    const Vec3 right{std::cos(h), 0.0f, std::sin(h)};

    for (const auto& [side, expectedFar] :
         {std::pair{-1.0f, FishPart::Right}, std::pair{1.0f, FishPart::Left}}) {
        device.ClearCalls();
        aquarium::FishBandContext context;
        context.device = &device;
        // Side -1 puts the camera 20 units to the fish's left, so the right fins are the far side;
        // side +1 mirrors this.
        context.cameraPosition = at + right * (side * 20.0f);
        context.frameStep = 1.0f / 30.0f;
        // The draw distance is reset on each pass so that the band down to -100 covers the fish
        // again.
        school->SetDrawDistance(101.0f);
        school->DrawFishBand(-100.0f, context);

        std::vector<FishPart> order;
        Matrix world = Matrix::Identity();
        bool fishMaterial = false;
        for (const gfx::DeviceCall& call : device.Calls()) {
            // The last World transform is remembered, so each draw can be matched to the node that
            // was placed with it.
            if (call.kind == gfx::CallKind::SetTransform && call.matrix &&
                call.args.at(0) == static_cast<uint32_t>(gfx::TransformState::World)) {
                world = *call.matrix;
            }
            if (call.kind == gfx::CallKind::SetMaterial) {
                // Percula is body type 6: ambient grey 2/3, diffuse black.
                fishMaterial = call.material->ambient.r == 0.6666667f &&
                               call.material->diffuse.r == 0.0f && call.material->diffuse.a == 1.0f;
            }
            if (call.kind == gfx::CallKind::DrawIndexedPrimitive) {
                EXPECT_TRUE(fishMaterial);
                const FishPart part = PartDrawnWith(fish, world);
                // Back-to-back draws of the same part count once, so the list shows the order of
                // parts rather than of meshes.
                if (order.empty() || order.back() != part) {
                    order.push_back(part);
                }
            }
        }
        const FishPart nearSide = expectedFar == FishPart::Right ? FishPart::Left : FishPart::Right;
        // Expected order: the far fins, then the middle, then the near fins, and the body last.
        const std::vector<FishPart> expected = {expectedFar, FishPart::Middle, nearSide,
                                                FishPart::Body};
        EXPECT_EQ(order, expected) << "camera on the " << (side < 0 ? "left" : "right");
    }
}

}  // namespace
