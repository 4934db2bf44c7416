/*
 * Holds the constant species table and the body-type names, and answers index lookups into them
 * with range checks, so callers get null or an empty view instead of reading outside the arrays.
 * Indices follow the settings page: 0 and 1 are entries without files, and 2 to 42 each name a
 * mesh, a texture and a body type.
 */
#include "aquarium/FishSpecies.h"

namespace aquarium {
namespace {

// The position in this array is the species index, so entries must not be reordered or removed.
// Some mesh names differ only in case (butterfly.x and butterfly.X). Files are matched regardless
// of case, so both reach the same file. Body types here run from 1 to 8, and the wrasses use 8,
// which has a parameter block but no name in kBodyTypeNames.
constexpr std::array<FishSpecies, kSpeciesCount> kSpecies = {{
    {"", 0, "", ""},
    {"Random Selected Fish", 0, "", ""},
    {"Tricolor Fairy Wrasse", 8, "wrasse.X", "wrasse_Tricolor_Fairy.dds"},
    {"6 Line Wrasse", 8, "wrasse.X", "wrasse_6line.dds"},
    {"Percula Clownfish", 6, "percula.X", "percula.dds"},
    {"Mandarin Fish", 5, "mandarin.X", "mandarin.dds"},
    {"Ocellated Dragonet", 5, "dragonet.X", "dragonet.dds"},
    {"Lionfish", 4, "lionfish.X", "lionfish.dds"},
    {"Blackbar Triggerfish", 2, "triggerfish.X", "Triggerfish1.dds"},
    {"Clown Triggerfish", 2, "triggerfish.X", "Triggerfish2.dds"},
    {"Clown Triggerfish 2", 2, "triggerfish.X", "Triggerfish3.dds"},
    {"Flame Angelfish", 1, "butterfly.x", "_flame.dds"},
    {"Regal Angelfish", 1, "butterfly.x", "pydia5.dds"},
    {"Semicircle Angelfish", 1, "butterfly.X", "posem.dds"},
    {"Emperor Angelfish", 1, "butterfly.X", "poimp2.dds"},
    {"Pydia Angelfish", 1, "butterfly.X", "pydia.dds"},
    {"Purple Tang", 7, "tang.X", "tang_purple.dds"},
    {"Guttata Tang", 7, "tang.X", "tang_guttata.dds"},
    {"Sailfin Tang", 7, "tang.X", "tang_safilin2.dds"},
    {"Sailfin Tang 2", 7, "tang.X", "safilin3.dds"},
    {"Powder Blue Tang", 7, "tang.X", "tang_powder.dds"},
    {"Regal Tang", 7, "tang.X", "tang_hipo.dds"},
    {"Sohal Tang", 7, "tang.X", "tang_sohal.dds"},
    {"Copperband Butterfly Fish", 3, "Copperband.X", "_Copperband.dds"},
    {"Saddle Butterfly Fish", 3, "butterfly3.X", "sadle back.dds"},
    {"Blue Band Butterfly Fish", 3, "butterfly3.X", "blue band.dds"},
    {"Raccoon Butterfly Fish", 3, "butterfly3.X", "Raccoon.dds"},
    {"Blackback Butterfly Fish", 3, "butterfly2.X", "_Blackback.dds"},
    {"Peppered Butterfly Fish", 3, "butterfly2.X", "_Peppered.dds"},
    {"Pearlscale Butterfly Fish", 3, "butterfly2.X", "_Pearlscale.dds"},
    {"Threadfin Butterfly Fish", 3, "butterfly2.X", "_Threadfin.dds"},
    {"Eritrean Butterfly Fish", 3, "butterfly2.X", "_Eritrean.dds"},
    {"Bluecheek Butterfly Fish", 3, "butterfly2.X", "_Bluecheek.dds"},
    {"Spot-tail Butterfly Fish", 3, "butterfly2.X", "_Spot-tail.dds"},
    {"Vagabond Butterfly Fish", 3, "butterfly2.X", "_Vagabond.dds"},
    {"White-face Butterfly Fish", 3, "butterfly2.X", "_White-face.dds"},
    {"Yellow-dotted Butterfly Fish", 3, "butterfly2.X", "_Yellow-dotted.dds"},
    {"Chevron Butterfly Fish", 3, "butterfly3.X", "2_Chevron.dds"},
    {"Mailed Butterfly Fish", 3, "butterfly3.X", "2_Mailed.dds"},
    {"Spotband Butterfly Fish", 3, "butterfly3.X", "2_Spotband.dds"},
    {"Hooded Butterfly Fish", 3, "butterfly3.X", "2_Hooded.dds"},
    {"Melon Butterfly Fish", 3, "butterfly3.X", "2_melon.dds"},
    {"Blacktail Butterfly Fish", 3, "butterfly3.X", "2_Blacktail.dds"},
}};

constexpr std::array<std::string_view, 8> kBodyTypeNames = {
    "Default",  "Butterfly Fish", "TriggerFish",    "Butterfly Fish 2",
    "LionFish", "dragonet",       "Percula,wrasse", "Tangs",
};

}  // namespace

int32_t SpeciesCount() {
    return kSpeciesCount;
}

const FishSpecies* SpeciesAt(int32_t index) {
    // Index 0 is rejected even though the table holds an entry for it. Index 1 passes, so a caller
    // that needs files must check SpeciesExists or test for the empty file names.
    if (index < kRandomSpecies || index >= kSpeciesCount) {
        return nullptr;
    }
    return &kSpecies[static_cast<size_t>(index)];
}

bool SpeciesExists(int32_t index) {
    return index >= kFirstRealSpecies && index < kSpeciesCount;
}

std::string_view BodyTypeName(int32_t bodyType) {
    // Only types 0 to 7 have names. Types 8 to 19 have parameter blocks but fall outside this
    // array, so the wrasses' body type 8 answers an empty view, as do negative values.
    if (bodyType < 0 || bodyType >= static_cast<int32_t>(kBodyTypeNames.size())) {
        return {};
    }
    return kBodyTypeNames[static_cast<size_t>(bodyType)];
}

}  // namespace aquarium
