/*
 * Builds a page of Qt controls that edit one fx::TexturePass in place: colours, the four texture
 * stages, render states, filters and the alpha test. Build creates each control and pairs a change
 * handler with a filler closure that sets the control from the pass. Handlers route through Edit
 * or EditStage, which call the host's BeforeEdit and then mutate the pass. Fill runs the pass-wide
 * fillers (m_fillers), and FillStage runs the per-stage fillers (m_stageFillers) for m_stage. Both
 * set m_filling so that signals raised by their own setters are not turned into edits. Fillers
 * dereference m_pass, so they only run after Show has bound a non-null pass.
 */
#include "editor/CTexturePassPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <tuple>

#include "editor/ColourSwatch.h"
#include "editor/EditorIds.h"
#include "editor/NumericField.h"
#include "fx/MaterialNames.h"
#include "fx/TexturePass.h"
#include "platform/Colour.h"
#include "platform/Files.h"
#include "scene/SceneRuntime.h"
#include "store/TextureLibrary.h"

namespace editor {

namespace {

// Controls of template 14404.
constexpr int kUse = 1247;
constexpr int kDiffuse = 1091;
constexpr int kEmissive = 1066;
constexpr int kSpecular = 1067;
constexpr int kPower = 1092;
constexpr int kFactor = 1068;
// Radio i gets the id kFirstStageRadio + i, so the stage radios take consecutive ids, one per
// stage.
constexpr int kFirstStageRadio = 10226;
constexpr int kStageEnable = 1246;
constexpr int kTexture = 1244;
constexpr int kBrowse = 1245;
constexpr int kShow = 1025;
constexpr int kColorArg1 = 1233;
constexpr int kColorArg1Invert = 1243;
constexpr int kColorOp = 1234;
constexpr int kColorArg2 = 1235;
constexpr int kColorArg2Invert = 1242;
constexpr int kAlphaArg1 = 1237;
constexpr int kAlphaArg1Invert = 1240;
constexpr int kAlphaOp = 1238;
constexpr int kAlphaArg2 = 1239;
constexpr int kAlphaArg2Invert = 1241;
constexpr int kAlphaBlend = 1042;
constexpr int kSrcBlend = 1013;
constexpr int kDestBlend = 1014;
constexpr int kFillMode = 1015;
constexpr int kCullMode = 1016;
constexpr int kZWrite = 1048;
constexpr int kZTest = 1049;
constexpr int kZFunc = 1021;
constexpr int kUseLights = 1050;
constexpr int kFogOff = 1046;
constexpr int kMagFilter = 1017;
constexpr int kMinFilter = 1018;
constexpr int kMipFilter = 1019;
constexpr int kLodBias = 1291;
constexpr int kAlphaTest = 1292;
constexpr int kAlphaRef = 1293;
constexpr int kAlphaFunc = 1020;
constexpr int kNoSort = 1294;

constexpr int32_t kInvert = 0x10;  // D3DTA_COMPLEMENT
// The argument selector sits in the low four bits; BindArgument rewrites only these and kInvert
// and leaves any higher bits as they were.
constexpr int32_t kArgumentMask = 0x0F;

// Last value of each list: operations run 1..24, blend factors 1..13, compare functions 1..8, and
// arguments 0..3, since FillList is given kArgumentCount - 1.
constexpr int32_t kOperationCount = 24;
constexpr int32_t kBlendCount = 13;
constexpr int32_t kCompareCount = 8;
constexpr int32_t kArgumentCount = 4;

// Adds one item per value from first to last inclusive, labelled by the name function, with the
// value itself as item data. The handlers and SelectValue therefore work on stored values, not row
// indices. For example, first=1 and last=3 add three items carrying 1, 2 and 3.
void FillList(QComboBox* combo, int32_t first, int32_t last, const char* (*label)(uint32_t)) {
    for (int32_t value = first; value <= last; ++value) {
        combo->addItem(QString::fromLatin1(label(static_cast<uint32_t>(value))), value);
    }
}

// findData gives -1 when no item carries the value, and setCurrentIndex(-1) then leaves the combo
// with no selection rather than a wrong one.
void SelectValue(QComboBox* combo, int32_t value) {
    combo->setCurrentIndex(combo->findData(value));
}

// Packs each float channel with PackChannel; alpha is not carried, so the colour is opaque.
QColor ColourOf(const platform::ColourF& c) {
    return QColor(platform::PackChannel(c.r), platform::PackChannel(c.g),
                  platform::PackChannel(c.b));
}

QColor ColourOf(uint32_t argb) {
    // Keeps only the RGB bytes, so the result is opaque; e.g. 0x80FF0000 becomes pure red.
    return QColor::fromRgb(argb & 0xFFFFFF);
}

// Passes the current key frame only while the scene is recording, otherwise an empty frame;
// SetPower at the Power field receives it.
fx::RecordFrame Frame() {
    return scene::Recording() ? fx::RecordFrame(scene::CurrentKeyFrame()) : std::nullopt;
}

QLabel* Label(const char* text, QWidget* parent) {
    return new QLabel(QString::fromLatin1(text), parent);
}

}  // namespace

// The page starts disabled and becomes usable once Show is given a non-null pass.
CTexturePassPage::CTexturePassPage(PassPageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
    setObjectName(ObjectName(kTemplate));
    Build();
    setEnabled(false);
}

QComboBox* CTexturePassPage::Combo(int id) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(ObjectName(id));
    // The lists open wide enough; the box itself keeps to the page.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(4);
    return combo;
}

