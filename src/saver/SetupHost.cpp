/*
 * Runs the host side of the screensaver setup dialog and trades options with the form as a flat
 * map of named string variables. The constructor lists the tanks, picks the current one and loads
 * its settings from the settings file. "initvars" then pushes everything to the form, and later
 * commands read the form's variables back. The settings of every tank visited stay in the
 * TankSettingsFile's memory store and reach the disk only when "ok" calls Write. Once Close has
 * run, later commands are ignored.
 */
#include "saver/SetupHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "saver/DisplayChoice.h"
#include "store/PackedArchive.h"

namespace saver {
namespace {

// A name with this prefix shares its variable with the bare name, so "_root.bgn0" and "bgn0" are
// one map key.
constexpr std::string_view kRootPrefix = "_root.";
// The shortest preview name accepted: one title character plus ".bin".
constexpr size_t kMinPreviewName = 5;  // "a.bin"
// Tried in this order; the first match in the temp folder becomes the tank's thumbnail.
constexpr const char* kThumbnailExtensions[] = {".png", ".jpg", ".jpeg", ".bmp"};

// Strips one leading "_root." so that both spellings reach the same entry of m_variables; any
// other name comes back unchanged.
std::string_view VariableName(std::string_view name) {
    if (name.starts_with(kRootPrefix)) {
        name.remove_prefix(kRootPrefix.size());
    }
    return name;
}

std::string Number(int value) {
    return std::to_string(value);
}

// Takes the file name part of a path and drops only its last extension: "x/Reef.v2.bin" gives
// "Reef.v2", and a name without a dot comes back whole.
std::string TitleOf(std::string_view name) {
    std::string file = platform::FileNameOfPath(name);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Orders by lower-cased text and breaks ties case-sensitively, so "A.bin" sorts before "a.bin" and
// the result never depends on the directory's own order.
bool LessNoCase(const std::string& a, const std::string& b) {
    std::string la = platform::ToLower(a);
    std::string lb = platform::ToLower(b);
    return la != lb ? la < lb : a < b;
}

// The tanks' preview names ("*.bin", 5 to 79 characters, at most 1000).
std::vector<std::string> PreviewFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // Given an error code, the iterator ends at once on a missing or unreadable folder, which
    // gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && platform::ToLower(name).ends_with(".bin") &&
            name.size() >= kMinPreviewName && name.size() <= TankList::kMaxNameLength) {
            names.push_back(name);
        }
    }
    // Sorting before truncating keeps the first 1000 names in case-insensitive order, not
    // whichever the directory yielded first.
    std::sort(names.begin(), names.end(), LessNoCase);
    if (names.size() > SetupHost::kMaxPreviews) {
        names.resize(SetupHost::kMaxPreviews);
    }
    return names;
}

// The project record of a tank file without any message (a tank shown after
// the first may lack it; its texts are then left out).
std::optional<store::ProjectRecord> QuietTankRecord(const std::string& path) {
    // Unlike ReadTankRecord, every failure here is silent: a missing file and a missing "pr" entry
    // both give nullopt.
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    store::PackedArchive archive;
    archive.Open(*bytes, store::PackedArchive::TankKey());
    auto record = archive.Find("pr");
    return record ? store::ProjectRecord::FromImage(*record) : std::nullopt;
}

}  // namespace

// Members are initialized in declaration order, so m_context has already been moved in when
// SettingsFilePath reads its folders.
SetupHost::SetupHost(SetupContext context, SetupServices services)
    : m_context(std::move(context)),
      m_services(std::move(services)),
      m_options(SaverOptions::Read()),
      m_file(SettingsFilePath(m_context.folders)) {
    // The whole settings file is read once, here; later Load and Save calls work on this in-memory
    // copy.
    m_file.Read();
    ListTanks();
    // The first tank shown reports a missing file or record with a message, unlike tanks shown
    // later through "selconf".
    ShowTank(m_shownEntry, true);
}

