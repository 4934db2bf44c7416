/*
 * Collects the files a pack will carry, each counted once by its bare file name, and builds the
 * pack from them. Add files the name under an odd key and the full path under the next even key.
 * HasName searches the name blobs here and then in the excluded collector. BuildPack writes the
 * path store's image and then each readable file's bytes in path order.
 */
#include "store/FileCollector.h"

#include "platform/ByteIo.h"
#include "platform/Files.h"

namespace store {

bool FileCollector::HasName(const std::string& fileName) const {
    // The stored names include their terminating NUL, so adding one here makes the match an exact,
    // case-sensitive whole-name comparison.
    uint32_t size = static_cast<uint32_t>(fileName.size() + 1);
    if (m_names.FindBlob(fileName.c_str(), size) >= 0) {
        return true;
    }
    return m_excluded != nullptr && m_excluded->HasName(fileName);
}

bool FileCollector::Add(const std::string& path) {
    std::string name = platform::FileNameOfPath(path);
    if (HasName(name)) {
        return false;
    }
    // m_nextKey starts at 1: the first file takes name key 1 and path key 2, the second keys 3 and
    // 4.
    m_names.Set(m_nextKey, name.c_str(), static_cast<uint32_t>(name.size() + 1));
    m_paths.Set(m_nextKey + 1, path.c_str(), static_cast<uint32_t>(path.size() + 1));
    m_nextKey += 2;
    return true;
}

std::vector<std::string> FileCollector::PathList() const {
    std::vector<std::string> paths;
    for (const auto& entry : m_paths.Entries()) {
        paths.push_back(platform::TextField(entry.blob));
    }
    return paths;
}

KeyedChunkStore BuildPack(const FileCollector& collector) {
    KeyedChunkStore pack;
    pack.Set(0, collector.Paths().SerializeToVector());
    int32_t k = 0;
    for (const auto& entry : collector.Paths().Entries()) {
        // Path keys above 9999 are skipped, and k counts only accepted paths, so pack keys stay
        // dense. For example, three paths at keys 2, 4 and 6 become pack keys 1, 2 and 3.
        if (entry.key < 0 || entry.key > 9999) {
            continue;
        }
        ++k;
        std::string path = platform::TextField(entry.blob);
        auto bytes = platform::ReadWholeFile(path);
        // An unreadable file gives an empty span, which Set stores as a zero-length blob, so the
        // key is still present.
        pack.Set(k, bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>());
    }
    return pack;
}

}  // namespace store
