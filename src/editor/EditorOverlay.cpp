/*
 * Builds the editor's status line from the frame rate and free memory, draws it with a shadow, and
 * caches the free-memory lookup. TextureMemory::FreeBytes asks the GL driver through the NVX or
 * ATI memory extension, falls back to the system's available memory, and keeps the answer for a
 * second so a caller each frame does not query each frame.
 */
#include "editor/EditorOverlay.h"

#include <epoxy/gl.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "gfx/font/TextureFont.h"

namespace editor {

namespace {

// GL_NVX_gpu_memory_info and GL_ATI_meminfo, in kilobytes.
constexpr GLenum kNvxAvailableMemory = 0x9049;
constexpr GLenum kAtiTextureFreeMemory = 0x87FC;
constexpr double kLookUpSeconds = 1.0;

// Reads the "MemAvailable:" line, given in kilobytes; 13 characters skips its label, and ">>"
// stops before " kB". "MemAvailable: 2048 kB" gives 2097152 bytes. A missing file or line gives 0.
double SystemAvailableBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) == 0) {
            std::istringstream fields(line.substr(13));
            double kilobytes = 0.0;
            fields >> kilobytes;
            return kilobytes * 1024.0;
        }
    }
    return 0.0;
}

// "%.1f" and "%.2f" with a point whatever the locale the program runs in.
std::string Fixed(double value, int decimals) {
    // 400 characters hold the longest fixed form of any double with two decimals.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

}  // namespace

// For 50 frames a second and 123456789 bytes: "FPS: 65.0     Mem Free: 123.46 Mb".
std::string OverlayLine(float framesPerSecond, double freeTextureBytes) {
    return "FPS: " + Fixed(static_cast<double>(framesPerSecond * kShownRateFactor), 1) +
           "     Mem Free: " + Fixed(freeTextureBytes / 1.0e6, 2) + " Mb";
}

void DrawEditorOverlay(gfx::TextureFont& font, float framesPerSecond, double freeTextureBytes,
                       bool recording) {
    const std::string line = OverlayLine(framesPerSecond, freeTextureBytes);
    // The coloured text is drawn last so that it lies on top of both shadow passes.
    font.DrawText(10, 30, kOverlayShadow, line);
    font.DrawText(11, 31, kOverlayShadow, line);
    font.DrawText(11, 31, kOverlayColour, line);
    if (recording) {
        font.DrawText(4, 4, kRecordingColour, "REC");
    }
}

double TextureMemory::FreeBytes(double nowSeconds) {
    // The starting m_lookedUp of -1e9 makes the first call query. A lookup at 5.0 serves calls up
    // to 5.999 from m_bytes; a call at 6.0 queries again.
    if (nowSeconds - m_lookedUp < kLookUpSeconds) {
        return m_bytes;
    }
    m_lookedUp = nowSeconds;
    // The ATI query writes four values, so four are reserved; only the first, the free kilobytes,
    // is used.
    GLint kilobytes[4] = {0, 0, 0, 0};
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        glGetIntegerv(kNvxAvailableMemory, kilobytes);
        m_bytes = kilobytes[0] * 1024.0;
    } else if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
        glGetIntegerv(kAtiTextureFreeMemory, kilobytes);
        m_bytes = kilobytes[0] * 1024.0;
    } else {
        m_bytes = SystemAvailableBytes();
    }
    return m_bytes;
}

}  // namespace editor
