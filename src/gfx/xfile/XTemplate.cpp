/*
 * Parses and formats GUID text, maps primitive type keywords to and from XPrimitive, and looks up
 * template members and templates. XTemplateSet keeps its templates in a vector in the order first
 * added. Two hash maps point into that vector, one keyed by exact name and one by the lower-cased
 * name, so a lookup tries an exact match before a case-insensitive one. StandardTemplatesText
 * supplies the standard template declarations as one text file, for a reader to parse into such a
 * set.
 */
#include "gfx/xfile/XTemplate.h"

#include <cctype>
#include <cstdio>

namespace gfx {

namespace {

// Each char is cast to unsigned char before tolower, because passing a negative char value is
// undefined.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Accepts either case, and returns -1 for anything else so callers can reject the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads exactly `digits` hex digits from text at pos.
bool ReadHex(std::string_view text, size_t& pos, int digits, uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        if (pos >= text.size()) {
            return false;
        }
        int d = HexDigit(text[pos++]);
        if (d < 0) {
            return false;
        }
        value = (value << 4) | static_cast<uint64_t>(d);
    }
    return true;
}

// Consumes exactly one character when it matches. On a mismatch, or at the end of the text, pos is
// left unchanged.
bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) {
        return false;
    }
    ++pos;
    return true;
}

}  // namespace

std::string XGuid::ToString() const {
    // The formatted text is 36 characters plus the terminator, so 40 bytes always suffice. The %x
    // conversions give lower-case digits.
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", data1,
                  data2, data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5],
                  data4[6], data4[7]);
    return buffer;
}

// Surrounding whitespace is trimmed first. Anything else outside the 8-4-4-4-12 hex layout,
// including angle brackets, makes the parse fail.
std::optional<XGuid> XGuid::Parse(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    XGuid guid;
    size_t pos = 0;
    uint64_t v = 0;
    if (!ReadHex(text, pos, 8, v) || !Expect(text, pos, '-')) {
        return std::nullopt;
    }
    guid.data1 = static_cast<uint32_t>(v);
    if (!ReadHex(text, pos, 4, v) || !Expect(text, pos, '-')) {
        return std::nullopt;
    }
    guid.data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, pos, 4, v) || !Expect(text, pos, '-')) {
        return std::nullopt;
    }
    guid.data3 = static_cast<uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        // data4 is split by a hyphen after its first two bytes, giving the 4-digit and 12-digit
        // groups.
        if (i == 2 && !Expect(text, pos, '-')) {
            return std::nullopt;
        }
        if (!ReadHex(text, pos, 2, v)) {
            return std::nullopt;
        }
        guid.data4[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
    // Rejects trailing characters, so a valid GUID followed by extra text returns nullopt.
    if (pos != text.size()) {
        return std::nullopt;
    }
    return guid;
}

// Float, Double, the three string types and None all fall to false.
bool IsIntegerPrimitive(XPrimitive type) {
    switch (type) {
        case XPrimitive::Word:
        case XPrimitive::Dword:
        case XPrimitive::Char:
        case XPrimitive::Uchar:
        case XPrimitive::Sword:
        case XPrimitive::Sdword:
            return true;
        default:
            return false;
    }
}

bool IsStringPrimitive(XPrimitive type) {
    return type == XPrimitive::String || type == XPrimitive::Unicode || type == XPrimitive::Cstring;
}

// None, and any value outside the listed enumerators, reach the final return.
const char* PrimitiveName(XPrimitive type) {
    switch (type) {
        case XPrimitive::Word:
            return "WORD";
        case XPrimitive::Dword:
            return "DWORD";
        case XPrimitive::Float:
            return "FLOAT";
        case XPrimitive::Double:
            return "DOUBLE";
        case XPrimitive::Char:
            return "CHAR";
        case XPrimitive::Uchar:
            return "UCHAR";
        case XPrimitive::Sword:
            return "SWORD";
        case XPrimitive::Sdword:
            return "SDWORD";
        case XPrimitive::String:
            return "STRING";
        case XPrimitive::Unicode:
            return "UNICODE";
        case XPrimitive::Cstring:
            return "CSTRING";
        case XPrimitive::None:
            break;
    }
    return "";
}

XPrimitive PrimitiveFromName(std::string_view name) {
    struct Entry {
        const char* name;
        XPrimitive type;
    };
    // Matching is exact and case-sensitive. BYTE and LPSTR are aliases, so
    // PrimitiveFromName("BYTE") yields Uchar, and PrimitiveName then gives back "UCHAR", not
    // "BYTE".
    static const Entry kEntries[] = {
        {"WORD", XPrimitive::Word},       {"DWORD", XPrimitive::Dword},
        {"FLOAT", XPrimitive::Float},     {"DOUBLE", XPrimitive::Double},
        {"CHAR", XPrimitive::Char},       {"UCHAR", XPrimitive::Uchar},
        {"BYTE", XPrimitive::Uchar},      {"SWORD", XPrimitive::Sword},
        {"SDWORD", XPrimitive::Sdword},   {"STRING", XPrimitive::String},
        {"LPSTR", XPrimitive::String},    {"UNICODE", XPrimitive::Unicode},
        {"CSTRING", XPrimitive::Cstring},
    };
    for (const Entry& entry : kEntries) {
        if (name == entry.name) {
            return entry.type;
        }
    }
    return XPrimitive::None;
}

