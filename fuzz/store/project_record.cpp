// Project records from outside files (*.P3, the "pr" entry, pack key 10001).
#include <cstdint>

#include "platform/MessageBox.h"
#include "store/ProjectRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::MessageRecorder* quiet = new platform::MessageRecorder();
    quiet->Clear();
    auto record = store::ProjectRecord::FromImage(std::span<const uint8_t>(data, size));
    if (record) {
        // What was read writes back and reads back the same.
        auto again = store::ProjectRecord::FromStore(record->Build());
        if (again.name != record->name || again.scenePaths != record->scenePaths ||
            again.outputPath != record->outputPath) {
            __builtin_trap();
        }
    }
    return 0;
}
