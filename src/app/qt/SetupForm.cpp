/*
 * Shows the screensaver's setup as a dialog over a saver::SetupHost, which keeps the settings as
 * named string variables and carries out named commands. Widgets send user changes to the host
 * through SetVariable and Command. Whenever the host reports changed variables, Refresh reads
 * every variable back into the widgets with m_refreshing set, so those changes are not sent back.
 * OK, Cancel and Escape become host commands, and the host ends the dialog through the close
 * service installed here. PreselectedDisplayChoice and ChooseSaverDisplayMode pick a full-screen
 * mode with SelectDeviceDialog and store it in a DisplayMusicRecord.
 */
#include "app/qt/SetupForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <string>

#include "saver/DisplayChoice.h"
#include "saver/FishNames.h"
#include "saver/SaverOptions.h"

namespace app {
namespace {

// Icon size of the tank list; each thumbnail is scaled to fit inside it.
constexpr QSize kThumbnailSize(128, 96);

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The default for services.openAddress. fromUserInput with AssumeLocalFile turns a bare path into
// a file URL and leaves full URLs as they are.
void OpenThroughDesktop(const std::string& address) {
    QDesktopServices::openUrl(QUrl::fromUserInput(Q(address), QString(), QUrl::AssumeLocalFile));
}

// A missing or unreadable image yields a null pixmap and is replaced by the tile. Because the
// aspect ratio is kept, a 256 x 256 picture scales to 96 x 96.
QIcon Thumbnail(const std::string& path) {
    QPixmap picture(Q(path));
    if (picture.isNull()) {
        // No thumbnail: a plain water-blue tile.
        picture = QPixmap(kThumbnailSize);
        picture.fill(QColor(40, 90, 140));
    }
    return QIcon(picture.scaled(kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool IsMailAddress(const std::string& address) {
    return address.find('@') != std::string::npos && address.find("://") == std::string::npos;
}

// Sets the object name and returns the same pointer, so creating and naming a widget fit in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

SetupForm::SetupForm(saver::SetupContext context, saver::SetupServices services, QWidget* parent)
    : QDialog(parent), m_hasHelp(!context.helpFile.empty()) {
    setWindowTitle("Nerulia 2");
    setObjectName("setup");
    if (!services.openAddress) {
        services.openAddress = OpenThroughDesktop;
    }
    // Both callbacks are always replaced, so the host closes the dialog through done() and can
    // only resize it to positive sizes.
    services.close = [this](bool accepted) { done(accepted ? Accepted : Rejected); };
    services.setRect = [this](int width, int height) {
        if (width > 0 && height > 0) {
            resize(width, height);
        }
    };
    // The host must exist before BuildControls, which lists its tanks. The callback must be set
    // before "initvars" so that the first variables reach the widgets through Refresh.
    m_host = std::make_unique<saver::SetupHost>(std::move(context), std::move(services));
    BuildControls();
    Connect();
    m_host->onVariablesChanged = [this] { Refresh(); };
    m_host->Command("initvars", std::to_string(saver::SetupHost::kProtocol));
}

SetupForm::~SetupForm() {
    // Clearing the callback keeps the host, which is destroyed after this body, from calling
    // Refresh on a form that is already being torn down.
    m_host->onVariablesChanged = nullptr;
}

void SetupForm::BuildControls() {
    m_tanks = Named(new QListWidget(this), "tanks");
    m_tanks->setViewMode(QListView::IconMode);
    m_tanks->setIconSize(kThumbnailSize);
    m_tanks->setMovement(QListView::Static);
    m_tanks->setResizeMode(QListView::Adjust);
    m_tanks->setWordWrap(true);
    m_tanks->setMinimumSize(460, 290);
    // Rows follow the order of Tanks(), so a row number is the tank's position; that is the value
    // "sel" and "selconf" receive.
    for (const saver::SetupHost::Tank& tank : m_host->Tanks()) {
        QString text = Q(tank.title);
        if (!tank.tankIndex) {
            text += "\n(data file missing)";
        }
        auto* item = new QListWidgetItem(Thumbnail(tank.thumbnail), text, m_tanks);
        // A tank without its data file is listed, but it cannot be selected.
        if (!tank.tankIndex) {
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        }
    }
    m_tankName = Named(new QLabel(this), "tankname");

    m_playRandom = Named(new QCheckBox("Start with a random tank", this), "plrand");
    m_sameSettings =
        Named(new QCheckBox("Same display and music settings for all tanks", this), "sameset");
    m_autoSwitch = Named(new QCheckBox("Switch tanks automatically every", this), "shift");
    m_switchTime = Named(new QDoubleSpinBox(this), "tshift");
    m_switchTime->setDecimals(1);
    // Switch times run from 0.1 to 9999 minutes, in tenths.
    m_switchTime->setRange(0.1, 9999.0);
    m_switchTime->setSingleStep(0.5);
    m_switchTime->setSuffix(" min");
    m_loadAll = Named(new QCheckBox("Load all tanks at start", this), "loadall");

    m_display = Named(new QLabel(this), "display");
    m_setDisplay = Named(new QPushButton("Display Mode...", this), "setdisplay");
    m_limitFps = Named(new QCheckBox("Limit the frame rate to", this), "limfps");
    m_fps = Named(new QSpinBox(this), "lfps");
    m_fps->setRange(0, 1000);
    m_fps->setSuffix(" fps");
    m_frameCounter = Named(new QCheckBox("Show the frame counter", this), "fps");

    m_musicOn = Named(new QRadioButton("Built-in music", this), "musicon");
    m_musicOff = Named(new QRadioButton("No music", this), "musicoff");
    m_musicChosen = Named(new QRadioButton("Play this file:", this), "selmusic");
    m_browseMusic = Named(new QPushButton(this), "browsemusic");

    m_presetMinutes = Named(new QSpinBox(this), "fifo");
    m_presetMinutes->setRange(0, 9999);
    m_presetMinutes->setSuffix(" min");
    // The special text replaces the minimum value, so 0 minutes shows as "never".
    m_presetMinutes->setSpecialValueText("never");
    m_presetCycling = Named(new QCheckBox("Cycle the lighting presets", this), "fadeon");
    m_exitMouse = Named(new QCheckBox("Exit on mouse movement", this), "exitmouse");
    m_bubbles = Named(new QCheckBox("Show bubbles", this), "showboubles");
    m_water = Named(new QCheckBox("Show the water surface", this), "showwater");

    const auto& names = saver::FishSpeciesNames();
    for (size_t slot = 0; slot < m_fish.size(); ++slot) {
        std::string name = "fishs" + std::to_string(slot + 1);
        m_fish[slot] = Named(new QComboBox(this), name.c_str());
        m_fish[slot]->addItem("None");
        // Name index 0 is replaced by "None", so a combo index equals the species index in the
        // name list.
        for (size_t species = 1; species < names.size(); ++species) {
            m_fish[slot]->addItem(QString::fromUtf8(names[species].data(),
                                                    static_cast<qsizetype>(names[species].size())));
        }
    }

    m_help = Named(new QPushButton("Help", this), "help");
    m_help->setEnabled(m_hasHelp);
    m_email = Named(new QPushButton(this), "email");
    m_www = Named(new QPushButton(this), "www");
    m_ok = Named(new QPushButton("OK", this), "ok");
    m_ok->setDefault(true);
    m_cancel = Named(new QPushButton("Cancel", this), "cancel");

    auto* tanks = new QGroupBox("Tanks", this);
    auto* tanksLayout = new QGridLayout(tanks);
    tanksLayout->addWidget(m_tanks, 0, 0, 1, 2);
    tanksLayout->addWidget(m_tankName, 1, 0, 1, 2);
    tanksLayout->addWidget(m_playRandom, 2, 0, 1, 2);
    tanksLayout->addWidget(m_sameSettings, 3, 0, 1, 2);
    tanksLayout->addWidget(m_autoSwitch, 4, 0);
    tanksLayout->addWidget(m_switchTime, 4, 1);
    tanksLayout->addWidget(m_loadAll, 5, 0, 1, 2);

    auto* display = new QGroupBox("Display", this);
    auto* displayLayout = new QGridLayout(display);
    displayLayout->addWidget(m_display, 0, 0);
    displayLayout->addWidget(m_setDisplay, 0, 1);
    displayLayout->addWidget(m_limitFps, 1, 0);
    displayLayout->addWidget(m_fps, 1, 1);
    displayLayout->addWidget(m_frameCounter, 2, 0, 1, 2);

    auto* music = new QGroupBox("Music", this);
    auto* musicLayout = new QGridLayout(music);
    musicLayout->addWidget(m_musicOn, 0, 0);
    musicLayout->addWidget(m_musicOff, 0, 1);
    musicLayout->addWidget(m_musicChosen, 1, 0);
    musicLayout->addWidget(m_browseMusic, 1, 1);

    auto* aquarium = new QGroupBox("Aquarium", this);
    auto* aquariumLayout = new QGridLayout(aquarium);
    aquariumLayout->addWidget(new QLabel("Each lighting preset lasts", this), 0, 0);
    aquariumLayout->addWidget(m_presetMinutes, 0, 1);
    aquariumLayout->addWidget(m_presetCycling, 1, 0, 1, 2);
    aquariumLayout->addWidget(m_exitMouse, 2, 0, 1, 2);
    aquariumLayout->addWidget(m_bubbles, 3, 0);
    aquariumLayout->addWidget(m_water, 3, 1);

    auto* fish = new QGroupBox("Fish", this);
    auto* fishLayout = new QGridLayout(fish);
    for (size_t slot = 0; slot < m_fish.size(); ++slot) {
        // Six slots per column: slot 7 goes to row 1, column 1.
        fishLayout->addWidget(m_fish[slot], static_cast<int>(slot % 6), static_cast<int>(slot / 6));
    }

    auto* left = new QVBoxLayout();
    left->addWidget(tanks);
    left->addWidget(display);
    auto* right = new QVBoxLayout();
    right->addWidget(music);
    right->addWidget(aquarium);
    right->addWidget(fish);
    auto* columns = new QHBoxLayout();
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_help);
    buttons->addWidget(m_www);
    buttons->addWidget(m_email);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

// Flags travel as "1" or "0", and changes made by Refresh are not sent back.
void SetupForm::SetFlag(const char* name, bool on) {
    if (!m_refreshing) {
        m_host->SetVariable(name, on ? "1" : "0");
    }
}

void SetupForm::Connect() {
    // Each checkbox's variable name is also its object name: all nine pairs match.
    const std::pair<QCheckBox*, const char*> flags[] = {
        {m_playRandom, "plrand"},   {m_sameSettings, "sameset"}, {m_autoSwitch, "shift"},
        {m_loadAll, "loadall"},     {m_limitFps, "limfps"},      {m_presetCycling, "fadeon"},
        {m_exitMouse, "exitmouse"}, {m_bubbles, "showboubles"},  {m_water, "showwater"},
    };
    for (auto [box, name] : flags) {
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { SetFlag(name, on); });
    }
    // The spin boxes follow their checkboxes for changes made by the user and by Refresh alike.
    connect(m_autoSwitch, &QCheckBox::toggled, m_switchTime, &QWidget::setEnabled);
    connect(m_limitFps, &QCheckBox::toggled, m_fps, &QWidget::setEnabled);
    // The frame counter stores its flag and also sends the "fps" command with the same value.
    connect(m_frameCounter, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) {
            SetFlag("fps", on);
            m_host->Command("fps", on ? "1" : "0");
        }
    });
    connect(m_switchTime, &QDoubleSpinBox::valueChanged, this, [this](double minutes) {
        if (!m_refreshing) {
            // Stored as tenths of a minute: 2.5 gives 25, and lround keeps a product such as
            // 2.9999 from dropping to 2.
            auto tenths = static_cast<uint32_t>(std::lround(minutes * 10.0));
            m_host->SetVariable("tshift", saver::FormatSwitchTime(tenths));
        }
    });
    connect(m_fps, &QSpinBox::valueChanged, this, [this](int fps) {
        if (!m_refreshing) {
            m_host->SetVariable("lfps", std::to_string(fps));
        }
    });
    connect(m_presetMinutes, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (!m_refreshing) {
            m_host->SetVariable("fifo", std::to_string(minutes));
        }
    });
    for (size_t slot = 0; slot < m_fish.size(); ++slot) {
        std::string name = "fishs" + std::to_string(slot + 1);
        connect(m_fish[slot], &QComboBox::currentIndexChanged, this, [this, name](int species) {
            // A blank combo (index -1, shown for an unknown species) sends nothing, so the stored
            // species is kept.
            if (!m_refreshing && species >= 0) {
                m_host->SetVariable(name, std::to_string(species));
            }
        });
    }
    // Built-in music sends musicon 1 and selmusic 0, and no music sends 0 and 0. The chosen-file
    // radio sends only selmusic 1 and leaves musicon as it was.
    auto musicChoice = [this](const char* musicOn, const char* chosen) {
        if (!m_refreshing) {
            m_host->Command("musicon", musicOn);
            m_host->Command("selmusic", chosen);
        }
    };
    connect(m_musicOn, &QRadioButton::clicked, this, [musicChoice] { musicChoice("1", "0"); });
    connect(m_musicOff, &QRadioButton::clicked, this, [musicChoice] { musicChoice("0", "0"); });
    connect(m_musicChosen, &QRadioButton::clicked, this, [this] {
        if (!m_refreshing) {
            m_host->Command("selmusic", "1");
        }
    });
    connect(m_browseMusic, &QPushButton::clicked, this, [this] {
        m_host->Command("browsemusic");
        // When the browse leaves a music file set, the file radio is checked. setChecked does not
        // emit clicked, so selmusic is sent here directly.
        if (!m_musicChosen->isChecked() && m_host->Settings().display.musicFile.size() > 0) {
            m_musicChosen->setChecked(true);
            m_host->Command("selmusic", "1");
        }
    });
    connect(m_tanks, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 comes when the list has no current row, and it is not sent.
        if (!m_refreshing && row >= 0) {
            m_host->SetVariable("sel", std::to_string(row));
            m_host->Command("selconf", std::to_string(row));
        }
    });
    connect(m_setDisplay, &QPushButton::clicked, this, [this] { m_host->Command("setdisplay"); });
    connect(m_help, &QPushButton::clicked, this, [this] { m_host->Command("help"); });
    connect(m_www, &QPushButton::clicked, this, [this] {
        if (m_host->TankRecord()) {
            m_host->Command("www", m_host->TankRecord()->authorAddress);
        }
    });
    connect(m_email, &QPushButton::clicked, this, [this] {
        if (m_host->TankRecord()) {
            std::string address = m_host->TankRecord()->authorAddress;
            if (address.rfind("mailto:", 0) == 0) {
                address.erase(0, 7);
            }
            m_host->Command("email", address);
        }
    });
    // OK and Cancel do not close the dialog themselves; closing is left to the host's close
    // service.
    connect(m_ok, &QPushButton::clicked, this, [this] { m_host->Command("ok"); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_host->Command("cancel"); });
}