void SetupHost::ListTanks() {
    TankChoiceOptions choice;
    // The setup never starts on a random tank and leaves "AQ" alone; that setting is written only
    // on "ok".
    choice.mayPickRandom = false;
    choice.storeChoice = false;
    m_tankIndex = ChooseCurrentTank(m_tankList, m_context.folders, choice);

    // Every tank with a preview name or a data file, once, by title.
    std::vector<std::string> titles;
    // Preview titles go in first, so a tank that has both a preview and a data file keeps the
    // preview's spelling of its title.
    for (const std::string& name : PreviewFiles(m_context.folders.data)) {
        titles.push_back(TitleOf(name));
    }
    for (size_t i = 0; i < m_tankList.Count(); ++i) {
        std::string title = m_tankList.Title(i);
        // Titles compare without case, so "reef.NR" is not added again next to "Reef.bin".
        bool listed = std::any_of(titles.begin(), titles.end(), [&](const std::string& other) {
            return platform::EqualsNoCase(other, title);
        });
        if (!listed) {
            titles.push_back(title);
        }
    }
    std::sort(titles.begin(), titles.end(), LessNoCase);
    if (titles.size() > kMaxPreviews) {
        titles.resize(kMaxPreviews);
    }
    m_tanks.clear();
    for (const std::string& title : titles) {
        Tank tank;
        tank.previewName = title + ".bin";
        tank.title = title;
        // Looked up as "<title>.NR" without regard to case. An entry known only by its preview
        // name gets no index; that makes its "bgs" "1" and makes "selconf" refuse it.
        tank.tankIndex = m_tankList.Find(title + ".NR");
        for (const char* extension : kThumbnailExtensions) {
            if (auto found = platform::FindFileNoCase(m_context.folders.temp, title + extension)) {
                tank.thumbnail = *found;
                break;
            }
        }
        m_tanks.push_back(std::move(tank));
    }
    // The shown entry is the first one whose index equals the chosen tank's. It stays empty when
    // there are no tanks or when the chosen tank fell outside the first 1000 titles.
    m_shownEntry.reset();
    for (size_t n = 0; n < m_tanks.size(); ++n) {
        if (m_tanks[n].tankIndex == m_tankIndex) {
            m_shownEntry = n;
            break;
        }
    }
}

void SetupHost::ShowTank(std::optional<size_t> entry, bool reportMissingRecord) {
    m_shownEntry = entry;
    // The old record is dropped first, so an entry without a data file leaves no record, and
    // m_tankIndex keeps the previous tank.
    m_record.reset();
    if (entry && m_tanks[*entry].tankIndex) {
        m_tankIndex = *m_tanks[*entry].tankIndex;
        std::string path = m_tankList.Path(m_tankIndex);
        m_record = reportMissingRecord ? ReadTankRecord(path) : QuietTankRecord(path);
    }
    // Without a record, id 0 falls through to the default variant of SceneVariantForScreensaverId,
    // which is 6.
    m_variant = SceneVariantForScreensaverId(m_record ? m_record->screensaverId : 0);
    // Replaces m_settings with the tank's stored block or with defaults. For a tank with no stored
    // block, Load calls Save, which adds the block to the memory store.
    m_file.Load(CurrentTankId(), m_settings, FileOptions());
}

SettingsOptions SetupHost::FileOptions() const {
    SettingsOptions options;
    // The shared flag is kept as text; only exactly "1" turns it on.
    options.shared = m_options.shared == "1";
    options.aquariumMode = m_context.aquariumMode;
    options.variant = m_variant;
    options.volumeLeft = m_context.volumeLeft;
    options.volumeRight = m_context.volumeRight;
    return options;
}

int32_t SetupHost::CurrentTankId() const {
    return TankIdForIndex(static_cast<int>(m_tankIndex));
}

std::string SetupHost::Variable(std::string_view name) const {
    auto found = m_variables.find(VariableName(name));
    return found != m_variables.end() ? found->second : std::string();
}

void SetupHost::SetVariable(std::string_view name, std::string value) {
    m_variables[std::string(VariableName(name))] = std::move(value);
}

// atoi yields 0 for a variable that is unset or not a number, so ReadBack treats a missing value
// as off or zero.
int SetupHost::IntVariable(std::string_view name) const {
    return std::atoi(Variable(name).c_str());
}

void SetupHost::Changed() {
    if (onVariablesChanged) {
        onVariablesChanged();
    }
}

void SetupHost::PushAll() {
    SetVariable("datapath", "");
    for (size_t n = 0; n < m_tanks.size(); ++n) {
        SetVariable("_root.bgn" + Number(static_cast<int>(n)), m_tanks[n].previewName);
        // "0" marks a tank whose data file is listed; "1" marks one known only by its preview
        // name.
        SetVariable("_root.bgs" + Number(static_cast<int>(n)), m_tanks[n].tankIndex ? "0" : "1");
    }
    // "sel" is "0" when no entry is shown, which is the same as the first entry.
    SetVariable("sel", m_shownEntry ? Number(static_cast<int>(*m_shownEntry)) : "0");
    // Never below 4: two tanks give "4", seven give "7".
    SetVariable("bgnum", Number(std::max(static_cast<int>(m_tanks.size()), 4)));
    SetVariable("plrand", m_options.playRandom);
    SetVariable("sameset", m_options.shared);
    SetVariable("shift", Number(static_cast<int>(m_options.autoSwitch)));
    SetVariable("loadall", Number(static_cast<int>(m_options.loadAll)));
    SetVariable("tshift", FormatSwitchTime(m_options.switchTenths));
    SetVariable("limfps", Number(static_cast<int>(m_options.limitFps)));
    SetVariable("lfps", Number(static_cast<int>(m_options.fps)));
    SetVariable("newAQ", m_context.tankInstalled ? "1" : "0");
    PushSettings();
    SetVariable("may", "123");
}

