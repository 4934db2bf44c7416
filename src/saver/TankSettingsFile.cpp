/*
 * Keeps per-tank settings in one settings file. An outer keyed store holds one block per tank id
 * plus a shared block, and each block is itself a keyed store of display-and-music, aquarium and
 * preset-selection chunks. Read loads the file into memory, Load and Save work only on that copy
 * and mark it dirty, and Write puts it on disk. LoadTankSettings and SaveTankSettings read, change
 * and write in one call.
 */
#include "saver/TankSettingsFile.h"

#include <utility>

#include "platform/Files.h"
#include "platform/Settings.h"

namespace saver {

std::optional<int32_t> MapTankId(int32_t id) {
    // Ids 2001 to 2999 move up by 1000, so 2500 becomes 3500 before the range check.
    if (id >= 2001 && id <= 2999) {
        id += 1000;
    }
    if (id == 3792) {
        id = kFirstTankId;
    }
    if (id < 0 || id > kMaxTankId) {
        return std::nullopt;
    }
    return id;
}

int32_t TankIdForIndex(int index) {
    // Index 30 yields the same id as index 0.
    return kFirstTankId + (index == 30 ? 0 : index);
}

std::string SettingsFilePath(const platform::Folders& folders) {
    return platform::JoinPath(folders.install, kSettingsFileName);
}

bool SettingsOptions::SharedFromSettingsStore() {
    return platform::ReadSettingString("smst", "0") == "1";
}

TankSettingsFile::TankSettingsFile(std::string path) : m_path(std::move(path)) {}

void TankSettingsFile::Read() {
    m_store.Clear();
    m_corrupt.clear();
    m_dirty = false;
    auto bytes = platform::ReadWholeFile(m_path);
    // Records whether the file existed; contents that do not parse are kept as raw bytes.
    m_exists = bytes.has_value();
    if (m_exists && !m_store.Load(*bytes)) {
        m_corrupt = std::move(*bytes);
    }
}

bool TankSettingsFile::Write() {
    // Without changes, the disk is not touched and the call succeeds.
    if (!m_dirty) {
        return true;
    }
    platform::MakeFolders(platform::FolderOfPath(m_path));
    // Unreadable contents are copied to "<path>.bad" before the file is overwritten. If that copy
    // fails, the file stays as it is and the bytes are kept for the next try.
    if (!m_corrupt.empty()) {
        if (!platform::WriteWholeFile(m_path + ".bad", m_corrupt)) {
            return false;
        }
        m_corrupt.clear();
    }
    if (!platform::WriteWholeFile(m_path, m_store.SerializeToVector())) {
        return false;
    }
    m_exists = true;
    m_dirty = false;
    return true;
}

bool TankSettingsFile::ReadBlock(int32_t key, store::KeyedChunkStore& block) const {
    if (!m_store.Has(key)) {
        return false;
    }
    // A block that is not a store ("config corupt") counts as missing.
    return block.Load(m_store.GetSpan(key));
}

void TankSettingsFile::Load(int32_t id, TankSettings& settings, const SettingsOptions& options) {
    // Defaults come first, so any missing block or chunk leaves default values.
    settings = TankSettings::Defaults(options.variant, options.volumeLeft, options.volumeRight);
    std::optional<int32_t> mapped = MapTankId(id);
    if (!mapped) {
        return;
    }
    const int32_t ownKey = kTankBlockBase + *mapped;
    store::KeyedChunkStore block;
    // With shared settings on, the shared block is tried first and the tank's own block only as a
    // fallback.
    bool found = ReadBlock(options.shared ? kSharedBlockKey : ownKey, block);
    bool sharedFromOwn = false;
    if (!found && options.shared && ReadBlock(ownKey, block)) {
        // The shared block is not there yet (shared settings were just
        // switched on): the tank's own block serves for everything, and
        // saving it below makes the shared block. Loading defaults instead
        // would overwrite the tank's own settings.
        sharedFromOwn = true;
    }
    if (found || sharedFromOwn) {
        settings.display.Load(block.GetSpan(kDisplayMusicKey));
        // In shared mode only display and music come from the shared block; aquarium and preset
        // selection still come from the tank's own block.
        if (found && options.shared) {
            store::KeyedChunkStore own;
            if (!ReadBlock(ownKey, own)) {
                // The tank has no own block yet, so the settings gathered so far (shared display
                // plus defaults) are saved as its block and as the shared block.
                Save(id, settings, options);
                return;
            }
            block = std::move(own);
        }
        if (options.aquariumMode) {
            settings.aquarium.Load(block.GetSpan(kAquariumKey));
            settings.selection.Load(block.GetSpan(kPresetSelectionKey));
            // A positive scene variant replaces the stored current preset.
            if (options.variant > 0) {
                settings.selection.current = options.variant;
            }
        }
    }
    // A tank with no block gets one in memory that holds what was loaded, so the next Write stores
    // it.
    if (!found) {
        Save(id, settings, options);
    }
}

bool TankSettingsFile::Save(int32_t id, const TankSettings& settings,
                            const SettingsOptions& options) {
    std::optional<int32_t> mapped = MapTankId(id);
    // An id that maps to 0 is not saved.
    if (!mapped || *mapped == 0) {
        return false;
    }
    const int32_t ownKey = kTankBlockBase + *mapped;
    // The block is rebuilt over the stored one, so keys this program does not
    // write survive.
    store::KeyedChunkStore block;
    if (!ReadBlock(ownKey, block)) {
        block.Clear();
    }
    block.Set(kDisplayMusicKey, settings.display.Save());
    if (options.aquariumMode) {
        block.Set(kAquariumKey, settings.aquarium.Save());
        block.Set(kPresetSelectionKey, settings.selection.Save());
    }
    std::vector<uint8_t> image = block.SerializeToVector();
    m_store.Set(ownKey, image);
    // The shared block gets the same bytes as the tank's block, so the last tank saved sets the
    // shared settings.
    if (options.shared) {
        m_store.Set(kSharedBlockKey, image);
    }
    m_dirty = true;
    return true;
}

TankSettings LoadTankSettings(int32_t id, const std::string& path, const SettingsOptions& options) {
    TankSettingsFile file(path);
    file.Read();
    TankSettings settings;
    file.Load(id, settings, options);
    // This Write stores any block that Load added for a tank that had none.
    file.Write();
    return settings;
}

bool SaveTankSettings(int32_t id, const TankSettings& settings, const std::string& path,
                      const SettingsOptions& options) {
    TankSettingsFile file(path);
    file.Read();
    // When Save fails, nothing is written.
    return file.Save(id, settings, options) && file.Write();
}

}  // namespace saver
