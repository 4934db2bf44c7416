// Packed archives from outside files. The input is taken as the clear archive
// body, scrambled with the tank key so that Open sees a well-scrambled image
// and the directory parsing is what gets explored; the checksum word is either
// the honest one or the input's own last four bytes.
#include <cstdint>
#include <vector>

#include "platform/ByteIo.h"
#include "platform/MessageBox.h"
#include "store/PackedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::MessageRecorder* quiet = new platform::MessageRecorder();
    quiet->Clear();
    if (size < 1) {
        return 0;
    }
    bool honestChecksum = (data[0] & 1) == 0;
    std::vector<uint8_t> image(data + 1, data + size);
    uint32_t checksum = store::PackedArchive::Checksum(image);
    if (!honestChecksum && image.size() >= 4) {
        checksum = platform::GetU32(image.data() + image.size() - 4);
        image.resize(image.size() - 4);
    }
    auto key = store::PackedArchive::TankKey();
    store::PackedArchive::Scramble(image, checksum, key);
    platform::ByteWriter(image).U32(checksum);

    store::PackedArchive archive;
    archive.Open(image, key);
    for (const auto& entry : archive.Entries()) {
        auto found = archive.Find(entry.name);
        if (!found || found->data() < image.data() ||
            found->data() + found->size() > image.data() + image.size()) {
            __builtin_trap();
        }
    }
    archive.Find("scrdata");
    return 0;
}
