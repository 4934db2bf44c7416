// The main window: the viewport's 4:3 layout, the menu bar as a table, the
// accelerators, the panels and bars, full screen, the layout across a
// restart, and the question before changes are lost.

#include <QAbstractButton>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <vector>

#include "EditorTestSupport.h"
#include "app/ShellApp.h"
#include "editor/CPanelBar.h"
#include "editor/EditorIds.h"
#include "editor/EditorOverlay.h"
#include "editor/ViewportLayout.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "scene/EditorAids.h"
#include "scene/Project.h"

namespace {

using editortest::EditorTest;
using editortest::Spin;

// SurfaceRect fits the largest 4:3 rectangle into the view, raises it to at least 40 x 30, scales
// both sides by 0.98 with truncation and centres it. For 200 x 100: H = 100 gives W = 133.33,
// scaled to 130 x 98, placed at ((200 - 130) / 2, (100 - 98) / 2) = (35, 1). For 30 x 20 the
// minimum 40 x 30 becomes 39 x 29, larger than the view, so both offsets are negative: (30 - 39) /
// 2 = -4.
TEST(ViewportLayout, KeepsFourThreeWithinTheView) {
    struct Case {
        QSize view;
        QRect surface;
    };
    // W x H to 4:3, at least 40 x 30, times 0.98 truncated, centred.
    const Case cases[] = {
        {{200, 100}, {35, 1, 130, 98}},     // W = 133.33, H = 100
        {{100, 200}, {1, 63, 98, 73}},      // H = 75
        {{30, 20}, {-4, -4, 39, 29}},       // below 40 x 30
        {{40, 30}, {0, 0, 39, 29}},         // exactly 4:3 at the minimum
        {{800, 600}, {8, 6, 784, 588}},     // 4:3 already
        {{1000, 300}, {304, 3, 392, 294}},  // wide: W = 400
    };
    // The view size is printed with any failure to show which case failed.
    for (const Case& c : cases) {
        EXPECT_EQ(editor::SurfaceRect(c.view), c.surface)
            << c.view.width() << " x " << c.view.height();
    }
}

TEST_F(EditorTest, TheViewportHostKeepsTheSurfaceAtFourThreeAndTheBackBufferFollows) {
    editor::CViewportHost* host = frame->ViewportHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->objectName(), "c59648");
    // A visible view lays the surface out as soon as it is resized.
    host->resize(200, 100);
    // These are the same numbers as the 200 x 100 and 100 x 200 cases of SurfaceRect.
    EXPECT_EQ(frame->RenderSurface()->geometry(), QRect(35, 1, 130, 98));
    host->resize(100, 200);
    EXPECT_EQ(frame->RenderSurface()->geometry(), QRect(1, 63, 98, 73));
    // Once the frame has laid its view out again, the shell's back buffer is
    // the surface in device pixels.
    Spin(400);
    const QRect surface = frame->RenderSurface()->geometry();
    // After the spin the frame may have sized the host again, so the check compares against
    // SurfaceRect of the current host size, not against fixed numbers.
    EXPECT_EQ(surface, editor::SurfaceRect(host->size()));
    const qreal ratio = frame->RenderSurface()->View()->devicePixelRatio();
    const gfx::PresentParameters& present = mainApp->Shell().Present();
    // The back buffer is the surface size times the device pixel ratio, truncated; for example, a
    // 98-pixel wide surface at ratio 2 gives 196.
    EXPECT_EQ(present.backBufferWidth, static_cast<uint32_t>(surface.width() * ratio));
    EXPECT_EQ(present.backBufferHeight, static_cast<uint32_t>(surface.height() * ratio));
}

// One row of the expected menu table; the first row of each menu is its title, and "<" closes a
// sub-menu that ">" opened.
struct MenuItem {
    const char* text;  // "-" for a separator, ">" + title for a sub-menu
    int id;
    bool enabled;
};