void SetupHost::PushSettings() {
    const DisplayMusicRecord& display = m_settings.display;
    const AquariumSettings& aquarium = m_settings.aquarium;
    SetVariable("display", DisplayModeText(display));
    SetVariable("musicfile", display.musicFile.empty() ? kNoMusicText : display.musicFile);
    // "playsel" and "selmusic" carry the same flag; ReadBack reads only "playsel".
    const char* chosen = display.musicMode == kMusicChosenFile ? "1" : "0";
    SetVariable("playsel", chosen);
    SetVariable("selmusic", chosen);
    SetVariable("musicon", display.musicMode == kMusicBuiltIn ? "1" : "0");
    SetVariable("temppath", "..\\temp\\");
    // The preset values are floats and are truncated here, so 2.7 shows as "2".
    SetVariable("fifo", Number(static_cast<int>(aquarium.presetMinutes)));
    SetVariable("fadeon", Number(static_cast<int>(aquarium.presetCycling)));
    SetVariable("exitmouse", Number(aquarium.exitOnMouse));
    SetVariable("showboubles", Number(aquarium.showBubbles));
    SetVariable("showwater", Number(aquarium.showWater));
    SetVariable("fps", display.showFps != 0 ? "1" : "0");
    // Variable names number the slots from 1: slot 0 is "fishs1".
    for (size_t i = 0; i < AquariumSettings::kFishSlots; ++i) {
        SetVariable("fishs" + Number(static_cast<int>(i + 1)), Number(aquarium.fish[i]));
    }
}

void SetupHost::ReadBack() {
    DisplayMusicRecord& display = m_settings.display;
    AquariumSettings& aquarium = m_settings.aquarium;
    display.showFps = IntVariable("fps");
    // "playsel" wins over "musicon": with both at "1" the chosen file plays, and with neither the
    // music is off. The music file itself is not read back here.
    if (IntVariable("playsel") == 1) {
        display.musicMode = kMusicChosenFile;
    } else if (IntVariable("musicon") == 1) {
        display.musicMode = kMusicBuiltIn;
    } else {
        display.musicMode = kMusicOff;
    }
    aquarium.exitOnMouse = IntVariable("exitmouse");
    aquarium.showBubbles = IntVariable("showboubles");
    aquarium.showWater = IntVariable("showwater");
    // The form's values come back as whole numbers, so a fractional preset time stored before is
    // replaced.
    aquarium.presetMinutes = static_cast<float>(IntVariable("fifo"));
    aquarium.presetCycling = static_cast<float>(IntVariable("fadeon"));
    for (size_t i = 0; i < AquariumSettings::kFishSlots; ++i) {
        aquarium.fish[i] = IntVariable("fishs" + Number(static_cast<int>(i + 1)));
    }
}

