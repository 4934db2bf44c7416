/*
 * Parses the render command's arguments, draws one scene frame headless and writes it as a PNG.
 * RenderCommand checks for help, then hands the arguments to ParseRenderArguments. It passes the
 * resulting request to RenderSceneImage and writes the image with the PNG writer; every stage
 * reports failure through one error string that the command prints. RenderSceneImage builds an EGL
 * context and a GL device and lends the device to the set-up for the length of the call. It loads
 * and draws the scene with engine messages captured into the error text, then takes the device and
 * its textures back out of the set-up before returning.
 */
#include "RenderCommand.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include "app/setup/AppSetup.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/GlDevice.h"
#include "gfx/image/PngWriter.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "scene/Camera.h"
#include "scene/PlaneMirror.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"
#include "store/TextureLibrary.h"

namespace tool {
namespace {

// Largest accepted width or height, checked by ParseSize; the --size error message quotes the same
// bound.
constexpr uint32_t kMaxSide = 8192;

// Accepts only a whole string of decimal digits: from_chars must succeed and consume every
// character, so "", "12a", "-1" and "+5" all fail.
bool ParseUnsigned(const std::string& text, uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Splits at the first 'x' or 'X': "640x480" gives 640 and 480, while "640x" fails on the empty
// height and "0x480" or "9000x480" fail the 1 to kMaxSide range. width may already be written when
// height then fails, so the pair counts only when the result is true.
bool ParseSize(const std::string& text, uint32_t& width, uint32_t& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    return ParseUnsigned(text.substr(0, x), width) && ParseUnsigned(text.substr(x + 1), height) &&
           width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// strtof must consume the whole text and give a finite value of zero or more. "nan" and "inf"
// parse but are turned away by isfinite, and "2s" fails because end stops at 's'. On failure time
// is left untouched.
bool ParseTime(const std::string& text, float& time) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0) {
        return false;
    }
    time = value;
    return true;
}

// Messages of the engine go to the error text instead of standard error.
class CollectMessages {
public:
    // Installs a sink that appends each message's text, ignoring the first argument, and keeps the
    // sink it replaced. m_text is declared before m_previous, so it is already constructed when
    // the lambda is installed.
    CollectMessages()
        : m_previous(platform::SetMessageSink(
              [this](const std::string&, const std::string& text) { m_text += text; })) {}
    // Restores the replaced sink before m_text is destroyed, so no later message reaches a dead
    // object; copies are deleted because the installed lambda captures this.
    ~CollectMessages() { platform::SetMessageSink(m_previous); }
    CollectMessages(const CollectMessages&) = delete;
    CollectMessages& operator=(const CollectMessages&) = delete;
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    platform::MessageSink m_previous;
};

// Drops trailing newlines and carriage returns so collected engine messages fit into the one
// "render: %s\n" line; "bad mesh\r\n" becomes "bad mesh".
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

const char* const kRenderHelp =
    "usage: qlxm-tool render SCENE.X2 --size WxH --time SECONDS --out FILE.png [--camera N]\n"
    "Loads a scene file with its meshes and textures (searched beside the scene and\n"
    "in the program's folders, as qlxm searches them) and draws one frame headless\n"
    "at scene time SECONDS through camera slot N (default: the scene's current\n"
    "camera). Writes the picture as PNG. Random choices (particles) start from the\n"
    "same seed, so the same call draws the same picture. Needs an EGL display\n"
    "(Mesa's surfaceless platform works without a screen).\n";

std::optional<RenderRequest> ParseRenderArguments(const std::vector<std::string>& args,
                                                  std::string& error) {
    RenderRequest request;
    bool haveSize = false;
    bool haveTime = false;
    // A flag that takes a value is checked for a following argument before args[++i] reads it. A
    // repeated flag overwrites the earlier value; the first bare argument becomes the scene path
    // and any second one is unexpected.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue =
            arg == "--size" || arg == "--time" || arg == "--out" || arg == "--camera";
        if (takesValue && i + 1 >= args.size()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        if (arg == "--size") {
            if (!ParseSize(args[++i], request.width, request.height)) {
                error = "--size wants WIDTHxHEIGHT (1 to 8192 each), not '" + args[i] + "'";
                return std::nullopt;
            }
            haveSize = true;
        } else if (arg == "--time") {
            if (!ParseTime(args[++i], request.time)) {
                error = "--time wants seconds (0 or more), not '" + args[i] + "'";
                return std::nullopt;
            }
            haveTime = true;
        } else if (arg == "--out") {
            request.outPath = args[++i];
        } else if (arg == "--camera") {
            uint32_t camera = 0;
            if (!ParseUnsigned(args[++i], camera) || camera >= scene::Scene::kCameraSlots) {
                error = "--camera wants a camera slot 0 to 19, not '" + args[i] + "'";
                return std::nullopt;
            }
            request.camera = static_cast<int32_t>(camera);
        } else if (!arg.empty() && arg[0] != '-' && request.scenePath.empty()) {
            request.scenePath = arg;
        } else {
            error = "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
    }
    // Only the first missing requirement is reported, in the order scene, size, time, output.
    if (request.scenePath.empty()) {
        error = "no scene file given";
    } else if (!haveSize) {
        error = "--size is missing";
    } else if (!haveTime) {
        error = "--time is missing";
    } else if (request.outPath.empty()) {
        error = "--out is missing";
    } else {
        return request;
    }
    return std::nullopt;
}

bool RenderSceneImage(app::AppSetup& setup, const RenderRequest& request, gfx::Image& image,
                      std::string& error) {
    if (!platform::FileExists(request.scenePath)) {
        error = "cannot find " + request.scenePath;
        return false;
    }
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        error = "no EGL display to render with";
        return false;
    }
    // Create fills error on failure, and it is prefixed here. context is declared before device,
    // so the device is destroyed first when the function returns.
    std::unique_ptr<gfx::EglHeadlessContext> context = gfx::EglHeadlessContext::Create(&error);
    if (context == nullptr) {
        error = "no EGL context: " + error;
        return false;
    }
    gfx::PresentParameters params;
    params.backBufferWidth = request.width;
    params.backBufferHeight = request.height;
    std::unique_ptr<gfx::GlDevice> device = gfx::GlDevice::Create(context.get(), params, &error);
    if (device == nullptr) {
        error = "no device: " + error;
        return false;
    }

    // The set-up holds the device while the scene loads, so the textures it loads are made on this
    // device; it is cleared again before the return.
    setup.SetDevice(device.get());
    // The same picture every time: particle systems draw from the C library's
    // generator.
    std::srand(1);
    bool ok = false;
    {
        CollectMessages messages;
        scene::Scene scene;
        const int32_t loaded = scene::LoadScene(scene, request.scenePath);
        if (loaded != 0) {
            // Engine messages collected during loading explain the failure more precisely, so they
            // replace the generic text whenever there are any.
            error = messages.Text().empty() ? "cannot load " + request.scenePath
                                            : Trimmed(messages.Text());
        } else if (request.camera >= 0 && scene.CameraAt(request.camera) == nullptr) {
            error = "the scene has no camera in slot " + std::to_string(request.camera);
        } else {
            if (request.camera >= 0) {
                scene.SetCurrentCameraIndex(request.camera);
            }
            scene.Clock().SetTime(request.time);
            if (gfx::Failed(scene::RenderSceneFrame(*device, scene))) {
                error = "the frame could not be drawn";
            } else if (gfx::Failed(device->ReadTarget(&image))) {
                error = "the picture could not be read back";
            } else {
                // A8R8G8B8: every fourth byte is alpha.
                std::span<uint8_t> texels = image.Surface(0, 0);
                // Starting at index 3 with a stride of 4 touches only the alpha byte of each
                // texel; for a 2x1 image, bytes 3 and 7.
                for (size_t i = 3; i < texels.size(); i += 4) {
                    texels[i] = 0xff;
                }
                ok = true;
            }
            // Reached on every path after a successful load with a valid camera, whether or not
            // drawing worked.
            scene.InvalidateDeviceObjects();
        }
    }
    // The device goes with this call: so do the textures made on it.
    setup.Textures().ReleaseAll();
    setup.Textures().ReleaseCubeTextures();
    // Cleared before the device's unique_ptr is destroyed at return, so the set-up keeps no
    // pointer to it.
    setup.SetDevice(nullptr);
    return ok;
}

int RenderCommand(app::AppSetup& setup, const std::vector<std::string>& args) {
    // Help is looked for among all arguments before parsing, so --help wins even next to arguments
    // that would fail.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kRenderHelp, stdout);
            return 0;
        }
    }
    std::string error;
    const std::optional<RenderRequest> request = ParseRenderArguments(args, error);
    if (!request) {
        // Exit code 2 marks bad arguments and also prints the usage; drawing and writing failures
        // exit with 1.
        std::fprintf(stderr, "render: %s\n%s", error.c_str(), kRenderHelp);
        return 2;
    }
    gfx::Image image;
    if (!RenderSceneImage(setup, *request, image, error)) {
        std::fprintf(stderr, "render: %s\n", error.c_str());
        return 1;
    }
    if (!gfx::WritePng(request->outPath, image, &error)) {
        std::fprintf(stderr, "render: cannot write %s: %s\n", request->outPath.c_str(),
                     error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace tool
