// Compressed store blocks from outside files.
#include <cstdint>

#include "platform/MessageBox.h"
#include "store/KeyedChunkStore.h"

// Compressed input that loads must compress again and load back into a store whose plain image
// equals the first one's, byte for byte; any difference traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::MessageRecorder* quiet = new platform::MessageRecorder();
    quiet->Clear();
    store::KeyedChunkStore store;
    if (store.LoadCompressed(data, size)) {
        uint32_t length = 0;
        store.Serialize(&length);
        auto block = store.SerializeCompressed();
        store::KeyedChunkStore again;
        if (!again.LoadCompressed(block) ||
            again.SerializeToVector() != store.SerializeToVector()) {
            __builtin_trap();
        }
    }
    return 0;
}
