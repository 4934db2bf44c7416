/*
 * Converts keyed chunk stores to the JSON shape the dump command prints, and back.
 * DescribeStoreFile tries the bytes as a plain image first, then as a compressed block.
 * EntriesToJson turns each entry into an object through BlobToJson, which recurses into
 * EntriesToJson for blobs that parse as nested stores. StoreFromJson walks the same shape the
 * other way: it rebuilds nested stores with SerializeToVector and re-adds the zero byte dropped
 * from texts, so a dump made with full hex can be read back.
 */
#include "StoreJson.h"

#include "platform/ByteIo.h"
#include "platform/MessageBox.h"

namespace tool {
namespace {

// Short dumps show this many bytes as 128 hex digits followed by "...", which FromHex refuses when
// the JSON is read back.
constexpr size_t kShortHexBytes = 64;

// Text must end in its one zero byte, and every byte before it must be printable ASCII, tab, CR or
// LF, so an inner zero fails. A blob holding only the zero byte passes and shows as an empty text.
bool IsPrintableText(std::span<const uint8_t> blob) {
    if (blob.empty() || blob.back() != 0) {
        return false;
    }
    for (size_t i = 0; i + 1 < blob.size(); ++i) {
        uint8_t c = blob[i];
        bool printable = (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\r' || c == '\n';
        if (!printable) {
            return false;
        }
    }
    return true;
}

// Writes two lowercase digits per byte, high nibble first: {0x0a, 0xff} gives "0aff". The reserve
// covers the digits plus a possible "..." suffix.
std::string ToHex(std::span<const uint8_t> bytes, bool full) {
    static const char* kDigits = "0123456789abcdef";
    size_t shown = full ? bytes.size() : std::min(bytes.size(), kShortHexBytes);
    std::string hex;
    hex.reserve(shown * 2 + 3);
    for (size_t i = 0; i < shown; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    if (shown < bytes.size()) {
        hex += "...";
    }
    return hex;
}

// Takes digits of either case in pairs; "0aFF" gives {0x0a, 0xff}. An odd length or any other
// character, such as the "..." of a short dump, returns false.
bool FromHex(const std::string& hex, std::vector<uint8_t>& out) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]);
        int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// A nested store must use its bytes exactly and carry at least one entry with
// unique, non-negative keys; an empty image would be indistinguishable from a
// stored zero integer.
bool LooksLikeNestedStore(std::span<const uint8_t> blob) {
    if (!store::KeyedChunkStore::IsExactImage(blob)) {
        return false;
    }
    // IsExactImage has already accepted the bytes, so the count and, per entry, the key and the
    // following 32-bit word are read here only to check the count and the keys; the second word is
    // skipped.
    platform::ByteReader reader(blob);
    int32_t count = reader.I32();
    if (count < 1) {
        return false;
    }
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = reader.I32();
        reader.U32();
        if (key < 0 || std::find(keys.begin(), keys.end(), key) != keys.end()) {
            return false;
        }
        keys.push_back(key);
    }
    return true;
}

// The nested-store test runs before the text test, so a blob that qualifies as both is shown as a
// store. size is the blob's full length, including a text's zero byte, which the text value leaves
// out.
Json BlobToJson(int32_t key, std::span<const uint8_t> blob, bool full) {
    Json entry;
    entry["key"] = key;
    entry["size"] = blob.size();
    if (LooksLikeNestedStore(blob)) {
        store::KeyedChunkStore nested;
        nested.Load(blob);
        entry["store"] = EntriesToJson(nested, full);
    } else if (IsPrintableText(blob)) {
        entry["text"] = std::string(reinterpret_cast<const char*>(blob.data()), blob.size() - 1);
    } else {
        entry["hex"] = ToHex(blob, full);
    }
    return entry;
}

}  // namespace

Json EntriesToJson(const store::KeyedChunkStore& store, bool full) {
    Json entries = Json::array();
    for (const auto& entry : store.Entries()) {
        entries.push_back(BlobToJson(entry.key, entry.blob, full));
    }
    Json result;
    result["entries"] = std::move(entries);
    return result;
}

