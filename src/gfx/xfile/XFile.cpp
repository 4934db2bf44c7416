/*
 * Parses .x files. It checks the 16-byte header, inflates a compressed body, then runs one Parser,
 * templated on the token source, over a text or binary token stream. Template declarations go into
 * the document's template set and top-level data objects into its object list. Objects of a known
 * template are read member by member, with a bulk path that reads arrays of string-free structures
 * as flat runs of numbers. Objects of an unknown template keep their raw values in file order.
 * References are resolved by name, then by GUID, only after the whole body is read. An XFile keeps
 * a registered template set that each load copies into the new document.
 */
#include "gfx/xfile/XFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "gfx/xfile/MsZip.h"
#include "gfx/xfile/XTokenizer.h"
#include "platform/Files.h"

namespace gfx {

namespace {

// The header is "xof " followed by a version, a format and a float size of four characters each;
// ParseHeader reads them at offsets 4, 8 and 12.
constexpr size_t kHeaderSize = 16;
// Deeper nesting than this is not a model but an attack on the stack.
constexpr int kMaxObjectDepth = 200;
// Limits the nesting of structure members, both when reading members and when building bulk
// layouts.
constexpr int kMaxTemplateDepth = 32;

// Key for the case-insensitive fallback of FindObject.
std::string Lower(std::string_view text) {
    return platform::ToLower(text);
}

bool IsSeparator(const XToken& token) {
    return token.kind == XTokenKind::Comma || token.kind == XTokenKind::Semicolon;
}

// Reads the body of one file: template declarations and data objects. One
// parser per encoding; the token source is the only difference.
template <class Tokenizer>
class Parser {
public:
    // The structure budget allows four structure elements per body byte plus 4096, so a 1000-byte
    // body allows 8096. ParseMembers and the bulk readers all draw on this one count for the whole
    // file.
    Parser(Tokenizer& tokenizer, XDocument& document, size_t inputBytes)
        : m_tokens(tokenizer), m_document(document), m_structBudget(4 * inputBytes + 4096) {}

    // Top-level loop. Separators are skipped, a stray '}' only warns, and End ends the file
    // successfully. A Name that is not "template" starts a data object at depth 0. The first
    // failure returns false with the message kept in m_error.
    bool ParseFile() {
        for (;;) {
            XToken token = Next();
            switch (token.kind) {
                case XTokenKind::End:
                    return true;
                case XTokenKind::Comma:
                case XTokenKind::Semicolon:
                    continue;
                case XTokenKind::CloseBrace:
                    m_document.AddWarning(token.position.ToString() +
                                          ": surplus '}' at the top level ignored");
                    continue;
                case XTokenKind::Template:
                    if (!ParseTemplate(true)) {
                        return false;
                    }
                    continue;
                case XTokenKind::Name:
                    // Text files spell the keyword as a plain name, while binary files give a
                    // Template token.
                    if (token.text == "template") {
                        if (!ParseTemplate(true)) {
                            return false;
                        }
                        continue;
                    }
                    {
                        auto object = ParseObject(token, 0);
                        if (!object) {
                            return false;
                        }
                        m_document.AddObject(std::move(object));
                    }
                    continue;
                default:
                    return Fail(token, "expected a template or a data object, found " +
                                           DescribeToken(token));
            }
        }
    }

    // Reads only the template declarations from here to the end (used when a
    // data object names a template declared further down).
    void ScanTemplates() {
        // Never fails the load: a token error or a bad declaration just ends the scan. A text
        // "template" counts as a declaration only when a name follows it, so other uses of that
        // word are stepped over.
        for (;;) {
            XToken token = Next();
            if (token.kind == XTokenKind::End || token.kind == XTokenKind::Error) {
                return;
            }
            bool isTemplate = token.kind == XTokenKind::Template ||
                              (token.kind == XTokenKind::Name && token.text == "template" &&
                               Peek().kind == XTokenKind::Name);
            if (isTemplate && !ParseTemplate(false)) {
                return;
            }
        }
    }

    const std::string& Error() const { return m_error; }

private:
    // One-token lookahead: Peek stores a token in m_peek and Next hands it back first. The bulk
    // readers take numbers straight from the tokenizer, so they refuse to run while a token is
    // held here.
    XToken Next() {
        if (m_hasPeek) {
            m_hasPeek = false;
            return m_peek;
        }
        return m_tokens.Next();
    }
    const XToken& Peek() {
        if (!m_hasPeek) {
            m_peek = m_tokens.Next();
            m_hasPeek = true;
        }
        return m_peek;
    }
    XToken NextSkippingSeparators() {
        XToken token = Next();
        while (IsSeparator(token)) {
            token = Next();
        }
        return token;
    }

    // Only the first error is kept. At a tokenizer Error token, the tokenizer's own text replaces
    // the parser's message.
    bool Fail(const XToken& at, const std::string& message) {
        if (m_error.empty()) {
            if (at.kind == XTokenKind::Error) {
                m_error = at.position.ToString() + ": " + m_tokens.ErrorText();
            } else {
                m_error = at.position.ToString() + ": " + message;
            }
        }
        return false;
    }
    std::unique_ptr<XDataObject> FailObject(const XToken& at, const std::string& message) {
        Fail(at, message);
        return nullptr;
    }

    // Binary files encode keywords as their own token kinds, while text files give names.
    static bool IsKeyword(const XToken& token, XTokenKind binaryKind, std::string_view text) {
        return token.kind == binaryKind || (token.kind == XTokenKind::Name && token.text == text);
    }

