/*
 * Builds the device dialog from a list of adapters, each with its devices and their display modes,
 * and cascades the lists. Picking an adapter refills the devices and modes, and picking a device
 * refills the modes. The windowed setting decides whether the mode list is enabled, and Choice()
 * reads the selection back. ChooseDevice and RunShellCommand drive the dialog and the other menu
 * commands against a RenderApp, pausing the shell around work that changes the device.
 */
#include "app/qt/SelectDeviceDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

// For example, 1024 x 768 in a 32-bit format gives "1024 x 768 x 32".
QString ModeLabel(const DisplayMode& mode) {
    return QString::asprintf("%ld x %ld x %ld", static_cast<long>(mode.width),
                             static_cast<long>(mode.height),
                             Is32BitFormat(mode.format) ? 32L : 16L);
}

SelectDeviceDialog::SelectDeviceDialog(const std::vector<AdapterInfo>& adapters,
                                       const DeviceChoice& current, QWidget* parent)
    : QDialog(parent), m_adapters(adapters) {
    setWindowTitle("Select Device");
    setObjectName("d144");
    m_adapterList = new QComboBox(this);
    m_adapterList->setObjectName("c1002");
    m_deviceList = new QComboBox(this);
    m_deviceList->setObjectName("c1000");
    m_modeList = new QComboBox(this);
    m_modeList->setObjectName("c1003");
    m_multisampleList = new QComboBox(this);
    m_multisampleList->setObjectName("c1005");
    m_windowed = new QRadioButton("Use desktop &window", this);
    m_windowed->setObjectName("c1016");
    m_fullscreen = new QRadioButton("&Fullscreen mode:", this);
    m_fullscreen->setObjectName("c1018");

    auto* form = new QFormLayout();
    form->addRow("Display &Adapter:", m_adapterList);
    form->addRow("Render &Device:", m_deviceList);
    form->addRow(m_windowed);
    form->addRow(m_fullscreen);
    form->addRow("&Resolution:", m_modeList);
    auto* multisampleLabel = new QLabel("&Multisample:", this);
    form->addRow(multisampleLabel, m_multisampleList);
    // The template hides the two radio buttons, the multisample list and its
    // label: the visible choices are adapter, device and resolution.
    m_windowed->hide();
    m_fullscreen->hide();
    m_multisampleList->hide();
    multisampleLabel->hide();
    m_multisampleList->addItem("none");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    for (const AdapterInfo& adapter : m_adapters) {
        m_adapterList->addItem(QString::fromStdString(adapter.description));
    }
    // FillDevices and FillModes select the device's own current entries, which the following lines
    // then replace with the caller's choice. The change signals are connected only afterwards, so
    // none of this triggers a refill.
    m_adapterList->setCurrentIndex(static_cast<int>(current.adapter));
    FillDevices();
    m_deviceList->setCurrentIndex(static_cast<int>(current.device));
    FillModes();
    m_modeList->setCurrentIndex(static_cast<int>(current.mode));
    m_windowed->setChecked(current.windowed);
    m_fullscreen->setChecked(!current.windowed);
    UpdateEnabled();

    // Another adapter or device resets the mode and windowed choice to that
    // device's current ones.
    connect(m_adapterList, &QComboBox::currentIndexChanged, this, [this] {
        FillDevices();
        FillModes();
    });
    connect(m_deviceList, &QComboBox::currentIndexChanged, this, [this] { FillModes(); });
    connect(m_windowed, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
}

void SelectDeviceDialog::FillDevices() {
    // Blocking the device list's signals stops clear and refill from calling FillModes halfway
    // through; the adapter handler calls FillModes itself afterwards.
    QSignalBlocker block(m_deviceList);
    m_deviceList->clear();
    int adapter = m_adapterList->currentIndex();
    // An empty adapter list gives index -1 and leaves the device list empty.
    if (adapter < 0) {
        return;
    }
    const AdapterInfo& info = m_adapters[static_cast<size_t>(adapter)];
    for (const DeviceInfo& device : info.devices) {
        m_deviceList->addItem(QString::fromStdString(device.description));
    }
    m_deviceList->setCurrentIndex(static_cast<int>(info.currentDevice));
}

void SelectDeviceDialog::FillModes() {
    m_modeList->clear();
    int adapter = m_adapterList->currentIndex();
    int device = m_deviceList->currentIndex();
    // With no adapter or no device selected, the mode list stays empty.
    if (adapter < 0 || device < 0) {
        return;
    }
    const DeviceInfo& info =
        m_adapters[static_cast<size_t>(adapter)].devices[static_cast<size_t>(device)];
    for (const DisplayMode& mode : info.modes) {
        m_modeList->addItem(ModeLabel(mode));
    }
    m_modeList->setCurrentIndex(static_cast<int>(info.currentMode));
    m_windowed->setChecked(info.windowed);
    m_fullscreen->setChecked(!info.windowed);
    UpdateEnabled();
}

void SelectDeviceDialog::UpdateEnabled() {
    // The radios are hidden, so this follows whatever windowed state the caller or the device
    // supplied.
    m_modeList->setEnabled(!m_windowed->isChecked());
}

DeviceChoice SelectDeviceDialog::Choice() const {
    DeviceChoice choice;
    // An empty list reports -1, which is read as 0.
    choice.adapter = static_cast<size_t>(std::max(0, m_adapterList->currentIndex()));
    choice.device = static_cast<size_t>(std::max(0, m_deviceList->currentIndex()));
    choice.mode = static_cast<size_t>(std::max(0, m_modeList->currentIndex()));
    choice.windowed = m_windowed->isChecked();
    return choice;
}

bool ChooseDevice(RenderApp& shell, QWidget* parent) {
    if (shell.Adapters().empty()) {
        return false;
    }
    // The dialog always runs with the shell windowed. A full-screen shell is switched first, and a
    // failed switch is reported as an exit error.
    if (!shell.Windowed() && !gfx::Succeeded(shell.ToggleWindowed())) {
        shell.ReportError(static_cast<gfx::HResult>(kResetFailed), ErrorKind::Exit);
        return false;
    }
    const AdapterInfo& adapter = shell.Adapters()[shell.CurrentAdapter()];
    const DeviceInfo& device = adapter.devices[adapter.currentDevice];
    DeviceChoice current{shell.CurrentAdapter(), adapter.currentDevice, device.currentMode,
                         shell.Windowed()};
    // Rendering stays paused while the dialog is open and resumes whether or not the dialog was
    // accepted.
    shell.Pause(true);
    SelectDeviceDialog dialog(shell.Adapters(), current, parent);
    bool accepted = dialog.exec() == QDialog::Accepted;
    DeviceChoice choice = dialog.Choice();
    shell.Pause(false);
    // OK with no change behaves as Cancel.
    if (!accepted || choice == current) {
        return false;
    }
    return gfx::Succeeded(
        shell.SelectDevice(choice.adapter, choice.device, choice.mode, choice.windowed));
}

}  // namespace app

namespace app {

// ChooseDevice's result is dropped, so a cancelled or failed choice still counts as handled.
bool RunShellCommand(RenderApp& shell, int command, QWidget* parent) {
    switch (command) {
        case kCommandSelectDevice:
            ChooseDevice(shell, parent);
            return true;
        case kCommandToggleFullscreen:
            // The toggle runs while paused, and a failed switch is reported as an exit error
            // before rendering resumes.
            shell.Pause(true);
            if (!gfx::Succeeded(shell.ToggleWindowed())) {
                shell.ReportError(static_cast<gfx::HResult>(kResetFailed), ErrorKind::Exit);
            }
            shell.Pause(false);
            return true;
        case kCommandToggleFrameMoving:
            shell.SetFrameMoving(!shell.FrameMoving());
            return true;
        case kCommandSingleStep:
            shell.SingleStep();
            return true;
        case kCommandStopMusic:
            shell.StopMusic();
            return true;
        default:
            return false;
    }
}

}  // namespace app
