/*
 * Carries out the menu, toolbar and key commands of the main frame: Run dispatches an id to a
 * handler and refreshes the menus, and Checked reports the tick of toggling commands. A command
 * that always edits calls Checkpoint first; one that may fail calls Take before it and Commit only
 * after success. File commands ask ConfirmDiscard before dropping changed scenes and mark scenes
 * saved after writing them. Playback and animation setup act on the clock PlayingClock picks,
 * either the project's or the current scene's.
 */
#include "editor/EditorCommands.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QUrl>
#include <cstring>
#include <vector>

#include "app/MainApp.h"
#include "app/ShellApp.h"
#include "app/ShellTexts.h"
#include "editor/AboutDialog.h"
#include "editor/CAnimSetupDlg.h"
#include "editor/CDirectoriesDlg.h"
#include "editor/CGridSetupDlg.h"
#include "editor/CMainFrame.h"
#include "editor/CPanelBar.h"
#include "editor/EditorIds.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/EditorAids.h"
#include "scene/ObjectKinds.h"
#include "scene/OldSceneImport.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "scene/SkinnedMesh.h"
#include "store/KeyedChunkStore.h"
#include "store/ResourceSearch.h"

namespace editor {

namespace {

// Titles, filter labels and patterns passed to the frame's file chooser.
constexpr const char* kSaveSceneTitle = "Save Scene";
constexpr const char* kSceneFilterLabel = "X2-Files (*.X2)";
constexpr const char* kScenePattern = "*.x2";
constexpr const char* kObjectTitle = "Load X-Files";
constexpr const char* kObjectFilterLabel = "X-Files (*.X)";
constexpr const char* kSkinnedTitle = "Load Skinned Mesh";
constexpr const char* kSkinnedFilterLabel = "X -Files (*.X)";
constexpr const char* kMeshPattern = "*.X";
constexpr const char* kOldSceneTitle = "Load Old Scene";
constexpr const char* kOldSceneFilterLabel = "D3S -Files (*.D3S)";
constexpr const char* kOldScenePattern = "*.D3S";
// In the program's resource folder (beside the program, or share/qlxm).
constexpr const char* kHelpPage = "/help/Help.html";

// A decoration's kind data: a store whose chunk 0 holds 4 reserved bytes,
// then the model path (255 characters at most, zero-terminated).
constexpr size_t kDecorationRecordSize = 260;
// Path bytes start after the 4 reserved bytes; 4 + 255 = 259 leaves the last of the 260 bytes as
// the terminator, already zero from the fill.
constexpr size_t kDecorationPathOffset = 4;
constexpr size_t kDecorationPathMax = 255;

// A skinned mesh loaded from the menu is made smaller and turned so.
constexpr float kSkinnedScale = 0.2f;

// Builds the kind data a decoration loads: a store with the zero-filled 260-byte record as chunk
// 0. A 300-character path keeps its first 255 characters; a shorter one is followed by zeros.
std::vector<uint8_t> DecorationData(const std::string& path) {
    std::vector<uint8_t> record(kDecorationRecordSize, 0);
    std::memcpy(record.data() + kDecorationPathOffset, path.data(),
                std::min(path.size(), kDecorationPathMax));
    store::KeyedChunkStore data;
    data.Set(0, record);
    return data.SerializeToVector();
}

// Lowest empty object slot, or -1 when all kObjectSlots are taken.
int32_t FirstFreeObjectSlot(const scene::Scene& scene) {
    for (int32_t slot = 0; slot < scene::Scene::kObjectSlots; ++slot) {
        if (scene.Object(slot) == nullptr) {
            return slot;
        }
    }
    return -1;
}

}  // namespace

EditorCommands::EditorCommands(CMainFrame& frame) : m_frame(frame) {}

scene::Scene* EditorCommands::Current() const {
    return scene::GetSceneRuntime().currentScene;
}

// Returns false for ids it does not handle so the caller can pass them on. Handled ids, including
// the bound no-op ones, then refresh the menus so ticks and enabled states follow the change.
bool EditorCommands::Run(int id) {
    switch (id) {
        case Cmd::kNewAll:
            NewAll();
            break;
        case Cmd::kSaveAll:
            SaveAll();
            break;
        case Cmd::kOpenProject:
            OpenProject();
            break;
        case Cmd::kSaveProject:
            SaveProject(false);
            break;
        case Cmd::kSaveProjectAs:
            SaveProject(true);
            break;
        case Cmd::kNewScene:
            NewScene();
            break;
        case Cmd::kOpenScene:
            OpenScene();
            break;
        case Cmd::kSaveScene:
            SaveScene();
            break;
        case Cmd::kLoadObject:
            LoadObject();
            break;
        case Cmd::kLoadSkinnedMesh:
            LoadSkinnedMesh();
            break;
        case Cmd::kLoadSceneAsObject:
            // Adds an embedded-scene object through AddKind; no file is asked for here.
            AddKind(scene::KindCode::kEmbeddedScene, "Load Scene As Object");
            break;
        case Cmd::kImportScene:
            ImportScene();
            break;
        case Cmd::kExit:
            m_frame.close();
            break;
        case Cmd::kDelete:
            DeleteSelected();
            break;
        case Cmd::kClone:
            Clone();
            break;
        case Cmd::kMaterialEditor:
            CMainFrame::ToggleWindowVisible(m_frame.MaterialEditor());
            break;
        case Cmd::kSetupGrid:
            SetupGrid();
            break;
        case Cmd::kRecordAnimation:
            ToggleRecording();
            break;
        case Cmd::kFirstKey:
        case Cmd::kPrevKey:
        case Cmd::kNextKey:
        case Cmd::kLastKey:
        case Cmd::kPlayOnce:
        case Cmd::kPlayPingPong:
        case Cmd::kPlayLoop:
        case Cmd::kStopContinue:
            Playback(id);
            break;
        case Cmd::kAnimSetup:
            AnimSetup();
            break;
        case Cmd::kPlayMusic:
            PlayMusic();
            break;
        case Cmd::kNewCamera:
            AddCamera();
            break;
        case Cmd::kDirectionalLight:
            AddLight(static_cast<int>(gfx::LightType::Directional), "Directional Light");
            break;
        case Cmd::kPointLight:
            AddLight(static_cast<int>(gfx::LightType::Point), "Point Light");
            break;
        case Cmd::kSpotLight:
            AddLight(static_cast<int>(gfx::LightType::Spot), "Spot Light");
            break;
        case Cmd::kParticleSystem:
            AddKind(scene::KindCode::kParticleSystem, "Particle System");
            break;
        case Cmd::kText3D:
            AddKind(scene::KindCode::kText3D, "3D Text");
            break;
        case Cmd::kLensFlare:
            AddKind(scene::KindCode::kLensFlare, "Lens Flare");
            break;
        case Cmd::kAquarium:
            AddKind(scene::KindCode::kAquarium, "Aquarium");
            break;
        case Cmd::kPlaneMirror:
            AddKind(scene::KindCode::kPlaneMirror, "Plane Mirror");
            break;
        case Cmd::kWorm:
            // No kind 111 exists: a worm is one of the Kupus model types.
            AddDecoration(scene::KindCode::kKupus, "Worm");
            break;
        case Cmd::kKupus:
            AddDecoration(scene::KindCode::kKupus, "Kupus");
            break;
        case Cmd::kPlant:
            AddDecoration(scene::KindCode::kPlant, "Plant");
            break;
        case Cmd::kClam:
            AddDecoration(scene::KindCode::kClam, "Clam");
            break;
        case Cmd::kStarFish:
            AddDecoration(scene::KindCode::kStarFish, "StarFish");
            break;
        case Cmd::kBoxObjects:
            ToggleBox(scene::DisplayFlag::kSelectionBox);
            break;
        case Cmd::kBoxCamera:
            ToggleBox(scene::DisplayFlag::kCameraGizmos);
            break;
        case Cmd::kBoxLight:
            ToggleBox(scene::DisplayFlag::kLightGizmo);
            break;
        case Cmd::kPropertiesWindow:
            CMainFrame::ToggleWindowVisible(m_frame.PropertiesPanel());
            break;
        case Cmd::kTimelineWindow:
            CMainFrame::ToggleWindowVisible(m_frame.Timeline());
            break;
        case Cmd::kTimelinePanel:
            CMainFrame::ToggleWindowVisible(m_frame.TimelinePanel());
            break;
        case Cmd::kSceneTree:
            CMainFrame::ToggleWindowVisible(m_frame.SceneTreePanel());
            break;
        case Cmd::kAnimToolBar:
            CMainFrame::ToggleWindowVisible(m_frame.AnimToolBar());
            break;
        case Cmd::kTransformToolBar:
            CMainFrame::ToggleWindowVisible(m_frame.TransformPanel());
            break;
        case Cmd::kColourPicker:
            CMainFrame::ToggleWindowVisible(m_frame.ColourPicker());
            break;
        case Cmd::kDirectories:
            Directories();
            break;
        case Cmd::kHelp:
            Help();
            break;
        case Cmd::kAbout:
            About();
            break;
        case Cmd::kToggleGrid:
            scene::SharedEditorAids().Settings().useGrid =
                !scene::SharedEditorAids().Settings().useGrid;
            break;
        case Cmd::kNextCamera:
            NextCamera();
            break;
        case Cmd::kFullScreen:
            ToggleFullscreen();
            break;
        case Cmd::kEditUndo:
            Undo();
            break;
        case Cmd::kEditRedo:
            Redo();
            break;
        case Cmd::kCtrlEnter:
        case Cmd::kMiddleButton:
            break;  // bound, and nothing happens
        default:
            return false;
    }
    m_frame.UpdateMenus();
    return true;
}

// The tick state comes from the recording flag, the three display-flag bits or the visibility of
// each window. A null window counts as hidden, and any other id is unticked.
bool EditorCommands::Checked(int id) const {
    const scene::EditorSettings& settings = scene::SharedEditorAids().Settings();
    auto visible = [](const QWidget* window) { return window != nullptr && window->isVisible(); };
    switch (id) {
        case Cmd::kRecordAnimation:
            return platform::GetRuntime().recording;
        case Cmd::kBoxObjects:
            return (settings.displayFlags & scene::DisplayFlag::kSelectionBox) != 0;
        case Cmd::kBoxCamera:
            return (settings.displayFlags & scene::DisplayFlag::kCameraGizmos) != 0;
        case Cmd::kBoxLight:
            return (settings.displayFlags & scene::DisplayFlag::kLightGizmo) != 0;
        case Cmd::kMaterialEditor:
            return visible(m_frame.MaterialEditor());
        case Cmd::kPropertiesWindow:
            return visible(m_frame.PropertiesPanel());
        case Cmd::kTimelineWindow:
            return visible(m_frame.Timeline());
        case Cmd::kTimelinePanel:
            return visible(m_frame.TimelinePanel());
        case Cmd::kSceneTree:
            return visible(m_frame.SceneTreePanel());
        case Cmd::kAnimToolBar:
            return visible(m_frame.AnimToolBar());
        case Cmd::kTransformToolBar:
            return visible(m_frame.TransformPanel());
        case Cmd::kColourPicker:
            return visible(m_frame.ColourPicker());
        default:
            return false;
    }
}

// The project clock while it runs (non-zero direction) or while the timeline shows the project;
// otherwise the current scene's clock, or null when there is no scene.
anim::Clock* EditorCommands::PlayingClock() const {
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    if (runtime.project != nullptr &&
        (runtime.project->Clock().Direction() != 0 || m_timelineShowsProject)) {
        return &runtime.project->Clock();
    }
    return runtime.currentScene != nullptr ? &runtime.currentScene->Clock() : nullptr;
}

// Writes a scene to its own file, asking for a path only when it has none. Returns false on a
// cancelled dialog or a failed save. Every project slot holding this scene gets the new path, then
// the history marks it saved.
bool EditorCommands::SaveSceneToItsFile(scene::Scene& scene) {
    std::string path = scene.FilePath();
    if (path.empty()) {
        path = m_frame.Chooser().ChooseFile(kSaveSceneTitle, kSceneFilterLabel, kScenePattern,
                                            ChooseMode::Save);
        if (path.empty()) {
            return false;
        }
    }
    if (!scene::SaveScene(scene, path)) {
        return false;
    }
    if (scene::Project* project = scene::GetSceneRuntime().project) {
        for (int32_t slot = 0; slot < scene::kProjectSlots; ++slot) {
            if (project->SceneAt(slot) == &scene) {
                project->SetScenePath(slot, scene.FilePath());
            }
        }
    }
    m_frame.History().MarkSaved(scene);
    return true;
}

// True when the caller may go on. Collects the changed scenes (the current one only, or every
// project scene) and asks once for all of them unless m_answer already holds an answer. Save
// writes each scene in turn and returns false at the first that is not saved, so a cancelled save
// dialog cancels the whole command.
bool EditorCommands::ConfirmDiscard(Scope scope) {
    std::vector<scene::Scene*> changed;
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    if (scope == Scope::CurrentScene) {
        if (runtime.currentScene != nullptr && m_frame.History().Changed(*runtime.currentScene)) {
            changed.push_back(runtime.currentScene);
        }
    } else if (runtime.project != nullptr) {
        for (int32_t slot = 0; slot < scene::kProjectSlots; ++slot) {
            scene::Scene* scene = runtime.project->SceneAt(slot);
            if (scene != nullptr && m_frame.History().Changed(*scene)) {
                changed.push_back(scene);
            }
        }
    }
    if (changed.empty()) {
        return true;
    }
    Answer answer = m_answer;
    if (answer == Answer::Ask) {
        QString names;
        for (const scene::Scene* scene : changed) {
            names += QStringLiteral("\n    ") + QString::fromStdString(scene->Name());
        }
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
                        (changed.size() == 1 ? QStringLiteral("This scene has changed since it was "
                                                              "last saved:")
                                             : QStringLiteral("These scenes have changed since "
                                                              "they were last saved:")) +
                            names + QStringLiteral("\n\nSave the changes?"),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, &m_frame);
        box.setObjectName(QStringLiteral("unsaved-changes"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
            case QMessageBox::Save:
                answer = Answer::Save;
                break;
            case QMessageBox::Discard:
                answer = Answer::Discard;
                break;
            // Cancel, Escape and closing the box all land here.
            default:
                answer = Answer::Cancel;
                break;
        }
    }
    if (answer == Answer::Cancel) {
        return false;
    }
    if (answer == Answer::Save) {
        for (scene::Scene* scene : changed) {
            if (!SaveSceneToItsFile(*scene)) {
                return false;
            }
        }
    }
    return true;
}

// After the project's scenes are replaced, the steps, the change marks and the input handler's
// target would refer to scenes that are gone.
void EditorCommands::ForgetScenes() {
    m_frame.History().Clear();
    m_frame.History().ForgetChanges();
    m_frame.Input().ForgetTarget();
}

void EditorCommands::NewAll() {
    scene::Project* project = scene::GetSceneRuntime().project;
    // With no project, or when the confirmation is refused, the project is left untouched.
    if (project == nullptr || !ConfirmDiscard(Scope::Project)) {
        return;
    }
    project->NewProject();
    ForgetScenes();
}

void EditorCommands::SaveAll() {
    scene::Project* project = scene::GetSceneRuntime().project;
    if (project == nullptr) {
        return;
    }
    project->SaveAllScenes();
    // The scenes written are those that now have their file.
    for (int32_t slot = 0; slot < scene::kProjectSlots; ++slot) {
        scene::Scene* scene = project->SceneAt(slot);
        // A scene without a file, or whose file is still absent, keeps its changed mark.
        if (scene != nullptr && !scene->FilePath().empty() &&
            platform::FileExists(scene->FilePath())) {
            m_frame.History().MarkSaved(*scene);
        }
    }
}

void EditorCommands::OpenProject() {
    scene::Project* project = scene::GetSceneRuntime().project;
    if (project == nullptr || !ConfirmDiscard(Scope::Project)) {
        return;
    }
    // The history is cleared only when a project actually opened; a cancelled open keeps the
    // current steps.
    if (project->OpenProject()) {
        ForgetScenes();
    }
}

void EditorCommands::SaveProject(bool ask) {
    scene::Project* project = scene::GetSceneRuntime().project;
    if (project == nullptr) {
        return;
    }
    const std::string& path = project->ProjectPath();
    // An empty path makes the project ask for one: for Save As, for a project never saved, or when
    // its file no longer exists.
    project->SaveProject(!ask && !path.empty() && platform::FileExists(path) ? path
                                                                             : std::string());
}

void EditorCommands::NewScene() {
    scene::Scene* scene = Current();
    if (scene == nullptr || !ConfirmDiscard(Scope::CurrentScene)) {
        return;
    }
    // Forget drops the scene's steps and change mark, so the emptied scene is not counted as
    // changed and cannot be undone back.
    scene->Reset();
    scene->SetName(scene::Scene::kDefaultName);
    scene->SetFilePath({});
    m_frame.History().Forget(scene);
    m_frame.Input().ForgetTarget();
    scene::Notifications().RefreshTree(*scene);
    scene::Notifications().RefreshMaterialEditor(*scene);
}

void EditorCommands::OpenScene() {
    // The scene opens into a slot of its own: the one shown stays in the
    // project, so nothing is lost and nothing is asked.
    scene::Project* project = scene::GetSceneRuntime().project;
    if (project == nullptr) {
        return;
    }
    // A negative result means nothing opened; the scene current afterwards is marked saved.
    if (project->OpenSceneIntoProject({}, -1) >= 0) {
        if (scene::Scene* scene = Current()) {
            m_frame.History().MarkSaved(*scene);
            scene::Notifications().RefreshMaterialEditor(*scene);
        }
    }
}

void EditorCommands::SaveScene() {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    // Always asks for a path, unlike SaveSceneToItsFile, and writes the result only to the
    // project's current slot.
    const std::string path = m_frame.Chooser().ChooseFile(kSaveSceneTitle, kSceneFilterLabel,
                                                          kScenePattern, ChooseMode::Save);
    if (path.empty()) {
        return;
    }
    if (scene::SaveScene(*scene, path)) {
        if (scene::Project* project = scene::GetSceneRuntime().project) {
            project->SetScenePath(project->CurrentSlot(), scene->FilePath());
        }
        m_frame.History().MarkSaved(*scene);
    }
}

void EditorCommands::LoadObject() {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    const std::string path = m_frame.Chooser().ChooseFile(kObjectTitle, kObjectFilterLabel,
                                                          kMeshPattern, ChooseMode::Open);
    if (!FileExists(path)) {
        return;
    }
    // Taken before the load and committed only when an object was added, so a failed load leaves
    // no step.
    EditHistory::Snapshot before = m_frame.History().Take(*scene, "Load Object");
    if (scene->AddObjectFromFile(path) >= 0) {
        m_frame.History().Commit(std::move(before));
    }
}

void EditorCommands::LoadSkinnedMesh() {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    const std::string path = m_frame.Chooser().ChooseFile(kSkinnedTitle, kSkinnedFilterLabel,
                                                          kMeshPattern, ChooseMode::Open);
    if (!FileExists(path)) {
        return;
    }
    EditHistory::Snapshot before = m_frame.History().Take(*scene, "Load Skinned Mesh");
    // When no object is found at the returned slot, the snapshot is dropped and no step is made.
    const int32_t slot = scene->AddObjectOfKind(scene::KindCode::kSkinnedMesh);
    scene::SceneObject* object = scene->Object(slot);
    if (object == nullptr) {
        return;
    }
    // Only an extension that is a SkinnedMesh gets the path and loads its model; the scale and
    // orientation are set either way.
    if (auto* skinned = dynamic_cast<scene::SkinnedMesh*>(object->Extension())) {
        skinned->SetPath(path);
        skinned->LoadModel();
    }
    // 0.2 on each axis shrinks the model to a fifth.
    object->Block().SetScale({kSkinnedScale, kSkinnedScale, kSkinnedScale});
    object->Block().SetDirectionUp({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f});
    m_frame.History().Commit(std::move(before));
}

void EditorCommands::ImportScene() {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    const std::string path = m_frame.Chooser().ChooseFile(kOldSceneTitle, kOldSceneFilterLabel,
                                                          kOldScenePattern, ChooseMode::Open);
    if (!FileExists(path)) {
        return;
    }
    // The checkpoint is made before the import whether or not the import changes anything.
    m_frame.History().Checkpoint(*scene, "Import Scene");
    scene::ImportOldScene(*scene, path);
    scene::Notifications().RefreshTree(*scene);
}

void EditorCommands::DeleteSelected() {
    // The key selection is cleared before the scene check, so it happens even with no current
    // scene.
    emit m_frame.Events().keySelectionCleared();
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    const scene::Selection& selection = scene->CurrentSelection();
    // A step is recorded only when the selection names an existing object, an existing light, or
    // an existing camera other than the current one. Other selections still go to DeleteSelected
    // but make no step.
    bool removes = false;
    if (selection.kind == scene::SelectionKind::kObject ||
        (selection.kind > scene::SelectionKind::kKindBase && selection.object != nullptr)) {
        removes = scene->Object(selection.slot) != nullptr;
    } else if (selection.kind == scene::SelectionKind::kCamera) {
        removes = selection.slot != scene->CurrentCameraIndex() &&
                  scene->CameraAt(selection.slot) != nullptr;
    } else if (selection.kind == scene::SelectionKind::kLight) {
        removes = scene->LightAt(selection.slot) != nullptr;
    }
    if (removes) {
        m_frame.History().Checkpoint(*scene, "Delete");
    }
    // The input handler's target is forgotten before the delete, because it may be the item
    // removed.
    m_frame.Input().ForgetTarget();
    scene->DeleteSelected();
}

void EditorCommands::Clone() {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    scene::SceneObject* selected = scene->CurrentSelection().object;
    const int32_t slot = FirstFreeObjectSlot(*scene);
    // Only objects of kind code 0 are cloned, and only when a free slot exists. The copy is made
    // by saving the selected object's record and loading it into that slot.
    if (selected == nullptr || selected->KindCode() != 0 || slot < 0) {
        return;
    }
    m_frame.History().Checkpoint(*scene, "Clone");
    const std::vector<uint8_t> record = scene::SaveObjectRecord(*selected);
    scene->SetObject(slot, scene::LoadObjectRecord(record));
    scene::Notifications().RefreshTree(*scene);
}

// Adds an object of a kind that needs no file; the step is committed only when the add returns a
// slot of 0 or more.
void EditorCommands::AddKind(int32_t code, const char* name) {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    EditHistory::Snapshot before = m_frame.History().Take(*scene, name);
    if (scene->AddObjectOfKind(code) >= 0) {
        m_frame.History().Commit(std::move(before));
    }
}

void EditorCommands::AddDecoration(int32_t code, const char* name) {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    // An empty path cancels before any snapshot is taken.
    const std::string path = m_frame.Chooser().ChooseFile(kSkinnedTitle, kSkinnedFilterLabel,
                                                          kMeshPattern, ChooseMode::Open);
    if (path.empty()) {
        return;
    }
    EditHistory::Snapshot before = m_frame.History().Take(*scene, name);
    const int32_t slot = scene->AddObjectOfKind(code);
    scene::SceneObject* object = scene->Object(slot);
    // The extension receives the path through the record built by DecorationData.
    if (object == nullptr || object->Extension() == nullptr) {
        return;
    }
    object->Extension()->Load(DecorationData(path));
    m_frame.History().Commit(std::move(before));
}

void EditorCommands::AddCamera() {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    EditHistory::Snapshot before = m_frame.History().Take(*scene, "New Camera");
    if (scene->AddCamera() >= 0) {
        m_frame.History().Commit(std::move(before));
    }
}

void EditorCommands::AddLight(int type, const char* name) {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    EditHistory::Snapshot before = m_frame.History().Take(*scene, name);
    if (scene->AddLight(static_cast<gfx::LightType>(type)) >= 0) {
        m_frame.History().Commit(std::move(before));
    }
}

// Flips the shared recording flag that Checked reads, then updates the record button.
void EditorCommands::ToggleRecording() {
    bool& recording = platform::GetRuntime().recording;
    recording = !recording;
    m_frame.UpdateRecordButton();
}

void EditorCommands::Playback(int id) {
    anim::Clock* clock = PlayingClock();
    if (clock == nullptr) {
        return;
    }
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    float keysPerSecond = 0.0f;
    if (runtime.project != nullptr && clock == &runtime.project->Clock()) {
        keysPerSecond = runtime.project->KeysPerSecond();
    } else if (runtime.currentScene != nullptr) {
        keysPerSecond = runtime.currentScene->KeysPerSecond();
    }
    // A step is one key: 25 keys per second gives a step of 0.04 seconds, and a rate of 0 or less
    // gives a step of 0.
    const float step = keysPerSecond > 0.0f ? 1.0f / keysPerSecond : 0.0f;
    switch (id) {
        case Cmd::kFirstKey:
            clock->GoToStart();
            break;
        case Cmd::kPrevKey:
            clock->StepBack(step);
            break;
        case Cmd::kNextKey:
            clock->StepForward(step);
            break;
        case Cmd::kLastKey:
            clock->GoToEnd();
            break;
        case Cmd::kPlayOnce:
            clock->Play(anim::PlayMode::Once);
            break;
        case Cmd::kPlayLoop:
            clock->Play(anim::PlayMode::Loop);
            break;
        case Cmd::kPlayPingPong:
            clock->Play(anim::PlayMode::PingPong);
            break;
        case Cmd::kStopContinue:
            clock->StopContinue();
            break;
        default:
            break;
    }
}

// A music path that does not exist as given is looked up with FindResourceFile, falling back to
// the path itself. Playback then loops whether or not there is music.
void EditorCommands::PlayMusic() {
    if (scene::Project* project = scene::GetSceneRuntime().project) {
        const std::string& music = project->MusicPath();
        if (!music.empty()) {
            std::string path = music;
            if (!platform::FileExists(path)) {
                path = store::FindResourceFile(music).value_or(music);
            }
            m_frame.App().Music().PlayMusic(path);
        }
    }
    Playback(Cmd::kPlayLoop);
}

void EditorCommands::ToggleBox(int bit) {
    scene::EditorSettings& settings = scene::SharedEditorAids().Settings();
    // XOR flips the one bit. The runtime's light-gizmo flag is copied from the settings on every
    // toggle, so it follows kLightGizmo whichever box changed.
    settings.displayFlags ^= bit;
    scene::GetSceneRuntime().showLightGizmos =
        (settings.displayFlags & scene::DisplayFlag::kLightGizmo) != 0;
}

// Only one grid dialog exists at a time: the frame holds it until its closed callback clears it,
// and WA_DeleteOnClose frees it when closed.
void EditorCommands::SetupGrid() {
    if (m_frame.GridSetup() != nullptr) {
        return;
    }
    auto* dialog = new CGridSetupDlg(scene::SharedEditorAids(), &m_frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->closed = [this] { m_frame.SetGridSetup(nullptr); };
    // Colour edits go to the frame's float colour editor when one is set; otherwise clicking a
    // swatch does nothing.
    dialog->editColour = [this](float* colour, QWidget* swatch) {
        if (m_frame.editFloatColour) {
            m_frame.editFloatColour(colour, swatch);
        }
    };
    m_frame.SetGridSetup(dialog);
    dialog->show();
}

void EditorCommands::Directories() {
    CDirectoriesDlg dialog(m_frame.Directories(), &m_frame);
    dialog.exec();
}

void EditorCommands::Help() {
    // The path is the program folder followed by /help/Help.html; a missing file is reported
    // instead of opened.
    const std::string path = platform::GetRuntime().search.programFolder + kHelpPage;
    if (!platform::FileExists(path)) {
        platform::ShowMessage("Cannot find the help page %s", path.c_str());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void EditorCommands::About() {
    AboutDialog dialog(&m_frame);
    dialog.exec();
}

// Uses the owner of the chosen clock (project or current scene) for the rate. The value in
// keysPerSecond after an accepted dialog is written back to that same owner, and the current
// scene's timeline is refreshed; a rejected dialog changes nothing here.
void EditorCommands::AnimSetup() {
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    anim::Clock* clock = PlayingClock();
    if (clock == nullptr || runtime.currentScene == nullptr) {
        return;
    }
    const bool project = runtime.project != nullptr && clock == &runtime.project->Clock();
    float keysPerSecond =
        project ? runtime.project->KeysPerSecond() : runtime.currentScene->KeysPerSecond();
    CAnimSetupDlg dialog(keysPerSecond, *clock, &m_frame);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (project) {
        runtime.project->SetKeysPerSecond(keysPerSecond);
    } else {
        runtime.currentScene->SetKeysPerSecond(keysPerSecond);
    }
    scene::Notifications().RefreshTimeline(*runtime.currentScene);
}

void EditorCommands::NextCamera() {
    scene::Scene* scene = Current();
    if (scene == nullptr) {
        return;
    }
    const int32_t count = scene::Scene::kCameraSlots;
    // Starts at the camera after the current one and wraps around. With 8 slots and current 6,
    // slots 7, 0, 1 and on up to 6 are tried, and the first filled one wins. The current camera is
    // reached last, so a lone camera stays current.
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t slot = (scene->CurrentCameraIndex() + i) % count;
        if (scene->CameraAt(slot) != nullptr) {
            scene->SetCurrentCameraIndex(slot);
            return;
        }
    }
}

void EditorCommands::ToggleFullscreen() {
    app::ShellApp& shell = m_frame.App().Shell();
    // Switches between windowed and full screen only when the shell is ready and has a device. A
    // failed switch is reported as kResetFailed with ErrorKind::Exit, and the cursor is left as it
    // is.
    if (shell.Ready() && shell.Device() != nullptr) {
        if (!gfx::Succeeded(shell.ToggleWindowed())) {
            shell.ReportError(static_cast<gfx::HResult>(app::kResetFailed), app::ErrorKind::Exit);
            return;
        }
    }
    if (app::RenderWindow* view = m_frame.App().View()) {
        view->unsetCursor();
    }
}

// After undo or redo the scene's contents were replaced from the snapshot, so the input target is
// forgotten and listeners are told through sceneRestored.
void EditorCommands::AfterRestore(scene::Scene& scene) {
    m_frame.Input().ForgetTarget();
    emit m_frame.Events().sceneRestored(&scene);
}

void EditorCommands::Undo() {
    scene::Scene* scene = Current();
    if (scene != nullptr && m_frame.History().Undo(*scene)) {
        AfterRestore(*scene);
    }
}

void EditorCommands::Redo() {
    scene::Scene* scene = Current();
    if (scene != nullptr && m_frame.History().Redo(*scene)) {
        AfterRestore(*scene);
    }
}

}  // namespace editor
