/*
 * Checks how an AnimChannel turns keys on its track into a value at a fractional key frame. Vec3
 * and Vec2 channels blend by default along a Catmull-Rom spline over a window of four keys, Vec4
 * channels along straight lines, and Step channels give the record of the key at or below the
 * time. Sample fills Value() and caches the window; the tests edit the track behind that cache,
 * feed NaN and infinite times, and compare it with a freshly loaded copy. Other tests cover the
 * record header SetKey writes, the key observer, KeyFrameAt, and Save and Load through a keyed
 * chunk store.
 */
#include "anim/AnimChannel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ByteIo.h"

namespace {

using anim::AnimChannel;
using anim::Blend;
using anim::ValueType;
using Vec = std::array<float, 4>;

// Vec always holds four floats, so components a channel's type leaves out are passed as zero.
void Key(AnimChannel& channel, int32_t frame, Vec value) {
    channel.SetValueKey(frame, value.data());
}

// Four 3-float keys, 6 frames apart (one second at the default key rate).
void FillVec3(AnimChannel& channel) {
    Key(channel, 0, {0, 0, 0});
    Key(channel, 6, {1, 2, 3});
    Key(channel, 12, {3, 1, 0});
    Key(channel, 18, {4, 4, 4});
}

// The window lists key frames; where a neighbour is missing, the frame it repeats appears in its
// place, as in {0, 0, 6, 12}.
struct SampleCase {
    const char* name;
    float k;
    std::array<int32_t, 4> window;  // previous, current, next, after-next
    Vec value;
};

void PrintTo(const SampleCase& c, std::ostream* out) {
    *out << c.name;
}

class Vec3Sampling : public testing::TestWithParam<SampleCase> {};

// Spline values worked by hand from the uniform Catmull-Rom weights: at s = 0.5
// they are (-1/16, 9/16, 9/16, -1/16); a missing previous key repeats the
// current one, a missing after-next key repeats the next one.
TEST_P(Vec3Sampling, FindsTheWindowAndInterpolates) {
    const SampleCase& c = GetParam();
    AnimChannel channel(ValueType::Vec3);
    FillVec3(channel);
    // Each case's time lies inside or beyond a keyed range, so every case expects a value.
    ASSERT_TRUE(channel.Sample(c.k));
    EXPECT_EQ((std::array<int32_t, 4>{channel.PreviousKey(), channel.CurrentKey(),
                                      channel.NextKey(), channel.AfterNextKey()}),
              c.window);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(channel.Value()[i], c.value[i]) << "component " << i;
    }
}

