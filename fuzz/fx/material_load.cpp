// Material tables, materials, passes and texture wraps from outside files
// (scene files and material libraries).
//
// Input: byte 0 chooses the reader (0 table, 1 material, 2 texture wrap,
// 3..7 a pass of kind 101, 102, 103, 104, 199); the rest is the image. What
// loaded is saved again, must load back to the same image, and a loaded
// texture pass is applied to a recording device.
#include <cstdint>
#include <span>
#include <vector>

#include "fx/MaterialTable.h"
#include "fx/ResetDeviceState.h"
#include "fx/TexturePass.h"
#include "fx/TextureWrap.h"
#include "fx/VertexShaderPass.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/MessageBox.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

template <typename T>
void CheckStable(const T& loaded) {
    const std::vector<uint8_t> saved = loaded.Save();
    T again;
    Check(again.Load(saved));
    Check(again.Save() == saved);
}

void ApplyAll(fx::ShaderPass& pass) {
    gfx::RecordingDevice device;
    fx::DrawContext context;
    context.device = &device;
    context.sceneVariant = 0;
    context.fullScreenWidth = 1024;
    context.frameStep = 0.05f;
    pass.ApplyPass(0.5f, context);
    pass.ApplyPass(1.5f, context);
    fx::ResetDeviceState(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::SetMessageSink([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size < 1) {
        return 0;
    }
    const std::span<const uint8_t> image(data + 1, size - 1);
    switch (data[0] % 8) {
        case 0: {
            fx::MaterialTable table;
            table.Load(image);
            const std::vector<uint8_t> saved = table.Save();
            fx::MaterialTable again;
            Check(again.Load(saved));
            Check(again.Save() == saved);
            fx::MaterialTable merged;
            merged.CreateMaterial();
            merged.Merge(image, std::vector<store::TextureRemap>{{1, 2}, {2, 1}});
            break;
        }
        case 1: {
            fx::Material material;
            material.Load(image);
            CheckStable(material);
            for (int32_t k = 0; k < material.PassCount(); ++k) {
                ApplyAll(*material.Pass(k));
            }
            break;
        }
        case 2: {
            fx::TextureWrap wrap;
            if (wrap.Load(image)) {
                CheckStable(wrap);
            }
            gfx::RecordingDevice device;
            fx::DrawContext context;
            context.device = &device;
            context.frameStep = 0.5f;
            wrap.Apply(0, context);
            break;
        }
        default: {
            const int32_t kinds[] = {101, 102, 103, 104, 199};
            auto pass = fx::CreatePass(kinds[data[0] % 8 - 3]);
            pass->Load(image);
            const std::vector<uint8_t> saved = pass->Save();
            auto again = fx::CreatePass(pass->Kind());
            Check(again->Load(saved));
            Check(again->Save() == saved);
            ApplyAll(*pass);
            break;
        }
    }
    return 0;
}
