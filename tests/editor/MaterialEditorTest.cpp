// The material editor: its lists and commands (add, delete, copy, passes
// removed with the Delete key, moving, names), the texture pass page and the
// vertex-shader pages with their combo tables, colours through the picker,
// the material library, one edit step per change, and a material built in
// the editor drawn in the viewport and found in the saved scene.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "EditorTestSupport.h"
#include "editor/CColorPickerDlg.h"
#include "editor/CMaterialEditorDlg.h"
#include "editor/CTexturePassPage.h"
#include "editor/CVertexShaderPassPage.h"
#include "editor/ColourSwatch.h"
#include "editor/EditorIds.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/VertexShaderPass.h"
#include "platform/Files.h"
#include "scene/EditorAids.h"
#include "scene/MaterialBinding.h"
#include "scene/SceneFile.h"
#include "store/KeyedChunkStore.h"
#include "store/TextureLibrary.h"

namespace {

namespace Cmd = editor::Cmd;
using editor::CMaterialEditorDlg;
using editortest::Spin;

// Looks up a control by its object name, "c" followed by the number (1200 gives "c1200"),
// searching the whole subtree of root. A missing control is only a non-fatal failure, so the test
// goes on and the caller receives nullptr.
template <typename T>
T* Control(QWidget* root, int id) {
    T* control = root->findChild<T*>(QStringLiteral("c%1").arg(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// Chooses the entry with that value as a user does.
void Choose(QComboBox* combo, int value) {
    // Finds the entry by its item data, not its position, because some tables skip values (the
    // texture page's operation combo holds 15 at row 14). An ASSERT here returns from Choose only,
    // not from the calling test.
    const int index = combo->findData(value);
    ASSERT_GE(index, 0) << "value " << value << " in " << combo->objectName().toStdString();
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks, so
    // emitting it by hand runs the dialog's handlers as a real selection would.
    emit combo->activated(index);
}

std::vector<std::string> Texts(QComboBox* combo) {
    // Collects every item text in row order so a whole table can be compared with one EXPECT_EQ.
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts.push_back(combo->itemText(i).toStdString());
    }
    return texts;
}

std::vector<std::string> Texts(QTreeWidget* tree) {
    // Only top-level rows and their first column are read, which is where both editor lists show
    // material and pass names.
    std::vector<std::string> texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        texts.push_back(tree->topLevelItem(i)->text(0).toStdString());
    }
    return texts;
}

// A box of half size h with texture coordinates, as text .x data.
std::string WriteTexturedBox(const std::string& path, float h) {
    // The two characters cut from the end of the box text are put back by the closing " }\n}\n"
    // after the coordinate block is added.
    std::string text = "xof 0303txt 0032\n" + editortest::BoxMesh("Box", h);
    text.resize(text.size() - 2);  // reopen the mesh for its coordinates
    text += " MeshTextureCoords { 8;\n";
    // Bit 0 of i gives u and bit 1 gives v, so vertex 3 gets "1.0;1.0;,". Vertices 4 to 7 repeat
    // the pairs of 0 to 3. Only the last entry, i == 7, ends with ";;" to close the list.
    for (int i = 0; i < 8; ++i) {
        text += std::string(" ") + ((i & 1) != 0 ? "1.0" : "0.0") + ";" +
                ((i & 2) != 0 ? "1.0" : "0.0") + (i == 7 ? ";;\n" : ";,\n");
    }
    text += " }\n}\n";
    // Returning the path lets a caller write and name the file in one declaration.
    platform::WriteWholeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return path;
}

std::string WriteTexture(const std::string& path, QColor colour) {
    // A solid 32 by 32 image in one colour, so any texel sampled is that colour. A failed save is
    // recorded but does not stop the test.
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    return path;
}

// Every accessor looks up the current dialog and table on each call rather than caching them,
// because undo can replace materials and passes and a kept pointer would go stale.
class MaterialEditorTest : public editortest::EditorTest {
protected:
    CMaterialEditorDlg& Ed() { return *frame->MaterialEditor(); }
    QTreeWidget* Materials() { return Control<QTreeWidget>(&Ed(), 1200); }
    QTreeWidget* Passes() { return Control<QTreeWidget>(&Ed(), 1201); }
    editor::CTexturePassPage& Page() { return Ed().TexturePage(); }
    fx::MaterialTable& Table() { return Scene().Materials(); }
    fx::TexturePass& TexturePass(int32_t slot, int32_t index = 0) {
        // Assumes the pass at index is a texture pass. The tests use it with index 0, which a new
        // material fills with "Texture Shader".
        return *dynamic_cast<fx::TexturePass*>(Table().At(slot)->Pass(index));
    }
    // Counts undo entries, so each test checks how many history steps a gesture made by comparing
    // counts taken before and after it.
    size_t Steps() { return frame->History().UndoCount(); }
    void Add() { Control<QPushButton>(&Ed(), 1025)->click(); }
    void AddPass(int32_t kind) {
        // A pass is added in two moves: its kind is chosen in the kind combo, then the add button
        // appends it to the selected material's chain.
        Choose(Control<QComboBox>(&Ed(), 1195), kind);
        Control<QPushButton>(&Ed(), 1231)->click();
    }
};

TEST_F(MaterialEditorTest, TheWindowListsMaterialsAndShowsTheSelectedPassPage) {
    // The trailing spaces in the title are part of the expected text.
    EXPECT_EQ(Ed().windowTitle(), "M A T E R I A L    E D I T O R       ");
    EXPECT_FALSE(Ed().isVisible());
    Run(Cmd::kMaterialEditor);
    ASSERT_TRUE(Ed().isVisible());
    EXPECT_EQ(Ed().width(), 225);
    Ed().resize(400, 600);
    // The resize to 400 is ignored, so the width stays fixed at 225.
    EXPECT_EQ(Ed().width(), 225);
    EXPECT_EQ(Texts(Control<QComboBox>(&Ed(), 1195)),
              (std::vector<std::string>{"Fur/Grass Shader", "Toon Shader", "Bump Shader",
                                        "Texture Shader", "Null"}));
    EXPECT_EQ(Control<QComboBox>(&Ed(), 1195)->currentIndex(), 0);
    // With no material selected, the "Enable" box and button 1232 are hidden.
    EXPECT_FALSE(Control<QCheckBox>(&Ed(), 1252)->isVisible());
    EXPECT_FALSE(Control<QPushButton>(&Ed(), 1232)->isVisible());

    Add();
    // Slots start at 1. The first Add fills slot 1 and gives it a single texture pass.
    ASSERT_NE(Table().At(1), nullptr);
    EXPECT_EQ(Texts(Materials()), std::vector<std::string>{"Material #1"});
    EXPECT_EQ(Texts(Passes()), std::vector<std::string>{"Texture Shader"});
    EXPECT_EQ(Ed().SelectedSlot(), 1);
    EXPECT_EQ(Control<QLineEdit>(&Ed(), 1230)->text(), "Material #1");
    EXPECT_TRUE(Control<QCheckBox>(&Ed(), 1252)->isVisible());
    EXPECT_EQ(Ed().ShownPage(), &Page());
    EXPECT_EQ(Page().Pass(), &TexturePass(1));
    // Adding a material is a single undo step named "Add Material".
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(frame->History().UndoName(&Scene()), "Add Material");

    AddPass(fx::kToonPassKind);
    EXPECT_EQ(Texts(Passes()), (std::vector<std::string>{"Texture Shader", "Toon Shader"}));
    Passes()->setCurrentItem(Passes()->topLevelItem(1));
    editor::CVertexShaderPassPage& toon = Ed().ShaderPage(fx::kToonPassKind);
    EXPECT_EQ(Ed().ShownPage(), &toon);
    EXPECT_FALSE(Page().isVisible());
    EXPECT_EQ(toon.findChild<QGroupBox*>()->title(), "Cartoon Rendering Settings");
    // A toon pass holds an inner texture-style pass, and the toon page's inner page edits that
    // object directly.
    auto* pass = dynamic_cast<fx::ToonPass*>(Table().At(1)->Pass(1));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(toon.InnerPage().Pass(), &pass->Inner());
    // "Enable" shows and sets the selected pass's switch.
    Control<QCheckBox>(&Ed(), 1252)->click();
    // The box starts checked, so one click clears the pass's switch to 0.
    EXPECT_EQ(pass->enabled, 0);
    AddPass(fx::kNullPassKind);
    Passes()->setCurrentItem(Passes()->topLevelItem(2));
    // A Null pass has no page, so no page is shown.
    EXPECT_EQ(Ed().ShownPage(), nullptr);
    // Four steps: the material, the toon pass, the enable toggle and the Null pass.
    EXPECT_EQ(Steps(), 4u);

    // The screenshots are written only when QLX_WRITE_IMAGES names a directory. No check depends
    // on them.
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        Passes()->setCurrentItem(Passes()->topLevelItem(0));
        Spin(200);
        Ed().grab().save(QString(out) + "/material-editor.png");
        Passes()->setCurrentItem(Passes()->topLevelItem(1));
        Spin(200);
        Ed().grab().save(QString(out) + "/material-editor-toon.png");
        Ed().findChild<QScrollArea*>()->widget()->grab().save(QString(out) +
                                                              "/material-editor-toon-page.png");
        Passes()->setCurrentItem(Passes()->topLevelItem(0));
        Spin(200);
        Ed().findChild<QScrollArea*>()->widget()->grab().save(QString(out) +
                                                              "/material-editor-page.png");
    }
}

TEST_F(MaterialEditorTest, NamesDeletesCopiesAndTheDeleteKeyOnAPass) {
    // The three Adds fill slots 1, 2 and 3, named "Material #1" to "#3".
    Run(Cmd::kMaterialEditor);
    Add();
    Add();
    Add();
    // An emptied name becomes "NoName" on leaving the field.
    QLineEdit* name = Control<QLineEdit>(&Ed(), 1230);
    Materials()->setCurrentItem(Materials()->topLevelItem(0));
    name->setFocus();
    name->selectAll();
    // The name is stored on every keystroke and cut at 19 characters. The list item is renamed in
    // step.
    QTest::keyClicks(name, "Reef glass with a long name");
    EXPECT_EQ(Table().At(1)->Name(), "Reef glass with a l");  // 19 characters
    EXPECT_EQ(Materials()->topLevelItem(0)->text(0), "Reef glass with a l");
    // clear() is programmatic and does not emit textEdited, so the signal is sent by hand to stand
    // for the user emptying the field.
    name->clear();
    emit name->textEdited(QString());
    EXPECT_EQ(Table().At(1)->Name(), "");
    QFocusEvent leave(QEvent::FocusOut);
    // The empty name lasts only while editing. A focus-out event is what turns it into "NoName" in
    // the table, the field and the list.
    QApplication::sendEvent(name, &leave);
    EXPECT_EQ(Table().At(1)->Name(), "NoName");
    EXPECT_EQ(name->text(), "NoName");
    EXPECT_EQ(Materials()->topLevelItem(0)->text(0), "NoName");

    // The Delete key takes a pass out of the chain without destroying it.
    AddPass(fx::kBumpMapPassKind);
    Passes()->setCurrentItem(Passes()->topLevelItem(1));
    // Kept as a raw pointer so the test can show the object still lives after it leaves the chain.
    fx::ShaderPass* bump = Table().At(1)->Pass(1);
    ASSERT_EQ(bump->Kind(), fx::kBumpMapPassKind);
    const size_t before = Steps();
    QTest::keyClick(Passes(), Qt::Key_Delete);
    EXPECT_EQ(Table().At(1)->PassCount(), 1);
    EXPECT_EQ(Texts(Passes()), std::vector<std::string>{"Texture Shader"});
    // The removed pass moves to the dialog's unlinked list instead of being freed. That is why
    // bump can still be called below.
    ASSERT_EQ(Ed().UnlinkedPassCount(), 1u);
    EXPECT_EQ(bump->Name(), std::string("BumpMap Shader"));  // still there to call
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(Table().Count(), 3);  // the material stays

    // "Delete" destroys the material and empties its slot; nothing is selected.
    Materials()->setCurrentItem(Materials()->topLevelItem(1));
    // Row 1 is slot 2. Its removal leaves a hole and does not renumber slot 3, which keeps the
    // name "Material #3".
    Control<QPushButton>(&Ed(), 1267)->click();
    EXPECT_EQ(Table().At(2), nullptr);
    EXPECT_EQ(Ed().SelectedSlot(), 0);
    EXPECT_EQ(Texts(Materials()), (std::vector<std::string>{"NoName", "Material #3"}));
    // Deleting clears the selection, so the pass list empties, no page shows and the enable box
    // hides.
    EXPECT_EQ(Passes()->topLevelItemCount(), 0);
    EXPECT_EQ(Ed().ShownPage(), nullptr);
    EXPECT_FALSE(Control<QCheckBox>(&Ed(), 1252)->isVisible());

    // "Make Copy" of material 3 (named, two passes, a stage set) lands in
    // the first free slot, 2, with the same name and passes.
    Materials()->setCurrentItem(Materials()->topLevelItem(1));
    name->setText("Sand");
    emit name->textEdited("Sand");
    AddPass(fx::kFurGrassPassKind);
    // Stage fields are set straight on the model, not through the page, to show that the copy
    // takes data the editor never displayed.
    TexturePass(3).stages[1].enabled = 1;
    TexturePass(3).stages[1].colorOp = 7;
    ASSERT_TRUE(Ed().RunMaterialCommand(CMaterialEditorDlg::kMakeCopy));
    ASSERT_NE(Table().At(2), nullptr);
    EXPECT_EQ(Table().At(2)->Name(), "Sand");
    // Save() output is compared byte for byte, so the copy matches the original's name, passes and
    // stage settings.
    EXPECT_EQ(Table().At(2)->Save(), Table().At(3)->Save());
    EXPECT_EQ(Table().At(2)->PassCount(), 2);
    EXPECT_EQ(Texts(Materials()), (std::vector<std::string>{"NoName", "Sand", "Sand"}));
    // UserRole holds the slot number. The new item for slot 2 is appended as row 2, not placed in
    // slot order.
    EXPECT_EQ(Materials()->topLevelItem(2)->data(0, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(Ed().SelectedSlot(), 3);  // the copy's item comes at the end
    EXPECT_EQ(frame->History().UndoName(&Scene()), "Make Copy");

    // Insert adds; undo takes each command back as one step.
    QTest::keyClick(Materials(), Qt::Key_Insert);
    EXPECT_EQ(Table().Count(), 4);
    EXPECT_EQ(Ed().SelectedSlot(), 4);
    // Undo removes slot 4 and with it the selection, leaving SelectedSlot at 0.
    ASSERT_TRUE(frame->Commands().Run(Cmd::kEditUndo));
    EXPECT_EQ(Table().Count(), 3);
    EXPECT_EQ(Ed().SelectedSlot(), 0);  // the material selected went with it
    // After undo the list is in slot order again: the copy in slot 2 second.
    EXPECT_EQ(Materials()->topLevelItem(2)->data(0, Qt::UserRole).toInt(), 3);
    // Row 2 is now slot 3, the original "Sand". It is selected before undoing the copy so the test
    // can show the selection survives the undo.
    Materials()->setCurrentItem(Materials()->topLevelItem(2));
    ASSERT_TRUE(frame->Commands().Run(Cmd::kEditUndo));
    EXPECT_EQ(Table().At(2), nullptr);
    EXPECT_EQ(Texts(Materials()), (std::vector<std::string>{"NoName", "Sand"}));
    // The material selected before is selected again, its page bound anew.
    EXPECT_EQ(Ed().SelectedSlot(), 3);
    // Undo restores material objects afresh, so the page must now point at the pass now in slot 3,
    // not at the one it edited before.
    EXPECT_EQ(Page().Pass(), &TexturePass(3));
}

TEST_F(MaterialEditorTest, MenusAndMovingKeepEveryMeshOnItsMaterial) {
    Run(Cmd::kMaterialEditor);
    // Separators are skipped so only the command texts are compared.
    auto menuTexts = [](QMenu& menu) {
        std::vector<std::string> texts;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                texts.push_back(action->text().toStdString());
            }
        }
        return texts;
    };
    // An empty table gives the short menu named "c152". The full menu, "c142", appears once a
    // material exists.
    std::unique_ptr<QMenu> empty = Ed().MaterialMenu();
    EXPECT_EQ(empty->objectName(), "c152");
    EXPECT_EQ(menuTexts(*empty), (std::vector<std::string>{"Add New", "Load Materials"}));
    EXPECT_EQ(menuTexts(*Ed().PassMenu()), std::vector<std::string>{"Add\t[Ins]"});
    Add();
    Add();
    std::unique_ptr<QMenu> full = Ed().MaterialMenu();
    EXPECT_EQ(full->objectName(), "c142");
    EXPECT_EQ(menuTexts(*full),
              (std::vector<std::string>{"Add New\t[ Ins ] ", "Delete\t[ Del ] ", "Make Copy",
                                        "Save Materials", "Merge Materials", "New All",
                                        "Move Up\t[ Ctrl+Up ]", "Move Down\t[ Ctrl+Down ]"}));
    // An action is found by its object name "c" plus its command number, and it carries that
    // number as data.
    EXPECT_EQ(full->findChild<QAction*>("c32825")->data().toInt(), 32825);
    EXPECT_EQ(Ed().PassMenu()->objectName(), "c148");

    // Two objects drawn with materials 1 and 2; moving material 2 up swaps
    // the slots and the bindings follow.
    const std::string model = editortest::WriteBodyWithArm(work / "body.x");
    // The same model file is loaded twice, making objects 0 and 1.
    ASSERT_EQ(Scene().AddObjectFromFile(model), 0);
    ASSERT_EQ(Scene().AddObjectFromFile(model), 1);
    Scene().Object(0)->MakeBinding().materialNumber = 1;
    Scene().Object(1)->MakeBinding().materialNumber = 2;
    // The name is set on the model directly, so ShowMaterials is called to rebuild the list from
    // the table.
    Table().At(2)->SetName("Second");
    fx::Material* second = Table().At(2);
    Ed().ShowMaterials(&Scene());
    Materials()->setCurrentItem(Materials()->topLevelItem(1));
    // Ctrl+Up on row 1 (slot 2) swaps slots 1 and 2. Object 0, bound to 1, now points at 2, and
    // object 1, bound to 2, points at 1. Each mesh keeps the same material object.
    QTest::keyClick(Materials(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Table().At(1), second);
    EXPECT_EQ(Texts(Materials()), (std::vector<std::string>{"Second", "Material #1"}));
    EXPECT_EQ(Ed().SelectedSlot(), 1);
    EXPECT_EQ(Scene().Object(0)->Binding()->materialNumber, 2);
    EXPECT_EQ(Scene().Object(1)->Binding()->materialNumber, 1);
    EXPECT_EQ(frame->History().UndoName(&Scene()), "Move Material");
    // A second move at the top changes nothing and leaves the pointer in slot 1.
    QTest::keyClick(Materials(), Qt::Key_Up, Qt::ControlModifier);  // at the top: nothing
    EXPECT_EQ(Table().At(1), second);

    // Passes move within the chain.
    AddPass(fx::kToonPassKind);
    // Slot 1 now holds "Second" with its texture pass, so the chain becomes texture, toon, Null.
    AddPass(fx::kNullPassKind);
    Passes()->setCurrentItem(Passes()->topLevelItem(2));
    // Moving row 2 up swaps it with row 1. The selection follows the moved pass to index 1, and
    // the model's order changes with the list.
    ASSERT_TRUE(Ed().RunPassCommand(CMaterialEditorDlg::kMoveUp));
    EXPECT_EQ(Texts(Passes()), (std::vector<std::string>{"Texture Shader", "Null", "Toon Shader"}));
    EXPECT_EQ(Ed().SelectedPassIndex(), 1);
    EXPECT_EQ(Table().At(1)->Pass(1)->Kind(), fx::kNullPassKind);

    // "Wrap 2 Object" binds the selected object to the selected material,
    // switched on, with wraps for pass rows 0 and 1.
    Scene().Select(scene::SelectionKind::kObject, 1);
    Control<QPushButton>(&Ed(), 1086)->click();
    const scene::MaterialBinding* binding = Scene().Object(1)->Binding();
    EXPECT_EQ(binding->materialNumber, 1);
    EXPECT_EQ(binding->use, 1);
    EXPECT_NE(binding->Wrap(0, 0), nullptr);
    EXPECT_NE(binding->Wrap(1, 0), nullptr);
    // Wrap(row, 0) answers for rows 0 and 1 but is null for row 2.
    EXPECT_EQ(binding->Wrap(2, 0), nullptr);

    // "New All" empties the table and both lists.
    ASSERT_TRUE(Ed().RunMaterialCommand(CMaterialEditorDlg::kNewAll));
    EXPECT_EQ(Table().Count(), 0);
    EXPECT_EQ(Materials()->topLevelItemCount(), 0);
    EXPECT_EQ(Passes()->topLevelItemCount(), 0);
}

TEST_F(MaterialEditorTest, TheTexturePageListsTheNameTablesAndWritesThePass) {
    Run(Cmd::kMaterialEditor);
    const std::string texture = WriteTexture(work / "sand.bmp", QColor(200, 180, 120));
    std::string path = texture;
    // A positive id means the library registered the file. A separate copy of the path is passed,
    // and texture stays as written.
    const int32_t id = store::GetTextureLibrary()->AddTexture(path);
    ASSERT_GT(id, 0);
    Add();
    fx::TexturePass& pass = TexturePass(1);
    QWidget* page = &Page();

    QComboBox* op = Control<QComboBox>(page, 1234);
    // The operation table has 24 rows, but row 14 holds value 15. Values and rows differ, which is
    // why Choose matches by data.
    ASSERT_EQ(op->count(), 24);
    EXPECT_EQ(op->itemText(14), "Blend Texture  AlphaPM");
    EXPECT_EQ(op->itemData(14).toInt(), 15);
    EXPECT_EQ(op->itemText(22), "BumpEnvMapLuminancE");
    EXPECT_EQ(op->currentText(), "Modulate");
    EXPECT_EQ(
        Texts(Control<QComboBox>(page, 1017)),
        (std::vector<std::string>{"NONE", "POINT", "LINEAR", "ANISOTROPIC", " NONE", " NONE"}));
    EXPECT_EQ(Control<QComboBox>(page, 1018)->currentText(), "LINEAR");
    EXPECT_EQ(Texts(Control<QComboBox>(page, 1233)),
              (std::vector<std::string>{"Diffuse", "Current", "Texture", "TFactor"}));
    EXPECT_EQ(Control<QComboBox>(page, 1013)->count(), 13);
    EXPECT_EQ(Control<QComboBox>(page, 1013)->currentText(), "SRCALPHA");
    EXPECT_EQ(Control<QComboBox>(page, 1014)->itemText(12), "BOTHINVSRCALPHA");
    EXPECT_EQ(Texts(Control<QComboBox>(page, 1016)),
              (std::vector<std::string>{"Do not cull", "Cull clockwise", "Cull counterclockwise"}));
    EXPECT_EQ(Texts(Control<QComboBox>(page, 1015)),
              (std::vector<std::string>{"POINT", "WIREFRAME", "SOLID"}));
    EXPECT_EQ(Control<QComboBox>(page, 1021)->currentText(), "LESSEQUAL");
    EXPECT_EQ(Control<QComboBox>(page, 1020)->currentText(), "GREATEREQUAL");
    EXPECT_FALSE(Control<QCheckBox>(page, 1049)->isVisible());
    // Numbers are shown with four decimals, so the power default reads "10.0000".
    EXPECT_EQ(Control<QLineEdit>(page, 1092)->text(), "10.0000");

    // Stage 1 offers the mesh's own texture, stage 2 does not.
    QComboBox* textures = Control<QComboBox>(page, 1244);
    // Texture entries carry library ids as data. Stage 0 ends with "Default Texture" under data
    // 2099, which the stage 1 list lacks.
    EXPECT_EQ(Texts(textures), (std::vector<std::string>{"None", "sand.bmp", "Default Texture"}));
    EXPECT_EQ(textures->itemData(2).toInt(), 2099);
    Control<QRadioButton>(page, 10227)->click();
    EXPECT_EQ(Page().Stage(), 1);
    EXPECT_EQ(Texts(textures), (std::vector<std::string>{"None", "sand.bmp"}));
    Choose(textures, id);
    Control<QCheckBox>(page, 1246)->click();
    // Only stage 1 changes. Stage 0's texture stays at 0.
    EXPECT_EQ(pass.stages[1].textureId, id);
    EXPECT_EQ(pass.stages[1].enabled, 1);
    EXPECT_EQ(pass.stages[0].textureId, 0);

    // An argument keeps "Invert" as bit 4 and the bits beyond it.
    pass.stages[1].alphaArg2 = 0x21;  // CURRENT with alpha replication
    // Switching to stage 0 and back reloads the controls from the pass, so the value set straight
    // on the model is displayed.
    Control<QRadioButton>(page, 10226)->click();
    Control<QRadioButton>(page, 10227)->click();
    EXPECT_EQ(Control<QComboBox>(page, 1239)->currentText(), "Current");
    Control<QCheckBox>(page, 1241)->click();
    // "Invert" toggles bit 4 (0x10): 0x21 becomes 0x31. The other bits are untouched.
    EXPECT_EQ(pass.stages[1].alphaArg2, 0x31);
    Choose(Control<QComboBox>(page, 1239), 3);
    // Choosing value 3 replaces only the low argument bits: 0x31 with 1 replaced by 3 gives 0x33,
    // keeping 0x30.
    EXPECT_EQ(pass.stages[1].alphaArg2, 0x33);
    Choose(Control<QComboBox>(page, 1234), 24);
    EXPECT_EQ(pass.stages[1].colorOp, 24);
    // An operation outside the table shows no entry.
    pass.stages[1].colorOp = 0;
    Control<QRadioButton>(page, 10226)->click();
    Control<QRadioButton>(page, 10227)->click();
    // After colorOp is set to 0, a reload finds no row with data 0 and leaves the combo at -1.
    EXPECT_EQ(Control<QComboBox>(page, 1234)->currentIndex(), -1);

    // Render states and numbers.
    Choose(Control<QComboBox>(page, 1016), 1);
    Choose(Control<QComboBox>(page, 1019), 5);
    Control<QCheckBox>(page, 1294)->click();
    Control<QCheckBox>(page, 1046)->click();
    EXPECT_EQ(pass.cullMode, 1);
    EXPECT_EQ(pass.mipFilter, 5);
    // The two boxes start cleared, so one click each sets noSort and fogOff to 1.
    EXPECT_EQ(pass.noSort, 1);
    EXPECT_EQ(pass.fogOff, 1);
    const size_t before = Steps();
    QLineEdit* power = Control<QLineEdit>(page, 1092);
    power->clear();
    QTest::keyClicks(power, "12.5");
    EXPECT_EQ(pass.colours.power, 12.5f);
    // Clearing and typing "12.5" is five edits, yet they merge into a single history step.
    EXPECT_EQ(Steps(), before + 1);  // typing in one field is one step
    QTest::keyClicks(Control<QLineEdit>(page, 1293), "*");
    // A character that is not a number leaves alphaRef at 0, and the field is rewritten as
    // "0.0000".
    EXPECT_EQ(pass.alphaRef, 0.0f);
    EXPECT_EQ(Control<QLineEdit>(page, 1293)->text(), "0.0000");
}

TEST_F(MaterialEditorTest, VertexShaderPagesPickALightAndTheToonSwitches) {
    Run(Cmd::kMaterialEditor);
    ASSERT_GE(Scene().AddLight(gfx::LightType::Point), 0);
    // The second light's index is kept because the light combo stores light indices as item data.
    const int32_t second = Scene().AddLight(gfx::LightType::Directional);
    Add();
    AddPass(fx::kBumpMapPassKind);
    Passes()->setCurrentItem(Passes()->topLevelItem(1));
    editor::CVertexShaderPassPage& bump = Ed().ShaderPage(fx::kBumpMapPassKind);
    EXPECT_EQ(bump.findChild<QGroupBox*>()->title(), "Bump Mapping Settings");
    QComboBox* light = Control<QComboBox>(&bump, 1195);
    // One "None" row plus one row per light in the scene.
    ASSERT_EQ(light->count(), 3);
    EXPECT_EQ(light->itemText(0), "None");
    EXPECT_EQ(light->itemText(1).toStdString(), Scene().LightAt(0)->Label());
    Choose(light, second);
    auto* pass = static_cast<fx::VertexShaderPass*>(Table().At(1)->Pass(1));
    EXPECT_EQ(pass->lightIndex, second);
    // The "None" row carries -1, which the pass stores as its light index.
    Choose(light, -1);
    EXPECT_EQ(pass->lightIndex, -1);
    EXPECT_EQ(bump.findChild<QCheckBox*>("c1271"), nullptr);  // "Shading" is the toon's

    AddPass(fx::kToonPassKind);
    Passes()->setCurrentItem(Passes()->topLevelItem(2));
    editor::CVertexShaderPassPage& toon = Ed().ShaderPage(fx::kToonPassKind);
    auto* cartoon = static_cast<fx::ToonPass*>(Table().At(1)->Pass(2));
    Control<QCheckBox>(&toon, 1271)->click();
    // Both switches start on, so one click each sets them to 0.
    Control<QCheckBox>(&toon, 1270)->click();
    EXPECT_EQ(cartoon->shading, 0);
    EXPECT_EQ(cartoon->silhouettes, 0);
    Choose(Control<QComboBox>(&toon, 1195), 0);
    // Set straight on the inner pass so the reset can be shown to reach it too.
    cartoon->Inner().alphaBlend = 1;
    // Button 1024 restores shading, silhouettes, light and the inner pass's alphaBlend. It also
    // rereads the controls, so the checkbox and combo show the restored values.
    Control<QPushButton>(&toon, 1024)->click();
    EXPECT_EQ(cartoon->shading, 1);
    EXPECT_EQ(cartoon->silhouettes, 1);
    EXPECT_EQ(cartoon->lightIndex, -1);
    EXPECT_EQ(cartoon->Inner().alphaBlend, 0);
    EXPECT_TRUE(Control<QCheckBox>(&toon, 1271)->isChecked());
    EXPECT_EQ(Control<QComboBox>(&toon, 1195)->currentIndex(), 0);
    EXPECT_EQ(Ed().ShaderPage(fx::kFurGrassPassKind).findChild<QGroupBox*>()->title(),
              "Fur/Grass Settings");
}

TEST_F(MaterialEditorTest, ColoursGoThroughThePickerAsOneStepPerGesture) {
    Run(Cmd::kMaterialEditor);
    Add();
    fx::TexturePass* pass = &TexturePass(1);
    editor::CColorPickerDlg& picker = *frame->ColourPicker();
    auto* diffuse = Control<editor::ColourSwatch>(&Page(), 1091);
    emit diffuse->clicked();
    ASSERT_TRUE(picker.isVisible());
    // The packed colour of a white, opaque diffuse is 0xFFFFFFFF. Opening the picker on it adds no
    // step.
    EXPECT_EQ(picker.Packed(), 0xFFFFFFFFu);
    const size_t before = Steps();  // the starting colour changed nothing
    auto* red = Control<QLineEdit>(&picker, 1060);
    red->clear();
    QTest::keyClicks(red, "51");
    // The fields take 0 to 255. Red 51 becomes 51 / 255 = 0.2 in the float colour.
    EXPECT_EQ(pass->colours.diffuse, (platform::ColourF{0.2f, 1.0f, 1.0f, 1.0f}));
    auto* alpha = Control<QLineEdit>(&picker, 1025);
    alpha->clear();
    QTest::keyClicks(alpha, "0");
    EXPECT_EQ(pass->colours.diffuse.a, 0.0f);
    // The red and the alpha edits together make one step, named after the swatch.
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(frame->History().UndoName(&Scene()), "Diffuse");

    // The texture factor is the pass's own colour.
    emit Control<editor::ColourSwatch>(&Page(), 1068)->clicked();
    EXPECT_EQ(picker.Packed(), 0u);
    Control<QLineEdit>(&picker, 1061)->setText("255");
    emit Control<QLineEdit>(&picker, 1061)->textEdited("255");
    // Packing puts green in bits 8 to 15, so green 255 with everything else 0 gives 0x0000FF00.
    EXPECT_EQ(pass->textureFactor, 0x0000FF00u);
    EXPECT_EQ(Steps(), before + 2);

    // Undo puts the colours back; the picker no longer writes into the
    // pass that undo replaced.
    ASSERT_TRUE(frame->Commands().Run(Cmd::kEditUndo));
    // Undo replaces the pass object, so the pointer is fetched again.
    pass = &TexturePass(1);
    EXPECT_EQ(pass->textureFactor, 0u);
    // After that undo the picker is cut loose, so the edit below writes nowhere and the factor
    // stays 0.
    EXPECT_FALSE(picker.HasTarget());
    Control<QLineEdit>(&picker, 1062)->setText("9");
    emit Control<QLineEdit>(&picker, 1062)->textEdited("9");
    EXPECT_EQ(pass->textureFactor, 0u);
    ASSERT_TRUE(frame->Commands().Run(Cmd::kEditUndo));
    // The second undo takes the diffuse gesture back to white.
    EXPECT_EQ(TexturePass(1).colours.diffuse, (platform::ColourF{1.0f, 1.0f, 1.0f, 1.0f}));

    // Swatches of other dialogs open the same picker (the grid colour).
    Run(Cmd::kSetupGrid);
    ASSERT_NE(frame->GridSetup(), nullptr);
    QPushButton* gridColour = nullptr;
    // The grid dialog's button is found by its text rather than by an object name.
    for (QPushButton* button : frame->GridSetup()->findChildren<QPushButton*>()) {
        if (button->text() == "Grid Color") {
            gridColour = button;
        }
    }
    ASSERT_NE(gridColour, nullptr);
    gridColour->click();
    EXPECT_TRUE(picker.isVisible());
    Control<QLineEdit>(&picker, 1060)->setText("0");
    emit Control<QLineEdit>(&picker, 1060)->textEdited("0");
    // The same picker now writes into the grid colour of the shared editor settings.
    EXPECT_EQ(scene::SharedEditorAids().Settings().gridColour.r, 0.0f);
    frame->GridSetup()->close();
}

TEST_F(MaterialEditorTest, TheLibraryKeepsTheTexturesOfMaterialsNoMeshDraws) {
    Run(Cmd::kMaterialEditor);
    const std::string texture = WriteTexture(work / "kelp.bmp", QColor(10, 200, 30));
    Add();
    // openAnswer is returned by the fixture's file chooser, so "Browse" loads this file into the
    // library and stage 0.
    openAnswer = texture;
    Control<QPushButton>(&Page(), 1245)->click();  // "Browse"
    const int32_t id = TexturePass(1).stages[0].textureId;
    ASSERT_GT(id, 0);
    // The library records only the file name, not the directory.
    EXPECT_EQ(store::GetTextureLibrary()->Record(id)->name, "kelp.bmp");
    EXPECT_EQ(Control<QComboBox>(&Page(), 1244)->currentText(), "kelp.bmp");
    Control<QCheckBox>(&Page(), 1246)->click();

    saveAnswer = work / "reef.d3M";
    ASSERT_TRUE(Ed().RunMaterialCommand(CMaterialEditorDlg::kSaveMaterials));
    ASSERT_TRUE(platform::FileExists(work / "reef.d3M"));
    const std::optional<platform::Bytes> bytes = platform::ReadWholeFile(work / "reef.d3M");
    ASSERT_TRUE(bytes);
    store::KeyedChunkStore file;
    // The materials file is a compressed keyed store, and its chunk 0 is itself a keyed store of
    // texture entries.
    ASSERT_TRUE(file.LoadCompressed(*bytes));
    store::KeyedChunkStore list;
    ASSERT_TRUE(list.Load(file.GetSpan(0)));
    // Entries are keyed by a base plus the texture id. Each has a fixed size and starts with a
    // NUL-terminated name.
    const std::span<const uint8_t> entry = list.GetSpan(store::kTextureListEntryKeyBase + id);
    ASSERT_EQ(entry.size(), store::kTextureListEntrySize);
    EXPECT_STREQ(reinterpret_cast<const char*>(entry.data()), "kelp.bmp");

    ASSERT_TRUE(Ed().RunMaterialCommand(CMaterialEditorDlg::kNewAll));
    EXPECT_EQ(Table().Count(), 0);
    openAnswer = work / "reef.d3M";
    std::unique_ptr<QMenu> menu = Ed().MaterialMenu();
    EXPECT_EQ(menu->objectName(), "c152");
    const size_t before = Steps();
    ASSERT_TRUE(Ed().RunMaterialCommand(CMaterialEditorDlg::kMergeMaterials));
    ASSERT_EQ(Table().Count(), 1);
    // After New All empties the table, merging brings back the texture under the same library id.
    EXPECT_EQ(TexturePass(1).stages[0].textureId, id);
    EXPECT_EQ(Texts(Materials()), std::vector<std::string>{"Material #1"});
    // The merge is one undo step.
    EXPECT_EQ(Steps(), before + 1);
    // A cancelled chooser merges nothing and makes no step.
    openAnswer.reset();
    ASSERT_TRUE(Ed().RunMaterialCommand(CMaterialEditorDlg::kMergeMaterials));
    EXPECT_EQ(Table().Count(), 1);
    EXPECT_EQ(Steps(), before + 1);
}

// What the screen shows where the viewport lies.
QImage GrabViewport(editor::CMainFrame& frame) {
    // The area is taken from the screen at the container's global position, not from the widget,
    // so the rendered picture is what gets read.
    QWidget* container = frame.RenderSurface()->Container();
    const QPoint at = container->mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, at.x(), at.y(), container->width(), container->height())
                            .toImage();
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        shot.save(QString(out) + "/material-viewport.png");
    }
    return shot;
}

