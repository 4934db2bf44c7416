/*
 * Keeps a tool window in step with the current scene's material table: the left tree lists the
 * occupied slots, the right tree lists the selected material's passes, and a page for the selected
 * pass's kind is shown beneath them. State sits in m_scene, m_slot (0 for none) and m_passIndex
 * (-1 for none), and m_rebuilding makes the tree and check-box handlers ignore changes the code
 * makes itself. Every edit first passes the EditedScene check, which lets only the current scene
 * be changed, then takes an undo checkpoint through BeforeEdit, changes the table, and finally
 * notifies the scene, with m_notifying set so the editor's own list reset does not unbind it. A
 * 100 ms timer and showEvent call Sync, which rebinds the lists whenever a different scene has
 * become current.
 */
#include "editor/CMaterialEditorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "editor/CColorPickerDlg.h"
#include "editor/CMainFrame.h"
#include "editor/CTexturePassPage.h"
#include "editor/CVertexShaderPassPage.h"
#include "editor/ColourSwatch.h"
#include "editor/EditorIds.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/VertexShaderPass.h"
#include "platform/Colour.h"
#include "scene/MaterialLibrary.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"

namespace editor {

namespace {

// Controls of template 14403.
constexpr int kMaterials = 1200;
constexpr int kPasses = 1201;
constexpr int kName = 1230;
constexpr int kKinds = 1195;
constexpr int kAddPassButton = 1231;
constexpr int kAddButton = 1025;
constexpr int kDeleteButton = 1267;
constexpr int kWrapButton = 1086;
constexpr int kEnable = 1252;
constexpr int kFromHere = 1232;

// Interval of the timer that, while the window is visible, calls Sync and refreshes the page being
// shown.
constexpr int kRefreshMs = 100;
// Fixed height of both the material tree and the pass tree.
constexpr int kTreeHeight = 130;
// Written into the name box, and stored as the name, when the box loses focus while empty.
constexpr const char* kNoName = "NoName";

// The pass kinds as the combo gets them, each inserted at the top.
constexpr std::pair<const char*, int32_t> kPassKinds[] = {
    {"Null", fx::kNullPassKind},
    {"Texture Shader", fx::kTexturePassKind},
    {"Bump Shader", fx::kBumpMapPassKind},
    {"Toon Shader", fx::kToonPassKind},
    {"Fur/Grass Shader", fx::kFurGrassPassKind},
};

// Makes a button whose object name comes from its control id and that is not an auto-default
// button. Its minimum width is the text's advance plus 12 px.
QPushButton* Button(QWidget* parent, int id, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(ObjectName(id));
    button->setAutoDefault(false);
    // As narrow as the text allows, not the style's usual width.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 12);
    return button;
}

// Both lists are flat, headerless, single-column trees whose context menus are raised through
// customContextMenuRequested, which the constructor connects to ShowMenu.
QTreeWidget* Tree(QWidget* parent, int id) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(ObjectName(id));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setFixedHeight(kTreeHeight);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    return tree;
}

// The id goes into the action's data, which ShowMenu reads back to choose the command. Positive
// ids get their ObjectName; any id that is not positive is named "moveUp" if it equals kMoveUp and
// "moveDown" otherwise.
QAction* AddItem(QMenu& menu, const char* text, int id) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setData(id);
    action->setObjectName(
        id > 0 ? ObjectName(id)
               : QString::fromLatin1(id == CMaterialEditorDlg::kMoveUp ? "moveUp" : "moveDown"));
    return action;
}

// Gives the current key frame while recording and nullopt otherwise; it is passed with every
// colour write in ApplyColour.
fx::RecordFrame Frame() {
    return scene::Recording() ? fx::RecordFrame(scene::CurrentKeyFrame()) : std::nullopt;
}

// Gives the pass's current packed value for one colour, so ApplyColour can skip writes that change
// nothing and EditColour can seed the picker. Emissive reads the ambient colour, and the texture
// factor is already stored packed. Values outside the enum give 0.
uint32_t PackedOf(const fx::TexturePass& pass, PassColour which) {
    switch (which) {
        case PassColour::Diffuse:
            return platform::PackColour(pass.colours.diffuse);
        case PassColour::Emissive:
            return platform::PackColour(pass.colours.ambient);
        case PassColour::Specular:
            return platform::PackColour(pass.colours.specular);
        case PassColour::TextureFactor:
            return pass.textureFactor;
    }
    return 0;
}

// Gives the address of the field behind a colour; ApplyColour uses it as the coalescing key for
// the undo step. Values outside the enum give the pass's own address.
const void* FieldOf(const fx::TexturePass& pass, PassColour which) {
    switch (which) {
        case PassColour::Diffuse:
            return &pass.colours.diffuse;
        case PassColour::Emissive:
            return &pass.colours.ambient;
        case PassColour::Specular:
            return &pass.colours.specular;
        case PassColour::TextureFactor:
            return &pass.textureFactor;
    }
    return &pass;
}

