/*
 * Serializes data objects and their declared templates into a .x file: a 16-byte header ('xof
 * 0303', a format tag, '0032' or '0064') followed by a text or binary body, compressed with MsZip
 * for the two zip formats. TextWriter builds the body as indented text. It uses templates to lay
 * out values member by member and sizes arrays from counts written earlier. BinaryWriter emits the
 * token codes XBinaryTokenizer reads and merges consecutive numbers into integer or float lists
 * whose counts are patched when each list is closed.
 */
#include "gfx/xfile/XWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "gfx/xfile/MsZip.h"
#include "platform/ByteIo.h"

namespace gfx {

namespace {

// Gives the four-character tag for header bytes 8 to 11. An unknown format falls back to the text
// tag.
const char* FormatTag(XFormat format) {
    switch (format) {
        case XFormat::Text:
            return "txt ";
        case XFormat::Binary:
            return "bin ";
        case XFormat::TextCompressed:
            return "tzip";
        case XFormat::BinaryCompressed:
            return "bzip";
    }
    return "txt ";
}

// Matches the text tokenizer's delimiter set: bytes up to space plus the format's punctuation.
bool IsNameDelimiter(char c) {
    return static_cast<unsigned char>(c) <= ' ' || std::strchr("{}[]()<>,;\"", c) != nullptr;
}

// Makes a name that the text tokenizer reads back as one Name: each delimiter becomes '_', a
// leading '#' becomes '_', and the second '/' of each '//' becomes '_'. Example: 'my mesh//2'
// becomes 'my_mesh/_2'.
std::string TextName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (IsNameDelimiter(c)) {
            c = '_';
        }
    }
    // "//" and "#" would start a comment.
    if (!out.empty() && out[0] == '#') {
        out[0] = '_';
    }
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '/' && out[i + 1] == '/') {
            out[i + 1] = '_';
        }
    }
    return out;
}

// A template name must not read as a number, nor be empty.
std::string TextTemplateName(std::string_view name) {
    // Example: '123' becomes '_123' and an empty name becomes '_', since text starting with a
    // digit, sign or '.' may lex as a number.
    std::string out = TextName(name);
    if (out.empty() || (out[0] >= '0' && out[0] <= '9') || out[0] == '-' || out[0] == '+' ||
        out[0] == '.') {
        out.insert(out.begin(), '_');
    }
    return out;
}

// Product of the array dimensions of member, from the integer values already
// written for this structure.
uint64_t ElementCount(const XTemplateMember& member, const std::vector<double>& counts) {
    // Example: dimensions [nVertices][3] with an earlier nVertices value of 10 give 30. A
    // negative, NaN or over-32-bit size, or a product above 2^40, gives 0, and then the member
    // writes no values.
    uint64_t count = 1;
    for (const auto& dimension : member.dimensions) {
        double size = dimension.memberIndex >= 0
                          ? counts[static_cast<size_t>(dimension.memberIndex)]
                          : static_cast<double>(dimension.size);
        if (!(size >= 0.0) || size > 4294967295.0) {
            return 0;
        }
        count *= static_cast<uint64_t>(size);
        if (count > (uint64_t{1} << 40)) {
            return 0;
        }
    }
    return count;
}

class TextWriter {
public:
    // templates must know every member type name, or Members stops at that member.
    TextWriter(const XTemplateSet& templates, int floatBits)
        : m_templates(templates), m_floatBits(floatBits) {}

    std::string& Out() { return m_out; }

