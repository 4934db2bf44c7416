/*
 * Stores keys as a vector of slots, each holding a frame number and an owned record buffer. Free
 * slots are reused before the vector grows, and each edit bumps a generation counter. Range edits
 * are assembled from a few pieces: CopyKeys snapshots records, RemoveRange frees slots, shifts are
 * clamped by ClampFrame, and MoveRange is CopyRange followed by RemoveRangeAndClose on the source.
 * WriteImage fills either the track's own buffer or a returned vector, and Load rebuilds the slots
 * from an image after checking its size.
 */
#include "anim/KeyTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/ByteIo.h"

namespace anim {

namespace {

// Truncating before min keeps the double within int32 range, so the cast below is defined.
constexpr double kMaxFrame = std::numeric_limits<int32_t>::max();

// The end of a range: b, or a alone when b is negative or not a number.
float RangeEnd(float a, float b) {
    // A NaN b fails the comparison, so it falls back to a.
    return b >= 0.0f ? b : a;
}

bool InRange(int32_t frame, float a, float c) {
    float f = static_cast<float>(frame);
    return f >= a && f <= c;
}

// A frame moved by a computed amount, kept inside the frames a key can have.
int32_t ClampFrame(double frame) {
    // Negative and NaN results both become frame 0.
    if (!(frame >= 0.0)) {
        return 0;
    }
    return static_cast<int32_t>(std::min(std::trunc(frame), kMaxFrame));
}

}  // namespace

// Starts with one free slot, the same state Clear leaves.
KeyTrack::KeyTrack(uint32_t recordSize) : m_recordSize(recordSize), m_slots(1) {}

int32_t KeyTrack::FindSlot(int32_t frame) const {
    if (frame < 0) {
        return -1;
    }
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].frame == frame) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void KeyTrack::Free(Slot& slot) {
    slot.frame = kFreeFrame;
    slot.record.reset();
}

int32_t KeyTrack::Set(int32_t frame, const void* record) {
    if (frame < 0) {
        return -1;
    }
    // The generation is bumped even when an existing key is just overwritten with equal bytes.
    ++m_generation;
    auto fill = [&](Slot& slot) {
        if (!slot.record) {
            slot.record = std::make_unique<uint8_t[]>(m_recordSize);  // zeroed
        }
        if (record != nullptr) {
            std::memcpy(slot.record.get(), record, m_recordSize);
        } else {
            std::memset(slot.record.get(), 0, m_recordSize);
        }
    };
    int32_t index = FindSlot(frame);
    if (index < 0) {
        // The first free slot is reused before the vector grows, which is why slot order is not
        // frame order.
        auto free =
            std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.frame < 0; });
        if (free == m_slots.end()) {
            free = m_slots.insert(m_slots.end(), Slot{});
        }
        free->frame = frame;
        // A reused slot drops any old buffer, so fill allocates a fresh zeroed record for it.
        free->record.reset();
        index = static_cast<int32_t>(free - m_slots.begin());
    }
    fill(m_slots[static_cast<size_t>(index)]);
    return index;
}

const uint8_t* KeyTrack::Find(int32_t frame) const {
    int32_t index = FindSlot(frame);
    return index >= 0 ? m_slots[static_cast<size_t>(index)].record.get() : nullptr;
}

int32_t KeyTrack::Remove(int32_t frame) {
    if (frame < 0) {
        return 0;
    }
    int32_t removed = 0;
    // All slots with this frame are freed, including duplicates loaded from an image; the result
    // is still 1.
    for (Slot& slot : m_slots) {
        if (slot.frame == frame) {
            Free(slot);
            removed = 1;
        }
    }
    if (removed != 0) {
        ++m_generation;
    }
    return removed;
}

void KeyTrack::RemoveRange(float a, float b) {
    float c = RangeEnd(a, b);
    // The generation is bumped even when the range held no key.
    ++m_generation;
    for (Slot& slot : m_slots) {
        if (slot.frame >= 0 && InRange(slot.frame, a, c)) {
            Free(slot);
        }
    }
}

