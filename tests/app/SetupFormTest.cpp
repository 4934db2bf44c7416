/*
 * Drives the Qt setup form and the plain setup dialog through their widgets' object names. It
 * checks that OK writes both the settings store and the per-tank records in the settings file, and
 * that cancelling or closing writes neither. The fixture writes two tank data files into the data
 * folder, each a packed archive holding one project record, and points the "AQ" setting at the
 * lagoon file. It also routes the open-file chooser to a small file, so every browse click answers
 * with a known path and shows no dialog. Later tests cover display-mode choice through the
 * services and the preselection of a stored mode.
 */
#include "app/qt/SetupForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "app/qt/PlainSetupDialog.h"
#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "saver/TankSettingsFile.h"
#include "store/PackedArchive.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SetupFormTest : public ::testing::Test {
protected:
    // Widgets need a Qt application, so it is made once for the whole suite before any form is
    // built.
    static void SetUpTestSuite() { testsupport::EnsureQtApplication(); }
    void SetUp() override {
        ASSERT_TRUE(platform::MakeFolders(context.folders.data));
        // Two tanks are written, and the tests expect lagoon in row 0 and reef in row 1.
        for (const char* title : {"lagoon", "reef"}) {
            store::ProjectRecord record;
            record.name = std::string(title) + " tank";
            record.author = "Reef Works";
            record.authorAddress = "https://example.org/reef";
            store::PackedArchive archive;
            archive.Add(record.Build().SerializeToVector(), "pr");
            // Each data file is named after its title plus ".NR" and is built with the tank key; a
            // form lists a tank from this file.
            ASSERT_TRUE(platform::WriteWholeFile(context.folders.data + title + ".NR",
                                                 archive.Build(store::PackedArchive::TankKey())));
        }
        // "AQ" names the tank file that the form selects when it opens.
        platform::WriteSettingString("AQ", "lagoon.NR");
        music = home.Dir() / "tide.mp3";
        ASSERT_TRUE(platform::WriteWholeFile(music, Bytes(8, 0)));
        // The chooser captures this fixture, so it is valid only while the fixture lives; TearDown
        // clears it for that reason.
        platform::SetOpenFileChooser(
            [this](const platform::OpenFileRequest&) { return std::optional<std::string>(music); });
    }
    void TearDown() override { platform::SetOpenFileChooser({}); }

    // A missing widget is reported with its name through EXPECT, so the test keeps running, and
    // null is returned.
    template <typename Widget>
    Widget* Control(QWidget& form, const char* name) {
        auto* widget = form.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    std::string SettingsPath() const { return saver::SettingsFilePath(context.folders); }
    // The records as stored for a tank id.
    saver::TankSettings Stored(int32_t id) {
        saver::TankSettingsFile file(SettingsPath());
        file.Read();
        EXPECT_TRUE(file.Store().Has(2000 + id)) << id;
        saver::TankSettings settings;
        file.Load(id, settings, {});
        return settings;
    }

    testsupport::IsolatedHome home;
    // Members are built in declaration order, so home already exists here and the folders lie
    // inside the isolated home.
    saver::SetupContext context = [this] {
        saver::SetupContext made;
        made.folders = platform::Folders::FromInstall(home.Dir() / "Nerulia 2");
        return made;
    }();
    std::string music;
};