// Walks the menu bar: the items of every menu, in order.
std::vector<std::vector<MenuItem>> ExpectedMenus() {
    // Each inner list starts with the menu's title and then holds, in order, the rows Flatten must
    // produce for that menu.
    return {
        {{"&File", 0, true},
         {"New All", 32834, true},
         {"Save All", 32849, true},
         {"-", 0, true},
         {"Open Project", 32839, true},
         {"Save Project", 32840, true},
         {"Save Project As", 32848, true},
         {"-", 0, true},
         {"&New Scene\t", 32777, true},
         {"&Open Scene\tF2", 32776, true},
         {"&Save Scene\tF3", 32821, true},
         {"-", 0, true},
         {"Load Object\tF4", 32790, true},
         {"Load Skined Mesh", 32844, false},
         {"Load Scene As Object", 32845, false},
         {"&Import Scene v0.92", 32822, false},
         {"-", 0, true},
         {"E&xit\tALT+F4", 57665, true}},
        {{"Edit", 0, true},
         {"Undo\tCTRL+Z", 57643, false},
         {"Redo\tCTRL+Y", 57644, false},
         {"-", 0, true},
         {"Delete\tSHIFT+Del", 32794, true},
         {"Clone\tCTRL+C", 32841, true},
         {"-", 0, true},
         {"Edit Materials\tF12", 32820, true},
         {"Setup Grid", 32851, true}},
        {{"Action", 0, true},
         {"Record Animation\tALT+A", 32774, true},
         {"-", 0, true},
         {"First Key\tW", 32782, true},
         {"Prev. Key\tE", 32783, true},
         {"Next Key\tR", 32784, true},
         {"Last Key\tT", 32785, true},
         {"-", 0, true},
         {"Play Once\tU", 32786, true},
         {"Play PingPong\tI", 32787, true},
         {"Play Loop\tO", 32788, true},
         {"Play Music\tM", 32788, true},
         {"Stop\\Continue\tY", 32789, true},
         {"-", 0, true},
         {"Setup", 32850, true}},
        {{"Create", 0, true},
         {"New Camera", 32799, true},
         {"-", 0, true},
         {"Directional Light", 32791, true},
         {"Point Light", 32792, true},
         {"Spot Light", 32793, true},
         {"-", 0, true},
         {"Particle System", 32801, true},
         {"3D Text", 32803, true},
         {"Lens Flare", 32826, true},
         {"Aquarium", 32868, true},
         {"Plane Mirror", 32802, false},
         {"Worm", 32869, true},
         {"Kupus", 32870, true},
         {"Plant", 32871, true},
         {"Clam", 32872, true},
         {"StarFish", 32873, true}},
        {{"&Windows", 0, true},
         {">Bounding Boxes", 0, true},
         {"Light", 32796, true},
         {"Camera", 32797, true},
         {"Objects", 32798, true},
         {"<", 0, true},
         {"-", 0, true},
         {"Properties Window", 32816, true},
         {"Timeline Window", 32865, true},
         {"Scene Tree", 32819, true},
         {"Material Editor\tF12", 32820, true},
         {"-", 0, true},
         {"Anim. ToolBar", 32817, true},
         {"Transformations ToolBar", 32818, true}},
        {{"&Help", 0, true}, {"&About Quillax...", 57664, true}},
    };
}

struct FoundItem {
    std::string text;
    int id;
    bool enabled;
};

// Walks the menu depth first, so a sub-menu's items appear between its ">" row and a "<" row. An
// item's id is read from an object name of "c" followed by the number; other names give -1, while
// separators and sub-menu rows get 0.
void Flatten(QMenu* menu, std::vector<FoundItem>& items) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items.push_back({"-", 0, true});
        } else if (action->menu() != nullptr) {
            items.push_back({">" + action->text().toStdString(), 0, action->isEnabled()});
            Flatten(action->menu(), items);
            items.push_back({"<", 0, true});
        } else {
            const QString name = action->objectName();
            items.push_back({action->text().toStdString(),
                             name.startsWith('c') ? name.mid(1).toInt() : -1, action->isEnabled()});
        }
    }
}

// The bar is compared menu by menu; each expected list has one more row than Flatten yields, since
// its first row is the title.
TEST_F(EditorTest, TheMenuBarHoldsTheMenusOfTheTable) {
    EXPECT_EQ(frame->windowTitle(), "Nerulia 3D");
    // The frame must have no status bar at all.
    EXPECT_EQ(frame->findChildren<QStatusBar*>().size(), 0u);
    const std::vector<std::vector<MenuItem>> expected = ExpectedMenus();
    const QList<QAction*> menus = frame->menuBar()->actions();
    ASSERT_EQ(static_cast<size_t>(menus.size()), expected.size());
    for (size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(menus[static_cast<int>(m)]->text().toStdString(), expected[m][0].text);
        std::vector<FoundItem> items;
        Flatten(menus[static_cast<int>(m)]->menu(), items);
        // Counts are checked before the rows so the loop below never indexes past either list.
        ASSERT_EQ(items.size(), expected[m].size() - 1) << expected[m][0].text;
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& want = expected[m][i + 1];
            EXPECT_EQ(items[i].text, want.text) << expected[m][0].text << " " << i;
            EXPECT_EQ(items[i].id, want.id) << want.text;
            EXPECT_EQ(items[i].enabled, want.enabled) << want.text;
        }
    }
}

