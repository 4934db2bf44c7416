/*
 * Builds the default lighting presets from a table of byte colours plus per-variant water values,
 * and loads and saves the three settings records of a tank. Each Load accepts only a blob of the
 * record's exact size, copies it whole into raw, and then reads the named fields at their offsets.
 * Each Save starts from raw and writes the named fields over it, so bytes no field names are
 * written back as read. The Defaults functions combine the preset builders into fresh records for
 * one scene variant.
 */
#include "saver/SettingsRecords.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteIo.h"

namespace saver {
namespace {

using platform::GetF32;
using platform::GetI32;
using platform::PutF32;
using platform::PutI32;

// Maps a colour byte to 0..1: 255 gives 1.0, 82 gives about 0.3216.
constexpr float Byte(int value) {
    return static_cast<float>(value) / 255.0f;
}

// Light, background fade and fog colour of each preset, as bytes; alpha is 1.
// Preset 0 keeps the shared defaults; 1 to 9 are the moods the digit keys
// choose (docs/settings.md), 9 being the dark one the cycling visits.
struct PresetColours {
    int light[3];
    int fade[3];
    int fog[3];
};
// Indexed by preset number, one row per preset.
constexpr PresetColours kPresetColours[kPresetCount] = {
    {{255, 255, 255}, {82, 153, 204}, {89, 209, 204}},    // 0 clear water
    {{255, 248, 230}, {70, 150, 215}, {80, 190, 220}},    // 1 sunlit reef
    {{255, 236, 200}, {100, 150, 185}, {130, 195, 200}},  // 2 morning haze
    {{150, 190, 255}, {20, 60, 140}, {25, 80, 160}},      // 3 deep blue
    {{58, 247, 201}, {40, 130, 110}, {60, 170, 140}},     // 4 green lagoon
    {{210, 255, 250}, {30, 170, 190}, {60, 215, 210}},    // 5 turquoise shallows
    {{255, 190, 140}, {120, 90, 140}, {150, 120, 150}},   // 6 dusk
    {{200, 170, 255}, {70, 50, 130}, {90, 80, 160}},      // 7 twilight
    {{190, 230, 140}, {50, 90, 60}, {70, 110, 80}},       // 8 kelp forest
    {{60, 85, 150}, {5, 15, 40}, {10, 25, 55}},           // 9 night
};

// Water values of the variants that have their own: flow speed, caustic
// brightness, haze.
struct VariantWater {
    int variant;
    float flowSpeed;
    float causticBrightness;
    float haze;
};
// Variants not listed keep the base water values of the preset.
constexpr VariantWater kVariantDefaults[] = {
    {3, 2.0f, 0.58f, 0.4f},
    {5, 0.8f, 0.18f, 0.1f},
    {6, 1.26f, 0.21f, 0.0f},
};

void ApplyVariantWater(LightingPreset& preset, int variant, bool resetting) {
    // Variant 5 sets flow 0.8, caustics 0.18 and haze 0.1; when resetting, variant 6 keeps the
    // base values.
    for (const VariantWater& water : kVariantDefaults) {
        // A reset knows variants 3 and 5 only.
        if (water.variant != variant || (resetting && variant == 6)) {
            continue;
        }
        preset[LightingPreset::kFlowSpeed] = water.flowSpeed;
        preset[LightingPreset::kCausticBrightness] = water.causticBrightness;
        preset[LightingPreset::kHaze] = water.haze;
    }
}

void PutFixedString(uint8_t* at, const std::string& text, size_t width) {
    // The whole field is zeroed and at most width - 1 bytes are copied, so the stored text always
    // ends in a zero byte; a 300-character path keeps its first 259 characters.
    std::memset(at, 0, width);
    std::memcpy(at, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

void LightingPreset::SetColour(size_t firstWord, float r, float g, float b, float a) {
    // No bounds check: firstWord + 3 must stay below kWords.
    words[firstWord] = r;
    words[firstWord + 1] = g;
    words[firstWord + 2] = b;
    words[firstWord + 3] = a;
}

PresetTable DefaultPresets(int variant) {
    PresetTable presets;
    for (size_t p = 0; p < presets.size(); ++p) {
        LightingPreset& preset = presets[p];
        // Every preset gets the same water base; only the colours differ by index, and the variant
        // can then replace the water values.
        preset[LightingPreset::kIntensity] = 0.5f;
        preset[LightingPreset::kCausticBrightness] = 0.25f;
        preset[LightingPreset::kSaturation] = 1.0f;
        preset[LightingPreset::kFlowSpeed] = 1.36f;
        preset[LightingPreset::kHaze] = 0.25f;
        preset[LightingPreset::kUnused] = 0.0f;
        const PresetColours& colours = kPresetColours[p];
        preset.SetColour(LightingPreset::kLightColour, Byte(colours.light[0]),
                         Byte(colours.light[1]), Byte(colours.light[2]));
        preset.SetColour(LightingPreset::kFadeColour, Byte(colours.fade[0]), Byte(colours.fade[1]),
                         Byte(colours.fade[2]));
        preset.SetColour(LightingPreset::kFogColour, Byte(colours.fog[0]), Byte(colours.fog[1]),
                         Byte(colours.fog[2]));
        ApplyVariantWater(preset, variant, false);
    }
    // The shared defaults give the fade colour's green as 0.6 exactly.
    presets[0][LightingPreset::kFadeColour + 1] = 0.6f;
    return presets;
}

LightingPreset ResetPreset(int variant) {
    LightingPreset preset;
    // Differs from DefaultPresets: haze 0.22, white light, fade and fog the same colour, and
    // variant 6 keeps the base water values.
    preset[LightingPreset::kIntensity] = 0.5f;
    preset[LightingPreset::kCausticBrightness] = 0.25f;
    preset[LightingPreset::kSaturation] = 1.0f;
    preset[LightingPreset::kFlowSpeed] = 1.36f;
    preset[LightingPreset::kHaze] = 0.22f;
    preset[LightingPreset::kUnused] = 0.0f;
    preset.SetColour(LightingPreset::kLightColour, 1.0f, 1.0f, 1.0f);
    preset.SetColour(LightingPreset::kFadeColour, Byte(82), 0.6f, Byte(204));
    preset.SetColour(LightingPreset::kFogColour, Byte(82), 0.6f, Byte(204));
    ApplyVariantWater(preset, variant, true);
    return preset;
}

// --- display and music record ---

bool DisplayMusicRecord::Load(std::span<const uint8_t> bytes) {
    if (bytes.size() != kSize) {
        return false;
    }
    // The whole blob is kept first, so bytes that no field names survive a later Save.
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    const uint8_t* at = raw.data();
    width = GetI32(at + kWidthOffset);
    height = GetI32(at + kHeightOffset);
    depth = GetI32(at + kDepthOffset);
    musicMode = GetI32(at + kMusicModeOffset);
    musicFile = platform::TextField(bytes, kMusicFileOffset, kMusicFileWidth);
    marker = GetI32(at + kMarkerOffset);
    adapter = GetI32(at + kAdapterOffset);
    mode = GetI32(at + kModeOffset);
    showFps = GetI32(at + kShowFpsOffset);
    return true;
}

std::vector<uint8_t> DisplayMusicRecord::Save() const {
    // A record that was never loaded has a zeroed raw, so its unnamed bytes are saved as zeros.
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    uint8_t* at = bytes.data();
    PutI32(at + kWidthOffset, width);
    PutI32(at + kHeightOffset, height);
    PutI32(at + kDepthOffset, depth);
    PutI32(at + kMusicModeOffset, musicMode);
    // Texts longer than the field are cut to 259 characters.
    PutFixedString(at + kMusicFileOffset, musicFile, kMusicFileWidth);
    PutI32(at + kMarkerOffset, marker);
    PutI32(at + kAdapterOffset, adapter);
    PutI32(at + kModeOffset, mode);
    PutI32(at + kShowFpsOffset, showFps);
    return bytes;
}

// --- aquarium settings ---

AquariumSettings AquariumSettings::Defaults(int variant, float volumeLeft, float volumeRight) {
    AquariumSettings settings;
    settings.volumeLeft = volumeLeft;
    settings.volumeRight = volumeRight;
    settings.presets = DefaultPresets(variant);
    return settings;
}

void AquariumSettings::ResetCurrentPreset(int variant) {
    // Only the current preset is reset; the other nine keep their values.
    Current() = ResetPreset(variant);
    aquariumValue = 1.0f;
}

bool AquariumSettings::Load(std::span<const uint8_t> bytes) {
    if (bytes.size() != kSize) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    const uint8_t* at = raw.data();
    presetMinutes = GetF32(at + kPresetMinutesOffset);
    alternatePreset = GetF32(at + kAlternatePresetOffset);
    presetCycling = GetF32(at + kPresetCyclingOffset);
    soundMuted = GetI32(at + kSoundMutedOffset);
    exitOnMouse = GetI32(at + kExitOnMouseOffset);
    showBubbles = GetI32(at + kShowBubblesOffset);
    showWater = GetI32(at + kShowWaterOffset);
    volumeRight = GetF32(at + kVolumeRightOffset);
    volumeLeft = GetF32(at + kVolumeLeftOffset);
    for (size_t i = 0; i < kFishSlots; ++i) {
        fish[i] = GetI32(at + kFishOffset + 4 * i);
    }
    aquariumValue = GetF32(at + kAquariumValueOffset);
    for (size_t p = 0; p < kPresetCount; ++p) {
        for (size_t w = 0; w < LightingPreset::kWords; ++w) {
            // Preset p, word w sits at 248 + 72p + 4w; preset 2, word 6 is at byte 416.
            presets[p][w] = GetF32(at + kPresetsOffset + p * LightingPreset::kSize + 4 * w);
        }
    }
    currentPreset = GetI32(at + kCurrentPresetOffset);
    // A stored 10 or -1 becomes preset 1, so Current() always indexes inside the table.
    if (currentPreset < 0 || currentPreset >= static_cast<int32_t>(kPresetCount)) {
        currentPreset = kDefaultPreset;
    }
    return true;
}

std::vector<uint8_t> AquariumSettings::Save() const {
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    uint8_t* at = bytes.data();
    PutF32(at + kPresetMinutesOffset, presetMinutes);
    PutF32(at + kAlternatePresetOffset, alternatePreset);
    PutF32(at + kPresetCyclingOffset, presetCycling);
    PutI32(at + kSoundMutedOffset, soundMuted);
    PutI32(at + kExitOnMouseOffset, exitOnMouse);
    PutI32(at + kShowBubblesOffset, showBubbles);
    PutI32(at + kShowWaterOffset, showWater);
    PutF32(at + kVolumeRightOffset, volumeRight);
    PutF32(at + kVolumeLeftOffset, volumeLeft);
    for (size_t i = 0; i < kFishSlots; ++i) {
        PutI32(at + kFishOffset + 4 * i, fish[i]);
    }
    PutF32(at + kAquariumValueOffset, aquariumValue);
    for (size_t p = 0; p < kPresetCount; ++p) {
        for (size_t w = 0; w < LightingPreset::kWords; ++w) {
            PutF32(at + kPresetsOffset + p * LightingPreset::kSize + 4 * w, presets[p][w]);
        }
    }
    // The working reference is always stored as 0, whatever was read.
    PutI32(at + kCurrentReferenceOffset, 0);
    PutI32(at + kCurrentPresetOffset, currentPreset);
    return bytes;
}

// --- preset selection ---

PresetSelection PresetSelection::Defaults(int variant) {
    PresetSelection selection;
    // No upper bound is checked here; CurrentIndex falls back for out-of-range values.
    if (variant > 0) {
        selection.current = variant;
    }
    return selection;
}

size_t PresetSelection::CurrentIndex() const {
    // A stored 12 or -1 gives entry 1.
    return current >= 0 && current < static_cast<int32_t>(kEntries)
               ? static_cast<size_t>(current)
               : static_cast<size_t>(kDefaultEntry);
}

bool PresetSelection::Load(std::span<const uint8_t> bytes) {
    if (bytes.size() != kSize) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    for (size_t i = 0; i < kEntries; ++i) {
        const uint8_t* at = raw.data() + i * kEntryBytes;
        // Each 16-byte entry is three int32 values followed by a float.
        entries[i] = {GetI32(at), GetI32(at + 4), GetI32(at + 8), GetF32(at + 12)};
    }
    current = GetI32(raw.data() + kCurrentOffset);
    return true;
}

std::vector<uint8_t> PresetSelection::Save() const {
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    for (size_t i = 0; i < kEntries; ++i) {
        uint8_t* at = bytes.data() + i * kEntryBytes;
        PutI32(at, entries[i].mode);
        PutI32(at + 4, entries[i].valueB);
        PutI32(at + 8, entries[i].valueC);
        PutF32(at + 12, entries[i].valueD);
    }
    // As in the aquarium record, the working reference is always stored as 0.
    PutI32(bytes.data() + kCurrentReferenceOffset, 0);
    PutI32(bytes.data() + kCurrentOffset, current);
    return bytes;
}

TankSettings TankSettings::Defaults(int variant, float volumeLeft, float volumeRight) {
    TankSettings settings;
    settings.aquarium = AquariumSettings::Defaults(variant, volumeLeft, volumeRight);
    settings.selection = PresetSelection::Defaults(variant);
    return settings;
}

}  // namespace saver
