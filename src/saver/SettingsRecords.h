#pragma once
// The records of a tank's settings block in "Nerulia.conf": the display and
// music record (key 1), the aquarium settings with their ten lighting
// presets (key 2) and the aquarium preset selection (key 3). Each record is
// read and written field by field at the offsets below; every byte that no
// field names is kept in the record's raw image and written back as it was
// read (the aquarium environment keeps values there). A record is taken only
// when the stored blob has exactly the record's size.
//
// Display and music record (296 bytes):
//   0   int32      reserved (kept)          280 int32  123 = adapter and mode valid
//   4   int32      width (1280)             284 int32  adapter index
//   8   int32      height (1024)            288 int32  mode index on that adapter
//   12  int32      colour depth (32)        292 int32  show "FPS: %.0f" (0/1)
//   16  int32      music mode (0 built-in, 1 off, 2 chosen file)
//   20  char[260]  chosen music file
//
// Aquarium settings record (984 bytes, floats IEEE single):
//   0   int32  reserved (kept)              36  float  sound volume, right, 0..65535
//   4   float  preset duration, minutes     40  float  sound volume, left, 0..65535
//   8   float  alternate preset index       44  12 x int32 fish selection
//   12  float  preset cycling on (0/1)      92..243 aquarium values (kept)
//   16  int32  sound muted                  244 float  aquarium value (1.0)
//   20  int32  exit on mouse movement       248 10 x LightingPreset (72 bytes each)
//   24  int32  show bubbles                 968 working reference (written as 0)
//   28  int32  show water surface           972 int32  current preset index
//   32  kept                                976, 980 reserved (kept)
//
// Preset selection record (172 bytes): ten 16-byte entries (int32, int32,
// int32, float), 160 working reference (written as 0), 164 int32 current
// entry index, 168 reserved (kept).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace saver {

// One lighting preset: 18 floats, addressed by word.
struct LightingPreset {
    static constexpr size_t kWords = 18;
    static constexpr size_t kSize = kWords * 4;
    enum Word : size_t {
        kIntensity = 0,
        kCausticBrightness = 1,
        kSaturation = 2,
        kFlowSpeed = 3,  // water flow speed
        kHaze = 4,
        kUnused = 5,
        kLightColour = 6,  // 6..9 RGBA
        kFadeColour = 10,  // 10..13 RGBA, the background fade
        kFogColour = 14,   // 14..17 RGBA
    };

    std::array<float, kWords> words{};

    float& operator[](size_t word) { return words[word]; }
    float operator[](size_t word) const { return words[word]; }
    // Sets the four words of a colour (kLightColour, kFadeColour, kFogColour).
    void SetColour(size_t firstWord, float r, float g, float b, float a = 1.0f);
    bool operator==(const LightingPreset&) const = default;
};

inline constexpr size_t kPresetCount = 10;
using PresetTable = std::array<LightingPreset, kPresetCount>;

// The ten presets as a fresh record holds them for a scene variant (0 = no
// variant; 3, 5 and 6 have water values of their own).
PresetTable DefaultPresets(int variant);
// The values the preset editing keys reset a preset to.
LightingPreset ResetPreset(int variant);

inline constexpr int32_t kMusicBuiltIn = 0;
inline constexpr int32_t kMusicOff = 1;
inline constexpr int32_t kMusicChosenFile = 2;

struct DisplayMusicRecord {
    static constexpr size_t kSize = 296;
    static constexpr size_t kWidthOffset = 4;
    static constexpr size_t kHeightOffset = 8;
    static constexpr size_t kDepthOffset = 12;
    static constexpr size_t kMusicModeOffset = 16;
    static constexpr size_t kMusicFileOffset = 20;
    static constexpr size_t kMusicFileWidth = 260;
    static constexpr size_t kMarkerOffset = 280;
    static constexpr size_t kAdapterOffset = 284;
    static constexpr size_t kModeOffset = 288;
    static constexpr size_t kShowFpsOffset = 292;
    // The marker value that says the adapter and mode indices are valid.
    static constexpr int32_t kChoiceValid = 123;

    int32_t width = 1280;
    int32_t height = 1024;
    int32_t depth = 32;
    int32_t musicMode = kMusicBuiltIn;
    std::string musicFile;  // at most 259 characters are stored
    int32_t marker = kChoiceValid;
    int32_t adapter = 0;
    int32_t mode = 0;
    int32_t showFps = 0;
    std::array<uint8_t, kSize> raw{};

    // Reads every field from a blob of exactly kSize bytes; any other size
    // changes nothing and returns false.
    bool Load(std::span<const uint8_t> bytes);
    std::vector<uint8_t> Save() const;
};

