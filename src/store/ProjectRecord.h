#pragma once
// The project record: the screensaver's identity, texts, movies, output file,
// scene-sequence track and the paths of its scene files. Stored as the
// project file (*.P3), as key 10001 of a resource pack and as the tank entry
// "pr"; a plain keyed chunk store:
//   key 1    8 bytes   project value A (float), project value B (32-bit)
//   key 2    840 bytes header: name char[256] @0, sequence keys per second
//                      float @256, music path char[126] @260, author char[225]
//                      @386, author address char[225] @611, screensaver id
//                      16-bit @836, scene level 16-bit @838
//   key 3    675 bytes setup movie char[225] @0, preview movie char[225] @225,
//                      225 reserved zero bytes
//   key 10   var       scene-sequence key track image (12-byte records)
//   key 11   255 bytes output file path
//   key 100+k 255 bytes scene file path of slot k (k < 50)
//   key 0    >= 516    older header (read only): name @0, keys per second
//                      @256, music @260, author @386, id @512, level @514

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/KeyedChunkStore.h"

namespace store {

inline constexpr int kMaxProjectScenes = 50;

struct ProjectRecord {
    float valueA = 60.0f;
    uint32_t valueB = 0;
    std::string name = "Untitled Screen Saver";
    float sequenceKeysPerSecond = 10.0f;
    std::string musicPath;
    std::string author;
    std::string authorAddress;
    int32_t screensaverId = 0;
    uint16_t sceneLevel = 0;
    std::string setupMovie;
    std::string previewMovie;
    // The sequence track's stored image; empty when the record has none.
    std::vector<uint8_t> sequenceTrack;
    std::string outputPath;
    // Scene file paths by slot; "" for slots without a stored path.
    std::array<std::string, kMaxProjectScenes> scenePaths;

    // Which parts FromStore found (a header of either kind, both movie
    // fields, the values, a track, an output path); the fields of a missing
    // part keep their defaults. Build ignores them.
    bool hasHeader = false;
    bool hasMovies = false;
    bool hasValues = false;
    bool hasSequenceTrack = false;
    bool hasOutputPath = false;

    // Keys 100 + k first (slots with a path), then 1, 2, 3, 10 and 11.
    KeyedChunkStore Build() const;
    // Reads what the store holds; absent keys keep the defaults. Key 2 wins
    // over the older key 0.
    static ProjectRecord FromStore(const KeyedChunkStore& store);
    // A plain image from a file or pack; nothing when it is not a store.
    static std::optional<ProjectRecord> FromImage(std::span<const uint8_t> image);
};

}  // namespace store
