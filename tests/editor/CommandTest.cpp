// The editor's commands: recording and its button, cameras, the bounding-box
// and grid preferences with their stored form, the grid setup and the
// search directories, deleting, cloning, adding things and the file
// choosers they share.

#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include "EditorTestSupport.h"
#include "aquarium/Aquarium.h"
#include "aquarium/Decoration.h"
#include "editor/CDirectoriesDlg.h"
#include "editor/CGridSetupDlg.h"
#include "editor/EditorIds.h"
#include "editor/FileChooser.h"
#include "editor/NumericField.h"
#include "editor/ToolbarImages.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "scene/EditorAids.h"
#include "scene/ObjectKinds.h"
#include "scene/Project.h"
#include "scene/SceneFile.h"

namespace {

using editortest::EditorTest;
namespace Cmd = editor::Cmd;

// Renders the icon at 24 x 24 and converts it to RGB888, so two button images can be compared by
// value with QImage's ==.
QImage ButtonImage(QAction* action) {
    return action->icon().pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_RGB888);
}

// The toolbar action and the menu action share the object name c32774. Toggling recording flips
// the runtime flag, swaps the button image and sets the menu item's check mark.
TEST_F(EditorTest, RecordingSwapsTheRecordButtonImage) {
    QAction* record = frame->AnimToolBar()->findChild<QAction*>("c32774");
    ASSERT_NE(record, nullptr);
    const QImage off = editor::ToolbarImage(editor::kRecordOffImage);
    const QImage on = editor::ToolbarImage(editor::kRecordOnImage);
    // The two images must differ, or the checks below could not tell the states apart.
    ASSERT_NE(off, on);
    EXPECT_EQ(ButtonImage(record), off);
    Run(Cmd::kRecordAnimation);
    EXPECT_TRUE(platform::GetRuntime().recording);
    EXPECT_EQ(ButtonImage(record), on);
    QAction* item = frame->menuBar()->findChild<QAction*>("c32774");
    EXPECT_TRUE(item->isChecked());
    record->trigger();  // the button runs the same command
    EXPECT_FALSE(platform::GetRuntime().recording);
    EXPECT_EQ(ButtonImage(record), off);
    EXPECT_FALSE(item->isChecked());
}

// Only slot 5 is added, so from 5 there is no later slot holding a camera and the command wraps to
// slot 0. From 0, the next occupied slot is 5, and the empty slots 1 to 4 are skipped.
TEST_F(EditorTest, NextCameraWrapsToTheFirstSlotHoldingOne) {
    ASSERT_EQ(Scene().AddCamera(5), 5);
    Scene().SetCurrentCameraIndex(5);
    Run(Cmd::kNextCamera);
    EXPECT_EQ(Scene().CurrentCameraIndex(), 0);
    Run(Cmd::kNextCamera);
    EXPECT_EQ(Scene().CurrentCameraIndex(), 5);
}

