#pragma once
// One animated value: a key track (created on the first key) and the sampling
// of it at a key time, keys being frames of time x the scene's keys per second.
//
// Key record (all value types, little-endian):
//   0  4                 code (signed); keys written by value setters have 0
//   4  4                 value (signed)
//   8  recordSize - 8    payload: for the float types the floats of the value
//
// Saved form: a plain KeyedChunkStore with key 0 = the last key frame ever
// written (4 bytes) and key 10 = the track image (absent without a track).

#include <array>
#include <cstdint>
#include <memory>

#include "anim/KeyTrack.h"
#include "store/KeyedChunkStore.h"

namespace anim {

class AnimChannel;

// Told about every key written through AnimChannel::SetKey (the editor's
// timeline installs one); by default nobody listens.
class KeyObserver {
public:
    virtual ~KeyObserver() = default;
    virtual void KeyAdded(const AnimChannel& channel, int32_t frame) = 0;
};

// Installs the process-wide observer (null for none) and returns the previous one.
// Not owned.
KeyObserver* SetKeyObserver(KeyObserver* observer);

// Stored values: they decide record size and sampling.
enum class ValueType : int32_t {
    Step = 1,  // any record size (default 12); the current key's record, no blending
    Vec3 = 2,  // 3 floats, 20-byte records, Catmull-Rom
    Vec2 = 3,  // 2 floats, 16-byte records, Catmull-Rom or linear
    Vec4 = 4,  // 4 floats, 24-byte records, linear; (1, 1, 1, 1) before any sample
};

enum class Blend {
    Natural,  // Catmull-Rom for Vec3 and Vec2, linear for Vec4
    Linear,   // linear for every float type
};

// The key frame of a time: truncate(seconds x keys per second), limited to
// the 32-bit range (a time that is not a number gives frame 0).
int32_t KeyFrameAt(float seconds, float keysPerSecond);

class AnimChannel {
public:
    static constexpr uint32_t kHeaderBytes = 8;
    static constexpr uint32_t kDefaultStepRecordSize = 12;
    // SetKey code that takes the whole record, header included, from the data.
    static constexpr int32_t kCodeWholeRecord = 111;
    static constexpr int32_t kStoreKeyLastFrame = 0;
    static constexpr int32_t kStoreKeyTrack = 10;

    // stepRecordSize is used by Step channels only; the float types have fixed sizes.
    explicit AnimChannel(ValueType type, uint32_t stepRecordSize = kDefaultStepRecordSize);
    AnimChannel(const AnimChannel&) = delete;
    AnimChannel& operator=(const AnimChannel&) = delete;

    ValueType Type() const { return m_type; }
    uint32_t RecordSize() const { return m_recordSize; }
    // Floats in the value: 0 for Step channels.
    uint32_t ValueCount() const;

    // Writes a key at frame (frames below 0 are refused). With code 111 data
    // holds a whole record (RecordSize() bytes) whose header then becomes
    // (111, value); with any other code the header is (code, value) and data
    // holds the RecordSize() - 8 payload bytes. Null data writes zeros.
    // Raises the last key frame, forces a new window search and tells the
    // observer.
    void SetKey(int32_t frame, const void* data, int32_t code = 0, int32_t value = 0);
    // A float key: ValueCount() floats, header (0, 0).
    void SetValueKey(int32_t frame, const float* values);

    // Samples at key time k. Returns true when the channel has a current key;
    // then Value() (float types) and CurrentRecord() hold the sample. Without
    // a key Value() keeps what it had. The keys around k are searched again
    // only when k leaves the current..next window below the last key frame,
    // first reaches the last key frame, or passes the first key from before
    // it, or when a key was written or the track edited; otherwise the sample
    // costs a comparison and the blend.
    bool Sample(float k, Blend blend = Blend::Natural);
    const std::array<float, 4>& Value() const { return m_value; }
    // The current key's record (the sample of a Step channel), or null.
    const uint8_t* CurrentRecord() const;

    // The window of the last search: previous, current, next and after-next
    // key frames (-1 when not found).
    int32_t PreviousKey() const { return m_window[0].frame; }
    int32_t CurrentKey() const { return m_window[1].frame; }
    int32_t NextKey() const { return m_window[2].frame; }
    int32_t AfterNextKey() const { return m_window[3].frame; }

    int32_t LastKeyFrame() const { return m_lastKeyFrame; }
    void SetLastKeyFrame(int32_t frame) {
        m_lastKeyFrame = frame;
        m_dirty = true;
    }
    float LastSampledTime() const { return m_lastSampled; }

    // Null until the first key. Edits made on the track directly are noticed
    // by the next Sample.
    KeyTrack* Track() { return m_track.get(); }
    const KeyTrack* Track() const { return m_track.get(); }

    // The channel that range edits also apply to (direction with up). Not owned.
    AnimChannel* Linked() const { return m_linked; }
    void SetLinked(AnimChannel* linked) { m_linked = linked; }

    // Makes the next Sample read the keys again (after a value was set by hand).
    void Invalidate();

    store::KeyedChunkStore Save() const;
    // Key 0 (exactly 4 bytes) replaces the last key frame; key 10 replaces the
    // track, creating it, and its absence drops the track. The window is reset.
    // Returns false when the track image was bad; the track is then empty.
    bool Load(const store::KeyedChunkStore& store);

private:
    struct WindowKey {
        int32_t frame = -1;
        int32_t slot = -1;
        std::array<float, 4> value{};
    };

    void ResetWindow();
    bool NeedsSearch(float k) const;
    void Search(int32_t i);
    void Interpolate(float k, Blend blend);
    WindowKey MakeKey(int32_t slot) const;

    ValueType m_type;
    uint32_t m_recordSize;
    std::unique_ptr<KeyTrack> m_track;
    AnimChannel* m_linked = nullptr;
    int32_t m_lastKeyFrame = 0;

    // Sampling window: previous, current, next, after-next.
    std::array<WindowKey, 4> m_window;
    bool m_dirty = true;
    bool m_atEnd = false;
    bool m_beforeFirst = false;
    int32_t m_firstKeyFrame = -1;
    float m_lastSampled = -1.0f;
    uint64_t m_searchedGeneration = 0;
    std::array<float, 4> m_value{};
};

}  // namespace anim
