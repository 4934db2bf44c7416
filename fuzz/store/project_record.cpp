// Project records from outside files (*.P3, the "pr" entry, pack key 10001).
#include <cstdint>

#include "platform/MessageBox.h"
#include "store/ProjectRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::MessageRecorder* quiet = new platform::MessageRecorder();
    quiet->Clear();
    auto record = store::ProjectRecord::FromImage(std::span<const uint8_t>(data, size));
    if (record) {
        // Writing keeps a terminator in every field, so a field that filled its
        // whole width comes back one character shorter once; from then on a
        // round trip changes nothing.
        auto once = store::ProjectRecord::FromStore(record->Build());
        auto twice = store::ProjectRecord::FromStore(once.Build());
        if (twice.name != once.name || twice.scenePaths != once.scenePaths ||
            twice.outputPath != once.outputPath || twice.musicPath != once.musicPath) {
            __builtin_trap();
        }
    }
    return 0;
}
