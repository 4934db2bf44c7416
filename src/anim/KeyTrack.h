#pragma once
// Fixed-size records filed under integer frame numbers: the storage of every
// animated value, of the scene's event track and of the project's scene
// sequence.
//
// Slots are not kept in frame order. A slot whose frame is negative is free
// (the free marker is -1); every used slot has a frame >= 0. Look-ups are
// linear scans in slot order, and where two slots hold the same frame (only
// an outside image can give that) the first in slot order answers.
//
// Image (little-endian), written by Serialize and read by Load:
//   0              4                  k, the number of used slots
//   4              4 * k              their frames, in slot order
//   4 + 4 * k      recordSize * k     their records, in the same order
//
// Record pointers handed out stay valid until that key is removed, the track
// is cleared or loaded, or the track is destroyed. Generation() changes on
// every edit, so a reader that caches slots can tell that it must look again.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace anim {

class KeyTrack {
public:
    static constexpr int32_t kFreeFrame = -1;

    explicit KeyTrack(uint32_t recordSize);
    KeyTrack(const KeyTrack&) = delete;
    KeyTrack& operator=(const KeyTrack&) = delete;

    uint32_t RecordSize() const { return m_recordSize; }

    // Files a copy of RecordSize() bytes under frame (a null record files
    // zeros); an existing key of that frame is overwritten. Returns the slot
    // index, or -1 for a negative frame, which cannot be a key.
    int32_t Set(int32_t frame, const void* record);
    // The record filed under exactly this frame, or null.
    const uint8_t* Find(int32_t frame) const;
    // 1 if a key was removed, 0 if there was none.
    int32_t Remove(int32_t frame);

    // Range edits. a and b are frame numbers; b < 0 (or not a number) means
    // frame a alone. Ranges run from a to b inclusive, compared as floats;
    // a range whose end lies before its start holds nothing.

    // Frees every key in the range.
    void RemoveRange(float a, float b);
    // Frees the range and moves every later key truncate(b - a + 1) frames
    // earlier, closing the gap.
    void RemoveRangeAndClose(float a, float b);
    // Inserts a copy of source's keys in the range at dest: keys of this track
    // at or after dest move truncate(length) frames later to make room, and a
    // key at frame f of the range lands at truncate(dest + f - a). source null
    // means this track. Nothing happens when the copy stays in this track and
    // dest lies strictly inside the range, or when the record sizes differ.
    // Returns false when nothing was done for one of those reasons.
    bool CopyRange(float dest, float a, float b, const KeyTrack* source = nullptr);
    // CopyRange, then the range is removed from the source with its gap
    // closed (in this track the range first follows the room made for it).
    bool MoveRange(float dest, float a, float b, KeyTrack* source = nullptr);

    // Slot of the key with the smallest frame above (largest below) frame, or -1.
    int32_t NextAfter(int32_t frame) const;
    int32_t PreviousBefore(int32_t frame) const;

    // Slots 0 .. SlotCount() - 1; a free slot has a negative frame and no record.
    int32_t SlotCount() const { return static_cast<int32_t>(m_slots.size()); }
    int32_t Frame(int32_t slot) const { return m_slots[static_cast<size_t>(slot)].frame; }
    const uint8_t* Record(int32_t slot) const {
        return m_slots[static_cast<size_t>(slot)].record.get();
    }
    int32_t KeyCount() const;
    // Changes on every edit of frames or records through this interface.
    uint64_t Generation() const { return m_generation; }

    // Builds the image into the track's own buffer, valid until the next
    // Serialize, Load, Clear or destruction.
    const uint8_t* Serialize(uint32_t* size);
    std::vector<uint8_t> SerializeToVector() const;
    // Replaces every key with those of an image. The count and the record
    // bytes are checked against the bytes present and the image must be
    // exactly as long as they say; otherwise the track is left empty and false
    // is returned. A negative frame in the image loads as a free slot.
    bool Load(const uint8_t* block, size_t size);
    bool Load(std::span<const uint8_t> block) { return Load(block.data(), block.size()); }
    // Drops every key: one free slot remains.
    void Clear();

private:
    struct Slot {
        int32_t frame = kFreeFrame;
        std::unique_ptr<uint8_t[]> record;
    };
    struct KeyCopy {
        int32_t frame;
        std::vector<uint8_t> record;
    };

    int32_t FindSlot(int32_t frame) const;
    void Free(Slot& slot);
    size_t ImageSize() const;
    void WriteImage(uint8_t* out) const;
    std::vector<KeyCopy> CopyKeys(float a, float c) const;

    uint32_t m_recordSize;
    std::vector<Slot> m_slots;
    std::unique_ptr<uint8_t[]> m_image;
    uint64_t m_generation = 0;
};

}  // namespace anim
