/*
 * Maps stored render-state codes to display labels by indexing fixed string tables. Each function
 * has its own fallback label for codes its table does not cover.
 */
#include "fx/MaterialNames.h"

#include <array>
#include <cstddef>

namespace fx {
namespace {

// Returns the entry for code when code is below the table length and the entry is not null. Null
// entries mark codes with no label of their own, so those codes also get the fallback.
template <std::size_t N>
const char* Lookup(const std::array<const char*, N>& table, uint32_t code, const char* other) {
    return code < N && table[code] != nullptr ? table[code] : other;
}

// Indexed directly by the op code. Index 0 is null, so 0 and every code from 25 up answer
// "DISABLE".
constexpr std::array<const char*, 25> kTextureOps = {
    nullptr,
    "Disable",
    "Use Arg 1",
    "Use Arg 2",
    "Modulate",
    "Modulate 2X",
    "Modulate 4X",
    "Add",
    "Add Signed",
    "Add Signed 2X",
    "Subtract",
    "Add Smooth",
    "Blend Diffuse Alpha",
    "Blend Texture Alpha",
    "Blend Factor Alpha",
    "Blend Texture  AlphaPM",
    "Blend Current Alpha",
    "Premodulate",
    "Modulate Alpha & Add Color",
    "Modulate Color & Add Alpha",
    "Modulate Inv.Alpha & Add Color",
    "Modulate Inv.Color & Add Alpha",
    "BumpEnvMap",
    "BumpEnvMapLuminancE",
    "Dot Product3",
};

constexpr std::array<const char*, 4> kArgs = {"Diffuse", "Current", "Texture", "TFactor"};
constexpr std::array<const char*, 4> kFilters = {"NONE", "POINT", "LINEAR", "ANISOTROPIC"};
constexpr std::array<const char*, 9> kCompares = {nullptr,    "NEVER",        "LESS",
                                                  "EQUAL",    "LESSEQUAL",    "GREATER",
                                                  "NOTEQUAL", "GREATEREQUAL", "ALWAYS"};
constexpr std::array<const char*, 14> kBlends = {
    nullptr,        "ZERO",        "ONE",          "SRCCOLOR",       "INVSRCCOLOR",
    "SRCALPHA",     "INVSRCALPHA", "DESTALPHA",    "INVDESTALPHA",   "DESTCOLOR",
    "INVDESTCOLOR", "SRCALPHASAT", "BOTHSRCALPHA", "BOTHINVSRCALPHA"};
constexpr std::array<const char*, 4> kCulls = {nullptr, "Do not cull", "Cull clockwise",
                                               "Cull counterclockwise"};
constexpr std::array<const char*, 4> kFills = {nullptr, "POINT", "WIREFRAME", "SOLID"};

// Masking keeps only the low four bits, so higher flag bits are ignored. Blend 0x25 reads entry 5,
// "SRCALPHA", while a masked value of 14 or 15 still falls back.
constexpr uint32_t kLowBits = 0x0f;

}  // namespace

const char* TextureOpName(uint32_t op) {
    return Lookup(kTextureOps, op, "DISABLE");
}
const char* TextureArgName(uint32_t arg) {
    return Lookup(kArgs, arg & kLowBits, "Diffuse");
}
const char* FilterName(uint32_t filter) {
    return Lookup(kFilters, filter & kLowBits, " NONE");
}
const char* CompareName(uint32_t func) {
    return Lookup(kCompares, func & kLowBits, "0");
}
const char* BlendName(uint32_t blend) {
    return Lookup(kBlends, blend & kLowBits, "SRCCOLOR");
}
// Cull and fill codes are not masked, so any value from 4 up returns the empty fallback.
const char* CullName(uint32_t cull) {
    return Lookup(kCulls, cull, "");
}
const char* FillName(uint32_t fill) {
    return Lookup(kFills, fill, "");
}

}  // namespace fx
