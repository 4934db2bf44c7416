// Old scene images (*.D3S) read into their object records. Only the reader
// runs: placing objects would open whatever mesh paths the input names.
#include <cstdint>
#include <span>

#include "scene/OldSceneImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto objects = scene::ParseOldScene(std::span<const uint8_t>(data, size));
    if (!objects) {
        return 0;
    }
    float total = 0.0f;
    for (const scene::OldSceneObject& object : *objects) {
        total += scene::OldSceneSizeFactor(object.sizeStep) + object.position.x;
        if (object.mesh.empty()) {
            __builtin_trap();
        }
    }
    volatile float sink = total;
    (void)sink;
    return 0;
}