TEST_F(EditorTest, WindowsMenuItemsAreCheckedWhileTheirWindowsShow) {
    QAction* item = frame->menuBar()->findChild<QAction*>("c32820");
    ASSERT_NE(item, nullptr);
    // UpdateMenus is called first so the check states match the windows' current visibility before
    // the first read.
    frame->UpdateMenus();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(frame->MaterialEditor()->isVisible());
    item->trigger();
    EXPECT_TRUE(frame->MaterialEditor()->isVisible());
    EXPECT_TRUE(item->isChecked());
    QAction* tree = frame->menuBar()->findChild<QAction*>("c32819");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isChecked());
    tree->trigger();
    EXPECT_FALSE(frame->SceneTreePanel()->isVisible());
    EXPECT_FALSE(tree->isChecked());
    // "Timeline Window" hides the timeline inside its panel, not the panel.
    Run(editor::Cmd::kTimelineWindow);
    EXPECT_FALSE(frame->Timeline()->isVisible());
    EXPECT_TRUE(frame->TimelinePanel()->isVisible());
}

TEST_F(EditorTest, PanelsBarsAndFloatingWindowsAreBuiltAsOrdered) {
    struct Panel {
        editor::CPanelBar* bar;
        const char* title;
        Qt::DockWidgetArea area;
        Qt::DockWidgetAreas allowed;
        const char* page;
    };
    // For each panel: its title, the area it starts in, where it may be docked, and the object
    // name of the dialog it holds.
    const Panel panels[] = {
        {frame->SceneTreePanel(), "Scene Objects Window", Qt::LeftDockWidgetArea,
         Qt::AllDockWidgetAreas, "c133"},
        {frame->PropertiesPanel(), "Properties Window", Qt::RightDockWidgetArea,
         Qt::AllDockWidgetAreas, "c143"},
        {frame->TransformPanel(), "T R A N S F O R M A T I O N S     [ x,y,z ]",
         Qt::TopDockWidgetArea, Qt::AllDockWidgetAreas, "c14406"},
        {frame->TimelinePanel(), "Timeline Window", Qt::BottomDockWidgetArea,
         Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea, "c167"},
    };
    for (const Panel& panel : panels) {
        ASSERT_NE(panel.bar, nullptr);
        EXPECT_EQ(panel.bar->windowTitle().toStdString(), panel.title);
        EXPECT_EQ(frame->dockWidgetArea(panel.bar), panel.area) << panel.title;
        EXPECT_EQ(panel.bar->allowedAreas(), panel.allowed) << panel.title;
        ASSERT_NE(panel.bar->Dialog(), nullptr);
        EXPECT_EQ(panel.bar->Dialog()->objectName().toStdString(), panel.page);
    }
    // Attached with its height: the properties host at 150, the timeline at
    // 130; the others at the dialog's height + 7; widths the dialog's + 7.
    EXPECT_EQ(frame->PropertiesPanel()->HorizontalSize().height(), 150);
    EXPECT_EQ(frame->TimelinePanel()->FloatingSize().height(), 130);
    EXPECT_EQ(frame->SceneTreePanel()->FloatingSize(), QSize(200 + 7, 400 + 7));

    QToolBar* bar = frame->AnimToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), "Anim. ToolBar");
    // The anim bar is built docked and then hidden, so it starts invisible.
    EXPECT_FALSE(bar->isVisible());  // docked, then hidden
    std::vector<int> ids;
    for (QAction* action : bar->actions()) {
        // Ids are read from the action names after their first character; the bar's order differs
        // from the Action menu's.
        ids.push_back(action->objectName().mid(1).toInt());
    }
    EXPECT_EQ(ids, (std::vector<int>{32782, 32783, 32786, 32789, 32784, 32785, 32774}));
    EXPECT_EQ(frame->ColourPicker()->windowTitle(), "Palette   ");
    EXPECT_EQ(frame->MaterialEditor()->windowTitle(), "M A T E R I A L    E D I T O R       ");
    // The floating windows are built hidden.
    EXPECT_FALSE(frame->ColourPicker()->isVisible());
    EXPECT_FALSE(frame->MaterialEditor()->isVisible());
    EXPECT_FALSE(frame->TextureViewer()->isVisible());
}

