/*
 * Turns the render shell's failure codes into message text, and formats the frame and device
 * statistics lines that the shell shows. ErrorText picks a base message by code and then appends a
 * note chosen by the error kind. FrameStatsText and DeviceStatsText each build one line from plain
 * values.
 */
#include "app/ShellTexts.h"

#include <cstdio>

namespace app {

std::string ErrorText(uint32_t code, ErrorKind kind) {
    std::string text;
    // Any code without its own case, including every unlisted shell code, gets the generic
    // message.
    switch (code) {
        case kNoDirect3D:
            text =
                "Could not initialize Direct3D. You may\nwant to check that the latest "
                "version of\nDirectX is correctly installed on your\nsystem.\n";
            break;
        case kNoCompatibleDevices:
            text = "Could not find any compatible Direct3D\ndevices.";
            break;
        case kNoWindowableDevices:
            text =
                "This sample cannot run in a desktop\nwindow with the current display "
                "settings.\nPlease change your desktop settings to a\n16- or 32-bit display "
                "mode and re-run this\nsample.";
            break;
        case kNoHardwareDevice:
            text = "No hardware-accelerated Direct3D devices\nwere found.";
            break;
        case kHalNotCompatible:
            text =
                "This sample requires functionality that is\nnot available on your "
                "Direct3D hardware\naccelerator.";
            break;
        case kNoWindowedHal:
            text = "Your Direct3D hardware accelerator cannot\nrender into a window.\n";
            break;
        case kNoDesktopHal:
            text =
                "Your Direct3D hardware accelerator cannot\nrender into a window with the "
                "current\ndesktop display settings.\n";
            break;
        case kNoHalThisMode:
            text =
                "This sample requires functionality that is\nnot available on your "
                "Direct3D hardware\naccelerator with the current desktop display\n"
                "settings.\n";
            break;
        case kNonZeroRefCount:
            text =
                "A D3D object has a non-zero reference\ncount (meaning things were not "
                "properly\ncleaned up).";
            break;
        case kMediaNotFound:
            text = "Could not load required media.";
            break;
        case kResetFailed:
            text = "Could not reset the Direct3D device.";
            break;
        case kNullRefDevice:
            text = "Warning: Nothing will be rendered.\n";
            break;
        // The two memory codes are not ShellError members but are matched in the same switch.
        case kOutOfMemory:
            text = "Not enough memory.";
            break;
        case kOutOfVideoMemory:
            text = "Not enough video memory.";
            break;
        default:
            text = "Generic application error. Enable\ndebug output for detailed information.";
            break;
    }
    // Show adds nothing, while Exit and Switching append a paragraph after a blank line;
    // ErrorText(kMediaNotFound, ErrorKind::Exit) gives "Could not load required media.\n\nThis
    // program will now exit."
    switch (kind) {
        case ErrorKind::Show:
            break;
        case ErrorKind::Exit:
            text += "\n\nThis program will now exit.";
            break;
        case ErrorKind::Switching:
            text +=
                "\n\nSwitching to the reference rasterizer,\na software device that "
                "implements the entire\nDirect3D feature set, but runs very slowly.";
            break;
    }
    return text;
}

std::string FrameStatsText(const FrameStatsInput& input) {
    // snprintf truncates anything beyond 89 characters. For 59.5 fps at 800x600 with a 32-bit
    // display, the line starts "59.50 fps (800x600x32)".
    char buffer[90];
    std::snprintf(buffer, sizeof buffer, "%.02f fps (%dx%dx%d)", input.framesPerSecond,
                  input.backBufferWidth, input.backBufferHeight, input.displayIs32Bit ? 32 : 16);
    std::string text = buffer;
    // A depth note is added only when a depth buffer is in use and the format is one of the six
    // listed; any other format adds nothing.
    if (input.useDepthBuffer) {
        switch (input.depthFormat) {
            case kD32:
                text += " (D32)";
                break;
            case kD15S1:
                text += " (D15S1)";
                break;
            case kD24S8:
                text += " (D24S8)";
                break;
            case kD24X8:
                text += " (D24X8)";
                break;
            case kD24X4S4:
                text += " (D24X4S4)";
                break;
            case kD16:
                text += " (D16)";
                break;
            default:
                break;
        }
    }
    // Types 0 and 1, and any value above 16, add no note; a type of 4 gives " (4x Multisample)".
    if (input.multisampleType >= 2 && input.multisampleType <= 16) {
        text += " (" + std::to_string(input.multisampleType) + "x Multisample)";
    }
    return text;
}

std::string DeviceStatsText(bool hardware, VertexProcessing processing,
                            const std::string& adapterDescription) {
    // A non-hardware device marks its hardware-style processing as "simulated"; software
    // processing reads the same either way.
    std::string text = hardware ? "HAL" : "REF";
    switch (processing) {
        case VertexProcessing::PureHardware:
            text += hardware ? " (pure hw vp)" : " (simulated pure hw vp)";
            break;
        case VertexProcessing::Hardware:
            text += hardware ? " (hw vp)" : " (simulated hw vp)";
            break;
        case VertexProcessing::Mixed:
            text += hardware ? " (mixed vp)" : " (simulated mixed vp)";
            break;
        case VertexProcessing::Software:
            text += " (sw vp)";
            break;
    }
    // The adapter description is appended only for hardware devices, so a reference device with
    // hardware processing reads "REF (simulated hw vp)".
    if (hardware) {
        text += ": " + adapterDescription;
    }
    return text;
}

}  // namespace app