void KeyTrack::RemoveRangeAndClose(float a, float b) {
    float c = RangeEnd(a, b);
    if (!std::isfinite(a) || !std::isfinite(c) || c < a || c < 0.0f) {
        return;
    }
    // No key lies below frame 0, so a range reaching below it closes only the
    // frames it really held; otherwise later keys would be pushed below 0.
    float start = std::max(a, 0.0f);
    // Example: a = 3, b = 5 gives gap 3, so a key at 8 moves to 5. With a = 2.5 and c = 4, the
    // range holds frames 3 and 4, and the gap is trunc(2.5) = 2.
    double gap = std::trunc(static_cast<double>(c) - start + 1.0);
    RemoveRange(start, c);
    for (Slot& slot : m_slots) {
        if (slot.frame >= 0 && static_cast<float>(slot.frame) > c) {
            slot.frame = ClampFrame(static_cast<double>(slot.frame) - gap);
        }
    }
}

std::vector<KeyTrack::KeyCopy> KeyTrack::CopyKeys(float a, float c) const {
    std::vector<KeyCopy> keys;
    for (const Slot& slot : m_slots) {
        if (slot.frame >= 0 && InRange(slot.frame, a, c)) {
            keys.push_back({slot.frame, std::vector<uint8_t>(slot.record.get(),
                                                             slot.record.get() + m_recordSize)});
        }
    }
    return keys;
}

bool KeyTrack::CopyRange(float dest, float a, float b, const KeyTrack* source) {
    if (source == nullptr) {
        source = this;
    }
    float c = RangeEnd(a, b);
    if (!std::isfinite(dest) || !std::isfinite(a) || !std::isfinite(c) || c < a ||
        source->m_recordSize != m_recordSize) {
        return false;
    }
    // A destination strictly inside the range would be split by the room made for the copy.
    if (source == this && dest > a && dest < c) {
        return false;
    }
    // Example: a = 10, c = 12, dest = 20: length 3, keys at 20 or later move 3 frames on, and a
    // key at 11 lands at 21.
    float length = c - a + 1.0f;
    // The source keys are taken before room is made, so a copy from this track
    // gets the keys of the range wherever dest lies, including at its ends.
    std::vector<KeyCopy> keys = source->CopyKeys(a, c);
    ++m_generation;
    for (Slot& slot : m_slots) {
        // A key exactly at dest is moved as well, so the copied keys land before it.
        if (slot.frame >= 0 && static_cast<float>(slot.frame) >= dest) {
            slot.frame = ClampFrame(static_cast<double>(length) + slot.frame);
        }
    }
    for (const KeyCopy& key : keys) {
        double frame = static_cast<double>(dest) + key.frame - a;
        // Copied keys that would land below frame 0, possible with a negative dest, are dropped.
        if (frame >= 0.0) {
            Set(ClampFrame(frame), key.record.data());
        }
    }
    return true;
}

bool KeyTrack::MoveRange(float dest, float a, float b, KeyTrack* source) {
    if (source == nullptr) {
        source = this;
    }
    float c = RangeEnd(a, b);
    if (!CopyRange(dest, a, c, source)) {
        return false;
    }
    // Example: a = 10, c = 12, dest = 5: the room made at 5 moves the range to 13..15, the copy
    // lands at 5..7, and 13..15 is then removed with its gap of 3 closed.
    if (source == this && a > dest) {
        // The room made at dest moved the range itself later.
        float shift = std::trunc(c - a + 1.0f);
        a += shift;
        c += shift;
    }
    // For another source track the range has not moved, so it is removed where it was.
    source->RemoveRangeAndClose(a, c);
    return true;
}