    // template Name { <guid> members [restriction] }
    bool ParseTemplate(bool declare) {
        // The template GUID is optional. After it, members and bracketed restrictions may come in
        // any order until '}'.
        XToken nameToken = Next();
        if (nameToken.kind != XTokenKind::Name) {
            return Fail(nameToken, "expected a template name, found " + DescribeToken(nameToken));
        }
        auto templ = std::make_shared<XTemplate>();
        templ->name = std::string(nameToken.text);
        XToken token = Next();
        if (token.kind != XTokenKind::OpenBrace) {
            return Fail(token, "expected '{' after template " + templ->name + ", found " +
                                   DescribeToken(token));
        }
        token = Next();
        if (token.kind == XTokenKind::Guid) {
            templ->guid = token.guid;
            token = Next();
        }
        for (;;) {
            if (token.kind == XTokenKind::CloseBrace) {
                break;
            }
            // A restriction can stand anywhere among the members, not only at the end.
            if (token.kind == XTokenKind::OpenBracket) {
                if (!ParseRestriction(*templ)) {
                    return false;
                }
                token = Next();
                continue;
            }
            if (!ParseMemberDeclaration(*templ, token)) {
                return false;
            }
            token = Next();
        }
        // A declaration from the file itself is also recorded as declared, which RegisterTemplates
        // takes over. The scan-ahead pass adds only to the template set.
        if (declare) {
            m_document.AddDeclaredTemplate(templ);
        } else {
            m_document.MutableTemplates().Add(templ);
        }
        // A new template may change the layout of any cached one.
        m_layouts.clear();
        return true;
    }

    bool ParseRestriction(XTemplate& templ) {
        // Either an open restriction "[...]", whose dots may come as Dot tokens or as a "..."
        // name, or a comma-separated list of template names, each with an optional GUID.
        XToken token = Next();
        if (token.kind == XTokenKind::Dot ||
            (token.kind == XTokenKind::Name && token.text == "...")) {
            while (token.kind == XTokenKind::Dot ||
                   (token.kind == XTokenKind::Name && token.text == "...")) {
                token = Next();
            }
            if (token.kind != XTokenKind::CloseBracket) {
                return Fail(token, "expected ']' after '...' in template " + templ.name);
            }
            templ.restriction = XRestriction::Open;
            return true;
        }
        templ.restriction = XRestriction::Restricted;
        for (;;) {
            if (token.kind != XTokenKind::Name) {
                return Fail(token, "expected a template name in the restriction of " + templ.name +
                                       ", found " + DescribeToken(token));
            }
            XTemplate::Allowed allowed{std::string(token.text), std::nullopt};
            token = Next();
            if (token.kind == XTokenKind::Guid) {
                allowed.guid = token.guid;
                token = Next();
            }
            templ.allowed.push_back(std::move(allowed));
            if (token.kind == XTokenKind::CloseBracket) {
                return true;
            }
            if (token.kind != XTokenKind::Comma) {
                return Fail(token, "expected ',' or ']' in the restriction of " + templ.name +
                                       ", found " + DescribeToken(token));
            }
            token = Next();
        }
    }

    // [array] Type name [dim]... ;
    bool ParseMemberDeclaration(XTemplate& templ, XToken token) {
        XTemplateMember member;
        bool isArray = false;
        // The "array" keyword is optional. Dimensions are accepted without it, but with it at
        // least one dimension is required.
        if (IsKeyword(token, XTokenKind::Array, "array")) {
            isArray = true;
            token = Next();
        }
        if (token.kind == XTokenKind::Primitive) {
            member.primitive = token.primitive;
        } else if (token.kind == XTokenKind::Name) {
            // A name that is no primitive is kept as the name of a structure template, looked up
            // only when data is read.
            member.primitive = PrimitiveFromName(token.text);
            if (member.primitive == XPrimitive::None) {
                member.typeName = std::string(token.text);
            }
        } else {
            return Fail(token, "expected a member type in template " + templ.name + ", found " +
                                   DescribeToken(token));
        }
        token = Next();
        if (token.kind == XTokenKind::Name) {
            member.name = std::string(token.text);
            token = Next();
        }
        // Each bracket holds a literal count or the name of an integer member. Because this member
        // is not yet pushed, FindMember can only find earlier members, and an array member is
        // refused as a size.
        while (token.kind == XTokenKind::OpenBracket) {
            XToken size = Next();
            XTemplateMember::Dimension dimension;
            // The range test keeps the cast to uint32 defined for negative or oversized literals.
            if (size.kind == XTokenKind::Integer && size.number >= 0 &&
                size.number <= 4294967295.0) {
                dimension.size = static_cast<uint32_t>(size.number);
            } else if (size.kind == XTokenKind::Name) {
                int index = templ.FindMember(size.text);
                if (index < 0 || templ.members[static_cast<size_t>(index)].IsArray() ||
                    !IsIntegerPrimitive(templ.members[static_cast<size_t>(index)].primitive)) {
                    return Fail(size, "array size " + std::string(size.text) +
                                          " is not an earlier integer member of template " +
                                          templ.name);
                }
                dimension.memberIndex = index;
            } else {
                return Fail(size, "expected an array size in template " + templ.name + ", found " +
                                      DescribeToken(size));
            }
            member.dimensions.push_back(dimension);
            token = Next();
            if (token.kind != XTokenKind::CloseBracket) {
                return Fail(token, "expected ']' in template " + templ.name + ", found " +
                                       DescribeToken(token));
            }
            token = Next();
        }
        if (token.kind != XTokenKind::Semicolon) {
            return Fail(token, "expected ';' after member " + member.name + " of template " +
                                   templ.name + ", found " + DescribeToken(token));
        }
        if (isArray && member.dimensions.empty()) {
            return Fail(token, "array member " + member.name + " of template " + templ.name +
                                   " has no size");
        }
        templ.members.push_back(std::move(member));
        return true;
    }

