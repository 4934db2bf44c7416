/*
 * Builds a screensaver. The music, the scene files and, in aquarium mode, the resources and fish
 * files are gathered into collectors. A separate tank file is written when in aquarium mode, and
 * then the player: a copy of the program with its marker set, followed by a scrambled archive and
 * that archive's size. The archive is keyed by the exact program bytes it follows, so the marker
 * must be written before the archive is built. Each failure shows a message and returns with error
 * set and ok false.
 */
#include "store/SaverBuilder.h"

#include <filesystem>

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "store/FileCollector.h"
#include "store/PackedArchive.h"
#include "store/ResourcePack.h"
#include "store/ResourceSearch.h"
#include "store/SaverMarker.h"
#include "store/SceneFiles.h"

namespace store {
namespace {

constexpr size_t kMaxFolderFiles = 1000;

// Files of a folder with names longer than 4 characters, at most 1000, in
// name order so that builds are repeatable.
std::vector<std::string> FolderFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // Given an error code, a missing folder yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // Names of four characters or fewer, such as "a.x", are skipped.
        if (entry.is_regular_file(error) && entry.path().filename().string().size() > 4) {
            files.push_back(entry.path().string());
        }
    }
    // Sorting comes before truncation, so the first 1000 names in sorted order are kept, whatever
    // the directory order.
    std::sort(files.begin(), files.end());
    if (files.size() > kMaxFolderFiles) {
        files.resize(kMaxFolderFiles);
    }
    return files;
}

std::vector<uint8_t> PackWithRecord(const FileCollector& collector, const ProjectRecord& record) {
    KeyedChunkStore pack = BuildPack(collector);
    // The serialized record goes beside the files under key 10001 before the whole store is
    // compressed.
    pack.Set(kProjectRecordKey, record.Build().SerializeToVector());
    return pack.SerializeCompressed();
}

}  // namespace

BuildLocations BuildLocations::FromSettings(const platform::Folders& folders) {
    BuildLocations locations;
    // Each location comes from a setting, defaulting to a name under the install folder.
    locations.playerPath = platform::ReadSettingString(
        "BuildPlayer", platform::JoinPath(folders.install, "Nerulia 2.scr"));
    locations.resourceInclude = platform::ReadSettingString(
        "BuildResources", platform::JoinPath(folders.install, "resources"));
    locations.fishData =
        platform::ReadSettingString("BuildFishData", platform::JoinPath(folders.install, "fish"));
    locations.thumbnails =
        platform::ReadSettingString("BuildThumbs", platform::JoinPath(folders.install, "thumbs"));
    return locations;
}

BuildResult BuildScreensaver(const BuildInput& input) {
    BuildResult result;
    FileCollector main;
    FileCollector tank(&main);
    // In aquarium mode the scene files go to the tank collector, which is built with the main one,
    // and end up in the tank file; otherwise they go into the player's own pack.
    FileCollector& sceneCollector = input.aquarium ? tank : main;

    if (!input.record.musicPath.empty()) {
        if (auto music = FindResourceFile(input.record.musicPath)) {
            main.Add(*music);
        }
    }
    if (input.aquarium) {
        for (const std::string& file : FolderFiles(input.locations.resourceInclude)) {
            main.Add(file);
        }
        for (const FishFiles& fish : input.species) {
            for (const std::string& name : {fish.model, fish.texture}) {
                std::string path = platform::JoinPath(input.locations.fishData, name);
                if (!name.empty() && platform::FileExists(path)) {
                    main.Add(path);
                }
            }
        }
    }
    for (const std::string& scene : input.record.scenePaths) {
        if (scene.empty() || !platform::FileExists(scene)) {
            continue;
        }
        // A scene's dependent files are collected before the scene itself.
        CollectSceneFiles(scene, sceneCollector);
        sceneCollector.Add(scene);
    }

    // The player: this program with the marker set. A program that is itself
    // a built screensaver gives its unmarked program part.
    auto program = platform::ReadWholeFile(input.programPath);
    // A program without a marker cannot serve as the player, so the build stops here.
    if (!program || !FindMarker(*program)) {
        result.error = "cannot read the player program " + input.programPath;
        platform::ShowMessage("%s", result.error.c_str());
        return result;
    }
    if (ReadMarker(*program) == MarkerState::Marked) {
        if (auto saver = SplitSaverFile(*program)) {
            // Cuts off the earlier archive and its trailer, leaving only the program part.
            program->resize(saver->imageOffset);
        }
    }
    // Must come before archive.Build below, because the key is these exact program bytes.
    WriteMarker(*program, true);

    PackedArchive archive;
    archive.Add(PackWithRecord(main, input.record), "scrdata");
    if (input.aquarium) {
        PackedArchive tankArchive;
        tankArchive.Add(input.record.Build().SerializeToVector(), "pr");
        if (auto movie = FindResourceFile(input.record.previewMovie)) {
            if (auto bytes = platform::ReadWholeFile(*movie)) {
                tankArchive.Add(*bytes, "pflash");
            }
        }
        tankArchive.Add(PackWithRecord(tank, input.record), "bgdata");
        // The tank file uses the fixed key instead of the program bytes, so reading it does not
        // depend on this program.
        std::vector<uint8_t> tankImage = tankArchive.Build(PackedArchive::TankKey());
        // The tank is written before the player; if that write fails, no player is written.
        if (input.record.outputPath.empty() ||
            !platform::WriteWholeFile(input.record.outputPath, tankImage)) {
            result.error = "cannot write the tank file " + input.record.outputPath;
            platform::ShowMessage("%s", result.error.c_str());
            return result;
        }
        FileCollector thumbs;
        for (const std::string& file : FolderFiles(input.locations.thumbnails)) {
            thumbs.Add(file);
        }
        // Thumbnails are stored as a plain, uncompressed store, the form LoadPlain reads.
        archive.Add(BuildPack(thumbs).SerializeToVector(), "thumbs");
    }
    std::string setup =
        !input.record.setupMovie.empty()
            ? input.record.setupMovie
            : platform::JoinPath(platform::FolderOfPath(input.programPath), "ssetup.swf");
    if (auto bytes = platform::ReadWholeFile(setup)) {
        archive.Add(*bytes, "sflash");
    }

    std::vector<uint8_t> image = archive.Build(*program);
    std::vector<uint8_t> output = std::move(*program);
    output.insert(output.end(), image.begin(), image.end());
    // The trailing size lets a reader find the archive from the end: a 500000-byte program with a
    // 2000-byte image gives 502004 bytes, and the image starts at 502004 - 4 - 2000.
    platform::ByteWriter(output).U32(static_cast<uint32_t>(image.size()));
    if (!platform::WriteWholeFile(input.locations.playerPath, output)) {
        result.error = "cannot write " + input.locations.playerPath;
        platform::ShowMessage("%s", result.error.c_str());
        return result;
    }
    std::error_code error;
    // Adds execute bits for owner, group and others; a failure here is ignored and the build still
    // counts as done.
    std::filesystem::permissions(input.locations.playerPath,
                                 std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, error);
    result.packedFiles = main.PathList();
    result.tankFiles = tank.PathList();
    result.ok = true;
    platform::ShowMessage("Done!");
    return result;
}

}  // namespace store
