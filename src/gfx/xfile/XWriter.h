#pragma once
// Writes data-object trees as .x files in any of the four encodings, so that
// what XFile reads can be written back and read again with the same values.
//
// Text follows the usual layout: each member ends with ';', array elements
// are separated by ',' ("1;2;3;,4;5;6;;" for two vectors). Binary groups
// consecutive integers and floats into list tokens as exporters do. Object
// names are written as they are, except that characters the text format
// cannot hold in a name (blanks, braces, quotes, ...) become '_'; a '"'
// inside a string becomes '\''.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gfx/xfile/XDataObject.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XTemplate.h"

namespace gfx {

struct XWriteOptions {
    XFormat format = XFormat::Text;
    int floatBits = 32;  // 32 or 64
};

// objects are written in order; templates are declared first, in order.
std::vector<uint8_t> WriteXFile(std::span<const XDataObject* const> objects,
                                std::span<const std::shared_ptr<const XTemplate>> templates,
                                const XWriteOptions& options);

// A whole document with the templates it declared.
std::vector<uint8_t> WriteXFile(const XDocument& document, const XWriteOptions& options);

}  // namespace gfx
