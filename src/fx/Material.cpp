/*
 * Keeps a material's name and its ordered chain of shader passes, and turns both into a keyed
 * chunk image and back. CreatePass makes each pass from a kind code, and m_passes owns them. The
 * order in m_passes is the drawing order: Save writes it as numbered key pairs and Load rebuilds
 * it from them.
 */
#include "fx/Material.h"

#include "platform/ByteIo.h"
#include "store/KeyedChunkStore.h"

namespace fx {

Material::Material(std::string name) {
    SetName(std::move(name));
}

void Material::SetName(std::string name) {
    // The stored field is 20 bytes and one of them holds the terminator, so a 25-character name
    // keeps only its first 19.
    if (name.size() > kNameWidth - 1) {
        name.resize(kNameWidth - 1);
    }
    m_name = std::move(name);
}

ShaderPass* Material::AddPass(int32_t kind) {
    // The count is checked before CreatePass, so a full chain creates no pass at all.
    if (PassCount() >= kMaxPasses) {
        return nullptr;
    }
    std::unique_ptr<ShaderPass> pass = CreatePass(kind);
    if (!pass) {
        return nullptr;
    }
    m_passes.push_back(std::move(pass));
    return m_passes.back().get();
}

ShaderPass* Material::Pass(int32_t index) const {
    if (index < 0 || index >= PassCount()) {
        return nullptr;
    }
    return m_passes[static_cast<size_t>(index)].get();
}

std::unique_ptr<ShaderPass> Material::RemovePass(int32_t index) {
    if (index < 0 || index >= PassCount()) {
        return nullptr;
    }
    // The pass is moved out before the erase, so the caller receives it while every later pass
    // shifts down by one.
    auto pass = std::move(m_passes[static_cast<size_t>(index)]);
    m_passes.erase(m_passes.begin() + index);
    return pass;
}

bool Material::MovePass(int32_t from, int32_t to) {
    if (from < 0 || from >= PassCount() || to < 0 || to >= PassCount()) {
        return false;
    }
    // to indexes the chain after the removal. With A B C D, moving 0 to 2 gives B C A D.
    auto pass = std::move(m_passes[static_cast<size_t>(from)]);
    m_passes.erase(m_passes.begin() + from);
    m_passes.insert(m_passes.begin() + to, std::move(pass));
    return true;
}

std::vector<uint8_t> Material::Save() const {
    store::KeyedChunkStore image;
    std::vector<uint8_t> name;
    platform::ByteWriter(name).FixedString(m_name, kNameWidth);
    image.Set(kNameKey, name);
    for (int32_t k = 0; k < PassCount(); ++k) {
        const ShaderPass& pass = *m_passes[static_cast<size_t>(k)];
        // Pass k takes keys 100 + 2k and 101 + 2k, so pass 3 is stored under 106 and its kind
        // under 107.
        image.Set(kFirstPassKey + 2 * k, pass.Save());
        std::vector<uint8_t> kind;
        platform::ByteWriter(kind).I32(pass.Kind());
        image.Set(kFirstPassKey + 2 * k + 1, kind);
    }
    return image.SerializeToVector();
}

bool Material::Load(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    // A store that does not load returns before anything is cleared, so the name and the chain
    // stay as they were.
    if (!store.Load(image)) {
        return false;
    }
    bool ok = true;
    const std::span<const uint8_t> name = store.GetSpan(kNameKey);
    if (name.data() != nullptr) {
        // The stored width is capped at 20, and SetName trims it to 19 again.
        const size_t width = name.size() < kNameWidth ? name.size() : kNameWidth;
        SetName(platform::ByteReader(name).FixedString(width));
    }
    m_passes.clear();
    // Missing or skipped pairs leave no gap in the chain: if pair 1 is absent, pair 2 becomes
    // index 1.
    for (int32_t k = 0; k < kMaxPasses; ++k) {
        const std::span<const uint8_t> kind = store.GetSpan(kFirstPassKey + 2 * k + 1);
        if (kind.data() == nullptr) {
            continue;
        }
        if (kind.size() < 4) {
            ok = false;
            continue;
        }
        std::unique_ptr<ShaderPass> pass = CreatePass(platform::ByteReader(kind).I32());
        if (!pass) {
            continue;
        }
        const std::span<const uint8_t> passImage = store.GetSpan(kFirstPassKey + 2 * k);
        // A pass without an image keeps its defaults. A pass whose image fails to load is still
        // kept.
        if (passImage.data() != nullptr && !pass->Load(passImage)) {
            ok = false;
        }
        m_passes.push_back(std::move(pass));
    }
    return ok;
}

void Material::RemapTextures(std::span<const store::TextureRemap> remaps) {
    for (auto& pass : m_passes) {
        pass->RemapTextures(remaps);
    }
}

}  // namespace fx
