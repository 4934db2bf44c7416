/*
 * Holds the out-of-line parts of data objects and their value cursor. Each value takes one slot in
 * two parallel buffers: a primitive type and a double. A string slot stores, as its double, the
 * index of the text in a side vector. Children entries either own a nested object or carry a
 * reference name and GUID whose target is filled in later. A cursor walks value indices forward,
 * and after its first failed read every later read also fails.
 */
#include "gfx/xfile/XDataObject.h"

#include <cmath>

namespace gfx {

// Only text positions have a line of 1 or more, so a zero line selects the byte-offset form used
// for binary data.
std::string XPosition::ToString() const {
    if (line > 0) {
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }
    return "byte " + std::to_string(offset);
}

// For a string slot the stored double is the index that AddString recorded into m_strings. A
// numeric slot yields an empty view instead of indexing with its number.
std::string_view XDataObject::String(size_t index) const {
    if (!IsStringPrimitive(m_types[index])) {
        return {};
    }
    return m_strings[static_cast<size_t>(m_numbers[index])];
}

// Linear search with exact comparison, so the first member of that name wins. Only the top-level
// members the parser recorded are found here.
const XMemberValues* XDataObject::FindMember(std::string_view name) const {
    for (const XMemberValues& member : m_members) {
        if (member.name == name) {
            return &member;
        }
    }
    return nullptr;
}

XValueCursor XDataObject::Values(size_t first) const {
    return XValueCursor(*this, first);
}

// Unresolved references give a null Get() and are passed over. The search runs in child order,
// mixing owned children and resolved references.
const XDataObject* XDataObject::FindChild(std::string_view templateName) const {
    for (const XChild& child : m_children) {
        const XDataObject* object = child.Get();
        if (object != nullptr && object->TemplateName() == templateName) {
            return object;
        }
    }
    return nullptr;
}

// A null template leaves the name unchanged, so an object of an unknown template keeps the name as
// written in the file. A known template replaces it with the declared spelling.
void XDataObject::SetTemplate(std::shared_ptr<const XTemplate> templ) {
    if (templ) {
        m_templateName = templ->name;
    }
    m_template = std::move(templ);
}

// The index is taken before emplace_back, so it equals the position the new string lands at.
void XDataObject::AddString(XPrimitive type, std::string_view value) {
    *m_types.Append(1) = type;
    *m_numbers.Append(1) = static_cast<double>(m_strings.size());
    m_strings.emplace_back(value);
}

// The object lives on the heap, so the returned reference stays valid when m_children grows.
XDataObject& XDataObject::AddChild(std::unique_ptr<XDataObject> child) {
    XChild entry;
    entry.object = std::move(child);
    m_children.push_back(std::move(entry));
    return *m_children.back().object;
}

// The reference pointer stays null until XDocument::ResolveReferences looks up the name or GUID.
void XDataObject::AddReference(std::string name, std::optional<XGuid> guid,
                               const XPosition& position) {
    XChild entry;
    entry.referenceName = std::move(name);
    entry.referenceGuid = guid;
    entry.position = position;
    m_children.push_back(std::move(entry));
}

// The failure is sticky: once m_ok is false, reads fail even where values remain. The index does
// not advance on a failed read.
bool XValueCursor::NextNumber(double& value) {
    if (!m_ok || m_index >= m_object->ValueCount() ||
        IsStringPrimitive(m_object->ValueType(m_index))) {
        m_ok = false;
        value = 0.0;
        return false;
    }
    value = m_object->Number(m_index++);
    return true;
}

// The negated range test also rejects NaN, since every comparison with NaN is false. For example,
// -1.0 becomes int64 -1 and then uint32 0xffffffff.
uint32_t XValueCursor::Dword() {
    double value;
    if (!NextNumber(value)) {
        return 0;
    }
    // Only integers stand here in a well-formed file; anything the cast
    // cannot hold makes the read bad instead of undefined.
    if (!(value > -9.0e18 && value < 9.0e18)) {
        m_ok = false;
        return 0;
    }
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// Reinterprets the 32 bits, so a stored 4294967295 reads as -1.
int32_t XValueCursor::Int() {
    return static_cast<int32_t>(Dword());
}

// On a failed read NextNumber has set value to 0, so this returns 0.0f.
float XValueCursor::Float() {
    double value;
    NextNumber(value);
    return static_cast<float>(value);
}

double XValueCursor::Double() {
    double value;
    NextNumber(value);
    return value;
}

std::string_view XValueCursor::String() {
    if (!m_ok || m_index >= m_object->ValueCount() ||
        !IsStringPrimitive(m_object->ValueType(m_index))) {
        m_ok = false;
        return {};
    }
    return m_object->String(m_index++);
}

// Skipping past the end moves the index to the end and marks the cursor bad, so later reads fail
// too.
void XValueCursor::Skip(size_t count) {
    if (count > Remaining()) {
        m_ok = false;
        m_index = m_object->ValueCount();
        return;
    }
    m_index += count;
}

}  // namespace gfx
