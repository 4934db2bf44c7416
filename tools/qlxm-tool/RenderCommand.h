#pragma once
// `qlxm-tool render SCENE.X2 --size WxH --time SECONDS --out FILE.png
// [--camera N]`: loads a scene file with its meshes and textures (found by
// the resource search as the program finds them: beside the scene, in the
// program's folder and its "Textures" and "Objects" folders) and draws one
// frame headless at the given scene time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/image/Image.h"

namespace app {
class AppSetup;
}

namespace tool {

struct RenderRequest {
    std::string scenePath;
    std::string outPath;
    uint32_t width = 640;
    uint32_t height = 480;
    float time = 0.0f;
    int32_t camera = -1;  // -1: the scene's current camera
};

// Reads the command's arguments (after "render"); nothing with a message in
// error for a missing or malformed one.
std::optional<RenderRequest> ParseRenderArguments(const std::vector<std::string>& args,
                                                  std::string& error);

// Draws the frame into image (A8R8G8B8, width x height), opaque as a screen
// shows it (what blending left in the target's alpha is dropped, so viewers
// do not show half-transparent objects washed out). False with a
// message in error: no EGL display, a missing or broken scene file, a camera
// slot that holds no camera, a failed draw. Textures come from the set-up's
// library; they go again with the device this call makes.
bool RenderSceneImage(app::AppSetup& setup, const RenderRequest& request, gfx::Image& image,
                      std::string& error);

// The whole command: 0 done, 1 failed, 2 bad arguments. --help prints usage.
int RenderCommand(app::AppSetup& setup, const std::vector<std::string>& args);

extern const char* const kRenderHelp;

}  // namespace tool