    // On the first unknown name per parser, the rest of the input is scanned once on a copy of the
    // tokenizer, so the real read position is untouched. A held lookahead token is handed to the
    // scanner, because it has already left the tokenizer. Templates found this way go into the
    // document's set, and the layout cache is dropped because any layout may now resolve
    // differently. A later unknown name does not scan again and ends up in ParseUnknown.
    std::shared_ptr<const XTemplate> FindTemplate(std::string_view name) {
        auto templ = m_document.Templates().FindShared(name);
        if (!templ && !m_scannedAhead) {
            // The file may declare it further down.
            m_scannedAhead = true;
            Tokenizer ahead = m_tokens;
            Parser<Tokenizer> scanner(ahead, m_document, 0);
            if (m_hasPeek) {
                scanner.m_peek = m_peek;
                scanner.m_hasPeek = true;
            }
            scanner.ScanTemplates();
            m_layouts.clear();
            templ = m_document.Templates().FindShared(name);
        }
        return templ;
    }

    // TemplateName [name] [<guid>] { members children }
    std::unique_ptr<XDataObject> ParseObject(const XToken& templateToken, int depth) {
        // Depth counts data object nesting from 0 at the top level, so up to 201 levels are read.
        if (depth > kMaxObjectDepth) {
            return FailObject(templateToken, "data objects nest more than " +
                                                 std::to_string(kMaxObjectDepth) + " deep");
        }
        auto object = std::make_unique<XDataObject>();
        object->SetTemplateName(std::string(templateToken.text));
        object->SetPosition(templateToken.position);
        XToken token = Next();
        // Names may look like numbers ("01") in text.
        if (token.kind == XTokenKind::Name ||
            (!token.text.empty() &&
             (token.kind == XTokenKind::Integer || token.kind == XTokenKind::Float))) {
            object->SetName(std::string(token.text));
            token = Next();
        }
        // A GUID may follow the name or stand without one.
        if (token.kind == XTokenKind::Guid) {
            object->SetId(token.guid);
            token = Next();
        }
        if (token.kind != XTokenKind::OpenBrace) {
            return FailObject(token, "expected '{' to open " + object->TemplateName() +
                                         " data object, found " + DescribeToken(token));
        }
        // The lookup uses the name as written. A known template reads members then children, while
        // an unknown one keeps raw values through ParseUnknown.
        auto templ = FindTemplate(templateToken.text);
        if (templ) {
            object->SetTemplate(templ);
            if (!ParseMembers(*templ, *object, 0) || !ParseChildren(*object, depth)) {
                return nullptr;
            }
        } else if (!ParseUnknown(*object, depth)) {
            return nullptr;
        }
        return object;
    }

    std::string MemberLabel(const XTemplate& templ, const XTemplateMember& member) {
        return templ.name + "." + member.name;
    }

    bool ReadScalar(XPrimitive type, XDataObject& object, const XTemplate& templ,
                    const XTemplateMember& member) {
        // Separators before each value are skipped, so commas and semicolons may stand between
        // values in any number. String members take quoted strings or bare names.
        XToken token = NextSkippingSeparators();
        if (IsStringPrimitive(type)) {
            if (token.kind == XTokenKind::String || token.kind == XTokenKind::Name) {
                object.AddString(type, token.text);
                return true;
            }
            return Fail(token, "expected a string for " + MemberLabel(templ, member) + ", found " +
                                   DescribeToken(token));
        }
        if (token.kind != XTokenKind::Integer && token.kind != XTokenKind::Float) {
            return Fail(token, "expected a number for " + MemberLabel(templ, member) + ", found " +
                                   DescribeToken(token));
        }
        // AcceptInteger may rewrite value, so the stored number is the reinterpreted one.
        double value = token.number;
        if (IsIntegerPrimitive(type)) {
            if (!AcceptInteger(type, value)) {
                // Binary number tokens carry no text, so the message then formats the number
                // itself.
                return Fail(token, "value " +
                                       std::string(token.text.empty() ? std::to_string(token.number)
                                                                      : std::string(token.text)) +
                                       " does not fit " + PrimitiveName(type) + " " +
                                       MemberLabel(templ, member));
            }
        }
        object.AddNumber(type, value);
        return true;
    }

    // Whether an integer read for a member of this type fits it. Binary
    // files hold every integer as 32 bits, so there a value at or above 2^31
    // for a member narrower than a DWORD is the 32-bit pattern of a negative
    // number and is taken as one (a WORD of -1 is written as 0xFFFFFFFF).
    static bool AcceptInteger(XPrimitive type, double& value) {
        // Example: a WORD stored in binary as 4294967295 becomes -1, which fits the WORD range.
        // DWORD and SDWORD keep the value as read, so 4294967295 stays a valid DWORD.
        if (Tokenizer::kNumbersAreDwords && type != XPrimitive::Dword &&
            type != XPrimitive::Sdword && value >= 2147483648.0 && value < 4294967296.0) {
            value -= 4294967296.0;
        }
        return FitsInteger(type, value);
    }

    // Each range covers both the signed and unsigned spans of its width, so WORD and SWORD both
    // accept -32768 to 65535. Every other integer type uses the 32-bit span. The truncation test
    // rejects fractions such as 2.5, and NaN fails the range test.
    static bool FitsInteger(XPrimitive type, double value) {
        double low = -2147483648.0;
        double high = 4294967295.0;
        if (type == XPrimitive::Word || type == XPrimitive::Sword) {
            low = -32768.0;
            high = 65535.0;
        } else if (type == XPrimitive::Char || type == XPrimitive::Uchar) {
            low = -128.0;
            high = 255.0;
        }
        if (!(value >= low && value <= high)) {
            return false;
        }
        return static_cast<double>(static_cast<int64_t>(value)) == value;
    }