TEST_F(SetupFormTest, OkStoresWhatTheFormShows) {
    app::SetupForm form(context, {});
    form.show();
    EXPECT_EQ(form.windowTitle(), "Nerulia 2");
    auto* tanks = Control<QListWidget>(form, "tanks");
    ASSERT_EQ(tanks->count(), 2);
    EXPECT_EQ(tanks->currentRow(), 0);
    EXPECT_EQ(Control<QLabel>(form, "tankname")->text(), "lagoon tank");
    // With no record stored, the display label shows the default 1280 x 1024 x 32 mode.
    EXPECT_EQ(Control<QLabel>(form, "display")->text(), " 1280 x 1024 Pixels  32-bits Color Depth");
    auto* fish1 = Control<QComboBox>(form, "fishs1");
    // Each fish box has 43 entries, so index 42 is the last one.
    EXPECT_EQ(fish1->count(), 43);
    EXPECT_EQ(fish1->currentText(), "Random Selected Fish");
    EXPECT_EQ(Control<QComboBox>(form, "fishs7")->currentIndex(), 0);
    EXPECT_TRUE(Control<QRadioButton>(form, "musicon")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(form, "showwater")->isChecked());
    // The time-shift box stays disabled until the "shift" box is checked.
    EXPECT_FALSE(Control<QDoubleSpinBox>(form, "tshift")->isEnabled());

    fish1->setCurrentIndex(fish1->findText("Lionfish"));
    Control<QComboBox>(form, "fishs12")->setCurrentIndex(42);
    Control<QRadioButton>(form, "selmusic")->click();
    Control<QPushButton>(form, "browsemusic")->click();
    // After a browse, the button shows the path that the chooser returned.
    EXPECT_EQ(Control<QPushButton>(form, "browsemusic")->text().toStdString(), music);
    Control<QCheckBox>(form, "exitmouse")->click();
    Control<QCheckBox>(form, "showwater")->click();
    Control<QCheckBox>(form, "fps")->click();
    Control<QSpinBox>(form, "fifo")->setValue(3);
    Control<QCheckBox>(form, "fadeon")->click();
    Control<QCheckBox>(form, "shift")->click();
    Control<QDoubleSpinBox>(form, "tshift")->setValue(2.5);
    Control<QCheckBox>(form, "limfps")->click();
    Control<QSpinBox>(form, "lfps")->setValue(30);
    Control<QCheckBox>(form, "plrand")->click();
    Control<QPushButton>(form, "ok")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());

    // The settings store keeps the tank that was selected when OK was clicked.
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "lagoon.NR");
    EXPECT_EQ(platform::ReadSettingString("play_random", ""), "1");
    EXPECT_EQ(platform::ReadSettingString("smst", ""), "0");
    // Each default of 9 tells a missing value apart from a stored 0; "se" holds the 2.5 from
    // tshift as 25.
    EXPECT_EQ(platform::ReadSettingInt("shaq", 9), 1u);
    EXPECT_EQ(platform::ReadSettingInt("se", 9), 25u);
    EXPECT_EQ(platform::ReadSettingInt("laa", 9), 0u);
    EXPECT_EQ(platform::ReadSettingInt("limit_fps", 9), 1u);
    EXPECT_EQ(platform::ReadSettingInt("lfps", 9), 30u);

    // 3762 is the id of the first-listed tank, the lagoon; the switching test shows 3763 for the
    // reef.
    saver::TankSettings stored = Stored(3762);
    EXPECT_EQ(stored.display.musicMode, saver::kMusicChosenFile);
    EXPECT_EQ(stored.display.musicFile, music);
    EXPECT_EQ(stored.display.showFps, 1);
    // Lionfish is index 7 in fishs1 and fishs12 was set to 42; fishs2 to fishs6 keep their default
    // of 1, and fishs7 to fishs11 keep 0.
    EXPECT_EQ(stored.aquarium.fish, (std::array<int32_t, 12>{7, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 42}));
    EXPECT_EQ(stored.aquarium.exitOnMouse, 1);
    EXPECT_EQ(stored.aquarium.showWater, 0);
    EXPECT_EQ(stored.aquarium.showBubbles, 1);
    // The fifo value of 3 is stored as presetMinutes, and presetCycling stays at 0.
    EXPECT_EQ(stored.aquarium.presetMinutes, 3.0f);
    EXPECT_EQ(stored.aquarium.presetCycling, 0.0f);
    EXPECT_EQ(stored.display.width, 1280);  // untouched options keep their defaults
}

