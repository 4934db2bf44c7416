#pragma once
// The tanks a player can show: the tank data files ("*.NR") of the data
// folder, the choice of the current one, stepping between them, and reading
// a tank's data the first time it is needed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Folders.h"
#include "store/ProjectRecord.h"
#include "store/ResourcePack.h"

namespace saver {

class TankList {
public:
    // At most this many directory entries are looked at.
    static constexpr size_t kMaxEntries = 30;
    // A tank's name needs a title of one character at least ("a.NR").
    static constexpr size_t kMinNameLength = 4;
    static constexpr size_t kMaxNameLength = 79;

    // Lists the "*.NR" files of the folder (extension in any case) in the
    // order Windows lists a folder, by name without regard to case; stops
    // after 30 of them, and enters those whose names have 4 to 79
    // characters. A missing folder gives an empty list.
    void Scan(const std::string& dataFolder);
    void Clear();

    size_t Count() const { return m_tanks.size(); }
    bool Empty() const { return m_tanks.empty(); }
    // The file name in the data folder.
    const std::string& Name(size_t index) const { return m_tanks[index].name; }
    // The file name without its extension.
    std::string Title(size_t index) const;
    std::string Path(size_t index) const;
    // The tank whose file name equals the file name of nameOrPath (case ignored).
    std::optional<size_t> Find(std::string_view nameOrPath) const;

    // One step forward (+1) or back (-1), wrapping at both ends.
    size_t Step(size_t from, int direction) const;
    // "Loading <title>" while the tank's data is not loaded yet, else "".
    std::string LoadingMessage(size_t index) const;

    // Reads the tank's data file once and loads its "bgdata" pack. A missing
    // file gives "File not found:%s". Returns whether the pack is loaded.
    bool Load(size_t index);
    bool Loaded(size_t index) const { return m_tanks[index].pack != nullptr; }
    // The tank's pack once loaded, else null.
    const store::ResourcePack* Pack(size_t index) const { return m_tanks[index].pack.get(); }

private:
    struct Tank {
        std::string name;
        std::unique_ptr<store::ResourcePack> pack;
    };
    std::string m_folder;
    std::vector<Tank> m_tanks;
};

struct TankChoiceOptions {
    // "/t": data folder + the file name of the tank to play ("" for none).
    std::string playFile;
    // With "play_random" set, start with a random other tank.
    bool mayPickRandom = true;
    // Store the chosen name in "AQ".
    bool storeChoice = true;
    // The generator for the random pick; std::rand when empty.
    std::function<int()> random;
};

// Builds the list from the data folder and picks the tank to show: the
// setting "AQ", or the play file when that file exists; the first tank when
// the current file does not exist; with "play_random" set a random other
// tank. Stores the chosen name in "AQ" and returns its index. Without the
// install folder it shows "Error #45. Please reinstall Nerulia Screensaver.",
// leaves the list empty and returns 0.
size_t ChooseCurrentTank(TankList& list, const platform::Folders& folders,
                         const TankChoiceOptions& options = {});

// The scene variant of the aquarium for a project's screensaver id: 3762 and
// 3792 give 4, 3763 1, 3764 2, 3765 3, 3766 5, ids above 3766 id - 3761;
// lower ids leave the variant as given (6 when nothing set it).
int SceneVariantForScreensaverId(int32_t id, int variant = 6);

// The project record ("pr") of a tank data file, for the setup's texts.
// "Err: 45341" when the file is missing, "err 564 %d" (the entry count) when
// it has no record.
std::optional<store::ProjectRecord> ReadTankRecord(const std::string& path);

}  // namespace saver
