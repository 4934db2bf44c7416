/*
 * Builds a screensaver from a saved project file outside the editor. BuildSaverCommand parses the
 * arguments and reads the project record. It fills a BuildInput with output locations taken from
 * the setup's folders, optionally overridden by --out, and with the "qlxm" program found beside
 * the running executable. Before calling BuildScreensaver it sets the runtime search folder to the
 * project's folder. It returns 0 on success, 1 for unreadable or invalid input or a failed build,
 * and 2 for bad usage.
 */
#include "BuildSaverCommand.h"

#include <cstdio>

#include "app/setup/AppSetup.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Runtime.h"
#include "store/ProjectRecord.h"
#include "store/SaverBuilder.h"
#include "store/SaverMarker.h"

namespace tool {
namespace {

const char* kHelp =
    "usage: qlxm-tool build-saver PROJECT.P3 [--out FILE] [--aquarium]\n"
    "Builds a screensaver from a saved project: the qlxm program beside this tool,\n"
    "marked as built, followed by the archive of the project's scenes, meshes,\n"
    "textures and music. --out sets the player file (default: the build setup's\n"
    "player path); --aquarium also writes the project's tank data file to its\n"
    "output path and packs the aquarium resources and thumbnails.\n";

}  // namespace

// The first word that does not start with '-' becomes the project; a second such word, an unknown
// option or a --out without a value ends with the help and exit code 2.
int BuildSaverCommand(app::AppSetup& setup, const std::vector<std::string>& args) {
    std::string project;
    std::string out;
    bool aquarium = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--aquarium") {
            aquarium = true;
        } else if (project.empty() && !args[i].empty() && args[i][0] != '-') {
            project = args[i];
        } else {
            std::fprintf(stderr, "build-saver: unexpected argument '%s'\n%s", args[i].c_str(),
                         kHelp);
            return 2;
        }
    }
    if (project.empty()) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    auto bytes = platform::ReadWholeFile(project);
    if (!bytes) {
        std::fprintf(stderr, "build-saver: cannot read %s\n", project.c_str());
        return 1;
    }
    // The whole file must parse as a project record; the record is copied into the build input
    // unchanged.
    auto record = store::ProjectRecord::FromImage(*bytes);
    if (!record) {
        std::fprintf(stderr, "build-saver: %s is not a project file\n", project.c_str());
        return 1;
    }
    const platform::Folders& folders = setup.Folders();
    store::BuildInput input;
    input.record = *record;
    input.aquarium = aquarium;
    input.locations = store::BuildLocations::FromSettings(folders);
    // --out overrides only the player path; the other locations keep the values from the settings.
    if (!out.empty()) {
        input.locations.playerPath = out;
    }
    std::string toolFolder = platform::FolderOfPath(store::OwnExecutablePath());
    input.programPath = platform::JoinPath(toolFolder, "qlxm");
    // Scene files and resources named relative to the project are found beside it.
    platform::GetRuntime().search.projectFolder = platform::FolderOfPath(project);
    store::BuildResult result = store::BuildScreensaver(input);
    if (!result.ok) {
        std::fprintf(stderr, "build-saver: %s\n", result.error.c_str());
        return 1;
    }
    // The count is the number of files BuildScreensaver reports as packed.
    std::printf("wrote %s with %zu packed files\n", input.locations.playerPath.c_str(),
                result.packedFiles.size());
    return 0;
}

}  // namespace tool
