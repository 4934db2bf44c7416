#pragma once
// The files a built screensaver or a tank carries, packed into one keyed
// chunk store:
//   key 0        plain image of the path list: full paths (zero-terminated)
//                under the keys 2, 4, 6, ... in collection order
//   key k >= 1   the bytes of the k-th path of the list (slots in order whose
//                key lies in 0..9999)
//   key 10001    the project record (absent in thumbnail packs)
// Files are found by file name alone (folder and case ignored), and only while
// a built screensaver plays.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/KeyedChunkStore.h"

namespace store {

inline constexpr int32_t kProjectRecordKey = 10001;

class ResourcePack {
public:
    // The payload of "scrdata" or "bgdata" (compressed store).
    bool Load(std::span<const uint8_t> compressedPayload);
    // The payload of "thumbs" (plain store).
    bool LoadPlain(std::span<const uint8_t> plainPayload);
    void Clear();
    bool Empty() const { return m_files.empty(); }

    // The packed file whose path has this file name, regardless of the
    // playing state (ResourcePacks::Find applies that rule).
    std::optional<std::span<const uint8_t>> FindFile(std::string_view fileName) const;

    // Writes every packed file that is not a mesh or image into folder under
    // its file name. Names that could leave the folder are skipped. Returns
    // the file names written, in pack order (each once), so that the player
    // can delete exactly its own files when it ends.
    std::vector<std::string> Extract(const std::string& folder) const;

    // The project record (key 10001), if packed.
    std::optional<std::span<const uint8_t>> ProjectRecord() const;
    const KeyedChunkStore& Data() const { return m_data; }

    struct File {
        std::string path;
        std::span<const uint8_t> bytes;
    };
    const std::vector<File>& Files() const { return m_files; }

private:
    bool BuildIndex();

    KeyedChunkStore m_data;
    std::vector<File> m_files;
};

// The packs searched for resources while a built screensaver plays: the
// program's own "scrdata" first, the current tank's "bgdata" second.
class ResourcePacks {
public:
    ResourcePack& First() { return m_first; }
    ResourcePack& Second() { return m_second; }
    const ResourcePack& First() const { return m_first; }
    const ResourcePack& Second() const { return m_second; }

    // Nothing unless the runtime's playing flag is set.
    std::optional<std::span<const uint8_t>> Find(std::string_view fileName) const;

private:
    ResourcePack m_first;
    ResourcePack m_second;
};

// A file name that is safe to create inside a folder: the last component of
// a stored path (either separator), not empty, not "." or "..".
std::optional<std::string> SafeFileName(std::string_view storedPath);

}  // namespace store
