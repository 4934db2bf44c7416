// The particle-system kind in a scene: the scene-change guard, stepping once
// per frame, the node's material reaching the particles, the stored form,
// and a textured additive emitter drawn on the GL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "SceneTestSupport.h"
#include "fx/TexturePass.h"
#include "gfx/GlDeviceFixture.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/Image.h"
#include "gfx/image/PixelConvert.h"
#include "scene/ObjectKinds.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/ScenePass.h"
#include "scene/SceneRecords.h"
#include "scene/StandardKinds.h"
#include "store/TextureLibrary.h"

namespace {

using gfx::CallKind;
using gfx::RenderState;
using gfx::testing::ColorNear;
using gfx::testing::kWidth;
using Track = fx::ParticleEmitter::Track;

// Counts only triangle-strip draws; the tests take each one as one particle quad drawn by one
// pass.
size_t StripDraws(const gfx::RecordingDevice& device) {
    size_t count = 0;
    for (const gfx::DeviceCall& call : device.CallsOf(CallKind::DrawPrimitive)) {
        count += call.args[0] == static_cast<uint32_t>(gfx::PrimitiveType::TriangleStrip) ? 1 : 0;
    }
    return count;
}

// Scans the whole pool, since living particles need not sit at the front.
int32_t CountAlive(const fx::ParticleEmitter& emitter) {
    int32_t alive = 0;
    for (int32_t i = 0; i < fx::ParticleEmitter::kPoolSize; ++i) {
        alive += emitter.ParticleAt(i).Alive() ? 1 : 0;
    }
    return alive;
}

class ParticleSystemTest : public scenetest::SceneFixture {
protected:
    // Each test gets a scene set as the runtime's current scene, its camera at z = -20 looking
    // along +z, and one particle-system node at the origin.
    void SetUp() override {
        SceneFixture::SetUp();
        // The standard kinds must be registered before AddObjectOfKind can make a particle system.
        scene::RegisterStandardKinds();
        scene = std::make_unique<scene::Scene>();
        scene::GetSceneRuntime().currentScene = scene.get();
        scene->CameraAt(0)->Block().Assign({0, 0, -20}, {0, 0, 1}, {0, 1, 0});
        slot = scene->AddObjectOfKind(scene::KindCode::kParticleSystem);
        ASSERT_GE(slot, 0);
        object = scene->Object(slot);
        // The node's kind data is the ParticleSystem that holds the emitter.
        system = static_cast<scene::ParticleSystem*>(object->Extension());
        object->Block().Assign({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    void TearDown() override {
        scene.reset();
        SceneFixture::TearDown();
    }

    // A material of one texture pass; blending ONE + ONE when additive.
    fx::TexturePass* GiveMaterial(bool additive) {
        // The number is read before creating, because the binding must name the slot that the new
        // material fills.
        const int32_t number = scene->Materials().LowestFreeSlot();
        fx::Material* material = scene->Materials().CreateMaterial();
        auto* pass = static_cast<fx::TexturePass*>(material->AddPass(fx::kTexturePassKind));
        if (additive) {
            pass->alphaBlend = 1;
            pass->srcBlend = 2;   // ONE
            pass->destBlend = 2;  // ONE
            // Depth writes are off for additive blending.
            pass->zWrite = 0;
        }
        scene::MaterialBinding& binding = object->MakeBinding();
        // The binding takes effect only with use set to 1.
        binding.use = 1;
        binding.materialNumber = number;
        return pass;
    }

    // Records device calls instead of drawing, so the tests inspect the calls.
    gfx::RecordingDevice device;
    std::unique_ptr<scene::Scene> scene;
    int32_t slot = -1;
    scene::SceneObject* object = nullptr;
    scene::ParticleSystem* system = nullptr;
};

// The kind is code 103, carries an undrawn mesh named "Settings", and exposes twelve animated
// parameters under the title "Particles".
TEST_F(ParticleSystemTest, TheKindNamesItsNodeAndCarriesAnUndrawnSettingsBox) {
    EXPECT_EQ(object->Name(), "Particle System");
    EXPECT_EQ(object->KindCode(), 103);
    ASSERT_NE(object->Mesh(), nullptr);
    EXPECT_EQ(object->Mesh()->Name(), "Settings");
    EXPECT_FALSE(object->Mesh()->DrawEnabled());
    anim::AnimatedParamList list;
    EXPECT_EQ(system->GetAnimatedParams(list), 12);
    EXPECT_EQ(list.Title(), "Particles");
}

// With the guard at zero, one frame warms the emitter up and draws one strip per living particle.
TEST_F(ParticleSystemTest, ASceneWithoutAnAquariumShowsItsParticles) {
    ASSERT_EQ(platform::GetRuntime().sceneChangeGuard, 0);
    ASSERT_EQ(scene::RenderSceneFrame(device, *scene), gfx::kOk);
    EXPECT_TRUE(system->WarmedUp());
    // Three seconds of warm-up at 150 a second, 1.2 x 0.5 s lives: about 90.
    const int32_t alive = CountAlive(system->Emitter());
    EXPECT_GT(alive, 80);
    EXPECT_LT(alive, 100);
    EXPECT_EQ(StripDraws(device), static_cast<size_t>(alive));
}

// Each nonzero guard value holds back the warm-up, the emission and every strip draw; the first
// frame after it returns to 0 draws again.
TEST_F(ParticleSystemTest, TheSceneChangeGuardHoldsThemBackUntilItReturnsToZero) {
    // What an aquarium does from its Create to its first drawn frame.
    for (const int guard : {1, 2}) {
        platform::GetRuntime().sceneChangeGuard = guard;
        scene::RenderSceneFrame(device, *scene);
        EXPECT_EQ(StripDraws(device), 0u) << guard;
        EXPECT_FALSE(system->WarmedUp()) << guard;
        EXPECT_EQ(CountAlive(system->Emitter()), 0) << guard;
    }
    platform::GetRuntime().sceneChangeGuard = 0;
    scene::RenderSceneFrame(device, *scene);
    EXPECT_GT(StripDraws(device), 0u);
}

// Two passes of one material must not step the emitter twice in one frame.
TEST_F(ParticleSystemTest, ItStepsOncePerFrameWhateverTheNumberOfPasses) {
    fx::TexturePass* first = GiveMaterial(false);
    fx::Material* material = scene->Materials().At(object->Binding()->materialNumber);
    material->AddPass(fx::kTexturePassKind);
    ASSERT_EQ(material->PassCount(), 2);
    (void)first;
    // A ten-second lifetime keeps particle 0 alive across both frames.
    system->Emitter().Params().lifetime = 10.0f;

    scene::DrawFrame(device, *scene, {1.0});
    ASSERT_TRUE(system->WarmedUp());
    system->Emitter().paused = true;
    const fx::Particle& particle = system->Emitter().ParticleAt(0);
    ASSERT_TRUE(particle.Alive());
    const float age = particle.age;
    // Calls are cleared so the strip count below covers only the second frame.
    device.ClearCalls();
    // 0.2 s of scene time: one step of 0.2 x 0.1 particle seconds.
    scene::DrawFrame(device, *scene, {1.2});
    EXPECT_NEAR(particle.age, age + 0.02f, 1e-5f);
    // Both passes draw the particles.
    EXPECT_EQ(StripDraws(device), 2u * static_cast<size_t>(CountAlive(system->Emitter())));

    // A render with the second argument set only draws.
    const float before = particle.age;
    // A nonzero frame step would show up in the age if this render stepped the emitter.
    platform::GetRuntime().frameStep = 0.5f;
    system->Render(0, 1, 0, 0);
    EXPECT_EQ(particle.age, before);
}

// White particle colours make the drawn colour equal to the pass's diffuse colour, so the material
// can be checked exactly.
TEST_F(ParticleSystemTest, TheParticlesDrawWithTheNodesBlendingPassAndItsColours) {
    fx::TexturePass* pass = GiveMaterial(true);
    pass->colours.use = 1;
    pass->colours.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    system->Emitter().Params().startColour = {1, 1, 1, 1};
    system->Emitter().Params().middleColour = {1, 1, 1, 1};
    system->Emitter().Params().endColour = {1, 1, 1, 1};
    scene::RenderSceneFrame(device, *scene);

    // Blending is on and ONE + ONE when the first particle is drawn (the node
    // waited in the transparent list and is drawn from there).
    const std::vector<gfx::DeviceCall>& calls = device.Calls();
    const auto firstStrip = std::find_if(calls.begin(), calls.end(), [](const gfx::DeviceCall& c) {
        return c.kind == CallKind::DrawPrimitive &&
               c.args[0] == static_cast<uint32_t>(gfx::PrimitiveType::TriangleStrip);
    });
    ASSERT_NE(firstStrip, calls.end());
    // Walks back from the first strip to the latest SetRenderState for the given state and returns
    // its value, or -1 if none was set before it.
    auto lastState = [&](RenderState state) -> int64_t {
        for (auto it = std::make_reverse_iterator(firstStrip); it != calls.rend(); ++it) {
            if (it->kind == CallKind::SetRenderState &&
                it->args[0] == static_cast<uint32_t>(state)) {
                return it->args[1];
            }
        }
        return -1;
    };
    EXPECT_EQ(lastState(RenderState::AlphaBlendEnable), 1);
    EXPECT_EQ(lastState(RenderState::SrcBlend), 2);
    EXPECT_EQ(lastState(RenderState::DestBlend), 2);
    // The particle's material: the pass's diffuse times the particle's colour.
    for (auto it = std::make_reverse_iterator(firstStrip); it != calls.rend(); ++it) {
        if (it->kind == CallKind::SetMaterial) {
            EXPECT_EQ(it->material->emissive, (platform::ColourF{0.5f, 0.25f, 1.0f, 1.0f}));
            // The expected material carries the colour in emissive, with diffuse black and alpha
            // 1.
            EXPECT_EQ(it->material->diffuse, (platform::ColourF{0, 0, 0, 1}));
            break;
        }
    }
}

// Keys on five tracks and a spread are saved, loaded and saved again, and the two files must
// match; then the stored node is opened layer by layer.
TEST_F(ParticleSystemTest, ASystemWithKeysSavesLoadsAndSavesAgainByteForByte) {
    fx::ParticleEmitter& emitter = system->Emitter();
    emitter.Params().boxSize = {2, 0, 2};
    emitter.SetSpread(35.0f);
    const float speed[2] = {5.0f, 0.0f};
    emitter.TrackOf(Track::Speed).SetValueKey(0, speed);
    emitter.TrackOf(Track::Speed).SetValueKey(12, speed);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    emitter.TrackOf(Track::EndColour).SetValueKey(6, colour);
    const float emission[2] = {30000.0f, 0.0f};
    emitter.TrackOf(Track::Emission).SetValueKey(18, emission);
    const float gravity[3] = {0.0f, -0.5f, 0.0f};
    emitter.TrackOf(Track::GravityEnd).SetValueKey(3, gravity);

    const std::string first = dir / "first.X2";
    const std::string second = dir / "second.X2";
    ASSERT_TRUE(scene::SaveScene(*scene, first));
    scene::Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, first), 0);
    scene::SceneObject* copy = loaded.Object(slot);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->KindCode(), scene::KindCode::kParticleSystem);
    EXPECT_EQ(copy->Name(), "Particle System");
    auto* copied = static_cast<scene::ParticleSystem*>(copy->Extension());
    EXPECT_EQ(copied->Emitter().Params().spread, 35.0f);
    ASSERT_NE(copied->Emitter().TrackOf(Track::Emission).Track(), nullptr);
    EXPECT_NE(copied->Emitter().TrackOf(Track::Emission).Track()->Find(18), nullptr);
    ASSERT_TRUE(scene::SaveScene(loaded, second));
    // Byte-for-byte equality shows that loading restores every value the save wrote.
    EXPECT_EQ(platform::ReadWholeFile(first), platform::ReadWholeFile(second));

