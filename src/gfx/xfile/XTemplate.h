#pragma once
// Templates of the DirectX file format: the declared layout of a data object's
// members. A data object is read by walking its template member by member;
// arrays take their length from constants or from earlier integer members.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gfx {

struct XGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    bool operator==(const XGuid&) const = default;

    // "3d82ab44-62da-11cf-ab39-0020af71e433" (lower case, no angle brackets).
    std::string ToString() const;
    // Accepts the form ToString writes, in either case, with surrounding blanks.
    static std::optional<XGuid> Parse(std::string_view text);
};

// The primitive member types. The numeric values are this reader's own.
enum class XPrimitive : uint8_t {
    None,  // not a primitive: the member's type is a template
    Word,
    Dword,
    Float,
    Double,
    Char,
    Uchar,
    Sword,
    Sdword,
    String,   // STRING and LPSTR
    Unicode,  // kept as the bytes the file holds
    Cstring,
};

bool IsIntegerPrimitive(XPrimitive type);
bool IsStringPrimitive(XPrimitive type);
// The name used in text files ("DWORD", "FLOAT", "STRING", ...).
const char* PrimitiveName(XPrimitive type);
// The primitive a text keyword names (BYTE and LPSTR included), or None.
XPrimitive PrimitiveFromName(std::string_view name);

struct XTemplateMember {
    // An array dimension: a constant size, or the value of an earlier integer
    // member of the same template (memberIndex >= 0).
    struct Dimension {
        uint32_t size = 0;
        int memberIndex = -1;
    };

    XPrimitive primitive = XPrimitive::None;
    std::string typeName;  // the template type when primitive is None
    std::string name;
    std::vector<Dimension> dimensions;  // empty: a single value

    bool IsArray() const { return !dimensions.empty(); }
};

enum class XRestriction : uint8_t {
    Closed,      // no child objects declared
    Open,        // [...]: any child objects
    Restricted,  // [A, B <guid>]: the listed templates
};

struct XTemplate {
    std::string name;
    std::optional<XGuid> guid;
    std::vector<XTemplateMember> members;
    XRestriction restriction = XRestriction::Closed;
    struct Allowed {
        std::string name;
        std::optional<XGuid> guid;
    };
    std::vector<Allowed> allowed;  // for Restricted

    int FindMember(std::string_view memberName) const;
};

// The templates in force for one file: registered ones plus those the file
// declares. Names are matched exactly first and then without regard to case
// (files name TextureFilename as TextureFileName, for example).
class XTemplateSet {
public:
    // Adds or replaces the template of that name.
    void Add(std::shared_ptr<const XTemplate> templ);
    const XTemplate* Find(std::string_view name) const;
    std::shared_ptr<const XTemplate> FindShared(std::string_view name) const;
    const XTemplate* FindByGuid(const XGuid& guid) const;
    size_t Size() const { return m_ordered.size(); }
    // In the order first added.
    const std::vector<std::shared_ptr<const XTemplate>>& All() const { return m_ordered; }

private:
    std::vector<std::shared_ptr<const XTemplate>> m_ordered;
    std::unordered_map<std::string, size_t> m_byName;
    std::unordered_map<std::string, size_t> m_byLowerName;
};

// The standard templates as a text file: the DirectX file set (Header, Vector,
// ..., RightHanded) and those of skinned and animated files (XSkinMeshHeader,
// VertexDuplicationIndices, SkinWeights, AnimTicksPerSecond).
std::string_view StandardTemplatesText();

}  // namespace gfx
