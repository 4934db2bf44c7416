#pragma once
// The MSZIP compression of compressed .x files ("tzip" and "bzip"). After the
// 16-byte file header comes:
//   u32  size of the whole decompressed file, the 16-byte header included
//   then blocks until the end of the file, each:
//   u16  uncompressed size of the block
//   u16  compressed size of the block, counting the signature
//   "CK" and a raw deflate stream
// Each block is inflated with the last 32 KiB of the output so far as its
// dictionary, so a block may refer back into the blocks before it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gfx {

inline constexpr size_t kMsZipWindow = 32768;

// Decompresses body (the bytes after the file header) into out. On failure
// returns false with a message that names the block and its byte offset in
// the file.
bool MsZipDecompress(std::span<const uint8_t> body, std::vector<uint8_t>& out, std::string& error);

// The inverse: the size field and the blocks for data (the uncompressed bytes
// after the header), in blocks of at most 32 KiB.
std::vector<uint8_t> MsZipCompress(std::span<const uint8_t> data);

}  // namespace gfx
