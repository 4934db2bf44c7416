// Kind data of an embedded scene (a keyed chunk store as read from a scene
// file) loaded and saved again: the name, the nested clock and the three
// channels are read from whatever the bytes hold.
#include <cstdint>
#include <span>
#include <string>

#include "platform/MessageBox.h"
#include "scene/EmbeddedScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::SetMessageSink([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    scene::EmbeddedScene embedded;
    embedded.Load(std::span<const uint8_t>(data, size));
    const std::vector<uint8_t> again = embedded.Save();
    scene::EmbeddedScene copy;
    copy.Load(again);
    if (copy.SceneName() != embedded.SceneName() || copy.TimeMode() != embedded.TimeMode()) {
        __builtin_trap();
    }
    return 0;
}