    // Reads count values of one primitive type: numbers in bulk where the
    // input allows, the rest (and anything unexpected) token by token, which
    // also gives the exact message for a bad value.
    bool ReadValues(XPrimitive type, uint64_t count, XDataObject& object, const XTemplate& templ,
                    const XTemplateMember& member) {
        // Bulk path: count slots are appended unset and ReadNumbers fills as many as the input has
        // in a row. Unfilled slots are dropped by the truncation. A single out-of-range integer
        // restores the tokenizer and drops the whole bulk part, so ReadScalar re-reads every value
        // and reports the exact token. The token loop continues from done either way.
        size_t done = 0;
        if (!IsStringPrimitive(type) && !m_hasPeek && count > 0) {
            size_t first = object.ValueCount();
            // Integers need checking unless they are 32-bit list values read
            // into a 32-bit member.
            bool integer = IsIntegerPrimitive(type) &&
                           !(Tokenizer::kNumbersAreDwords &&
                             (type == XPrimitive::Dword || type == XPrimitive::Sdword));
            const auto saved = m_tokens.Save();  // to re-read a bad integer one by one
            double* out = object.AppendNumbers(type, static_cast<size_t>(count));
            done = m_tokens.ReadNumbers(out, static_cast<size_t>(count));
            if (integer) {
                for (size_t k = 0; k < done; ++k) {
                    if (!AcceptInteger(type, out[k])) {
                        m_tokens.Restore(saved);
                        done = 0;
                        break;
                    }
                }
            }
            object.TruncateValues(first + done);
        }
        for (uint64_t k = done; k < count; ++k) {
            if (!ReadScalar(type, object, templ, member)) {
                return false;
            }
        }
        return true;
    }

    // Whether a bulk-read integer must be checked against its type: 32-bit
    // list values read into a 32-bit member always fit.
    static bool NeedsIntegerCheck(XPrimitive type) {
        return IsIntegerPrimitive(type) &&
               !(Tokenizer::kNumbersAreDwords &&
                 (type == XPrimitive::Dword || type == XPrimitive::Sdword));
    }

    // One element of a template without strings, flattened into runs of
    // values of one primitive type. A run's length is a constant, or the value
    // of an earlier single-integer run of the same element (an array sized by
    // a member). Empty for templates that cannot be read this way.
    struct LayoutRun {
        XPrimitive type = XPrimitive::None;
        uint32_t size = 0;
        int sizeRun = -1;          // >= 0: the run whose value is the length
        bool isSizeOf = false;     // some later run takes its length from this one
        bool checkValues = false;  // NeedsIntegerCheck(type)
    };
    struct Layout {
        std::vector<LayoutRun> runs;
        // Every run has a constant length (then all element values are one block).
        bool fixed = true;
        // The one type of every value when all runs share it, else None.
        XPrimitive commonType = XPrimitive::None;
        size_t fixedValues = 0;  // values per element when fixed
        // Structure elements per element (itself and nested ones), as the
        // element-by-element reading would count them against the budget.
        size_t structures = 0;
    };

    // Layouts are cached per template pointer. A template that cannot be flattened is cached as an
    // empty layout, so it is not analysed again until a new template clears the cache.
    const Layout& ElementLayout(const XTemplate& templ) {
        auto found = m_layouts.find(&templ);
        if (found != m_layouts.end()) {
            return found->second;
        }
        Layout layout;
        if (!AppendLayout(templ, layout, 1)) {
            layout = Layout();
        } else {
            MergeRuns(layout);
        }
        return m_layouts.emplace(&templ, std::move(layout)).first->second;
    }
    // depth is the nesting depth an element of templ has when read member by
    // member (ParseMembers' depth).
    bool AppendLayout(const XTemplate& templ, Layout& layout, int depth) {
        // kLongest caps both a member's constant element count and the total number of runs.
        constexpr size_t kLongest = 4096;
        if (depth > kMaxTemplateDepth || templ.members.empty()) {
            return false;
        }
        // Counts one structure per template element, nested ones included through recursion. This
        // matches the one budget decrement each ParseMembers call makes.
        ++layout.structures;
        // The run holding each single integer member's value.
        std::vector<int> memberRun(templ.members.size(), -1);
        for (size_t i = 0; i < templ.members.size(); ++i) {
            const XTemplateMember& member = templ.members[i];
            if (IsStringPrimitive(member.primitive)) {
                return false;
            }
            uint64_t count = 1;
            int sizeRun = -1;
            for (const auto& dimension : member.dimensions) {
                if (dimension.memberIndex >= 0) {
                    // Only a single dimension taken from a member that has a run.
                    int run = memberRun[static_cast<size_t>(dimension.memberIndex)];
                    // Multi-dimensional arrays sized by a member, and structure arrays sized by a
                    // member, are left to the member-by-member reader.
                    if (member.dimensions.size() != 1 || run < 0 ||
                        member.primitive == XPrimitive::None) {
                        return false;
                    }
                    sizeRun = run;
                } else {
                    count *= dimension.size;
                    if (count > kLongest) {
                        return false;
                    }
                }
            }
            // A structure member repeats its element's runs inline once per element, so a
            // Vector[3] adds three copies of the Vector runs.
            if (member.primitive == XPrimitive::None) {
                const XTemplate* type = m_document.Templates().Find(member.typeName);
                if (type == nullptr) {
                    return false;
                }
                for (uint64_t k = 0; k < count; ++k) {
                    if (!AppendLayout(*type, layout, depth + 1)) {
                        return false;
                    }
                }
            } else {
                LayoutRun run;
                run.type = member.primitive;
                run.size = static_cast<uint32_t>(count);
                run.sizeRun = sizeRun;
                run.checkValues = NeedsIntegerCheck(member.primitive);
                // The sizing run is marked so MergeRuns keeps it alone and the reader records its
                // value. A sized run makes the layout variable-length.
                if (sizeRun >= 0) {
                    layout.runs[static_cast<size_t>(sizeRun)].isSizeOf = true;
                    layout.fixed = false;
                } else if (!member.IsArray()) {
                    memberRun[i] = static_cast<int>(layout.runs.size());
                }
                layout.runs.push_back(run);
            }
            if (layout.runs.size() > kLongest) {
                return false;
            }
        }
        return true;
    }
    // Joins neighbouring constant runs of one type that no length refers to.
    static void MergeRuns(Layout& layout) {
        // Example: three single FLOAT runs from a Vector merge into one FLOAT run of 3. A DWORD
        // that sizes a later array stays its own run. A sizeRun is remapped through newIndex,
        // which is already filled because the referenced run comes earlier.
        std::vector<LayoutRun> merged;
        std::vector<int> newIndex(layout.runs.size(), -1);
        for (size_t i = 0; i < layout.runs.size(); ++i) {
            LayoutRun run = layout.runs[i];
            if (run.sizeRun >= 0) {
                run.sizeRun = newIndex[static_cast<size_t>(run.sizeRun)];
            }
            if (!merged.empty() && run.sizeRun < 0 && !run.isSizeOf && merged.back().sizeRun < 0 &&
                !merged.back().isSizeOf && merged.back().type == run.type) {
                merged.back().size += run.size;
            } else {
                merged.push_back(run);
            }
            newIndex[i] = static_cast<int>(merged.size()) - 1;
        }
        layout.runs = std::move(merged);
        // The common type and value count are taken after merging. fixedValues is meaningful only
        // for a fixed layout.
        layout.commonType = layout.runs.empty() ? XPrimitive::None : layout.runs[0].type;
        layout.fixedValues = 0;
        for (const LayoutRun& run : layout.runs) {
            if (run.type != layout.commonType) {
                layout.commonType = XPrimitive::None;
            }
            layout.fixedValues += run.size;
        }
    }

