#include "gfx/image/JpegDecode.h"

// jpeglib.h needs size_t and FILE declared first.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace gfx {

namespace {

// Far more scans than any encoder writes (a progressive file has about ten).
// Each scan is a pass over the whole image, so a file of thousands of tiny
// scans would otherwise take minutes to decode.
constexpr int kMaxScans = 1000;

// Rows handed to libjpeg per call.
constexpr int kRowBatch = 16;

struct ErrorManager {
    jpeg_error_mgr base;  // first: libjpeg reaches the rest through a cast
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
    int warnings;
};

// Everything one decode touches. It lives outside the frame that calls
// setjmp, so nothing in it is left indeterminate by a longjmp, and the code
// between setjmp and a libjpeg call keeps no object with a destructor alive.
struct JpegJob {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    std::span<const uint8_t> bytes;
    bool headerOnly = false;
    bool created = false;
    uint32_t width = 0;  // from the header
    uint32_t height = 0;
    std::optional<Image> image;
};

ErrorManager* ErrorsOf(j_common_ptr info) {
    return reinterpret_cast<ErrorManager*>(info->err);
}

[[noreturn]] void OnError(j_common_ptr info) {
    ErrorManager* errors = ErrorsOf(info);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) are kept, the first one's text with them; trace
// messages are dropped. Nothing is printed.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    ErrorManager* errors = ErrorsOf(info);
    if (errors->warnings == 0) {
        (*info->err->format_message)(info, errors->warning);
    }
    ++errors->warnings;
    ++info->err->num_warnings;
}

void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        ErrorManager* errors = ErrorsOf(info);
        std::snprintf(errors->message, sizeof(errors->message), "more than %d scans", kMaxScans);
        std::longjmp(errors->jump, 1);
    }
}

uint8_t Multiply(uint32_t a, uint32_t b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

// CMYK to BGRA. Adobe's files store the inks inverted (255 is no ink).
void CmykToBgra(const uint8_t* in, uint8_t* out, uint32_t width, bool inverted) {
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = Multiply(y, k);
        out[1] = Multiply(m, k);
        out[2] = Multiply(c, k);
        out[3] = 255;
    }
}

// The steps between setjmp and the end. A libjpeg error leaves through
// OnError's longjmp, past this frame, with job.errors.message set.
bool Steps(JpegJob& job) {
    jpeg_decompress_struct& info = job.info;
    jpeg_create_decompress(&info);  // clears everything but the error manager
    job.created = true;
    info.progress = &job.progress;
    jpeg_mem_src(&info, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&info, TRUE);
    job.width = info.image_width;
    job.height = info.image_height;
    if (job.headerOnly) {
        return true;
    }
    if (!ImageSizeAllowed(info.image_width, info.image_height)) {
        std::snprintf(job.errors.message, sizeof(job.errors.message), "bad size %ux%u",
                      info.image_width, info.image_height);
        return false;
    }
    Format format = Format::X8R8G8B8;
    bool cmyk = false;
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info.out_color_space = JCS_GRAYSCALE;
            format = Format::L8;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default:
            // BGRA rather than BGRX: libjpeg-turbo then writes 255 to the X byte.
            info.out_color_space = JCS_EXT_BGRA;
            break;
    }
    jpeg_start_decompress(&info);
    job.image = Image::Create(format, info.output_width, info.output_height);
    if (!job.image || info.output_width != info.image_width ||
        info.output_height != info.image_height) {
        std::snprintf(job.errors.message, sizeof(job.errors.message), "bad layout");
        return false;
    }
    uint8_t* pixels = job.image->Surface(0, 0).data();
    const size_t pitch = job.image->Pitch(0);
    const uint32_t width = info.output_width;
    JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                          JPOOL_IMAGE, width * 4, 1)
                              : nullptr;
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        JDIMENSION read = 0;
        if (cmyk) {
            read = jpeg_read_scanlines(&info, cmykRow, 1);
            if (read == 1) {
                CmykToBgra(cmykRow[0], pixels + pitch * first, width, info.saw_Adobe_marker);
            }
        } else {
            JSAMPROW rows[kRowBatch];
            const JDIMENSION count = std::min<JDIMENSION>(kRowBatch, info.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i) {
                rows[i] = pixels + pitch * (first + i);
            }
            read = jpeg_read_scanlines(&info, rows, count);
        }
        if (read == 0) {
            std::snprintf(job.errors.message, sizeof(job.errors.message), "no more rows");
            return false;
        }
    }
    // The rest of the file (anything after the last scan) is not read.
    return true;
}

bool Run(JpegJob& job) {
    if (setjmp(job.errors.jump) != 0) {
        return false;
    }
    return Steps(job);
}

// Runs the job and releases libjpeg's memory; false with the reason in
// *error. The job is on the heap: jmp_buf and the two message buffers are
// large for a stack frame.
bool Decode(JpegJob& job, std::string* error) {
    job.info.err = jpeg_std_error(&job.errors.base);
    job.errors.base.error_exit = OnError;
    job.errors.base.emit_message = OnMessage;
    job.errors.base.output_message = OnOutput;
    job.progress.progress_monitor = OnProgress;
    const bool ok = Run(job);
    if (job.created) {
        jpeg_destroy_decompress(&job.info);
    }
    if (!ok) {
        job.image.reset();
        if (error != nullptr) {
            *error = std::string("JPEG: ") + job.errors.message;
        }
    }
    return ok;
}

}  // namespace

std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* error,
                                std::string* warning) {
    auto job = std::make_unique<JpegJob>();
    job->bytes = bytes;
    if (!Decode(*job, error)) {
        return std::nullopt;
    }
    if (warning != nullptr && job->errors.warnings > 0) {
        *warning = std::string("JPEG: ") + job->errors.warning;
    }
    return std::move(job->image);
}

bool ReadJpegSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height,
                  std::string* error) {
    auto job = std::make_unique<JpegJob>();
    job->bytes = bytes;
    job->headerOnly = true;
    if (!Decode(*job, error)) {
        return false;
    }
    *width = job->width;
    *height = job->height;
    return true;
}

}  // namespace gfx
