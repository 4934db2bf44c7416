/*
 * Lists, extracts and builds the packed archives found in built screensavers and tank data files.
 * ArchiveCommand picks the subcommand from the first argument; List and Extract both go through
 * OpenFile, which first tries the built-screensaver layout (archive keyed by the program's own
 * key) and then falls back to reading the whole file under the fixed tank key. Build gathers
 * NAME=FILE entries into a PackedArchive and either writes the tank image alone or appends the
 * image and its length to a marked copy of a program. Every path returns 0 on success, 1 when a
 * file cannot be read or written, and 2 for bad usage.
 */
#include "ArchiveCommand.h"

#include <cstdio>

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "store/PackedArchive.h"
#include "store/ResourcePack.h"
#include "store/SaverMarker.h"

namespace tool {
namespace {

// Printed to stdout for --help and to stderr, with exit code 2, for every usage error in this
// file.
const char* kArchiveHelp =
    "usage: qlxm-tool archive list FILE\n"
    "       qlxm-tool archive extract FILE DIR\n"
    "       qlxm-tool archive build (--tank | --program PROGRAM) OUT NAME=FILE...\n"
    "FILE is a built screensaver (archive appended to the program, keyed by it) or a\n"
    "tank data file (*.NR, keyed by the tank key). 'list' prints the entries with\n"
    "their sizes, and the files inside resource packs (scrdata, bgdata, thumbs);\n"
    "'extract' writes every entry into DIR under its name; 'build' makes a tank\n"
    "file, or a screensaver from PROGRAM (marked as built) and the entries.\n";

// The archive of a file, opened in its own buffer.
struct OpenedArchive {
    // Owns the bytes the archive was opened from, kept in the same struct so the buffer handed to
    // Open lives as long as the archive beside it.
    std::vector<uint8_t> bytes;
    store::PackedArchive archive;
    // "screensaver" or "tank" once OpenFile succeeds; List prints it in its header line.
    const char* kind = "";
};

// Reads the file and tries the two layouts in order, leaving the buffer, the opened archive and
// its kind in opened; on failure it prints its own message, so callers only return 1.
bool OpenFile(const std::string& path, OpenedArchive& opened) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        std::fprintf(stderr, "archive: cannot read %s\n", path.c_str());
        return false;
    }
    // A built screensaver first: the archive sits before a length word.
    if (auto saver = store::SplitSaverFile(*bytes); saver && saver->imageLength > 0) {
        // The key is copied into its own vector before saver->bytes is moved out on the next line,
        // so the key does not depend on that buffer.
        std::vector<uint8_t> key(saver->Key().begin(), saver->Key().end());
        opened.bytes = std::move(saver->bytes);
        // Moving a std::vector keeps its allocation, so imageOffset and imageLength still address
        // the archive image inside opened.bytes.
        std::span<uint8_t> image(opened.bytes.data() + saver->imageOffset, saver->imageLength);
        if (opened.archive.Open(image, key)) {
            opened.kind = "screensaver";
            return true;
        }
    }
    // The screensaver layout was missing, empty or failed to open: the whole file is tried as a
    // tank data file.
    opened.bytes = std::move(*bytes);
    if (opened.archive.Open(opened.bytes, store::PackedArchive::TankKey())) {
        opened.kind = "tank";
        return true;
    }
    std::fprintf(stderr, "archive: %s holds no archive this program can open\n", path.c_str());
    return false;
}

// Prints the files inside a resource pack entry, indented under the entry line. "thumbs" (any
// case) is loaded with LoadPlain and the other packs with Load; if loading fails nothing more is
// printed, and the recorder keeps the loader's messages out of the output.
void ListPack(const store::PackedArchive::Entry& entry) {
    platform::MessageRecorder quiet;  // an entry that is not a pack is listed plainly
    store::ResourcePack pack;
    bool loaded = platform::EqualsNoCase(entry.name, "thumbs") ? pack.LoadPlain(entry.data)
                                                               : pack.Load(entry.data);
    if (!loaded) {
        return;
    }
    for (const auto& file : pack.Files()) {
        std::printf("    %10zu  %s\n", file.bytes.size(), file.path.c_str());
    }
    // The project record is listed after the files, showing only its size.
    if (pack.ProjectRecord()) {
        std::printf("    %10zu  (project record)\n", pack.ProjectRecord()->size());
    }
}