// Gives the undo step name for a colour edit.
const char* NameOf(PassColour which) {
    switch (which) {
        case PassColour::Diffuse:
            return "Diffuse";
        case PassColour::Emissive:
            return "Emissive";
        case PassColour::Specular:
            return "Specular";
        case PassColour::TextureFactor:
            return "Tex Factor";
    }
    return "Color";
}

}  // namespace

// A tool window over the frame with a fixed width. The controls sit in a scroll area whose
// vertical bar is always shown, and the per-kind pages are added later to m_pageArea, below the
// buttons.
CMaterialEditorDlg::CMaterialEditorDlg(CMainFrame& frame)
    : QWidget(&frame, Qt::Tool), m_frame(frame) {
    setObjectName(ObjectName(Tpl::kMaterialEditor));
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedWidth(kWidth);
    setMinimumHeight(200);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // A narrow window: its text is a little smaller than the main window's.
    QFont small = font();
    // Scales the font to 85%, but never below 7 pt. For example, 9 pt becomes 7.65 pt, while 8 pt
    // would give 6.8 pt and is raised to 7.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.85));
    setFont(small);

    auto* content = new QWidget(m_scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(4);
    auto* top = new QGridLayout;
    top->setSpacing(3);
    m_materials = Tree(content, kMaterials);
    m_passes = Tree(content, kPasses);
    m_name = new QLineEdit(content);
    m_name->setObjectName(ObjectName(kName));
    m_name->setMaxLength(static_cast<int>(fx::Material::kNameWidth) - 1);
    m_kinds = new QComboBox(content);
    m_kinds->setObjectName(ObjectName(kKinds));
    m_kinds->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_kinds->setMinimumContentsLength(4);
    // Inserting each kind at index 0 reverses the array's order, so "Fur/Grass Shader" comes first
    // and "Null" last. Each item's data holds the pass kind.
    for (const auto& [text, kind] : kPassKinds) {
        m_kinds->insertItem(0, QString::fromLatin1(text), kind);
    }
    // Index 0 is the last kind inserted, "Fur/Grass Shader", so that kind is preselected for
    // AddPass.
    m_kinds->setCurrentIndex(0);
    QPushButton* addPass = Button(content, kAddPassButton, "+");
    addPass->setFixedWidth(24);
    QPushButton* add = Button(content, kAddButton, "Add");
    QPushButton* remove = Button(content, kDeleteButton, "Delete");
    QPushButton* wrap = Button(content, kWrapButton, "Wrap 2 Object");
    QPushButton* fromHere = Button(content, kFromHere, "From here");
    fromHere->hide();
    m_enable = new QCheckBox(QStringLiteral("Enable"), content);
    m_enable->setObjectName(ObjectName(kEnable));
    // RefreshPassList shows the check box only while a material is selected.
    m_enable->hide();

    top->addWidget(new QLabel(QStringLiteral("Materials"), content), 0, 0);
    top->addWidget(new QLabel(QStringLiteral("Shader List"), content), 0, 1);
    top->addWidget(m_materials, 1, 0);
    top->addWidget(m_passes, 1, 1);
    top->addWidget(m_name, 2, 0);
    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(2);
    kindRow->addWidget(m_kinds, 1);
    kindRow->addWidget(addPass);
    top->addLayout(kindRow, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    top->addLayout(buttons, 3, 0);
    top->addWidget(m_enable, 3, 1);
    top->addWidget(wrap, 4, 0, 1, 2);
    top->addWidget(fromHere, 5, 0);
    top->setColumnStretch(0, 1);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);
    m_pageArea = new QVBoxLayout;
    m_pageArea->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_pageArea);
    layout->addStretch(1);
    m_scroll->setWidget(content);
    resize(kWidth, 560);

    // A user's selection sets m_slot from the item's UserRole slot number, or to 0 when no item is
    // current. It then fills the name box and rebuilds the pass list, which selects pass 0.
    // Selection changes made during a rebuild are ignored.
    connect(m_materials, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                if (m_rebuilding) {
                    return;
                }
                m_slot = item != nullptr ? item->data(0, Qt::UserRole).toInt() : 0;
                const fx::Material* material = SelectedMaterial();
                m_name->setText(material != nullptr ? QString::fromStdString(material->Name())
                                                    : QString());
                RefreshPassList();
            });
    // Pass items carry their pass index in UserRole, and SelectPass shows the matching page.
    connect(m_passes, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                if (!m_rebuilding && item != nullptr) {
                    SelectPass(item->data(0, Qt::UserRole).toInt());
                }
            });
    // Menu positions are mapped to global coordinates for QMenu::exec in ShowMenu.
    connect(m_materials, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(false, m_materials->mapToGlobal(at)); });
    connect(m_passes, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(true, m_passes->mapToGlobal(at)); });
    connect(add, &QPushButton::clicked, this, &CMaterialEditorDlg::AddMaterial);
    connect(remove, &QPushButton::clicked, this, &CMaterialEditorDlg::DeleteMaterial);
    connect(addPass, &QPushButton::clicked, this, &CMaterialEditorDlg::AddPass);
    connect(wrap, &QPushButton::clicked, this, &CMaterialEditorDlg::WrapToObject);
    // textEdited fires only on user typing, not on setText, so filling the box from a material
    // never renames it.
    connect(m_name, &QLineEdit::textEdited, this, &CMaterialEditorDlg::Rename);
    // The toggle also fires when SelectPass calls setChecked. The m_rebuilding guard and the
    // comparison with the pass's current flag keep that from making an undo step.
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        fx::ShaderPass* pass = SelectedPass();
        if (m_rebuilding || pass == nullptr || EditedScene() == nullptr ||
            (pass->enabled != 0) == on) {
            return;
        }
        BeforeEdit("Enable Pass");
        pass->enabled = on ? 1 : 0;
    });
    // The filter turns Insert, Delete and Ctrl+Up/Down on the trees into commands, and handles
    // focus leaving the name box.
    for (QObject* watched : {static_cast<QObject*>(m_materials), static_cast<QObject*>(m_passes),
                             static_cast<QObject*>(m_name)}) {
        watched->installEventFilter(this);
    }

    EditorEvents& events = m_frame.Events();
    // Rebinds to whatever scene is current, not to the scene the signal names.
    connect(&events, &EditorEvents::materialsRefreshed, this,
            [this](scene::Scene*) { ShowMaterials(scene::GetSceneRuntime().currentScene); });
    // MaterialsChanged sets m_notifying while it raises the reset, so the editor's own reset keeps
    // its selection. A reset from elsewhere clears the lists.
    connect(&events, &EditorEvents::materialListReset, this, [this] {
        if (!m_notifying) {
            Unbind();
        }
    });
    // Restores the slot and pass that Unbind last recorded, but only for the shown scene and only
    // if that slot still holds a material. A recorded pass of -1 leaves the first pass that
    // RefreshPassList selected.
    connect(&events, &EditorEvents::sceneRestored, this, [this](scene::Scene* scene) {
        if (scene != m_scene || Table() == nullptr || Table()->At(m_lastSlot) == nullptr) {
            return;
        }
        const int32_t pass = m_lastPassIndex;
        SelectMaterial(m_lastSlot);
        if (pass >= 0) {
            SelectPass(pass);
        }
    });
    connect(&events, &EditorEvents::treeRefreshed, this, [this](scene::Scene*) {
        // New or renamed lights show in the light lists.
        if (auto* page = qobject_cast<CVertexShaderPassPage*>(m_shown)) {
            page->RefreshLights();
        }
    });

    m_refresh = new QTimer(this);
    m_refresh->setInterval(kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        if (!isVisible()) {
            return;
        }
        Sync();
        if (m_shown == nullptr) {
            return;
        }
        if (m_shown == m_texturePage) {
            m_texturePage->Refresh();
        } else if (auto* page = qobject_cast<CVertexShaderPassPage*>(m_shown)) {
            page->InnerPage().Refresh();
        }
    });
    m_refresh->start();

    ShowMaterials(scene::GetSceneRuntime().currentScene);
    hide();
}