TEST_F(SetupFormTest, CancelAndClosingStoreNothing) {
    auto registry = platform::ReadWholeFile(platform::SettingsStorePath());
    // The same edits are made once before the cancel button and once before reject(), as Escape
    // would do, and each time the settings file and the store must stay as they were.
    for (bool byEscape : {false, true}) {
        app::SetupForm form(context, {});
        form.show();
        Control<QComboBox>(form, "fishs3")->setCurrentIndex(9);
        Control<QCheckBox>(form, "sameset")->click();
        Control<QListWidget>(form, "tanks")->setCurrentRow(1);
        Control<QCheckBox>(form, "showboubles")->click();
        if (byEscape) {
            form.reject();
        } else {
            Control<QPushButton>(form, "cancel")->click();
        }
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        // Both ways of closing leave the form's host marked closed.
        EXPECT_TRUE(form.Host().Closed());
        EXPECT_FALSE(platform::FileExists(SettingsPath()));
        EXPECT_EQ(platform::ReadWholeFile(platform::SettingsStorePath()), registry);
    }
}

// The form keeps separate edits for each tank while the list selection moves, and OK stores all of
// them.
TEST_F(SetupFormTest, SwitchingTanksKeepsEachTanksOptions) {
    app::SetupForm form(context, {});
    form.show();
    auto* tanks = Control<QListWidget>(form, "tanks");
    auto* fish1 = Control<QComboBox>(form, "fishs1");
    auto* bubbles = Control<QCheckBox>(form, "showboubles");
    fish1->setCurrentIndex(5);
    bubbles->click();

    tanks->setCurrentRow(1);
    EXPECT_EQ(Control<QLabel>(form, "tankname")->text(), "reef tank");
    // The reef tank shows its own default, 1, and not the 5 chosen for the lagoon.
    EXPECT_EQ(fish1->currentIndex(), 1);
    EXPECT_TRUE(bubbles->isChecked());
    fish1->setCurrentIndex(20);

    tanks->setCurrentRow(0);
    EXPECT_EQ(fish1->currentIndex(), 5);
    EXPECT_FALSE(bubbles->isChecked());
    tanks->setCurrentRow(1);
    EXPECT_EQ(fish1->currentIndex(), 20);
    Control<QPushButton>(form, "ok")->click();

    // OK with the reef selected stores "reef.NR", and it also writes the lagoon's edits made
    // earlier.
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "reef.NR");
    EXPECT_EQ(Stored(3762).aquarium.fish[0], 5);
    EXPECT_EQ(Stored(3762).aquarium.showBubbles, 0);
    EXPECT_EQ(Stored(3763).aquarium.fish[0], 20);
    EXPECT_EQ(Stored(3763).aquarium.showBubbles, 1);
}

// The display mode and the opening of links come only from the injected services, so no real
// dialog or browser is used.
TEST_F(SetupFormTest, DisplayModeAndLinksGoThroughTheServices) {
    std::vector<std::string> opened;
    saver::SetupServices services;
    services.openAddress = [&](const std::string& address) { opened.push_back(address); };
    // The stub mode chooser writes 800 x 600 x 16 into the record and reports success.
    services.chooseDisplayMode = [](saver::DisplayMusicRecord& record) {
        record.width = 800;
        record.height = 600;
        record.depth = 16;
        return true;
    };
    context.helpFile = "/usr/share/doc/nerulia/index.html";
    app::SetupForm form(context, services);
    form.show();
    Control<QPushButton>(form, "setdisplay")->click();
    EXPECT_EQ(Control<QLabel>(form, "display")->text(), " 800 x 600 Pixels  16-bits Color Depth");
    auto* www = Control<QPushButton>(form, "www");
    EXPECT_FALSE(www->isHidden());
    EXPECT_EQ(www->text(), "Created by Reef Works");
    // The project record has an author address but no mail address, so only the www button is
    // shown.
    EXPECT_TRUE(Control<QPushButton>(form, "email")->isHidden());
    www->click();
    Control<QPushButton>(form, "help")->click();
    // Addresses are opened in click order: first the author's link, then the help file from the
    // context.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/reef",
                                                "/usr/share/doc/nerulia/index.html"}));
    Control<QPushButton>(form, "ok")->click();
    EXPECT_EQ(Stored(3762).display.width, 800);
}