QCheckBox* CTexturePassPage::Check(int id, const char* text) {
    auto* check = new QCheckBox(QString::fromLatin1(text), this);
    check->setObjectName(ObjectName(id));
    return check;
}

// editingFinished (Enter or focus leaving) ends the host's gesture, closing the run of
// per-keystroke edits that share this field's coalesce key.
QLineEdit* CTexturePassPage::Number(int id) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(ObjectName(id));
    edit->setMaximumWidth(70);
    connect(edit, &QLineEdit::editingFinished, this, [this] { m_host.EndGesture(); });
    return edit;
}

// The one gate for pass edits. It ignores changes while filling, without a pass, or when the host
// has no edited scene. Otherwise the host is told the step name and coalesce key before the change
// is applied directly to the pass. Number fields pass their own widget address as the key, so
// keystrokes in one field share a key.
void CTexturePassPage::Edit(const char* name, const std::function<void(fx::TexturePass&)>& change,
                            uintptr_t coalesce) {
    if (m_filling || m_pass == nullptr || m_host.EditedScene() == nullptr) {
        return;
    }
    m_host.BeforeEdit(name, coalesce);
    change(*m_pass);
}

// The stage index is copied at call time and captured by value, so the change lands on the stage
// shown now. Capturing change by reference is fine because Edit runs it before returning.
void CTexturePassPage::EditStage(const char* name,
                                 const std::function<void(fx::TextureStage&)>& change) {
    const int stage = m_stage;
    Edit(name, [&change, stage](fx::TexturePass& pass) {
        change(pass.stages[static_cast<size_t>(stage)]);
    });
}

// activated fires only on a user choice, never on the filler's setCurrentIndex. The item data, not
// the row index, is written to the field.
void CTexturePassPage::BindCombo(QComboBox* combo, const char* name,
                                 int32_t fx::TexturePass::*field) {
    connect(combo, &QComboBox::activated, this, [this, combo, name, field](int index) {
        const int32_t value = combo->itemData(index).toInt();
        Edit(name, [field, value](fx::TexturePass& pass) { pass.*field = value; });
    });
    m_fillers.push_back([this, combo, field] { SelectValue(combo, m_pass->*field); });
}

// toggled also fires on the filler's setChecked; Edit's m_filling check keeps that from becoming
// an edit. The field stores 1 or 0, and any nonzero value shows as checked.
void CTexturePassPage::BindCheck(QCheckBox* check, const char* name,
                                 int32_t fx::TexturePass::*field) {
    connect(check, &QCheckBox::toggled, this, [this, name, field](bool on) {
        Edit(name, [field, on](fx::TexturePass& pass) { pass.*field = on ? 1 : 0; });
    });
    m_fillers.push_back([this, check, field] { check->setChecked(m_pass->*field != 0); });
}