    // Reads up to count elements of a template without strings straight as
    // runs of numbers. Returns how many elements it read; it stops before the
    // first element that holds anything unexpected, which the caller then
    // reads member by member to report the fault where it stands.
    uint64_t ReadElements(const XTemplate& type, uint64_t count, XDataObject& object) {
        // Returning 0 hands every element to the member-by-member reader.
        if (m_hasPeek || count == 0) {
            return 0;
        }
        const Layout& layout = ElementLayout(type);
        if (layout.runs.empty()) {
            return 0;
        }
        if (layout.fixed) {
            return ReadFixedElements(layout, count, object);
        }
        // Lengths of the runs other runs refer to.
        constexpr size_t kInline = 32;
        // Indexed by run index. Only sizing runs are ever written, and they are read only by later
        // runs of the same element.
        double inlineSizes[kInline];
        std::vector<double> heapSizes;
        double* sizes = inlineSizes;
        if (layout.runs.size() > kInline) {
            heapSizes.resize(layout.runs.size());
            sizes = heapSizes.data();
        }
        // Room for the numbers the input shows ahead, which are usually the
        // whole array, instead of growing a run at a time.
        object.Reserve(object.ValueCount() + m_tokens.NumbersAhead());
        uint64_t done = 0;
        for (; done < count; ++done) {
            // Stopping when the budget runs out lets ParseMembers report the shortage at the right
            // token.
            if (m_structBudget < layout.structures) {
                break;
            }
            // Each element is all or nothing. On failure the tokens and values are rolled back, so
            // the caller re-reads this element member by member.
            const auto saved = m_tokens.Save();
            size_t first = object.ValueCount();
            bool ok = true;
            for (size_t r = 0; ok && r < layout.runs.size(); ++r) {
                const LayoutRun& run = layout.runs[r];
                size_t n = run.size;
                if (run.sizeRun >= 0) {
                    double size = sizes[run.sizeRun];
                    // A length must be a whole non-negative number no larger than the bytes left,
                    // since each value takes at least one byte. This also keeps the size_t cast
                    // defined.
                    if (!(size >= 0.0 && size <= static_cast<double>(m_tokens.RemainingBytes()) &&
                          size == static_cast<double>(static_cast<size_t>(size)))) {
                        ok = false;
                        break;
                    }
                    n = static_cast<size_t>(size);
                }
                if (n == 0) {
                    continue;
                }
                double* out = object.AppendNumbers(run.type, n);
                if (m_tokens.ReadNumbers(out, n) != n) {
                    ok = false;
                    break;
                }
                if (run.checkValues) {
                    for (size_t k = 0; k < n; ++k) {
                        if (!AcceptInteger(run.type, out[k])) {
                            ok = false;
                            break;
                        }
                    }
                }
                if (run.isSizeOf) {
                    // A sizing run always comes from a single non-array member and is never
                    // merged, so it holds exactly one value.
                    sizes[r] = out[0];
                }
            }
            if (!ok) {
                m_tokens.Restore(saved);
                object.TruncateValues(first);
                break;
            }
            m_structBudget -= layout.structures;
        }
        return done;
    }

