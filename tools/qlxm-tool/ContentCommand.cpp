#include "ContentCommand.h"

#include <cstdio>

#include "Canvas.h"
#include "ContentSet.h"
#include "SpeciesTextures.h"
#include "TankTextures.h"
#include "platform/Files.h"

namespace tool {

const char* const kMakeContentHelp =
    "usage: qlxm-tool make-content FOLDER [--sheets DIR]\n"
    "Writes the default content into FOLDER (created when missing): the fish\n"
    "meshes and species textures (fish/) and the shared textures (Textures/).\n"
    "Everything is generated from code; the same program writes the same files.\n"
    "--sheets also writes species.png (every species picture) and tank.png (the\n"
    "tanks' textures) into DIR.\n";

int MakeContentCommand(const std::vector<std::string>& args) {
    std::string folder;
    std::string sheet;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kMakeContentHelp, stdout);
            return 0;
        }
        if (args[i] == "--sheets" && i + 1 < args.size()) {
            sheet = args[++i];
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
    if (!platform::MakeFolders(folder)) {
        std::fprintf(stderr, "make-content: cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    content::ContentReport report;
    std::string error;
    if (!content::WriteContentSet(folder, report, error)) {
        std::fprintf(stderr, "make-content: %s\n", error.c_str());
        return 1;
    }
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
    std::printf("wrote %zu files into %s\n", report.files.size(), folder.c_str());
    return 0;
}

}  // namespace tool
