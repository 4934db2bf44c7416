/*
 * Reads and writes DDS image files for 2D and cube textures in the formats listed in FormatOf.
 * ReadDds checks the magic and header, maps the pixel format to a Format, and validates size, cube
 * faces and mip count. It then makes sure the file holds every level of every face before copying
 * them into an Image, face by face with each face's levels from largest to smallest. WriteDds
 * emits the same header layout and surface order, so a written cube map has all six faces that
 * ReadDds requires.
 */
#include "gfx/image/Dds.h"

#include <cstring>

#include "platform/ByteIo.h"

namespace gfx {

namespace {

constexpr uint32_t kMagic = MakeFourCC('D', 'D', 'S', ' ');
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

// Header flags.
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000;
constexpr uint32_t kFlagLinearSize = 0x80000, kFlagDepth = 0x800000;
// Pixel format flags.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000;
// Caps.
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xfc00, kCaps2Volume = 0x200000;

struct PixelFormat {
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t masks[4] = {};  // R, G, B, A
};

// Needs an exact match of bit count and all four masks, so the formats checked in FormatOf cannot
// shadow each other.
bool Masks(const PixelFormat& pf, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return pf.bitCount == bits && pf.masks[0] == r && pf.masks[1] == g && pf.masks[2] == b &&
           pf.masks[3] == a;
}

// why is set only on the Unknown result.
Format FormatOf(const PixelFormat& pf, std::string* why) {
    if (pf.flags & kPfFourCC) {
        switch (pf.fourCC) {
            case MakeFourCC('D', 'X', 'T', '1'):
                return Format::Dxt1;
            case MakeFourCC('D', 'X', 'T', '3'):
                return Format::Dxt3;
            case MakeFourCC('D', 'X', 'T', '5'):
                return Format::Dxt5;
            case MakeFourCC('D', 'X', '1', '0'):
                *why = "DX10 headers are not supported";
                break;
            default:
                *why = "unsupported compressed format";
                break;
        }
        return Format::Unknown;
    }
    // Some writers omit ALPHAPIXELS while giving an alpha mask; the masks decide.
    if (pf.flags & kPfRgb) {
        if (Masks(pf, 32, 0xff0000, 0xff00, 0xff, 0xff000000))
            return Format::A8R8G8B8;
        if (Masks(pf, 32, 0xff0000, 0xff00, 0xff, 0))
            return Format::X8R8G8B8;
        if (Masks(pf, 24, 0xff0000, 0xff00, 0xff, 0))
            return Format::R8G8B8;
        if (Masks(pf, 16, 0xf800, 0x7e0, 0x1f, 0))
            return Format::R5G6B5;
        if (Masks(pf, 16, 0x7c00, 0x3e0, 0x1f, 0x8000))
            return Format::A1R5G5B5;
        if (Masks(pf, 16, 0x7c00, 0x3e0, 0x1f, 0))
            return Format::X1R5G5B5;
        if (Masks(pf, 16, 0xf00, 0xf0, 0xf, 0xf000))
            return Format::A4R4G4B4;
    } else if (pf.flags & kPfLuminance) {
        if (pf.bitCount == 8 && pf.masks[0] == 0xff && pf.masks[3] == 0)
            return Format::L8;
    } else if (pf.flags & kPfAlpha) {
        if (pf.bitCount == 8 && pf.masks[3] == 0xff)
            return Format::A8;
    }
    *why = "unsupported pixel format";
    return Format::Unknown;
}

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = "DDS: " + why;
    }
    return false;
}

}  // namespace

bool LooksLikeDds(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 && platform::GetU32(bytes.data()) == kMagic;
}

std::optional<Image> ReadDds(std::span<const uint8_t> bytes, std::string* error) {
    if (!LooksLikeDds(bytes)) {
        Fail(error, "not a DDS file");
        return std::nullopt;
    }
    // From here on the file is known to hold a full header, so the reads below and the later
    // bytes.size() − kDdsHeaderBytes cannot underrun.
    if (bytes.size() < kDdsHeaderBytes) {
        Fail(error, "header truncated");
        return std::nullopt;
    }
    platform::ByteReader in(bytes);
    in.Seek(4);
    // Field offsets: header size 4, flags 8, height 12, width 16, pitch 20, depth 24, mip count
    // 28.
    const uint32_t headerSize = in.U32();
    const uint32_t flags = in.U32();
    const uint32_t height = in.U32();
    const uint32_t width = in.U32();
    in.U32();  // pitch or linear size: writers disagree on it; sizes are computed instead
    const uint32_t depth = in.U32();
    const uint32_t mipCount = in.U32();
    in.Seek(80);  // the pixel format's own size field (76) is not checked: writers vary
    PixelFormat pf;
    // Pixel format flags 80, FourCC 84, bit count 88, masks 92 to 107, caps 108, caps2 112.
    pf.flags = in.U32();
    pf.fourCC = in.U32();
    pf.bitCount = in.U32();
    for (uint32_t& mask : pf.masks) {
        mask = in.U32();
    }
    in.U32();  // caps
    const uint32_t caps2 = in.U32();
    if (headerSize != kHeaderSize) {
        Fail(error, "bad header size");
        return std::nullopt;
    }
    // A depth above 1 counts only when the depth flag is set, because some writers leave other
    // values there.
    if ((caps2 & kCaps2Volume) || ((flags & kFlagDepth) && depth > 1)) {
        Fail(error, "volume textures are not supported");
        return std::nullopt;
    }
    std::string why;
    const Format format = FormatOf(pf, &why);
    if (format == Format::Unknown) {
        Fail(error, why);
        return std::nullopt;
    }
    if (!ImageSizeAllowed(width, height)) {
        Fail(error, "bad size " + std::to_string(width) + "x" + std::to_string(height));
        return std::nullopt;
    }
    uint32_t faces = 1;
    if (caps2 & kCaps2Cube) {
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
            Fail(error, "cube maps without all six faces are not supported");
            return std::nullopt;
        }
        if (width != height) {
            Fail(error, "cube map faces are not square");
            return std::nullopt;
        }
        faces = 6;
    }
    // A mip count of 0 means the top level only.
    const uint32_t levels = mipCount == 0 ? 1 : mipCount;
    if (levels > FullMipCount(width, height)) {
        Fail(error, "mip count " + std::to_string(mipCount) + " exceeds the chain of " +
                        std::to_string(width) + "x" + std::to_string(height));
        return std::nullopt;
    }

    // Summed in 64 bits so large sizes times six faces cannot wrap before comparing with the file
    // length.
    uint64_t needed = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        needed += SurfaceBytes(format, MipSize(width, level), MipSize(height, level));
    }
    needed *= faces;
    if (needed > bytes.size() - kDdsHeaderBytes) {
        Fail(error, "data truncated: " + std::to_string(bytes.size() - kDdsHeaderBytes) +
                        " bytes for " + std::to_string(needed));
        return std::nullopt;
    }

    auto image = Image::Create(format, width, height, levels, faces);
    if (!image) {
        Fail(error, "bad layout");
        return std::nullopt;
    }
    size_t offset = kDdsHeaderBytes;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            std::span<uint8_t> surface = image->Surface(face, level);
            // The size check above ensures offset plus every surface stays within bytes.
            std::memcpy(surface.data(), bytes.data() + offset, surface.size());
            offset += surface.size();
        }
    }
    return image;
}

