#pragma once
// The material editor "M A T E R I A L    E D I T O R       " (template
// 14403), a floating window 225 pixels wide that scrolls vertically: the
// "Materials" tree 1200 (the current scene's materials, slot numbers as
// data), the "Shader List" tree 1201 (the selected material's pass chain,
// positions as data), the name edit 1230, the pass-kind combo 1195 with "+"
// 1231, "Add" 1025, "Delete" 1267, "Wrap 2 Object" 1086, "Enable" 1252 and
// a hidden "From here" 1232; below them the page of the selected pass kind
// (one page per kind, reused for every pass of that kind).
//
// Every change is one step of the edit history and is drawn by the next
// frame. Beyond the lists of a fresh start, materials and passes can be
// moved up and down (menu items and Ctrl+Up / Ctrl+Down in the trees):
// moving a material exchanges it with its neighbour in the list and
// renumbers the scene's material bindings, so every mesh keeps its look.
//
// A pass removed with the Delete key leaves the chain but is not destroyed:
// the editor keeps it for as long as it runs.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/PassPageHost.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace fx {
class Material;
class MaterialTable;
class ShaderPass;
}  // namespace fx

namespace editor {

class CMainFrame;
class CTexturePassPage;
class CVertexShaderPassPage;

class CMaterialEditorDlg : public QWidget, public PassPageHost {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "M A T E R I A L    E D I T O R       ";
    static constexpr int kWidth = 225;

    // Menu commands of the two trees.
    static constexpr int kAddNew = 32823;
    static constexpr int kDelete = 32814;
    static constexpr int kMakeCopy = 32825;
    static constexpr int kSaveMaterials = 32843;
    static constexpr int kMergeMaterials = 32842;
    static constexpr int kNewAll = 32861;
    static constexpr int kAddPass = 32860;
    // Moving up and down has no number of its own: negative ids.
    static constexpr int kMoveUp = -1;
    static constexpr int kMoveDown = -2;
    // The context menus: materials with and without a selection, passes
    // with and without a selected material.
    static constexpr int kMaterialMenu = 142;
    static constexpr int kMaterialMenuEmpty = 152;
    static constexpr int kPassMenu = 148;
    static constexpr int kPassMenuEmpty = 153;

    // frame must outlive the window (it owns it). Not owned.
    explicit CMaterialEditorDlg(CMainFrame& frame);
    ~CMaterialEditorDlg() override;

    // Lists the materials of a scene's table (null: none); nothing is
    // selected afterwards.
    void ShowMaterials(scene::Scene* scene);
    // Adds an item for every material that has none, at the end of the list.
    void RefreshMaterialList();
    // Lists the selected material's passes and selects the first.
    void RefreshPassList();
    void SelectMaterial(int32_t slot);
    void SelectPass(int32_t index);
    int32_t SelectedSlot() const { return m_slot; }
    int32_t SelectedPassIndex() const { return m_passIndex; }
    fx::Material* SelectedMaterial() const;
    fx::ShaderPass* SelectedPass() const;

    // The commands (tree menus, buttons, keys); each does nothing without
    // what it needs.
    void AddMaterial();
    void DeleteMaterial();
    void MakeCopy();
    void SaveMaterials();
    void MergeMaterials();
    void NewAll();
    void AddPass();
    void UnlinkPass();
    void MoveMaterial(int step);
    void MovePass(int step);
    void WrapToObject();
    // A command of a tree's menu by id; false for an id the tree lacks.
    bool RunMaterialCommand(int id);
    bool RunPassCommand(int id);
    // The tree's context menu as the selection stands (its id as object name).
    std::unique_ptr<QMenu> MaterialMenu();
    std::unique_ptr<QMenu> PassMenu();

    // The page shown below the trees, or null.
    QWidget* ShownPage() const { return m_shown; }
    CTexturePassPage& TexturePage();
    CVertexShaderPassPage& ShaderPage(int32_t kind);
    size_t UnlinkedPassCount() const { return m_unlinked.size(); }

    // PassPageHost.
    scene::Scene* EditedScene() override;
    void BeforeEdit(const char* name, uintptr_t coalesce = 0) override;
    void EndGesture() override;
    void EditColour(ColourSwatch& swatch, fx::TexturePass& pass, PassColour which) override;
    void ShowTexture(int32_t id) override;
    void TexturesChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Shows the current scene's materials when another scene's are shown.
    void Sync();
    fx::MaterialTable* Table();
    void Unbind();
    void HidePages();
    void Rename(const QString& text);
    void ApplyColour(fx::TexturePass* pass, PassColour which, uint32_t argb);
    bool Holds(const fx::TexturePass* pass);
    // The frame page's material list and the scene tree's labels follow.
    void MaterialsChanged();
    QTreeWidgetItem* MaterialItem(int32_t slot) const;
    void ShowMenu(bool passList, const QPoint& at);

    CMainFrame& m_frame;              // Not owned.
    scene::Scene* m_scene = nullptr;  // whose table is shown. Not owned.
    int32_t m_slot = 0;
    int32_t m_passIndex = -1;
    // The selection before the table was replaced, chosen again when the
    // scene is put back by undo or redo.
    int32_t m_lastSlot = 0;
    int32_t m_lastPassIndex = -1;
    bool m_rebuilding = false;
    bool m_notifying = false;
    std::vector<std::unique_ptr<fx::ShaderPass>> m_unlinked;

    QScrollArea* m_scroll;
    QTreeWidget* m_materials;
    QTreeWidget* m_passes;
    QLineEdit* m_name;
    QComboBox* m_kinds;
    QCheckBox* m_enable;
    QVBoxLayout* m_pageArea;
    QTimer* m_refresh;
    CTexturePassPage* m_texturePage = nullptr;
    CVertexShaderPassPage* m_bumpPage = nullptr;
    CVertexShaderPassPage* m_toonPage = nullptr;
    CVertexShaderPassPage* m_furPage = nullptr;
    QWidget* m_shown = nullptr;
};

}  // namespace editor
