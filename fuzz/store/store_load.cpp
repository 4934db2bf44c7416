// Plain store images from outside files.
#include <cstdint>

#include "platform/MessageBox.h"
#include "store/KeyedChunkStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::MessageRecorder* quiet = new platform::MessageRecorder();
    quiet->Clear();
    store::KeyedChunkStore store;
    if (store.Load(data, size)) {
        // What loads came from inside the input, so it cannot serialise longer.
        if (store.SerializeToVector().size() > size) {
            __builtin_trap();
        }
    }
    return 0;
}