CMaterialEditorDlg::~CMaterialEditorDlg() = default;

void CMaterialEditorDlg::Sync() {
    // The scene made current without a word to the editor (at start-up, by
    // the project) is shown as soon as the editor is used.
    scene::Scene* current = scene::GetSceneRuntime().currentScene;
    if (current != m_scene) {
        ShowMaterials(current);
    }
}

// Syncing before the window shows makes it open on the scene that is current now.
void CMaterialEditorDlg::showEvent(QShowEvent* event) {
    Sync();
    QWidget::showEvent(event);
}

// Null whenever EditedScene is null, so editing commands that check it do nothing for a scene that
// is no longer current.
fx::MaterialTable* CMaterialEditorDlg::Table() {
    scene::Scene* scene = EditedScene();
    return scene != nullptr ? &scene->Materials() : nullptr;
}

scene::Scene* CMaterialEditorDlg::EditedScene() {
    // Only the current scene is edited: a table shown for a scene that is
    // no longer current is left alone.
    return m_scene != nullptr && m_scene == scene::GetSceneRuntime().currentScene ? m_scene
                                                                                  : nullptr;
}

// Reads from m_scene even when that scene is not current. Only edits are limited to EditedScene.
// Slot 0 always means no material.
fx::Material* CMaterialEditorDlg::SelectedMaterial() const {
    return m_scene != nullptr && m_slot > 0 ? m_scene->Materials().At(m_slot) : nullptr;
}

fx::ShaderPass* CMaterialEditorDlg::SelectedPass() const {
    const fx::Material* material = SelectedMaterial();
    return material != nullptr ? material->Pass(m_passIndex) : nullptr;
}