// A linear search with exact, case-sensitive comparison. It returns the first match, or -1 when no
// member has that name.
int XTemplate::FindMember(std::string_view memberName) const {
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == memberName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// templ must be non-null, since its name is read at once. Replacing a template keeps its slot, so
// All() keeps the first-added order and both maps stay valid.
void XTemplateSet::Add(std::shared_ptr<const XTemplate> templ) {
    auto found = m_byName.find(templ->name);
    if (found != m_byName.end()) {
        m_ordered[found->second] = std::move(templ);
        return;
    }
    size_t index = m_ordered.size();
    m_byName.emplace(templ->name, index);
    // emplace does not overwrite, so if "Foo" and "FOO" are both added, the lower-case map keeps
    // pointing at "Foo". Each one is still found by its exact name.
    m_byLowerName.emplace(Lower(templ->name), index);
    m_ordered.push_back(std::move(templ));
}

const XTemplate* XTemplateSet::Find(std::string_view name) const {
    return FindShared(name).get();
}

// For example, "TextureFileName" misses the exact map, lowers to "texturefilename", and finds the
// entry added for "TextureFilename". When neither map matches, it returns nullptr.
std::shared_ptr<const XTemplate> XTemplateSet::FindShared(std::string_view name) const {
    auto found = m_byName.find(std::string(name));
    if (found != m_byName.end()) {
        return m_ordered[found->second];
    }
    auto lower = m_byLowerName.find(Lower(name));
    if (lower != m_byLowerName.end()) {
        return m_ordered[lower->second];
    }
    return nullptr;
}

// A linear scan in add order. Templates without a GUID are skipped, and the first template whose
// GUID matches wins.
const XTemplate* XTemplateSet::FindByGuid(const XGuid& guid) const {
    for (const auto& templ : m_ordered) {
        if (templ->guid && *templ->guid == guid) {
            return templ.get();
        }
    }
    return nullptr;
}

std::string_view StandardTemplatesText() {
    // Laid out like a text .x file, starting with the file header line, so it can be read by the
    // same parser as any text file.
    static const char kText[] = R"(xof 0303txt 0032
template Header {
 <3D82AB43-62DA-11cf-AB39-0020AF71E433>
 WORD major;
 WORD minor;
 DWORD flags;
}
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
template Coords2d {
 <F6F23F44-7686-11cf-8F52-0040333594A3>
 FLOAT u;
 FLOAT v;
}
template Matrix4x4 {
 <F6F23F45-7686-11cf-8F52-0040333594A3>
 array FLOAT matrix[16];
}
template ColorRGBA {
 <35FF44E0-6C7C-11cf-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
 FLOAT alpha;
}
template ColorRGB {
 <D3E16E81-7835-11cf-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
}
template IndexedColor {
 <1630B820-7842-11cf-8F52-0040333594A3>
 DWORD index;
 ColorRGBA indexColor;
}
template Boolean {
 <4885AE61-78E8-11cf-8F52-0040333594A3>
 WORD truefalse;
}
template Boolean2d {
 <4885AE63-78E8-11cf-8F52-0040333594A3>
 Boolean u;
 Boolean v;
}
template MaterialWrap {
 <4885AE60-78E8-11cf-8F52-0040333594A3>
 Boolean u;
 Boolean v;
}
template TextureFilename {
 <A42790E1-7810-11cf-8F52-0040333594A3>
 STRING filename;
}
template Material {
 <3D82AB4D-62DA-11cf-AB39-0020AF71E433>
 ColorRGBA faceColor;
 FLOAT power;
 ColorRGB specularColor;
 ColorRGB emissiveColor;
 [...]
}
template MeshFace {
 <3D82AB5F-62DA-11cf-AB39-0020AF71E433>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}
template MeshFaceWraps {
 <4885AE62-78E8-11cf-8F52-0040333594A3>
 DWORD nFaceWrapValues;
 array Boolean2d faceWrapValues[nFaceWrapValues];
}
template MeshTextureCoords {
 <F6F23F40-7686-11cf-8F52-0040333594A3>
 DWORD nTextureCoords;
 array Coords2d textureCoords[nTextureCoords];
}
template MeshMaterialList {
 <F6F23F42-7686-11cf-8F52-0040333594A3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>]
}
template MeshNormals {
 <F6F23F43-7686-11cf-8F52-0040333594A3>
 DWORD nNormals;
 array Vector normals[nNormals];
 DWORD nFaceNormals;
 array MeshFace faceNormals[nFaceNormals];
}
template MeshVertexColors {
 <1630B821-7842-11cf-8F52-0040333594A3>
 DWORD nVertexColors;
 array IndexedColor vertexColors[nVertexColors];
}
template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}
template FrameTransformMatrix {
 <F6F23F41-7686-11cf-8F52-0040333594A3>
 Matrix4x4 frameMatrix;
}
template Frame {
 <3D82AB46-62DA-11cf-AB39-0020AF71E433>
 [...]
}
template FloatKeys {
 <10DD46A9-775B-11cf-8F52-0040333594A3>
 DWORD nValues;
 array FLOAT values[nValues];
}
template TimedFloatKeys {
 <F406B180-7B3B-11cf-8F52-0040333594A3>
 DWORD time;
 FloatKeys tfkeys;
}
template AnimationKey {
 <10DD46A8-775B-11cf-8F52-0040333594A3>
 DWORD keyType;
 DWORD nKeys;
 array TimedFloatKeys keys[nKeys];
}
template AnimationOptions {
 <E2BF56C0-840F-11cf-8F52-0040333594A3>
 DWORD openclosed;
 DWORD positionquality;
}
template Animation {
 <3D82AB4F-62DA-11cf-AB39-0020AF71E433>
 [...]
}
template AnimationSet {
 <3D82AB50-62DA-11cf-AB39-0020AF71E433>
 [Animation <3D82AB4F-62DA-11cf-AB39-0020AF71E433>]
}
template InlineData {
 <3A23EEA0-94B1-11d0-AB39-0020AF71E433>
 [BINARY]
}
template Url {
 <3A23EEA1-94B1-11d0-AB39-0020AF71E433>
 DWORD nUrls;
 array STRING urls[nUrls];
}
template ProgressiveMesh {
 <8A63C360-997D-11d0-941C-0080C80CFA7B>
 [Url <3A23EEA1-94B1-11d0-AB39-0020AF71E433>, InlineData <3A23EEA0-94B1-11d0-AB39-0020AF71E433>]
}
template Guid {
 <A42790E0-7810-11cf-8F52-0040333594A3>
 DWORD data1;
 WORD data2;
 WORD data3;
 array UCHAR data4[8];
}
template StringProperty {
 <7F0F21E0-BFE1-11d1-82C0-00A0C9697271>
 STRING key;
 STRING value;
}
template PropertyBag {
 <7F0F21E1-BFE1-11d1-82C0-00A0C9697271>
 [StringProperty <7F0F21E0-BFE1-11d1-82C0-00A0C9697271>]
}
template ExternalVisual {
 <98116AA0-BDBA-11d1-82C0-00A0C9697271>
 Guid guidExternalVisual;
 [...]
}
template RightHanded {
 <7F5D5EA0-D53A-11d1-82C0-00A0C9697271>
 DWORD bRightHanded;
}
template XSkinMeshHeader {
 <3CF169CE-FF7C-44ab-93C0-F78F62D172E2>
 WORD nMaxSkinWeightsPerVertex;
 WORD nMaxSkinWeightsPerFace;
 WORD nBones;
}
template VertexDuplicationIndices {
 <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
 DWORD nIndices;
 DWORD nOriginalVertices;
 array DWORD indices[nIndices];
}
template SkinWeights {
 <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
 STRING transformNodeName;
 DWORD nWeights;
 array DWORD vertexIndices[nWeights];
 array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}
