// Text .x bodies (after a "xof 0303txt 0032" header) loaded as a skinned
// model, then animated at a few times, skinned, given device buffers on a
// recording device and drawn with each material override mode.
#include <cstdint>
#include <string>
#include <vector>

#include "anim/SkinnedModel.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/xfile/XFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file;
    const std::string header = "xof 0303txt 0032";
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), data, data + size);
    std::unique_ptr<gfx::XDocument> document = gfx::StandardXFile().LoadFromMemory(file);
    if (document == nullptr) {
        return 0;
    }
    anim::SkinnedModel model;
    if (!model.Load(*document)) {
        return 0;
    }
    gfx::RecordingDevice device;
    int32_t mode = 0;
    for (const double ticks : {0.0, 1.0, 2400.0, 123456.5, -7.0, 1e300}) {
        model.SetTime(ticks);
        model.UpdateMatrices(gfx::Matrix::Translation(1, 2, 3));
        for (const anim::SkinnedMeshContainer& container : model.Containers()) {
            std::vector<uint8_t> target(container.mesh.VertexBytes().size());
            model.SkinInto(container, target.data());
        }
        model.Draw(device, true, true, mode);
        mode = (mode + 1) % 3;
    }
    return 0;
}
