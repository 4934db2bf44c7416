#pragma once
// JSON views of keyed chunk stores, the shape `qlxm-tool dump` prints and
// `qlxm-tool store` reads back:
//   {"format": "plain" | "compressed", "capacity": N (compressed only),
//    "entries": [{"key": K, "size": S, <one of>}, ...]}
// where <one of> is "store": {"entries": [...]} for a blob that is itself an
// exact plain image with at least one entry, "text": "..." for printable text
// ending in its zero byte (counted in the size), or "hex": "..." for anything
// else (cut after 64 bytes with a trailing "..." unless full).

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "store/KeyedChunkStore.h"

namespace tool {

using Json = nlohmann::ordered_json;

Json EntriesToJson(const store::KeyedChunkStore& store, bool full);

// Recognises a plain image or a compressed block and describes it; nothing
// when the bytes are neither.
std::optional<Json> DescribeStoreFile(std::span<const uint8_t> bytes, bool full);

// Fills store from {"entries": [...]}; false with a message naming the entry
// when the JSON does not have the shape above (shortened hex is refused).
bool StoreFromJson(const Json& json, store::KeyedChunkStore& store, std::string& error);

}  // namespace tool
