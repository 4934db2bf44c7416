// Kind data of a particle system (a keyed chunk store as read from a scene
// file) loaded, run and drawn: whatever the block and the tracks hold, the
// emitter steps, spawns and draws without leaving its pool, and saves the
// same data again.
#include <cstdint>
#include <span>
#include <string>

#include "fx/ParticleEmitter.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/MessageBox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::SetMessageSink([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    fx::ParticleEmitter emitter;
    uint32_t seed = 1;
    emitter.SetRandomSource([&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7fff);
    });
    emitter.Load(std::span<const uint8_t>(data, size));
    const std::vector<uint8_t> saved = emitter.Save();

    fx::EmitterFrame frame;
    for (int32_t step = 0; step < 4; ++step) {
        frame.sceneTime = static_cast<float>(step);
        frame.keyTime = frame.sceneTime * 6.0f;
        frame.sceneVariant = step * 2;
        emitter.Update(0.05f, frame);
        if (emitter.LiveCount() > fx::ParticleEmitter::kPoolSize) {
            __builtin_trap();
        }
    }
    gfx::RecordingDevice device;
    emitter.Draw(device, frame);

    fx::ParticleEmitter copy;
    copy.Load(saved);
    if (copy.Save() != saved) {
        __builtin_trap();
    }
    return 0;
}