// The outer timer fires inside form.exec(); its setdisplay click runs the selection dialog
// modally, so the inner timer fires while that dialog is open.
TEST_F(SetupFormTest, TheDeviceSelectionChoosesTheModeWhileTheFormRuns) {
    app::AdapterInfo adapter;
    adapter.description = "screen one";
    app::DeviceInfo device;
    device.description = "HAL";
    device.modes = app::BuildModeList(app::ModesForScreen({"one", 1280, 1024, 24}));
    adapter.devices = {device};
    const std::vector<app::AdapterInfo> adapters = {adapter};
    app::SetupForm* shown = nullptr;
    saver::SetupServices services;
    services.chooseDisplayMode = [&](saver::DisplayMusicRecord& record) {
        // shown is read when the lambda runs, after it has been set to the form below.
        return app::ChooseSaverDisplayMode(adapters, record, shown);
    };
    app::SetupForm form(context, services);
    shown = &form;

    bool offered = false;
    bool formShownMeanwhile = false;
    bool formShownAfter = false;
    QTimer::singleShot(50, &form, [&] {
        QTimer::singleShot(200, &form, [&] {
            // The selection dialog is found among the top-level windows by its object name "d144",
            // and its mode box by "c1003".
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* select = qobject_cast<QDialog*>(window);
                if (select == nullptr || select->objectName() != "d144" || !select->isVisible()) {
                    continue;
                }
                auto* modes = select->findChild<QComboBox*>("c1003");
                offered = modes != nullptr && modes->isEnabled();
                if (modes != nullptr) {
                    modes->setCurrentIndex(modes->findText("1024 x 768 x 16"));
                }
                formShownMeanwhile = form.isVisible();
                // Accepting returns control to the click, which then checks that the form is still
                // shown and enabled before it clicks OK to end exec().
                select->accept();
            }
        });
        Control<QPushButton>(form, "setdisplay")->click();  // runs the selection
        formShownAfter = form.isVisible() && form.isEnabled();
        Control<QPushButton>(form, "ok")->click();
    });
    // If the dialog never appears, this reject makes exec() return Rejected instead of hanging.
    QTimer::singleShot(10000, &form, [&] { form.reject(); });  // never hang
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(formShownMeanwhile);
    EXPECT_TRUE(formShownAfter);
    saver::TankSettings stored = Stored(3762);
    EXPECT_EQ(stored.display.width, 1024);
    EXPECT_EQ(stored.display.height, 768);
    EXPECT_EQ(stored.display.depth, 16);
    // The chosen mode is stored as 1024 x 768 x 16 with marker 123.
    EXPECT_EQ(stored.display.marker, 123);
}

TEST_F(SetupFormTest, ATankWithoutItsDataFileIsShownButCannotBeChosen) {
    // abyss.bin has no matching ".NR" file, so its entry is listed but disabled.
    ASSERT_TRUE(platform::WriteWholeFile(context.folders.data + "abyss.bin", Bytes(4, 0)));
    app::SetupForm form(context, {});
    auto* tanks = Control<QListWidget>(form, "tanks");
    ASSERT_EQ(tanks->count(), 3);
    EXPECT_EQ(tanks->item(0)->text(), "abyss\n(data file missing)");
    EXPECT_FALSE(tanks->item(0)->flags() & Qt::ItemIsEnabled);
    // The disabled first row is passed over, and the selection lands on the lagoon.
    EXPECT_EQ(tanks->currentRow(), 1);  // lagoon
}

