#pragma once
// The default tanks, built with the scene and project API from the
// generated content:
//   Coral Reef  variant 6 (screensaver id 3767), the wide tank: a reef wall
//               of coral rock, sand, every caustic, fog, water and bubble
//               binding of variant 6, plants of all three types, a growth,
//               clams and a starfish on the wall
//   Lagoon      variant 4 (screensaver id 3762): bright sand with its
//               "caustSand" light, seagrass and mushroom corals, a paler,
//               greener palette
// Each is one scene with the cameras, lights and names the aquarium binds,
// and a project whose record names the scene, the music and the preview.

#include <cstdint>
#include <string>
#include <vector>

namespace scene {
class Scene;
}

namespace content {

struct TankInfo {
    std::string title;  // "Coral Reef"
    std::string file;   // "CoralReef": scene, project, tank and music names
    int32_t screensaverId = 0;
    int variant = 6;
};

const std::vector<TankInfo>& DefaultTanks();

// Folders of a content set (ContentSet.h).
struct ContentFolders {
    std::string root;
    std::string fish() const;
    std::string tank() const;  // shared textures and models
    std::string music() const;
    std::string tanks() const;    // one folder per tank: scene, project, preview
    std::string thumbs() const;   // the setup's thumbnails, "<file>.png"
    std::string install() const;  // Nerulia.scr and data/*.NR
};

// Builds the tank's scene (reset first). The texture library must be
// installed with a device and the aquarium and decoration kinds registered.
bool BuildTankScene(const TankInfo& tank, const ContentFolders& folders, scene::Scene& scene,
                    std::string& error);

// Saves the scene and writes the tank's project file (the record names the
// scene, the music, the preview image and the tank file to build);
// returns the project file's path, "" on failure.
std::string WriteTankProject(const TankInfo& tank, const ContentFolders& folders,
                             scene::Scene& scene, std::string& error);

}  // namespace content
