// Plain images of a scene file's store applied to a scene, then saved again:
// every record reader and writer of the scene file runs on what it read.
#include <cstdint>
#include <string>

#include "platform/MessageBox.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "store/KeyedChunkStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::SetMessageSink([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    store::KeyedChunkStore file;
    if (!file.Load(data, size)) {
        return 0;
    }
    static scene::Scene scene;
    if (scene::ApplySceneStore(scene, file)) {
        store::KeyedChunkStore again = scene::BuildSceneStore(scene);
        uint32_t length = 0;
        again.Serialize(&length);
    }
    return 0;
}