    // Writes a template declaration in text syntax. An optional GUID line comes first, then one
    // line per member with 'array' and its dimensions. It ends with '[...]' for an open template
    // or a bracketed list for a restricted one.
    void Template(const XTemplate& templ) {
        m_out += "template " + TextTemplateName(templ.name) + " {\n";
        if (templ.guid) {
            m_out += " <" + templ.guid->ToString() + ">\n";
        }
        for (const auto& member : templ.members) {
            m_out += ' ';
            if (member.IsArray()) {
                m_out += "array ";
            }
            m_out += member.primitive != XPrimitive::None ? PrimitiveName(member.primitive)
                                                          : TextTemplateName(member.typeName);
            m_out += ' ' + TextTemplateName(member.name);
            for (const auto& dimension : member.dimensions) {
                m_out += '[';
                // A dimension that names another member is written as that member's name. An index
                // outside the member list falls back to the fixed size.
                if (dimension.memberIndex >= 0 &&
                    static_cast<size_t>(dimension.memberIndex) < templ.members.size()) {
                    m_out += TextTemplateName(
                        templ.members[static_cast<size_t>(dimension.memberIndex)].name);
                } else {
                    m_out += std::to_string(dimension.size);
                }
                m_out += ']';
            }
            m_out += ";\n";
        }
        if (templ.restriction == XRestriction::Open) {
            m_out += " [...]\n";
        } else if (templ.restriction == XRestriction::Restricted) {
            m_out += " [";
            for (size_t i = 0; i < templ.allowed.size(); ++i) {
                if (i > 0) {
                    m_out += ", ";
                }
                m_out += TextTemplateName(templ.allowed[i].name);
                if (templ.allowed[i].guid) {
                    m_out += " <" + templ.allowed[i].guid->ToString() + ">";
                }
            }
            m_out += "]\n";
        }
        m_out += "}\n\n";
    }

    // Writes the header line, then the values laid out by the template (the object's own, or one
    // found by name), then any values left over, then the children. depth sets the indent at one
    // space per level.
    void Object(const XDataObject& object, int depth) {
        Indent(depth);
        m_out += TextTemplateName(object.TemplateName());
        if (!object.Name().empty()) {
            m_out += ' ' + TextName(object.Name());
        }
        if (object.Id()) {
            m_out += " <" + object.Id()->ToString() + ">";
        }
        m_out += " {\n";
        size_t index = 0;
        const XTemplate* templ = object.Template();
        if (templ == nullptr) {
            templ = m_templates.Find(object.TemplateName());
        }
        if (templ != nullptr) {
            Members(*templ, object, index, depth + 1, true);
        }
        // Values no template accounts for, one per line.
        for (; index < object.ValueCount(); ++index) {
            Indent(depth + 1);
            Value(object, index);
            m_out += ";\n";
        }
        for (const XChild& child : object.Children()) {
            // A child holding an object is written in place. Any other child is a reference
            // written as '{ name <guid> }'.
            if (child.object) {
                Object(*child.object, depth + 1);
            } else {
                Indent(depth + 1);
                m_out += "{ ";
                if (!child.referenceName.empty()) {
                    m_out += TextName(child.referenceName) + ' ';
                }
                if (child.referenceGuid) {
                    m_out += '<' + child.referenceGuid->ToString() + "> ";
                }
                m_out += "}\n";
            }
        }
        Indent(depth);
        m_out += "}\n";
        // A blank line separates top-level objects.
        if (depth == 0) {
            m_out += '\n';
        }
    }

private:
    void Indent(int depth) { m_out.append(static_cast<size_t>(depth), ' '); }

    // Writes one value so the text tokenizer reads it back: strings in quotes, NaN and infinities
    // in the C-library forms Lexeme recognizes, whole integers without a point, and reals with
    // one.
    void Value(const XDataObject& object, size_t index) {
        XPrimitive type = object.ValueType(index);
        if (IsStringPrimitive(type)) {
            m_out += '"';
            for (char c : object.String(index)) {
                // The tokenizer has no escape and ends a string at the next '"', so a quote inside
                // becomes an apostrophe.
                m_out += c == '"' ? '\'' : c;
            }
            m_out += '"';
            return;
        }
        double value = object.Number(index);
        char buffer[64];
        if (std::isnan(value)) {
            m_out += "1.#QNAN0";
            return;
        }
        if (std::isinf(value)) {
            m_out += value < 0 ? "-1.#INF00" : "1.#INF00";
            return;
        }
        // Integer types holding a whole value with absolute value under 1e18 go through int64_t.
        // Others, e.g. 2.5 in an integer slot, fall to the real forms below.
        if (IsIntegerPrimitive(type) && value == std::floor(value) && std::fabs(value) < 1e18) {
            auto result =
                std::to_chars(buffer, buffer + sizeof(buffer), static_cast<int64_t>(value));
            m_out.append(buffer, result.ptr);
            return;
        }
        if (type == XPrimitive::Float && m_floatBits == 32) {
            // Shortest text that reads back as the same single-precision value.
            float single = static_cast<float>(value);
            // A double beyond float range turns infinite on conversion. It is written in the
            // C-library form, since to_chars would give 'inf', which the tokenizer reads as a
            // name.
            if (std::isinf(single)) {
                m_out += single < 0 ? "-1.#INF00" : "1.#INF00";
                return;
            }
            auto result = std::to_chars(buffer, buffer + sizeof(buffer), single);
            AppendReal(buffer, result.ptr);
        } else {
            // Doubles, and floats in a 64-bit file, use the shortest form that reads back as the
            // same double.
            auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
            AppendReal(buffer, result.ptr);
        }
    }

