#pragma once
// Extruded 3D text: the outlines of a string in a font, flattened to within a
// chordal deviation, front and back faces tessellated (holes included) and the
// sides extruded along -z by the extrusion depth. The text lies in the x-y
// plane from the origin along +x, the font's em scaled to 1 unit; the face at
// z = 0 looks along +z, the one at z = -extrusion along -z. Vertices carry
// positions and normals (FVF XYZ | NORMAL); faces and sides have their own
// vertices so that their normals stay sharp.

#include <optional>
#include <string>

#include "gfx/mesh/Mesh.h"

namespace gfx {

struct TextMeshRequest {
    std::string text;
    std::string faceName;
    int weight = 400;  // 600 and above is bold
    bool italic = false;
    float deviation = 0.01f;  // largest distance of a flattened curve from the outline, in em
    float extrusion = 0.5f;
};

// The face is the installed one nearest to faceName that can show the text
// (FontFace::Open with the text). Nothing, with the reason in *error, when
// no font can be loaded or the string has no outline at all (empty, or only
// blanks).
std::optional<Mesh> CreateTextMesh(const TextMeshRequest& request, std::string* error = nullptr);

}  // namespace gfx
