#pragma once
// A data object of a .x file: the instance of a template, with its name, its
// optional GUID, the values of its members and its children. Children are
// either objects it owns (nested in the file) or references ("{ name }") to
// objects elsewhere in the file, resolved after the whole file is read.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/xfile/XTemplate.h"

namespace gfx {

// Where something stands in a file: a line and column for text, a byte offset
// for binary data (in the decompressed data for compressed files).
struct XPosition {
    uint32_t line = 0;  // 1-based; 0 for binary data
    uint32_t column = 0;
    size_t offset = 0;

    // "line 12, column 5" or "byte 1234".
    std::string ToString() const;
};

class XDataObject;

struct XChild {
    std::unique_ptr<XDataObject> object;     // set for an owned child
    const XDataObject* reference = nullptr;  // Not owned; null while unresolved.
    std::string referenceName;
    std::optional<XGuid> referenceGuid;
    XPosition position;  // of a reference

    bool IsReference() const { return object == nullptr; }
    // The object the entry stands for; null for a reference that did not resolve.
    const XDataObject* Get() const { return object ? object.get() : reference; }
};

// The values of one top-level member: first value index and value count (an
// array of Vector holds three values per element).
struct XMemberValues {
    std::string name;
    size_t first = 0;
    size_t count = 0;
};

class XValueCursor;

// A growable array of trivially copyable values whose new elements are left
// uninitialised, so a reader can append a run and write it in place.
template <class T>
class XValueBuffer {
public:
    XValueBuffer() = default;
    XValueBuffer(const XValueBuffer&) = delete;
    XValueBuffer& operator=(const XValueBuffer&) = delete;

    size_t Size() const { return m_size; }
    const T* Data() const { return m_data.get(); }
    T* Data() { return m_data.get(); }
    const T& operator[](size_t index) const { return m_data[index]; }
    T& operator[](size_t index) { return m_data[index]; }
    // Appends count elements and returns the first; their values are unset.
    T* Append(size_t count) {
        if (count > m_capacity - m_size) {
            Grow(count);
        }
        T* at = m_data.get() + m_size;
        m_size += count;
        return at;
    }
    void Truncate(size_t size) {
        if (size < m_size) {
            m_size = size;
        }
    }
    void Reserve(size_t capacity) {
        if (capacity > m_capacity) {
            Reallocate(capacity);
        }
    }

private:
    void Grow(size_t count) {
        size_t capacity = m_capacity < 16 ? 16 : m_capacity * 2;
        if (capacity - m_size < count) {
            capacity = m_size + count;
        }
        Reallocate(capacity);
    }
    void Reallocate(size_t capacity) {
        std::unique_ptr<T[]> data(new T[capacity]);
        if (m_size > 0) {
            std::memcpy(data.get(), m_data.get(), m_size * sizeof(T));
        }
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<T[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

class XDataObject {
public:
    XDataObject() = default;
    XDataObject(std::string templateName, std::string name)
        : m_templateName(std::move(templateName)), m_name(std::move(name)) {}
    XDataObject(const XDataObject&) = delete;
    XDataObject& operator=(const XDataObject&) = delete;

    // The template's name as declared (a file that writes TextureFileName
    // yields TextureFilename when that template is in force).
    const std::string& TemplateName() const { return m_templateName; }
    const std::string& Name() const { return m_name; }
    const std::optional<XGuid>& Id() const { return m_id; }
    // Null for an object whose template was neither registered nor declared;
    // its values are then kept in file order without member names.
    const XTemplate* Template() const { return m_template.get(); }
    const std::shared_ptr<const XTemplate>& SharedTemplate() const { return m_template; }
    const XPosition& Position() const { return m_position; }

    bool Is(std::string_view templateName) const { return m_templateName == templateName; }

    // Every value in member order, structures and arrays flattened.
    size_t ValueCount() const { return m_types.Size(); }
    XPrimitive ValueType(size_t index) const { return m_types[index]; }
    // A number value (0 for strings); integers are exact.
    double Number(size_t index) const { return m_numbers[index]; }
    // count numbers from index first (strings appear as their index).
    std::span<const double> Numbers(size_t first, size_t count) const {
        return std::span<const double>(m_numbers.Data(), m_numbers.Size()).subspan(first, count);
    }
    // A string value ("" for numbers).
    std::string_view String(size_t index) const;
    const std::vector<XMemberValues>& Members() const { return m_members; }
    const XMemberValues* FindMember(std::string_view name) const;
    XValueCursor Values(size_t first = 0) const;

    const std::vector<XChild>& Children() const { return m_children; }
    // The first child object (owned or resolved reference) of that template.
    const XDataObject* FindChild(std::string_view templateName) const;

    // Building, for the reader and for code that writes files.
    void SetTemplate(std::shared_ptr<const XTemplate> templ);
    void SetTemplateName(std::string name) { m_templateName = std::move(name); }
    void SetName(std::string name) { m_name = std::move(name); }
    void SetId(std::optional<XGuid> id) { m_id = id; }
    void SetPosition(const XPosition& position) { m_position = position; }
    void AddNumber(XPrimitive type, double value) {
        *m_types.Append(1) = type;
        *m_numbers.Append(1) = value;
    }
    void AddString(XPrimitive type, std::string_view value);
    void AddMember(std::string name, size_t first, size_t count) {
        m_members.push_back({std::move(name), first, count});
    }
    // Appends count numbers of one type and returns where to write them.
    double* AppendNumbers(XPrimitive type, size_t count) {
        XPrimitive* types = m_types.Append(count);
        if (count == 1) {
            *types = type;
        } else {
            std::memset(types, static_cast<int>(type), count);
        }
        return m_numbers.Append(count);
    }
    void SetValueType(size_t index, XPrimitive type) { m_types[index] = type; }
    // Drops the values from index count on.
    void TruncateValues(size_t count) {
        m_types.Truncate(count);
        m_numbers.Truncate(count);
    }
    void Reserve(size_t values) {
        m_types.Reserve(values);
        m_numbers.Reserve(values);
    }
    XDataObject& AddChild(std::unique_ptr<XDataObject> child);
    void AddReference(std::string name, std::optional<XGuid> guid, const XPosition& position);
    std::vector<XChild>& MutableChildren() { return m_children; }

private:
    std::string m_templateName;
    std::string m_name;
    std::optional<XGuid> m_id;
    std::shared_ptr<const XTemplate> m_template;
    XPosition m_position;
    XValueBuffer<XPrimitive> m_types;
    XValueBuffer<double> m_numbers;  // a string value holds its index into m_strings
    std::vector<std::string> m_strings;
    std::vector<XMemberValues> m_members;
    std::vector<XChild> m_children;
};

// Reads an object's values in order. Reading past the end, or a number where a
// string stands (or the reverse), marks the cursor bad and yields 0 or "", so
// a loader reads a whole record and tests Ok() once.
class XValueCursor {
public:
    XValueCursor(const XDataObject& object, size_t first) : m_object(&object), m_index(first) {}

    bool Ok() const { return m_ok; }
    size_t Index() const { return m_index; }
    size_t Remaining() const {
        return m_index < m_object->ValueCount() ? m_object->ValueCount() - m_index : 0;
    }
    // Integers as a C cast from the stored value: -1 read as a DWORD is 0xffffffff.
    uint32_t Dword();
    int32_t Int();
    float Float();
    double Double();
    std::string_view String();
    void Skip(size_t count);

private:
    bool NextNumber(double& value);

    const XDataObject* m_object;
    size_t m_index;
    bool m_ok = true;
};

}  // namespace gfx
