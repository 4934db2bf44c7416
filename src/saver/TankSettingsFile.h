#pragma once
// The settings file "Nerulia.conf" in the install folder: a plain keyed chunk
// store holding one block per tank (key 2000 + tank id) and the shared block
// 1593, each a plain store with the records of SettingsRecords.h under keys
// 1, 2 and 3. Blocks are read and written in memory; Write replaces the file
// safely (a temporary file renamed over it), so a failed write keeps the old
// file. Keys of the file and of a block that are not written here are kept.
//
// Tank ids: 3762 + index in the tank list (index 30 also gives 3762). Ids
// 2001..2999 are taken as id + 1000, 3792 as 3762; ids above 9999 (and
// negative ones) are refused.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "saver/SettingsRecords.h"
#include "store/KeyedChunkStore.h"

namespace saver {

inline constexpr const char* kSettingsFileName = "Nerulia.conf";
inline constexpr int32_t kSharedBlockKey = 1593;
inline constexpr int32_t kTankBlockBase = 2000;
inline constexpr int32_t kFirstTankId = 3762;
inline constexpr int32_t kMaxTankId = 9999;
inline constexpr int32_t kDisplayMusicKey = 1;
inline constexpr int32_t kAquariumKey = 2;
inline constexpr int32_t kPresetSelectionKey = 3;

// The id a load or save works on, or nothing for a refused id.
std::optional<int32_t> MapTankId(int32_t id);
// 3762 + index; index 30 wraps to 3762.
int32_t TankIdForIndex(int index);
// install folder + "/Nerulia.conf".
std::string SettingsFilePath(const platform::Folders& folders);

struct SettingsOptions {
    // "smst" is "1": the display and music record comes from (and also goes
    // to) the shared block 1593.
    bool shared = false;
    // Aquarium mode: blocks carry the aquarium records (keys 2 and 3).
    bool aquariumMode = true;
    // Scene variant for the preset defaults and the selection's current
    // entry (0 = none set).
    int variant = 0;
    // The program's own mixer volume, for the defaults (0..65535).
    float volumeLeft = AquariumSettings::kFullVolume;
    float volumeRight = AquariumSettings::kFullVolume;

    // "smst" read from the settings store.
    static bool SharedFromSettingsStore();
};

class TankSettingsFile {
public:
    explicit TankSettingsFile(std::string path);

    // Reads the file into memory. A missing file gives an empty store; a file
    // that is not a store gives "config corupt" and an empty store, and its
    // bytes are put aside by the next Write.
    void Read();
    // Writes the store as the whole file when a Save changed it. A corrupt
    // file read before is kept beside it as "Nerulia.conf.bad" first.
    // Returns false when the file could not be written.
    bool Write();

    // Applies the tank's block to settings: defaults first, then what the
    // file holds. When the file or the block is missing the defaults are
    // saved into the store (Write puts them on disk).
    void Load(int32_t id, TankSettings& settings, const SettingsOptions& options);
    // Files the records as the tank's block (and as the shared block when
    // shared). Returns false for a refused id or id 0, which save nothing.
    bool Save(int32_t id, const TankSettings& settings, const SettingsOptions& options);

    bool Exists() const { return m_exists; }
    bool Dirty() const { return m_dirty; }
    const std::string& Path() const { return m_path; }
    const store::KeyedChunkStore& Store() const { return m_store; }

private:
    bool ReadBlock(int32_t key, store::KeyedChunkStore& block) const;

    std::string m_path;
    store::KeyedChunkStore m_store;
    bool m_exists = false;
    bool m_dirty = false;
    std::vector<uint8_t> m_corrupt;  // the bytes of a corrupt file, until put aside
};

// The player's operations on the file on disk: read, apply, and write back
// when defaults were added.
TankSettings LoadTankSettings(int32_t id, const std::string& path, const SettingsOptions& options);
// Reads the file, files the block and writes the file. False when the id
// saves nothing or the file could not be written.
bool SaveTankSettings(int32_t id, const TankSettings& settings, const std::string& path,
                      const SettingsOptions& options);

}  // namespace saver