// Records an undo checkpoint before a change, and only for the current scene. The coalesce key
// goes on to Checkpoint: Rename passes the name box's address and ApplyColour passes the colour
// field's address. EndGesture, called when the name box loses focus, ends the run.
void CMaterialEditorDlg::BeforeEdit(const char* name, uintptr_t coalesce) {
    if (scene::Scene* scene = EditedScene()) {
        m_frame.History().Checkpoint(*scene, name, coalesce);
    }
}

void CMaterialEditorDlg::EndGesture() {
    m_frame.History().EndCoalescing();
}

// Raises textureShown with the given id on the frame's events.
void CMaterialEditorDlg::ShowTexture(int32_t id) {
    emit m_frame.Events().textureShown(id);
}

// Refreshes only the scene tree, leaving the material list as it is.
void CMaterialEditorDlg::TexturesChanged() {
    if (scene::Scene* scene = EditedScene()) {
        scene::Notifications().RefreshTree(*scene);
    }
}

// Announces a change to the material table: the material list is reset and the scene tree
// refreshed. m_notifying stays set for the reset so the materialListReset handler does not unbind
// this editor.
void CMaterialEditorDlg::MaterialsChanged() {
    scene::Scene* scene = EditedScene();
    if (scene == nullptr) {
        return;
    }
    m_notifying = true;
    scene::Notifications().ResetMaterialList();
    scene::Notifications().RefreshTree(*scene);
    m_notifying = false;
}

// Lists and pages.

void CMaterialEditorDlg::Unbind() {
    if (m_slot > 0) {
        m_lastSlot = m_slot;
        m_lastPassIndex = m_passIndex;
    }
    m_slot = 0;
    m_passIndex = -1;
    HidePages();
    m_rebuilding = true;
    m_materials->clear();
    m_passes->clear();
    m_name->clear();
    m_enable->hide();
    m_rebuilding = false;
}

// Each page is given a null pass before hiding, so no page keeps pointing into a material.
// materialPassShown with null is raised only if a page was showing.
void CMaterialEditorDlg::HidePages() {
    if (m_texturePage != nullptr) {
        m_texturePage->Show(nullptr);
        m_texturePage->hide();
    }
    for (CVertexShaderPassPage* page : {m_bumpPage, m_toonPage, m_furPage}) {
        if (page != nullptr) {
            page->Show(nullptr);
            page->hide();
        }
    }
    if (m_shown != nullptr) {
        m_shown = nullptr;
        emit m_frame.Events().materialPassShown(m_scene, nullptr);
    }
}

// Unbind runs first, so after switching scenes no material is selected and the pass list stays
// empty.
void CMaterialEditorDlg::ShowMaterials(scene::Scene* scene) {
    Unbind();
    m_scene = scene;
    RefreshMaterialList();
    RefreshPassList();
}

// Linear search by the UserRole slot. Slot 0 is never listed, so it always gives null.
QTreeWidgetItem* CMaterialEditorDlg::MaterialItem(int32_t slot) const {
    for (int i = 0; i < m_materials->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_materials->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == slot) {
            return item;
        }
    }
    return nullptr;
}

// Updates the list in place: items whose slot is now empty are deleted, the rest are renamed, and
// occupied slots without an item are appended. Appending means the rows follow insertion order,
// not slot order: with rows for slots 1 and 3, a new material in slot 2 is listed after 3.
void CMaterialEditorDlg::RefreshMaterialList() {
    m_rebuilding = true;
    const fx::MaterialTable* table = m_scene != nullptr ? &m_scene->Materials() : nullptr;
    // Items of emptied slots go; the others show their material's name.
    for (int i = m_materials->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = m_materials->topLevelItem(i);
        const fx::Material* material =
            table != nullptr ? table->At(item->data(0, Qt::UserRole).toInt()) : nullptr;
        if (material == nullptr) {
            delete m_materials->takeTopLevelItem(i);
        } else {
            item->setText(0, QString::fromStdString(material->Name()));
        }
    }
    if (table != nullptr) {
        for (int32_t slot = 1; slot < fx::MaterialTable::kSlots; ++slot) {
            const fx::Material* material = table->At(slot);
            if (material != nullptr && MaterialItem(slot) == nullptr) {
                auto* item = new QTreeWidgetItem(m_materials);
                item->setText(0, QString::fromStdString(material->Name()));
                item->setData(0, Qt::UserRole, slot);
            }
        }
    }
    // Re-selects m_slot's item. If that slot was emptied, the selection and m_slot are reset to
    // none.
    QTreeWidgetItem* current = MaterialItem(m_slot);
    m_materials->setCurrentItem(current);
    if (current == nullptr) {
        m_slot = 0;
        m_materials->clearSelection();
    }
    m_rebuilding = false;
}

