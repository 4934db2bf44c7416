/*
 * Keeps the list of tank data files in the data folder and loads each tank's resource pack the
 * first time it is needed. Scan fills the list. ChooseCurrentTank rebuilds it and picks a tank
 * from the stored "AQ" setting, a play file or a random draw. Load caches a pack per entry, so
 * later calls return at once. ReadTankRecord and SceneVariantForScreensaverId turn a tank file's
 * project record into the texts and scene variant the setup uses.
 */
#include "saver/TankList.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "store/PackedArchive.h"

namespace saver {

void TankList::Scan(const std::string& dataFolder) {
    Clear();
    m_folder = dataFolder;
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder ends the loop at once through the error code, which leaves the list empty.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder, error)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && platform::ToLower(name).ends_with(".nr")) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = platform::ToLower(a);
        std::string lb = platform::ToLower(b);
        return la != lb ? la < lb : a < b;
    });
    // The list is cut to 30 before the length filter, so names outside 4 to 79 characters still
    // take places and fewer than 30 may be entered.
    if (names.size() > kMaxEntries) {
        names.resize(kMaxEntries);
    }
    for (std::string& name : names) {
        if (name.size() >= kMinNameLength && name.size() <= kMaxNameLength) {
            // Entries start without a pack; Load fills it in.
            m_tanks.push_back({std::move(name), nullptr});
        }
    }
}

void TankList::Clear() {
    m_tanks.clear();
}

std::string TankList::Title(size_t index) const {
    const std::string& name = Name(index);
    // Drops only the last extension: "Reef.NR" gives "Reef".
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string TankList::Path(size_t index) const {
    return platform::JoinPath(m_folder, Name(index));
}

std::optional<size_t> TankList::Find(std::string_view nameOrPath) const {
    // Only the file name part is compared, so a full path finds the entry with the same name; the
    // first match wins.
    std::string name = platform::FileNameOfPath(nameOrPath);
    for (size_t i = 0; i < m_tanks.size(); ++i) {
        if (platform::EqualsNoCase(m_tanks[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

size_t TankList::Step(size_t from, int direction) const {
    if (m_tanks.empty()) {
        return 0;
    }
    const size_t count = m_tanks.size();
    // The modulo keeps an out-of-range start valid. With 3 tanks, one step back from 0 gives 2 and
    // one step forward from 2 gives 0. A direction of 0 steps forward.
    from %= count;
    return direction < 0 ? (from + count - 1) % count : (from + 1) % count;
}

std::string TankList::LoadingMessage(size_t index) const {
    if (index >= m_tanks.size() || Loaded(index)) {
        return "";
    }
    return "Loading " + Title(index);
}

bool TankList::Load(size_t index) {
    if (index >= m_tanks.size()) {
        return false;
    }
    if (Loaded(index)) {
        return true;
    }
    std::string path = Path(index);
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        platform::ShowMessage("File not found:%s", path.c_str());
        return false;
    }
    store::PackedArchive archive;
    archive.Open(*bytes, store::PackedArchive::TankKey());
    auto data = archive.Find("bgdata");
    auto pack = std::make_unique<store::ResourcePack>();
    // A missing "bgdata" entry, or a pack that fails to load, gives false with no message. The
    // entry stays unloaded, so a later call tries again.
    if (!data || !pack->Load(*data)) {
        return false;
    }
    m_tanks[index].pack = std::move(pack);
    return true;
}

size_t ChooseCurrentTank(TankList& list, const platform::Folders& folders,
                         const TankChoiceOptions& options) {
    // Cleared first, so every early return leaves an empty list.
    list.Clear();
    std::error_code error;
    if (folders.install.empty() || !std::filesystem::is_directory(folders.install, error)) {
        platform::ShowMessage("Error #45. Please reinstall Nerulia Screensaver.");
        return 0;
    }
    list.Scan(folders.data);
    std::string current = platform::ReadSettingString("AQ", "");
    // The play file overrides "AQ" only when that file exists.
    if (!options.playFile.empty() && platform::FileExists(options.playFile)) {
        current = options.playFile;
    }
    // A stored name without a folder names a file of the data folder.
    bool exists = !current.empty() && (platform::FileExists(current) ||
                                       platform::FileExists(folders.DataPath(current)));
    if (!exists && !list.Empty()) {
        current = list.Name(0);
    }
    // A name that is not in the list, an empty one included, gives index 0.
    size_t index = list.Find(current).value_or(0);
    bool playRandom = std::atoi(platform::ReadSettingString("play_random", "0").c_str()) != 0;
    if (options.mayPickRandom && playRandom && list.Count() > 1) {
        size_t previous = index;
        // The check for more than one tank lets this loop end; it draws again until the index
        // differs from the starting one. Example: drawn -7 with 3 tanks gives 7 % 3 = 1; widening
        // to 64 bits lets even the smallest int be negated.
        while (index == previous) {
            int drawn = options.random ? options.random() : std::rand();
            index = static_cast<size_t>(drawn < 0 ? -static_cast<int64_t>(drawn) : drawn) %
                    list.Count();
        }
    }
    if (options.storeChoice && !list.Empty()) {
        platform::WriteSettingString("AQ", list.Name(index));
    }
    return index;
}

int SceneVariantForScreensaverId(int32_t id, int variant) {
    switch (id) {
        case 3762:
        case 3792:
            return 4;
        case 3763:
            return 1;
        case 3764:
            return 2;
        case 3765:
            return 3;
        case 3766:
            return 5;
        default:
            // Ids above 3766 count upward, so 3770 gives 9; lower ids fall back to the given
            // variant.
            return id > 3766 ? id - 3761 : variant;
    }
}

std::optional<store::ProjectRecord> ReadTankRecord(const std::string& path) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        platform::ShowMessage("Err: 45341");
        return std::nullopt;
    }
    store::PackedArchive archive;
    archive.Open(*bytes, store::PackedArchive::TankKey());
    auto record = archive.Find("pr");
    if (!record) {
        // Unlike a missing file, this message carries the archive's entry count.
        platform::ShowMessage("err 564 %d", static_cast<int>(archive.Entries().size()));
        return std::nullopt;
    }
    return store::ProjectRecord::FromImage(*record);
}

}  // namespace saver
