#pragma once
// Process-wide state that many parts read, gathered in one place. Tests call
// Reset() to start from the state the program has at start-up.

#include <cstdint>
#include <string>
#include <vector>

namespace store {
class TextureLibrary;
}

namespace platform {

// Folders searched for meshes, textures and other resources that a stored
// path no longer finds. Each is kept current by its owner (scene loading, the
// project, start-up); an empty entry is skipped.
struct SearchLocations {
    std::string tempFolder;             // the player's extraction folder
    std::string lastSceneFolder;        // folder of the last scene file loaded
    std::string projectFolder;          // folder of the current project file
    std::string currentSceneFolder;     // folder of the current scene's own file
    std::string resourceIncludeFolder;  // build setup: aquarium resources
    std::string programFolder;          // where the program and its resources live
    // Below the program folder: "Textures", "Objects", then the editor's own.
    std::vector<std::string> subfolders = {"Textures", "Objects"};
};

struct Runtime {
    // Set while a built screensaver plays (resources come from its archive,
    // device errors are not shown).
    bool playing = false;
    // Set when the player runs from a marked executable.
    bool markedPlayer = false;
    // Set while the editor records key frames for changed values.
    bool recording = false;
    // Scene seconds advanced by the last clock tick (at most 0.5 s).
    float frameStep = 0.0f;
    // The time clocks read: the shell's application time times the current
    // scene's time scale, set at the start of each frame (seconds).
    double absoluteTime = 0.0;
    // Set while a scene is being switched in: 1 while it loads, 2 after the
    // aquarium's first frame, 0 once that frame is drawn. Particle systems,
    // skinned meshes and fish are not stepped or drawn while it is 1 or more.
    // It starts at 0 so that a scene without an aquarium shows them; only an
    // aquarium's Create sets it to 1 and the aquarium moves it on from there.
    int sceneChangeGuard = 0;
    // Content-specific behaviour chosen by the aquarium from the screensaver
    // id and its materials (6 until an aquarium sets it).
    int sceneVariant = 6;
    // The fish-shading flag: how meshes are shaded while the aquarium draws
    // its fish. 0 with their own materials, 1 or 2 with the fish-shading
    // material (ambient grey 1.0 for 1, 0.6666667 for 2).
    int materialOverrideMode = 0;
    // The aquarium's global tint (packed A8R8G8B8, alpha 255): the light
    // colour times min(intensity, 0.5). The fish-shading material glows in it
    // (emissive = tint x grey level); 0 until an aquarium computes its light.
    uint32_t globalTint = 0;
    // The aquarium's scene level (from the project; above 1 scales the fish
    // positions by 0.1 and lets noSort materials draw in place).
    int sceneLevel = 0;
    // Water flow speed (word 3) of the lighting preset last chosen, read by
    // texture wraps whose origin x is 69.0.
    float waterFlowSpeed = 1.36f;
    // Seconds of the shell's clock between the last two frames (drives the
    // aquarium's scene timer, its fades and the fish clock).
    float elapsedTime = 0.0f;
    // The angle every StarFish turns by, shared by all of them (radians).
    float starFishAngle = 0.0f;
    SearchLocations search;
    // The one texture library; the application creates it at start-up and
    // installs it here. Not owned.
    store::TextureLibrary* textureLibrary = nullptr;

    void Reset() { *this = Runtime{}; }
};

Runtime& GetRuntime();

}  // namespace platform