// One stored argument drives two controls: the combo for the low bits and the box for kInvert.
// Both controls' signals run the same store lambda.
void CTexturePassPage::BindArgument(QComboBox* combo, QCheckBox* invert, const char* name,
                                    int32_t fx::TextureStage::*field) {
    FillList(combo, 0, kArgumentCount - 1, &fx::TextureArgName);
    // Bits beyond the argument and "Invert" (such as alpha replication) are kept.
    auto store = [this, combo, invert, name, field] {
        // With no selection (the stored argument had no listed entry), argument 0 is written.
        const int32_t value = combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
        const bool inverted = invert->isChecked();
        EditStage(name, [field, value, inverted](fx::TextureStage& stage) {
            // Example: stored 0x31 with argument 2 chosen and Invert off gives 0x31 & ~0x1F =
            // 0x20, then | 2 = 0x22, so bit 0x20 survives.
            stage.*field =
                (stage.*field & ~(kArgumentMask | kInvert)) | value | (inverted ? kInvert : 0);
        });
    };
    connect(combo, &QComboBox::activated, this, store);
    connect(invert, &QCheckBox::toggled, this, store);
    // Splits the stored value back into its two parts. The invert box's toggled then runs store,
    // which Edit ignores because FillStage has set m_filling.
    m_stageFillers.push_back([this, combo, invert, field] {
        const int32_t value = m_pass->stages[static_cast<size_t>(m_stage)].*field;
        SelectValue(combo, value & kArgumentMask);
        invert->setChecked((value & kInvert) != 0);
    });
}

// Operations are listed 1..kOperationCount with the same value-as-data pattern as BindCombo, but
// they write the shown stage.
void CTexturePassPage::BindOperation(QComboBox* combo, const char* name,
                                     int32_t fx::TextureStage::*field) {
    FillList(combo, 1, kOperationCount, &fx::TextureOpName);
    connect(combo, &QComboBox::activated, this, [this, combo, name, field](int index) {
        const int32_t value = combo->itemData(index).toInt();
        EditStage(name, [field, value](fx::TextureStage& stage) { stage.*field = value; });
    });
    m_stageFillers.push_back([this, combo, field] {
        SelectValue(combo, m_pass->stages[static_cast<size_t>(m_stage)].*field);
    });
}

