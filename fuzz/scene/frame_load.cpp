// Text .x bodies (after a "xof 0303txt 0032" header) loaded as a frame
// hierarchy, then numbered, bounded, placed, given device copies on a
// recording device and drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/device/RecordingDevice.h"
#include "gfx/xfile/XFile.h"
#include "scene/SceneObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file;
    const std::string header = "xof 0303txt 0032";
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), data, data + size);
    std::unique_ptr<gfx::XDocument> document = gfx::StandardXFile().LoadFromMemory(file);
    if (document == nullptr) {
        return 0;
    }
    scene::SceneObject root;
    for (const auto& object : document->Objects()) {
        if (gfx::Failed(root.LoadFrame(*object, root))) {
            break;
        }
    }
    root.NumberNodes();
    root.ComputeBounds();
    scene::EvalContext ctx;
    ctx.time = 1.0f;
    ctx.frameStep = 0.1f;
    root.UpdateWorldMatrices(gfx::Matrix::Identity(), ctx, true, nullptr, 0.0f);
    gfx::RecordingDevice device;
    root.RestoreDeviceObjects(device);
    root.DrawPlain(device);
    root.InvalidateDeviceObjects();
    return 0;
}
