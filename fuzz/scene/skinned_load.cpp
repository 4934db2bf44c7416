// Kind data of a skinned mesh (a keyed chunk store as read from a scene
// file) loaded and saved again: the time mode, the path, the clock and the
// two channels are read from whatever the bytes hold.
#include <cstdint>
#include <span>
#include <string>

#include "platform/MessageBox.h"
#include "scene/SkinnedMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::SetMessageSink([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    scene::SkinnedMesh skinned;
    skinned.Load(std::span<const uint8_t>(data, size));
    const std::vector<uint8_t> again = skinned.Save();
    scene::SkinnedMesh copy;
    copy.Load(again);
    if (copy.Path() != skinned.Path() || copy.TimeMode() != skinned.TimeMode()) {
        __builtin_trap();
    }
    return 0;
}
