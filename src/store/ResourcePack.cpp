/*
 * Loads a packed resource store, indexes its files through the path list in key 0, and serves them
 * by file name or writes them to a folder. Load and LoadPlain clear first and then rebuild the
 * index, so a failed load leaves an empty pack. Each File holds a view into m_data that stays
 * valid until the next load or Clear. ResourcePacks searches its first pack before its second, and
 * only while playing.
 */
#include "store/ResourcePack.h"

#include <algorithm>

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/Runtime.h"

namespace store {
namespace {

// Suffix test on the lowercased name; files with these extensions are left inside the pack by
// Extract.
bool IsMediaFile(std::string_view name) {
    std::string lower = platform::ToLower(name);
    for (const char* extension : {".x", ".jpg", ".bmp", ".png", ".tga", ".ppm", ".dds"}) {
        std::string_view ext(extension);
        if (lower.size() >= ext.size() &&
            lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> SafeFileName(std::string_view storedPath) {
    std::string name = platform::FileNameOfPath(storedPath);
    // An embedded zero byte would cut the name short at the file system, so such names are
    // rejected.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

bool ResourcePack::Load(std::span<const uint8_t> compressedPayload) {
    Clear();
    return m_data.LoadCompressed(compressedPayload) && BuildIndex();
}

bool ResourcePack::LoadPlain(std::span<const uint8_t> plainPayload) {
    Clear();
    return m_data.Load(plainPayload) && BuildIndex();
}

void ResourcePack::Clear() {
    m_data.Clear();
    m_files.clear();
}

bool ResourcePack::BuildIndex() {
    KeyedChunkStore paths;
    auto list = m_data.GetSpan(0);
    // The path list is itself a keyed store; without it the pack has no index and loading returns
    // false.
    if (list.data() == nullptr || !paths.Load(list)) {
        return false;
    }
    int32_t k = 0;
    for (const auto& entry : paths.Entries()) {
        // Only list keys 0..9999 number files, and the k-th such key maps to data key k: path keys
        // 2, 4 and 6 give files at keys 1, 2 and 3.
        if (entry.key < 0 || entry.key > 9999) {
            continue;
        }
        ++k;
        auto bytes = m_data.GetSpan(k);
        m_files.push_back({platform::TextField(entry.blob), bytes});
    }
    return true;
}

std::optional<std::span<const uint8_t>> ResourcePack::FindFile(std::string_view fileName) const {
    std::string wanted = platform::FileNameOfPath(fileName);
    for (const File& file : m_files) {
        // Both sides are reduced to their last component and compared without case, so folders in
        // stored paths never matter; the first match in list order wins.
        if (platform::EqualsNoCase(platform::FileNameOfPath(file.path), wanted)) {
            return file.bytes;
        }
    }
    return std::nullopt;
}

std::vector<std::string> ResourcePack::Extract(const std::string& folder) const {
    std::vector<std::string> written;
    if (!platform::MakeFolders(folder)) {
        return written;
    }
    for (const File& file : m_files) {
        auto name = SafeFileName(file.path);
        if (!name || IsMediaFile(*name)) {
            continue;
        }
        // Two paths with the same file name write the same target, the later overwriting the
        // earlier, but the name is listed once. A failed write leaves the name unlisted.
        if (platform::WriteWholeFile(platform::JoinPath(folder, *name), file.bytes.data(),
                                     file.bytes.size()) &&
            std::find(written.begin(), written.end(), *name) == written.end()) {
            written.push_back(*name);
        }
    }
    return written;
}

std::optional<std::span<const uint8_t>> ResourcePack::ProjectRecord() const {
    auto record = m_data.GetSpan(kProjectRecordKey);
    if (record.data() == nullptr) {
        return std::nullopt;
    }
    return record;
}

std::optional<std::span<const uint8_t>> ResourcePacks::Find(std::string_view fileName) const {
    // Outside play nothing is found even when packs are loaded; while playing, the first pack
    // shadows the second for equal names.
    if (!platform::GetRuntime().playing) {
        return std::nullopt;
    }
    if (auto found = m_first.FindFile(fileName)) {
        return found;
    }
    return m_second.FindFile(fileName);
}

}  // namespace store