// The display flags start at 7. kBoxCamera clears the 2 bit (7 -> 5) and unchecks its menu item.
// kBoxLight clears the 4 bit (5 -> 1) and hides the light gizmos. Running kBoxLight a second time
// shows the gizmos again.
TEST_F(EditorTest, PreferencesAreSavedInTheirStoredForm) {
    scene::EditorSettings& settings = scene::SharedEditorAids().Settings();
    settings.displayFlags = 7;
    Run(Cmd::kBoxCamera);
    EXPECT_EQ(settings.displayFlags, 5);
    QAction* camera = frame->menuBar()->findChild<QAction*>("c32797");
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->isChecked());
    Run(Cmd::kBoxLight);
    EXPECT_EQ(settings.displayFlags, 1);
    EXPECT_FALSE(scene::GetSceneRuntime().showLightGizmos);
    Run(Cmd::kBoxLight);
    EXPECT_TRUE(scene::GetSceneRuntime().showLightGizmos);
    // Fractional values show that storing truncates: 250.9 is stored as 250 and 15.7 as 15.
    settings.gridColour = {0.0f, 0.5f, 1.0f, 0.0f};
    settings.gridSize = 250.9f;
    settings.gridDistance = 15.7f;
    settings.gridCount = 12;
    settings.useGrid = true;
    // Stop writes the preferences to the profile. The default of -1 in each read below would show
    // a key that was never written.
    Stop();

    EXPECT_EQ(platform::GetProfileInt("Ed", "Box", -1), 5);
    // 0 -> 0, 0.5 x 255 + 0.5 = 128, 1 -> 255.
    EXPECT_EQ(platform::GetProfileInt("Ed", "GridColorR", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("Ed", "GridColorG", -1), 128);
    EXPECT_EQ(platform::GetProfileInt("Ed", "GridColorB", -1), 255);
    EXPECT_EQ(platform::GetProfileInt("Ed", "GridSize", -1), 250);
    EXPECT_EQ(platform::GetProfileInt("Ed", "GridDist", -1), 15);
    EXPECT_EQ(platform::GetProfileInt("Ed", "GridCount", -1), 12);
    EXPECT_EQ(platform::GetProfileInt("Ed", "UseGrid", -1), 1);
    // All twenty directory slots are written, the empty ones as "".
    EXPECT_EQ(platform::GetProfileString("Dirs", "0", "?"), "Textures");
    EXPECT_EQ(platform::GetProfileString("Dirs", "1", "?"), "Objects");
    EXPECT_EQ(platform::GetProfileString("Dirs", "19", "?"), "");

    // A new start reads them back (the colour as bytes / 255).
    Start();
    EXPECT_EQ(settings.displayFlags, 5);
    // The round trip through a byte returns 128 / 255, not the 0.5 that was set.
    EXPECT_FLOAT_EQ(settings.gridColour.g, 128.0f / 255.0f);
    EXPECT_EQ(settings.gridCount, 12);
    EXPECT_TRUE(settings.useGrid);
}

// Running the command twice reuses the open dialog, so only one CGridSetupDlg child exists, and it
// is modeless.
TEST_F(EditorTest, TheGridSetupOpensOnceAndAppliesItsFields) {
    Run(Cmd::kSetupGrid);
    Run(Cmd::kSetupGrid);
    const QList<editor::CGridSetupDlg*> dialogs = frame->findChildren<editor::CGridSetupDlg*>();
    ASSERT_EQ(dialogs.size(), 1);
    editor::CGridSetupDlg* dialog = dialogs[0];
    EXPECT_FALSE(dialog->isModal());
    auto* size = dialog->findChild<QLineEdit*>("c1053");
    auto* density = dialog->findChild<QLineEdit*>("c1054");
    auto* enable = dialog->findChild<QCheckBox*>("c1020");
    ASSERT_TRUE(size && density && enable);
    scene::EditorSettings& settings = scene::SharedEditorAids().Settings();
    EXPECT_EQ(density->text().toStdString(),
              editor::FormatNumber(settings.gridCount).toStdString());

    // The checkbox writes useGrid immediately, without waiting for Apply.
    enable->setChecked(!settings.useGrid);
    EXPECT_EQ(settings.useGrid, enable->isChecked());  // at once

    // Apply reads the fields with GetFieldValue. "12.9" becomes a gridCount of 12, and "*" resets
    // the size to 0 and rewrites its field as "0.0000".
    density->setText("12.9");
    size->setText("*");
    dialog->findChild<QPushButton*>("c1106")->click();  // Apply
    EXPECT_EQ(settings.gridCount, 12);
    EXPECT_EQ(size->text(), "0.0000");
    EXPECT_EQ(settings.gridSize, 0.0f);
    EXPECT_EQ(scene::SharedEditorAids().Grid().Lines().size(), 0u);  // no size, no lines

    // Escape ends it without applying; then it can be opened again.
    density->setText("3");
    // reject closes the dialog without applying the typed 3 and clears GridSetup, so the next run
    // builds a new dialog.
    dialog->reject();
    EXPECT_EQ(settings.gridCount, 12);
    EXPECT_EQ(frame->GridSetup(), nullptr);
    Run(Cmd::kSetupGrid);
    ASSERT_NE(frame->GridSetup(), nullptr);
    frame->GridSetup()->findChild<QLineEdit*>("c1053")->setText("100");
    frame->GridSetup()->findChild<QLineEdit*>("c1054")->setText("10");
    // OK applies size 100 and count 10, which gives the 40 lines checked below, and then closes
    // the dialog.
    frame->GridSetup()->findChild<QPushButton*>("c1265")->click();  // OK
    EXPECT_EQ(frame->GridSetup(), nullptr);
    EXPECT_EQ(settings.gridCount, 10);
    EXPECT_EQ(scene::SharedEditorAids().Grid().Lines().size(), 40u);
}

