#pragma once
// The page of a "Texture Shader" pass (template 14404): its colours and
// texture factor, the four texture stages (one shown at a time, chosen by
// the radios "1" to "4"), blending, fill and cull modes, depth, lights and
// fog, filters and the alpha test. Every control writes into the shown pass
// at once, each change one edit step; while the page fills itself from the
// pass its change handlers do nothing.
//
// Combo boxes list their entries in insertion order with the stored value
// as item data: arguments 0..3 ("Invert" is bit 4 of the stored argument),
// operations 1..24, blend factors 1..13, compare functions 1..8, fill and
// cull modes 1..3, filters 0..5 with the labels of the name tables. The
// texture combo lists "None" (0), every texture of the library (its id),
// every cube render target (1001 and up) and, for the first stage only,
// "Default Texture" (2099, the mesh's own); an id none of them names shows
// as an entry of its own, so that it is kept.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "editor/PassPageHost.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace fx {
class TexturePass;
struct TextureStage;
}  // namespace fx

namespace editor {

class ColourSwatch;

class CTexturePassPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplate = 14404;

    // host must outlive the page. Not owned.
    CTexturePassPage(PassPageHost& host, QWidget* parent);

    // Binds the page to a pass (null: none) and fills it, showing stage 1.
    void Show(fx::TexturePass* pass);
    fx::TexturePass* Pass() const { return m_pass; }
    // Shows stage 0..3 below the radios.
    void SelectStage(int stage);
    int Stage() const { return m_stage; }
    // Sets every control from the pass (fields being typed in are left alone).
    void Fill();
    // What may have changed elsewhere (playback, keys): swatches and power.
    void Refresh();

private:
    void Build();
    void FillStage();
    void FillTextureCombo();
    void Edit(const char* name, const std::function<void(fx::TexturePass&)>& change,
              uintptr_t coalesce = 0);
    void EditStage(const char* name, const std::function<void(fx::TextureStage&)>& change);
    void Browse();

    QComboBox* Combo(int id);
    QCheckBox* Check(int id, const char* text);
    QLineEdit* Number(int id);
    // A combo that sets an int32 field of the pass.
    void BindCombo(QComboBox* combo, const char* name, int32_t fx::TexturePass::*field);
    void BindCheck(QCheckBox* check, const char* name, int32_t fx::TexturePass::*field);
    // The argument combo and its "Invert" box that share one stored argument.
    void BindArgument(QComboBox* combo, QCheckBox* invert, const char* name,
                      int32_t fx::TextureStage::*field);
    void BindOperation(QComboBox* combo, const char* name, int32_t fx::TextureStage::*field);

    PassPageHost& m_host;               // Not owned.
    fx::TexturePass* m_pass = nullptr;  // Not owned.
    int m_stage = 0;
    bool m_filling = false;
    std::vector<std::function<void()>> m_fillers;
    std::vector<std::function<void()>> m_stageFillers;

    QCheckBox* m_use = nullptr;
    ColourSwatch* m_diffuse = nullptr;
    ColourSwatch* m_emissive = nullptr;
    ColourSwatch* m_specular = nullptr;
    ColourSwatch* m_factor = nullptr;
    QLineEdit* m_power = nullptr;
    QButtonGroup* m_stages = nullptr;
    QCheckBox* m_stageEnable = nullptr;
    QComboBox* m_texture = nullptr;
    QLineEdit* m_lodBias = nullptr;
    QLineEdit* m_alphaRef = nullptr;
};

}  // namespace editor
