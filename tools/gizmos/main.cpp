// qlxm-gizmos FOLDER: writes the light and camera gizmo meshes ("point.x",
// "spot.x", "camera.x") that the program loads from its own folder.

#include <cstdio>

#include "scene/GizmoModels.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qlxm-gizmos FOLDER\n");
        return 2;
    }
    if (!scene::WriteGizmoFiles(argv[1])) {
        std::fprintf(stderr, "qlxm-gizmos: cannot write the gizmo files into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