// Leading spaces, signs and exponents are accepted. Text that is not a number reads as 0 and is
// left untouched. A '*' within the first nine characters resets the value to 0 and rewrites the
// text as "0.0000". In "123456789*" the star is the tenth character, so it is not read.
TEST(NumericField, ReadsNineCharactersAndResetsOnAStar) {
    testsupport::EnsureQtApplication();
    QLineEdit field;
    struct Case {
        const char* text;
        float value;
        const char* after;
    };
    const Case cases[] = {
        {"12.9", 12.9f, "12.9"},     {"  -3.5", -3.5f, "  -3.5"},
        {"+2", 2.0f, "+2"},          {"abc", 0.0f, "abc"},
        {"1*", 0.0f, "0.0000"},      {"123456789*", 123456789.0f, "123456789*"},
        {"1.25e1", 12.5f, "1.25e1"},
    };
    for (const Case& c : cases) {
        field.setText(c.text);
        EXPECT_FLOAT_EQ(editor::GetFieldValue(field), c.value) << c.text;
        EXPECT_EQ(field.text().toStdString(), c.after) << c.text;
    }
    // By default four decimals are shown. With false, 2.5 is shown as "2".
    EXPECT_EQ(editor::FormatNumber(2.5), "2.5000");
    EXPECT_EQ(editor::FormatNumber(2.5, false), "2");
    field.setText("1.0000");
    editor::StepField(field, -0.5);  // a spinner's up-click adds a step
    EXPECT_EQ(field.text(), "1.5000");
}

// The two first slots hold "Textures" and "Objects", so 18 additions fill slots 2 to 19. The
// eighteenth answer, folder17, lands in slot 19.
TEST_F(EditorTest, TheTwentyFirstDirectoryChangesNothing) {
    editor::SearchDirectories& directories = frame->Directories();
    editor::CDirectoriesDlg dialog(directories, frame);
    int next = 0;
    dialog.browseFolder = [&next](QWidget*) { return "/data/folder" + std::to_string(next++); };
    for (int i = 0; i < 18; ++i) {
        dialog.AddNew();
    }
    EXPECT_EQ(directories.Slot(19), "/data/folder17");
    // The runtime's list of search subfolders follows all 20 slots.
    const std::vector<std::string> before = platform::GetRuntime().search.subfolders;
    EXPECT_EQ(before.size(), 20u);
    // The browse is still asked (next reaches 19), but with no free slot nothing changes.
    dialog.AddNew();
    EXPECT_EQ(next, 19);  // asked, and dropped
    EXPECT_EQ(platform::GetRuntime().search.subfolders, before);
    EXPECT_EQ(directories.Slot(19), "/data/folder17");

    // Remove empties the selected item's slot; a cancelled browse adds nothing.
    auto* tree = dialog.findChild<QTreeWidget*>("c1200");
    ASSERT_NE(tree, nullptr);
    // After slot 1 is removed the tree lists 19 items, so an empty slot gets no row.
    ASSERT_EQ(tree->topLevelItemCount(), 20);
    tree->setCurrentItem(tree->topLevelItem(1));
    dialog.RemoveSelected();
    EXPECT_EQ(directories.Slot(1), "");
    EXPECT_EQ(tree->topLevelItemCount(), 19);
    // An empty answer from the browse is not stored, even though slot 1 is free.
    dialog.browseFolder = [](QWidget*) { return std::string(); };
    dialog.AddNew();
    EXPECT_EQ(directories.Slot(1), "");
}