// Builds four group boxes top to bottom. The local row counter is captured by reference by the row
// lambdas, which advance it, and it is reset to 0 for each new grid.
void CTexturePassPage::Build() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(4);

    // Colours.
    auto* colours = new QGroupBox(QStringLiteral("Colors"), this);
    auto* colourGrid = new QGridLayout(colours);
    colourGrid->setContentsMargins(4, 4, 4, 4);
    colourGrid->setSpacing(3);
    m_use = Check(kUse, "Use");
    // Bound by hand because use sits inside colours, and an int32_t fx::TexturePass::* pointer
    // cannot reach a nested member.
    connect(m_use, &QCheckBox::toggled, this, [this](bool on) {
        Edit("Use Colors", [on](fx::TexturePass& pass) { pass.colours.use = on ? 1 : 0; });
    });
    m_fillers.push_back([this] { m_use->setChecked(m_pass->colours.use != 0); });
    m_diffuse = new ColourSwatch(kDiffuse, this);
    m_emissive = new ColourSwatch(kEmissive, this);
    m_specular = new ColourSwatch(kSpecular, this);
    m_factor = new ColourSwatch(kFactor, this);
    m_power = Number(kPower);
    colourGrid->addWidget(m_use, 0, 0, 1, 2);
    colourGrid->addWidget(Label("Diffuse", this), 1, 0);
    colourGrid->addWidget(m_diffuse, 1, 1);
    colourGrid->addWidget(Label("Emissive", this), 1, 2);
    colourGrid->addWidget(m_emissive, 1, 3);
    colourGrid->addWidget(Label("Specular", this), 2, 0);
    colourGrid->addWidget(m_specular, 2, 1);
    colourGrid->addWidget(Label("Tex Factor", this), 2, 2);
    colourGrid->addWidget(m_factor, 2, 3);
    colourGrid->addWidget(Label("Power", this), 3, 0);
    colourGrid->addWidget(m_power, 3, 1, 1, 3);
    page->addWidget(colours);

    // Each swatch forwards clicks to the host's EditColour. Its colour callback reads the pass
    // each time it is asked, which is how Refresh's update() repaints current values.
    const std::pair<ColourSwatch*, PassColour> swatches[] = {
        {m_diffuse, PassColour::Diffuse},
        {m_emissive, PassColour::Emissive},
        {m_specular, PassColour::Specular},
        {m_factor, PassColour::TextureFactor},
    };
    for (const auto& [swatch, which] : swatches) {
        // Structured bindings cannot be captured by a lambda before C++20, so they are copied into
        // plain locals first.
        ColourSwatch* shown = swatch;
        const PassColour colour = which;
        connect(shown, &ColourSwatch::clicked, this, [this, shown, colour] {
            if (m_pass != nullptr && m_host.EditedScene() != nullptr) {
                m_host.EditColour(*shown, *m_pass, colour);
            }
        });
        shown->colour = [this, colour]() -> QColor {
            if (m_pass == nullptr) {
                return {};
            }
            switch (colour) {
                case PassColour::Diffuse:
                    return ColourOf(m_pass->colours.diffuse);
                case PassColour::Emissive:
                    return ColourOf(m_pass->colours.ambient);
                case PassColour::Specular:
                    return ColourOf(m_pass->colours.specular);
                case PassColour::TextureFactor:
                    return ColourOf(m_pass->textureFactor);
            }
            // Reached only for a value outside the four enumerators; it yields an invalid QColor.
            return {};
        };
    }
    // textEdited fires on typing only, not on SetFieldValue. Each keystroke is an edit keyed by
    // m_power, so it coalesces until editingFinished.
    connect(m_power, &QLineEdit::textEdited, this, [this] {
        const float value = GetFieldValue(*m_power);
        Edit(
            "Power", [value](fx::TexturePass& pass) { pass.colours.SetPower(value, Frame()); },
            reinterpret_cast<uintptr_t>(m_power));
    });

    // Texture stages.
    auto* stages = new QGroupBox(QStringLiteral("Texture Stage"), this);
    auto* stageGrid = new QGridLayout(stages);
    stageGrid->setContentsMargins(4, 4, 4, 4);
    stageGrid->setSpacing(3);
    auto* radios = new QHBoxLayout;
    radios->setSpacing(2);
    m_stages = new QButtonGroup(this);
    // Button ids run 0..kStageCount-1 and equal the stage index, while the labels are 1-based;
    // idClicked hands that id straight to SelectStage.
    for (int i = 0; i < fx::kStageCount; ++i) {
        auto* radio = new QRadioButton(QString::number(i + 1), this);
        radio->setObjectName(ObjectName(kFirstStageRadio + i));
        m_stages->addButton(radio, i);
        radios->addWidget(radio);
    }
    radios->addStretch(1);
    m_stageEnable = Check(kStageEnable, "Enable");
    stageGrid->addLayout(radios, 0, 0, 1, 3);
    connect(m_stages, &QButtonGroup::idClicked, this, &CTexturePassPage::SelectStage);
    connect(m_stageEnable, &QCheckBox::toggled, this, [this](bool on) {
        EditStage("Stage Enable", [on](fx::TextureStage& stage) { stage.enabled = on ? 1 : 0; });
    });
    m_stageFillers.push_back([this] {
        m_stageEnable->setChecked(m_pass->stages[static_cast<size_t>(m_stage)].enabled != 0);
    });

    m_texture = Combo(kTexture);
    stageGrid->addWidget(Label("Tex.", this), 1, 0);
    stageGrid->addWidget(m_texture, 1, 1, 1, 2);
    connect(m_texture, &QComboBox::activated, this, [this](int index) {
        const int32_t id = m_texture->itemData(index).toInt();
        EditStage("Stage Texture", [id](fx::TextureStage& stage) { stage.textureId = id; });
    });
    // The texture list is rebuilt on every stage fill because it depends on the stage ("Default
    // Texture" only on stage 0) and on the library's contents.
    m_stageFillers.push_back([this] { FillTextureCombo(); });
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    browse->setObjectName(ObjectName(kBrowse));
    auto* show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(ObjectName(kShow));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(m_stageEnable);
    buttons->addStretch(1);
    buttons->addWidget(browse);
    buttons->addWidget(show);
    stageGrid->addLayout(buttons, 2, 0, 1, 3);
    // Auto-default is turned off so neither button becomes the default button on focus; the
    // minimum width is the text's advance plus 12 pixels.
    for (QPushButton* button : {browse, show}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 12);
    }
    connect(browse, &QPushButton::clicked, this, &CTexturePassPage::Browse);
    // Writes the combo's current id into the stage as its own edit step, then asks the host to
    // show it; does nothing when the combo has no selection.
    connect(show, &QPushButton::clicked, this, [this] {
        if (m_pass == nullptr || m_texture->currentIndex() < 0) {
            return;
        }
        const int32_t id = m_texture->currentData().toInt();
        EditStage("Stage Texture", [id](fx::TextureStage& stage) { stage.textureId = id; });
        m_host.ShowTexture(id);
    });

    struct ArgumentRow {
        const char* label;
        int combo;
        int invert;
        int32_t fx::TextureStage::*field;
    };
    struct OperationRow {
        int combo;
        int32_t fx::TextureStage::*field;
    };
    const ArgumentRow colourArg1{"CArg1", kColorArg1, kColorArg1Invert,
                                 &fx::TextureStage::colorArg1};
    const ArgumentRow colourArg2{"CArg2", kColorArg2, kColorArg2Invert,
                                 &fx::TextureStage::colorArg2};
    const ArgumentRow alphaArg1{"AArg1", kAlphaArg1, kAlphaArg1Invert,
                                &fx::TextureStage::alphaArg1};
    const ArgumentRow alphaArg2{"AArg2", kAlphaArg2, kAlphaArg2Invert,
                                &fx::TextureStage::alphaArg2};
    // Stage rows 0 to 2 hold the radios, the texture combo and the enable/buttons row, so argument
    // and operation rows start at 3.
    int row = 3;
    auto argument = [&](const ArgumentRow& a) {
        QComboBox* combo = Combo(a.combo);
        QCheckBox* invert = Check(a.invert, "Invert");
        BindArgument(combo, invert, a.label, a.field);
        stageGrid->addWidget(Label(a.label, this), row, 0);
        stageGrid->addWidget(combo, row, 1);
        stageGrid->addWidget(invert, row, 2);
        ++row;
    };
    auto operation = [&](const OperationRow& o, const char* name) {
        QComboBox* combo = Combo(o.combo);
        BindOperation(combo, name, o.field);
        stageGrid->addWidget(Label("Op", this), row, 0);
        stageGrid->addWidget(combo, row, 1, 1, 2);
        ++row;
    };
    // Call order fixes the row order: colour arg 1, colour op, colour arg 2, then the same three
    // for alpha.
    argument(colourArg1);
    operation({kColorOp, &fx::TextureStage::colorOp}, "Color Op");
    argument(colourArg2);
    argument(alphaArg1);
    operation({kAlphaOp, &fx::TextureStage::alphaOp}, "Alpha Op");
    argument(alphaArg2);
    stageGrid->setColumnStretch(1, 1);
    page->addWidget(stages);

    // Blending, drawing and depth.
    auto* states = new QGroupBox(QStringLiteral("Render States"), this);
    auto* stateGrid = new QGridLayout(states);
    stateGrid->setContentsMargins(4, 4, 4, 4);
    stateGrid->setSpacing(3);
    row = 0;
    auto comboRow = [&](QGridLayout* grid, const char* label, QComboBox* combo, const char* name,
                        int32_t fx::TexturePass::*field) {
        BindCombo(combo, name, field);
        grid->addWidget(Label(label, this), row, 0);
        grid->addWidget(combo, row, 1, 1, 2);
        ++row;
    };
    QCheckBox* alphaBlend = Check(kAlphaBlend, "Alpha Blend.");
    BindCheck(alphaBlend, "Alpha Blend.", &fx::TexturePass::alphaBlend);
    stateGrid->addWidget(alphaBlend, row++, 0, 1, 3);
    QComboBox* src = Combo(kSrcBlend);
    FillList(src, 1, kBlendCount, &fx::BlendName);
    comboRow(stateGrid, "Src.", src, "Src. Blend", &fx::TexturePass::srcBlend);
    QComboBox* dest = Combo(kDestBlend);
    FillList(dest, 1, kBlendCount, &fx::BlendName);
    comboRow(stateGrid, "Dest.", dest, "Dest. Blend", &fx::TexturePass::destBlend);
    QComboBox* fill = Combo(kFillMode);
    FillList(fill, 1, 3, &fx::FillName);
    comboRow(stateGrid, "Fill Style", fill, "Fill Style", &fx::TexturePass::fillMode);
    QComboBox* cull = Combo(kCullMode);
    FillList(cull, 1, 3, &fx::CullName);
    comboRow(stateGrid, "Cull", cull, "Cull", &fx::TexturePass::cullMode);
    // The Z-Buffer box and Z Function combo share one row, so zFunc is bound directly rather than
    // through comboRow.
    QCheckBox* zWrite = Check(kZWrite, "Z-Buffer ");
    BindCheck(zWrite, "Z-Buffer", &fx::TexturePass::zWrite);
    QComboBox* zFunc = Combo(kZFunc);
    FillList(zFunc, 1, kCompareCount, &fx::CompareName);
    BindCombo(zFunc, "Z Function", &fx::TexturePass::zFunc);
    stateGrid->addWidget(zWrite, row, 0);
    stateGrid->addWidget(zFunc, row, 1, 1, 2);
    ++row;
    QCheckBox* zTest = Check(kZTest, "Z-Buffer Testing");
    BindCheck(zTest, "Z-Buffer Testing", &fx::TexturePass::zTest);
    // The Z-Buffer Testing box is hidden but still bound: its filler keeps it in step with the
    // pass, though it cannot be clicked.
    zTest->hide();
    QCheckBox* useLights = Check(kUseLights, "Use Lights");
    BindCheck(useLights, "Use Lights", &fx::TexturePass::useLights);
    QCheckBox* fogOff = Check(kFogOff, "Fog Off");
    BindCheck(fogOff, "Fog Off", &fx::TexturePass::fogOff);
    stateGrid->addWidget(useLights, row, 0, 1, 2);
    stateGrid->addWidget(fogOff, row, 2);
    ++row;
    stateGrid->setColumnStretch(1, 1);
    page->addWidget(states);

    // Filters and the alpha test.
    auto* filters = new QGroupBox(QStringLiteral("Filters"), this);
    auto* filterGrid = new QGridLayout(filters);
    filterGrid->setContentsMargins(4, 4, 4, 4);
    filterGrid->setSpacing(3);
    row = 0;
    const std::tuple<const char*, int, int32_t fx::TexturePass::*> filterRows[] = {
        {"Mag Filter", kMagFilter, &fx::TexturePass::magFilter},
        {"Min Filter", kMinFilter, &fx::TexturePass::minFilter},
        {"Mip Filter", kMipFilter, &fx::TexturePass::mipFilter},
    };
    for (const auto& [label, id, field] : filterRows) {
        QComboBox* combo = Combo(id);
        // Unlike the other lists, filters start at value 0.
        FillList(combo, 0, static_cast<int32_t>(fx::kFilterListCount) - 1, &fx::FilterName);
        // The row label doubles as the edit step name.
        comboRow(filterGrid, label, combo, label, field);
    }
    m_lodBias = Number(kLodBias);
    filterGrid->addWidget(Label("MipMap LodBias", this), row, 0, 1, 2);
    filterGrid->addWidget(m_lodBias, row, 2);
    ++row;
    connect(m_lodBias, &QLineEdit::textEdited, this, [this] {
        const float value = GetFieldValue(*m_lodBias);
        Edit(
            "MipMap LodBias", [value](fx::TexturePass& pass) { pass.mipLodBias = value; },
            reinterpret_cast<uintptr_t>(m_lodBias));
    });
    QCheckBox* alphaTest = Check(kAlphaTest, "Alpha Test");
    BindCheck(alphaTest, "Alpha Test", &fx::TexturePass::alphaTest);
    m_alphaRef = Number(kAlphaRef);
    connect(m_alphaRef, &QLineEdit::textEdited, this, [this] {
        const float value = GetFieldValue(*m_alphaRef);
        Edit(
            "Alpha Reference", [value](fx::TexturePass& pass) { pass.alphaRef = value; },
            reinterpret_cast<uintptr_t>(m_alphaRef));
    });
    filterGrid->addWidget(alphaTest, row, 0, 1, 2);
    filterGrid->addWidget(m_alphaRef, row, 2);
    ++row;
    QComboBox* alphaFunc = Combo(kAlphaFunc);
    FillList(alphaFunc, 1, kCompareCount, &fx::CompareName);
    BindCombo(alphaFunc, "Alpha Function", &fx::TexturePass::alphaFunc);
    filterGrid->addWidget(alphaFunc, row, 1, 1, 2);
    ++row;
    QCheckBox* noSort = Check(kNoSort, "Don't sort transp. objects");
    BindCheck(noSort, "Don't sort transp. objects", &fx::TexturePass::noSort);
    filterGrid->addWidget(noSort, row, 0, 1, 3);
    filterGrid->setColumnStretch(1, 1);
    page->addWidget(filters);
    page->addStretch(1);
}

