#pragma once
// The screensaver's setup form: a native form that speaks the setup exchange
// (saver::SetupHost) as the setup movie did. Every control stands for one
// exchange variable and carries its name as objectName ("tanks", "plrand",
// "sameset", "shift", "tshift", "loadall", "limfps", "lfps", "fps",
// "display", "setdisplay", "musicon", "musicoff", "selmusic",
// "browsemusic", "fifo", "fadeon", "exitmouse", "showboubles", "showwater",
// "fishs1" ... "fishs12", "help", "email", "www", "ok", "cancel"). Changing a
// control sets its variable (or sends the command the movie sent); OK sends
// "ok", Cancel and closing the window send "cancel".

#include <QDialog>
#include <array>
#include <memory>

#include "app/qt/SelectDeviceDialog.h"
#include "saver/SetupHost.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace app {

class SetupForm : public QDialog {
    Q_OBJECT

public:
    // services.close is the form's own; an empty openAddress opens through
    // the desktop's URL handler.
    SetupForm(saver::SetupContext context, saver::SetupServices services,
              QWidget* parent = nullptr);
    ~SetupForm() override;

    saver::SetupHost& Host() { return *m_host; }

    void reject() override;

private:
    void BuildControls();
    void Connect();
    // Shows the host's variables in the controls.
    void Refresh();
    void SetFlag(const char* name, bool on);
    void ShowTankTexts();

    std::unique_ptr<saver::SetupHost> m_host;
    bool m_hasHelp = false;
    bool m_refreshing = false;
    QListWidget* m_tanks = nullptr;
    QLabel* m_tankName = nullptr;
    QCheckBox* m_playRandom = nullptr;
    QCheckBox* m_sameSettings = nullptr;
    QCheckBox* m_autoSwitch = nullptr;
    QDoubleSpinBox* m_switchTime = nullptr;
    QCheckBox* m_loadAll = nullptr;
    QCheckBox* m_limitFps = nullptr;
    QSpinBox* m_fps = nullptr;
    QCheckBox* m_frameCounter = nullptr;
    QLabel* m_display = nullptr;
    QPushButton* m_setDisplay = nullptr;
    QRadioButton* m_musicOn = nullptr;
    QRadioButton* m_musicOff = nullptr;
    QRadioButton* m_musicChosen = nullptr;
    QPushButton* m_browseMusic = nullptr;
    QSpinBox* m_presetMinutes = nullptr;
    QCheckBox* m_presetCycling = nullptr;
    QCheckBox* m_exitMouse = nullptr;
    QCheckBox* m_bubbles = nullptr;
    QCheckBox* m_water = nullptr;
    std::array<QComboBox*, saver::AquariumSettings::kFishSlots> m_fish{};
    QPushButton* m_help = nullptr;
    QPushButton* m_email = nullptr;
    QPushButton* m_www = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The setup's display-mode choice (the "setdisplay" command): the device
// selection over the given adapters with every device in full-screen mode,
// the record's stored choice preselected (its adapter and mode index when
// marked valid, else the mode of its size and depth). The parent is
// disabled meanwhile. True, and the record holds the chosen mode, after OK.
bool ChooseSaverDisplayMode(const std::vector<AdapterInfo>& adapters,
                            saver::DisplayMusicRecord& record, QWidget* parent);
// The preselected choice of ChooseSaverDisplayMode.
DeviceChoice PreselectedDisplayChoice(const std::vector<AdapterInfo>& adapters,
                                      const saver::DisplayMusicRecord& record);

}  // namespace app
