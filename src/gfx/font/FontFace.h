#pragma once
// Font faces by name: fontconfig picks the installed file that best matches a
// face name (the nearest installed face when the named one is missing) and
// FreeType loads it. Given the text to be shown, a face that cannot show it
// (a symbol font such as "Webdings", whose glyphs are pictures under a
// symbol encoding, or a face missing some of its characters) gives way to
// the installed face fontconfig finds nearest for those characters, so that
// the text shows letters rather than pictures or empty boxes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace gfx {

struct FontMatch {
    std::string file;
    int index = 0;                 // face index inside the file
    std::string family;            // the family fontconfig chose
    bool syntheticBold = false;    // the file is not bold: embolden glyphs
    bool syntheticItalic = false;  // the file is upright: slant glyphs
};

// The installed face nearest to faceName with the given weight and slant.
std::optional<FontMatch> MatchFont(const std::string& faceName, bool bold, bool italic);

// A loaded FreeType face; owns the library handle it was loaded with.
class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Nothing (with no message) when no font can be matched or loaded.
    // text: the characters to be drawn (bytes as Latin-1 code points), or
    // empty to take the nearest face whatever it holds.
    static std::unique_ptr<FontFace> Open(const std::string& faceName, bool bold, bool italic,
                                          std::string_view text = {});

    // Whether the face maps every character of text (blanks and control
    // characters aside) to a glyph through a Unicode character map.
    bool Covers(std::string_view text) const;

    FT_Face Face() const { return m_face; }
    const FontMatch& Match() const { return m_match; }

private:
    FontFace() = default;

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    FontMatch m_match;
};

}  // namespace gfx
