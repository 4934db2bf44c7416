#pragma once
// The editor's numbered resources: command ids of the menu, accelerators and
// toolbar, the templates of its windows and the control ids of its panels.
// Widgets carry their id as object name "c<id>" (ObjectName), so code and
// tests address them by the same numbers.

#include <QString>
#include <cstdint>

namespace editor {

inline QString ObjectName(int id) {
    return QStringLiteral("c%1").arg(id);
}

namespace Cmd {
inline constexpr int kRecordAnimation = 32774;
inline constexpr int kNextCamera = 32773;
inline constexpr int kToggleGrid = 32772;
inline constexpr int kCtrlEnter = 32775;
inline constexpr int kOpenScene = 32776;
inline constexpr int kNewScene = 32777;
inline constexpr int kFirstKey = 32782;
inline constexpr int kPrevKey = 32783;
inline constexpr int kNextKey = 32784;
inline constexpr int kLastKey = 32785;
inline constexpr int kPlayOnce = 32786;
inline constexpr int kPlayPingPong = 32787;
inline constexpr int kPlayLoop = 32788;
inline constexpr int kStopContinue = 32789;
inline constexpr int kLoadObject = 32790;
inline constexpr int kDirectionalLight = 32791;
inline constexpr int kPointLight = 32792;
inline constexpr int kSpotLight = 32793;
inline constexpr int kDelete = 32794;
inline constexpr int kBoxLight = 32796;
inline constexpr int kBoxCamera = 32797;
inline constexpr int kBoxObjects = 32798;
inline constexpr int kNewCamera = 32799;
inline constexpr int kParticleSystem = 32801;
inline constexpr int kPlaneMirror = 32802;
inline constexpr int kText3D = 32803;
inline constexpr int kPropertiesWindow = 32816;
inline constexpr int kAnimToolBar = 32817;
inline constexpr int kTransformToolBar = 32818;
inline constexpr int kSceneTree = 32819;
inline constexpr int kMaterialEditor = 32820;
inline constexpr int kSaveScene = 32821;
inline constexpr int kImportScene = 32822;
inline constexpr int kLensFlare = 32826;
inline constexpr int kNewAll = 32834;
inline constexpr int kOpenProject = 32839;
inline constexpr int kSaveProject = 32840;
inline constexpr int kClone = 32841;
inline constexpr int kLoadSkinnedMesh = 32844;
inline constexpr int kLoadSceneAsObject = 32845;
inline constexpr int kAltLeft = 32846;
inline constexpr int kMiddleButton = 32847;
inline constexpr int kSaveProjectAs = 32848;
inline constexpr int kSaveAll = 32849;
inline constexpr int kAnimSetup = 32850;
inline constexpr int kSetupGrid = 32851;
inline constexpr int kDirectories = 32855;
inline constexpr int kTimelinePanel = 32856;
inline constexpr int kHelp = 32863;
inline constexpr int kColourPicker = 32864;
inline constexpr int kTimelineWindow = 32865;
inline constexpr int kPlayMusic = 32866;
inline constexpr int kFullScreen = 32867;
inline constexpr int kAquarium = 32868;
inline constexpr int kWorm = 32869;
inline constexpr int kKupus = 32870;
inline constexpr int kPlant = 32871;
inline constexpr int kClam = 32872;
inline constexpr int kStarFish = 32873;
inline constexpr int kEditUndo = 57643;
inline constexpr int kEditRedo = 57644;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
// The frame's own command that connects the render shell; no menu offers it.
inline constexpr int kRun = 40010;
}  // namespace Cmd

namespace Tpl {
inline constexpr int kMainFrame = 128;
inline constexpr int kAbout = 100;
inline constexpr int kRenderSurface = 131;
inline constexpr int kSceneTree = 133;
inline constexpr int kTextureView = 141;
inline constexpr int kPropertiesHost = 143;
inline constexpr int kColourPicker = 151;
inline constexpr int kGridSetup = 153;
inline constexpr int kTimeline = 167;
inline constexpr int kAnimSetup = 175;
inline constexpr int kDirectories = 193;
inline constexpr int kMaterialEditor = 14403;
inline constexpr int kTransform = 14406;
}  // namespace Tpl

// Control ids of the panels and bars (the docking kit's "%s-SCBar-%d").
namespace Bar {
inline constexpr int kSceneTree = 12355;
inline constexpr int kProperties = 12356;
inline constexpr int kTransform = 12357;
inline constexpr int kTimeline = 12359;
// AFX_IDW_TOOLBAR and AFX_IDW_PANE_FIRST.
inline constexpr int kToolBar = 0xE800;
inline constexpr int kViewportHost = 0xE900;
}  // namespace Bar

}  // namespace editor