// Deleting the current camera is refused: the camera stays, no undo step is recorded, and the
// scene is not marked as changed.
TEST_F(EditorTest, DeletingTheActiveCameraRemovesNothing) {
    Scene().Select(scene::SelectionKind::kCamera, Scene().CurrentCameraIndex());
    Run(Cmd::kDelete);
    EXPECT_NE(Scene().CurrentCamera(), nullptr);
    EXPECT_FALSE(frame->History().CanUndo(&Scene()));
    EXPECT_FALSE(frame->History().Changed(Scene()));
    // Another camera goes, and comes back with undo.
    const int32_t other = Scene().AddCamera();
    Scene().Select(scene::SelectionKind::kCamera, other);
    Run(Cmd::kDelete);
    EXPECT_EQ(Scene().CameraAt(other), nullptr);
    Run(Cmd::kEditUndo);
    EXPECT_NE(Scene().CameraAt(other), nullptr);
}

TEST_F(EditorTest, LoadObjectTestsTheChosenFileAndUndoRemovesIt) {
    const std::string model = editortest::WriteBodyWithArm(work / "body.x");
    // The chooser is answered with a path to a file that does not exist, so nothing is loaded and
    // no undo step is recorded.
    openAnswer = work / "missing.x";
    Run(Cmd::kLoadObject);
    EXPECT_EQ(Scene().ObjectCount(), 0);
    EXPECT_FALSE(frame->History().CanUndo(&Scene()));
    openAnswer = model;
    Run(Cmd::kLoadObject);
    ASSERT_EQ(Scene().ObjectCount(), 1);
    EXPECT_EQ(lastRequest->title, "Load X-Files");
    EXPECT_EQ(frame->History().UndoName(&Scene()), "Load Object");
    // The Undo menu text carries the step's name and the shortcut.
    QAction* undo = frame->menuBar()->findChild<QAction*>("c57643");
    EXPECT_EQ(undo->text(), "Undo Load Object\tCTRL+Z");
    EXPECT_TRUE(undo->isEnabled());

    // The next chooser starts in the folder of the last file chosen.
    openAnswer.reset();
    Run(Cmd::kLoadObject);
    EXPECT_EQ(lastRequest->startFolder, platform::FolderOfPath(model));

    Run(Cmd::kEditUndo);
    EXPECT_EQ(Scene().ObjectCount(), 0);
    EXPECT_EQ(frame->menuBar()->findChild<QAction*>("c57644")->text(), "Redo Load Object\tCTRL+Y");
}