// Rebuilds the pass list for the selected material with one item per pass, each carrying its
// index. m_passIndex is reset before SelectPass(0), so a material without passes ends with no pass
// selected and its pages hidden.
void CMaterialEditorDlg::RefreshPassList() {
    m_rebuilding = true;
    m_passes->clear();
    const fx::Material* material = SelectedMaterial();
    if (material != nullptr) {
        for (int32_t k = 0; k < material->PassCount(); ++k) {
            auto* item = new QTreeWidgetItem(m_passes);
            item->setText(0, QString::fromLatin1(material->Pass(k)->Name()));
            item->setData(0, Qt::UserRole, k);
        }
    }
    m_enable->setVisible(material != nullptr);
    m_rebuilding = false;
    m_passIndex = -1;
    if (material != nullptr && material->PassCount() > 0) {
        SelectPass(0);
    } else {
        HidePages();
    }
}

// A slot without a material becomes 0, which clears the selection. When the slot is already
// selected, nothing is rebuilt.
void CMaterialEditorDlg::SelectMaterial(int32_t slot) {
    if (m_scene == nullptr || m_scene->Materials().At(slot) == nullptr) {
        slot = 0;
    }
    QTreeWidgetItem* item = MaterialItem(slot);
    if (item != nullptr && item == m_materials->currentItem() && slot == m_slot) {
        return;
    }
    m_slot = slot;
    m_rebuilding = true;
    m_materials->setCurrentItem(item);
    m_rebuilding = false;
    const fx::Material* material = SelectedMaterial();
    m_name->setText(material != nullptr ? QString::fromStdString(material->Name()) : QString());
    RefreshPassList();
}

// Created on first use inside the scroll content and kept for later passes; SelectPass shows or
// hides it.
CTexturePassPage& CMaterialEditorDlg::TexturePage() {
    if (m_texturePage == nullptr) {
        m_texturePage = new CTexturePassPage(*this, m_scroll->widget());
        m_texturePage->hide();
        m_pageArea->addWidget(m_texturePage);
    }
    return *m_texturePage;
}

// Bump and toon kinds have their own pages, and any other kind shares the fur/grass page. Each
// page is made once, on first use.
CVertexShaderPassPage& CMaterialEditorDlg::ShaderPage(int32_t kind) {
    CVertexShaderPassPage** page = kind == fx::kBumpMapPassKind ? &m_bumpPage
                                   : kind == fx::kToonPassKind  ? &m_toonPage
                                                                : &m_furPage;
    if (*page == nullptr) {
        *page = new CVertexShaderPassPage(kind, *this, m_scroll->widget());
        (*page)->hide();
        m_pageArea->addWidget(*page);
    }
    return **page;
}

// An index with no pass is ignored, and the previous selection stays. The tree item is set only
// when it differs, and under m_rebuilding so the pass list's handler does not run again.
void CMaterialEditorDlg::SelectPass(int32_t index) {
    const fx::Material* material = SelectedMaterial();
    fx::ShaderPass* pass = material != nullptr ? material->Pass(index) : nullptr;
    if (pass == nullptr) {
        return;
    }
    m_passIndex = index;
    m_rebuilding = true;
    if (QTreeWidgetItem* item = m_passes->topLevelItem(index); item != m_passes->currentItem()) {
        m_passes->setCurrentItem(item);
    }
    m_enable->setChecked(pass->enabled != 0);
    m_rebuilding = false;

    // Only texture passes give materialPassShown a pass. Shader passes raise it with null, and
    // kinds without a page, such as Null, show no page at all.
    QWidget* page = nullptr;
    fx::TexturePass* tracks = nullptr;
    switch (pass->Kind()) {
        case fx::kTexturePassKind:
            tracks = static_cast<fx::TexturePass*>(pass);
            TexturePage().Show(tracks);
            page = m_texturePage;
            break;
        case fx::kBumpMapPassKind:
        case fx::kToonPassKind:
        case fx::kFurGrassPassKind: {
            CVertexShaderPassPage& shaderPage = ShaderPage(pass->Kind());
            shaderPage.Show(static_cast<fx::VertexShaderPass*>(pass));
            page = &shaderPage;
            break;
        }
        default:
            break;
    }
    for (QWidget* other : {static_cast<QWidget*>(m_texturePage), static_cast<QWidget*>(m_bumpPage),
                           static_cast<QWidget*>(m_toonPage), static_cast<QWidget*>(m_furPage)}) {
        if (other != nullptr && other != page) {
            other->hide();
        }
    }
    m_shown = page;
    if (page != nullptr) {
        page->show();
    }
    emit m_frame.Events().materialPassShown(m_scene, tracks);
}

// Materials.

void CMaterialEditorDlg::AddMaterial() {
    Sync();
    fx::MaterialTable* table = Table();
    if (table == nullptr || table->LowestFreeSlot() < 0) {
        return;
    }
    BeforeEdit("Add Material");
    const int32_t slot = table->LowestFreeSlot();
    fx::Material* material = table->CreateMaterial();
    material->AddPass(fx::kTexturePassKind);
    RefreshMaterialList();
    SelectMaterial(slot);
    MaterialsChanged();
}

