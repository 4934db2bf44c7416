/*
 * Generates the default content set. MakeContentCommand writes the generated files, optionally the
 * two texture sheets, and then, unless --no-tanks is given, runs BuildTanks. For each default
 * tank, BuildTanks builds the scene on a recording device and writes its project. When a headless
 * EGL display is available it also plays the project to take a preview picture. It then re-reads
 * the project and runs the screensaver builder in aquarium mode. Only the first tank's screensaver
 * is kept as install/Nerulia.scr; for the other tanks the .scr is deleted and only the files the
 * builder writes beside it remain.
 */
#include "ContentCommand.h"

#include <cstdio>
#include <filesystem>

#include "Canvas.h"
#include "ContentSet.h"
#include "PlayCommand.h"
#include "SpeciesTextures.h"
#include "TankTextures.h"
#include "Tanks.h"
#include "app/setup/AppSetup.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/Resample.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "scene/Scene.h"
#include "store/ProjectRecord.h"
#include "store/SaverBuilder.h"
#include "store/SaverMarker.h"

namespace tool {
namespace {

// The species of the preview pictures: twelve that look unlike each other.
const std::vector<int32_t> kPreviewFish = {4, 11, 16, 21, 8, 23, 2, 12, 20, 25, 5, 7};

// Messages of the engine (the builder's "Done!") are kept out of the output.
class QuietMessages {
public:
    // SetMessageSink returns the sink it replaces, and the destructor puts it back. Copying is
    // deleted because the installed lambda captures this, so only this object may restore the
    // previous sink.
    QuietMessages()
        : m_previous(platform::SetMessageSink(
              [this](const std::string&, const std::string& text) { m_text += text; })) {}
    ~QuietMessages() { platform::SetMessageSink(m_previous); }
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    platform::MessageSink m_previous;
};

// Plays the tank's scene for a few seconds and keeps the last frame as its
// preview picture (320 x 240).
bool WritePreview(app::AppSetup& setup, const std::string& projectPath,
                  const content::ContentFolders& folders, const std::string& out,
                  std::string& error) {
    // 640 x 480 at 20 fps for 3 seconds gives about 60 frames; the callback copies each frame into
    // last, so after Play returns it holds the final one.
    PlayRequest request;
    request.path = projectPath;
    request.width = 640;
    request.height = 480;
    request.fps = 20.0;
    request.seconds = 3.0;
    request.dataFolder = folders.fish();
    request.fish = kPreviewFish;
    PlayStats stats;
    std::optional<gfx::Image> last;
    if (!Play(setup, request, stats, error,
              [&last](uint32_t, double, const gfx::Image& frame) { last = frame; }) ||
        !last) {
        return false;
    }
    // A box filter shrinking 640 x 480 to 320 x 240 averages each 2 x 2 block into one pixel.
    gfx::ImageFilter filter;
    filter.kind = gfx::FilterKind::Box;
    const std::optional<gfx::Image> small = gfx::ResizeImage(*last, 320, 240, filter);
    // Fails if either the resize or the PNG write fails; error is not set in that case.
    return small && content::WritePngFile(out, *small);
}

// Stops at the first failing tank with error prefixed by the tank's title; tanks already finished
// keep their files.
bool BuildTanks(app::AppSetup& setup, const content::ContentFolders& folders, bool previews,
                std::string& error) {
    // Creates every output folder before any tank is built, so a missing folder fails before any
    // work is done.
    for (const std::string& folder :
         {folders.tanks(), folders.thumbs(), platform::JoinPath(folders.install(), "data")}) {
        if (!platform::MakeFolders(folder)) {
            error = "cannot make the folder " + folder;
            return false;
        }
    }
    // The mesh and texture pair of each generated species, the same for every tank's build.
    std::vector<store::FishFiles> species;
    for (const content::SpeciesArt& art : content::SpeciesArtList()) {
        species.push_back({art.mesh, art.texture});
    }
    const std::string program =
        platform::JoinPath(platform::FolderOfPath(store::OwnExecutablePath()), "qlxm");
    for (const content::TankInfo& tank : content::DefaultTanks()) {
        std::string projectPath;
        {
            // Texture ids come from the library on a device that keeps no
            // pixels: nothing is drawn while the scene is built and saved.
            gfx::RecordingDevice device;
            // The setup uses the stack-local device only inside this block.
            setup.SetDevice(&device);
            scene::Scene scene;
            const bool built = content::BuildTankScene(tank, folders, scene, error);
            if (built) {
                projectPath = content::WriteTankProject(tank, folders, scene, error);
            }
            // The order matters: the scene's device objects and the library's textures are
            // released before the device is unset, since the device is destroyed at the end of
            // this block and nothing may keep referring to it.
            scene.InvalidateDeviceObjects();
            setup.Textures().ReleaseAll();
            setup.SetDevice(nullptr);
            // An empty path means either BuildTankScene or WriteTankProject failed; each fills
            // error itself, and only the title is added here.
            if (projectPath.empty()) {
                error = tank.title + ": " + error;
                return false;
            }
        }
        // The project gives the scene its scene level (the fish's scale).
        const std::string preview = platform::JoinPath(folders.thumbs(), tank.file + ".png");
        // The preview plays the written project file, not the scene in memory, so it sees the same
        // record the builder reads below.
        if (previews && !WritePreview(setup, projectPath, folders, preview, error)) {
            error = tank.title + " preview: " + error;
            return false;
        }
        // A missing file and a file that does not parse as a project are both reported as
        // unreadable.
        const std::optional<platform::Bytes> bytes = platform::ReadWholeFile(projectPath);
        std::optional<store::ProjectRecord> record;
        if (bytes) {
            record = store::ProjectRecord::FromImage(*bytes);
        }
        if (!record) {
            error = "cannot read " + projectPath;
            return false;
        }
        store::BuildInput input;
        input.record = *record;
        input.aquarium = true;
        input.programPath = program;
        input.species = species;
        input.locations.resourceInclude = folders.tank();
        input.locations.fishData = folders.fish();
        input.locations.thumbnails = folders.thumbs();
        // The default screensaver carries Coral Reef; the other tanks keep
        // only their tank files.
        const bool main = &tank == &content::DefaultTanks().front();
        // The first tank goes to install/Nerulia.scr; any other tank with file F goes to
        // tanks/F.scr, which is deleted after the build.
        input.locations.playerPath = main ? platform::JoinPath(folders.install(), "Nerulia.scr")
                                          : platform::JoinPath(folders.tanks(), tank.file + ".scr");
        // Scoped to one iteration: engine messages printed during this tank's build, such as the
        // builder's "Done!", are collected instead of shown, and the previous sink returns before
        // the next tank.
        QuietMessages quiet;
        const store::BuildResult result = store::BuildScreensaver(input);
        if (!result.ok) {
            error = tank.title + ": " + result.error;
            return false;
        }
        if (!main) {
            std::error_code ignored;
            // Removal errors are ignored, so a leftover .scr does not fail the command.
            std::filesystem::remove(input.locations.playerPath, ignored);
        }
    }
    return true;
}

}  // namespace

const char* const kMakeContentHelp =
    "usage: qlxm-tool make-content FOLDER [--no-tanks] [--sheets DIR]\n"
    "Writes the default content into FOLDER (created when missing): the fish\n"
    "meshes and species textures (fish/), shared textures (Textures/), music\n"
    "(music/), the tanks' textures and models (tank/), the tank scenes and\n"
    "projects (tanks/), their preview pictures (thumbs/), and the default\n"
    "screensaver with the tank files (install/Nerulia.scr, install/data/*.NR),\n"
    "built from the qlxm beside this tool. Everything is generated from code;\n"
    "the same program writes the same files. --no-tanks stops after the files;\n"
    "--sheets also writes species.png and tank.png (the textures side by side)\n"
    "into DIR.\n";

// The first word not starting with '-' is the output folder; --sheets takes the next word as its
// folder; anything else, including a second folder, prints the help and returns 2.
int MakeContentCommand(app::AppSetup& setup, const std::vector<std::string>& args) {
    std::string folder;
    std::string sheet;
    bool tanks = true;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kMakeContentHelp, stdout);
            return 0;
        }
        if (args[i] == "--sheets" && i + 1 < args.size()) {
            sheet = args[++i];
        } else if (args[i] == "--no-tanks") {
            tanks = false;
        } else if (folder.empty() && !args[i].empty() && args[i][0] != '-') {
            folder = args[i];
        } else {
            std::fprintf(stderr, "make-content: unexpected argument '%s'\n%s", args[i].c_str(),
                         kMakeContentHelp);
            return 2;
        }
    }
    if (folder.empty()) {
        std::fputs(kMakeContentHelp, stderr);
        return 2;
    }
    std::error_code ignored;
    // All later paths, including the content folders given to BuildTanks, come from this absolute
    // form.
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
    if (!platform::MakeFolders(absolute.string())) {
        std::fprintf(stderr, "make-content: cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    content::ContentReport report;
    std::string error;
    if (!content::WriteContentSet(absolute.string(), report, error)) {
        std::fprintf(stderr, "make-content: %s\n", error.c_str());
        return 1;
    }
    // The sheets are written only with --sheets, and their folder is created if missing.
    if (!sheet.empty()) {
        const std::string species = platform::JoinPath(sheet, "species.png");
        const std::string tank = platform::JoinPath(sheet, "tank.png");
        if (!platform::MakeFolders(sheet) ||
            !content::WritePngFile(species, content::SpeciesContactSheet()) ||
            !content::WritePngFile(tank, content::TankTextureSheet())) {
            std::fprintf(stderr, "make-content: cannot write the sheets into %s\n", sheet.c_str());
            return 1;
        }
    }
    if (tanks) {
        content::ContentFolders folders{absolute.string()};
        // Without a display the tanks are still built, only without their preview pictures.
        const bool previews = gfx::EglHeadlessContext::DisplayAvailable();
        if (!BuildTanks(setup, folders, previews, error)) {
            std::fprintf(stderr, "make-content: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("wrote the content into %s\n", absolute.string().c_str());
    return 0;
}

}  // namespace tool
