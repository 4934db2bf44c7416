// Key track images and saved channels from outside files.
//
// Input: byte 0 chooses the reader (even: KeyTrack::Load, odd: a store image
// read by AnimChannel::Load); byte 1 the record size (track) or value type
// (channel); the rest is the image. The loaded keys are then sampled, edited
// and saved again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "anim/AnimChannel.h"
#include "anim/KeyTrack.h"
#include "platform/ByteIo.h"
#include "platform/MessageBox.h"
#include "store/KeyedChunkStore.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Reads every byte of every record, so a record shorter than it claims shows.
uint32_t Touch(const anim::KeyTrack& track) {
    uint32_t sum = 0;
    for (int32_t s = 0; s < track.SlotCount(); ++s) {
        const uint8_t* record = track.Record(s);
        Check((record != nullptr) == (track.Frame(s) >= 0) || track.RecordSize() == 0);
        for (uint32_t i = 0; record != nullptr && i < track.RecordSize(); ++i) {
            sum += record[i];
        }
    }
    return sum;
}

void FuzzTrack(uint32_t recordSize, const uint8_t* data, size_t size) {
    anim::KeyTrack track(recordSize);
    bool ok = track.Load(data, size);
    Check(ok || track.KeyCount() == 0);
    std::vector<uint8_t> image = track.SerializeToVector();
    // What loads came from inside the input.
    Check(image.size() <= (ok ? size : 4));
    Touch(track);

    anim::KeyTrack again(recordSize);
    Check(again.Load(image));
    Check(again.SerializeToVector() == image);

    // Edits with ranges taken from the input's first words.
    platform::ByteReader reader(data, size);
    float a = static_cast<float>(reader.U8());
    float b = static_cast<float>(reader.U8()) - 8.0f;
    float dest = static_cast<float>(reader.U8());
    track.CopyRange(dest, a, b);
    track.MoveRange(a, dest, b, &again);
    track.RemoveRangeAndClose(b, a);
    track.NextAfter(static_cast<int32_t>(a));
    track.PreviousBefore(static_cast<int32_t>(dest));
    Touch(track);
    Touch(again);
    for (int32_t s = 0; s < track.SlotCount(); ++s) {
        Check(track.Frame(s) >= -1);
    }
}

void FuzzChannel(uint8_t typeByte, const uint8_t* data, size_t size) {
    auto type = static_cast<anim::ValueType>(1 + typeByte % 4);
    uint32_t stepSize = typeByte / 4;  // Step channels: 0 .. 63 bytes
    store::KeyedChunkStore saved;
    saved.Load(data, size);
    anim::AnimChannel channel(type, stepSize);
    channel.Load(saved);

    anim::AnimChannel copy(type, stepSize);
    copy.Load(channel.Save());

    // Times from the input (any float, NaN and infinities included), then a
    // slow sweep.
    std::vector<float> times;
    for (size_t offset = 0; offset + 4 <= size && times.size() < 16; offset += 4) {
        times.push_back(platform::GetF32(data + offset));
    }
    for (float k = -3.0f; k < 40.0f; k += 0.7f) {
        times.push_back(k);
    }
    for (float k : times) {
        bool has = channel.Sample(k);
        Check(has == copy.Sample(k));
        if (has) {
            const uint8_t* record = channel.CurrentRecord();
            Check(record != nullptr);
            uint32_t sum = 0;
            for (uint32_t i = 0; i < channel.RecordSize(); ++i) {
                sum += record[i];
            }
            (void)sum;
            Check(std::memcmp(channel.Value().data(), copy.Value().data(), sizeof(float) * 4) == 0);
        }
        channel.Sample(k, anim::Blend::Linear);
    }
    channel.SetKey(3, nullptr, anim::AnimChannel::kCodeWholeRecord, 1);
    channel.Sample(3.5f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::MessageRecorder* quiet = new platform::MessageRecorder();
    quiet->Clear();
    if (size < 2) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        FuzzTrack(data[1], data + 2, size - 2);
    } else {
        FuzzChannel(data[1], data + 2, size - 2);
    }
    return 0;
}