// Escape and the window's close button arrive here. While the host is open they become a "cancel"
// command, and only once the host reports itself closed does the dialog reject directly. done()
// does not call reject(), so the close service does not loop back.
void SetupForm::reject() {
    if (m_host->Closed()) {
        QDialog::reject();
        return;
    }
    m_host->Command("cancel");  // closes the form through services.close
}

void SetupForm::Refresh() {
    // Set for the whole refresh, so each widget signal fired below is dropped instead of being
    // written back to the host.
    m_refreshing = true;
    // atoi reads an empty or non-numeric variable as 0, so a missing flag is off and a missing
    // number is 0.
    auto flag = [this](const char* name) { return std::atoi(m_host->Variable(name).c_str()) != 0; };
    auto number = [this](const char* name) { return std::atoi(m_host->Variable(name).c_str()); };

    int sel = number("sel");
    // An out-of-range selection leaves the current row as it is.
    if (sel >= 0 && sel < m_tanks->count()) {
        m_tanks->setCurrentRow(sel);
    }
    m_playRandom->setChecked(flag("plrand"));
    m_sameSettings->setChecked(flag("sameset"));
    m_autoSwitch->setChecked(flag("shift"));
    m_switchTime->setValue(std::atof(m_host->Variable("tshift").c_str()));
    // Set directly as well, because toggled does not fire when the checkbox already had this
    // state.
    m_switchTime->setEnabled(m_autoSwitch->isChecked());
    m_loadAll->setChecked(flag("loadall"));
    m_limitFps->setChecked(flag("limfps"));
    m_fps->setValue(number("lfps"));
    m_fps->setEnabled(m_limitFps->isChecked());
    m_frameCounter->setChecked(flag("fps"));
    m_display->setText(Q(m_host->Variable("display")));
    // playsel takes precedence over musicon: with both set, the file radio is checked.
    if (flag("playsel")) {
        m_musicChosen->setChecked(true);
    } else if (flag("musicon")) {
        m_musicOn->setChecked(true);
    } else {
        m_musicOff->setChecked(true);
    }
    // The browse button shows the current music file as its text.
    m_browseMusic->setText(Q(m_host->Variable("musicfile")));
    m_presetMinutes->setValue(number("fifo"));
    m_presetCycling->setChecked(flag("fadeon"));
    m_exitMouse->setChecked(flag("exitmouse"));
    m_bubbles->setChecked(flag("showboubles"));
    m_water->setChecked(flag("showwater"));
    for (size_t slot = 0; slot < m_fish.size(); ++slot) {
        int species = number(("fishs" + std::to_string(slot + 1)).c_str());
        // A stored species this program does not know shows blank and is
        // kept unless the user picks another.
        m_fish[slot]->setCurrentIndex(species >= 0 && species < m_fish[slot]->count() ? species
                                                                                      : -1);
    }
    ShowTankTexts();
    m_refreshing = false;
}