// The average colour of a square of 2 half + 1 pixels around a point.
QColor Average(const QImage& image, QPoint centre, int half) {
    // The square has side 2 × half + 1 (half 4 gives 81 pixels). Integer division rounds each
    // channel down. A negative half visits nothing and returns an invalid colour.
    int r = 0;
    int g = 0;
    int b = 0;
    int n = 0;
    for (int y = centre.y() - half; y <= centre.y() + half; ++y) {
        for (int x = centre.x() - half; x <= centre.x() + half; ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    }
    return n > 0 ? QColor(r / n, g / n, b / n) : QColor();
}

TEST_F(MaterialEditorTest, AStageBlendAndColourSetInTheEditorAreDrawnAndSaved) {
    // A scene with a textured box, opened as a user opens one.
    const std::string box = WriteTexturedBox(work / "box.x", 1.0f);
    const std::string texture = WriteTexture(work / "tile.bmp", QColor(255, 200, 100));
    {
        // The scene is built and saved in its own block, then reopened through the command, so the
        // test starts from a file as a user would.
        scene::Scene made;
        ASSERT_EQ(made.AddObjectFromFile(box), 0);
        // Ahead of the default camera at (-10, 3, 0), which looks along +x,
        // far enough for the background to show around it.
        made.Object(0)->Block().SetPosition({12.0f, 3.0f, 0.0f});
        ASSERT_TRUE(scene::SaveScene(made, work / "start.X2"));
    }
    openAnswer = work / "start.X2";
    Run(Cmd::kOpenScene);
    ASSERT_EQ(Scene().FilePath(), work / "start.X2");
    ASSERT_NE(Scene().Object(0), nullptr);
    // A pure blue background gives the blend a known colour to mix with.
    Scene().SetBackground({0.0f, 0.0f, 1.0f, 1.0f});
    // The object is selected so "Wrap 2 Object" binds the new material to it.
    Scene().Select(scene::SelectionKind::kObject, 0);

    // A material for the box, its first stage textured and blended with the
    // texture factor's alpha, lights off.
    Run(Cmd::kMaterialEditor);
    Add();
    Control<QPushButton>(&Ed(), 1086)->click();  // "Wrap 2 Object"
    QWidget* page = &Page();
    Control<QCheckBox>(page, 1246)->click();
    openAnswer = texture;
    Control<QPushButton>(page, 1245)->click();
    Choose(Control<QComboBox>(page, 1233), 2);  // CArg1 Texture
    Choose(Control<QComboBox>(page, 1234), 4);  // Modulate
    Choose(Control<QComboBox>(page, 1235), 3);  // CArg2 TFactor
    Choose(Control<QComboBox>(page, 1237), 3);  // AArg1 TFactor
    Choose(Control<QComboBox>(page, 1238), 2);  // Use Arg 1
    Control<QCheckBox>(page, 1050)->click();    // "Use Lights" off
    Control<QCheckBox>(page, 1042)->click();    // "Alpha Blend."
    Choose(Control<QComboBox>(page, 1013), 5);  // SRCALPHA
    Choose(Control<QComboBox>(page, 1014), 6);  // INVSRCALPHA

    // The texture factor (128, 255, 0) at alpha 128 through the picker.
    emit Control<editor::ColourSwatch>(page, 1068)->clicked();
    editor::CColorPickerDlg& picker = *frame->ColourPicker();
    const std::pair<int, const char*> typed[] = {
        {1060, "128"}, {1061, "255"}, {1062, "0"}, {1025, "128"}};
    // Each field is cleared and typed key by key, as a user would enter the four values.
    for (const auto& [id, text] : typed) {
        QLineEdit* edit = Control<QLineEdit>(&picker, id);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    const fx::TexturePass& pass = TexturePass(1);
    // Alpha sits in bits 24 to 31, then red, green and blue: 128, 128, 255, 0 gives 0x8080FF00.
    EXPECT_EQ(pass.textureFactor, 0x8080FF00u);

    // Texel x factor = (255, 200, 0) x (128, 255, 0) / 255 = (128, 200, 0);
    // at alpha 128/255 over the blue background: (64, 100, 127).
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        Ed().move(frame->geometry().right() - 240, frame->geometry().top() + 80);
        picker.move(frame->geometry().right() - 540, frame->geometry().top() + 480);
        Spin(800);
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
            QString(out) + "/material-editor-screen.png");
    }
    // Nothing selected: no selection box over the face.
    Ed().hide();
    picker.hide();
    Scene().ClearSelection();
    Spin(1500);
    const QImage shot = GrabViewport(*frame);
    ASSERT_FALSE(shot.isNull());
    const QColor seen = Average(shot, {shot.width() / 2, shot.height() / 2}, 4);
    // The centre is averaged over 9 by 9 pixels, with 6 allowed for rounding. Red 128 × 128 / 255
    // ≈ 64, green 200 × 128 / 255 ≈ 100, blue 255 × 127 / 255 = 127.
    EXPECT_NEAR(seen.red(), 64, 6);
    EXPECT_NEAR(seen.green(), 100, 6);
    EXPECT_NEAR(seen.blue(), 127, 6);
    // A point 12 pixels from the left edge lies beside the box and must show the blue background.
    const QColor beside = Average(shot, {12, shot.height() / 2}, 4);
    EXPECT_NEAR(beside.red(), 0, 6);
    EXPECT_NEAR(beside.blue(), 255, 6);

    // The saved scene holds the material, its texture and the binding.
    saveAnswer = work / "out.X2";
    Run(Cmd::kSaveScene);
    const std::optional<platform::Bytes> bytes = platform::ReadWholeFile(work / "out.X2");
    ASSERT_TRUE(bytes);
    store::KeyedChunkStore file;
    ASSERT_TRUE(file.LoadCompressed(*bytes));
    fx::MaterialTable saved;
    // The materials are read into a fresh table from the scene file's materials chunk, so the
    // values checked below come from disk.
    ASSERT_TRUE(saved.Load(file.GetSpan(scene::SceneFileKey::kMaterials)));
    ASSERT_NE(saved.At(1), nullptr);
    const auto* stored = dynamic_cast<const fx::TexturePass*>(saved.At(1)->Pass(0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->stages[0].enabled, 1);
    EXPECT_EQ(stored->stages[0].colorArg2, 3);
    EXPECT_EQ(stored->stages[0].alphaOp, 2);
    EXPECT_EQ(stored->alphaBlend, 1);
    EXPECT_EQ(stored->srcBlend, 5);
    EXPECT_EQ(stored->destBlend, 6);
    EXPECT_EQ(stored->useLights, 0);
    EXPECT_EQ(stored->textureFactor, 0x8080FF00u);
    store::KeyedChunkStore list;
    ASSERT_TRUE(list.Load(file.GetSpan(scene::SceneFileKey::kTextureList)));
    const std::span<const uint8_t> entry =
        list.GetSpan(store::kTextureListEntryKeyBase + stored->stages[0].textureId);
    ASSERT_EQ(entry.size(), store::kTextureListEntrySize);
    EXPECT_STREQ(reinterpret_cast<const char*>(entry.data()), "tile.bmp");

    // Each of those changes was its own step; the colour typed in four
    // fields made one per field.
    EXPECT_EQ(frame->History().UndoName(&Scene()), "Tex Factor");
}

}  // namespace