// An empty image gives an empty vector, not a header alone.
std::vector<uint8_t> WriteDds(const Image& image) {
    std::vector<uint8_t> out;
    if (image.Empty()) {
        return out;
    }
    const Format format = image.GetFormat();
    platform::ByteWriter w(out);
    w.U32(kMagic);
    w.U32(kHeaderSize);
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
    flags |= IsCompressed(format) ? kFlagLinearSize : kFlagPitch;
    if (image.LevelCount() > 1) {
        flags |= kFlagMipCount;
    }
    w.U32(flags);
    w.U32(image.Height());
    w.U32(image.Width());
    // Uncompressed formats write the row pitch; compressed ones write the byte size of the top
    // surface, matching the flag chosen above.
    w.U32(
        static_cast<uint32_t>(IsCompressed(format) ? image.Surface(0, 0).size() : image.Pitch(0)));
    w.U32(0);  // depth
    w.U32(image.LevelCount());
    // These 44 zero bytes fill offsets 32 to 75, so the pixel format size lands at 76 and the
    // whole header ends at byte 128 after the trailing 12 zeros.
    w.Zeros(44);
    w.U32(kPixelFormatSize);
    uint32_t pfFlags = 0, fourCC = 0, bits = 0, masks[4] = {};
    auto set = [&](uint32_t f, uint32_t b, uint32_t r, uint32_t g, uint32_t bl, uint32_t a) {
        pfFlags = f;
        bits = b;
        masks[0] = r;
        masks[1] = g;
        masks[2] = bl;
        masks[3] = a;
    };
    switch (format) {
        case Format::Dxt1:
        case Format::Dxt3:
        case Format::Dxt5:
            pfFlags = kPfFourCC;
            // The Dxt enumerator's own value is written as the FourCC.
            fourCC = static_cast<uint32_t>(format);
            break;
        case Format::A8R8G8B8:
            set(kPfRgb | kPfAlphaPixels, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
            break;
        case Format::X8R8G8B8:
            set(kPfRgb, 32, 0xff0000, 0xff00, 0xff, 0);
            break;
        case Format::R8G8B8:
            set(kPfRgb, 24, 0xff0000, 0xff00, 0xff, 0);
            break;
        case Format::R5G6B5:
            set(kPfRgb, 16, 0xf800, 0x7e0, 0x1f, 0);
            break;
        case Format::X1R5G5B5:
            set(kPfRgb, 16, 0x7c00, 0x3e0, 0x1f, 0);
            break;
        case Format::A1R5G5B5:
            set(kPfRgb | kPfAlphaPixels, 16, 0x7c00, 0x3e0, 0x1f, 0x8000);
            break;
        case Format::A4R4G4B4:
            set(kPfRgb | kPfAlphaPixels, 16, 0xf00, 0xf0, 0xf, 0xf000);
            break;
        case Format::A8:
            set(kPfAlpha, 8, 0, 0, 0, 0xff);
            break;
        case Format::L8:
            set(kPfLuminance, 8, 0xff, 0, 0, 0);
            break;
        // Other formats get an all-zero pixel format, which ReadDds rejects.
        default:
            break;
    }
    w.U32(pfFlags);
    w.U32(fourCC);
    w.U32(bits);
    for (uint32_t mask : masks) {
        w.U32(mask);
    }
    uint32_t caps = kCapsTexture;
    if (image.LevelCount() > 1 || image.IsCube()) {
        caps |= kCapsComplex;
    }
    if (image.LevelCount() > 1) {
        caps |= kCapsMipMap;
    }
    w.U32(caps);
    // Cube images always claim all six faces, since ReadDds accepts no partial cube.
    w.U32(image.IsCube() ? kCaps2Cube | kCaps2AllFaces : 0);
    w.Zeros(12);  // caps3, caps4, reserved
    for (uint32_t face = 0; face < image.FaceCount(); ++face) {
        for (uint32_t level = 0; level < image.LevelCount(); ++level) {
            auto surface = image.Surface(face, level);
            w.Bytes(surface.data(), surface.size());
        }
    }
    return out;
}

}  // namespace gfx