void SetupForm::ShowTankTexts() {
    // Without a record, every text is empty and both address buttons are hidden.
    const auto& record = m_host->TankRecord();
    std::string address = record ? record->authorAddress : std::string();
    // The author name falls back to the address when the record gives none.
    std::string author = record && !record->author.empty() ? record->author : address;
    m_tankName->setText(record ? Q(record->name) : QString());
    bool mail = IsMailAddress(address);
    m_www->setText("Created by " + Q(author));
    // At most one address button shows: a mail address uses the write button, and any other
    // non-empty address uses the created-by button.
    m_www->setVisible(!address.empty() && !mail);
    m_email->setText("Write to " + Q(author));
    m_email->setVisible(mail);
}

DeviceChoice PreselectedDisplayChoice(const std::vector<AdapterInfo>& adapters,
                                      const saver::DisplayMusicRecord& record) {
    // Full screen by default, with every index starting at 0.
    DeviceChoice choice{0, 0, 0, false};
    if (adapters.empty()) {
        return choice;
    }
    // The stored adapter and mode are used only when the record's marker says the choice is valid
    // and the indexes are in range.
    const bool valid = record.marker == saver::DisplayMusicRecord::kChoiceValid;
    if (valid && record.adapter >= 0 && static_cast<size_t>(record.adapter) < adapters.size()) {
        choice.adapter = static_cast<size_t>(record.adapter);
    }
    const AdapterInfo& adapter = adapters[choice.adapter];
    if (adapter.devices.empty()) {
        return choice;
    }
    // The adapter's current device, or 0 when that index is out of range.
    choice.device = adapter.currentDevice < adapter.devices.size() ? adapter.currentDevice : 0;
    const std::vector<DisplayMode>& modes = adapter.devices[choice.device].modes;
    // The device's current mode is the fallback when no mode matches the record's size and depth.
    choice.mode = adapter.devices[choice.device].currentMode;
    auto matches = [&](const DisplayMode& mode) {
        return static_cast<int32_t>(mode.width) == record.width &&
               static_cast<int32_t>(mode.height) == record.height &&
               saver::DepthOfFormat(mode.format) == record.depth;
    };
    // The stored index is kept only while it still has the stored width, height and depth;
    // otherwise the first matching mode wins. For example, a record of 1024 x 768 x 32 at index 5,
    // where index 5 is now 800 x 600, picks the first 1024 x 768 x 32 entry.
    if (valid && record.mode >= 0 && static_cast<size_t>(record.mode) < modes.size() &&
        matches(modes[static_cast<size_t>(record.mode)])) {
        choice.mode = static_cast<size_t>(record.mode);
        return choice;
    }
    for (size_t i = 0; i < modes.size(); ++i) {
        if (matches(modes[i])) {
            choice.mode = i;
            break;
        }
    }
    return choice;
}

