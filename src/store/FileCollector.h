#pragma once
// Gathers the files a pack will carry: each file once by file name, across
// this collector and an optional excluded one. Paths are filed under the keys
// 2, 4, 6, ... and names under 1, 3, 5, ... in the order files are added.

#include <string>
#include <vector>

#include "store/KeyedChunkStore.h"

namespace store {

class FileCollector {
public:
    explicit FileCollector(const FileCollector* excluded = nullptr) : m_excluded(excluded) {}

    // Adds path unless a file of the same name is already collected here or
    // in the excluded collector. Returns true when added.
    bool Add(const std::string& path);
    bool HasName(const std::string& fileName) const;

    const KeyedChunkStore& Paths() const { return m_paths; }
    std::vector<std::string> PathList() const;

private:
    const FileCollector* m_excluded;  // Not owned.
    KeyedChunkStore m_paths;
    KeyedChunkStore m_names;
    int32_t m_nextKey = 1;
};

// Key 0: the plain image of the collector's paths; keys 1, 2, 3, ...: the
// contents of the k-th path (an empty blob when the file cannot be read, so
// that key k always belongs to the k-th path).
KeyedChunkStore BuildPack(const FileCollector& collector);

}  // namespace store