// Pages are hidden before the material is deleted, so none of them still points at its passes. The
// item is deleted under m_rebuilding so its selection handler does not run.
void CMaterialEditorDlg::DeleteMaterial() {
    Sync();
    fx::MaterialTable* table = Table();
    if (table == nullptr || SelectedMaterial() == nullptr) {
        return;
    }
    BeforeEdit("Delete Material");
    HidePages();
    const int32_t slot = m_slot;
    m_rebuilding = true;
    delete MaterialItem(slot);
    m_rebuilding = false;
    table->DeleteMaterial(slot);
    m_slot = 0;
    m_materials->setCurrentItem(nullptr);
    m_name->clear();
    RefreshMaterialList();
    RefreshPassList();
    MaterialsChanged();
}

// Duplicates the selected material by saving it to bytes and loading them into a newly created
// material. The copy is listed but not selected.
void CMaterialEditorDlg::MakeCopy() {
    Sync();
    fx::MaterialTable* table = Table();
    const fx::Material* source = SelectedMaterial();
    if (table == nullptr || source == nullptr || table->LowestFreeSlot() < 0) {
        return;
    }
    BeforeEdit("Make Copy");
    const std::vector<uint8_t> image = source->Save();
    table->CreateMaterial()->Load(image);
    RefreshMaterialList();
    MaterialsChanged();
}

void CMaterialEditorDlg::SaveMaterials() {
    Sync();
    if (scene::Scene* scene = EditedScene()) {
        scene::SaveMaterialLibrary(*scene);
    }
}

// The snapshot is taken before the library opens, but it is committed only when
// OpenMaterialLibrary returns a non-empty result; otherwise no undo step is left.
void CMaterialEditorDlg::MergeMaterials() {
    Sync();
    scene::Scene* scene = EditedScene();
    if (scene == nullptr) {
        return;
    }
    EditHistory::Snapshot before = m_frame.History().Take(*scene, "Merge Materials");
    if (!scene::OpenMaterialLibrary(*scene).empty()) {
        m_frame.History().Commit(std::move(before));
        MaterialsChanged();
    }
}

// Records a checkpoint only if the table holds materials. Setting m_lastSlot to 0 discards the
// slot Unbind just recorded, so sceneRestored has nothing to re-select.
void CMaterialEditorDlg::NewAll() {
    Sync();
    fx::MaterialTable* table = Table();
    if (table == nullptr) {
        return;
    }
    if (table->Count() > 0) {
        BeforeEdit("New All Materials");
    }
    Unbind();
    table->DeleteAll();
    m_lastSlot = 0;
    MaterialsChanged();
}

// The neighbour is chosen by row in the list, not by slot number. With rows for slots 1 and 4,
// Ctrl+Down on slot 1 swaps slots 1 and 4. The selection then follows the moved material to slot
// b, keeping the pass index.
void CMaterialEditorDlg::MoveMaterial(int step) {
    Sync();
    fx::MaterialTable* table = Table();
    QTreeWidgetItem* item = MaterialItem(m_slot);
    if (table == nullptr || item == nullptr) {
        return;
    }
    const int row = m_materials->indexOfTopLevelItem(item) + step;
    QTreeWidgetItem* other = m_materials->topLevelItem(row);
    if (other == nullptr) {
        return;
    }
    const int32_t a = m_slot;
    const int32_t b = other->data(0, Qt::UserRole).toInt();
    BeforeEdit("Move Material");
    table->Swap(a, b);
    // Each node keeps drawing with the material it had.
    for (int32_t slot = 0; slot < scene::Scene::kObjectSlots; ++slot) {
        if (scene::SceneObject* object = m_scene->Object(slot)) {
            object->ForEachNode([a, b](scene::SceneObject& node) {
                if (scene::MaterialBinding* binding = node.Binding()) {
                    if (binding->materialNumber == a) {
                        binding->materialNumber = b;
                    } else if (binding->materialNumber == b) {
                        binding->materialNumber = a;
                    }
                }
            });
        }
    }
    const int32_t pass = m_passIndex;
    RefreshMaterialList();
    SelectMaterial(b);
    SelectPass(pass);
    MaterialsChanged();
}

// Keyed by the name box's address, so successive keystrokes share one coalescing key until the box
// loses focus. The stored name is read back into the list item.
void CMaterialEditorDlg::Rename(const QString& text) {
    fx::Material* material = SelectedMaterial();
    if (material == nullptr || EditedScene() == nullptr) {
        return;
    }
    BeforeEdit("Material Name", reinterpret_cast<uintptr_t>(m_name));
    material->SetName(text.toStdString());
    if (QTreeWidgetItem* item = MaterialItem(m_slot)) {
        item->setText(0, QString::fromStdString(material->Name()));
    }
    MaterialsChanged();
}

