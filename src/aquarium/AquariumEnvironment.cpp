/*
 * Drives the look and the fish of an authored aquarium scene. SetUp binds the scene's named
 * objects and materials (which also settles the variant), builds the fish school, applies the
 * water and bubble switches, hides the help overlay, builds the view table and lights the scene
 * from the current preset. FrameUpdate then, each frame, steps the preset blend (relighting while
 * it runs), the help overlay and the scene fade. Unless the scene-change guard is set, it also
 * separates, sorts and draws the fish under their own fog and then restores the scene's fog. The
 * global runtime fields (variant, level, flow speed, tint, guard) are the state shared with the
 * rest of the program.
 */
#include "aquarium/AquariumEnvironment.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "aquarium/SceneBindings.h"
#include "fx/ColourSet.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/TexturePass.h"
#include "gfx/math/ColourMath.h"
#include "platform/Runtime.h"
#include "saver/TankList.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"

namespace aquarium {
namespace {

using platform::ColourF;
using saver::LightingPreset;

// The darkest the light gets (a preset intensity below 0.085).
constexpr float kLeastLight = 0.17f;
constexpr float kBrightnessGain = 1.3f;
constexpr float kPlanktonAlpha = 0.4666667f;
constexpr float kFogBackAlpha = 1.1f;
constexpr float kFogSideAlpha = 0.8f;
// Fog object colour outside variant 5 and the 1765 family.
constexpr float kFogRed = 0.38431376f;
constexpr float kFogGreen = 0.6666667f;
constexpr float kFogBlue = 0.7372549f;
// Caps the intensity used for the global tint in ComputeLight.
constexpr float kTintLimit = 0.5f;
// The byte 255 the caustic colours carry in their alpha.
constexpr float kByteAlpha = 255.0f;

// Variant 4's fog colour factors.
constexpr float kFog4Green = 0.4039216f;
constexpr float kFog4Blue = 0.5568628f;

// Help overlay places and sizes.
constexpr gfx::Vec3 kHelpAway{0.0f, 0.0f, -50.0f};
// SetUp changes only the z of the help objects, so their authored x and y stay; StepHelp uses the
// whole kHelpAway position.
constexpr float kHelpAwayZ = -50.0f;
// Where help1 and help2 sit whenever the overlay is not fully hidden.
constexpr gfx::Vec3 kHelp1At{0.0f, 0.0f, 21.0f};
constexpr gfx::Vec3 kHelp2At{0.0f, 0.0f, 22.0f};
// help2's full size; its height shrinks to zero as the help progress goes from 0.5 to 1.
constexpr float kHelp2Width = 0.045f;
constexpr float kHelp2Height = 0.12f;
constexpr float kHelp2Alpha = 0.8f;

// Water switched off: where the two surface caustic objects go.
constexpr gfx::Vec3 kSurface1At{26.3795f, 25.0f, 67.6827f};
constexpr gfx::Vec3 kSurface1Scale{0.15f, 1.9f, 0.25f};
constexpr gfx::Vec3 kSurface2At{-17.3398f, 22.019f, 80.7558f};
constexpr gfx::Vec3 kSurface2Scale{0.3f, 0.24f, 0.08f};

// Separation.
constexpr float kSeparationReach = 40.0f;
// Two fish push each other only when their horizontal distance is under kSeparationReach and their
// height gap is under kSeparationHeight; the wanted gap shrinks by kSeparationFall per unit of
// distance, so at distance 20 it is 8 x (1 - 0.5) = 4.
constexpr float kSeparationHeight = 8.0f;
constexpr float kSeparationFall = 0.025f;
// Each fish's move in one pair step is clamped to this size before the distance divisor is
// applied.
constexpr float kSeparationPush = 0.051f;
constexpr float kAmplitudeLimit = 3.0f;
// A fish below this height on the lower side of a pair is not pushed down; its share goes to the
// other fish.
constexpr float kFloor = 2.0f;
// Share of the upper fish's move handed to the lower fish.
constexpr float kHandDown = 0.3f;
// Fish at exactly the same height are nudged apart by this much, so the push direction is defined.
constexpr float kEqualStep = 0.01f;

// The caustic materials of each variant, in the order of its table. The
// hand-down chains run from the last name of 1, 2 and 3 to the first, and in
// variant 6 from "CaustBg" to "LCaust!".
constexpr std::string_view kCaustics12[] = {"tcaust1", "tcaust2", "caust", "caust2", "caust3"};
constexpr std::string_view kCaustics3[] = {"Lcaust", "Lcaust2", "LcaustDark", "caust", "caustInv"};
constexpr std::string_view kCaustics4[] = {"caustSand"};
constexpr std::string_view kCaustics5[] = {"Caust2!", "Caust!", "caustSand", "Caust!2!"};
constexpr std::string_view kCaustics6[] = {
    "LCaust!",    "LCaust!2", "RCaust!", "RCaust!2", "MCaust!",   "CaustBg",  "Mmorcaust1",
    "Mmorcaust2", "BgCaust",  "fog-bg",  "fog-left", "fog-right", "caustSand"};
// Indices into the variant 6 list.
enum Caustic6 : int {
    kCaustBg = 5,
    kMmorcaust1 = 6,
    kMmorcaust2 = 7,
    kBgCaust = 8,
    kFogBack = 9,
    kFogLeft = 10,
    kFogRight = 11,
    kSand6 = 12,
};
// Indices into the variant 5 list.
enum Caustic5 : int { kCaust2Bang = 0, kCaustBang = 1, kSand5 = 2, kCaustBang2Bang = 3 };

ColourF Rgba(float r, float g, float b, float a) {
    return {r, g, b, a};
}

// Componentwise product, alpha included.
ColourF Times(const ColourF& c, const ColourF& d) {
    return {c.r * d.r, c.g * d.g, c.b * d.b, c.a * d.a};
}

// Reads four consecutive preset words from first as red, green, blue, alpha.
ColourF PresetColour(const LightingPreset& p, size_t first) {
    return {p[first], p[first + 1], p[first + 2], p[first + 3]};
}

// These screensaver ids get their own fog rules in ComputeLight and SetFog.
bool IsIdFamily1765(int32_t id) {
    return id == 1765 || id == 2765 || id == 3765;
}

}  // namespace

// Adjusts the preset light colour's saturation, then applies g = 2 x intensity. Below kLeastLight
// the colour is scaled by 0.17 and the alpha is 0.17. Below 1 it is scaled by g with alpha g.
// Otherwise each channel moves toward 1 by g - 1 with alpha 1. Examples: intensity 0.25 halves the
// colour with alpha 0.5; intensity 0.75 moves each channel halfway to 1.
AquariumLight LightOf(const LightingPreset& preset) {
    AquariumLight light;
    const float intensity = preset[LightingPreset::kIntensity];
    // The clamp keeps the byte range; any intensity above about 0.77 gives 255.
    const float brightness = std::clamp(intensity * 255.0f * kBrightnessGain, 0.0f, 255.0f);
    light.screenBrightness = static_cast<uint8_t>(brightness);
    ColourF c = gfx::ColourAdjustSaturation(PresetColour(preset, LightingPreset::kLightColour),
                                            preset[LightingPreset::kSaturation]);
    const float g = intensity * 2.0f;
    float a = 1.0f;
    if (g < kLeastLight) {
        c = {c.r * kLeastLight, c.g * kLeastLight, c.b * kLeastLight, c.a};
        a = kLeastLight;
    } else if (g < 1.0f) {
        c = {c.r * g, c.g * g, c.b * g, c.a};
        a = g;
    } else {
        const float k = g - 1.0f;
        c = {c.r + k * (1.0f - c.r), c.g + k * (1.0f - c.g), c.b + k * (1.0f - c.b), c.a};
    }
    // The alpha is always replaced by the light factor, whatever the preset colour's alpha was.
    c.a = a;
    light.colour = c;
    return light;
}

// Blends word by word: t = 0 gives from and t = 1 gives to. The kUnused word is always taken from
// to unblended.
LightingPreset BlendPresets(const LightingPreset& from, const LightingPreset& to, float t) {
    LightingPreset blended;
    for (size_t word = 0; word < LightingPreset::kWords; ++word) {
        blended[word] =
            word == LightingPreset::kUnused ? to[word] : from[word] * (1.0f - t) + to[word] * t;
    }
    return blended;
}

// The current, from and to presets start as the default settings' current preset, so light
// computed before SetUp has values to use.
AquariumEnvironment::AquariumEnvironment(AquariumRandom& random, FishResources resources)
    : m_random(&random), m_resources(std::move(resources)) {
    m_current = m_settings.aquarium.Current();
    m_from = m_current;
    m_to = m_current;
}

AquariumEnvironment::~AquariumEnvironment() = default;

// Variants 5 and 6 use the longer 115 x 35 x 35 tank; every other variant uses 90 x 35 x 45.
TankSize AquariumEnvironment::Tank() const {
    if (m_variant == 5 || m_variant == 6) {
        return {115.0f, 35.0f, 35.0f};
    }
    return {90.0f, 35.0f, 45.0f};
}

// --- Binding -----------------------------------------------------------

void AquariumEnvironment::Bind(scene::Scene& scene, const AquariumOrigin& origin) {
    // The variant from the id is overridden by the scene's materials. A "BlueGrass" slot above 2
    // forces variant 5 and a scene level of at least 2. A "LCaust!" slot above 2 forces variant 6,
    // which wins when both are present.
    m_screensaverId = origin.screensaverId;
    m_variant = saver::SceneVariantForScreensaverId(origin.screensaverId, origin.variant);
    m_sceneLevel = origin.sceneLevel;
    if (FindMaterial(scene, "BlueGrass") > 2) {
        m_variant = 5;
        m_sceneLevel = std::max<int32_t>(m_sceneLevel, 2);
    }
    if (FindMaterial(scene, "LCaust!") > 2) {
        m_variant = 6;
    }

    AquariumBindings& b = m_bindings;
    // Reset first so slots absent from this scene don't keep values from a previous one.
    b = AquariumBindings{};
    b.help1 = FindObject(scene, "help1");
    b.help2 = FindObject(scene, "help2");
    b.fog = FindObject(scene, "Fog");
    b.fadeBackground = FindMaterial(scene, "FadeBG");
    b.reef = FindObject(scene, "Reef!");
    b.aquarium = FindObject(scene, "Aquarium");
    // Falls back to "Aquarium1" when "Aquarium" is not found (negative slot).
    if (b.aquarium < 0) {
        b.aquarium = FindObject(scene, "Aquarium1");
    }
    b.plankton = FindObject(scene, "plankt");
    b.bubbles = FindObject(scene, "Boubles1");
    b.bubblePass = FindMaterial(scene, "Boubles1");
    b.black = FindObject(scene, "black");
    BindCaustics(scene);
}

// Variant 4 binds only "caustSand", plus "caust2" as its light pass, without the "caust" check.
// Every other variant needs "caust" at a slot above 1. Otherwise the caustic count stays at the
// zero left by Bind's reset, and ComputeLight then writes no caustics.
void AquariumEnvironment::BindCaustics(scene::Scene& scene) {
    AquariumBindings& b = m_bindings;
    auto bindList = [&](const auto& names) {
        // The position in the name list becomes the caustic index ComputeLight uses, so the tables
        // and the Caustic5/Caustic6 enums must stay in step.
        b.causticCount = 0;
        for (std::string_view name : names) {
            b.caustics[static_cast<size_t>(b.causticCount++)] = FindMaterial(scene, name);
        }
    };
    if (m_variant == 4) {
        bindList(kCaustics4);
        b.lightPass = FindMaterial(scene, "caust2");
        return;
    }
    if (FindMaterial(scene, "caust") <= 1) {
        return;
    }
    switch (m_variant) {
        case 1:
        case 2:
            bindList(kCaustics12);
            break;
        case 3:
            bindList(kCaustics3);
            break;
        case 5:
            bindList(kCaustics5);
            // In variant 5 the light pass is the "Caust2!" material itself, so that pass gets both
            // a caustic ambient and the light diffuse.
            b.lightPass = b.caustics[kCaust2Bang];
            break;
        case 6:
            bindList(kCaustics6);
            break;
        default:
            b.causticCount = 0;
            break;
    }
}

// --- Set-up ------------------------------------------------------------

void AquariumEnvironment::SetUp(scene::Scene& scene, const AquariumOrigin& origin,
                                const AquariumFrame& frame) {
    // The order matters. Bind settles the variant and slots that everything after reads.
    // CreateFish needs Tank(), which depends on the variant. AdaptView must precede
    // SetBackgroundMode so the cameras are applied. ComputeLight comes last, after m_current is
    // set.
    Bind(scene, origin);
    platform::Runtime& runtime = platform::GetRuntime();
    runtime.sceneVariant = m_variant;
    runtime.sceneLevel = m_sceneLevel;

    CreateFish();
    ApplyWaterAndBubbles(scene);
    // Moves both help objects back to z -50; progress 1 with m_helpDone set means hidden, and
    // StepHelp then idles until a toggle.
    for (int32_t slot : {m_bindings.help1, m_bindings.help2}) {
        if (scene::SceneObject* help = scene.Object(slot)) {
            gfx::Vec3 at = help->Block().Position();
            at.z = kHelpAwayZ;
            help->Block().SetPosition(at);
        }
    }
    m_helpDirection = 1;
    m_helpProgress = 1.0f;
    m_helpDone = true;

    AdaptView(scene, frame.screenAspect);
    // Restores the mode remembered for this variant; SetBackgroundMode clamps it to what the
    // variant and level allow.
    SetBackgroundMode(scene, ModeEntry().mode, false);

    const saver::AquariumSettings& settings = m_settings.aquarium;
    // The stored index is clamped, so a bad settings value can't index past the preset array.
    m_currentIndex = std::clamp<int>(settings.currentPreset, 0, saver::kPresetCount - 1);
    m_toIndex = m_currentIndex;
    m_current = settings.presets[static_cast<size_t>(m_currentIndex)];
    m_from = m_current;
    m_to = m_current;
    m_transition = false;
    m_alternate = false;
    m_presetTime = 0.0f;
    m_alternateTime = 0.0f;
    // A zero duration or a zero cycling flag means the preset never cycles; otherwise minutes
    // become seconds, e.g. 2.5 gives 150.
    m_presetDuration = settings.presetMinutes == 0.0f || settings.presetCycling == 0.0f
                           ? kNeverSeconds
                           : settings.presetMinutes * 60.0f;
    runtime.waterFlowSpeed = m_current[LightingPreset::kFlowSpeed];
    ComputeLight(scene, frame.device);
    // Restarts the auto scene-change count from the set-up.
    m_sceneTimer = 0.0f;
}

// Each call replaces any previous school, so the fish restart with every set-up.
void AquariumEnvironment::CreateFish() {
    m_school = std::make_unique<FishSchool>(*m_random, m_resources);
    m_school->SetTank(Tank());
    m_school->SetSceneLevel(m_sceneLevel);
    m_school->AddSelection(m_settings.aquarium.fish);
    // The fish read their type blocks live, so they are paired with their
    // shared parameters as they are added.
    for (int i = 0; i < kSetUpSeparationSteps; ++i) {
        SeparationStep();
        m_school->SortDrawList();
    }
}

void AquariumEnvironment::ApplyWaterAndBubbles(scene::Scene& scene) {
    // Switches off a material's first pass; a missing material or one with no first pass is
    // ignored.
    auto disable = [&scene](std::string_view name) {
        const fx::Material* material = scene.Materials().At(FindMaterial(scene, name));
        if (material != nullptr && material->PassCount() > 0 && material->Pass(0) != nullptr) {
            material->Pass(0)->enabled = 0;
        }
    };
    const saver::AquariumSettings& settings = m_settings.aquarium;
    bool disabled = false;
    // With water off, the water passes go ("water3" too in variant 6). The two surface caustic
    // objects are moved only when both are found, differ and neither is the aquarium object.
    if (settings.showWater == 0) {
        disabled = true;
        disable("water");
        disable("water2");
        if (m_variant == 6) {
            disable("water3");
        }
        const int32_t first = FindObjectUsing(scene, FindMaterial(scene, "tcaust1"));
        const int32_t second = FindObjectUsing(scene, FindMaterial(scene, "tcaust2"));
        if (first >= 0 && second >= 0 && first != second && first != m_bindings.aquarium &&
            second != m_bindings.aquarium) {
            scene::SceneObject* a = scene.Object(first);
            scene::SceneObject* b = scene.Object(second);
            a->Block().SetPosition(kSurface1At);
            a->Block().SetScale(kSurface1Scale);
            b->Block().SetPosition(kSurface2At);
            b->Block().SetScale(kSurface2Scale);
        }
    }
    if (settings.showBubbles == 0) {
        disabled = true;
        disable("Boubles1");
        disable("more boubles");
        disable("more boubles2");
    }
    // "Ripple" goes when either the water or the bubbles are off.
    if (disabled) {
        disable("Ripple");
    }
}

// --- Light -------------------------------------------------------------

void AquariumEnvironment::ComputeLight(scene::Scene& scene, gfx::Device* device) {
    m_light = LightOf(m_current);
    const ColourF light = m_light.colour;
    const float a = light.a;
    // b is the caustic brightness and haze the fog strength of the current preset; both feed
    // several layers below.
    const float b = m_current[LightingPreset::kCausticBrightness];
    const float haze = m_current[LightingPreset::kHaze];
    const ColourF fogColour = PresetColour(m_current, LightingPreset::kFogColour);
    const AquariumBindings& bind = m_bindings;

    if (scene::SceneObject* bubbles = scene.Object(bind.bubbles)) {
        ColourSetOf(*bubbles).diffuse = light;
    }
    if (scene::SceneObject* plankton = scene.Object(bind.plankton)) {
        // Plankton takes the light colour with its alpha scaled by kPlanktonAlpha.
        ColourSetOf(*plankton).diffuse = Rgba(light.r, light.g, light.b, a * kPlanktonAlpha);
    }

    auto pass = [&scene](int32_t slot) { return FirstPass(scene, slot); };
    // Indices at or past the bound count give null, so an unbound variant skips every caustic
    // write.
    auto caustic = [&](int index) {
        return index < bind.causticCount ? pass(bind.caustics[static_cast<size_t>(index)])
                                         : nullptr;
    };

    // Variant 6's three fog layers are enabled only while haze is positive. Their ambient is light
    // x fog colour and their diffuse is black with alpha haze x layer alpha; haze 0.5 gives 0.55
    // at the back and 0.4 at the sides.
    if (m_variant == 6) {
        if (fx::TexturePass* bubblePass = pass(bind.bubblePass)) {
            bubblePass->colours.diffuse = light;
        }
        const std::pair<int, float> fogLayers[] = {
            {kFogBack, kFogBackAlpha}, {kFogLeft, kFogSideAlpha}, {kFogRight, kFogSideAlpha}};
        for (const auto& [index, alpha] : fogLayers) {
            fx::TexturePass* layer = caustic(index);
            if (layer == nullptr) {
                continue;
            }
            if (haze > 0.0f) {
                layer->enabled = 1;
                layer->colours.ambient = Times(light, fogColour);
                layer->colours.diffuse = Rgba(0.0f, 0.0f, 0.0f, haze * alpha);
            } else {
                layer->enabled = 0;
            }
        }
    }

    // Variant 5 is checked before the 1765 family. In variant 5 the diffuse alpha is the haze; in
    // the family the lit fog colour, alpha included, is scaled by haze and the diffuse alpha is 1.
    // Otherwise the fixed fog factors are used and the diffuse alpha is 1 - haze.
    if (scene::SceneObject* fog = scene.Object(bind.fog)) {
        fx::ColourSet& colours = ColourSetOf(*fog);
        if (m_variant == 5) {
            colours.ambient = Times(light, fogColour);
            colours.diffuse.a = haze;
        } else if (IsIdFamily1765(m_screensaverId)) {
            const ColourF lit = Times(light, fogColour);
            colours.ambient = Rgba(lit.r * haze, lit.g * haze, lit.b * haze, lit.a * haze);
            colours.diffuse.a = 1.0f;
        } else {
            colours.ambient = Rgba(light.r * kFogRed, light.g * kFogGreen, light.b * kFogBlue, a);
            colours.diffuse.a = 1.0f - haze;
        }
    }

    if (fx::TexturePass* fade = pass(bind.fadeBackground)) {
        fade->colours.ambient = PresetColour(m_current, LightingPreset::kFadeColour);
    }

    // Hands each colour of a chain (head first) down to the next one, then
    // gives the head its new value: layer k shows the value of k updates ago.
    auto handDown = [&](std::initializer_list<int> chain, const ColourF& head, bool diffuse) {
        // Only existing passes are collected, so a missing layer is skipped and the next one takes
        // its place in the chain.
        std::vector<fx::TexturePass*> passes;
        for (int index : chain) {
            if (fx::TexturePass* p = caustic(index)) {
                passes.push_back(p);
            }
        }
        auto colour = [diffuse](fx::TexturePass* p) -> ColourF& {
            return diffuse ? p->colours.diffuse : p->colours.ambient;
        };
        // Copies from the tail toward the head so each layer reads its neighbour before it is
        // overwritten. With chain {4, 3, 2, 1, 0}, 0 gets 1's old value, 1 gets 2's, and so on;
        // index 4 then gets the head.
        for (size_t k = passes.size(); k-- > 1;) {
            colour(passes[k]) = colour(passes[k - 1]);
        }
        if (!passes.empty()) {
            colour(passes[0]) = head;
        }
    };
    // The sand is lit at 3.7 x b in grey with alpha 255 over an opaque black diffuse; b 0.2 gives
    // 0.74.
    auto setSand = [&](int index) {
        if (fx::TexturePass* sand = caustic(index)) {
            const float s = 3.7f * b;
            sand->colours.ambient = Rgba(s, s, s, kByteAlpha);
            sand->colours.diffuse = Rgba(0.0f, 0.0f, 0.0f, 1.0f);
        }
    };
    switch (m_variant) {
        case 1:
        case 2:
            // Variants 1 and 2 hand down a grey ambient of b. Variant 3 hands down a diffuse of
            // 255 in every channel, with b as its alpha.
            handDown({4, 3, 2, 1, 0}, Rgba(b, b, b, kByteAlpha), false);
            break;
        case 3:
            handDown({4, 3, 2, 1, 0}, Rgba(kByteAlpha, kByteAlpha, kByteAlpha, b), true);
            break;
        case 4:
            // Variant 4 has only the sand, lit at 2 x b, and its light pass takes the light as
            // diffuse.
            if (fx::TexturePass* sand = caustic(0)) {
                sand->colours.ambient = Rgba(2.0f * b, 2.0f * b, 2.0f * b, kByteAlpha);
            }
            if (fx::TexturePass* lit = pass(bind.lightPass)) {
                lit->colours.diffuse = light;
            }
            break;
        case 5: {
            // The three "Caust" layers of variant 5 get the same grey of 1.7 x b.
            const ColourF bright = Rgba(1.7f * b, 1.7f * b, 1.7f * b, kByteAlpha);
            for (int index : {kCaustBang, kCaustBang2Bang, kCaust2Bang}) {
                if (fx::TexturePass* layer = caustic(index)) {
                    layer->colours.ambient = bright;
                }
            }
            setSand(kSand5);
            if (fx::TexturePass* lit = pass(bind.lightPass)) {
                lit->colours.diffuse = light;
            }
            break;
        }
        case 6: {
            // The head keeps "CaustBg"'s current ambient alpha, so only the colour is renewed at
            // the head of the variant 6 chain.
            ColourF head = Rgba(b, b, b, 1.0f);
            if (fx::TexturePass* back = caustic(kCaustBg)) {
                head.a = back->colours.ambient.a;
            }
            handDown({kCaustBg, 4, 3, 2, 1, 0}, head, false);
            const ColourF shine = Rgba(1.5f * b, 1.5f * b, 1.5f * b, kByteAlpha);
            for (int index : {kMmorcaust2, kMmorcaust1}) {
                if (fx::TexturePass* layer = caustic(index)) {
                    layer->colours.ambient = shine;
                }
            }
            if (fx::TexturePass* back = caustic(kBgCaust)) {
                // "BgCaust" gets no red, with green at 1.5 x b and blue at 3.5 x b.
                back->colours.ambient = Rgba(0.0f, 1.5f * b, 3.5f * b, kByteAlpha);
            }
            setSand(kSand6);
            break;
        }
        default:
            break;
    }

    // The device's ambient state is only set when a device is given; the scene ambient is always
    // set.
    scene.SetAmbient(light);
    if (device != nullptr) {
        device->SetRenderState(gfx::RenderState::Ambient, platform::PackColour(light));
    }
    // The scene's second light takes the light colour with only its blue capped at 1.
    if (scene::Light* second = scene.LightAt(1)) {
        second->SetDiffuse(light.r, light.g, std::min(light.b, 1.0f), a);
    }
    // The global tint is the light colour scaled by the intensity, capped at 0.5: intensity 0.8
    // scales by 0.5.
    const float tint = std::min(m_current[LightingPreset::kIntensity], kTintLimit);
    platform::GetRuntime().globalTint =
        platform::PackColour(light.r * tint, light.g * tint, light.b * tint, 1.0f);
}

// --- Presets -----------------------------------------------------------

void AquariumEnvironment::StartTransition(int index, float seconds) {
    // The blend starts from the current, possibly half-blended, values, so interrupting a
    // transition causes no jump.
    index = std::clamp(index, 0, static_cast<int>(saver::kPresetCount) - 1);
    m_from = m_current;
    m_to = m_settings.aquarium.presets[static_cast<size_t>(index)];
    m_toIndex = index;
    m_transitionTime = 0.0f;
    m_transitionDuration = seconds;
    m_transition = true;
}

// Runs one of two phases. The normal phase counts m_presetTime up to the preset duration, then
// saves the current index and blends to the alternate preset. The alternate phase counts
// m_alternateTime up to m_alternateDuration, then blends back to the saved index. Returns true on
// every frame a blend ran, its last one included, so the caller relights.
bool AquariumEnvironment::StepPresets(float dt) {
    if (!m_alternate) {
        m_presetTime += dt;
        if (m_presetTime >= m_presetDuration) {
            m_alternate = true;
            m_alternateTime = 0.0f;
            m_presetTime = 0.0f;
            m_savedIndex = m_currentIndex;
            StartTransition(static_cast<int>(m_settings.aquarium.alternatePreset),
                            kTransitionSeconds);
        }
    } else {
        m_alternateTime += dt;
        if (m_alternateTime >= m_alternateDuration) {
            m_alternate = false;
            m_alternateTime = 0.0f;
            m_presetTime = 0.0f;
            StartTransition(m_savedIndex, kTransitionSeconds);
        }
    }

    bool changed = false;
    if (m_transition) {
        m_transitionTime += dt;
        // A zero or negative duration finishes in one step; duration 4 at time 1 gives t = 0.25.
        const float t = m_transitionDuration > 0.0f
                            ? std::min(m_transitionTime / m_transitionDuration, 1.0f)
                            : 1.0f;
        m_current = BlendPresets(m_from, m_to, t);
        changed = true;
        // On completion the current preset is an exact copy of the target and the index follows
        // it.
        if (t >= 1.0f) {
            m_current = m_to;
            m_currentIndex = m_toIndex;
            m_transition = false;
        }
    }

    // m_dark ramps up by one per second while TargetIndex() is kDarkPreset and down otherwise,
    // held within 0 to 1.
    m_dark += TargetIndex() == kDarkPreset ? dt : -dt;
    m_dark = std::clamp(m_dark, 0.0f, 1.0f);
    return changed;
}

// Stores the index as the current preset in the settings and sets the water flow to the target's
// speed at once, without blending it. The alternate phase state is left as it is.
void AquariumEnvironment::TransitionTo(int index) {
    index = std::clamp(index, 0, static_cast<int>(saver::kPresetCount) - 1);
    StartTransition(index, kKeyTransitionSeconds);
    m_settings.aquarium.currentPreset = index;
    platform::GetRuntime().waterFlowSpeed =
        m_settings.aquarium.presets[static_cast<size_t>(index)][LightingPreset::kFlowSpeed];
}

// Only blends back while in the alternate phase; either way both timers restart, so the normal
// phase counts its full duration again.
void AquariumEnvironment::TransitionBack() {
    if (m_alternate) {
        StartTransition(m_savedIndex, kBackTransitionSeconds);
    }
    m_alternate = false;
    m_presetTime = 0.0f;
    m_alternateTime = 0.0f;
}

// If a transition to the edited preset is running, its target is replaced so the blend ends at the
// edited values. With no transition, the edit shows at once. During a transition to another
// preset, only the flow speed and the light are refreshed.
void AquariumEnvironment::PresetEdited(scene::Scene& scene, gfx::Device* device) {
    const int index = std::clamp<int>(m_settings.aquarium.currentPreset, 0,
                                      static_cast<int>(saver::kPresetCount) - 1);
    const LightingPreset& edited = m_settings.aquarium.presets[static_cast<size_t>(index)];
    if (m_transition && m_toIndex == index) {
        m_to = edited;
    } else if (!m_transition) {
        m_current = edited;
        m_currentIndex = index;
    }
    platform::GetRuntime().waterFlowSpeed = edited[LightingPreset::kFlowSpeed];
    ComputeLight(scene, device);
}

// --- Help overlay ------------------------------------------------------

void AquariumEnvironment::ToggleHelp() {
    // Direction +1 heads toward progress 1 (hidden) and -1 toward 0 (shown); StepHelp does the
    // motion.
    m_helpDirection = -m_helpDirection;
    m_helpDone = false;
}

void AquariumEnvironment::SetHelpProgress(float progress, int direction) {
    m_helpProgress = std::clamp(progress, 0.0f, 1.0f);
    // A zero direction counts as forward.
    m_helpDirection = direction >= 0 ? 1 : -1;
    m_helpDone = false;
}

void AquariumEnvironment::StepHelp(scene::Scene& scene, float dt) {
    scene::SceneObject* help1 = scene.Object(m_bindings.help1);
    // Nothing animates without help1; help2 is optional throughout.
    if (m_helpDone || help1 == nullptr) {
        return;
    }
    scene::SceneObject* help2 = scene.Object(m_bindings.help2);
    // Progress moves two units per second, so the full change takes half a second; dt 0.1 moves it
    // by 0.2.
    m_helpProgress += static_cast<float>(m_helpDirection) * dt * 2.0f;
    if (m_helpProgress >= 1.0f || m_helpProgress <= 0.0f) {
        m_helpProgress = std::clamp(m_helpProgress, 0.0f, 1.0f);
        m_helpDone = true;
    }
    // At any progress below 1 both objects sit at their shown places; the animation itself is the
    // scale and colour below.
    if (m_helpProgress >= 1.0f) {
        help1->Block().SetPosition(kHelpAway);
        if (help2 != nullptr) {
            help2->Block().SetPosition(kHelpAway);
        }
    } else {
        help1->Block().SetPosition(kHelp1At);
        if (help2 != nullptr) {
            help2->Block().SetPosition(kHelp2At);
        }
    }
    // Above 0.5, help2's height shrinks: at 0.75 it is (1 - 0.5) x 0.12 = 0.06. Below 0.5, help1
    // brightens with e = 1 - 2p, e.g. 0.5 at p = 0.25. help1's ambient alpha is always kept.
    if (m_helpProgress > 0.5f) {
        if (help2 != nullptr) {
            help2->Block().SetScale(
                {kHelp2Width, (1.0f - (m_helpProgress - 0.5f) * 2.0f) * kHelp2Height, 1.0f});
            ColourSetOf(*help2).diffuse.a = kHelp2Alpha;
        }
        ColourSetOf(*help1).ambient = Rgba(0.0f, 0.0f, 0.0f, ColourSetOf(*help1).ambient.a);
    } else {
        const float e = std::clamp(1.0f - 2.0f * m_helpProgress, 0.0f, 1.0f);
        ColourSetOf(*help1).ambient = Rgba(e, e, e, ColourSetOf(*help1).ambient.a);
    }
}

// --- Scene fade --------------------------------------------------------

void AquariumEnvironment::StartSceneChange() {
    // Ignored while already fading out; called during a fade-in, it turns back to fading out from
    // the current level.
    if (m_fade == Fade::Out) {
        return;
    }
    m_fade = Fade::Out;
    m_fadeSpeed = kFadeOutSpeed;
}

// Copies the whole fade state, so a newly current aquarium carries on the fade the previous one
// began.
void AquariumEnvironment::TakeFade(const AquariumEnvironment& from) {
    m_fade = from.m_fade;
    m_fadeLevel = from.m_fadeLevel;
    m_fadeSpeed = from.m_fadeSpeed;
    m_lightAlphaByte = from.m_lightAlphaByte;
}

// Idle, clear, speed 1 and full light alpha: the state of a scene not fading.
void AquariumEnvironment::ClearFade() {
    m_fade = Fade::Idle;
    m_fadeLevel = 0.0f;
    m_fadeSpeed = 1.0f;
    m_lightAlphaByte = 255;
}

// The black object's alpha follows the fade level, and the light alpha byte is its inverse: level
// 0.25 gives 191.
void AquariumEnvironment::ApplyFade(scene::Scene& scene) {
    if (scene::SceneObject* black = scene.Object(m_bindings.black)) {
        ColourSetOf(*black).diffuse.a = m_fadeLevel;
    }
    m_lightAlphaByte = static_cast<uint8_t>(std::min(255.0f, (1.0f - m_fadeLevel) * 255.0f));
}

void AquariumEnvironment::StepSceneFade(scene::Scene& scene, float dt, bool playing) {
    platform::Runtime& runtime = platform::GetRuntime();
    // While the scene-change guard is set, both the scene timer and the fade are frozen.
    if (runtime.sceneChangeGuard != 0) {
        return;
    }
    m_sceneTimer += dt;
    // An automatic change needs auto change on, playback running, the scene time past its duration
    // and no fade already under way.
    if (m_autoChange && playing && m_sceneTimer > m_sceneDuration && m_fade == Fade::Idle) {
        StartSceneChange();
    }
    if (m_fade == Fade::Out) {
        // Fading out runs at 3 x speed per second and fading in at 2 x speed; at speed 1 they take
        // a third and a half of a second.
        m_fadeLevel += m_fadeSpeed * dt * 3.0f;
        // At full black the guard is raised before the switch is called. The early return skips
        // the second ApplyFade at the end.
        if (m_fadeLevel >= 1.0f) {
            m_fadeLevel = 1.0f;
            ApplyFade(scene);
            m_fade = Fade::In;
            runtime.sceneChangeGuard = 1;
            if (m_switchScene) {
                m_switchScene();
            }
            return;
        }
    } else if (m_fade == Fade::In) {
        m_fadeLevel -= m_fadeSpeed * dt * 2.0f;
        if (m_fadeLevel <= 0.0f) {
            m_fadeLevel = 0.0f;
            m_fade = Fade::Idle;
            m_fadeSpeed = 1.0f;
        }
    }
    ApplyFade(scene);
}

// --- Fish --------------------------------------------------------------

void AquariumEnvironment::SeparationStep() {
    // The fish pointers are snapshotted by slot, with empty slots as null.
    if (m_school == nullptr) {
        return;
    }
    Fish* fish[FishSchool::kSlots] = {};
    for (int i = 0; i < FishSchool::kSlots; ++i) {
        fish[i] = m_school->FishAt(i);
    }
    // Both orders of each pair are visited, but only the fish met first drops by kEqualStep; after
    // that the two heights differ.
    for (int i = 0; i < FishSchool::kSlots; ++i) {
        for (int j = 0; j < FishSchool::kSlots; ++j) {
            if (i != j && fish[i] != nullptr && fish[j] != nullptr &&
                fish[i]->GetSwimmer().position.y == fish[j]->GetSwimmer().position.y) {
                fish[i]->GetSwimmer().position.y -= kEqualStep;
            }
        }
    }
    for (int i = 0; i < FishSchool::kSlots; ++i) {
        for (int j = 0; j < FishSchool::kSlots; ++j) {
            if (i == j || fish[i] == nullptr || fish[j] == nullptr) {
                continue;
            }
            gfx::Vec3& pi = fish[i]->GetSwimmer().position;
            gfx::Vec3& pj = fish[j]->GetSwimmer().position;
            const float dx = pi.x - pj.x;
            const float dz = pi.z - pj.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            const float h = std::fabs(pi.y - pj.y);
            if (!(d < kSeparationReach && h < kSeparationHeight)) {
                continue;
            }
            // Worked example: at d = 10 the wanted gap is t = 8 x 0.75 = 6. With h = 2, q = (6 -
            // 2) x 0.5 = 2 and the push is 4. The sign is +1 when j is level with or above i.
            const float t = kSeparationHeight * (1.0f - kSeparationFall * d);
            if (!(t > h)) {
                continue;
            }
            const float q = std::fabs(t - h) * 0.5f;
            const float sigma = pj.y >= pi.y ? 1.0f : -1.0f;
            const float push = sigma * q * q;
            // Each fish's amplitude, clamped to 0 to 3, adds up to 0.2 x push to its own move and
            // takes it from the other's, so the livelier fish moves more.
            const float ai = std::clamp(fish[i]->Motion().amplitude, 0.0f, kAmplitudeLimit) /
                             kAmplitudeLimit * 0.2f * push;
            const float aj = std::clamp(fish[j]->Motion().amplitude, 0.0f, kAmplitudeLimit) /
                             kAmplitudeLimit * 0.2f * push;
            float sj = std::clamp(push + aj - ai, -kSeparationPush, kSeparationPush);
            float si = std::clamp(0.2f * push + ai - aj, -kSeparationPush, kSeparationPush);
            // A lower fish near the floor gives its whole move to the upper one.
            if (sigma < 0.0f && pj.y < kFloor) {
                si += sj;
                sj = 0.0f;
            }
            if (sigma > 0.0f && pi.y < kFloor) {
                sj += si;
                si = 0.0f;
            }
            // The lower fish then takes 30% of the upper fish's move. With a positive sign, j is
            // the upper fish and i the lower.
            if (sigma > 0.0f) {
                si += kHandDown * sj;
                sj *= 1.0f - kHandDown;
            } else {
                sj += kHandDown * si;
                si *= 1.0f - kHandDown;
            }
            // The divisor is 0.375 x d held within 1 to 15, so pairs closer than about 2.7 move
            // fully and at d = 20 the moves are divided by 7.5.
            const float c = std::clamp(15.0f * kSeparationFall * d, 1.0f, 15.0f);
            pj.y += sj / c;
            pi.y -= si / c;
        }
    }
}

void AquariumEnvironment::SetFog(scene::Scene& scene, gfx::Device& device) const {
    (void)scene;
    // The default fog runs from 130 to 800 - (1 - haze) x 300, e.g. 650 at haze 0.5. Variant 4
    // ends at 210 with a blue-green colour taken from the light. The 1765 family runs from 70 to
    // 720 - 450 x haze, e.g. 495 at haze 0.5.
    const float haze = m_current[LightingPreset::kHaze];
    ColourF colour = PresetColour(m_current, LightingPreset::kFogColour);
    float start = 130.0f;
    float end = 800.0f - (1.0f - haze) * 300.0f;
    if (m_variant == 4) {
        end = 210.0f;
        colour = Rgba(0.0f, m_light.colour.g * kFog4Green, m_light.colour.b * kFog4Blue, colour.a);
    } else if (IsIdFamily1765(m_screensaverId)) {
        start = 70.0f;
        end = 720.0f - haze * 450.0f;
    }
    device.SetRenderState(gfx::RenderState::FogColor, platform::PackColour(colour));
    device.SetRenderStateF(gfx::RenderState::FogStart, start);
    device.SetRenderStateF(gfx::RenderState::FogEnd, end);
}

void AquariumEnvironment::DrawFishBand(scene::Scene& scene, float lower,
                                       const AquariumFrame& frame) {
    if (m_school == nullptr) {
        return;
    }
    FishBandContext context;
    context.device = frame.device;
    context.aquariumWorld = frame.aquariumWorld;
    // Camera 0 supplies the fish projection; camera 1, or the scene's current camera when it is
    // missing, supplies the projection after the fish. Either is null when absent.
    const scene::Camera* fishCamera = scene.CameraAt(0);
    const scene::Camera* sceneCamera = scene.CameraAt(1);
    if (sceneCamera == nullptr) {
        sceneCamera = scene.CurrentCamera();
    }
    context.fishProjection = fishCamera != nullptr ? &fishCamera->Projection() : nullptr;
    context.afterProjection = sceneCamera != nullptr ? &sceneCamera->Projection() : nullptr;
    context.cameraPosition = frame.cameraPosition;
    context.frameStep = frame.frameStep;
    context.panOffset = frame.panOffset;
    m_school->DrawFishBand(lower, context);
}

void AquariumEnvironment::FrameUpdate(scene::Scene& scene, const AquariumFrame& frame) {
    platform::Runtime& runtime = platform::GetRuntime();
    // The runtime fields are global, so this aquarium republishes its variant and level, and the
    // tank goes to the school, every frame.
    runtime.sceneVariant = m_variant;
    runtime.sceneLevel = m_sceneLevel;
    if (m_school != nullptr) {
        m_school->SetTank(Tank());
        m_school->SetSceneLevel(m_sceneLevel);
    }
    // The presets and the help step by frameStep, while the fade, the scene timer and the fish
    // clock use elapsed.
    if (StepPresets(frame.frameStep)) {
        ComputeLight(scene, frame.device);
    }
    StepHelp(scene, frame.frameStep);
    StepSceneFade(scene, frame.elapsed, frame.playing);
    // Once the guard is set, for example by a switch just requested, the fish are neither moved
    // nor drawn this frame.
    if (runtime.sceneChangeGuard != 0 || m_school == nullptr) {
        return;
    }
    SeparationStep();
    m_school->SortDrawList();
    m_school->AdvanceFishClock(frame.elapsed);
    // The draw distance restarts each frame; drawing the band lowers it to kFishBandLower.
    m_school->SetDrawDistance(FishSchool::kInitialDrawDistance);
    if (frame.device == nullptr) {
        return;
    }
    gfx::Device& device = *frame.device;
    const bool fog = scene.FogEnabled();
    // The fish are drawn under the aquarium's fog, then the scene's fog is put back, with its end
    // never before its beginning.
    if (fog) {
        SetFog(scene, device);
    }
    DrawFishBand(scene, kFishBandLower, frame);
    if (fog) {
        device.SetRenderState(gfx::RenderState::FogColor, platform::PackColour(scene.FogColour()));
        device.SetRenderStateF(gfx::RenderState::FogStart, scene.FogBegin());
        device.SetRenderStateF(gfx::RenderState::FogEnd,
                               std::max(scene.FogBegin(), scene.FogEnd()));
    }
}

// --- View --------------------------------------------------------------

saver::PresetSelectionEntry& AquariumEnvironment::ModeEntry() {
    // Indexing by the clamped variant makes each variant remember its own background mode and
    // pan-zoom value.
    const size_t index = static_cast<size_t>(std::clamp(m_variant, 0, 9));
    return m_settings.selection.entries[index];
}

// own[0] comes from camera 0 and own[1] from camera 1, or a copy of own[0]. Variants 5 and 6 use
// fixed views instead and move camera 1 to z -6. A screen aspect that is zero or negative is read
// as 1.3333.
void AquariumEnvironment::AdaptView(scene::Scene& scene, float screenAspect) {
    std::array<CameraView, kViewCameras> own;
    const scene::Camera* first = scene.CameraAt(0);
    scene::Camera* second = scene.CameraAt(1);
    if (first != nullptr) {
        own[0] = {first->FieldOfView(), first->Aspect()};
    }
    own[1] = second != nullptr ? CameraView{second->FieldOfView(), second->Aspect()} : own[0];
    if (m_variant == 5 || m_variant == 6) {
        own[0] = {0.56f, 1.3333f};
        own[1] = {0.7975f, 1.3333f};
        if (second != nullptr) {
            gfx::Vec3 at = second->Block().Position();
            at.z = -6.0f;
            second->Block().SetPosition(at);
        }
    }
    m_views = ComputeViewTable(screenAspect > 0.0f ? screenAspect : 1.3333f, own);
    m_viewsReady = true;
}

void AquariumEnvironment::ApplyCameras(scene::Scene& scene, int mode) {
    for (int k = 0; k < kViewCameras; ++k) {
        scene::Camera* camera = scene.CameraAt(k);
        if (camera == nullptr) {
            continue;
        }
        // Mode 3 derives the view from the zoom and mirror state; every other mode is a table
        // lookup. Each camera keeps its near and far planes.
        const CameraView view = mode == 3
                                    ? PanZoomView(m_views, k, m_zoom, m_mirror)
                                    : m_views[static_cast<size_t>(mode)][static_cast<size_t>(k)];
        camera->SetProjection(view.fieldOfView, view.aspect, camera->NearPlane(),
                              camera->FarPlane());
    }
}

void AquariumEnvironment::SetBackgroundMode(scene::Scene& scene, int mode, bool announce) {
    // Variants above 4 allow modes 3 and 4 (anything else becomes 3) and others 0 to 2 (anything
    // else becomes 0). A scene level below 2 then turns 1, 2 or 3 into 0.
    if (m_variant > 4) {
        if (mode < 3 || mode > 4) {
            mode = 3;
        }
    } else if (mode < 0 || mode > 2) {
        mode = 0;
    }
    if (m_sceneLevel < 2 && (mode == 1 || mode == 2 || mode == 3)) {
        mode = 0;
    }
    m_mode = mode;
    saver::PresetSelectionEntry& entry = ModeEntry();
    entry.mode = mode;
    // A negative stored zoom means 1, and larger values are capped at 1: 0.4 stays 0.4, while -1
    // and 3 both give 1.
    m_zoom = entry.valueD < 0.0f ? 1.0f : std::min(entry.valueD, 1.0f);
    if (announce && m_announce) {
        const std::string_view message = BackgroundModeMessage(mode);
        if (!message.empty()) {
            m_announce(std::string(message));
        }
    }
    // Mirroring is cleared on every mode change; cameras are applied only once AdaptView has built
    // the table.
    m_mirror = false;
    if (m_viewsReady) {
        ApplyCameras(scene, mode);
    }
}

void AquariumEnvironment::NextBackgroundMode(scene::Scene& scene) {
    int next = 0;
    if (m_variant > 4) {
        // Variants above 4 go from 3 to 4 only if mode 3's second camera is over 0.1 wider than
        // its first, and otherwise return to 3. Others cycle 0, 1, 2, which SetBackgroundMode may
        // still turn into 0.
        const bool wideEnough = m_views[3][1].fieldOfView - m_views[3][0].fieldOfView > 0.1f;
        next = m_mode == 3 && wideEnough ? 4 : 3;
    } else {
        next = (m_mode + 1) % 3;
    }
    SetBackgroundMode(scene, next, true);
}

void AquariumEnvironment::SetPanZoom(scene::Scene& scene, float zoom) {
    // Works only in mode 3; the clamped zoom is stored in the variant's entry, so the next
    // SetBackgroundMode restores it.
    if (m_mode != 3) {
        return;
    }
    m_zoom = std::clamp(zoom, 0.0f, 1.0f);
    ModeEntry().valueD = m_zoom;
    if (m_viewsReady) {
        ApplyCameras(scene, 3);
    }
}

void AquariumEnvironment::ToggleMirror(scene::Scene& scene) {
    // Negates each camera's present aspect rather than rereading the table; m_mirror is what
    // PanZoomView reads in mode 3.
    m_mirror = !m_mirror;
    for (int k = 0; k < kViewCameras; ++k) {
        if (scene::Camera* camera = scene.CameraAt(k)) {
            camera->SetProjection(camera->FieldOfView(), -camera->Aspect(), camera->NearPlane(),
                                  camera->FarPlane());
        }
    }
}

// Device objects exist only for the school, so without one there is nothing to restore.
void AquariumEnvironment::RestoreDeviceObjects(gfx::Device& device) {
    if (m_school != nullptr) {
        m_school->RestoreDeviceObjects(device);
    }
}

void AquariumEnvironment::InvalidateDeviceObjects() {
    if (m_school != nullptr) {
        m_school->InvalidateDeviceObjects();
    }
}

}  // namespace aquarium
