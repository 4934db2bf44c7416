#pragma once
// The host side of the screensaver setup: the options are exchanged with the
// setup form as named variables, and the form calls back with commands, as
// the setup movie of the original program did:
//
//   "initvars" (protocol)  push every variable below ("may" = "123" last)
//   "selconf" (n)          keep the shown tank's options, show tank n
//   "browsemusic"          choose a music file ("musicfile", "musicfile2",
//                          "options.musicfile")
//   "setdisplay"           choose the display mode ("display", "options.display")
//   "setrect"              size the form to "xwidth" x "xheight"
//   "fps" (0/1)            the frame counter
//   "selmusic" (0/1)       "playsel": play the chosen music file
//   "musicon" (0/1)        "musicon": play the built-in music
//   "help", "email" (address), "www" (address)   open through the desktop
//   "ok"                   store everything and close
//   "cancel"               close without storing
//
// Variables pushed: "datapath", "bgn<n>" and "bgs<n>" per tank (its preview
// name "<title>.bin", "0" when its data file is there, "1" when missing),
// "sel", "bgnum", "plrand", "sameset", "shift", "loadall", "tshift",
// "limfps", "lfps", "newAQ", "display", "musicfile", "playsel", "selmusic",
// "musicon", "temppath", "fifo", "fadeon", "exitmouse", "showboubles",
// "showwater", "fps", "fishs1" ... "fishs12", "may". A leading "_root." in a
// name is the same variable.
//
// Nothing reaches the disk before "ok": the options of tanks left with
// "selconf" are kept in memory and written with the current tank's on "ok",
// so "cancel" stores nothing at all.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Folders.h"
#include "saver/SaverOptions.h"
#include "saver/SettingsRecords.h"
#include "saver/TankList.h"
#include "saver/TankSettingsFile.h"
#include "store/ProjectRecord.h"

namespace saver {

// What the setup asks of the window system. Empty members do nothing.
struct SetupServices {
    // The device selection with the record's choice preselected; true (and
    // the record updated with ApplyDisplayChoice) when a mode was chosen.
    std::function<bool(DisplayMusicRecord& record)> chooseDisplayMode;
    // Opens a file path, a web address or a "mailto:" address.
    std::function<void(const std::string& address)> openAddress;
    // Sizes the form (width, height).
    std::function<void(int width, int height)> setRect;
    // Closes the form; accepted after "ok".
    std::function<void(bool accepted)> close;
};

struct SetupContext {
    platform::Folders folders;
    // Aquarium mode: the tanks' blocks carry the aquarium records.
    bool aquariumMode = true;
    // A tank was installed by this start ("/installsat"): "newAQ" = "1".
    bool tankInstalled = false;
    // "helpfile" of the settings store.
    std::string helpFile;
    // The program's mixer volume for new records (0..65535).
    float volumeLeft = AquariumSettings::kFullVolume;
    float volumeRight = AquariumSettings::kFullVolume;
};

class SetupHost {
public:
    static constexpr size_t kMaxPreviews = 1000;
    static constexpr int kProtocol = 2;
    static constexpr const char* kNoMusicText = "Click here to select music";

    // One entry of the form's tank list.
    struct Tank {
        std::string previewName;  // "<title>.bin"
        std::string title;
        // Index in the tank list (the tank id is 3762 + it); nothing when the
        // tank's data file is missing.
        std::optional<size_t> tankIndex;
        // The tank's thumbnail in the temp folder ("" when there is none).
        std::string thumbnail;
    };

    // Reads the options, the tanks and the settings file, and the current
    // tank's settings and project texts. Variables are pushed on "initvars".
    SetupHost(SetupContext context, SetupServices services);

    void Command(std::string_view name, std::string_view argument = "");
    // "" for a variable that was never set.
    std::string Variable(std::string_view name) const;
    void SetVariable(std::string_view name, std::string value);
    // Called after the host pushed or changed variables.
    std::function<void()> onVariablesChanged;

    const std::vector<Tank>& Tanks() const { return m_tanks; }
    // The entry of the tank shown, if any.
    std::optional<size_t> ShownEntry() const { return m_shownEntry; }
    const TankSettings& Settings() const { return m_settings; }
    const SaverOptions& Options() const { return m_options; }
    // The project record of the shown tank (title, author texts), if read.
    const std::optional<store::ProjectRecord>& TankRecord() const { return m_record; }
    int Protocol() const { return m_protocol; }
    bool Closed() const { return m_closed; }
    bool Accepted() const { return m_accepted; }

private:
    void ListTanks();
    void ShowTank(std::optional<size_t> entry, bool reportMissingRecord);
    void PushAll();
    void PushSettings();
    void ReadBack();
    SettingsOptions FileOptions() const;
    int32_t CurrentTankId() const;
    void Close(bool accepted);
    void Changed();
    int IntVariable(std::string_view name) const;

    SetupContext m_context;
    SetupServices m_services;
    SaverOptions m_options;
    TankList m_tankList;
    TankSettingsFile m_file;
    std::vector<Tank> m_tanks;
    std::optional<size_t> m_shownEntry;
    size_t m_tankIndex = 0;  // in the tank list, of the tank shown
    int m_variant = 0;       // scene variant of the tank shown
    TankSettings m_settings;
    std::optional<store::ProjectRecord> m_record;
    std::map<std::string, std::string, std::less<>> m_variables;
    std::string m_lastMusicFolder;
    int m_protocol = 0;
    bool m_closed = false;
    bool m_accepted = false;
};

// Writes every file of a pack ("thumbs") into folder under its file name,
// images included. Returns the number of files written.
int WriteAllFiles(const store::ResourcePack& pack, const std::string& folder);

}  // namespace saver