TEST_F(EditorTest, AcceleratorsRunTheirCommands) {
    // The frame is activated and events are processed first, so its shortcuts can fire on the key
    // clicks below.
    frame->activateWindow();
    Spin(100);
    // F4 and F2 ask with their choosers.
    QTest::keyClick(frame, Qt::Key_F4);
    // The chooser installed by the fixture records each request; openAnswer stays empty here, so
    // the test only checks what was asked.
    ASSERT_TRUE(lastRequest.has_value());
    EXPECT_EQ(lastRequest->title, "Load X-Files");
    ASSERT_EQ(lastRequest->filters.size(), 1u);
    EXPECT_EQ(lastRequest->filters[0].label, "X-Files (*.X)");
    // Clearing the request makes sure the F2 check cannot pass on what F4 left behind.
    lastRequest.reset();
    QTest::keyClick(frame, Qt::Key_F2);
    ASSERT_TRUE(lastRequest.has_value());
    EXPECT_EQ(lastRequest->title, "Load Scene");

    // Alt+A toggles recording, so a second press returns it to where it was.
    QTest::keyClick(frame, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(platform::GetRuntime().recording);
    QTest::keyClick(frame, Qt::Key_A, Qt::AltModifier);
    EXPECT_FALSE(platform::GetRuntime().recording);

    // A camera is added at index 3, and Shift+C is expected to make it current.
    ASSERT_EQ(Scene().AddCamera(3), 3);
    QTest::keyClick(frame, Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(Scene().CurrentCameraIndex(), 3);

    // The grid flag is read first, so the check holds whatever value it started with.
    const bool grid = scene::SharedEditorAids().Settings().useGrid;
    QTest::keyClick(frame, Qt::Key_G, Qt::AltModifier);
    EXPECT_NE(scene::SharedEditorAids().Settings().useGrid, grid);

    // Ctrl+Delete deletes, Ctrl+Z brings it back, Ctrl+Y deletes again.
    const int32_t light = Scene().AddLight(gfx::LightType::Point);
    Scene().Select(scene::SelectionKind::kLight, light);
    QTest::keyClick(frame, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Scene().LightAt(light), nullptr);
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Scene().LightAt(light), nullptr);
    QTest::keyClick(frame, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Scene().LightAt(light), nullptr);
    // Alt+Backspace undoes as well, bringing the deleted light back.
    QTest::keyClick(frame, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_NE(Scene().LightAt(light), nullptr);

    // Alt+Left stays inert.
    const std::string undo = frame->History().UndoName(&Scene());
    // Alt+Left must leave the scene as it was, with the light still there.
    QTest::keyClick(frame, Qt::Key_Left, Qt::AltModifier);
    EXPECT_NE(Scene().LightAt(light), nullptr);
}

TEST_F(EditorTest, FullScreenReturnsOnEscapeAndEndsOnClose) {
    app::ShellApp& shell = mainApp->Shell();
    ASSERT_TRUE(shell.Ready());
    // The container is kept so the test can follow where it is moved between the surface and the
    // full-screen window.
    QWidget* container = frame->RenderSurface()->Container();
    Run(editor::Cmd::kFullScreen);
    Spin(300);
    EXPECT_FALSE(shell.Windowed());
    EXPECT_TRUE(frame->Fullscreen()->isVisible());
    EXPECT_EQ(container->parentWidget(), frame->Fullscreen());
    EXPECT_EQ(frame->Fullscreen()->windowTitle(), "fullsc");

    // Escape pressed and released in the full-screen view: back to the window.
    QWindow* view = frame->RenderSurface()->View();
    // The key events go straight to the render surface's window, since that window takes the keys
    // in full screen.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    Spin(100);
    EXPECT_FALSE(shell.Windowed()) << "only the release returns";
    QCoreApplication::sendEvent(view, &release);
    Spin(300);
    EXPECT_TRUE(shell.Windowed());
    EXPECT_FALSE(frame->Fullscreen()->isVisible());
    // Back in windowed mode the container returns to the render surface.
    EXPECT_EQ(container->parentWidget(), frame->RenderSurface());
    EXPECT_TRUE(frame->isVisible());

    // Closing the full-screen window returns to the window and ends the editor.
    Run(editor::Cmd::kFullScreen);
    Spin(300);
    ASSERT_FALSE(shell.Windowed());
    // Closing the full-screen window ends the editor, so after it the frame is hidden.
    frame->Fullscreen()->close();
    Spin(300);
    EXPECT_TRUE(shell.Windowed());
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(EditorTest, TheLayoutComesBackAfterARestartWithTheFloatingWindowsHidden) {
    frame->addDockWidget(Qt::RightDockWidgetArea, frame->SceneTreePanel());
    frame->TimelinePanel()->hide();
    frame->ColourPicker()->show();
    frame->MaterialEditor()->move(120, 140);
    frame->MaterialEditor()->show();
    Spin(200);
    // The tree's size is read after the spin, once the move to the right has been laid out.
    const QSize treeSize = frame->SceneTreePanel()->VerticalSize();
    // No scene was changed, so closing asks nothing and succeeds.
    ASSERT_TRUE(frame->close());
    Spin(100);

    // What closing wrote: the panels' six sizes under both profiles, the
    // floating windows' places under "default".
    EXPECT_EQ(platform::GetProfileInt("BarState-SCBar-12355", "sizeVertCX", -1), treeSize.width());
    EXPECT_EQ(platform::GetProfileInt("default-SCBar-12355", "sizeVertCY", -1), treeSize.height());
    EXPECT_EQ(platform::GetProfileInt("default-SCBar-12359", "sizeFloatCY", -1), 130);
    // The floating windows' visibility is stored under their titles followed by "V"; after a
    // restart they still stay hidden.
    EXPECT_EQ(platform::GetProfileInt("default", "M A T E R I A L    E D I T O R       V", -1), 1);
    EXPECT_EQ(platform::GetProfileInt("default", "Palette   V", -1), 1);
    EXPECT_NE(platform::GetProfileString("default", "DockState", ""), "");
    EXPECT_NE(platform::GetProfileString("BarState", "DockState", ""), "");

    // Stop and Start keep the same isolated home, so the restarted editor reads what closing
    // wrote.
    Stop();
    Start();
    Spin(200);
    EXPECT_EQ(frame->dockWidgetArea(frame->SceneTreePanel()), Qt::RightDockWidgetArea);
    EXPECT_FALSE(frame->TimelinePanel()->isVisible());
    EXPECT_TRUE(frame->PropertiesPanel()->isVisible());
    EXPECT_EQ(frame->SceneTreePanel()->VerticalSize(), treeSize);
    EXPECT_FALSE(frame->ColourPicker()->isVisible());
    EXPECT_FALSE(frame->MaterialEditor()->isVisible());
}

TEST_F(EditorTest, ClosingWithChangesAsksAndCancelKeepsTheEditorOpen) {
    // Unchanged: closes without a word.
    EXPECT_FALSE(frame->History().Changed(Scene()));
    // Adding a camera is the change that makes closing ask.
    Run(editor::Cmd::kNewCamera);
    EXPECT_TRUE(frame->History().Changed(Scene()));

    // The question itself: Cancel keeps the editor.
    QString asked;
    // The question is a modal box, so close() waits inside its event loop; a timer set beforehand
    // fires in that loop, reads the box's text and clicks Cancel.
    QTimer::singleShot(300, [&asked] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    // close() returns false when the question is cancelled, and the frame stays visible.
    EXPECT_FALSE(frame->close());
    // The question names the scene, which is still "Untitled Scene" because it was never saved.
    EXPECT_TRUE(asked.contains("Untitled Scene")) << asked.toStdString();
    EXPECT_TRUE(frame->isVisible());

    // New Scene over the changed scene asks too; Cancel keeps the camera.
    frame->Commands().SetAnswer(editor::EditorCommands::Answer::Cancel);
    Run(editor::Cmd::kNewScene);
    // The camera made by New Camera, at index 1, survives the cancelled New Scene.
    EXPECT_NE(Scene().CameraAt(1), nullptr);

    // Save writes the scene (asking for a file) and lets the editor close.
    const std::string path = work / "kept.X2";
    saveAnswer = path;
    frame->Commands().SetAnswer(editor::EditorCommands::Answer::Save);
    // Save on a scene without a file asks the save chooser, which returns the path, so the file is
    // written and closing then succeeds.
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(platform::FileExists(path));
    EXPECT_EQ(lastRequest->title, "Save Scene");
}

TEST_F(EditorTest, SavingAndUndoingBackToTheSavedStateLeaveNothingToAsk) {
    Run(editor::Cmd::kNewCamera);
    saveAnswer = work / "saved.X2";
    Run(editor::Cmd::kSaveScene);
    // Saving marks the current state as the saved one, so nothing counts as changed.
    EXPECT_FALSE(frame->History().Changed(Scene()));
    EXPECT_EQ(Scene().FilePath(), *saveAnswer);
    Run(editor::Cmd::kPointLight);
    EXPECT_TRUE(frame->History().Changed(Scene()));
    Run(editor::Cmd::kEditUndo);
    // Undoing the light returns to exactly the saved state, so the scene counts as unchanged
    // again.
    EXPECT_FALSE(frame->History().Changed(Scene()));
    // This Undo removes the camera, going back before the saved state, so the scene counts as
    // changed.
    Run(editor::Cmd::kEditUndo);  // before the save
    EXPECT_TRUE(frame->History().Changed(Scene()));
    Run(editor::Cmd::kEditRedo);
    EXPECT_FALSE(frame->History().Changed(Scene()));
}

}  // namespace

namespace {

// Counts the pixels in the area whose red, green and blue each lie within the tolerance of the
// colour; alpha is ignored.
int CountNear(const QImage& image, const QRect& area, QRgb colour, int tolerance) {
    int count = 0;
    // Clipping to the image keeps every pixel() read inside its bounds.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

TEST(EditorOverlay, TheLineShowsTheRateTimesOnePointThreeAndMegabytes) {
    // The rate is multiplied by 1.3 and shown with one decimal (100 gives 130.0); the memory is
    // divided by a million and shown with two decimals (5.5e6 gives 5.50).
    EXPECT_EQ(editor::OverlayLine(100.0f, 5.5e6), "FPS: 130.0     Mem Free: 5.50 Mb");
    EXPECT_EQ(editor::OverlayLine(0.0f, 0.0), "FPS: 0.0     Mem Free: 0.00 Mb");
}

TEST_F(EditorTest, TheOverlayLinesShowAtTheirPlacesInTheirColours) {
    // The background, about (25, 76, 127) in 8-bit values, lies far from the overlay's yellow,
    // black and red, so the counts below come from the overlay text.
    Scene().SetBackground({0.1f, 0.3f, 0.5f, 1.0f});
    Run(editor::Cmd::kRecordAnimation);
    // The spin lets frames render while recording, so the rate line and "REC" are drawn.
    Spin(1500);
    QWidget* container = frame->RenderSurface()->Container();
    // What the screen shows where the view lies.
    auto grab = [container] {
        // The container's origin is mapped to screen coordinates, and the screen itself is grabbed
        // there, so the image is what was actually shown.
        const QPoint at = container->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), container->width(), container->height())
            .toImage();
    };
    const QImage recording = grab();
    Run(editor::Cmd::kRecordAnimation);
    Spin(400);
    const QImage stopped = grab();
    ASSERT_FALSE(recording.isNull());
    // When QLX_WRITE_IMAGES names a folder, both grabs are saved there for inspection.
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        recording.save(QString(out) + "/editor-overlay.png");
        stopped.save(QString(out) + "/editor-overlay-stopped.png");
    }
    // The rate line from (11, 31) in 0xffdd00, its black shadow beside it.
    const QRect line(10, 30, 420, 20);
    // More than 60 yellow pixels and more than 20 black ones must fall inside the band of the rate
    // line.
    EXPECT_GT(CountNear(recording, line, qRgb(0xff, 0xdd, 0x00), 40), 60);
    EXPECT_GT(CountNear(recording, line, qRgb(0, 0, 0), 30), 20);
    // No yellow appears below the band, so the yellow belongs only to the one line.
    EXPECT_EQ(CountNear(recording, QRect(0, 60, 400, 200), qRgb(0xff, 0xdd, 0x00), 40), 0);
    // "REC" in red at (4, 4) only while recording.
    const QRect rec(0, 0, 40, 24);
    EXPECT_GT(CountNear(recording, rec, qRgb(0xff, 0, 0), 60), 15);
    // Once recording stops, "REC" is gone while the rate line stays.
    EXPECT_EQ(CountNear(stopped, rec, qRgb(0xff, 0, 0), 60), 0);
    EXPECT_GT(CountNear(stopped, line, qRgb(0xff, 0xdd, 0x00), 40), 60);
}

}  // namespace
