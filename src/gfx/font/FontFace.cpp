/*
 * Finds installed fonts through fontconfig and opens them with FreeType, each FontFace holding its
 * own FreeType library. Open first asks for the face nearest the requested name, weight and slant.
 * When text is given and that face has no Unicode character map, or no glyph for one of its drawn
 * characters, Open searches again with no name but with those characters required, and loads that
 * face instead if it is a different file or index. FontMatch reports any weight or slant the
 * chosen file lacks, for the caller to synthesise.
 */
#include "gfx/font/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace gfx {

namespace {

// True for bytes that show ink. Space, DEL, no-break space and the C0 and C1 control ranges are
// excluded, so they neither narrow the font search nor make a face fail Covers.
bool Drawn(unsigned char c) {
    return c > 0x20 && c != 0x7f && c != 0xa0 && !(c >= 0x80 && c < 0xa0);
}

// The installed face nearest to faceName (any face when empty), preferring
// faces that hold the characters of text when text is not empty.
std::optional<FontMatch> MatchCovering(const std::string& faceName, bool bold, bool italic,
                                       std::string_view text) {
    if (!FcInit()) {
        return std::nullopt;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!faceName.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    }
    if (!text.empty()) {
        FcCharSet* characters = FcCharSetCreate();
        for (const char c : text) {
            if (Drawn(static_cast<unsigned char>(c))) {
                FcCharSetAddChar(characters, static_cast<unsigned char>(c));
            }
        }
        // The pattern keeps its own copy of the set, so the set is destroyed right after.
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        FcCharSetDestroy(characters);
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration and default substitutions fill in the pattern before FcFontMatch compares
    // installed fonts against it.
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
    // These strings point into match, so they are copied into found before match is destroyed
    // below.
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
    // Synthesis is asked for only where the file falls short. Bold is synthesised when bold was
    // wanted but the weight is below demibold; italic when italic was wanted but the face is
    // roman. An oblique face counts as slanted.
    found.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    found.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
    if (found.file.empty()) {
        return std::nullopt;
    }
    return found;
}

}  // namespace

std::optional<FontMatch> MatchFont(const std::string& faceName, bool bold, bool italic) {
    return MatchCovering(faceName, bold, italic, {});
}

FontFace::~FontFace() {
    if (m_face != nullptr) {
        FT_Done_Face(m_face);
    }
    if (m_library != nullptr) {
        FT_Done_FreeType(m_library);
    }
}

bool FontFace::Covers(std::string_view text) const {
    if (m_face == nullptr || FT_Select_Charmap(m_face, FT_ENCODING_UNICODE) != 0) {
        return false;
    }
    for (const char c : text) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (Drawn(code) && FT_Get_Char_Index(m_face, code) == 0) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<FontFace> FontFace::Open(const std::string& faceName, bool bold, bool italic,
                                         std::string_view text) {
    auto load = [&](const FontMatch& match) -> std::unique_ptr<FontFace> {
        std::unique_ptr<FontFace> face(new FontFace());
        face->m_match = match;
        if (FT_Init_FreeType(&face->m_library) != 0) {
            face->m_library = nullptr;
            return nullptr;
        }
        if (FT_New_Face(face->m_library, match.file.c_str(), match.index, &face->m_face) != 0) {
            face->m_face = nullptr;
            return nullptr;
        }
        return face;
    };
    auto match = MatchFont(faceName, bold, italic);
    std::unique_ptr<FontFace> face = match ? load(*match) : nullptr;
    // With no text, or when the first face shows all of it, no second search is made; a null face
    // is returned as it is.
    if (text.empty() || (face != nullptr && face->Covers(text))) {
        return face;
    }
    // The named face cannot show the text: the face nearest for its characters.
    auto covering = MatchCovering({}, bold, italic, text);
    if (covering && (!match || covering->file != match->file || covering->index != match->index)) {
        if (std::unique_ptr<FontFace> other = load(*covering); other != nullptr) {
            return other;
        }
    }
    return face;
}

}  // namespace gfx
