#pragma once
// Builds a screensaver from a project: every file its scenes need goes into
// resource packs, and the player (this program, marked as built) is written
// followed by the scrambled archive and its length. Aquarium builds also
// write the tank data file (*.NR) and pack the aquarium's common resources
// and the setup dialog's thumbnails.

#include <string>
#include <vector>

#include "platform/Folders.h"
#include "store/ProjectRecord.h"

namespace store {

// Where the build takes its parts from and writes to; settings of the build
// setup ("BuildPlayer", "BuildResources", "BuildFishData", "BuildThumbs") with
// defaults under the install folder.
struct BuildLocations {
    std::string playerPath;       // the built screensaver written here
    std::string resourceInclude;  // aquarium builds: every file is packed
    std::string fishData;         // aquarium builds: fish models and textures
    std::string thumbnails;       // aquarium builds: setup dialog thumbnails

    static BuildLocations FromSettings(const platform::Folders& folders);
};

struct FishFiles {
    std::string model;
    std::string texture;
};

struct BuildInput {
    ProjectRecord record;     // its scenePaths name the saved scene files
    std::string programPath;  // the program the player is made from
    BuildLocations locations;
    bool aquarium = false;
    std::vector<FishFiles> species;  // aquarium builds: every species' files
};

struct BuildResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> packedFiles;  // of "scrdata", in key order
    std::vector<std::string> tankFiles;    // of the tank's "bgdata"
};

// Runs the build; shows "Done!" when it succeeded.
BuildResult BuildScreensaver(const BuildInput& input);

}  // namespace store
