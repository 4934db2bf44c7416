#include "gfx/xfile/MsZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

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

}  // namespace

bool MsZipDecompress(std::span<const uint8_t> body, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    platform::ByteReader reader(body);
    uint32_t total = reader.U32();
    if (!reader.Ok()) {
        error = "compressed file ends before its size field";
        return false;
    }
    Inflater inflater;
    if (!inflater.Ok()) {
        error = "cannot start the decompressor";
        return false;
    }
    z_stream& stream = inflater.Stream();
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
        if (inflateReset(&stream) != Z_OK) {
            error = "cannot reset the decompressor";
            return false;
        }
        if (!out.empty()) {
            size_t dictionary = std::min(out.size(), kMsZipWindow);
            if (inflateSetDictionary(&stream, out.data() + out.size() - dictionary,
                                     static_cast<uInt>(dictionary)) != Z_OK) {
                error = "cannot set the decompression dictionary";
                return false;
            }
        }
        size_t start = out.size();
        out.resize(start + plainSize);
        // One spare output byte tells a stream that inflates too far from one
        // that stops exactly at the declared size.
        uint8_t spare = 0;
        stream.next_in = const_cast<Bytef*>(packed.data() + 2);
        stream.avail_in = static_cast<uInt>(packed.size() - 2);
        stream.next_out = plainSize > 0 ? out.data() + start : &spare;
        stream.avail_out = plainSize > 0 ? plainSize : 0;
        int result = inflate(&stream, Z_FINISH);
        size_t produced = plainSize - stream.avail_out;
        if (result != Z_STREAM_END) {
            if (result == Z_BUF_ERROR && stream.avail_out == 0) {
                error =
                    Describe("compressed block %zu at byte %zu does not end after its %zu bytes",
                             block, blockOffset, plainSize);
            } else if (result == Z_BUF_ERROR || result == Z_OK) {
                error = Describe("compressed block %zu at byte %zu is cut off after %zu bytes",
                                 block, blockOffset, produced);
            } else {
                error = Describe("deflate error in compressed block %zu at byte %zu: ", block,
                                 blockOffset) +
                        (stream.msg ? stream.msg : "invalid data");
            }
            return false;
        }
        if (produced != plainSize) {
            error = Describe("compressed block %zu at byte %zu gives %zu bytes", block, blockOffset,
                             produced) +
                    Describe(" instead of %zu", plainSize);
            return false;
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