    // Floats keep a decimal point ("1.0", not "1"): other readers of the
    // format insist on one.
    void AppendReal(const char* begin, const char* end) {
        m_out.append(begin, end);
        // Example: to_chars gives '1' for 1.0, which is written as '1.0'. '1e+20' already has an
        // 'e' and is left alone.
        if (std::find_if(begin, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
            m_out += ".0";
        }
    }

    // Writes the members of templ from object's values at index; stops early
    // when the values run out.
    void Members(const XTemplate& templ, const XDataObject& object, size_t& index, int depth,
                 bool topLevel) {
        // counts[i] holds the value of a non-array primitive member once it is written, so a later
        // dimension naming member i can size its array. Entries stay 0 until then.
        std::vector<double> counts(templ.members.size(), 0.0);
        for (size_t i = 0; i < templ.members.size(); ++i) {
            if (index >= object.ValueCount()) {
                return;
            }
            const XTemplateMember& member = templ.members[i];
            uint64_t count = member.IsArray() ? ElementCount(member, counts) : 1;
            const XTemplate* type = nullptr;
            if (member.primitive == XPrimitive::None) {
                type = m_templates.Find(member.typeName);
                // A member type not found in m_templates ends the layout at this level.
                if (type == nullptr) {
                    return;
                }
            }
            if (topLevel) {
                Indent(depth);
            }
            size_t before = index;
            // At the top level, struct elements start a new line each and primitive arrays wrap
            // every 16 values. Nested members stay on one line.
            for (uint64_t k = 0; k < count && index < object.ValueCount(); ++k) {
                if (k > 0) {
                    m_out += ',';
                    if (topLevel && (type != nullptr || k % 16 == 0)) {
                        m_out += '\n';
                        Indent(depth);
                    }
                }
                size_t start = index;
                if (type != nullptr) {
                    Members(*type, object, index, depth, false);
                } else {
                    Value(object, index++);
                }
                // Without this break, an element that consumes nothing would repeat up to count
                // times with empty output.
                if (index == start) {
                    break;  // an element without values: nothing more to write
                }
            }
            m_out += ';';
            if (topLevel) {
                m_out += '\n';
            }
            // Only a single primitive member can size an array. Its value is read back from the
            // first value it wrote.
            if (!member.IsArray() && member.primitive != XPrimitive::None && index > before) {
                counts[i] = object.Number(before);
            }
        }
    }

    const XTemplateSet& m_templates;
    int m_floatBits;
    std::string m_out;
};

// Appends binary tokens to a vector the caller owns and keeps at most one number list open:
// m_pending counts its values and m_listStart is where its header begins.
class BinaryWriter {
public:
    BinaryWriter(std::vector<uint8_t>& out, int floatBits) : m_out(out), m_floatBits(floatBits) {}