// Prints a header, then one line per entry with its size right-aligned in ten columns, for example
// "      4096  scrdata", followed by the pack contents of the three known pack names.
int List(const std::string& path) {
    OpenedArchive opened;
    if (!OpenFile(path, opened)) {
        return 1;
    }
    std::printf("%s archive, %zu entries\n", opened.kind, opened.archive.Entries().size());
    for (const auto& entry : opened.archive.Entries()) {
        std::printf("%10zu  %s\n", entry.data.size(), entry.name.c_str());
        // Names are compared without case, so "SCRDATA" is listed as a pack too.
        for (const char* packName : {"scrdata", "bgdata", "thumbs"}) {
            if (platform::EqualsNoCase(entry.name, packName)) {
                ListPack(entry);
            }
        }
    }
    return 0;
}

// Writes each entry into folder under its name. Names that SafeFileName rejects are skipped with a
// message and do not count as failures; a failed write is counted and the loop goes on, so one bad
// entry does not stop the others, and the result is 1 if any write failed.
int Extract(const std::string& path, const std::string& folder) {
    OpenedArchive opened;
    if (!OpenFile(path, opened)) {
        return 1;
    }
    if (!platform::MakeFolders(folder)) {
        std::fprintf(stderr, "archive: cannot create %s\n", folder.c_str());
        return 1;
    }
    int failures = 0;
    for (const auto& entry : opened.archive.Entries()) {
        auto name = store::SafeFileName(entry.name);
        if (!name) {
            std::fprintf(stderr, "archive: skipped an entry named '%s'\n", entry.name.c_str());
            continue;
        }
        std::string target = platform::JoinPath(folder, *name);
        if (!platform::WriteWholeFile(target, entry.data.data(), entry.data.size())) {
            std::fprintf(stderr, "archive: cannot write %s\n", target.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Receives the words after "build": the mode comes first (--tank, or --program with its path),
// then OUT, then zero or more NAME=FILE pairs. For "--program qlxm out.scr scrdata=a.bin", program
// is "qlxm", out is "out.scr" and one entry "scrdata" is read from a.bin.
int Build(const std::vector<std::string>& args) {
    size_t next = 0;
    bool tank = false;
    std::string program;
    if (next < args.size() && args[next] == "--tank") {
        tank = true;
        ++next;
    } else if (next + 1 < args.size() && args[next] == "--program") {
        program = args[next + 1];
        next += 2;
    } else {
        std::fputs(kArchiveHelp, stderr);
        return 2;
    }
    if (next >= args.size()) {
        std::fputs(kArchiveHelp, stderr);
        return 2;
    }
    std::string out = args[next++];
    store::PackedArchive archive;
    for (; next < args.size(); ++next) {
        // Splits at the first '=', so "a=b=c" becomes the name "a" and the file "b=c".
        size_t equals = args[next].find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "archive: '%s' is not NAME=FILE\n", args[next].c_str());
            return 2;
        }
        std::string name = args[next].substr(0, equals);
        std::string file = args[next].substr(equals + 1);
        auto bytes = platform::ReadWholeFile(file);
        if (!bytes) {
            std::fprintf(stderr, "archive: cannot read %s\n", file.c_str());
            return 1;
        }
        // A negative result from Add is reported as an over-long name, and nothing is written.
        if (archive.Add(*bytes, name) < 0) {
            std::fprintf(stderr, "archive: entry name '%s' is longer than 27 characters\n",
                         name.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> output;
    if (tank) {
        output = archive.Build(store::PackedArchive::TankKey());
    } else {
        auto stub = platform::ReadWholeFile(program);
        // WriteMarker marks the program copy as built; when it refuses, the file is reported as
        // not being a qlxm program.
        if (!stub || !store::WriteMarker(*stub, true)) {
            std::fprintf(stderr, "archive: %s is not a qlxm program\n", program.c_str());
            return 1;
        }
        output = *stub;
        // The image is keyed by the marked program bytes, the same bytes it is appended to.
        std::vector<uint8_t> image = archive.Build(*stub);
        output.insert(output.end(), image.begin(), image.end());
        // The length word comes after the image, giving program, image, length: the layout
        // OpenFile looks for first.
        platform::ByteWriter(output).U32(static_cast<uint32_t>(image.size()));
    }
    if (!platform::WriteWholeFile(out, output)) {
        std::fprintf(stderr, "archive: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// With no arguments the help goes to stderr with exit code 2; --help or -h sends it to stdout with
// 0. "list" needs exactly one path and "extract" exactly two; "build" passes the rest of the words
// on to Build; anything else prints the help and returns 2.
int ArchiveCommand(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kArchiveHelp, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "list" && args.size() == 2) {
        return List(args[1]);
    }
    if (args[0] == "extract" && args.size() == 3) {
        return Extract(args[1], args[2]);
    }
    if (args[0] == "build") {
        return Build(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    std::fputs(kArchiveHelp, stderr);
    return 2;
}

}  // namespace tool