// Acts only on object selections or kinds from kKindBase up. It binds the selected node, or the
// object itself when no node is selected, to the selected slot. It then refreshes the selection
// display and the tree.
void CMaterialEditorDlg::WrapToObject() {
    Sync();
    scene::Scene* scene = EditedScene();
    if (scene == nullptr || SelectedMaterial() == nullptr) {
        return;
    }
    const scene::Selection& selection = scene->CurrentSelection();
    const bool mesh = selection.kind == scene::SelectionKind::kObject ||
                      selection.kind >= scene::SelectionKind::kKindBase;
    if (!mesh || selection.object == nullptr) {
        return;
    }
    BeforeEdit("Wrap 2 Object");
    scene::SceneObject& node = selection.node != nullptr ? *selection.node : *selection.object;
    scene::MaterialBinding& binding = node.MakeBinding();
    binding.materialNumber = m_slot;
    binding.use = 1;
    binding.MakeWrap(0, 0);
    binding.MakeWrap(1, 0);
    scene::Notifications().ShowSelection(*scene);
    scene::Notifications().RefreshTree(*scene);
}

// Passes.

void CMaterialEditorDlg::AddPass() {
    Sync();
    fx::Material* material = SelectedMaterial();
    if (material == nullptr || EditedScene() == nullptr ||
        material->PassCount() >= fx::Material::kMaxPasses || m_kinds->currentIndex() < 0) {
        return;
    }
    BeforeEdit("Add Pass");
    material->AddPass(m_kinds->currentData().toInt());
    RefreshPassList();
}

// Pages are hidden first, and the removed pass is held in m_unlinked rather than dropped.
void CMaterialEditorDlg::UnlinkPass() {
    Sync();
    fx::Material* material = SelectedMaterial();
    if (material == nullptr || EditedScene() == nullptr || SelectedPass() == nullptr) {
        return;
    }
    BeforeEdit("Remove Pass");
    HidePages();
    m_unlinked.push_back(material->RemovePass(m_passIndex));
    RefreshPassList();
}

// The target index must hold a pass, so moving past either end does nothing. The selection follows
// the moved pass.
void CMaterialEditorDlg::MovePass(int step) {
    Sync();
    fx::Material* material = SelectedMaterial();
    const int32_t to = m_passIndex + step;
    if (material == nullptr || EditedScene() == nullptr || SelectedPass() == nullptr ||
        material->Pass(to) == nullptr) {
        return;
    }
    BeforeEdit("Move Pass");
    material->MovePass(m_passIndex, to);
    RefreshPassList();
    SelectPass(to);
}

// Menus and keys.

std::unique_ptr<QMenu> CMaterialEditorDlg::MaterialMenu() {
    auto menu = std::make_unique<QMenu>(this);
    if (m_materials->currentItem() != nullptr && SelectedMaterial() != nullptr) {
        menu->setObjectName(ObjectName(kMaterialMenu));
        AddItem(*menu, "Add New\t[ Ins ] ", kAddNew);
        AddItem(*menu, "Delete\t[ Del ] ", kDelete);
        AddItem(*menu, "Make Copy", kMakeCopy);
        AddItem(*menu, "Save Materials", kSaveMaterials);
        AddItem(*menu, "Merge Materials", kMergeMaterials);
        AddItem(*menu, "New All", kNewAll);
        menu->addSeparator();
        AddItem(*menu, "Move Up\t[ Ctrl+Up ]", kMoveUp);
        AddItem(*menu, "Move Down\t[ Ctrl+Down ]", kMoveDown);
    } else {
        menu->setObjectName(ObjectName(kMaterialMenuEmpty));
        AddItem(*menu, "Add New", kAddNew);
        AddItem(*menu, "Load Materials", kMergeMaterials);
    }
    return menu;
}

// Delete uses the same kDelete id as the material menu; RunPassCommand maps it to UnlinkPass.
std::unique_ptr<QMenu> CMaterialEditorDlg::PassMenu() {
    auto menu = std::make_unique<QMenu>(this);
    if (SelectedMaterial() != nullptr) {
        menu->setObjectName(ObjectName(kPassMenu));
        AddItem(*menu, "Add\t[Ins]", kAddPass);
        AddItem(*menu, "Delete\t[Del]", kDelete);
        menu->addSeparator();
        AddItem(*menu, "Move Up\t[ Ctrl+Up ]", kMoveUp);
        AddItem(*menu, "Move Down\t[ Ctrl+Down ]", kMoveDown);
    } else {
        menu->setObjectName(ObjectName(kPassMenuEmpty));
        AddItem(*menu, "Add\t[Ins]", kAddPass);
    }
    return menu;
}

