/*
 * Runs the make-demo command: it checks for one folder argument, creates the folder and puts a
 * recording device on the setup so the texture library can hand out ids. It then builds and saves
 * the demo scene, and writes a project that refers to that scene and to a generated tune. Each
 * step runs only when the one before it succeeded. Whatever the outcome, the textures are released
 * and the device is detached before returning, because the device lives on this function's stack.
 */
#include "DemoCommand.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "DemoScene.h"
#include "Music.h"
#include "app/setup/AppSetup.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/Files.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "store/TextureLibrary.h"

namespace tool {
namespace {

// The project of the demo: the one scene and a short tune, so that a
// screensaver built from it has a file to use from the temp folder.
bool WriteDemoProject(const std::string& folder, const std::string& scenePath, std::string& error) {
    // Four bars keep the tune short; the rest of the style is left as constructed.
    content::MusicStyle style;
    style.bars = 4;
    const std::string music = platform::JoinPath(folder, "demo.mid");
    if (!platform::WriteWholeFile(music, content::ComposeMidi(style))) {
        error = "cannot write " + music;
        return false;
    }
    scene::Project project;
    // Loading the scene file just written into scene slot 0 checks that it reads back; any nonzero
    // result counts as failure.
    if (project.OpenSceneIntoProject(scenePath, 0) != 0) {
        error = "cannot read back " + scenePath;
        return false;
    }
    project.SetScenePath(0, scenePath);
    project.SetName("Quillax Demo");
    project.SetMusicPath(music);
    project.SetOutputPath(platform::JoinPath(folder, "demo.NR"));
    const std::string path = platform::JoinPath(folder, "demo.P3");
    if (!project.SaveProject(path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

const char* const kMakeDemoHelp =
    "usage: qlxm-tool make-demo FOLDER\n"
    "Writes a small demo scene into FOLDER (created when missing): meshes written\n"
    "as .x files, generated PNG textures, two lights, three cameras, fog, a\n"
    "transparent pane, a particle fountain, a lens flare, a 3D text, toon, fur\n"
    "and bump materials, a skinned, animated model and keyed positions and\n"
    "colours, saved as FOLDER/demo.X2; and a project of that one scene with a\n"
    "short generated tune, FOLDER/demo.P3 (with FOLDER/demo.mid), ready for\n"
    "build-saver.\n"
    "Prints the scene file's path.\n";

int MakeDemoCommand(app::AppSetup& setup, const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kMakeDemoHelp, stdout);
            return 0;
        }
    }
    // Exactly one argument is accepted, and one that starts with '-' is taken as an unknown
    // option, so both cases print the usage to stderr and return 2.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fputs(kMakeDemoHelp, stderr);
        return 2;
    }
    std::error_code error;
    // Made absolute so that every path built from it below, including those stored in the scene
    // and the project, is absolute.
    const std::filesystem::path folder = std::filesystem::absolute(args[0], error);
    if (error || !platform::MakeFolders(folder.string())) {
        std::fprintf(stderr, "make-demo: cannot make the folder %s\n", args[0].c_str());
        return 1;
    }
    // Textures get their ids from a library on a device that keeps no
    // pixels: nothing is drawn here.
    gfx::RecordingDevice device;
    setup.SetDevice(&device);

    int status = 0;
    {
        scene::Scene scene;
        DemoScene files;
        std::string reason;
        const std::string path = (folder / "demo.X2").string();
        if (!BuildDemoScene(scene, folder.string(), files, reason)) {
            std::fprintf(stderr, "make-demo: %s\n", reason.c_str());
            status = 1;
        } else if (!scene::SaveScene(scene, path)) {
            std::fprintf(stderr, "make-demo: cannot write %s\n", path.c_str());
            status = 1;
        } else if (!WriteDemoProject(folder.string(), path, reason)) {
            std::fprintf(stderr, "make-demo: %s\n", reason.c_str());
            status = 1;
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    // The textures are released while the device is still set, and the device is unset before it
    // goes out of scope at return.
    setup.Textures().ReleaseAll();
    setup.SetDevice(nullptr);
    return status;
}

}  // namespace tool