// Worked case HalfwayAfterTheFirstKey: k = 3 sits halfway from key 0 to key 6, and the previous
// key repeats key 0, so x = (-0 + 9*0 + 9*1 - 3) / 16 = 0.375.
INSTANTIATE_TEST_SUITE_P(
    Keys, Vec3Sampling,
    testing::Values(
        SampleCase{"OnAKey", 6.0f, {0, 6, 12, 18}, {1, 2, 3}},
        SampleCase{"HalfwayInTheMiddle", 9.0f, {0, 6, 12, 18}, {2, 1.4375f, 1.4375f}},
        SampleCase{"HalfwayAfterTheFirstKey", 3.0f, {0, 0, 6, 12}, {0.375f, 1.0625f, 1.6875f}},
        SampleCase{"HalfwayBeforeTheLastKey", 15.0f, {6, 12, 18, 18}, {3.625f, 2.4375f, 1.8125f}},
        SampleCase{"OnTheLastKey", 18.0f, {12, 18, 18, 18}, {4, 4, 4}},
        SampleCase{"AfterTheLastKey", 40.5f, {12, 18, 18, 18}, {4, 4, 4}},
        SampleCase{"BeforeKeyTimeZero", -3.0f, {0, 0, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

// The first key is at 10, not 0: every time up to 10 stays on that key and is never blended
// towards key 20.
TEST(AnimChannel, BeforeTheFirstKeyGivesItsValue) {
    AnimChannel channel(ValueType::Vec3);
    Key(channel, 10, {5, 6, 7});
    Key(channel, 20, {9, 9, 9});
    for (float k : {0.0f, 4.5f, 9.99f, 10.0f}) {
        ASSERT_TRUE(channel.Sample(k)) << k;
        EXPECT_EQ(channel.CurrentKey(), 10) << k;
        EXPECT_FLOAT_EQ(channel.Value()[0], 5.0f) << k;
        EXPECT_FLOAT_EQ(channel.Value()[2], 7.0f) << k;
    }
    ASSERT_TRUE(channel.Sample(15.0f));
    EXPECT_EQ(channel.NextKey(), 20);
}

// With a single key every window is that key four times, so even negative and far times give its
// value.
TEST(AnimChannel, OneKeyGivesItsValueEverywhere) {
    AnimChannel channel(ValueType::Vec2);
    Key(channel, 7, {2.5f, -1.0f});
    for (float k : {0.0f, 3.0f, 7.0f, 7.5f, 1000.0f, -2.0f}) {
        ASSERT_TRUE(channel.Sample(k)) << k;
        EXPECT_FLOAT_EQ(channel.Value()[0], 2.5f) << k;
        EXPECT_FLOAT_EQ(channel.Value()[1], -1.0f) << k;
    }
}

TEST(AnimChannel, LinearBlends) {
    AnimChannel colour(ValueType::Vec4);
    Key(colour, 0, {0, 0, 0, 0});
    Key(colour, 10, {1, 0.5f, 0, 1});
    // Under a spline the key at 20 would bend the curve between 0 and 10; a straight-line blend
    // ignores it.
    Key(colour, 20, {9, 9, 9, 9});  // a spline would feel this one
    // s = 2.5 / 10 = 0.25, so each component is a quarter of key 10's value.
    ASSERT_TRUE(colour.Sample(2.5f));
    EXPECT_EQ(colour.Value(), (Vec{0.25f, 0.125f, 0, 0.25f}));

    AnimChannel pair(ValueType::Vec2);
    Key(pair, 0, {0, 10});
    Key(pair, 4, {2, 20});
    // Blend::Linear overrides the Vec2 spline default: s = 1 / 4, so x = 0.25 * 2 = 0.5 and y = 10
    // + 0.25 * 10 = 12.5.
    ASSERT_TRUE(pair.Sample(1.0f, Blend::Linear));
    EXPECT_FLOAT_EQ(pair.Value()[0], 0.5f);
    EXPECT_FLOAT_EQ(pair.Value()[1], 12.5f);
    // The spline at s = 0.25 with the ends repeated: weights 0.796875 and 0.203125.
    ASSERT_TRUE(pair.Sample(1.0f));
    EXPECT_FLOAT_EQ(pair.Value()[0], 0.40625f);
    EXPECT_FLOAT_EQ(pair.Value()[1], 12.03125f);
}

TEST(AnimChannel, StepChannelGivesTheCurrentRecord) {
    AnimChannel channel(ValueType::Step);
    // A 12-byte record: two 32-bit header words taken from SetKey's last two arguments, then the
    // 4-byte payload at offset 8.
    EXPECT_EQ(channel.RecordSize(), 12u);
    uint8_t payload[4];
    platform::PutU32(payload, 5);
    channel.SetKey(0, payload, 0, 0);
    platform::PutU32(payload, 7);
    channel.SetKey(10, payload, 2, 3);
    struct Case {
        float k;
        uint32_t payload;
    };
    // Step keys are never blended: 9.9 still gives key 0's payload, and everything from 10 on
    // gives key 10's.
    for (const Case& c : {Case{9.9f, 5}, Case{10.0f, 7}, Case{100.0f, 7}, Case{0.5f, 5}}) {
        ASSERT_TRUE(channel.Sample(c.k)) << c.k;
        const uint8_t* record = channel.CurrentRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(platform::GetU32(record + 8), c.payload) << c.k;
    }
    ASSERT_TRUE(channel.Sample(10.0f));
    EXPECT_EQ(platform::GetU32(channel.CurrentRecord()), 2u);
    EXPECT_EQ(platform::GetU32(channel.CurrentRecord() + 4), 3u);
    // The record is looked up again when the track changed since the search.
    channel.Track()->Remove(10);
    EXPECT_EQ(channel.CurrentRecord(), nullptr);
}

// A never-sampled Vec4 channel reads (1, 1, 1, 1), and with no track Sample fails.
TEST(AnimChannel, WithoutKeysThereIsNoValue) {
    AnimChannel colour(ValueType::Vec4);
    EXPECT_FALSE(colour.Sample(3.0f));
    EXPECT_EQ(colour.Value(), (Vec{1, 1, 1, 1}));
    EXPECT_EQ(colour.CurrentRecord(), nullptr);

    Key(colour, 2, {0.5f, 0.5f, 0.5f, 0.5f});
    ASSERT_TRUE(colour.Sample(3.0f));
    colour.Track()->Remove(2);
    EXPECT_FALSE(colour.Sample(3.0f));
    EXPECT_EQ(colour.Value(), (Vec{0.5f, 0.5f, 0.5f, 0.5f}));  // kept from before
    // -1 marks that there is no window after a failed sample.
    EXPECT_EQ(colour.CurrentKey(), -1);
}

TEST(AnimChannel, TimeThatIsNotANumberSamplesNothing) {
    AnimChannel channel(ValueType::Vec2);
    Key(channel, 0, {1, 2});
    ASSERT_TRUE(channel.Sample(0.0f));
    // NaN fails and leaves the last value; infinity counts as a time past the last key and
    // succeeds.
    EXPECT_FALSE(channel.Sample(std::nanf("")));
    EXPECT_EQ(channel.Value(), (Vec{1, 2, 0, 0}));
    ASSERT_TRUE(channel.Sample(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(channel.Value(), (Vec{1, 2, 0, 0}));
}

// Last key frame 5 hides the key at 10: the window's next key repeats key 0, so the value stays at
// 1.
TEST(AnimChannel, KeysPastTheLastKeyFrameAreNotBlendedTowards) {
    AnimChannel channel(ValueType::Vec2);
    Key(channel, 0, {1, 1});
    Key(channel, 10, {5, 5});
    channel.SetLastKeyFrame(5);
    ASSERT_TRUE(channel.Sample(3.0f));
    EXPECT_EQ(channel.NextKey(), 0);
    EXPECT_FLOAT_EQ(channel.Value()[0], 1.0f);
    // With nothing at or below the time and nothing up to the last key frame
    // there is no value.
    AnimChannel late(ValueType::Vec2);
    Key(late, 10, {5, 5});
    late.SetLastKeyFrame(4);
    // The only key lies beyond the last key frame and above the time, so there is nothing to
    // sample.
    EXPECT_FALSE(late.Sample(2.0f));
}

TEST(AnimChannel, EditsOnTheTrackAreNoticedByTheNextSample) {
    AnimChannel channel(ValueType::Vec3);
    FillVec3(channel);
    ASSERT_TRUE(channel.Sample(9.0f));
    EXPECT_EQ(channel.NextKey(), 12);
    // With these arguments only the key at 12 goes; the key at 18 stays and becomes the next key.
    channel.Track()->RemoveRange(12, -1);
    ASSERT_TRUE(channel.Sample(9.5f));
    EXPECT_EQ(channel.NextKey(), 18);
    // Closing the removed range 0..5 shifts every later key down by 6 frames.
    channel.Track()->RemoveRangeAndClose(0, 5);
    ASSERT_TRUE(channel.Sample(9.5f));
    EXPECT_EQ(channel.CurrentKey(), 0);  // the key at 6 moved to 0, 18 to 12
    EXPECT_EQ(channel.NextKey(), 12);
}

// The window cache must give what a fresh search gives, whatever the path of
// the time: slow steps, jumps, before the first key and past the last.
TEST(AnimChannel, CachedWindowAgreesWithAFreshSearch) {
    // The fixed seed keeps the run repeatable; keys fall at frames 3 to 199 with gaps of 1 to 9.
    std::mt19937 random(11);
    AnimChannel channel(ValueType::Vec3);
    for (int32_t frame = 3; frame < 200; frame += 1 + static_cast<int32_t>(random() % 9)) {
        std::uniform_real_distribution<float> v(-10, 10);
        Key(channel, frame, {v(random), v(random), v(random)});
    }
    std::uniform_real_distribution<float> jump(-20.0f, 230.0f);
    std::uniform_real_distribution<float> creep(0.0f, 0.4f);
    float k = -5.0f;
    for (int step = 0; step < 5000; ++step) {
        // Every 50th step jumps anywhere in -20..230; the other steps creep 0 to 0.4 frames,
        // forwards in even blocks of 500 steps and backwards in odd ones.
        k = (step % 50 == 0) ? jump(random) : k + creep(random) * ((step / 500) % 2 ? -1 : 1);
        // A channel loaded from Save has no cached window, so its search serves as the reference
        // for the cached one.
        AnimChannel fresh(ValueType::Vec3);
        fresh.Load(channel.Save());
        bool cached = channel.Sample(k);
        ASSERT_EQ(cached, fresh.Sample(k)) << "k " << k;
        ASSERT_EQ(channel.CurrentKey(), fresh.CurrentKey()) << "k " << k;
        ASSERT_EQ(channel.Value(), fresh.Value()) << "k " << k;
    }
}

TEST(AnimChannel, KeyFrameOfATime) {
    struct Case {
        float seconds;
        float keysPerSecond;
        int32_t frame;
    };
    for (const Case& c :
         {Case{1.0f, 6.0f, 6}, Case{1.49f, 6.0f, 8}, Case{0.16f, 6.0f, 0}, Case{2.5f, 30.0f, 75},
          Case{-0.5f, 6.0f, -3}, Case{1e30f, 6.0f, 2147483647}, Case{std::nanf(""), 6.0f, 0}}) {
        // The fraction is dropped: 1.49 s at 6 keys a second is 8.94, frame 8. 1e30 saturates at
        // the largest int32, and NaN gives 0.
        EXPECT_EQ(anim::KeyFrameAt(c.seconds, c.keysPerSecond), c.frame) << c.seconds;
    }
}

// Logs each KeyAdded call with its channel and frame, in order.
class Recorder : public anim::KeyObserver {
public:
    void KeyAdded(const AnimChannel& channel, int32_t frame) override {
        calls.emplace_back(&channel, frame);
    }
    std::vector<std::pair<const AnimChannel*, int32_t>> calls;
};

TEST(AnimChannel, SetKeyWritesTheHeaderAndTellsTheObserver) {
    Recorder recorder;
    // The observer is process-wide, so the previous one is put back at the end of the test.
    anim::KeyObserver* previous = anim::SetKeyObserver(&recorder);
    AnimChannel channel(ValueType::Vec3);
    // A channel has no track until its first key.
    EXPECT_EQ(channel.Track(), nullptr);

    uint8_t payload[12];
    platform::PutF32(payload, 1.5f);
    platform::PutF32(payload + 4, 2.5f);
    platform::PutF32(payload + 8, 3.5f);
    // Header words 3 and 4 land at offsets 0 and 4 and the payload from offset 8, so the third
    // float sits at 16.
    channel.SetKey(10, payload, 3, 4);
    const uint8_t* record = channel.Track()->Find(10);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(platform::GetU32(record), 3u);
    EXPECT_EQ(platform::GetU32(record + 4), 4u);
    EXPECT_EQ(platform::GetF32(record + 16), 3.5f);

    // Code 111 takes the whole record from the data, then its own header.
    uint8_t whole[20];
    platform::PutU32(whole, 77);
    platform::PutU32(whole + 4, 88);
    std::memcpy(whole + 8, payload, 12);
    // The header written after the copy overwrites the 77 and 88 from the data with 111 and the
    // given 42.
    channel.SetKey(4, whole, AnimChannel::kCodeWholeRecord, 42);
    record = channel.Track()->Find(4);
    EXPECT_EQ(platform::GetU32(record), 111u);
    EXPECT_EQ(platform::GetU32(record + 4), 42u);
    EXPECT_EQ(platform::GetF32(record + 8), 1.5f);

    // Frame -1 adds no key and sends no notification, so the recorder sees only frames 10 and 4.
    channel.SetKey(-1, payload);  // not a key frame
    EXPECT_EQ(channel.Track()->KeyCount(), 2);
    EXPECT_EQ(channel.LastKeyFrame(), 10);  // raised by 10, kept by 4
    EXPECT_EQ(recorder.calls,
              (std::vector<std::pair<const AnimChannel*, int32_t>>{{&channel, 10}, {&channel, 4}}));
    anim::SetKeyObserver(previous);
}

TEST(AnimChannel, SavesLastKeyFrameAndTrack) {
    AnimChannel empty(ValueType::Vec2);
    // Even with no track, Save writes the 4-byte last key frame under key 0 and leaves out chunk
    // 10.
    store::KeyedChunkStore saved = empty.Save();
    EXPECT_EQ(saved.GetSpan(0).size(), 4u);
    EXPECT_FALSE(saved.Has(10));

    AnimChannel channel(ValueType::Vec3);
    FillVec3(channel);
    saved = channel.Save();
    ASSERT_EQ(saved.GetSpan(0).size(), 4u);
    EXPECT_EQ(platform::GetU32(saved.GetSpan(0).data()), 18u);
    EXPECT_EQ(std::vector<uint8_t>(saved.GetSpan(10).begin(), saved.GetSpan(10).end()),
              channel.Track()->SerializeToVector());
    // 4 bytes plus 24 for each of the four keys: 100 bytes.
    EXPECT_EQ(saved.GetSpan(10).size(), 4u + 4u * 24u);

    AnimChannel loaded(ValueType::Vec3);
    ASSERT_TRUE(loaded.Load(saved));
    EXPECT_EQ(loaded.LastKeyFrame(), 18);
    ASSERT_TRUE(loaded.Sample(9.0f));
    EXPECT_FLOAT_EQ(loaded.Value()[0], 2.0f);
}

TEST(AnimChannel, LoadReplacesOrDropsTheTrackAndResetsTheWindow) {
    AnimChannel channel(ValueType::Vec3);
    FillVec3(channel);
    ASSERT_TRUE(channel.Sample(9.0f));
    EXPECT_EQ(channel.LastSampledTime(), 9.0f);

    store::KeyedChunkStore noTrack;
    uint8_t lastFrame[4];
    platform::PutU32(lastFrame, 3);
    noTrack.Set(0, lastFrame, 4);
    // A store without chunk 10 drops the track, and Load resets the last sampled time to -1.
    ASSERT_TRUE(channel.Load(noTrack));
    EXPECT_EQ(channel.Track(), nullptr);
    EXPECT_EQ(channel.LastKeyFrame(), 3);
    EXPECT_EQ(channel.LastSampledTime(), -1.0f);
    EXPECT_FALSE(channel.Sample(9.0f));

    // A bad track image leaves an empty track; a last key frame of the wrong
    // size is ignored.
    store::KeyedChunkStore bad;
    // A 3-byte last key frame is not read, so the 18 that FillVec3 just raised it to remains.
    bad.Set(0, lastFrame, 3);
    uint8_t image[] = {2, 0, 0, 0, 1, 0, 0, 0};
    bad.Set(10, image, sizeof image);
    // Refilling first gives the channel a track, so the test can see that the bad image empties it
    // rather than dropping it.
    FillVec3(channel);
    EXPECT_FALSE(channel.Load(bad));
    ASSERT_NE(channel.Track(), nullptr);
    EXPECT_EQ(channel.Track()->KeyCount(), 0);
    EXPECT_EQ(channel.LastKeyFrame(), 18);
    EXPECT_FALSE(channel.Sample(9.0f));
}

}  // namespace