// With a null pass the page is disabled and Fill returns at once, so the controls keep whatever
// they last showed.
void CTexturePassPage::Show(fx::TexturePass* pass) {
    m_pass = pass;
    setEnabled(pass != nullptr);
    Fill();
}

// Pass fillers and the three number fields are set under m_filling. SelectStage(0) then fills the
// stage controls under its own guard, and Refresh repaints the swatches.
void CTexturePassPage::Fill() {
    if (m_pass == nullptr) {
        return;
    }
    m_filling = true;
    for (const auto& filler : m_fillers) {
        filler();
    }
    SetFieldValue(*m_power, m_pass->colours.power);
    SetFieldValue(*m_lodBias, m_pass->mipLodBias);
    SetFieldValue(*m_alphaRef, m_pass->alphaRef);
    m_filling = false;
    SelectStage(0);
    Refresh();
}

// Out-of-range stages are ignored. setChecked on the radio does not emit idClicked, so this cannot
// recurse.
void CTexturePassPage::SelectStage(int stage) {
    if (stage < 0 || stage >= fx::kStageCount) {
        return;
    }
    m_stage = stage;
    m_stages->button(stage)->setChecked(true);
    FillStage();
}

void CTexturePassPage::FillStage() {
    if (m_pass == nullptr) {
        return;
    }
    m_filling = true;
    for (const auto& filler : m_stageFillers) {
        filler();
    }
    m_filling = false;
}