    // Every token first closes any open list, so the list's count is patched before anything
    // follows it.
    void Token(uint16_t code) {
        Flush();
        Put16(code);
    }
    // Name, Guid, Integer and String write the tokenizer's codes 1, 5, 3 and 2, followed by their
    // payload. Name and String carry a 32-bit length and no terminating byte.
    void Name(std::string_view text) {
        Token(1);
        Put32(static_cast<uint32_t>(text.size()));
        m_out.insert(m_out.end(), text.begin(), text.end());
    }
    void Guid(const XGuid& guid) {
        Token(5);
        // Field widths and order match what XBinaryTokenizer reads: 4, 2, 2 and 8 bytes.
        Put32(guid.data1);
        Put16(guid.data2);
        Put16(guid.data3);
        m_out.insert(m_out.end(), guid.data4.begin(), guid.data4.end());
    }
    void Integer(uint32_t value) {
        Token(3);
        Put32(value);
    }
    // The ';' written after the text is the terminator that triggers XBinaryTokenizer's
    // after-string handling. It is a bare 16-bit code with no zero word after it.
    void String(std::string_view text) {
        Token(2);
        Put32(static_cast<uint32_t>(text.size()));
        m_out.insert(m_out.end(), text.begin(), text.end());
        Put16(20);  // ';'
    }
    // Adds a value to the open list when its kind matches; otherwise it closes that list and opens
    // a new one. Example: two real values followed by an integer value give a float list of 2,
    // then an integer list of 1.
    void Number(XPrimitive type, double value) {
        bool isFloat = !IsIntegerPrimitive(type);
        if (m_pending > 0 && m_pendingFloat != isFloat) {
            Flush();
        }
        if (m_pending == 0) {
            m_pendingFloat = isFloat;
            m_listStart = m_out.size();
            Put16(isFloat ? 7 : 6);
            Put32(0);  // patched by Flush
        }
        if (isFloat) {
            // A 64-bit value goes out as its low 32 bits, then its high 32 bits.
            if (m_floatBits == 64) {
                uint64_t bits;
                std::memcpy(&bits, &value, 8);
                Put32(static_cast<uint32_t>(bits));
                Put32(static_cast<uint32_t>(bits >> 32));
            } else {
                float single = static_cast<float>(value);
                uint32_t bits;
                std::memcpy(&bits, &single, 4);
                Put32(bits);
            }
        } else {
            // Integer values are stored in 32 bits by way of int64_t, so -1 becomes 4294967295.
            Put32(static_cast<uint32_t>(static_cast<int64_t>(value)));
        }
        ++m_pending;
    }
    // Writes the value count into the header's 4-byte field, two bytes past the code. With no open
    // list it does nothing.
    void Flush() {
        if (m_pending > 0) {
            platform::PutU32(m_out.data() + m_listStart + 2, m_pending);
            m_pending = 0;
        }
    }

    // Writes a template using the tokenizer's codes: 31 template, 10 and 11 braces, 52 array, 14
    // and 15 brackets, 20 ';' and 19 ','. An open template is '[' followed by three '.' (18) and
    // ']'.
    void Template(const XTemplate& templ) {
        Token(31);
        Name(templ.name);
        Token(10);
        if (templ.guid) {
            Guid(*templ.guid);
        }
        for (const auto& member : templ.members) {
            if (member.IsArray()) {
                Token(52);
            }
            if (member.primitive != XPrimitive::None) {
                Token(PrimitiveToken(member.primitive));
            } else {
                Name(member.typeName);
            }
            Name(member.name);
            for (const auto& dimension : member.dimensions) {
                Token(14);
                if (dimension.memberIndex >= 0 &&
                    static_cast<size_t>(dimension.memberIndex) < templ.members.size()) {
                    Name(templ.members[static_cast<size_t>(dimension.memberIndex)].name);
                } else {
                    Integer(dimension.size);
                }
                Token(15);
            }
            Token(20);
        }
        if (templ.restriction == XRestriction::Open) {
            Token(14);
            Token(18);
            Token(18);
            Token(18);
            Token(15);
        } else if (templ.restriction == XRestriction::Restricted) {
            Token(14);
            for (size_t i = 0; i < templ.allowed.size(); ++i) {
                if (i > 0) {
                    Token(19);
                }
                Name(templ.allowed[i].name);
                if (templ.allowed[i].guid) {
                    Guid(*templ.allowed[i].guid);
                }
            }
            Token(15);
        }
        Token(11);
    }