struct AquariumSettings {
    static constexpr size_t kSize = 984;
    static constexpr size_t kFishSlots = 12;
    static constexpr size_t kPresetMinutesOffset = 4;
    static constexpr size_t kAlternatePresetOffset = 8;
    static constexpr size_t kPresetCyclingOffset = 12;
    static constexpr size_t kSoundMutedOffset = 16;
    static constexpr size_t kExitOnMouseOffset = 20;
    static constexpr size_t kShowBubblesOffset = 24;
    static constexpr size_t kShowWaterOffset = 28;
    static constexpr size_t kVolumeRightOffset = 36;
    static constexpr size_t kVolumeLeftOffset = 40;
    static constexpr size_t kFishOffset = 44;
    static constexpr size_t kAquariumValueOffset = 244;
    static constexpr size_t kPresetsOffset = 248;
    static constexpr size_t kCurrentReferenceOffset = 968;
    static constexpr size_t kCurrentPresetOffset = 972;
    static constexpr int32_t kDefaultPreset = 1;
    // The full volume of the program's own mixer, per channel.
    static constexpr float kFullVolume = 65535.0f;

    float presetMinutes = 5.0f;    // "fifo"; 0 stops the preset cycling
    float alternatePreset = 9.0f;  // preset the cycling visits
    float presetCycling = 1.0f;    // "fadeon"; 0 stops the cycling
    int32_t soundMuted = 0;
    int32_t exitOnMouse = 0;  // "exitmouse"
    int32_t showBubbles = 1;  // "showboubles"
    int32_t showWater = 1;    // "showwater"
    float volumeRight = kFullVolume;
    float volumeLeft = kFullVolume;
    // Species index per slot ("fishs1" ... "fishs12"); 0 = empty, 1 = random.
    std::array<int32_t, kFishSlots> fish = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    float aquariumValue = 1.0f;
    PresetTable presets = DefaultPresets(0);
    // Index of the current preset; always 0..9 after Load.
    int32_t currentPreset = kDefaultPreset;
    std::array<uint8_t, kSize> raw{};

    // Every field at its default: the presets of the scene variant (0 = no
    // variant) and the given volume of the program's mixer.
    static AquariumSettings Defaults(int variant = 0, float volumeLeft = kFullVolume,
                                     float volumeRight = kFullVolume);

    LightingPreset& Current() { return presets[static_cast<size_t>(currentPreset)]; }
    const LightingPreset& Current() const { return presets[static_cast<size_t>(currentPreset)]; }
    // Restores the current preset's reset values and the aquarium value.
    void ResetCurrentPreset(int variant);

    // Reads every field from a blob of exactly kSize bytes; any other size
    // changes nothing and returns false. A stored preset index outside 0..9
    // (the stored working reference would point outside the table) becomes
    // the default preset.
    bool Load(std::span<const uint8_t> bytes);
    std::vector<uint8_t> Save() const;
};

struct PresetSelectionEntry {
    int32_t mode = 1;
    int32_t valueB = 0;
    int32_t valueC = 0;
    float valueD = -1.0f;
    bool operator==(const PresetSelectionEntry&) const = default;
};

// The aquarium's entry per scene variant (its meaning belongs to the
// aquarium) and the current entry.
struct PresetSelection {
    static constexpr size_t kSize = 172;
    static constexpr size_t kEntries = 10;
    static constexpr size_t kEntryBytes = 16;
    static constexpr size_t kCurrentReferenceOffset = 160;
    static constexpr size_t kCurrentOffset = 164;
    static constexpr int32_t kDefaultEntry = 1;

    std::array<PresetSelectionEntry, kEntries> entries;
    // As stored; CurrentIndex() gives an index that is safe to use.
    int32_t current = kDefaultEntry;
    std::array<uint8_t, kSize> raw{};

    // Defaults; the current entry is the scene variant when one is set (> 0).
    static PresetSelection Defaults(int variant = 0);
    // current when it names an entry, else the default entry.
    size_t CurrentIndex() const;
    PresetSelectionEntry& Current() { return entries[CurrentIndex()]; }

    bool Load(std::span<const uint8_t> bytes);
    std::vector<uint8_t> Save() const;
};

// The three records of one tank, as the player and the setup form hold them.
struct TankSettings {
    DisplayMusicRecord display;
    AquariumSettings aquarium;
    PresetSelection selection;

    static TankSettings Defaults(int variant = 0, float volumeLeft = AquariumSettings::kFullVolume,
                                 float volumeRight = AquariumSettings::kFullVolume);
};

}  // namespace saver