// List order: None, library textures 1..kMaxFileTextureId, cube targets from kCubeTargetBase + 1
// up to but not including kCubeTargetBase + kCubeTargetSlots, then Default Texture on stage 0.
// clear() and setCurrentIndex never emit activated, so rebuilding writes nothing.
void CTexturePassPage::FillTextureCombo() {
    m_texture->clear();
    m_texture->addItem(QStringLiteral("None"), store::kNoTexture);
    if (const store::TextureLibrary* library = store::GetTextureLibrary()) {
        for (int32_t id = 1; id <= store::kMaxFileTextureId; ++id) {
            if (const store::TextureRecord* record = library->Record(id)) {
                m_texture->addItem(QString::fromStdString(record->name), id);
            }
        }
        for (int32_t id = store::kCubeTargetBase + 1;
             id < store::kCubeTargetBase + store::kCubeTargetSlots; ++id) {
            if (const store::CubeRenderTarget* cube = library->CubeTarget(id)) {
                m_texture->addItem(QString::fromStdString(cube->name), id);
            }
        }
    }
    if (m_stage == 0) {
        m_texture->addItem(QStringLiteral("Default Texture"), store::kMeshTextureId);
    }
    const int32_t id = m_pass->stages[static_cast<size_t>(m_stage)].textureId;
    // An id that none of the entries carry gets its own entry, so selecting still shows it and a
    // later edit does not silently replace it. For example, the mesh id stored on stage 2 appears
    // as "Texture <id>".
    if (m_texture->findData(id) < 0) {
        m_texture->addItem(QStringLiteral("Texture %1").arg(id), id);
    }
    SelectValue(m_texture, id);
}

