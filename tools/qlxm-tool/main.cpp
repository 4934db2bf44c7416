// qlxm-tool: the command-line companion of qlxm. Inspects and builds the
// system's files without the editor.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ArchiveCommand.h"
#include "BuildSaverCommand.h"
#include "ContentCommand.h"
#include "DemoCommand.h"
#include "PlayCommand.h"
#include "RenderCommand.h"
#include "StoreJson.h"
#include "app/setup/AppSetup.h"
#include "platform/Files.h"

namespace {

// Printed to stdout when help is asked for. It goes to stderr, with exit code 2, when no command
// is given or the command is unknown.
const char* kUsage =
    "usage: qlxm-tool <command> [options]\n"
    "\n"
    "commands:\n"
    "  dump [--full] FILE                     print a store file as JSON\n"
    "  store --plain|--compressed IN.json OUT build a store file from that JSON\n"
    "  archive list|extract|build ...         packed archives of screensavers and tanks\n"
    "  build-saver PROJECT.P3 [--out FILE]    build a screensaver from a project\n"
    "  make-demo FOLDER                       write a small demo scene (demo.X2)\n"
    "  make-content FOLDER                    write the default content (fish, tanks, music)\n"
    "  render SCENE.X2 --size WxH --time T --out FILE.png [--camera N]\n"
    "                                         draw one frame of a scene headless\n"
    "  play FILE --size WxH --fps N --seconds S [--out DIR --every K] [--stats]\n"
    "                                         play a scene, project, tank or screensaver\n"
    "                                         headless with the player's frame loop\n"
    "\n"
    "Run 'qlxm-tool <command> --help' for a command's details.\n";

const char* kDumpHelp =
    "usage: qlxm-tool dump [--full] FILE\n"
    "Prints a keyed chunk store file (plain or compressed) as JSON. Blobs that are\n"
    "stores themselves are shown nested, printable zero-terminated texts as \"text\",\n"
    "anything else as \"hex\", cut after 64 bytes unless --full is given.\n";

const char* kStoreHelp =
    "usage: qlxm-tool store --plain|--compressed IN.json OUT\n"
    "Builds a store file from the JSON shape that 'dump --full' prints.\n";

// Scans every argument, so a help flag anywhere after the command selects help over all other
// handling.
bool WantsHelp(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") {
            return true;
        }
    }
    return false;
}

// --full may appear anywhere; the first argument not starting with '-' is the file, and anything
// further is an error with exit code 2. A read failure, or bytes that DescribeStoreFile recognises
// as neither plain nor compressed, exits with 1; the JSON prints with two-space indentation.
int Dump(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        std::fputs(kDumpHelp, stdout);
        return 0;
    }
    bool full = false;
    std::string path;
    for (const auto& arg : args) {
        if (arg == "--full") {
            full = true;
        } else if (path.empty() && (arg.empty() || arg[0] != '-')) {
            path = arg;
        } else {
            std::fprintf(stderr, "dump: unexpected argument '%s'\n%s", arg.c_str(), kDumpHelp);
            return 2;
        }
    }
    if (path.empty()) {
        std::fputs(kDumpHelp, stderr);
        return 2;
    }
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        std::fprintf(stderr, "dump: cannot read %s\n", path.c_str());
        return 1;
    }
    auto json = tool::DescribeStoreFile(*bytes, full);
    if (!json) {
        std::fprintf(stderr, "dump: %s is not a store file (plain or compressed)\n", path.c_str());
        return 1;
    }
    std::cout << json->dump(2) << "\n";
    return 0;
}

int Store(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        std::fputs(kStoreHelp, stdout);
        return 0;
    }
    // Exactly three arguments in fixed order: the mode, the JSON input and the output path.
    if (args.size() != 3 || (args[0] != "--plain" && args[0] != "--compressed")) {
        std::fputs(kStoreHelp, stderr);
        return 2;
    }
    std::ifstream in(args[1]);
    if (!in) {
        std::fprintf(stderr, "store: cannot read %s\n", args[1].c_str());
        return 1;
    }
    // With exceptions off, invalid JSON comes back as a discarded value instead of throwing, and
    // the next check turns it into exit code 1.
    tool::Json json = tool::Json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        std::fprintf(stderr, "store: %s is not valid JSON\n", args[1].c_str());
        return 1;
    }
    store::KeyedChunkStore store;
    std::string error;
    if (!tool::StoreFromJson(json, store, error)) {
        std::fprintf(stderr, "store: %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    // The same store is written either as a plain image or as a compressed block, the two formats
    // dump recognises.
    std::vector<uint8_t> bytes =
        args[0] == "--plain" ? store.SerializeToVector() : store.SerializeCompressed();
    if (!platform::WriteWholeFile(args[2], bytes)) {
        std::fprintf(stderr, "store: cannot write %s\n", args[2].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, so args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // With no arguments the usage is an error (stderr, exit 2); asked for explicitly it is
        // normal output (stdout, exit 0).
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::printf("qlxm-tool %s\n", QLX_VERSION);
        return 0;
    }
    std::string command = args[0];
    // The command is removed, so each handler sees only its own options.
    args.erase(args.begin());
    // dump, store and archive work on files alone and run without an application set-up.
    if (command == "dump") {
        return Dump(args);
    }
    if (command == "store") {
        return Store(args);
    }
    if (command == "archive") {
        return tool::ArchiveCommand(args);
    }
    // The commands that load scenes, meshes and textures run with the set-up
    // qlxm itself uses.
    if (command == "build-saver" || command == "make-demo" || command == "render" ||
        command == "play" || command == "make-content") {
        // The set-up reads the search folders before any command runs, so scenes, meshes and
        // textures resolve through the same folders for each of these commands.
        app::AppSetup setup;
        setup.ReadEditorSearchFolders();
        if (command == "build-saver") {
            return tool::BuildSaverCommand(setup, args);
        }
        if (command == "make-demo") {
            return tool::MakeDemoCommand(setup, args);
        }
        if (command == "play") {
            return tool::PlayCommand(setup, args);
        }
        if (command == "make-content") {
            return tool::MakeContentCommand(setup, args);
        }
        // Render is the only command in the condition above not handled by the earlier branches.
        return tool::RenderCommand(setup, args);
    }
    // Any other command prints the general usage and exits with 2, the same code as bad arguments.
    std::fprintf(stderr, "qlxm-tool: unknown command '%s'\n%s", command.c_str(), kUsage);
    return 2;
}