    // The node record carries the kind data: the block and the twelve tracks.
    store::KeyedChunkStore file;
    // The outer file is compressed, while the inner records are loaded as plain stores.
    file.LoadCompressed(*platform::ReadWholeFile(first));
    store::KeyedChunkStore record;
    // Node records sit under key 1000 plus the slot; inside, key 0 holds the node, and the node's
    // key 9 holds the kind data.
    ASSERT_TRUE(record.Load(file.GetSpan(1000 + slot)));
    store::KeyedChunkStore node;
    ASSERT_TRUE(node.Load(record.GetSpan(0)));
    store::KeyedChunkStore kind;
    ASSERT_TRUE(kind.Load(node.GetSpan(9)));
    // Key 0 of the kind data is the 228-byte settings block, and keys 10 to 21 are the twelve
    // tracks.
    EXPECT_EQ(kind.GetSpan(0).size(), 228u);
    for (int32_t key = 10; key <= 21; ++key) {
        EXPECT_NE(kind.GetSpan(key).data(), nullptr) << key;
    }
}

// Quads of size 2 at (6, 0, 0), 20 units ahead of the camera, their texture
// white in texel columns 1 to 3 and black elsewhere (so that the filtered
// edges stay black), added onto a blue background: x 4..8 lands on pixels
// 436..552 (320 x (1 + x x 1.8152 / 20)), y -2..2 on 182..298.
class ParticlePictureTest : public gfx::testing::GlDeviceTest {
protected:
    // Needs a real GL device: the runtimes are reset, the search subfolders are cleared, the
    // standard kinds are registered, and a texture library bound to the device is installed before
    // the scene is made.
    void SetUp() override {
        gfx::testing::GlDeviceTest::SetUp();
        // Returning here leaves the rest of setup undone when no device is available.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        scene::RegisterStandardKinds();
        library.SetDevice(device.get());
        platform::GetRuntime().textureLibrary = &library;
        scene = std::make_unique<scene::Scene>();
        scene::GetSceneRuntime().currentScene = scene.get();
    }
    // The scene goes first, then the textures, then the runtimes, and the device is released last.
    void TearDown() override {
        scene.reset();
        library.ReleaseAll();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
        gfx::testing::GlDeviceTest::TearDown();
    }

