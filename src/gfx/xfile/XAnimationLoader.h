#pragma once
// Animation sets of .x files. An AnimationSet holds Animation objects; each
// names the frame it moves (a reference "{ frame }", or a nested Frame) and
// holds AnimationKey objects of one key type each:
//   0 rotation: quaternion stored w, x, y, z
//   1 scale: x, y, z
//   2 position: x, y, z
//   3 and 4 matrix: 16 floats, row by row
// Key times are integers in the file's ticks (AnimTicksPerSecond, when the
// file gives it).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/math/Matrix.h"
#include "gfx/math/Quaternion.h"
#include "gfx/math/Vector.h"
#include "gfx/xfile/XDataObject.h"
#include "gfx/xfile/XFile.h"

namespace gfx {

// Times as the signed value of the stored 32 bits, so the negative times some
// exporters write stay negative.
struct XRotationKey {
    int32_t time = 0;
    Quaternion value;
};
struct XVectorKey {
    int32_t time = 0;
    Vec3 value;
};
struct XMatrixKey {
    int32_t time = 0;
    Matrix value;
};

struct XAnimation {
    std::string name;
    std::string frameName;  // "" when the animation names no frame
    std::vector<XRotationKey> rotationKeys;
    std::vector<XVectorKey> scaleKeys;
    std::vector<XVectorKey> positionKeys;
    std::vector<XMatrixKey> matrixKeys;
    // AnimationOptions: 0 closed, 1 open (the default); 0 spline, 1 linear.
    uint32_t openClosed = 1;
    uint32_t positionQuality = 1;
};

struct XAnimationSet {
    std::string name;
    std::vector<XAnimation> animations;  // file order
};

// Reads an AnimationSet object. Keys of an unknown type, or with the wrong
// number of values for their type, are dropped with a warning naming the
// animation and position; so is an Animation that names no frame (kept, with
// an empty frame name). Fails only for an object that is not an AnimationSet.
bool LoadAnimationSetFromXof(const XDataObject& setObject, XAnimationSet& out,
                             std::vector<std::string>& warnings, std::string* error = nullptr);

// The AnimTicksPerSecond the file gives at its top level, if any.
std::optional<uint32_t> AnimTicksPerSecond(const XDocument& document);

}  // namespace gfx
