/*
 * Holds the species display names in one constant table indexed by species number; the reference
 * returned points at a function-local static, so it stays valid for the whole program and callers
 * may keep it.
 */
#include "saver/FishNames.h"

namespace saver {

const std::array<std::string_view, kSpeciesCount>& FishSpeciesNames() {
    // Index 0 is empty and index 1 is "Random Selected Fish", so named species start at index 2;
    // if kSpeciesCount exceeds the listed entries, the remaining slots are empty views.
    static constexpr std::array<std::string_view, kSpeciesCount> kNames = {
        "",
        "Random Selected Fish",
        "Tricolor Fairy Wrasse",
        "6 Line Wrasse",
        "Percula Clownfish",
        "Mandarin Fish",
        "Ocellated Dragonet",
        "Lionfish",
        "Blackbar Triggerfish",
        "Clown Triggerfish",
        "Clown Triggerfish 2",
        "Flame Angelfish",
        "Regal Angelfish",
        "Semicircle Angelfish",
        "Emperor Angelfish",
        "Pydia Angelfish",
        "Purple Tang",
        "Guttata Tang",
        "Sailfin Tang",
        "Sailfin Tang 2",
        "Powder Blue Tang",
        "Regal Tang",
        "Sohal Tang",
        "Copperband Butterfly Fish",
        "Saddle Butterfly Fish",
        "Blue Band Butterfly Fish",
        "Raccoon Butterfly Fish",
        "Blackback Butterfly Fish",
        "Peppered Butterfly Fish",
        "Pearlscale Butterfly Fish",
        "Threadfin Butterfly Fish",
        "Eritrean Butterfly Fish",
        "Bluecheek Butterfly Fish",
        "Spot-tail Butterfly Fish",
        "Vagabond Butterfly Fish",
        "White-face Butterfly Fish",
        "Yellow-dotted Butterfly Fish",
        "Chevron Butterfly Fish",
        "Mailed Butterfly Fish",
        "Spotband Butterfly Fish",
        "Hooded Butterfly Fish",
        "Melon Butterfly Fish",
        "Blacktail Butterfly Fish",
    };
    return kNames;
}

}  // namespace saver