void SetupHost::Command(std::string_view name, std::string_view argument) {
    if (m_closed) {
        return;
    }
    const std::string arg(argument);
    if (name == "initvars") {
        // The protocol number decides later whether the form's per-tank variables are read back at
        // all.
        m_protocol = std::atoi(arg.c_str());
        PushAll();
        Changed();
    } else if (name == "selconf") {
        int n = std::atoi(arg.c_str());
        // n comes from atoi, so an argument that is not a number selects entry 0.
        if (n < 0 || static_cast<size_t>(n) >= m_tanks.size() || !m_tanks[n].tankIndex) {
            return;  // no such tank, or its data file is missing
        }
        // Every shown tank keeps its options, the first one included.
        if (m_protocol == kProtocol && m_shownEntry) {
            ReadBack();
            m_file.Save(CurrentTankId(), m_settings, FileOptions());
        }
        // ShowTank builds FileOptions with the shared flag as it stood before this command,
        // because "sameset" is copied into m_options only afterwards.
        ShowTank(static_cast<size_t>(n), false);
        PushSettings();
        SetVariable("sel", Number(n));
        m_options.shared = Variable("sameset");
        SetVariable("_root.may2", "2");
        Changed();
    } else if (name == "browsemusic") {
        platform::OpenFileRequest request;
        request.title = "Select music file";
        request.filters = {{" (*.MP3;*.Mid;*.Wav)", {"*.mp3", "*.mid", "*.wav"}},
                           {" (*.Ogg;*.Flac)", {"*.ogg", "*.flac"}}};
        // Starts in the folder of the last file chosen during this dialog, or else in the folder
        // of the current music file.
        request.startFolder = !m_lastMusicFolder.empty()
                                  ? m_lastMusicFolder
                                  : platform::FolderOfPath(m_settings.display.musicFile);
        auto chosen = platform::ChooseOpenFile(request);
        // A cancelled dialog, or a path that no longer exists, changes nothing and sends no
        // notification.
        if (chosen && platform::FileExists(*chosen)) {
            SetVariable("musicfile2", *chosen);
            SetVariable("musicfile", *chosen);
            SetVariable("options.musicfile", *chosen);
            // Stored in the settings directly, because ReadBack does not take the music file from
            // the variables.
            m_settings.display.musicFile = *chosen;
            m_lastMusicFolder = platform::FolderOfPath(*chosen);
            Changed();
        }
    } else if (name == "setdisplay") {
        // The service edits the display record in place and returns true only when a mode was
        // chosen.
        if (m_services.chooseDisplayMode && m_services.chooseDisplayMode(m_settings.display)) {
            std::string text = DisplayModeText(m_settings.display);
            SetVariable("display", text);
            SetVariable("options.display", text);
            Changed();
        }
    } else if (name == "setrect") {
        if (m_services.setRect) {
            // The size comes from variables the form set beforehand, not from the argument.
            m_services.setRect(IntVariable("xwidth"), IntVariable("xheight"));
        }
    } else if (name == "fps") {
        // Takes effect at once, but on "ok" with kProtocol, ReadBack overwrites it from the "fps"
        // variable.
        m_settings.display.showFps = std::atoi(arg.c_str());
    } else if (name == "selmusic") {
        SetVariable("playsel", arg);
    } else if (name == "musicon") {
        SetVariable("musicon", arg);
    } else if (name == "help") {
        if (!m_context.helpFile.empty() && m_services.openAddress) {
            m_services.openAddress(m_context.helpFile);
        }
    } else if (name == "email") {
        if (m_services.openAddress) {
            m_services.openAddress("mailto:" + arg);
        }
    } else if (name == "www") {
        if (m_services.openAddress) {
            m_services.openAddress(arg);
        }
    } else if (name == "ok") {
        // The chosen tank comes from "sel" and its "bgn<n>" name: "Reef.bin" becomes "Reef.NR".
        // With no such variable, the current tank stays as it was.
        int n = IntVariable("sel");
        std::string bgn = Variable("bgn" + Number(n));
        if (!bgn.empty()) {
            m_options.currentTank = TitleOf(bgn) + ".NR";
        }
        m_options.playRandom = Variable("plrand");
        m_options.autoSwitch = static_cast<uint32_t>(IntVariable("shift"));
        m_options.loadAll = static_cast<uint32_t>(IntVariable("loadall"));
        m_options.switchTenths = ParseSwitchTime(Variable("tshift"));
        m_options.limitFps = static_cast<uint32_t>(IntVariable("limfps"));
        m_options.fps = static_cast<uint32_t>(IntVariable("lfps"));
        // With any other protocol, the form's per-tank options are ignored and the loaded settings
        // are saved unchanged.
        if (m_protocol == kProtocol) {
            ReadBack();
        }
        m_options.shared = Variable("sameset");
        if (!bgn.empty()) {
            platform::WriteSettingString("AQ", m_options.currentTank);
        }
        m_options.Write();
        // The current tank is saved into memory last. Write then puts every block changed during
        // the dialog on disk at once, and does nothing if none changed.
        m_file.Save(CurrentTankId(), m_settings, FileOptions());
        m_file.Write();
        Close(true);
    } else if (name == "cancel") {
        Close(false);
    }
}

void SetupHost::Close(bool accepted) {
    // Marked closed before the callback runs, so a command that arrives from inside the callback
    // is ignored.
    m_closed = true;
    m_accepted = accepted;
    if (m_services.close) {
        m_services.close(accepted);
    }
}

int WriteAllFiles(const store::ResourcePack& pack, const std::string& folder) {
    // If the folder cannot be made, no file is attempted and 0 is returned.
    if (!platform::MakeFolders(folder)) {
        return 0;
    }
    int written = 0;
    for (const store::ResourcePack::File& file : pack.Files()) {
        // A pack path with no acceptable file name is skipped. Only successful writes are counted,
        // so the result can be lower than the number of files.
        auto name = store::SafeFileName(file.path);
        if (name && platform::WriteWholeFile(platform::JoinPath(folder, *name), file.bytes.data(),
                                             file.bytes.size())) {
            ++written;
        }
    }
    return written;
}

}  // namespace saver