TEST_F(SetupFormTest, PlainDialogStoresTheMusicModeOnOk) {
    saver::DisplayMusicRecord record;
    std::vector<std::string> opened;
    app::PlainSetupDialog::Texts texts{"Coral Dreams", "Reef Works", "https://example.org", ""};
    // The dialog edits the record in place, choosing the display through its callback and opening
    // links through the other one.
    app::PlainSetupDialog dialog(
        record, texts,
        [](saver::DisplayMusicRecord& display) {
            display.width = 1024;
            display.height = 768;
            return true;
        },
        [&](const std::string& address) { opened.push_back(address); });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Coral Dreams Setup");
    auto* display = Control<QPushButton>(dialog, "c1261");
    EXPECT_EQ(display->text(), " 1280 x 1024 Pixels  32-bit Color Deph");
    display->click();
    // The callback set 1024 x 768 and left the depth, so the label still shows 32.
    EXPECT_EQ(display->text(), " 1024 x 768 Pixels  32-bits Color Deph");
    EXPECT_TRUE(Control<QRadioButton>(dialog, "c1170")->isChecked());
    // The c1172 radio selects a chosen file, c1025 browses for it, and c1115 shows the path.
    Control<QRadioButton>(dialog, "c1172")->click();
    Control<QPushButton>(dialog, "c1025")->click();
    EXPECT_EQ(Control<QLineEdit>(dialog, "c1115")->text().toStdString(), music);
    EXPECT_EQ(record.musicFile, music);                 // stored on every change
    EXPECT_EQ(record.musicMode, saver::kMusicBuiltIn);  // the mode waits for OK
    // c1117 opens the author link from the texts, and c1 is OK.
    Control<QPushButton>(dialog, "c1117")->click();
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org"});
    Control<QPushButton>(dialog, "c1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(record.musicMode, saver::kMusicChosenFile);
}

// PreselectedDisplayChoice keeps the stored adapter and mode indices while the marker is valid;
// otherwise it looks for the stored size and depth, and falls back to the device's current mode.
TEST(SaverDisplayChoice, PreselectsTheStoredModeOrTheModeOfItsSize) {
    app::AdapterInfo adapter;
    app::DeviceInfo device;
    device.modes = app::BuildModeList(app::ModesForScreen({"one", 1280, 1024, 24}));
    device.currentMode = 2;
    adapter.devices = {device, device};
    std::vector<app::AdapterInfo> adapters = {adapter, adapter};
    // index finds the first mode with the given size and 32-bit flag, or SIZE_MAX if there is
    // none.
    auto index = [&](uint32_t width, uint32_t height, bool deep) {
        for (size_t i = 0; i < device.modes.size(); ++i) {
            const app::DisplayMode& mode = device.modes[i];
            if (mode.width == width && mode.height == height &&
                app::Is32BitFormat(mode.format) == deep) {
                return i;
            }
        }
        return SIZE_MAX;
    };
    saver::DisplayMusicRecord record;  // 1280 x 1024 x 32, marker 123, adapter 0, mode 0
    ASSERT_NE(index(1280, 1024, true), SIZE_MAX);
    EXPECT_EQ(app::PreselectedDisplayChoice(adapters, record).mode, index(1280, 1024, true));
    record.adapter = 1;
    record.mode = static_cast<int32_t>(index(1280, 1024, true));
    // With a valid marker, adapter 1 and the stored mode index are kept, and the choice is full
    // screen.
    app::DeviceChoice choice = app::PreselectedDisplayChoice(adapters, record);
    EXPECT_EQ(choice.adapter, 1u);
    EXPECT_FALSE(choice.windowed);
    record.width = 1024;
    record.height = 768;
    record.depth = 16;
    record.marker = 0;  // indices not valid: the mode of the stored size and depth
    choice = app::PreselectedDisplayChoice(adapters, record);
    EXPECT_EQ(choice.adapter, 0u);
    EXPECT_EQ(choice.mode, index(1024, 768, false));
    record.width = 333;  // no such mode: the device's current one
    // No 333-wide mode exists, so the choice falls back to currentMode, which is 2.
    EXPECT_EQ(app::PreselectedDisplayChoice(adapters, record).mode, 2u);
}

}  // namespace
