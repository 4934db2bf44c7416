#pragma once
// Import of scenes in the old ".D3S" format into the current scene.
//
// An old scene file is a plain keyed chunk store image. Its key 0 holds a
// plain store whose every blob is one object record; an object record is a
// plain store whose key 0 holds (little-endian):
//   640  3 floats  position, in units ten times the current ones
//   652  3 floats  direction vector
//   664  3 floats  up vector
//   676  float     size step: the scale is 1.02 (s > 0) or 0.98 (s < 0)
//                  multiplied ceil(|s|) times, then times 0.1
//   680  char[]    mesh file name, zero-terminated (up to the record's end)
// Files that begin with the bytes 44 40 5F are of a different kind and are
// refused with "ERR".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/math/Matrix.h"

namespace scene {

class Scene;

inline constexpr float kOldSceneUnit = 0.1f;
// Larger size steps would only give 0 or infinity; the count is bounded so
// that a damaged record cannot stall the import.
inline constexpr int32_t kMaxSizeSteps = 4096;

// The scale factor of a size step (before the unit scale).
float OldSceneSizeFactor(float sizeStep);

// The fixed file imported when no path is given: "default.D3S" in the
// install folder.
std::string DefaultOldScenePath();

// Adds the objects of an old scene file to scene. Without a path the default
// file is used when it exists (nothing happens otherwise); a given path that
// does not exist shows "Scene not found". Returns the number of objects added.
int32_t ImportOldScene(Scene& scene, const std::string& path = {});

// One object record of an old scene, as stored.
struct OldSceneObject {
    gfx::Vec3 position;  // old units
    gfx::Vec3 direction;
    gfx::Vec3 up;
    float sizeStep = 0.0f;
    std::string mesh;
};

// The object records of an old scene image; records too short to hold the
// fields or without a mesh name are skipped. Nothing when the image is
// refused (it begins with 44 40 5F) or is not a store.
std::optional<std::vector<OldSceneObject>> ParseOldScene(std::span<const uint8_t> image);

// The objects of an old scene image read already; mesh names that do not
// exist as stored are looked for in folder, then by the resource search.
// A refused image shows "ERR". Returns the number of objects added.
int32_t ImportOldSceneImage(Scene& scene, std::span<const uint8_t> image,
                            const std::string& folder);

}  // namespace scene
