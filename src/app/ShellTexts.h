#pragma once
// The render shell's texts: error codes with their messages and the device
// and frame statistics lines.

#include <cstdint>
#include <string>

namespace app {

// Failure codes of the render shell (high word 0x8200).
enum ShellError : uint32_t {
    kNoDirect3D = 0x82000001,
    kNoCompatibleDevices = 0x82000003,
    kNoWindowableDevices = 0x82000004,
    kNoHardwareDevice = 0x82000005,
    kHalNotCompatible = 0x82000006,
    kNoWindowedHal = 0x82000007,
    kNoDesktopHal = 0x82000008,
    kNoHalThisMode = 0x82000009,
    kNonZeroRefCount = 0x8200000a,
    kMediaNotFound = 0x8200000b,
    kResetFailed = 0x8200000c,
    kNullRefDevice = 0x8200000d,
};
inline constexpr uint32_t kOutOfMemory = 0x8007000e;
inline constexpr uint32_t kOutOfVideoMemory = 0x8876017c;

enum class ErrorKind {
    Show,       // the text alone
    Exit,       // the program ends after the message
    Switching,  // falling back to the software device
};

// The message for a code, with the note that the kind appends.
std::string ErrorText(uint32_t code, ErrorKind kind);

// Depth-stencil formats by their Direct3D numbers.
enum DepthFormat : int {
    kD16 = 80,
    kD15S1 = 73,
    kD24S8 = 75,
    kD24X8 = 77,
    kD24X4S4 = 79,
    kD32 = 71,
};

struct FrameStatsInput {
    float framesPerSecond = 0.0f;
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    // The adapter's display mode is X8R8G8B8 (32 bits shown, else 16).
    bool displayIs32Bit = true;
    bool useDepthBuffer = true;
    int depthFormat = kD24S8;
    int multisampleType = 0;  // 0 or 1 for none, 2..16 for that many samples
};

// "%.02f fps (%dx%dx%d)" followed by the depth and multisample notes.
std::string FrameStatsText(const FrameStatsInput& input);

enum class VertexProcessing { PureHardware, Hardware, Mixed, Software };

// "HAL (hw vp): <adapter>", "REF (simulated hw vp)", ...
std::string DeviceStatsText(bool hardware, VertexProcessing processing,
                            const std::string& adapterDescription);

}  // namespace app
