#pragma once
// A named chain of shader passes, drawn in chain order.
//
// Stored image (a plain keyed chunk store):
//   key 0            20 bytes: the name, zero-terminated (at most 19 characters)
//   key 100 + 2k     the image of the k-th pass (k = 0 .. 19)
//   key 101 + 2k     4 bytes: its int32 kind code
// Pairs with an unknown kind code are skipped on reading.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fx/ShaderPass.h"

namespace fx {

class Material {
public:
    static constexpr uint32_t kNameWidth = 20;
    static constexpr int32_t kMaxPasses = 20;
    static constexpr int32_t kNameKey = 0;
    static constexpr int32_t kFirstPassKey = 100;

    Material() = default;
    explicit Material(std::string name);

    const std::string& Name() const { return m_name; }
    // Keeps at most 19 characters, as the stored field does.
    void SetName(std::string name);

    // Appends a new pass of the kind; null for an unknown kind or when the
    // chain already holds kMaxPasses (more could not be stored).
    ShaderPass* AddPass(int32_t kind);
    int32_t PassCount() const { return static_cast<int32_t>(m_passes.size()); }
    ShaderPass* Pass(int32_t index) const;
    // Removes and returns the pass at index (null when out of range).
    std::unique_ptr<ShaderPass> RemovePass(int32_t index);
    // Moves the pass at from to position to, the others keeping their order;
    // false (nothing moves) when either is out of range.
    bool MovePass(int32_t from, int32_t to);

    std::vector<uint8_t> Save() const;
    // Replaces name and chain from an image; false when something was damaged
    // (the readable part is kept).
    bool Load(std::span<const uint8_t> image);

    void RemapTextures(std::span<const store::TextureRemap> remaps);

private:
    std::string m_name;
    std::vector<std::unique_ptr<ShaderPass>> m_passes;
};

}  // namespace fx
