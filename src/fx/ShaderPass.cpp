/*
 * Turns the stored pass kind codes into fresh passes, each created with its own defaults, and
 * gives the pass base class its destructor.
 */
#include "fx/ShaderPass.h"

#include "fx/TexturePass.h"
#include "fx/VertexShaderPass.h"

namespace fx {

ShaderPass::~ShaderPass() = default;

std::unique_ptr<ShaderPass> CreatePass(int32_t kind) {
    switch (kind) {
        case kTexturePassKind:
            return std::make_unique<TexturePass>();
        case kBumpMapPassKind:
            return std::make_unique<BumpMapPass>();
        case kToonPassKind:
            return std::make_unique<ToonPass>();
        case kFurGrassPassKind:
            return std::make_unique<FurGrassPass>();
        case kNullPassKind:
            return std::make_unique<NullPass>();
        // Any other code, including 0, gives null, so a caller reading a stored kind must check
        // the result.
        default:
            return nullptr;
    }
}

}  // namespace fx
