/*
 * Builds the page for a vertex-shader pass of one kind: bump mapping, toon, or any other kind
 * treated as fur/grass. A settings group holds a light chooser and, for toon passes only, Shading
 * and Silhouettes boxes and a Default button. Below it sits a nested CTexturePassPage for the
 * pass's Inner() texture pass. Edits go through Edit, gated by m_filling the same way as the
 * nested page. Show leads to Fill, which sets the lights and toon boxes and then hands the inner
 * pass to the nested page, which fills itself.
 */
#include "editor/CVertexShaderPassPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/CTexturePassPage.h"
#include "editor/EditorIds.h"
#include "fx/VertexShaderPass.h"
#include "scene/Light.h"
#include "scene/Scene.h"

namespace editor {

namespace {

constexpr int kLight = 1195;
constexpr int kDefault = 1024;
constexpr int kSilhouettes = 1270;
constexpr int kShading = 1271;
// The light slots a pass can name.
constexpr int32_t kLastLightSlot = 8;

// Every kind other than bump map and toon maps to the fur template, matching TitleOf.
int TemplateOf(int32_t kind) {
    switch (kind) {
        case fx::kBumpMapPassKind:
            return CVertexShaderPassPage::kBumpTemplate;
        case fx::kToonPassKind:
            return CVertexShaderPassPage::kToonTemplate;
        default:
            return CVertexShaderPassPage::kFurTemplate;
    }
}

const char* TitleOf(int32_t kind) {
    switch (kind) {
        case fx::kBumpMapPassKind:
            return "Bump Mapping Settings";
        case fx::kToonPassKind:
            return "Cartoon Rendering Settings";
        default:
            return "Fur/Grass Settings";
    }
}

}  // namespace

CVertexShaderPassPage::CVertexShaderPassPage(int32_t kind, PassPageHost& host, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_host(host) {
    setObjectName(ObjectName(TemplateOf(kind)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_settings = new QGroupBox(QString::fromLatin1(TitleOf(kind)), this);
    auto* grid = new QGridLayout(m_settings);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    m_light = new QComboBox(this);
    m_light->setObjectName(ObjectName(kLight));
    m_light->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_light->setMinimumContentsLength(4);
    grid->addWidget(new QLabel(QStringLiteral("Light"), this), 0, 0);
    grid->addWidget(m_light, 0, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(m_light, &QComboBox::activated, this, [this](int index) {
        int32_t slot = m_light->itemData(index).toInt();
        // Slots outside 0..kLastLightSlot, including None's -1, are stored as -1.
        if (slot < 0 || slot > kLastLightSlot) {
            slot = -1;
        }
        Edit("Light", [slot](fx::VertexShaderPass& pass) { pass.lightIndex = slot; });
    });

    // The toon controls exist only for toon kinds; elsewhere m_shading and m_silhouettes stay
    // null, which is why Fill tests m_kind before touching them.
    if (kind == fx::kToonPassKind) {
        m_shading = new QCheckBox(QStringLiteral("Shading"), this);
        m_shading->setObjectName(ObjectName(kShading));
        m_silhouettes = new QCheckBox(QStringLiteral("Silhouettes"), this);
        m_silhouettes->setObjectName(ObjectName(kSilhouettes));
        auto* reset = new QPushButton(QStringLiteral("Default"), this);
        reset->setObjectName(ObjectName(kDefault));
        reset->setAutoDefault(false);
        reset->setMinimumWidth(reset->fontMetrics().horizontalAdvance(reset->text()) + 12);
        grid->addWidget(m_shading, 1, 0, 1, 2);
        grid->addWidget(m_silhouettes, 2, 0, 1, 2);
        grid->addWidget(reset, 1, 2);
        connect(m_shading, &QCheckBox::toggled, this, [this](bool on) {
            Edit("Shading", [on](fx::VertexShaderPass& pass) {
                static_cast<fx::ToonPass&>(pass).SetShading(on);
            });
            // The nested page is refilled afterwards so it shows the inner pass as it stands after
            // the change.
            m_inner->Fill();
        });
        connect(m_silhouettes, &QCheckBox::toggled, this, [this](bool on) {
            Edit("Silhouettes", [on](fx::VertexShaderPass& pass) {
                static_cast<fx::ToonPass&>(pass).SetSilhouettes(on);
            });
            m_inner->Fill();
        });
        connect(reset, &QPushButton::clicked, this, [this] {
            // Copies the saved state of a freshly built ToonPass into this one, then turns shading
            // and silhouettes on and clears initialised. Fill then re-reads every control,
            // including the nested page.
            Edit("Default", [](fx::VertexShaderPass& pass) {
                auto& toon = static_cast<fx::ToonPass&>(pass);
                toon.Load(fx::ToonPass().Save());
                toon.shading = 1;
                toon.silhouettes = 1;
                toon.initialised = 0;
            });
            Fill();
        });
    }
    layout->addWidget(m_settings);

    m_inner = new CTexturePassPage(host, this);
    layout->addWidget(m_inner);
    setEnabled(false);
}

// No coalesce key is passed, so each change here is handed to the host without one.
void CVertexShaderPassPage::Edit(const char* name,
                                 const std::function<void(fx::VertexShaderPass&)>& change) {
    if (m_filling || m_pass == nullptr || m_host.EditedScene() == nullptr) {
        return;
    }
    m_host.BeforeEdit(name);
    change(*m_pass);
}

// A null pass also unbinds the nested page, which disables it.
void CVertexShaderPassPage::Show(fx::VertexShaderPass* pass) {
    m_pass = pass;
    setEnabled(pass != nullptr);
    if (pass == nullptr) {
        m_inner->Show(nullptr);
        return;
    }
    Fill();
}

// None (-1) comes first, then each occupied scene slot under its label. A stored index with no
// entry leaves the combo unselected.
void CVertexShaderPassPage::FillLights() {
    m_light->clear();
    m_light->addItem(QStringLiteral("None"), -1);
    if (const scene::Scene* scene = m_host.EditedScene()) {
        for (int32_t slot = 0; slot < scene::Scene::kLightSlots; ++slot) {
            if (const scene::Light* light = scene->LightAt(slot)) {
                m_light->addItem(QString::fromStdString(light->Label()), slot);
            }
        }
    }
    m_light->setCurrentIndex(m_light->findData(m_pass->lightIndex));
}

// Rebuilds only the light list, under m_filling, for when the scene's lights change while the pass
// stays shown.
void CVertexShaderPassPage::RefreshLights() {
    if (m_pass == nullptr) {
        return;
    }
    m_filling = true;
    FillLights();
    m_filling = false;
}

void CVertexShaderPassPage::Fill() {
    if (m_pass == nullptr) {
        return;
    }
    m_filling = true;
    FillLights();
    if (m_kind == fx::kToonPassKind) {
        const auto& toon = static_cast<const fx::ToonPass&>(*m_pass);
        m_shading->setChecked(toon.shading != 0);
        m_silhouettes->setChecked(toon.silhouettes != 0);
    }
    m_filling = false;
    // Called after m_filling is cleared; the nested page guards its own fill.
    m_inner->Show(&m_pass->Inner());
}

}  // namespace editor
