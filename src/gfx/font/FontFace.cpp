#include "gfx/font/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace gfx {

std::optional<FontMatch> MatchFont(const std::string& faceName, bool bold, bool italic) {
    if (!FcInit()) {
        return std::nullopt;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!faceName.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return std::nullopt;
    }
    FontMatch found;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found.file = reinterpret_cast<const char*>(file);
    }
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
        found.family = reinterpret_cast<const char*>(family);
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcPatternDestroy(match);
    found.index = index;
    found.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    found.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
    if (found.file.empty()) {
        return std::nullopt;
    }
    return found;
}

FontFace::~FontFace() {
    if (m_face != nullptr) {
        FT_Done_Face(m_face);
    }
    if (m_library != nullptr) {
        FT_Done_FreeType(m_library);
    }
}

std::unique_ptr<FontFace> FontFace::Open(const std::string& faceName, bool bold, bool italic) {
    auto match = MatchFont(faceName, bold, italic);
    if (!match) {
        return nullptr;
    }
    std::unique_ptr<FontFace> face(new FontFace());
    face->m_match = *match;
    if (FT_Init_FreeType(&face->m_library) != 0) {
        face->m_library = nullptr;
        return nullptr;
    }
    if (FT_New_Face(face->m_library, match->file.c_str(), match->index, &face->m_face) != 0) {
        face->m_face = nullptr;
        return nullptr;
    }
    return face;
}

}  // namespace gfx
