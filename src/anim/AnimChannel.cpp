/*
 * Holds one animated value as keyed records in a KeyTrack and samples it at a key time. SetKey
 * builds each record (an 8-byte code/value header plus the payload), creates the track on the
 * first key, raises the last key frame, marks the channel dirty and tells the process-wide
 * observer. Sample asks NeedsSearch whether the cached four-key window (previous, current, next,
 * after-next) still holds k. If not, Search scans the track again, and Interpolate then blends
 * current and next into m_value. Load replaces the last key frame and the track from a keyed store
 * written by Save, then resets the window so the next Sample searches.
 */
#include "anim/AnimChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gfx/math/Vector.h"
#include "platform/ByteIo.h"

namespace anim {

namespace {

// Not owned. SetKeyObserver swaps it, and SetKey calls it after each stored key.
KeyObserver* g_keyObserver = nullptr;

// Float types get the header plus 4 bytes per float (Vec3: 8 + 12 = 20). Step channels keep the
// caller's size unchecked.
uint32_t RecordSizeFor(ValueType type, uint32_t stepRecordSize) {
    switch (type) {
        case ValueType::Vec3:
            return AnimChannel::kHeaderBytes + 3 * 4;
        case ValueType::Vec2:
            return AnimChannel::kHeaderBytes + 2 * 4;
        case ValueType::Vec4:
            return AnimChannel::kHeaderBytes + 4 * 4;
        case ValueType::Step:
            break;
    }
    return stepRecordSize;
}

// truncate(k), kept inside the 32-bit range.
int32_t KeyFrameOf(float k) {
    // The range checks come before the cast because a float outside int32 cannot be converted.
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(k)) {
        return 0;
    }
    // As a float 2147483647 rounds up to 2^31, so this catches every value the cast could not
    // hold.
    if (k >= 2147483647.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (k <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(k);
}

}  // namespace

// For example, 1.5 s at 30 keys per second gives frame 45.
int32_t KeyFrameAt(float seconds, float keysPerSecond) {
    return KeyFrameOf(seconds * keysPerSecond);
}

KeyObserver* SetKeyObserver(KeyObserver* observer) {
    KeyObserver* previous = g_keyObserver;
    g_keyObserver = observer;
    return previous;
}

AnimChannel::AnimChannel(ValueType type, uint32_t stepRecordSize)
    : m_type(type), m_recordSize(RecordSizeFor(type, stepRecordSize)) {
    // Vec4 reads (1, 1, 1, 1) until a sample first succeeds.
    if (m_type == ValueType::Vec4) {
        m_value = {1.0f, 1.0f, 1.0f, 1.0f};
    }
}

uint32_t AnimChannel::ValueCount() const {
    switch (m_type) {
        case ValueType::Vec3:
            return 3;
        case ValueType::Vec2:
            return 2;
        case ValueType::Vec4:
            return 4;
        case ValueType::Step:
            break;
    }
    return 0;
}

void AnimChannel::SetKey(int32_t frame, const void* data, int32_t code, int32_t value) {
    // Negative frames are dropped without a key, an observer call or any state change.
    if (frame < 0) {
        return;
    }
    if (!m_track) {
        m_track = std::make_unique<KeyTrack>(m_recordSize);
    }
    // Built with room for the header even when a step record is shorter than it.
    std::vector<uint8_t> record(std::max(m_recordSize, kHeaderBytes), 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The whole record comes from data, but its first 8 bytes are then overwritten by the header
    // below. For other codes, a Step record of 8 bytes or fewer has no payload to copy.
    if (code == kCodeWholeRecord) {
        if (bytes != nullptr) {
            std::memcpy(record.data(), bytes, m_recordSize);
        }
    } else if (bytes != nullptr && m_recordSize > kHeaderBytes) {
        std::memcpy(record.data() + kHeaderBytes, bytes, m_recordSize - kHeaderBytes);
    }
    // The header is written last, so (code, value) always wins over header bytes copied in.
    platform::PutU32(record.data(), static_cast<uint32_t>(code));
    platform::PutU32(record.data() + 4, static_cast<uint32_t>(value));
    m_track->Set(frame, record.data());
    // SetKey only ever raises the last key frame; SetLastKeyFrame and Load can lower it.
    m_lastKeyFrame = std::max(m_lastKeyFrame, frame);
    m_dirty = true;
    if (g_keyObserver != nullptr) {
        g_keyObserver->KeyAdded(*this, frame);
    }
}

// values must hold ValueCount() floats. Unused payload bytes stay zero.
void AnimChannel::SetValueKey(int32_t frame, const float* values) {
    uint8_t payload[16] = {};
    for (uint32_t i = 0; i < ValueCount(); ++i) {
        platform::PutF32(payload + 4 * i, values[i]);
    }
    SetKey(frame, payload);
}

void AnimChannel::Invalidate() {
    m_lastSampled = -1.0f;
    m_dirty = true;
}

void AnimChannel::ResetWindow() {
    m_window = {};
    m_lastSampled = -1.0f;
    m_atEnd = false;
    m_beforeFirst = false;
    m_firstKeyFrame = -1;
    m_dirty = true;
}

// Sample only calls this with a track, so m_track is never null here. A generation change catches
// edits made directly on the track.
bool AnimChannel::NeedsSearch(float k) const {
    if (m_dirty || m_track->Generation() != m_searchedGeneration) {
        return true;
    }
    if (m_beforeFirst) {
        // Before the first key the window is that key alone.
        return k > static_cast<float>(m_firstKeyFrame);
    }
    // At or past the last key frame only one search is made, which sets m_atEnd; later samples
    // there reuse its window.
    if (k >= static_cast<float>(m_lastKeyFrame)) {
        return !m_atEnd;
    }
    // Example: with current 10 and next 20, k = 15 reuses the window, while k = 25 or k = 5
    // searches again.
    return m_window[1].frame < 0 || k < static_cast<float>(m_window[1].frame) ||
           k > static_cast<float>(m_window[2].frame);
}

// The value is read from the payload floats; Step channels leave it all zeros.
AnimChannel::WindowKey AnimChannel::MakeKey(int32_t slot) const {
    WindowKey key;
    key.slot = slot;
    key.frame = m_track->Frame(slot);
    const uint8_t* record = m_track->Record(slot);
    for (uint32_t i = 0; i < ValueCount(); ++i) {
        key.value[i] = platform::GetF32(record + kHeaderBytes + 4 * i);
    }
    return key;
}

// This is a linear scan over every slot, and slots with a negative frame are empty.
void AnimChannel::Search(int32_t i) {
    const KeyTrack& track = *m_track;
    const int32_t slots = track.SlotCount();
    // The largest key at or below i, and the smallest above it. Equal frames:
    // the first slot in slot order.
    int32_t current = -1;
    int32_t above = -1;
    for (int32_t s = 0; s < slots; ++s) {
        int32_t f = track.Frame(s);
        if (f < 0) {
            continue;
        }
        if (f <= i) {
            if (current < 0 || f > track.Frame(current)) {
                current = s;
            }
        } else if (above < 0 || f < track.Frame(above)) {
            above = s;
        }
    }
    m_window = {};
    m_beforeFirst = false;
    if (current < 0) {
        // Before the first key: its value, as long as it is not past the last
        // key frame.
        if (above >= 0 && m_lastKeyFrame >= i && track.Frame(above) <= m_lastKeyFrame) {
            WindowKey first = MakeKey(above);
            m_window = {first, first, first, first};
            m_beforeFirst = true;
            m_firstKeyFrame = first.frame;
        }
        return;
    }
    // A second scan finds the largest frame below current and the two smallest distinct frames
    // above it, skipping duplicates of the current frame.
    const int32_t currentFrame = track.Frame(current);
    int32_t previous = -1;
    int32_t first = -1;   // smallest frame above current
    int32_t second = -1;  // smallest frame above that
    for (int32_t s = 0; s < slots; ++s) {
        int32_t f = track.Frame(s);
        if (f < 0 || f == currentFrame) {
            continue;
        }
        if (f < currentFrame) {
            if (previous < 0 || f > track.Frame(previous)) {
                previous = s;
            }
        } else if (first < 0 || f < track.Frame(first)) {
            second = first;
            first = s;
        } else if (f > track.Frame(first) && (second < 0 || f < track.Frame(second))) {
            second = s;
        }
    }
    int32_t next = current;
    int32_t afterNext = first >= 0 ? first : current;
    // A next key past the last key frame is not blended toward. Example: keys 0, 10, 20 with last
    // key frame 10 and i = 12 give next = 10 and after-next = 20.
    if (first >= 0 && track.Frame(first) <= m_lastKeyFrame) {
        next = first;
        afterNext = second >= 0 ? second : first;
    }
    // With no earlier key, current stands in as previous.
    m_window = {MakeKey(previous >= 0 ? previous : current), MakeKey(current), MakeKey(next),
                MakeKey(afterNext)};
}

void AnimChannel::Interpolate(float k, Blend blend) {
    const WindowKey& current = m_window[1];
    const WindowKey& next = m_window[2];
    const uint32_t count = ValueCount();
    if (count == 0) {
        return;
    }
    // Equal frames (held at the end, or a single key) copy current, which also avoids dividing by
    // zero.
    if (current.frame == next.frame) {
        std::copy_n(current.value.begin(), count, m_value.begin());
        return;
    }
    // Example: current 10, next 20, k = 15 gives s = 1 - 5 / 10 = 0.5.
    float s = 1.0f -
              (static_cast<float>(next.frame) - k) / static_cast<float>(next.frame - current.frame);
    // The window always holds k; the bounds only guard the spline's ends.
    s = std::clamp(s, 0.0f, 1.0f);
    // Catmull-Rom uses previous and after-next as outer control points. Vec4, and Linear blending,
    // use straight lerp.
    bool spline = blend == Blend::Natural && m_type != ValueType::Vec4;
    if (spline && count == 3) {
        auto vec = [](const WindowKey& key) {
            return gfx::Vec3(key.value[0], key.value[1], key.value[2]);
        };
        gfx::Vec3 v =
            gfx::CatmullRom(vec(m_window[0]), vec(current), vec(next), vec(m_window[3]), s);
        m_value[0] = v.x;
        m_value[1] = v.y;
        m_value[2] = v.z;
    } else if (spline) {
        auto vec = [](const WindowKey& key) { return gfx::Vec2(key.value[0], key.value[1]); };
        gfx::Vec2 v =
            gfx::CatmullRom(vec(m_window[0]), vec(current), vec(next), vec(m_window[3]), s);
        m_value[0] = v.x;
        m_value[1] = v.y;
    } else {
        for (uint32_t c = 0; c < count; ++c) {
            m_value[c] = current.value[c] + s * (next.value[c] - current.value[c]);
        }
    }
}

bool AnimChannel::Sample(float k, Blend blend) {
    // A NaN time changes nothing and returns false.
    if (!m_track || std::isnan(k)) {
        return false;
    }
    if (NeedsSearch(k)) {
        // m_atEnd is taken from the float time before truncation, matching the test in
        // NeedsSearch.
        m_atEnd = k >= static_cast<float>(m_lastKeyFrame);
        // The window is searched at the truncated frame, so k = 14.7 looks at frame 14.
        Search(KeyFrameOf(k));
        m_searchedGeneration = m_track->Generation();
        m_dirty = false;
    }
    m_lastSampled = k;
    // Without a current key, m_value keeps its previous contents.
    if (m_window[1].frame < 0) {
        return false;
    }
    Interpolate(k, blend);
    return true;
}

const uint8_t* AnimChannel::CurrentRecord() const {
    if (!m_track || m_window[1].frame < 0) {
        return nullptr;
    }
    // If the track changed since the search the slot may be stale, so the record is looked up
    // again by frame.
    if (m_track->Generation() == m_searchedGeneration) {
        return m_track->Record(m_window[1].slot);
    }
    return m_track->Find(m_window[1].frame);
}

store::KeyedChunkStore AnimChannel::Save() const {
    store::KeyedChunkStore saved;
    uint8_t lastFrame[4];
    // The frame is stored as raw 32-bit bits; Load casts it back, which keeps negative values.
    platform::PutU32(lastFrame, static_cast<uint32_t>(m_lastKeyFrame));
    saved.Set(kStoreKeyLastFrame, lastFrame, 4);
    if (m_track) {
        saved.Set(kStoreKeyTrack, m_track->SerializeToVector());
    }
    return saved;
}

bool AnimChannel::Load(const store::KeyedChunkStore& saved) {
    bool ok = true;
    uint32_t size = 0;
    const uint8_t* lastFrame = saved.Get(kStoreKeyLastFrame, &size);
    // A key 0 of any size other than 4 is ignored, and the current last key frame stays.
    if (lastFrame != nullptr && size == 4) {
        m_lastKeyFrame = static_cast<int32_t>(platform::GetU32(lastFrame));
    }
    const uint8_t* image = saved.Get(kStoreKeyTrack, &size);
    if (image != nullptr) {
        // An existing track is reused with its record size; if its image fails to load, Load
        // returns false.
        if (!m_track) {
            m_track = std::make_unique<KeyTrack>(m_recordSize);
        }
        ok = m_track->Load(image, size);
    } else {
        m_track.reset();
    }
    // The window is reset so the next Sample searches the loaded keys.
    ResetWindow();
    return ok;
}

}  // namespace anim