// With nothing selected, Clone does nothing. With object 0 selected, the copy goes into slot 1
// with the same position, the same source path and its child nodes.
TEST_F(EditorTest, CloneCopiesAMeshObjectIntoTheFirstFreeSlot) {
    const std::string model = editortest::WriteBodyWithArm(work / "body.x");
    ASSERT_EQ(Scene().AddObjectFromFile(model), 0);
    Scene().Object(0)->Block().SetPosition({1.0f, 2.0f, 3.0f});
    Run(Cmd::kClone);  // nothing selected
    EXPECT_EQ(Scene().ObjectCount(), 1);
    Scene().Select(scene::SelectionKind::kObject, 0);
    Run(Cmd::kClone);
    ASSERT_NE(Scene().Object(1), nullptr);
    EXPECT_TRUE(editortest::VecNear(Scene().Object(1)->Block().Position(), {1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(Scene().Object(1)->SourcePath(), Scene().Object(0)->SourcePath());
    EXPECT_NE(Scene().Object(1)->FirstChild(), nullptr);
}

// Each create command fills the first free slot of its own list. The new camera takes slot 1
// because the default camera holds 0, and the lens flare takes object slot 1 after the particle
// system. Each command records one undo step.
TEST_F(EditorTest, CreateCommandsAddTheirItems) {
    Run(Cmd::kNewCamera);
    EXPECT_NE(Scene().CameraAt(1), nullptr);
    Run(Cmd::kSpotLight);
    ASSERT_NE(Scene().LightAt(0), nullptr);
    EXPECT_EQ(Scene().LightAt(0)->Type(), gfx::LightType::Spot);
    Run(Cmd::kParticleSystem);
    ASSERT_NE(Scene().Object(0), nullptr);
    EXPECT_EQ(Scene().Object(0)->KindCode(), scene::KindCode::kParticleSystem);
    Run(Cmd::kLensFlare);
    EXPECT_EQ(Scene().Object(1)->KindCode(), scene::KindCode::kLensFlare);
    EXPECT_EQ(frame->History().UndoCount(), 4u);
}

// The Worm chooser is checked for its title and first filter. The object it creates is a kupus,
// whose Decoration extension keeps the chosen path.
TEST_F(EditorTest, WormCreatesAKupusHoldingTheChosenModel) {
    openAnswer = "/models/worm-a.x";
    Run(Cmd::kWorm);
    EXPECT_EQ(lastRequest->title, "Load Skinned Mesh");
    EXPECT_EQ(lastRequest->filters[0].label, "X -Files (*.X)");
    ASSERT_NE(Scene().Object(0), nullptr);
    EXPECT_EQ(Scene().Object(0)->KindCode(), scene::KindCode::kKupus);
    auto* kupus = dynamic_cast<aquarium::Decoration*>(Scene().Object(0)->Extension());
    ASSERT_NE(kupus, nullptr);
    EXPECT_EQ(kupus->Path(), "/models/worm-a.x");
    openAnswer = "/models/clam.x";
    Run(Cmd::kClam);
    ASSERT_NE(Scene().Object(1), nullptr);
    EXPECT_EQ(Scene().Object(1)->KindCode(), scene::KindCode::kClam);

    // A kind that creates nothing leaves every slot alone and records no step.
    scene::RegisterKind(scene::KindCode::kPlant, {});
    Run(Cmd::kPlant);
    aquarium::RegisterAquariumKinds();
    EXPECT_EQ(Scene().ObjectCount(), 2);
    EXPECT_EQ(frame->History().UndoCount(), 2u);
    // A cancelled chooser creates nothing either.
    openAnswer.reset();
    Run(Cmd::kStarFish);
    EXPECT_EQ(Scene().ObjectCount(), 2);
}

// kPlayLoop sets the scene clock running forward (direction 1) in mode 2, and kStopContinue sets
// its direction to 0.
TEST_F(EditorTest, PlaybackActsOnTheProjectClockWhileTheProjectPlays) {
    scene::Project* project = scene::GetSceneRuntime().project;
    ASSERT_NE(project, nullptr);
    Run(Cmd::kPlayLoop);
    EXPECT_EQ(Scene().Clock().Direction(), 1);
    EXPECT_EQ(Scene().Clock().Mode(), 2);
    Run(Cmd::kStopContinue);
    EXPECT_EQ(Scene().Clock().Direction(), 0);
    // One key frame per step at the scene's 6 keys per second.
    Scene().Clock().SetTime(1.0f);
    Run(Cmd::kNextKey);
    EXPECT_FLOAT_EQ(Scene().Clock().StopAt(), 1.0f + 1.0f / 6.0f);
    // Once the project clock is playing, kStopContinue stops the project clock instead of the
    // scene clock.
    project->Clock().Play(anim::PlayMode::Once);
    Run(Cmd::kStopContinue);
    EXPECT_EQ(project->Clock().Direction(), 0);
}

}  // namespace
