#include "gfx/xfile/MsZip.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ByteIo.h"

namespace gfx {

namespace {

constexpr size_t kHeaderSize = 16;  // the file header before the size field

std::string Describe(const char* format, size_t a, size_t b = 0, size_t c = 0) {
    char buffer[200];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c);
    return buffer;
}

// Owns a raw inflate stream.
class Inflater {
public:
    Inflater() { m_ok = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (m_ok) {
            inflateEnd(&m_stream);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Ok() const { return m_ok; }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

class Deflater {
public:
    Deflater() {
        m_ok = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                            Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (m_ok) {
            deflateEnd(&m_stream);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool Ok() const { return m_ok; }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

// Owns a libdeflate decompressor.
class FastInflater {
public:
    FastInflater() : m_decompressor(libdeflate_alloc_decompressor()) {}
    ~FastInflater() {
        if (m_decompressor != nullptr) {
            libdeflate_free_decompressor(m_decompressor);
        }
    }
    FastInflater(const FastInflater&) = delete;
    FastInflater& operator=(const FastInflater&) = delete;

    libdeflate_decompressor* Get() const { return m_decompressor; }

private:
    libdeflate_decompressor* m_decompressor;
};

// Stored-block header: BFINAL 0, BTYPE 00, padding, then LEN and its complement.
constexpr size_t kStoredHeaderSize = 5;

// Inflates one block whose dictionary is the last `dictionary` bytes of
// out before start, into out[start, start + plainSize). libdeflate has no
// preset dictionary, so the dictionary goes in front of the block as a stored
// (uncompressed) deflate block: the block's own stream starts on a byte
// boundary and follows it unchanged, and decompressing from start -
// dictionary rewrites the dictionary bytes with themselves. True only when
// the block gives exactly plainSize bytes; anything else is left to zlib,
// which names the fault. staging keeps a copy of the dictionary.
bool InflateBlockFast(libdeflate_decompressor* decompressor, std::span<const uint8_t> stream,
                      std::vector<uint8_t>& out, size_t start, size_t dictionary, size_t plainSize,
                      std::vector<uint8_t>& staging) {
    if (decompressor == nullptr) {
        return false;
    }
    const uint8_t* input = stream.data();
    size_t inputSize = stream.size();
    if (dictionary > 0) {
        staging.resize(kStoredHeaderSize + dictionary + stream.size());
        staging[0] = 0;
        staging[1] = static_cast<uint8_t>(dictionary);
        staging[2] = static_cast<uint8_t>(dictionary >> 8);
        staging[3] = static_cast<uint8_t>(~dictionary);
        staging[4] = static_cast<uint8_t>(~dictionary >> 8);
        std::memcpy(staging.data() + kStoredHeaderSize, out.data() + start - dictionary,
                    dictionary);
        if (!stream.empty()) {
            std::memcpy(staging.data() + kStoredHeaderSize + dictionary, stream.data(),
                        stream.size());
        }
        input = staging.data();
        inputSize = staging.size();
    }
    size_t produced = 0;
    libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor, input, inputSize, out.data() + start - dictionary, dictionary + plainSize,
        nullptr, &produced);
    return result == LIBDEFLATE_SUCCESS && produced == dictionary + plainSize;
}

// The same block through zlib with a preset dictionary, for the exact message
// of a block libdeflate refused. dictionaryBytes is a copy of the dictionary.
bool InflateBlockChecked(Inflater& inflater, std::span<const uint8_t> stream,
                         std::span<const uint8_t> dictionaryBytes, std::vector<uint8_t>& out,
                         size_t start, size_t plainSize, size_t block, size_t blockOffset,
                         std::string& error) {
    z_stream& z = inflater.Stream();
    if (!inflater.Ok()) {
        error = "cannot start the decompressor";
        return false;
    }
    if (inflateReset(&z) != Z_OK) {
        error = "cannot reset the decompressor";
        return false;
    }
    if (!dictionaryBytes.empty()) {
        if (inflateSetDictionary(&z, dictionaryBytes.data(),
                                 static_cast<uInt>(dictionaryBytes.size())) != Z_OK) {
            error = "cannot set the decompression dictionary";
            return false;
        }
    }
    // One spare output byte tells a stream that inflates too far from one
    // that stops exactly at the declared size.
    uint8_t spare = 0;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = plainSize > 0 ? out.data() + start : &spare;
    z.avail_out = static_cast<uInt>(plainSize);
    int result = inflate(&z, Z_FINISH);
    size_t produced = plainSize - z.avail_out;
    if (result != Z_STREAM_END) {
        if (result == Z_BUF_ERROR && z.avail_out == 0) {
            error = Describe("compressed block %zu at byte %zu does not end after its %zu bytes",
                             block, blockOffset, plainSize);
        } else if (result == Z_BUF_ERROR || result == Z_OK) {
            error = Describe("compressed block %zu at byte %zu is cut off after %zu bytes", block,
                             blockOffset, produced);
        } else {
            error = Describe("deflate error in compressed block %zu at byte %zu: ", block,
                             blockOffset) +
                    (z.msg ? z.msg : "invalid data");
        }
        return false;
    }
    if (produced != plainSize) {
        error = Describe("compressed block %zu at byte %zu gives %zu bytes", block, blockOffset,
                         produced) +
                Describe(" instead of %zu", plainSize);
        return false;
    }
    return true;
}

}  // namespace

bool MsZipDecompress(std::span<const uint8_t> body, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    platform::ByteReader reader(body);
    uint32_t total = reader.U32();
    if (!reader.Ok()) {
        error = "compressed file ends before its size field";
        return false;
    }
    {
        // Room for what the blocks claim, but never more than a generous
        // ratio of the input, whatever the claims say.
        size_t claimed = 0;
        auto u16 = [&](size_t at) { return static_cast<size_t>(body[at] | (body[at + 1] << 8)); };
        for (size_t at = 4; at + 4 <= body.size(); at += 4 + u16(at + 2)) {
            claimed += u16(at);
        }
        out.reserve(std::min(claimed, 16 * body.size() + kMsZipWindow));
    }
    FastInflater fast;
    std::unique_ptr<Inflater> checked;  // made for the first block libdeflate refuses
    std::vector<uint8_t> staging;
    size_t block = 0;
    while (reader.Remaining() > 0) {
        size_t blockOffset = kHeaderSize + reader.Offset();
        if (reader.Remaining() < 4) {
            error = Describe("compressed block %zu at byte %zu is cut off in its header", block,
                             blockOffset);
            return false;
        }
        uint16_t plainSize = reader.U16();
        uint16_t packedSize = reader.U16();
        if (packedSize < 2 || packedSize > reader.Remaining()) {
            error = Describe("compressed block %zu at byte %zu claims %zu bytes", block,
                             blockOffset, packedSize) +
                    Describe(" but %zu remain", reader.Remaining());
            return false;
        }
        auto packed = reader.Bytes(packedSize);
        if (packed[0] != 'C' || packed[1] != 'K') {
            error = Describe("compressed block %zu at byte %zu has no CK signature", block,
                             blockOffset);
            return false;
        }
        std::span<const uint8_t> stream = packed.subspan(2);
        size_t start = out.size();
        size_t dictionary = std::min(start, kMsZipWindow);
        out.resize(start + plainSize);
        if (!InflateBlockFast(fast.Get(), stream, out, start, dictionary, plainSize, staging)) {
            // The dictionary as it was: from the staging copy when libdeflate
            // had it, since a failed run leaves its output undefined.
            std::vector<uint8_t> dictionaryBytes;
            if (dictionary > 0) {
                if (fast.Get() != nullptr) {
                    dictionaryBytes.assign(
                        staging.begin() + kStoredHeaderSize,
                        staging.begin() + kStoredHeaderSize + static_cast<ptrdiff_t>(dictionary));
                } else {
                    dictionaryBytes.assign(out.begin() + static_cast<ptrdiff_t>(start - dictionary),
                                           out.begin() + static_cast<ptrdiff_t>(start));
                }
            }
            if (!checked) {
                checked = std::make_unique<Inflater>();
            }
            if (!InflateBlockChecked(*checked, stream, dictionaryBytes, out, start, plainSize,
                                     block, blockOffset, error)) {
                return false;
            }
        }
        ++block;
    }
    if (total >= kHeaderSize && out.size() < total - kHeaderSize) {
        error = Describe("compressed data ends after %zu of %zu bytes", out.size() + kHeaderSize,
                         total);
        return false;
    }
    return true;
}

std::vector<uint8_t> MsZipCompress(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    platform::ByteWriter writer(out);
    writer.U32(static_cast<uint32_t>(data.size() + kHeaderSize));
    Deflater deflater;
    if (!deflater.Ok()) {
        return {};
    }
    z_stream& stream = deflater.Stream();
    std::vector<uint8_t> packed(deflateBound(&stream, kMsZipWindow) + 64);
    for (size_t offset = 0; offset < data.size(); offset += kMsZipWindow) {
        size_t plainSize = std::min(kMsZipWindow, data.size() - offset);
        deflateReset(&stream);
        if (offset > 0) {
            size_t dictionary = std::min(offset, kMsZipWindow);
            deflateSetDictionary(&stream, data.data() + offset - dictionary,
                                 static_cast<uInt>(dictionary));
        }
        stream.next_in = const_cast<Bytef*>(data.data() + offset);
        stream.avail_in = static_cast<uInt>(plainSize);
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
            return {};
        }
        size_t packedSize = packed.size() - stream.avail_out;
        writer.U16(static_cast<uint16_t>(plainSize));
        writer.U16(static_cast<uint16_t>(packedSize + 2));
        writer.U8('C');
        writer.U8('K');
        writer.Bytes(packed.data(), packedSize);
    }
    return out;
}

}  // namespace gfx