bool ChooseSaverDisplayMode(const std::vector<AdapterInfo>& adapters,
                            saver::DisplayMusicRecord& record, QWidget* parent) {
    if (adapters.empty()) {
        return false;
    }
    // The screensaver runs full screen: every device offers its modes.
    std::vector<AdapterInfo> choices = adapters;
    // With windowed cleared, FillModes unchecks the windowed radio, which leaves the resolution
    // list enabled for every device.
    for (AdapterInfo& adapter : choices) {
        for (DeviceInfo& device : adapter.devices) {
            device.windowed = false;
        }
    }
    DeviceChoice current = PreselectedDisplayChoice(choices, record);
    // The setup stays on the screen, disabled: hiding a dialog would end its
    // own modal loop.
    if (parent != nullptr) {
        parent->setEnabled(false);
    }
    // The dialog has no parent and keeps a reference to the local copy, which outlives it.
    SelectDeviceDialog dialog(choices, current);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const DeviceChoice choice = dialog.Choice();
    // The setup is re-enabled and brought back to the front whether or not the choice was
    // accepted.
    if (parent != nullptr) {
        parent->setEnabled(true);
        parent->raise();
        parent->activateWindow();
    }
    // Choice() reads an empty list as index 0, so each index is checked against its list before it
    // is used.
    if (!accepted || choice.adapter >= choices.size() ||
        choice.device >= choices[choice.adapter].devices.size()) {
        return false;
    }
    const std::vector<DisplayMode>& modes = choices[choice.adapter].devices[choice.device].modes;
    if (choice.mode >= modes.size()) {
        return false;
    }
    const DisplayMode& mode = modes[choice.mode];
    // Only an accepted, in-range choice reaches the record: the mode's size and format, plus the
    // adapter and mode indexes as int32.
    saver::ApplyDisplayChoice(record, mode.width, mode.height, mode.format,
                              static_cast<int32_t>(choice.adapter),
                              static_cast<int32_t>(choice.mode));
    return true;
}

}  // namespace app