std::optional<Json> DescribeStoreFile(std::span<const uint8_t> bytes, bool full) {
    store::KeyedChunkStore store;
    // Plain is tried first, so a plain image is never probed as compressed.
    if (store::KeyedChunkStore::IsExactImage(bytes)) {
        store.Load(bytes);
        Json result;
        result["format"] = "plain";
        result["entries"] = EntriesToJson(store, full)["entries"];
        return result;
    }
    // A compressed block is 8 + compressed length bytes, or up to 8 bytes short.
    platform::ByteReader header(bytes);
    // Widened to 64 bits so that 8 + compressedLength cannot wrap for any 32-bit length. The
    // checks accept file sizes from compressedLength to compressedLength + 8: with a length of
    // 100, files of 100 to 108 bytes pass.
    uint64_t compressedLength = header.U32();
    uint32_t capacity = header.U32();
    if (!header.Ok() || bytes.size() > 8 + compressedLength ||
        bytes.size() + 8 < 8 + compressedLength) {
        return std::nullopt;
    }
    platform::MessageRecorder quiet;  // a failed guess is not the user's error
    if (!store.LoadCompressed(bytes)) {
        return std::nullopt;
    }
    // ordered_json keeps insertion order, so format, capacity and entries print in that order.
    Json result;
    result["format"] = "compressed";
    result["capacity"] = capacity;
    result["entries"] = EntriesToJson(store, full)["entries"];
    return result;
}

bool StoreFromJson(const Json& json, store::KeyedChunkStore& store, std::string& error) {
    if (!json.is_object() || !json.contains("entries") || !json["entries"].is_array()) {
        error = "expected an object with an \"entries\" array";
        return false;
    }
    for (const Json& entry : json["entries"]) {
        if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_number_integer()) {
            error = "an entry without an integer \"key\"";
            return false;
        }
        // The key is read as 64 bits so that values outside 0 to INT32_MAX are reported instead of
        // being narrowed by the casts below.
        int64_t key = entry["key"].get<int64_t>();
        if (key < 0 || key > INT32_MAX) {
            error = "key " + std::to_string(key) + " is out of range";
            return false;
        }
        std::vector<uint8_t> blob;
        if (entry.contains("store")) {
            store::KeyedChunkStore nested;
            // A failing nested entry adds its own key in front, so an error two levels deep reads
            // "key 3: key 5: ...".
            if (!StoreFromJson(entry["store"], nested, error)) {
                error = "key " + std::to_string(key) + ": " + error;
                return false;
            }
            blob = nested.SerializeToVector();
        } else if (entry.contains("text") && entry["text"].is_string()) {
            std::string text = entry["text"].get<std::string>();
            blob.assign(text.begin(), text.end());
            blob.push_back(0);
        } else if (entry.contains("hex") && entry["hex"].is_string()) {
            if (!FromHex(entry["hex"].get<std::string>(), blob)) {
                error = "key " + std::to_string(key) +
                        ": \"hex\" is not whole hexadecimal bytes (dump with --full)";
                return false;
            }
        } else {
            error = "key " + std::to_string(key) + ": needs one of \"store\", \"text\", \"hex\"";
            return false;
        }
        // size is optional; when present it must be a non-negative integer equal to the rebuilt
        // length, so the text "ab" needs size 3.
        if (entry.contains("size") &&
            (!entry["size"].is_number_unsigned() || entry["size"].get<uint64_t>() != blob.size())) {
            error = "key " + std::to_string(key) + ": \"size\" does not match its contents";
            return false;
        }
        // A repeated key is an error, checked before Set is called for it.
        if (store.Has(static_cast<int32_t>(key))) {
            error = "key " + std::to_string(key) + " appears twice";
            return false;
        }
        store.Set(static_cast<int32_t>(key), blob);
    }
    return true;
}

}  // namespace tool
