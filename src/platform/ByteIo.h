#pragma once
// Little-endian field access for stored records. Every read is checked against
// the bytes present; a failed read leaves the reader marked bad and yields 0,
// so a parser can read a whole record and test Ok() once.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool Ok() const { return m_ok; }
    size_t Offset() const { return m_offset; }
    size_t Size() const { return m_size; }
    size_t Remaining() const { return m_offset <= m_size ? m_size - m_offset : 0; }
    void Seek(size_t offset) {
        if (offset > m_size) {
            m_ok = false;
            return;
        }
        m_offset = offset;
    }

    // True when count bytes are present from the current offset.
    bool Has(uint64_t count) const { return m_ok && count <= Remaining(); }

    uint8_t U8() {
        uint8_t v = 0;
        Read(&v, 1);
        return v;
    }
    uint16_t U16() {
        uint8_t b[2] = {};
        Read(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint32_t U32() {
        uint8_t b[4] = {};
        Read(b, 4);
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Copies count bytes out; on a short input copies nothing and marks the reader bad.
    bool Read(void* out, size_t count) {
        if (!Has(count)) {
            m_ok = false;
            return false;
        }
        if (count > 0) {
            std::memcpy(out, m_data + m_offset, count);
        }
        m_offset += count;
        return true;
    }
    // A view of count bytes at the current offset (empty and bad when short).
    std::span<const uint8_t> Bytes(size_t count) {
        if (!Has(count)) {
            m_ok = false;
            return {};
        }
        std::span<const uint8_t> view(m_data + m_offset, count);
        m_offset += count;
        return view;
    }
    // A fixed-width zero-terminated character field; the text stops at the first zero.
    std::string FixedString(size_t width) {
        auto field = Bytes(width);
        size_t length = 0;
        while (length < field.size() && field[length] != 0) {
            ++length;
        }
        return std::string(reinterpret_cast<const char*>(field.data()), length);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_ok = true;
};

// Appends little-endian fields to a byte vector, or patches them at an offset.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void U8(uint8_t v) { m_out.push_back(v); }
    void U16(uint16_t v) {
        m_out.push_back(static_cast<uint8_t>(v));
        m_out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Bytes(const void* data, size_t count) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + count);
    }
    void Zeros(size_t count) { m_out.insert(m_out.end(), count, 0); }
    // Writes text into a fixed-width field, truncated so a terminating zero always fits.
    void FixedString(std::string_view text, size_t width) {
        size_t length = text.size() < width ? text.size() : (width > 0 ? width - 1 : 0);
        Bytes(text.data(), length);
        Zeros(width - length);
    }

private:
    std::vector<uint8_t>& m_out;
};

// The zero-terminated text at offset inside blob, read no further than width
// bytes nor past the blob's end ("" when offset lies outside it).
inline std::string TextField(std::span<const uint8_t> blob, size_t offset = 0,
                             size_t width = SIZE_MAX) {
    if (offset >= blob.size()) {
        return {};
    }
    size_t available = blob.size() - offset;
    ByteReader reader(blob.data() + offset, width < available ? width : available);
    return reader.FixedString(reader.Size());
}

inline void PutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
inline void PutF32(uint8_t* at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(at, bits);
}
inline uint32_t GetU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
inline float GetF32(const uint8_t* at) {
    uint32_t bits = GetU32(at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
inline int32_t GetI32(const uint8_t* at) {
    return static_cast<int32_t>(GetU32(at));
}
inline void PutI32(uint8_t* at, int32_t v) {
    PutU32(at, static_cast<uint32_t>(v));
}
inline double GetF64(const uint8_t* at) {
    const uint64_t bits = GetU32(at) | (static_cast<uint64_t>(GetU32(at + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
inline void PutF64(uint8_t* at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU32(at, static_cast<uint32_t>(bits));
    PutU32(at + 4, static_cast<uint32_t>(bits >> 32));
}

}  // namespace platform