template AnimTicksPerSecond {
 <9E415A43-7BA6-4a73-8743-B73D47E88476>
 DWORD AnimTicksPerSecond;
}
template FVFData {
 <B6E70A0E-8EF9-4E83-94AD-ECC8B0C04897>
 DWORD dwFVF;
 DWORD nDWords;
 array DWORD data[nDWords];
}
template VertexElement {
 <F752461C-1E23-48F6-B9F8-8350850F336F>
 DWORD Type;
 DWORD Method;
 DWORD Usage;
 DWORD UsageIndex;
}
template DeclData {
 <BF22E553-292C-4781-9FEA-62BD554BDD93>
 DWORD nElements;
 array VertexElement Elements[nElements];
 DWORD nDWords;
 array DWORD data[nDWords];
}
template EffectFloats {
 <F1CFE2B3-0DE3-4E28-AFA1-155A750A282D>
 DWORD nFloats;
 array FLOAT Floats[nFloats];
}
template EffectString {
 <D55B097E-BDB6-4C52-B03D-6051C89D0E42>
 STRING Value;
}
template EffectDWord {
 <622C0ED0-956E-4DA9-908A-2AF94F3CE716>
 DWORD Value;
}
template EffectParamFloats {
 <3014B9A0-62F5-478C-9B86-E4AC9F4E418B>
 STRING ParamName;
 DWORD nFloats;
 array FLOAT Floats[nFloats];
}
template EffectParamString {
 <1DBC4C88-94C1-46EE-9076-2C28818C9481>
 STRING ParamName;
 STRING Value;
}
template EffectParamDWord {
 <E13963BC-AE51-4C5D-B00F-CFA3A9D97CE5>
 STRING ParamName;
 DWORD Value;
}
template EffectInstance {
 <E331F7E4-0559-4CC2-8E99-1CEC1657928F>
 STRING EffectFilename;
 [...]
}
)";
    // sizeof counts the terminating null of the array, so one is subtracted to keep it out of the
    // view.
    return std::string_view(kText, sizeof(kText) - 1);
}

}  // namespace gfx