int32_t KeyTrack::NextAfter(int32_t frame) const {
    int32_t best = -1;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        int32_t f = m_slots[i].frame;
        // When frames tie, the first slot in slot order is kept.
        if (f >= 0 && f > frame && (best < 0 || f < m_slots[static_cast<size_t>(best)].frame)) {
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

int32_t KeyTrack::PreviousBefore(int32_t frame) const {
    int32_t best = -1;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        int32_t f = m_slots[i].frame;
        if (f >= 0 && f < frame && (best < 0 || f > m_slots[static_cast<size_t>(best)].frame)) {
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

int32_t KeyTrack::KeyCount() const {
    return static_cast<int32_t>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.frame >= 0; }));
}

size_t KeyTrack::ImageSize() const {
    // Example: with 2 keys and 8-byte records, the image is 4 + 2 * 12 = 28 bytes.
    return 4 + static_cast<size_t>(KeyCount()) * (4 + static_cast<size_t>(m_recordSize));
}

void KeyTrack::WriteImage(uint8_t* out) const {
    size_t count = static_cast<size_t>(KeyCount());
    platform::PutU32(out, static_cast<uint32_t>(count));
    uint8_t* frames = out + 4;
    // Records start after all k frames, matching the image layout that Load reads.
    uint8_t* records = out + 4 + 4 * count;
    for (const Slot& slot : m_slots) {
        if (slot.frame < 0) {
            continue;
        }
        platform::PutU32(frames, static_cast<uint32_t>(slot.frame));
        frames += 4;
        if (m_recordSize > 0) {
            std::memcpy(records, slot.record.get(), m_recordSize);
            records += m_recordSize;
        }
    }
}

const uint8_t* KeyTrack::Serialize(uint32_t* size) {
    size_t length = ImageSize();
    // Each call replaces the buffer, so a pointer returned by an earlier call no longer points
    // into it.
    m_image = std::make_unique<uint8_t[]>(length);
    WriteImage(m_image.get());
    if (size != nullptr) {
        *size = static_cast<uint32_t>(length);
    }
    return m_image.get();
}

std::vector<uint8_t> KeyTrack::SerializeToVector() const {
    std::vector<uint8_t> image(ImageSize());
    WriteImage(image.data());
    return image;
}

bool KeyTrack::Load(const uint8_t* block, size_t size) {
    Clear();
    platform::ByteReader reader(block, size);
    int32_t count = reader.I32();
    uint64_t perKey = 4 + static_cast<uint64_t>(m_recordSize);
    // The division check runs before the multiplication, so a huge count cannot overflow the size
    // test. Example: 8-byte records and count 2 need exactly 24 bytes after the count.
    if (!reader.Ok() || count < 0 || reader.Remaining() / perKey < static_cast<uint64_t>(count) ||
        reader.Remaining() != static_cast<uint64_t>(count) * perKey) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    // A count of 0 keeps the single free slot that Clear left.
    m_slots.clear();
    m_slots.resize(static_cast<size_t>(count));
    const uint8_t* frames = block + 4;
    const uint8_t* records = frames + 4 * static_cast<size_t>(count);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        int32_t frame = static_cast<int32_t>(platform::GetU32(frames + 4 * i));
        // A frame word of 2^31 or more reads as negative. Its record bytes are still skipped,
        // because record offsets use the slot index and not the number of keys loaded.
        if (frame < 0) {
            continue;  // stays a free slot
        }
        m_slots[i].frame = frame;
        m_slots[i].record = std::make_unique<uint8_t[]>(m_recordSize);
        if (m_recordSize > 0) {
            std::memcpy(m_slots[i].record.get(), records + i * m_recordSize, m_recordSize);
        }
    }
    return true;
}

void KeyTrack::Clear() {
    ++m_generation;
    // Drops the serialized buffer too, so any pointer Serialize returned is no longer valid.
    m_image.reset();
    m_slots.clear();
    m_slots.resize(1);
}

}  // namespace anim
