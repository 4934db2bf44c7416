#pragma once
// The models of the light and camera gizmos, built in code and written as
// .x files with the project's writer: "point.x" (a diamond), "spot.x" (a
// cone opening along +z, the direction the light shines) and "camera.x" (a
// body with a lens hood looking along +z). Sizes are in model units; the
// scene loads them five times larger. Faces are flat-shaded and wound
// clockwise seen from outside.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/mesh/Mesh.h"

namespace scene {

enum class GizmoModel { Point, Spot, Camera };

gfx::Mesh MakeGizmoMesh(GizmoModel model);
// The text .x file of a model: one frame holding its mesh with a white material.
std::vector<uint8_t> MakeGizmoFile(GizmoModel model);
// The file name the scene loads the model from.
const char* GizmoFileName(GizmoModel model);
// Writes the three files into folder (created when missing); false when one
// could not be written.
bool WriteGizmoFiles(const std::string& folder);

}  // namespace scene
