#pragma once
// The pages of the vertex-shader passes: "Bump Mapping Settings" (template
// 14408), "Cartoon Rendering Settings" (14409) and "Fur/Grass Settings"
// (14410), each above a texture pass page for the pass's inner pass.
//
// "Light" 1195 lists "None" (-1) and the current scene's lights (their
// names, slot numbers as data); the pass takes the chosen slot, or -1 for a
// slot outside 0..8. The toon page adds "Shading" 1271 and "Silhouettes"
// 1270 (the pass's switches, which set the inner stages' colour operations:
// shading off makes stage 0 select the texture factor, silhouettes off makes
// stage 1 pass the colour on) and "Default" 1024, which gives the pass its
// defaults back (no light, both switches on, a new inner pass whose toon
// stages are set up again at the next draw).

#include <QWidget>
#include <cstdint>
#include <functional>

#include "editor/PassPageHost.h"

class QCheckBox;
class QComboBox;
class QGroupBox;

namespace fx {
class VertexShaderPass;
}

namespace editor {

class CTexturePassPage;

class CVertexShaderPassPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBumpTemplate = 14408;
    static constexpr int kToonTemplate = 14409;
    static constexpr int kFurTemplate = 14410;

    // kind: 102, 103 or 104. host must outlive the page. Not owned.
    CVertexShaderPassPage(int32_t kind, PassPageHost& host, QWidget* parent);

    // Binds the page and its inner page (null: none) and fills both.
    void Show(fx::VertexShaderPass* pass);
    fx::VertexShaderPass* Pass() const { return m_pass; }
    CTexturePassPage& InnerPage() { return *m_inner; }
    int32_t Kind() const { return m_kind; }
    void Fill();
    // The light list again (lights added, removed or renamed).
    void RefreshLights();

private:
    void FillLights();
    void Edit(const char* name, const std::function<void(fx::VertexShaderPass&)>& change);

    int32_t m_kind;
    PassPageHost& m_host;                    // Not owned.
    fx::VertexShaderPass* m_pass = nullptr;  // Not owned.
    bool m_filling = false;
    QGroupBox* m_settings;
    QComboBox* m_light;
    QCheckBox* m_shading = nullptr;
    QCheckBox* m_silhouettes = nullptr;
    CTexturePassPage* m_inner;
};

}  // namespace editor