// Checks pass and scene before opening the chooser. It returns without change when there is no
// library, the chooser yields nothing or an empty path, or the file does not exist.
void CTexturePassPage::Browse() {
    if (m_pass == nullptr || m_host.EditedScene() == nullptr) {
        return;
    }
    store::TextureLibrary* library = store::GetTextureLibrary();
    const std::optional<std::string> chosen = store::TextureLibrary::ChooseTextureFile();
    if (library == nullptr || !chosen || chosen->empty() || !platform::FileExists(*chosen)) {
        return;
    }
    std::string path = *chosen;
    const int32_t id = library->AddTexture(path);
    // AddTexture results of zero or below are treated as failure and nothing is written.
    if (id <= 0) {
        return;
    }
    // The new id is written to the stage before the host is notified and the combo rebuilt, so the
    // rebuilt list selects it.
    EditStage("Stage Texture", [id](fx::TextureStage& stage) { stage.textureId = id; });
    m_host.TexturesChanged();
    m_filling = true;
    FillTextureCombo();
    m_filling = false;
}

// Re-reads only what can change outside the page: the power value and the four swatches, which
// repaint from the pass.
void CTexturePassPage::Refresh() {
    if (m_pass == nullptr) {
        return;
    }
    m_filling = true;
    SetFieldValue(*m_power, m_pass->colours.power);
    m_filling = false;
    for (ColourSwatch* swatch : {m_diffuse, m_emissive, m_specular, m_factor}) {
        swatch->update();
    }
}

}  // namespace editor