// Opens the menu 10 px up and to the left of the click. The unique_ptr deletes the menu once exec
// returns, and closing the menu without a choice does nothing.
void CMaterialEditorDlg::ShowMenu(bool passList, const QPoint& at) {
    std::unique_ptr<QMenu> menu = passList ? PassMenu() : MaterialMenu();
    const QAction* chosen = menu->exec(at - QPoint(10, 10));
    if (chosen == nullptr) {
        return;
    }
    const int id = chosen->data().toInt();
    if (passList) {
        RunPassCommand(id);
    } else {
        RunMaterialCommand(id);
    }
}

// Returns false for ids that are not material commands, true once a command has run, even if that
// command changed nothing.
bool CMaterialEditorDlg::RunMaterialCommand(int id) {
    switch (id) {
        case kAddNew:
            AddMaterial();
            break;
        case kDelete:
            DeleteMaterial();
            break;
        case kMakeCopy:
            MakeCopy();
            break;
        case kSaveMaterials:
            SaveMaterials();
            break;
        case kMergeMaterials:
            MergeMaterials();
            break;
        case kNewAll:
            NewAll();
            break;
        case kMoveUp:
            MoveMaterial(-1);
            break;
        case kMoveDown:
            MoveMaterial(1);
            break;
        default:
            return false;
    }
    return true;
}

bool CMaterialEditorDlg::RunPassCommand(int id) {
    switch (id) {
        case kAddPass:
            AddPass();
            break;
        case kDelete:
            UnlinkPass();
            break;
        case kMoveUp:
            MovePass(-1);
            break;
        case kMoveDown:
            MovePass(1);
            break;
        default:
            return false;
    }
    return true;
}

// Focus leaving the name box puts back an emptied name and ends the rename run. On the trees,
// Insert adds and Delete removes whatever the modifiers, while Up and Down need Ctrl. Those keys
// are consumed even when the command does nothing.
bool CMaterialEditorDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_name && event->type() == QEvent::FocusOut) {
        // An emptied name is not kept.
        if (SelectedMaterial() != nullptr && m_name->text().isEmpty()) {
            m_name->setText(QString::fromLatin1(kNoName));
            Rename(m_name->text());
        }
        EndGesture();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || (watched != m_materials && watched != m_passes)) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool passList = watched == m_passes;
    const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
    int id = 0;
    if (key->key() == Qt::Key_Insert) {
        id = passList ? kAddPass : kAddNew;
    } else if (key->key() == Qt::Key_Delete) {
        id = kDelete;
    } else if (control && key->key() == Qt::Key_Up) {
        id = kMoveUp;
    } else if (control && key->key() == Qt::Key_Down) {
        id = kMoveDown;
    } else {
        return QWidget::eventFilter(watched, event);
    }
    if (passList) {
        RunPassCommand(id);
    } else {
        RunMaterialCommand(id);
    }
    return true;
}

// Colours through the picker.

bool CMaterialEditorDlg::Holds(const fx::TexturePass* pass) {
    const fx::MaterialTable* table = Table();
    if (table == nullptr || pass == nullptr) {
        return false;
    }
    for (int32_t slot = 1; slot < fx::MaterialTable::kSlots; ++slot) {
        const fx::Material* material = table->At(slot);
        for (int32_t k = 0; material != nullptr && k < material->PassCount(); ++k) {
            const fx::ShaderPass* candidate = material->Pass(k);
            if (candidate == pass) {
                return true;
            }
            if (const auto* shader = dynamic_cast<const fx::VertexShaderPass*>(candidate);
                shader != nullptr && &shader->Inner() == pass) {
                return true;
            }
        }
    }
    return false;
}

// Hands the picker a raw pointer to the pass, with the swatch to repaint and the current packed
// value. The texture factor is sent with id 1, other colours with their enum value.
void CMaterialEditorDlg::EditColour(ColourSwatch& swatch, fx::TexturePass& pass, PassColour which) {
    CColorPickerDlg* picker = m_frame.ColourPicker();
    fx::TexturePass* target = &pass;
    picker->SetSwatch(&swatch);
    const int32_t id = which == PassColour::TextureFactor ? 1 : static_cast<int32_t>(which);
    picker->EditColourCallback(
        id, [this, target, which](int32_t, uint32_t argb) { ApplyColour(target, which, argb); },
        PackedOf(pass, which));
}

// An unchanged value is skipped, so dragging the picker without a change adds no undo step. The
// texture factor is written on the pass with index 1, and other colours go through the colour set,
// indexed by their enum value.
void CMaterialEditorDlg::ApplyColour(fx::TexturePass* pass, PassColour which, uint32_t argb) {
    // The picker may outlive the pass it was pointed at: only a pass of the
    // table shown now is written.
    if (!Holds(pass) || PackedOf(*pass, which) == argb) {
        return;
    }
    BeforeEdit(NameOf(which), reinterpret_cast<uintptr_t>(FieldOf(*pass, which)));
    if (which == PassColour::TextureFactor) {
        pass->SetPackedColour(1, argb, Frame());
    } else {
        pass->colours.SetPackedColour(static_cast<int32_t>(which), argb, Frame());
    }
}

}  // namespace editor