    testsupport::TempDir dir;
    store::TextureLibrary library;
    std::unique_ptr<scene::Scene> scene;
};

TEST_F(ParticlePictureTest, ATexturedAdditiveEmitterShowsWhereItStands) {
    gfx::Image image = *gfx::Image::Create(gfx::Format::A8R8G8B8, 8, 8);
    std::span<uint8_t> texels = image.Surface(0, 0);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // Columns 1 to 3 are opaque white and all other texels are opaque black.
            gfx::WriteTexel(gfx::Format::A8R8G8B8, x >= 1 && x <= 3 ? 0xffffffffu : 0xff000000u,
                            &texels[(y * 8 + x) * 4]);
        }
    }
    const std::string texture = dir / "half.png";
    ASSERT_TRUE(gfx::WritePng(texture, image));
    std::string name = texture;
    const int32_t textureId = library.AddTexture(name);
    // Ids above zero mark a texture that was added.
    ASSERT_GT(textureId, 0);

    scene->CameraAt(0)->Block().Assign({0, 0, -20}, {0, 0, 1}, {0, 1, 0});
    scene->SetBackground({0, 0, 1, 1});
    // A black ambient and a blue background leave only the additive particle colour on top of
    // blue.
    scene->SetAmbient({0, 0, 0, 0});
    const int32_t slot = scene->AddObjectOfKind(scene::KindCode::kParticleSystem);
    ASSERT_GE(slot, 0);
    scene::SceneObject* object = scene->Object(slot);
    object->Block().Assign({6, 0, 0}, {0, 0, 1}, {0, 1, 0});
    auto* system = static_cast<scene::ParticleSystem*>(object->Extension());
    fx::ParticleParams& p = system->Emitter().Params();
    // With no speed and a ten-second life, every particle stays on the emitter's spot, and the
    // three sizes make each quad 2 units wide.
    p.speed = 0.0f;
    p.lifetime = 10.0f;
    p.startSize = p.middleSize = p.endSize = 2.0f;
    p.startColour = p.middleColour = p.endColour = {0.1f, 0.05f, 0.0f, 1.0f};
    p.emissionRate = 1;

    const int32_t number = scene->Materials().LowestFreeSlot();
    fx::Material* material = scene->Materials().CreateMaterial();
    auto* pass = static_cast<fx::TexturePass*>(material->AddPass(fx::kTexturePassKind));
    pass->alphaBlend = 1;
    pass->srcBlend = 2;  // ONE
    pass->destBlend = 2;
    pass->zWrite = 0;
    // Stage 0 samples the texture, so only the white texels add the particle colour.
    pass->stages[0].enabled = 1;
    pass->stages[0].textureId = textureId;
    pass->colours.use = 1;
    pass->colours.diffuse = {1, 1, 1, 1};
    scene::MaterialBinding& binding = object->MakeBinding();
    binding.use = 1;
    binding.materialNumber = number;

    ASSERT_EQ(scene::RenderSceneFrame(*device, *scene), gfx::kOk);
    // The warm-up leaves n particles on the same spot, each adding
    // (0.1, 0.05, 0) x the texel.
    int32_t n = 0;
    for (int32_t i = 0; i < fx::ParticleEmitter::kPoolSize; ++i) {
        n += system->Emitter().ParticleAt(i).Alive() ? 1 : 0;
    }
    // The warm-up at an emission rate of 1 is expected to leave between two and five particles.
    ASSERT_GE(n, 2);
    ASSERT_LE(n, 5);
    // For n = 3: red 3 × 0.1 × 255 + 0.5 = 77 (0x4D), green 3 × 0.05 × 255 + 0.5 = 38.75,
    // truncated to 38 (0x26), blue stays 0xFF, so lit = 0x4D26FF.
    const uint32_t lit = (static_cast<uint32_t>(n * 0.1f * 255 + 0.5f) << 16) |
                         (static_cast<uint32_t>(n * 0.05f * 255 + 0.5f) << 8) | 0xffu;
    const std::vector<uint32_t> pixels = Read();
    // Pixels are read row by row, each row kWidth wide.
    auto at = [&](int x, int y) { return pixels.at(static_cast<size_t>(y) * kWidth + x); };
    EXPECT_TRUE(ColorNear(at(465, 200), lit, 4));
    EXPECT_TRUE(ColorNear(at(480, 280), lit, 4));
    // Black texels add nothing; outside the quads the background stays.
    EXPECT_TRUE(ColorNear(at(520, 240), 0x0000ff, 3));
    EXPECT_TRUE(ColorNear(at(548, 240), 0x0000ff, 3));
    EXPECT_TRUE(ColorNear(at(470, 170), 0x0000ff, 3));
    EXPECT_TRUE(ColorNear(at(470, 310), 0x0000ff, 3));
    EXPECT_TRUE(ColorNear(at(320, 240), 0x0000ff, 3));
    // When QLX_WRITE_IMAGES names a folder, the rendered picture is also written there as
    // particles.png.
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        gfx::Image shot;
        device->ReadTarget(&shot);
        gfx::WritePng(std::string(out) + "/particles.png", shot);
    }
}

}  // namespace
