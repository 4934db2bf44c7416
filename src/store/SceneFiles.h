#pragma once
// What a saved scene file depends on, read straight from its stored form: the
// mesh path of every object record (key 1000 + i, its key 1000), the scene's
// path list (key 20) and the texture list (key 101, entries 100..1099 with the
// path at offset 255).

#include <string>

#include "store/FileCollector.h"

namespace store {

// Adds every file the scene at sceneFile depends on that the resource search
// finds. A scene file that does not exist gives "ERR 43007" and adds nothing.
// Returns false when the file is missing or not a scene.
bool CollectSceneFiles(const std::string& sceneFile, FileCollector& collector);

}  // namespace store
