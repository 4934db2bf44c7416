#pragma once
// Reading DirectX .x files. An XFile holds the registered templates; each
// load gives an XDocument: the top-level data objects in file order, each
// with its member values and its children, references resolved.
//
// File layout: a 16-byte header "xof " + version ("0302" or "0303") + format
// ("txt ", "bin ", "tzip", "bzip") + float size ("0032" or "0064"), then the
// body: text, binary tokens, or either of them MSZIP-compressed (MsZip.h).
//
// A malformed file fails with a message that names the problem and where it
// stands ("line 12, column 5: ..." or "byte 1234: ..."). Data objects of
// templates that are neither registered nor declared are kept with their
// values in file order; references that name no object stay unresolved with
// a warning.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfx/xfile/XDataObject.h"
#include "gfx/xfile/XTemplate.h"

namespace gfx {

enum class XFormat : uint8_t {
    Text,
    Binary,
    TextCompressed,    // "tzip"
    BinaryCompressed,  // "bzip"
};

struct XHeader {
    int major = 3;
    int minor = 3;
    XFormat format = XFormat::Text;
    int floatBits = 32;
};

class XDocument {
public:
    XDocument() = default;
    XDocument(const XDocument&) = delete;
    XDocument& operator=(const XDocument&) = delete;

    const XHeader& Header() const { return m_header; }
    // Top-level data objects in file order.
    const std::vector<std::unique_ptr<XDataObject>>& Objects() const { return m_objects; }
    // Templates in force while the file was read: the registered ones and those
    // the file declares.
    const XTemplateSet& Templates() const { return m_templates; }
    // Templates the file itself declares, in file order.
    const std::vector<std::shared_ptr<const XTemplate>>& DeclaredTemplates() const {
        return m_declared;
    }
    // Problems that did not stop the load (a surplus '}', an unresolved
    // reference, ...), each with its position.
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    // The first data object of that name anywhere in the file (exact match,
    // then without regard to case), as references are resolved.
    const XDataObject* FindObject(std::string_view name) const;

    // Building, for the reader and for code that writes files.
    XHeader& MutableHeader() { return m_header; }
    XDataObject& AddObject(std::unique_ptr<XDataObject> object);
    XTemplateSet& MutableTemplates() { return m_templates; }
    void AddDeclaredTemplate(std::shared_ptr<const XTemplate> templ);
    void AddWarning(std::string warning) { m_warnings.push_back(std::move(warning)); }
    // Indexes the names and resolves every reference; unresolved ones give a
    // warning each.
    void ResolveReferences();

private:
    XHeader m_header;
    std::vector<std::unique_ptr<XDataObject>> m_objects;
    XTemplateSet m_templates;
    std::vector<std::shared_ptr<const XTemplate>> m_declared;
    std::vector<std::string> m_warnings;
    std::unordered_map<std::string, const XDataObject*> m_byName;
    std::unordered_map<std::string, const XDataObject*> m_byLowerName;
};

class XFile {
public:
    // An XFile with no templates; a file can still declare its own.
    XFile() = default;

    // Adds the templates declared in a file image (any of the four formats);
    // its data objects are ignored. A template of a name already registered is
    // replaced.
    bool RegisterTemplates(std::span<const uint8_t> data, std::string* error = nullptr);
    bool RegisterTemplates(std::string_view text, std::string* error = nullptr);
    // The standard set (StandardTemplatesText()).
    bool RegisterStandardTemplates(std::string* error = nullptr);
    const XTemplateSet& Templates() const { return m_templates; }

    // Reads a whole file image. Null with *error set on failure.
    std::unique_ptr<XDocument> LoadFromMemory(std::span<const uint8_t> data,
                                              std::string* error = nullptr) const;
    std::unique_ptr<XDocument> LoadFromFile(const std::string& path,
                                            std::string* error = nullptr) const;

private:
    XTemplateSet m_templates;
};

// A process-wide XFile with the standard templates registered.
const XFile& StandardXFile();

// Parses a file image against the registered templates into document (which
// should be empty). Returns false with a message on failure.
bool ParseXFile(std::span<const uint8_t> data, const XTemplateSet& registered, XDocument& document,
                std::string& error);

}  // namespace gfx
