/*
 * Converts a ProjectRecord to and from a keyed chunk store, one key per part as laid out in the
 * header. Build writes each part at a fixed width so that the byte offsets FromStore reads stay
 * stable. FromStore takes a part only when its chunk is present and long enough, otherwise leaving
 * the defaults and a false has-flag. FromImage loads raw bytes into a store first and returns
 * nothing when that load fails.
 */
#include "store/ProjectRecord.h"

#include "platform/ByteIo.h"
#include "platform/MessageBox.h"

namespace store {
namespace {

// 840 = 256 name + 4 rate + 126 music + 225 author + 225 address + 2 id + 2 level, matching the
// offsets FromStore reads.
constexpr size_t kHeaderSize = 840;
constexpr size_t kOldHeaderSize = 516;
constexpr size_t kPathSize = 255;
constexpr size_t kMovieField = 225;

// Paths go into a fixed 255-byte field, so scene and output chunks always have the same size.
std::vector<uint8_t> PathField(const std::string& path) {
    std::vector<uint8_t> bytes;
    platform::ByteWriter(bytes).FixedString(path, kPathSize);
    return bytes;
}

}  // namespace

KeyedChunkStore ProjectRecord::Build() const {
    KeyedChunkStore store;
    for (int k = 0; k < kMaxProjectScenes; ++k) {
        if (!scenePaths[static_cast<size_t>(k)].empty()) {
            // Slot k goes to key 100 + k; empty slots get no key, so FromStore leaves them empty.
            store.Set(100 + k, PathField(scenePaths[static_cast<size_t>(k)]));
        }
    }
    std::vector<uint8_t> values;
    platform::ByteWriter(values).F32(valueA);
    platform::ByteWriter(values).U32(valueB);
    store.Set(1, values);

    std::vector<uint8_t> header;
    platform::ByteWriter w(header);
    w.FixedString(name, 256);
    w.F32(sequenceKeysPerSecond);
    w.FixedString(musicPath, 126);
    w.FixedString(author, kMovieField);
    w.FixedString(authorAddress, kMovieField);
    // Only the low 16 bits of the id are written and FromStore reads them back unsigned, so an id
    // outside 0..65535 comes back different.
    w.U16(static_cast<uint16_t>(screensaverId));
    w.U16(sceneLevel);
    store.Set(2, header);

    std::vector<uint8_t> movies;
    platform::ByteWriter m(movies);
    m.FixedString(setupMovie, kMovieField);
    m.FixedString(previewMovie, kMovieField);
    // The third movie field is written as zeros, keeping the chunk at 675 bytes.
    m.Zeros(kMovieField);
    store.Set(3, movies);

    if (!sequenceTrack.empty()) {
        store.Set(10, sequenceTrack);
    } else {
        // An empty track's image: a zero count.
        uint8_t empty[4] = {};
        // Key 10 is always written, so a rebuilt record reads back with hasSequenceTrack set,
        // holding these four zero bytes rather than an empty vector.
        store.Set(10, empty, 4);
    }
    store.Set(11, PathField(outputPath));
    return store;
}

ProjectRecord ProjectRecord::FromStore(const KeyedChunkStore& store) {
    ProjectRecord record;
    auto header = store.GetSpan(2);
    auto oldHeader = store.GetSpan(0);
    // Either header kind counts. Key 2 is tested first, so a store with both uses the newer one.
    record.hasHeader = header.size() >= kHeaderSize || oldHeader.size() >= kOldHeaderSize;
    if (header.size() >= kHeaderSize) {
        platform::ByteReader r(header);
        record.name = platform::TextField(header, 0, 256);
        r.Seek(256);
        record.sequenceKeysPerSecond = r.F32();
        record.musicPath = platform::TextField(header, 260, 126);
        record.author = platform::TextField(header, 386, kMovieField);
        record.authorAddress = platform::TextField(header, 611, kMovieField);
        // Skips past the author address to the id at 836; text fields are read by absolute offset
        // and need no seeks.
        r.Seek(836);
        record.screensaverId = r.U16();
        record.sceneLevel = r.U16();
    } else if (oldHeader.size() >= kOldHeaderSize) {
        platform::ByteReader r(oldHeader);
        record.name = platform::TextField(oldHeader, 0, 256);
        r.Seek(256);
        record.sequenceKeysPerSecond = r.F32();
        record.musicPath = platform::TextField(oldHeader, 260, 126);
        // The older header has a 126-byte author and no address, so its id sits at 512.
        record.author = platform::TextField(oldHeader, 386, 126);
        r.Seek(512);
        record.screensaverId = r.U16();
        record.sceneLevel = r.U16();
    }
    auto movies = store.GetSpan(3);
    // Needs only the two named movie fields, 450 bytes; the reserved third field is not required.
    record.hasMovies = movies.size() >= 2 * kMovieField;
    if (record.hasMovies) {
        record.setupMovie = platform::TextField(movies, 0, kMovieField);
        record.previewMovie = platform::TextField(movies, kMovieField, kMovieField);
    }
    auto values = store.GetSpan(1);
    record.hasValues = values.size() >= 8;
    if (record.hasValues) {
        platform::ByteReader r(values);
        record.valueA = r.F32();
        record.valueB = r.U32();
    }
    auto track = store.GetSpan(10);
    // Presence is judged by the span's data pointer rather than its size.
    record.hasSequenceTrack = track.data() != nullptr;
    if (record.hasSequenceTrack) {
        record.sequenceTrack.assign(track.begin(), track.end());
    }
    auto output = store.GetSpan(11);
    record.hasOutputPath = store.Has(11);
    if (record.hasOutputPath) {
        record.outputPath = platform::TextField(output, 0, kPathSize);
    }
    for (int k = 0; k < kMaxProjectScenes; ++k) {
        auto path = store.GetSpan(100 + k);
        if (path.data() != nullptr) {
            record.scenePaths[static_cast<size_t>(k)] = platform::TextField(path, 0, kPathSize);
        }
    }
    return record;
}

std::optional<ProjectRecord> ProjectRecord::FromImage(std::span<const uint8_t> image) {
    KeyedChunkStore store;
    if (!store.Load(image)) {
        return std::nullopt;
    }
    return FromStore(store);
}

}  // namespace store
