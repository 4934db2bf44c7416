/*
 * Builds one adapter with a hardware and a software device, each given the modes ModesForScreen
 * derives from a 1280 x 1024 x 24 screen, then looks up the dialog's controls by object name to
 * check labels, enabled and hidden states, and the choice after changing selections.
 */
#include "app/qt/SelectDeviceDialog.h"

#include <gtest/gtest.h>

#include "support/QtApp.h"

namespace {

class SelectDeviceDialogTest : public ::testing::Test {
protected:
    // Qt widgets need an application object before the first dialog is built, so it is made once
    // for the suite.
    static void SetUpTestSuite() { testsupport::EnsureQtApplication(); }
    std::vector<app::AdapterInfo> Adapters() {
        app::AdapterInfo adapter;
        adapter.description = "screen one";
        for (bool hardware : {true, false}) {
            app::DeviceInfo device;
            device.hardware = hardware;
            device.description = hardware ? "HAL" : "REF";
            device.modes = app::ModesForScreen({"one", 1280, 1024, 24});
            // Index 2 is the mode that Choice reports after the device changes.
            device.currentMode = 2;
            adapter.devices.push_back(device);
        }
        return {adapter};
    }
};

TEST_F(SelectDeviceDialogTest, ShowsAdapterDeviceAndResolutionByTemplateIds) {
    auto adapters = Adapters();
    // The initial choice has windowed on, so the mode list starts disabled.
    app::SelectDeviceDialog dialog(adapters, {0, 0, 2, true});
    EXPECT_EQ(dialog.windowTitle(), "Select Device");
    auto* modes = dialog.findChild<QComboBox*>("c1003");
    auto* devices = dialog.findChild<QComboBox*>("c1000");
    ASSERT_NE(modes, nullptr);
    ASSERT_NE(devices, nullptr);
    ASSERT_NE(dialog.findChild<QComboBox*>("c1002"), nullptr);
    EXPECT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(1), "REF");
    // 16-bit modes sort first; every label is "W x H x D".
    EXPECT_EQ(modes->itemText(0), "640 x 480 x 16");
    EXPECT_TRUE(modes->findText("1280 x 1024 x 32") >= 0);
    EXPECT_FALSE(modes->isEnabled());  // the desktop window is chosen
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("c1018")->isHidden());
    EXPECT_TRUE(dialog.findChild<QComboBox*>("c1005")->isHidden());

    // Checking c1018 is what enables the mode list.
    dialog.findChild<QRadioButton*>("c1018")->setChecked(true);
    EXPECT_TRUE(modes->isEnabled());
    modes->setCurrentIndex(modes->findText("1024 x 768 x 32"));
    devices->setCurrentIndex(1);  // another device resets the mode to its current one
    app::DeviceChoice choice = dialog.Choice();
    EXPECT_EQ(choice.device, 1u);
    EXPECT_EQ(choice.mode, 2u);
    EXPECT_TRUE(choice.windowed);
}

}  // namespace
