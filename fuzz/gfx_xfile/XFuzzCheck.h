#pragma once
// What every .x fuzz target checks besides "no crash": a file that loads can
// be written again and the copy loads too, with as many top-level objects.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XWriter.h"
#include "platform/MessageBox.h"

namespace xfuzz {

inline void CheckRewrite(const gfx::XDocument& document, gfx::XFormat format) {
    std::vector<uint8_t> copy = gfx::WriteXFile(document, {format, document.Header().floatBits});
    std::string error;
    auto again = gfx::StandardXFile().LoadFromMemory(copy, &error);
    if (!again || again->Objects().size() != document.Objects().size()) {
        __builtin_trap();
    }
}

// Loads header + body; on success checks the rewrites the encoding allows.
inline void LoadAndCheck(const std::string& header, const uint8_t* data, size_t size) {
    static platform::MessageRecorder* quiet = new platform::MessageRecorder();
    quiet->Clear();
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), data, data + size);
    std::string error;
    auto document = gfx::StandardXFile().LoadFromMemory(file, &error);
    if (!document) {
        if (error.empty()) {
            __builtin_trap();  // a failure must say why
        }
        return;
    }
    gfx::XFormat format = document->Header().format;
    bool text = format == gfx::XFormat::Text || format == gfx::XFormat::TextCompressed;
    // Binary names may hold anything, so only the binary copy of a binary file
    // must read back; text names survive both encodings.
    CheckRewrite(*document, gfx::XFormat::Binary);
    if (text) {
        CheckRewrite(*document, gfx::XFormat::Text);
    }
}

}  // namespace xfuzz