    // All count elements of a constant-size layout in one run of numbers, or
    // none.
    uint64_t ReadFixedElements(const Layout& layout, uint64_t count, XDataObject& object) {
        // All or nothing: a shortfall of budget or bytes returns 0 and the caller falls back to
        // element-by-element reading. Dividing is defined because a non-empty layout counts at
        // least one structure.
        if (count > m_structBudget / layout.structures) {
            return 0;
        }
        // Example: 100 elements of a layout with 3 values each make one block of 300 numbers.
        uint64_t total = count * layout.fixedValues;
        if (total > m_tokens.RemainingBytes() + 1) {
            return 0;
        }
        size_t first = object.ValueCount();
        const auto saved = m_tokens.Save();
        // A mixed-type layout is read as one block typed Float, then each slot is given its run's
        // type in element order.
        XPrimitive bulkType =
            layout.commonType != XPrimitive::None ? layout.commonType : XPrimitive::Float;
        double* out = object.AppendNumbers(bulkType, static_cast<size_t>(total));
        bool ok = m_tokens.ReadNumbers(out, static_cast<size_t>(total)) == total;
        if (ok && layout.commonType == XPrimitive::None) {
            size_t i = 0;
            for (uint64_t element = 0; element < count; ++element) {
                for (const LayoutRun& run : layout.runs) {
                    for (uint32_t k = 0; k < run.size; ++k, ++i) {
                        object.SetValueType(first + i, run.type);
                    }
                }
            }
        }
        // The integer checks run over the whole block, and a single bad value discards all of it.
        if (ok && !CheckFixedValues(layout, out, count)) {
            ok = false;
        }
        if (!ok) {
            m_tokens.Restore(saved);
            object.TruncateValues(first);
            return 0;
        }
        m_structBudget -= static_cast<size_t>(count) * layout.structures;
        return count;
    }
    // Skips the walk when no run holds integers that need checking.
    static bool CheckFixedValues(const Layout& layout, double* values, uint64_t count) {
        bool any = false;
        for (const LayoutRun& run : layout.runs) {
            any = any || run.checkValues;
        }
        if (!any) {
            return true;
        }
        size_t i = 0;
        for (uint64_t element = 0; element < count; ++element) {
            for (const LayoutRun& run : layout.runs) {
                for (uint32_t k = 0; k < run.size; ++k, ++i) {
                    if (run.checkValues && !AcceptInteger(run.type, values[i])) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // Reads the members of templ into object; depth > 0 for nested structures.
    bool ParseMembers(const XTemplate& templ, XDataObject& object, int depth) {
        // Each call is one structure element: depth guards nested structure types and the budget
        // guards their total count.
        if (depth > kMaxTemplateDepth) {
            return Fail(Peek(), "template " + templ.name + " nests more than " +
                                    std::to_string(kMaxTemplateDepth) + " deep");
        }
        if (m_structBudget == 0) {
            return Fail(Peek(), "too many structure elements for the size of the file");
        }
        --m_structBudget;
        // The values of single integer members, for the array sizes that name them.
        constexpr size_t kInline = 16;
        double inlineCounts[kInline];
        std::vector<double> heapCounts;
        double* counts = inlineCounts;
        if (templ.members.size() > kInline) {
            heapCounts.resize(templ.members.size());
            counts = heapCounts.data();
        }
        for (size_t i = 0; i < templ.members.size(); ++i) {
            const XTemplateMember& member = templ.members[i];
            uint64_t count = 1;
            for (const auto& dimension : member.dimensions) {
                double size = dimension.memberIndex >= 0
                                  ? counts[static_cast<size_t>(dimension.memberIndex)]
                                  : static_cast<double>(dimension.size);
                // A negative size can come from a signed member.
                if (size < 0) {
                    return Fail(Peek(), "negative array size " + std::to_string(size) + " for " +
                                            MemberLabel(templ, member));
                }
                if (std::isnan(size)) {
                    return Fail(Peek(), "array size nan for " + MemberLabel(templ, member) +
                                            " is not a count");
                }
                // Once the count is zero, later dimensions cannot change it, so their size checks
                // are skipped. For example, [n][m] with n = 0 reads nothing.
                if (count == 0) {
                    continue;
                }
                // A size from a float that no integer type holds: too large in any case.
                if (size > static_cast<double>(m_tokens.RemainingBytes()) + 1.0) {
                    char elements[64];
                    std::snprintf(elements, sizeof(elements), "%.0f",
                                  static_cast<double>(count) * size);
                    return Fail(Peek(), "array " + MemberLabel(templ, member) + " of " + elements +
                                            " elements is larger than the rest of the file");
                }
                count *= static_cast<uint64_t>(size);
                // Every value takes at least one byte, so a larger count is a lie.
                if (count > m_tokens.RemainingBytes() + 1) {
                    return Fail(Peek(), "array " + MemberLabel(templ, member) + " of " +
                                            std::to_string(count) +
                                            " elements is larger than the rest of the file");
                }
            }
            size_t first = object.ValueCount();
            if (member.primitive != XPrimitive::None) {
                if (!ReadValues(member.primitive, count, object, templ, member)) {
                    return false;
                }
                // The first value read is the member's value when it is a single value. Array
                // members store 0.
                counts[i] = member.IsArray() ? 0.0 : object.Number(first);
            } else {
                auto type = m_document.Templates().FindShared(member.typeName);
                if (!type) {
                    return Fail(Peek(),
                                "template " + templ.name + " uses unknown type " + member.typeName);
                }
                // The bulk reader takes as many elements as it can, and ParseMembers reads the
                // rest one by one, failing with a precise message.
                uint64_t done = ReadElements(*type, count, object);
                for (uint64_t k = done; k < count; ++k) {
                    if (!ParseMembers(*type, object, depth + 1)) {
                        return false;
                    }
                }
                counts[i] = 0.0;
            }
            // Only top-level members get a name and range. Nested structure values fall inside
            // their enclosing member's range.
            if (depth == 0) {
                object.AddMember(member.name, first, object.ValueCount() - first);
            }
        }
        return true;
    }

    // Accepts "{ name }", "{ <guid> }" or both. A number token with text counts as a name, and an
    // empty pair of braces fails.
    bool ParseReference(XDataObject& object, const XToken& open) {
        XToken token = Next();
        std::string name;
        std::optional<XGuid> guid;
        if (token.kind == XTokenKind::Name ||
            (!token.text.empty() &&
             (token.kind == XTokenKind::Integer || token.kind == XTokenKind::Float))) {
            name = std::string(token.text);
            token = Next();
        }
        if (token.kind == XTokenKind::Guid) {
            guid = token.guid;
            token = Next();
        }
        if (token.kind != XTokenKind::CloseBrace || (name.empty() && !guid)) {
            return Fail(token, "malformed reference in " + object.TemplateName() +
                                   ": expected '{ name }', found " + DescribeToken(token));
        }
        // The reference keeps the position of its opening brace for the unresolved-reference
        // warning.
        object.AddReference(std::move(name), guid, open.position);
        return true;
    }

    // After the members come only references and child objects, with separators skipped. '}'
    // closes the object.
    bool ParseChildren(XDataObject& object, int depth) {
        for (;;) {
            XToken token = NextSkippingSeparators();
            switch (token.kind) {
                case XTokenKind::CloseBrace:
                    return true;
                case XTokenKind::OpenBrace:
                    if (!ParseReference(object, token)) {
                        return false;
                    }
                    continue;
                case XTokenKind::Name: {
                    auto child = ParseObject(token, depth + 1);
                    if (!child) {
                        return false;
                    }
                    object.AddChild(std::move(child));
                    continue;
                }
                case XTokenKind::End:
                    return Fail(token, "the file ends inside " + Describe(object));
                default:
                    return Fail(token, "unexpected " + DescribeToken(token) +
                                           " after the members of " + Describe(object));
            }
        }
    }

    // An object of a template nobody declared: its values in file order, its
    // children and references.
    bool ParseUnknown(XDataObject& object, int depth) {
        for (;;) {
            XToken token = NextSkippingSeparators();
            switch (token.kind) {
                case XTokenKind::CloseBrace:
                    return true;
                case XTokenKind::Integer:
                    // Without a template, integers are typed by sign: Sdword when negative, Dword
                    // otherwise.
                    object.AddNumber(token.number < 0 ? XPrimitive::Sdword : XPrimitive::Dword,
                                     token.number);
                    continue;
                case XTokenKind::Float:
                    object.AddNumber(XPrimitive::Float, token.number);
                    continue;
                case XTokenKind::String:
                    object.AddString(XPrimitive::String, token.text);
                    continue;
                case XTokenKind::OpenBrace:
                    if (!ParseReference(object, token)) {
                        return false;
                    }
                    continue;
                case XTokenKind::Name: {
                    // A name followed by '{', another name or a GUID opens a child object.
                    // Otherwise the bare word is kept as a string value.
                    XTokenKind next = Peek().kind;
                    if (next == XTokenKind::OpenBrace || next == XTokenKind::Name ||
                        next == XTokenKind::Guid) {
                        auto child = ParseObject(token, depth + 1);
                        if (!child) {
                            return false;
                        }
                        object.AddChild(std::move(child));
                    } else {
                        object.AddString(XPrimitive::String, token.text);
                    }
                    continue;
                }
                case XTokenKind::End:
                    return Fail(token, "the file ends inside " + Describe(object));
                default:
                    return Fail(token,
                                "unexpected " + DescribeToken(token) + " in " + Describe(object));
            }
        }
    }

    static std::string Describe(const XDataObject& object) {
        std::string text = object.TemplateName();
        if (!object.Name().empty()) {
            text += " '" + object.Name() + "'";
        }
        return text + " (opened at " + object.Position().ToString() + ")";
    }

    Tokenizer& m_tokens;
    XDocument& m_document;
    XToken m_peek;
    bool m_hasPeek = false;
    bool m_scannedAhead = false;
    // Shared by every object in the file, counting down from the value set in the constructor.
    size_t m_structBudget;
    std::string m_error;
    // Keyed by template address. Cleared whenever a template is added, because a layout depends on
    // the structure templates it names.
    std::unordered_map<const XTemplate*, Layout> m_layouts;
};

// Example: "xof 0303txt 0032" gives version 3.3, text format and 32-bit floats. Only major version
// 3 loads, and a minor version other than 2 or 3 only warns.
bool ParseHeader(std::span<const uint8_t> data, XHeader& header, std::string& error,
                 std::vector<std::string>& warnings) {
    if (data.size() < kHeaderSize) {
        error = "not a .x file: " + std::to_string(data.size()) +
                " bytes is shorter than the 16-byte header";
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(data.data()), kHeaderSize);
    if (text.substr(0, 4) != "xof ") {
        error = "not a .x file: it does not start with \"xof \"";
        return false;
    }
    // Accepts only ASCII digits, so a space or letter in the version fails.
    auto number = [](std::string_view digits, int& value) {
        value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        return true;
    };
    if (!number(text.substr(4, 2), header.major) || !number(text.substr(6, 2), header.minor)) {
        error = "byte 4: malformed version \"" + std::string(text.substr(4, 4)) + "\"";
        return false;
    }
    if (header.major != 3) {
        error = "byte 4: unsupported version " + std::string(text.substr(4, 4));
        return false;
    }
    if (header.minor != 2 && header.minor != 3) {
        warnings.push_back("byte 4: version " + std::string(text.substr(4, 4)) + " read as 0303");
    }
    std::string_view format = text.substr(8, 4);
    if (format == "txt ") {
        header.format = XFormat::Text;
    } else if (format == "bin ") {
        header.format = XFormat::Binary;
    } else if (format == "tzip") {
        header.format = XFormat::TextCompressed;
    } else if (format == "bzip") {
        header.format = XFormat::BinaryCompressed;
    } else {
        error = "byte 8: unknown format \"" + std::string(format) + "\"";
        return false;
    }
    std::string_view floats = text.substr(12, 4);
    if (floats == "0032") {
        header.floatBits = 32;
    } else if (floats == "0064") {
        header.floatBits = 64;
    } else {
        error = "byte 12: unknown float size \"" + std::string(floats) + "\"";
        return false;
    }
    return true;
}

template <class Tokenizer>
bool RunParser(Tokenizer& tokenizer, XDocument& document, size_t inputBytes, std::string& error) {
    // The parser borrows the tokenizer and document for this call only.
    Parser<Tokenizer> parser(tokenizer, document, inputBytes);
    if (!parser.ParseFile()) {
        error = parser.Error();
        return false;
    }
    return true;
}

}  // namespace

// Registered templates are copied into the document, so declarations in the file extend the copy
// and never the XFile's own set. A compressed body is inflated into a local buffer that body then
// spans, and the budget is sized from the inflated size. Header warnings are added before any from
// the body, and references are resolved only after a successful parse.
bool ParseXFile(std::span<const uint8_t> data, const XTemplateSet& registered, XDocument& document,
                std::string& error) {
    XHeader& header = document.MutableHeader();
    std::vector<std::string> warnings;
    if (!ParseHeader(data, header, error, warnings)) {
        return false;
    }
    for (auto& warning : warnings) {
        document.AddWarning(std::move(warning));
    }
    document.MutableTemplates() = registered;
    std::span<const uint8_t> body = data.subspan(kHeaderSize);
    std::vector<uint8_t> inflated;
    if (header.format == XFormat::TextCompressed || header.format == XFormat::BinaryCompressed) {
        if (!MsZipDecompress(body, inflated, error)) {
            return false;
        }
        body = inflated;
    }
    bool ok;
    if (header.format == XFormat::Text || header.format == XFormat::TextCompressed) {
        XTextTokenizer tokenizer(
            std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        ok = RunParser(tokenizer, document, body.size(), error);
    } else {
        XBinaryTokenizer tokenizer(body, header.floatBits);
        ok = RunParser(tokenizer, document, body.size(), error);
    }
    if (!ok) {
        return false;
    }
    document.ResolveReferences();
    return true;
}

// An exact match comes first, then a case-insensitive one. Both maps keep the first object of each
// name.
const XDataObject* XDocument::FindObject(std::string_view name) const {
    auto found = m_byName.find(std::string(name));
    if (found != m_byName.end()) {
        return found->second;
    }
    auto lower = m_byLowerName.find(Lower(name));
    return lower != m_byLowerName.end() ? lower->second : nullptr;
}

XDataObject& XDocument::AddObject(std::unique_ptr<XDataObject> object) {
    m_objects.push_back(std::move(object));
    return *m_objects.back();
}

// The template joins the lookup set and is also listed as declared by this file.
void XDocument::AddDeclaredTemplate(std::shared_ptr<const XTemplate> templ) {
    m_templates.Add(templ);
    m_declared.push_back(std::move(templ));
}

// Rebuilds all lookups on each call. Objects are visited depth first, with each parent before its
// children and in file order. Because emplace keeps the first entry, the earliest object of a name
// or GUID wins. GUIDs are keyed by their string form.
void XDocument::ResolveReferences() {
    m_byName.clear();
    m_byLowerName.clear();
    std::unordered_map<std::string, const XDataObject*> byGuid;
    // Depth first in file order, so the first object of a name wins.
    std::vector<XDataObject*> stack;
    // Pushed in reverse so the first object pops first.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        stack.push_back(it->get());
    }
    std::vector<XDataObject*> withReferences;
    while (!stack.empty()) {
        XDataObject* object = stack.back();
        stack.pop_back();
        if (!object->Name().empty()) {
            m_byName.emplace(object->Name(), object);
            m_byLowerName.emplace(Lower(object->Name()), object);
        }
        if (object->Id()) {
            byGuid.emplace(object->Id()->ToString(), object);
        }
        auto& children = object->MutableChildren();
        bool hasReference = false;
        // Owned children are pushed in reverse for the same reason. Objects holding references are
        // only noted here, so a reference may point to an object that comes later in the file.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (it->object) {
                stack.push_back(it->object.get());
            } else {
                hasReference = true;
            }
        }
        if (hasReference) {
            withReferences.push_back(object);
        }
    }
    for (XDataObject* object : withReferences) {
        for (XChild& child : object->MutableChildren()) {
            if (child.object) {
                continue;
            }
            // Reset first, so a repeated call resolves afresh rather than keeping an old target.
            child.reference = nullptr;
            if (!child.referenceName.empty()) {
                child.reference = FindObject(child.referenceName);
            }
            if (child.reference == nullptr && child.referenceGuid) {
                auto found = byGuid.find(child.referenceGuid->ToString());
                if (found != byGuid.end()) {
                    child.reference = found->second;
                }
            }
            if (child.reference == nullptr) {
                m_warnings.push_back(child.position.ToString() + ": reference to unknown object '" +
                                     child.referenceName + "' in " + object->TemplateName());
            }
        }
    }
}

// Parses the data as a whole .x file against the templates registered so far. It keeps only the
// templates the file declares and discards its objects. A parse failure leaves the set unchanged.
bool XFile::RegisterTemplates(std::span<const uint8_t> data, std::string* error) {
    XDocument document;
    std::string message;
    if (!ParseXFile(data, m_templates, document, message)) {
        if (error) {
            *error = message;
        }
        return false;
    }
    for (const auto& templ : document.DeclaredTemplates()) {
        m_templates.Add(templ);
    }
    return true;
}

bool XFile::RegisterTemplates(std::string_view text, std::string* error) {
    return RegisterTemplates(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        error);
}

bool XFile::RegisterStandardTemplates(std::string* error) {
    return RegisterTemplates(StandardTemplatesText(), error);
}

// Const: a load works on a copy of the registered templates and leaves the XFile as it was.
std::unique_ptr<XDocument> XFile::LoadFromMemory(std::span<const uint8_t> data,
                                                 std::string* error) const {
    auto document = std::make_unique<XDocument>();
    std::string message;
    if (!ParseXFile(data, m_templates, *document, message)) {
        if (error) {
            *error = message;
        }
        return nullptr;
    }
    return document;
}

// Errors from the parser are prefixed with the file name.
std::unique_ptr<XDocument> XFile::LoadFromFile(const std::string& path, std::string* error) const {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        if (error) {
            *error = "cannot read " + path;
        }
        return nullptr;
    }
    std::string message;
    auto document = LoadFromMemory(*bytes, &message);
    if (!document && error) {
        *error = platform::FileNameOfPath(path) + ": " + message;
    }
    return document;
}

// Built on the first call and never freed, so every caller shares one instance for the life of the
// program.
const XFile& StandardXFile() {
    static const XFile* file = [] {
        auto* created = new XFile();
        created->RegisterStandardTemplates();
        return created;
    }();
    return *file;
}

}  // namespace gfx
