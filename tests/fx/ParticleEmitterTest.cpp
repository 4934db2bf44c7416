// The particle emitter: spawning, stepping, bubbles, setters and keys, the
// stored block. Expected values are worked out from the formulas by hand.

#include "fx/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "fx/ColourSet.h"
#include "platform/ByteIo.h"
#include "store/KeyedChunkStore.h"

namespace {

using fx::ParticleEmitter;
using gfx::Matrix;
using gfx::Vec3;
using Track = fx::ParticleEmitter::Track;

// The hand-worked values pass through several float steps, so this tolerance is looser than the
// drawing tests' 1e-5.
constexpr float kTolerance = 1e-4f;

::testing::AssertionResult VecNear(const Vec3& actual, const Vec3& expected,
                                   float tolerance = kTolerance) {
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// Hands out the scripted numbers, then zeros (TriRand 0).
struct ScriptedRandom {
    std::vector<int> numbers;
    size_t next = 0;
    // Once the script runs out, every draw returns 0. An emitter can therefore take more draws
    // than were scripted.
    int operator()() { return next < numbers.size() ? numbers[next++] : 0; }
};

// A small linear congruential generator giving 0..32767.
struct SeededRandom {
    uint32_t state;
    int operator()() {
        // Unsigned arithmetic wraps modulo 2^32. The result keeps bits 16 to 30 of the state,
        // giving 0 to 32767.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

// Scans the whole pool. It can differ from LiveCount, which counts only the particles that
// survived stepping within the last update.
int CountAlive(const ParticleEmitter& emitter) {
    int alive = 0;
    for (int32_t i = 0; i < ParticleEmitter::kPoolSize; ++i) {
        alive += emitter.ParticleAt(i).Alive() ? 1 : 0;
    }
    return alive;
}

fx::EmitterFrame FrameAt(const Vec3& position, int32_t variant = 2) {
    fx::EmitterFrame frame;
    // Only the world translation and the scene variant are set; everything else keeps its
    // EmitterFrame default.
    frame.world = Matrix::Translation(position);
    frame.sceneVariant = variant;
    return frame;
}

TEST(ParticleEmitter, EmissionAccumulatesAndSpawnsItsWholePart) {
    ParticleEmitter emitter;
    emitter.SetRandomSource(SeededRandom{1});
    emitter.Params().lifetime = 5.0f;
    // The default emission rate is 150.
    ASSERT_EQ(emitter.Params().emissionRate, 150);
    const fx::EmitterFrame frame = FrameAt({0, 0, 0});
    // 150 x 0.01 x 1.2 = 1.8 per update: 1.8 -> 1 (0.8 left), 2.6 -> 2 (0.6 left), 2.4 -> 2.
    const int expected[] = {1, 3, 5};
    for (int update = 0; update < 3; ++update) {
        emitter.Update(0.01f, frame);
        EXPECT_EQ(CountAlive(emitter), expected[update]) << "update " << update;
    }
    // After the third update the accumulator holds 2.4 - 2 = 0.4.
    EXPECT_NEAR(emitter.Params().emissionAccumulator, 0.4f, 1e-4f);
    // The count is of the particles that survived the steps of that update.
    EXPECT_EQ(emitter.LiveCount(), 3);

    // While paused, the accumulator still grows by 1.8 (0.4 → 2.2), but no particle is spawned.
    emitter.paused = true;
    emitter.Update(0.01f, frame);
    EXPECT_EQ(CountAlive(emitter), 5);
    EXPECT_NEAR(emitter.Params().emissionAccumulator, 2.2f, 1e-4f);
}

// A spawn and two steps worked out by hand: world turned a quarter about y
// and moved to (1, 2, 3), object scale (2, 1, 1), spread 90 degrees with its
// angle's TriRand 1, speed 10, gravity (0, 1, 0), colour variability 0.5 in
// green with its TriRand 1, life 1 s, sizes 0.5 / 1.5 / 0.5.
TEST(ParticleEmitter, ASeededRunFollowsTheFormulas) {
    ParticleEmitter emitter;
    ScriptedRandom random;
    // Draws 2 and 20 are 32767, which gives TriRand 1. Every other draw is 0, which gives TriRand
    // 0.
    random.numbers.assign(26, 0);
    random.numbers[2] = 32767;   // colour green: TriRand 1
    random.numbers[20] = 32767;  // angle a: TriRand 1
    emitter.SetRandomSource(std::ref(random));
    fx::ParticleParams& p = emitter.Params();
    p.lifetime = 1.0f;
    p.startColour = {1, 0, 0, 1};
    p.middleColour = {0, 1, 0, 1};
    p.endColour = {0, 0, 1, 0};
    p.colourVariability = {0, 0.5f, 0, 0};
    p.startSize = 0.5f;
    p.middleSize = 1.5f;
    p.endSize = 0.5f;
    p.spread = 90.0f;
    p.speed = 10.0f;
    p.emissionRate = 10;
    p.gravityStart = {0, 1, 0};
    p.gravityEnd = {0, 1, 0};

    fx::EmitterFrame frame;
    // The world is turned a quarter turn about y, then translated to (1, 2, 3).
    frame.world = Matrix::RotationY(1.5707964f) * Matrix::Translation(1, 2, 3);
    frame.scale = {2, 1, 1};
    frame.sceneVariant = 2;

    // Update 1: 10 x 0.1 x 1.2 = 1.2: one spawn at the emitter (1, 2, 3);
    // direction (2 sin a, cos a, 0) with a = 90 x 0.01745328 turned by the
    // world to (0, ~0, -2), times speed 10.
    emitter.Update(0.1f, frame);
    const fx::Particle& first = emitter.ParticleAt(0);
    ASSERT_TRUE(first.Alive());
    EXPECT_TRUE(VecNear(first.position, {1, 2, 3}));
    EXPECT_TRUE(VecNear(first.velocity, {0, 0, -20}));
    EXPECT_NEAR(first.colour.g, 0.5f, kTolerance);
    EXPECT_FLOAT_EQ(first.life, 1.0f);
    // The gravity parameter (0, 1, 0) is stored on the particle scaled by 9.8.
    EXPECT_TRUE(VecNear(first.gravity, {0, 9.8f, 0}));
    EXPECT_EQ(first.owner, &emitter);

    // Updates 2 and 3 step it twice by 0.1: the position moves by the
    // velocity before gravity (9.8 x 9.8 x 0.1 = 9.604 down per step) acts;
    // colour and size follow their first-half rates (-2, 1, 0, 0) and 2.
    emitter.Update(0.1f, frame);
    emitter.Update(0.1f, frame);
    // Step 1 moves (1, 2, 3) by (0, 0, -20) × 0.1 to (1, 2, 1), then velocity y drops by 9.604.
    // Step 2 moves by (0, -9.604, -20) × 0.1 to (1, 2 - 0.9604, -1). Colour (1, 0.5, 0) changes by
    // 0.2 × (-2, 1, 0) to (0.6, 0.7, 0). Size goes 0.5 + 2 × 0.2 = 0.9.
    EXPECT_TRUE(VecNear(first.position, {1, 2 - 0.9604f, -1}));
    EXPECT_TRUE(VecNear(first.prevPosition, {1, 2, 1}));
    EXPECT_TRUE(VecNear(first.velocity, {0, -19.208f, -20}, 1e-3f));
    EXPECT_NEAR(first.colour.r, 0.6f, kTolerance);
    EXPECT_NEAR(first.colour.g, 0.7f, kTolerance);
    EXPECT_NEAR(first.colour.b, 0.0f, kTolerance);
    EXPECT_NEAR(first.size, 0.9f, kTolerance);
    EXPECT_NEAR(first.age, 0.2f, kTolerance);
    // The second spawn (update 2, every TriRand 0) went into the next slot,
    // straight up along the world's y, and was stepped once.
    const fx::Particle& second = emitter.ParticleAt(1);
    ASSERT_TRUE(second.Alive());
    // The second particle was spawned at (1, 2, 3) and moved 10 × 0.1 = 1 along world y, giving
    // (1, 3, 3).
    EXPECT_TRUE(VecNear(second.position, {1, 3, 3}));
}

TEST(ParticleEmitter, ParticlesAboveTheCeilingOfTheVariantDie) {
    struct Case {
        int32_t variant;
        float ceiling;
    };
    const Case cases[] = {{0, 55}, {1, 42}, {2, 55}, {3, 42}, {4, 55}, {5, 65}, {6, 65}};
    for (const Case& c : cases) {
        // A particle 0.5 below the variant's ceiling survives one update, and one 0.5 above it
        // dies within that update.
        for (const float offset : {-0.5f, 0.5f}) {
            ParticleEmitter emitter;
            emitter.Params().emissionRate = 0;
            fx::Particle& particle = emitter.MutableParticleAt(0);
            particle.age = 0.0f;
            particle.life = 10.0f;
            particle.position = {0, c.ceiling + offset, 0};
            emitter.Update(0.01f, FrameAt({0, 0, 0}, c.variant));
            EXPECT_EQ(particle.Alive(), offset < 0)
                << "variant " << c.variant << " y " << c.ceiling + offset;
        }
    }
}

TEST(ParticleEmitter, ALifetimeAboveTenGivesTenSecondLives) {
    ParticleEmitter emitter;
    emitter.Params().lifetime = 20.0f;
    emitter.Params().speed = 0.0f;
    emitter.Params().emissionRate = 1;
    const fx::EmitterFrame frame = FrameAt({0, 0, 0});
    // Rate 1 × 1.0 × 1.2 = 1.2 gives one spawn. The lifetime of 20 is limited to a life of 10.
    emitter.Update(1.0f, frame);  // 1.2: one spawn
    emitter.paused = true;
    const fx::Particle& particle = emitter.ParticleAt(0);
    ASSERT_TRUE(particle.Alive());
    EXPECT_FLOAT_EQ(particle.life, 10.0f);
    for (int step = 1; step <= 9; ++step) {
        emitter.Update(1.0f, frame);
        EXPECT_TRUE(particle.Alive()) << step;
    }
    // After ten one-second steps the particle's age reaches its life of 10, and the particle is
    // dead.
    emitter.Update(1.0f, frame);
    EXPECT_FALSE(particle.Alive());

    emitter.Params().lifetime = -3.0f;
    emitter.paused = false;
    emitter.Update(1.0f, frame);
    // A negative lifetime gives a life of 0.01. The new spawn reuses the freed slot 0.
    EXPECT_FLOAT_EQ(emitter.ParticleAt(0).life, 0.01f);
}

TEST(ParticleEmitter, AFullPoolDropsFurtherSpawns) {
    ParticleEmitter emitter;
    emitter.SetRandomSource(SeededRandom{3});
    emitter.Params().lifetime = 10.0f;
    emitter.Params().emissionRate = 1000000;
    const fx::EmitterFrame frame = FrameAt({0, 0, 0});
    emitter.Update(0.01f, frame);
    EXPECT_EQ(CountAlive(emitter), ParticleEmitter::kPoolSize);
    // With the pool full, further spawns are dropped rather than queued. The accumulator keeps
    // only a fraction below 1.
    emitter.Update(0.01f, frame);
    EXPECT_EQ(emitter.LiveCount(), ParticleEmitter::kPoolSize);
    EXPECT_EQ(CountAlive(emitter), ParticleEmitter::kPoolSize);
    EXPECT_LT(emitter.Params().emissionAccumulator, 1.0f);

    emitter.Reset();
    EXPECT_EQ(CountAlive(emitter), 0);
}

// With this setup, one update sets startSize and sizeVariability to 0.2. Every bubble gets its own
// size between 0 and 0.4 that does not follow middleSize or endSize.
TEST(ParticleEmitter, BubblesKeepARandomSizeOfAtMostPointFour) {
    ParticleEmitter emitter;
    emitter.SetRandomSource(SeededRandom{11});
    fx::ParticleParams& p = emitter.Params();
    p.endSize = 4.0f;
    p.middleSize = 2.0f;
    p.lifetime = 10.0f;
    p.spread = 30.0f;
    p.emissionRate = 2000;
    const fx::EmitterFrame frame = FrameAt({0, 0, 0});
    // 2000 × 0.1 × 1.2 = 240 spawns.
    emitter.Update(0.1f, frame);  // 240 bubbles
    EXPECT_FLOAT_EQ(p.startSize, 0.2f);
    EXPECT_FLOAT_EQ(p.sizeVariability, 0.2f);
    std::vector<float> sizes;
    float smallest = 1.0f;
    float largest = 0.0f;
    for (int32_t i = 0; i < ParticleEmitter::kPoolSize; ++i) {
        const fx::Particle& b = emitter.ParticleAt(i);
        if (!b.Alive()) {
            continue;
        }
        EXPECT_GE(b.size, 0.0f);
        EXPECT_LE(b.size, 0.4f);
        smallest = std::min(smallest, b.size);
        largest = std::max(largest, b.size);
        sizes.push_back(b.size);
    }
    ASSERT_EQ(sizes.size(), 240u);
    EXPECT_LT(smallest, 0.15f);
    EXPECT_GT(largest, 0.25f);

    p.emissionRate = 0;
    for (int step = 0; step < 5; ++step) {
        emitter.Update(0.1f, frame);
    }
    // Five more steps leave each living bubble's size exactly as it was spawned.
    size_t k = 0;
    for (int32_t i = 0; i < ParticleEmitter::kPoolSize; ++i) {
        if (emitter.ParticleAt(i).Alive()) {
            EXPECT_EQ(emitter.ParticleAt(i).size, sizes[k++]);
        }
    }
    EXPECT_EQ(k, sizes.size());
}

TEST(ParticleEmitter, SettersAnswerTheQueryValueAndRecordChangedValues) {
    ParticleEmitter emitter;
    // kQuery returns the current value without changing it: speed 20 and emission 150 by default.
    EXPECT_EQ(emitter.SetSpeed(ParticleEmitter::kQuery), 20.0f);
    EXPECT_EQ(emitter.Params().speed, 20.0f);
    EXPECT_EQ(emitter.SetEmission(ParticleEmitter::kQuery), 150.0f);

    // Without recording nothing is keyed.
    EXPECT_EQ(emitter.SetSpeed(25.0f), 25.0f);
    EXPECT_EQ(emitter.TrackOf(Track::Speed).Track(), nullptr);

    int32_t frame = 6;
    // A recording source that yields a frame makes each setter key a changed value at that frame.
    emitter.SetRecordSource([&frame] { return std::optional<int32_t>(frame); });
    EXPECT_EQ(emitter.SetSpeed(30.0f), 30.0f);
    EXPECT_EQ(emitter.SetEmission(200.0f), 200.0f);
    EXPECT_EQ(emitter.SetStartStrength(2.0f), 2.0f);
    emitter.SetColourFromPacked(2, 0x80ff8040u);
    frame = 12;
    // Setting the same value again writes no key, even at a new frame.
    EXPECT_EQ(emitter.SetSpeed(30.0f), 30.0f);  // unchanged: no key at 12

    auto keyValue = [&](Track track, int32_t at, int32_t index) {
        const uint8_t* record = emitter.TrackOf(track).Track()->Find(at);
        // Reads component index of the key record stored at the given frame, starting at byte
        // offset 8 of the record. The lambda returns -1 when no key exists there.
        return record != nullptr ? platform::GetF32(record + 8 + 4 * index) : -1.0f;
    };
    ASSERT_NE(emitter.TrackOf(Track::Speed).Track(), nullptr);
    EXPECT_EQ(keyValue(Track::Speed, 6, 0), 30.0f);
    EXPECT_EQ(emitter.TrackOf(Track::Speed).Track()->Find(12), nullptr);
    // An emission rate of 200 is keyed as 200 × 100 = 20000.
    EXPECT_EQ(keyValue(Track::Emission, 6, 0), 20000.0f);
    // Gravity keys hold the start vector: strength 2 x direction (0, 1, 0).
    EXPECT_EQ(keyValue(Track::GravityStart, 6, 1), 2.0f);
    EXPECT_EQ(emitter.Params().gravityStart, Vec3(0, 2, 0));
    // Packed 0x80ff8040 is read as alpha 0x80, red 0xff, green 0x80, blue 0x40, each divided by
    // 255. Index 2 selects the middle colour.
    const platform::ColourF middle = emitter.Params().middleColour;
    EXPECT_FLOAT_EQ(middle.r, 1.0f);
    EXPECT_FLOAT_EQ(middle.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(middle.b, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(middle.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(keyValue(Track::MiddleColour, 6, 3), 128.0f / 255.0f);
}

TEST(ParticleEmitter, KeyedTracksReplaceTheirParametersAtNewSceneTimes) {
    ParticleEmitter emitter;
    const float speed[2] = {42.0f, 0.0f};
    emitter.TrackOf(Track::Speed).SetValueKey(0, speed);
    const float emission[2] = {15099.0f, 0.0f};
    emitter.TrackOf(Track::Emission).SetValueKey(0, emission);
    const float gravity[3] = {1.0f, -2.0f, 3.0f};
    emitter.TrackOf(Track::GravityEnd).SetValueKey(0, gravity);

    fx::EmitterFrame frame = FrameAt({0, 0, 0});
    frame.sceneTime = 1.0f;
    frame.keyTime = 6.0f;
    emitter.Update(0.0f, frame);
    EXPECT_EQ(emitter.Params().speed, 42.0f);
    // The key 15099 is scaled by 0.01 to 150.99, and its integer part 150 becomes the rate.
    EXPECT_EQ(emitter.Params().emissionRate, 150);  // integer part of 15099 x 0.01
    EXPECT_EQ(emitter.Params().gravityEnd, Vec3(1, -2, 3));
    EXPECT_EQ(emitter.Params().lifetime, 0.5f);  // no keys: left alone

    // The same scene time again does not sample.
    emitter.Params().speed = 7.0f;
    // Tracks are sampled only when sceneTime changes. The manual speed 7 survives an update at the
    // same time and is replaced once the time moves to 2.
    emitter.Update(0.0f, frame);
    EXPECT_EQ(emitter.Params().speed, 7.0f);
    frame.sceneTime = 2.0f;
    emitter.Update(0.0f, frame);
    EXPECT_EQ(emitter.Params().speed, 42.0f);
}

TEST(ParticleEmitter, TheEmitterFollowsTheObjectBelowVariantFive) {
    ParticleEmitter emitter;
    emitter.Params().emissionRate = 0;
    // Below variant 5 the emitter position and its previous position follow the world translation.
    emitter.Update(0.0f, FrameAt({4, 5, 6}, 4));
    EXPECT_EQ(emitter.Params().emitterPosition, Vec3(4, 5, 6));
    EXPECT_EQ(emitter.Params().prevEmitterPosition, Vec3(4, 5, 6));
    // At variant 5 the emitter position is zero.
    emitter.Update(0.0f, FrameAt({4, 5, 6}, 5));
    EXPECT_EQ(emitter.Params().emitterPosition, Vec3(0, 0, 0));
    emitter.localSpace = true;
    emitter.Params().emitterPosition = {1, 1, 1};
    // In local space the emitter position is left where it was set.
    emitter.Update(0.0f, FrameAt({4, 5, 6}, 2));
    EXPECT_EQ(emitter.Params().emitterPosition, Vec3(1, 1, 1));
}

TEST(ParticleEmitter, TheStoredFormKeepsTheBlockAndEveryTrack) {
    ParticleEmitter emitter;
    fx::ParticleParams& p = emitter.Params();
    p.boxSize = {1, 2, 3};
    p.emissionRate = 77;
    p.wobbleAmplitude = 0.25f;
    p.colourVariability = {0.1f, 0.1f, 0.1f, 0.3f};
    const float speed[2] = {12.0f, 0.0f};
    emitter.TrackOf(Track::Speed).SetValueKey(3, speed);
    const float colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    emitter.TrackOf(Track::StartColour).SetValueKey(9, colour);
    const float gravity[3] = {0.0f, -1.0f, 0.5f};
    emitter.TrackOf(Track::GravityStart).SetValueKey(0, gravity);

    const std::vector<uint8_t> image = emitter.Save();
    store::KeyedChunkStore stored;
    ASSERT_TRUE(stored.Load(image));
    std::vector<int32_t> keys;
    for (const auto& entry : stored.Entries()) {
        keys.push_back(entry.key);
    }
    // Chunk 0 is the parameter block, and keys 10 to 21 hold twelve tracks, each saved even when
    // it has no keys.
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    const std::span<const uint8_t> block = stored.GetSpan(0);
    // The block is 228 bytes. The words at 24, 28, 32 and 224 must stay zero.
    ASSERT_EQ(block.size(), 228u);
    EXPECT_EQ(platform::GetF32(block.data() + 36), 1.0f);    // box x
    EXPECT_EQ(platform::GetI32(block.data() + 152), 77);     // emission rate
    EXPECT_EQ(platform::GetF32(block.data() + 220), 0.25f);  // wobble amplitude
    EXPECT_EQ(platform::GetF32(block.data() + 108), 0.3f);   // colour variability alpha
    for (const size_t reserved : {24u, 28u, 32u, 224u}) {
        EXPECT_EQ(platform::GetU32(block.data() + reserved), 0u) << reserved;
    }
    // Chunk 13 is the speed track, 11 the start colour, 20 gravity start.
    anim::AnimChannel speedTrack(anim::ValueType::Vec2);
    // LoadChannel reads a track chunk into a channel of the matching value type. The speed track
    // is Vec2, and its key at frame 3 must come back.
    ASSERT_TRUE(fx::LoadChannel(speedTrack, stored.GetSpan(13)));
    ASSERT_NE(speedTrack.Track(), nullptr);
    EXPECT_NE(speedTrack.Track()->Find(3), nullptr);

    ParticleEmitter copy;
    ASSERT_TRUE(copy.Load(image));
    EXPECT_EQ(copy.Params().boxSize, Vec3(1, 2, 3));
    // Loading and re-saving reproduces the image byte for byte.
    EXPECT_EQ(copy.Save(), image);
}

TEST(ParticleEmitter, AShortBlockIsSkipped) {
    ParticleEmitter source;
    source.Params().speed = 99.0f;
    std::vector<uint8_t> block = source.SaveParams();
    // A block one byte short of the saved size is rejected as a whole. Speed keeps its default of
    // 20.
    block.pop_back();
    ParticleEmitter emitter;
    EXPECT_FALSE(emitter.LoadParams(block));
    EXPECT_EQ(emitter.Params().speed, 20.0f);
    store::KeyedChunkStore image;
    image.Set(0, block);
    // Load fails on that same short block inside a store and leaves the parameters unchanged. It
    // also fails on three bytes that are not a store.
    EXPECT_FALSE(emitter.Load(image.SerializeToVector()));
    EXPECT_EQ(emitter.Params().speed, 20.0f);
    EXPECT_FALSE(emitter.Load(std::vector<uint8_t>{1, 2, 3}));
}

TEST(ParticleEmitter, TheAnimatedParametersAreListedUnderParticles) {
    ParticleEmitter emitter;
    anim::AnimatedParamList list;
    // Twelve parameters are listed under the title "Particles". Each entry points at the emitter's
    // own channel, and the Spread track appears as "Theta".
    ASSERT_EQ(emitter.GetAnimatedParams(list), 12);
    EXPECT_EQ(list.Title(), "Particles");
    const char* names[] = {"Color Start", "Color Middle", "Color End",     "Speed",
                           "Theta",       "Emission",     "Life",          "Size Start",
                           "Size Middle", "Size End",     "Gravity Start", "Gravity End"};
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(list.At(i).name, names[i]);
    }
    EXPECT_EQ(list.At(0).channel, &emitter.TrackOf(Track::StartColour));
    EXPECT_EQ(list.At(4).channel, &emitter.TrackOf(Track::Spread));
    EXPECT_EQ(list.At(11).channel->Type(), anim::ValueType::Vec3);
}

}  // namespace
