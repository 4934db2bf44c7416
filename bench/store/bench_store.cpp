// Compressed store round trip of a store shaped like a large scene, against
// plain zlib compress/uncompress of the same plain image.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>

#include "store/KeyedChunkStore.h"

namespace {

// About 600 blobs of 100 B to 20 KB in nested stores, with the mix of repeated
// structure and noise that scene records have.
store::KeyedChunkStore MakeSceneLikeStore() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(100, 20000);
    store::KeyedChunkStore scene;
    int key = 0;
    for (int object = 0; object < 60; ++object) {
        store::KeyedChunkStore record;
        for (int blob = 0; blob < 10; ++blob) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size(random)));
            for (size_t i = 0; i < bytes.size(); ++i) {
                // Floats and small integers: mostly regular, partly noisy.
                bytes[i] = (i % 4 == 3) ? static_cast<uint8_t>(random() & 0x3f)
                                        : static_cast<uint8_t>((i * 7 + blob) & 0xff);
            }
            record.Set(blob, bytes);
        }
        scene.Set(key++, record.SerializeToVector());
    }
    return scene;
}

void BM_StoreCompressedRoundTrip(benchmark::State& state) {
    store::KeyedChunkStore scene = MakeSceneLikeStore();
    size_t plain = scene.SerializeToVector().size();
    for (auto _ : state) {
        auto block = scene.SerializeCompressed();
        store::KeyedChunkStore loaded;
        loaded.LoadCompressed(block);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain));
    state.counters["plain_bytes"] = static_cast<double>(plain);
}
BENCHMARK(BM_StoreCompressedRoundTrip)->Unit(benchmark::kMillisecond);

void BM_PlainZlibRoundTrip(benchmark::State& state) {
    store::KeyedChunkStore scene = MakeSceneLikeStore();
    std::vector<uint8_t> plain = scene.SerializeToVector();
    std::vector<uint8_t> packed(compressBound(plain.size()));
    std::vector<uint8_t> unpacked(plain.size());
    for (auto _ : state) {
        uLongf packedLength = packed.size();
        compress(packed.data(), &packedLength, plain.data(), plain.size());
        uLongf unpackedLength = unpacked.size();
        uncompress(unpacked.data(), &unpackedLength, packed.data(), packedLength);
        benchmark::DoNotOptimize(unpacked.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_PlainZlibRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