    // Values are written in stored order, with numbers merged into lists and each string followed
    // by ';'. The closing brace code 11 comes after the children and also closes the last list.
    void Object(const XDataObject& object) {
        Name(object.TemplateName());
        if (!object.Name().empty()) {
            Name(object.Name());
        }
        if (object.Id()) {
            Guid(*object.Id());
        }
        Token(10);
        for (size_t i = 0; i < object.ValueCount(); ++i) {
            XPrimitive type = object.ValueType(i);
            if (IsStringPrimitive(type)) {
                String(object.String(i));
            } else {
                Number(type, object.Number(i));
            }
        }
        for (const XChild& child : object.Children()) {
            if (child.object) {
                Object(*child.object);
            } else {
                Token(10);
                if (!child.referenceName.empty()) {
                    Name(child.referenceName);
                }
                if (child.referenceGuid) {
                    Guid(*child.referenceGuid);
                }
                Token(11);
            }
        }
        Token(11);
    }

private:
    // Maps a primitive to its binary code. None has no code of its own and gets the DWORD code 41.
    static uint16_t PrimitiveToken(XPrimitive type) {
        switch (type) {
            case XPrimitive::Word:
                return 40;
            case XPrimitive::Dword:
                return 41;
            case XPrimitive::Float:
                return 42;
            case XPrimitive::Double:
                return 43;
            case XPrimitive::Char:
                return 44;
            case XPrimitive::Uchar:
                return 45;
            case XPrimitive::Sword:
                return 46;
            case XPrimitive::Sdword:
                return 47;
            case XPrimitive::String:
                return 49;
            case XPrimitive::Unicode:
                return 50;
            case XPrimitive::Cstring:
                return 51;
            case XPrimitive::None:
                break;
        }
        return 41;
    }
    // Both Put16 and Put32 write the low byte first.
    void Put16(uint16_t value) {
        m_out.push_back(static_cast<uint8_t>(value));
        m_out.push_back(static_cast<uint8_t>(value >> 8));
    }
    void Put32(uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            m_out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }

    std::vector<uint8_t>& m_out;
    int m_floatBits;
    uint32_t m_pending = 0;
    bool m_pendingFloat = false;
    size_t m_listStart = 0;
};

}  // namespace

std::vector<uint8_t> WriteXFile(std::span<const XDataObject* const> objects,
                                std::span<const std::shared_ptr<const XTemplate>> templates,
                                const XWriteOptions& options) {
    // Any floatBits other than 64 becomes 32. The header is 'xof 0303', the four-character tag and
    // '0032' or '0064', 16 bytes in all, which matches the tokenizers' default base offset.
    int floatBits = options.floatBits == 64 ? 64 : 32;
    std::string header =
        std::string("xof 0303") + FormatTag(options.format) + (floatBits == 64 ? "0064" : "0032");
    std::vector<uint8_t> body;
    bool text = options.format == XFormat::Text || options.format == XFormat::TextCompressed;
    if (text) {
        // Adding the standard templates lets member types declared outside this document still lay
        // out their values.
        XTemplateSet known = StandardXFile().Templates();
        for (const auto& templ : templates) {
            known.Add(templ);
        }
        TextWriter writer(known, floatBits);
        writer.Out() += '\n';
        for (const auto& templ : templates) {
            writer.Template(*templ);
        }
        for (const XDataObject* object : objects) {
            writer.Object(*object, 0);
        }
        body.assign(writer.Out().begin(), writer.Out().end());
    } else {
        BinaryWriter writer(body, floatBits);
        for (const auto& templ : templates) {
            writer.Template(*templ);
        }
        for (const XDataObject* object : objects) {
            writer.Object(*object);
        }
        // Closes a list still open after the last token.
        writer.Flush();
    }
    std::vector<uint8_t> out(header.begin(), header.end());
    // Only the body is compressed; the header stays plain.
    if (options.format == XFormat::TextCompressed || options.format == XFormat::BinaryCompressed) {
        std::vector<uint8_t> packed = MsZipCompress(body);
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

std::vector<uint8_t> WriteXFile(const XDocument& document, const XWriteOptions& options) {
    // The raw pointers are used only during the call, while document holds the objects.
    std::vector<const XDataObject*> objects;
    for (const auto& object : document.Objects()) {
        objects.push_back(object.get());
    }
    return WriteXFile(objects, document.DeclaredTemplates(), options);
}

}  // namespace gfx
