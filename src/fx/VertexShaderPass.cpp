#include "fx/VertexShaderPass.h"

#include "platform/ByteIo.h"
#include "store/KeyedChunkStore.h"

namespace fx {

VertexShaderPass::VertexShaderPass(int32_t kindCode)
    : ShaderPass(kindCode), m_inner(std::make_unique<TexturePass>()) {}

std::vector<uint8_t> VertexShaderPass::Save() const {
    store::KeyedChunkStore image;
    std::vector<uint8_t> light;
    platform::ByteWriter(light).I32(lightIndex);
    image.Set(kLightKey, light);
    image.Set(kInnerKey, m_inner->Save());
    return image.SerializeToVector();
}

bool VertexShaderPass::Load(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return false;
    }
    bool ok = true;
    const std::span<const uint8_t> light = store.GetSpan(kLightKey);
    if (light.data() != nullptr) {
        if (light.size() < 4) {
            ok = false;
        } else {
            lightIndex = platform::ByteReader(light).I32();
        }
    }
    const std::span<const uint8_t> inner = store.GetSpan(kInnerKey);
    if (inner.data() != nullptr && !m_inner->Load(inner)) {
        ok = false;
    }
    return ok;
}

void VertexShaderPass::RemapTextures(std::span<const store::TextureRemap> remaps) {
    m_inner->RemapTextures(remaps);
}

}  // namespace fx
