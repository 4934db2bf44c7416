#pragma once
// Dialog 144 "Select Device": adapter (1002), device (1000) and resolution
// (1003) lists, "Use desktop &window" (1016) and the hidden "&Fullscreen
// mode:" (1018) and multisample list (1005). Controls are named c<id>.

#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <optional>

#include "app/RenderApp.h"

namespace app {

struct DeviceChoice {
    size_t adapter = 0;
    size_t device = 0;
    size_t mode = 0;
    bool windowed = true;
    bool operator==(const DeviceChoice&) const = default;
};

class SelectDeviceDialog : public QDialog {
    Q_OBJECT

public:
    SelectDeviceDialog(const std::vector<AdapterInfo>& adapters, const DeviceChoice& current,
                       QWidget* parent = nullptr);

    DeviceChoice Choice() const;

private:
    void FillDevices();
    void FillModes();
    void UpdateEnabled();

    const std::vector<AdapterInfo>& m_adapters;
    QComboBox* m_adapterList;
    QComboBox* m_deviceList;
    QComboBox* m_modeList;
    QComboBox* m_multisampleList;
    QRadioButton* m_windowed;
    QRadioButton* m_fullscreen;
};

// "%ld x %ld x %ld": 32 for R8G8B8, A8R8G8B8, X8R8G8B8, else 16.
QString ModeLabel(const DisplayMode& mode);

// Shows the dialog for the shell's devices; OK with a change makes the choice
// current and rebuilds the device. Returns false when nothing changed.
bool ChooseDevice(RenderApp& shell, QWidget* parent);

}  // namespace app

namespace app {

// The shell's menu commands: 40002 select device, 40003 toggle full screen,
// 40004 toggle frame-moving, 40005 single step, 40006 stop the music.
enum ShellCommand : int {
    kCommandSelectDevice = 40002,
    kCommandToggleFullscreen = 40003,
    kCommandToggleFrameMoving = 40004,
    kCommandSingleStep = 40005,
    kCommandStopMusic = 40006,
};
// Returns true when the command was one of the shell's.
bool RunShellCommand(RenderApp& shell, int command, QWidget* parent);

}  // namespace app
