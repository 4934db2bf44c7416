/*
 * Manages a fixed array of scene slots, which slot is current, the project's own settings and a
 * sequence track keyed by frame whose records name a slot. Scenes load and save through
 * replaceable file functions, and the project itself through a store::ProjectRecord image. Opening
 * a project probes the image, resets the project, then applies the record. Tick, PlayerTick,
 * EditorTick and SeekProject map a time to a key frame and make the scene of the relevant key
 * current. MakeCurrent publishes the current scene and its folder to the global runtimes.
 */
#include "scene/Project.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "store/KeyedChunkStore.h"
#include "store/ResourcePack.h"
#include "store/ResourceSearch.h"
#include "store/TextureLibrary.h"

namespace scene {
namespace {

// ScenePath returns this by reference for empty slots, so it must outlive every caller.
const std::string kNoPath;

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < kProjectSlots;
}

platform::OpenFileRequest Request(std::string title, const char* filter, const char* pattern) {
    return {std::move(title), {{filter, {pattern}}}, {}};
}

// The key frame of a time: truncate(time x keys per second), 0 for times
// before the start and for rates that cannot place a time.
int32_t FrameAt(double time, float keysPerSecond) {
    const double frame = time * static_cast<double>(keysPerSecond);
    // Example: time 2.5 s at 6 keys per second gives frame 15, and 0.3 s gives 1.8, truncated to
    // 1; a NaN product fails this test and gives 0.
    if (!(frame > 0.0) || !(keysPerSecond > 0.0f)) {
        return 0;
    }
    // Clamped before the cast, because converting a double beyond the int32_t range is undefined.
    if (frame >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(frame);
}

}  // namespace

Project::Project() {
    // By default these call LoadScene and SaveScene; SetSceneFileFunctions can replace them, and
    // without a load function LoadSceneFile answers -2.
    m_files.load = [](Scene& scene, const std::string& path) { return LoadScene(scene, path); };
    m_files.save = [](Scene& scene, const std::string& path) { return SaveScene(scene, path); };
    // After construction slot 0 holds a scene and is current.
    m_scenes[0] = std::make_unique<Scene>();
    MakeCurrent(0);
}

Project::~Project() {
    // Clears the global pointers only where they still point into this project, so destroying an
    // inactive project leaves the active one's registration alone.
    SceneRuntime& runtime = GetSceneRuntime();
    for (const auto& scene : m_scenes) {
        if (scene && runtime.currentScene == scene.get()) {
            runtime.currentScene = nullptr;
        }
    }
    if (runtime.project == this) {
        runtime.project = nullptr;
    }
}

void Project::SetSceneFileFunctions(SceneFileFunctions functions) {
    m_files = std::move(functions);
}

Scene* Project::SceneAt(int32_t slot) const {
    return ValidSlot(slot) ? m_scenes[static_cast<size_t>(slot)].get() : nullptr;
}

int32_t Project::SceneCount() const {
    int32_t count = 0;
    for (const auto& scene : m_scenes) {
        count += scene ? 1 : 0;
    }
    return count;
}

// A negative from is treated as 0; -1 means every slot from there on is taken.
int32_t Project::LowestFreeSlot(int32_t from) const {
    for (int32_t slot = std::max(from, 0); slot < kProjectSlots; ++slot) {
        if (!m_scenes[static_cast<size_t>(slot)]) {
            return slot;
        }
    }
    return -1;
}

const std::string& Project::ScenePath(int32_t slot) const {
    const Scene* scene = SceneAt(slot);
    return scene != nullptr ? scene->FilePath() : kNoPath;
}

void Project::SetScenePath(int32_t slot, std::string path) {
    Scene* scene = SceneAt(slot);
    if (scene == nullptr) {
        return;
    }
    scene->SetFilePath(std::move(path));
    // Only the current slot's folder feeds the resource search, so setting another slot's path
    // leaves the search folder as it is.
    if (slot == m_currentSlot) {
        platform::GetRuntime().search.currentSceneFolder =
            platform::FolderOfPath(scene->FilePath());
    }
}

void Project::SetSequenceKey(int32_t frame, int32_t slot) {
    // Only the first byte carries data, the slot; the rest of the record stays zero.
    uint8_t record[kSequenceRecordSize] = {};
    record[0] = static_cast<uint8_t>(slot);
    m_sequence.Set(frame, record);
}

void Project::ResetMembers() {
    m_keysPerSecond = kDefaultKeysPerSecond;
    m_valueA = kDefaultValueA;
    m_valueB = 0;
    m_name = kDefaultName;
    m_musicPath.clear();
    m_outputPath.clear();
    m_author.clear();
    m_authorAddress.clear();
    m_setupMovie.clear();
    m_previewMovie.clear();
    m_screensaverId = 0;
    m_sceneLevel = 0;
    m_projectPath.clear();
    platform::GetRuntime().search.projectFolder.clear();
    m_time = 0.0;
    m_ticked = false;
    // A negative start makes the next PlayerTick take its own time as the start.
    m_playerStart = -1.0;
    m_clock = anim::Clock();
    m_editorTickTime = 0.0f;
}

// Callers pass only a valid slot that holds a scene or one they have just filled.
void Project::MakeCurrent(int32_t slot) {
    m_currentSlot = slot;
    GetSceneRuntime().currentScene = m_scenes[static_cast<size_t>(slot)].get();
    platform::GetRuntime().search.currentSceneFolder = platform::FolderOfPath(ScenePath(slot));
}

void Project::PlaceScene(int32_t slot, std::unique_ptr<Scene> scene) {
    m_scenes[static_cast<size_t>(slot)] = std::move(scene);
    // m_sceneCountBound only grows here; NewProject sets it back to 1.
    m_sceneCountBound = std::max(m_sceneCountBound, slot + 1);
}

void Project::RefreshEditor() {
    if (platform::GetRuntime().playing) {
        return;
    }
    Scene* current = CurrentScene();
    if (current == nullptr) {
        return;
    }
    Notifications().RefreshTree(*current);
    Notifications().RefreshTimeline(*current);
    Notifications().RefreshMaterialEditor(*current);
}

void Project::RememberProjectPath(const std::string& path) {
    m_projectPath = path;
    platform::GetRuntime().search.projectFolder = platform::FolderOfPath(path);
}

int32_t Project::LoadSceneFile(Scene& scene, const std::string& path) {
    if (!m_files.load) {
        return -2;
    }
    return m_files.load(scene, path);
}

bool Project::SaveSceneFile(Scene& scene, const std::string& path) {
    // A missing save function counts as a failed save.
    return m_files.save && m_files.save(scene, path);
}

bool Project::LoadStoredScene(Scene& scene, const std::string& storedPath) {
    // Packed files are matched by bare file name, so the folder in the stored path is ignored here
    // but kept as the scene's file path.
    const store::ResourcePacks* packs = GetSceneRuntime().packs;
    if (packs != nullptr) {
        // A running screensaver carries its scene files, read in place.
        const std::string fileName = platform::FileNameOfPath(storedPath);
        if (std::optional<std::span<const uint8_t>> packed = packs->Find(fileName)) {
            store::KeyedChunkStore file;
            file.LoadCompressed(*packed);
            // A packed file that fails to apply gives false, without falling back to the file
            // search.
            if (!ApplySceneStore(scene, file)) {
                return false;
            }
            scene.SetName(SceneTitleOfPath(fileName));
            scene.SetFilePath(storedPath);
            return true;
        }
    }
    const std::optional<std::string> found = store::FindResourceFile(storedPath);
    // Outside a pack, the stored path goes through the resource search, and only a load result of
    // 0 counts as success.
    return found && LoadSceneFile(scene, *found) == 0;
}

void Project::NewProject() {
    std::unique_ptr<Scene> kept = std::move(m_scenes[static_cast<size_t>(m_currentSlot)]);
    // Published before the other slots are destroyed, so the runtime never points at a freed scene
    // during the reset.
    GetSceneRuntime().currentScene = kept.get();
    for (auto& scene : m_scenes) {
        scene.reset();
    }
    if (!kept) {
        kept = std::make_unique<Scene>();
    } else {
        kept->Reset();
    }
    // The kept scene moves to slot 0, whatever slot it came from.
    m_scenes[0] = std::move(kept);
    m_sceneCountBound = 1;
    if (store::TextureLibrary* textures = platform::GetRuntime().textureLibrary) {
        textures->ReleaseAll();
    }
    m_sequence.Clear();
    ResetMembers();
    MakeCurrent(0);
    RefreshEditor();
}

bool Project::OpenProject(const std::string& path) {
    std::string source = path;
    if (source.empty()) {
        std::optional<std::string> chosen =
            platform::ChooseOpenFile(Request("Load Project", kProjectFilter, "*.P3"));
        // A cancelled or empty choice returns false and changes nothing.
        if (!chosen || chosen->empty()) {
            return false;
        }
        source = *chosen;
    }
    if (!platform::FileExists(source)) {
        return false;
    }
    std::optional<platform::Bytes> bytes = platform::ReadWholeFile(source);
    if (!bytes) {
        platform::ShowMessage("Cannot read %s", source.c_str());
        return false;
    }
    // Checked before anything is dropped, so that a damaged file leaves the
    // open project as it was.
    store::KeyedChunkStore probe;
    if (!probe.Load(*bytes)) {
        return false;  // reported by the store
    }
    // NewProject must run before RememberProjectPath, because ResetMembers clears the project path
    // and folder.
    NewProject();
    RememberProjectPath(source);
    // Replace mode puts each stored scene back into the slot it was saved from.
    ApplyProjectRecord(*bytes, ApplyMode::Replace);
    RefreshEditor();
    return true;
}

bool Project::SaveProject(const std::string& path) {
    std::string target = path;
    if (target.empty()) {
        std::optional<std::string> chosen =
            platform::ChooseSaveFile(Request("Save Project", kProjectFilter, "*.P3"));
        if (!chosen || chosen->empty()) {
            return false;
        }
        target = *chosen;
    }
    // The project path is remembered only after the whole record was written.
    if (!platform::WriteWholeFile(target, BuildProjectRecord())) {
        platform::ShowMessage("Cannot write %s", target.c_str());
        return false;
    }
    RememberProjectPath(target);
    return true;
}

void Project::SaveAllScenes() {
    for (int32_t slot = 0; slot < kProjectSlots; ++slot) {
        Scene* scene = SceneAt(slot);
        if (scene == nullptr) {
            continue;
        }
        std::string path = scene->FilePath();
        // A scene that was never saved asks for a file name; a cancelled dialog skips that scene,
        // but the others and the project are still saved.
        if (path.empty()) {
            char title[platform::kMessageBufferSize];
            std::snprintf(title, sizeof title, "Save > %s < As", scene->Name().c_str());
            std::optional<std::string> chosen =
                platform::ChooseSaveFile(Request(title, kSceneFilter, "*.X2"));
            if (!chosen || chosen->empty()) {
                continue;
            }
            path = *chosen;
        }
        if (SaveSceneFile(*scene, path)) {
            // The path is kept only when the save succeeded, so a scene whose save failed asks
            // again the next time.
            SetScenePath(slot, path);
        }
    }
    // A remembered project file that still exists is overwritten with no dialog; otherwise the
    // save dialog opens.
    if (!m_projectPath.empty() && platform::FileExists(m_projectPath)) {
        SaveProject(m_projectPath);
    } else {
        SaveProject();
    }
}

int32_t Project::OpenSceneIntoProject(const std::string& path, int32_t slot) {
    std::string source = path;
    if (source.empty()) {
        std::optional<std::string> chosen =
            platform::ChooseOpenFile(Request("Load Scene", kSceneFilter, "*.X2"));
        if (!chosen || chosen->empty()) {
            return -1;
        }
        source = *chosen;
    }
    if (!platform::FileExists(source)) {
        return -1;
    }
    // Slot -1 loads into a new scene in the lowest free slot and makes it current; any other value
    // reloads the current scene in place and is only returned.
    if (slot == -1) {
        const int32_t free = LowestFreeSlot();
        if (free < 0) {
            return -1;
        }
        auto scene = std::make_unique<Scene>();
        // The scene is loaded before it is placed, so a failed load leaves the slots unchanged.
        if (LoadSceneFile(*scene, source) != 0) {
            return -1;
        }
        PlaceScene(free, std::move(scene));
        SetActiveScene(free);
        return free;
    }
    Scene* current = CurrentScene();
    if (current == nullptr || LoadSceneFile(*current, source) != 0) {
        return -1;
    }
    // Going through SetScenePath moves the current scene folder used by the resource search to the
    // new file's folder.
    SetScenePath(m_currentSlot, source);
    RefreshEditor();
    return slot;
}

void Project::DeleteSceneFromProject(int32_t slot) {
    Scene* scene = SceneAt(slot);
    if (scene == nullptr) {
        return;
    }
    if (slot == m_currentSlot) {
        int32_t next = -1;
        // Searches the following slots and wraps around; for example, deleting slot 2 tries 3, 4
        // and so on, then 0 and 1.
        for (int32_t step = 1; step < kProjectSlots && next < 0; ++step) {
            const int32_t candidate = (slot + step) % kProjectSlots;
            if (m_scenes[static_cast<size_t>(candidate)]) {
                next = candidate;
            }
        }
        // The only scene is reset and its path cleared rather than removed, so the project keeps
        // one scene.
        if (next < 0) {
            scene->Reset();
            SetScenePath(slot, {});
        } else {
            // Switches away first, so the current scene pointer never refers to the scene about to
            // be freed.
            SetActiveScene(next);
            m_scenes[static_cast<size_t>(slot)].reset();
        }
    } else {
        m_scenes[static_cast<size_t>(slot)].reset();
    }
    // Frames are collected first and removed afterwards, so removing them does not disturb the
    // walk over the track's indices.
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < m_sequence.SlotCount(); ++i) {
        const uint8_t* record = m_sequence.Record(i);
        if (m_sequence.Frame(i) >= 0 && record != nullptr && record[0] == slot) {
            frames.push_back(m_sequence.Frame(i));
        }
    }
    for (int32_t frame : frames) {
        m_sequence.Remove(frame);
    }
    RefreshEditor();
}

void Project::SetActiveScene(int32_t slot) {
    Scene* scene = SceneAt(slot);
    if (scene == nullptr || slot == m_currentSlot) {
        return;
    }
    scene->SetLastTime(-1.0f);
    MakeCurrent(slot);
    const std::string& path = scene->FilePath();
    if (!path.empty()) {
        platform::GetRuntime().search.lastSceneFolder = platform::FolderOfPath(path);
    }
    RefreshEditor();
}

store::ProjectRecord Project::Record() const {
    store::ProjectRecord record;
    record.valueA = m_valueA;
    record.valueB = m_valueB;
    record.name = m_name;
    record.sequenceKeysPerSecond = m_keysPerSecond;
    record.musicPath = m_musicPath;
    record.author = m_author;
    record.authorAddress = m_authorAddress;
    record.screensaverId = m_screensaverId;
    record.sceneLevel = m_sceneLevel;
    record.setupMovie = m_setupMovie;
    record.previewMovie = m_previewMovie;
    record.sequenceTrack = m_sequence.SerializeToVector();
    record.outputPath = m_outputPath;
    for (int32_t slot = 0; slot < kProjectSlots; ++slot) {
        const std::string& path = ScenePath(slot);
        // Only paths that exist on disk are written, so a scene that was never saved, or whose
        // file was removed, leaves its slot empty in the record.
        if (!path.empty() && platform::FileExists(path)) {
            record.scenePaths[static_cast<size_t>(slot)] = path;
        }
    }
    return record;
}

std::vector<uint8_t> Project::BuildProjectRecord() const {
    return Record().Build().SerializeToVector();
}

int32_t Project::ApplyProjectRecord(std::span<const uint8_t> image, ApplyMode mode) {
    const std::optional<store::ProjectRecord> read = store::ProjectRecord::FromImage(image);
    if (!read) {
        return -1;
    }
    const store::ProjectRecord& record = *read;
    // Each group of fields is applied only when the record carries it; a record without a group
    // leaves those members as they are.
    if (record.hasHeader) {
        m_name = record.name;
        m_keysPerSecond = record.sequenceKeysPerSecond;
        m_musicPath = record.musicPath;
        m_author = record.author;
        m_authorAddress = record.authorAddress;
        m_screensaverId = record.screensaverId;
        m_sceneLevel = record.sceneLevel;
    }
    if (record.hasMovies) {
        m_setupMovie = record.setupMovie;
        m_previewMovie = record.previewMovie;
    }
    if (record.hasValues) {
        m_valueA = record.valueA;
        m_valueB = record.valueB;
    }

    // The current scene stays alive (and current) while the others load, and
    // goes only once a new current scene is chosen.
    std::unique_ptr<Scene> retired;
    int32_t last = -1;
    for (int32_t k = 0; k < kProjectSlots; ++k) {
        const size_t index = static_cast<size_t>(k);
        // In Replace mode each slot is emptied as the loop reaches it, and the current one is held
        // in retired so the runtime's current scene stays valid while loading.
        if (mode == ApplyMode::Replace && m_scenes[index]) {
            if (k == m_currentSlot) {
                retired = std::move(m_scenes[index]);
            } else {
                m_scenes[index].reset();
            }
        }
        const std::string& storedPath = record.scenePaths[index];
        if (storedPath.empty()) {
            continue;
        }
        // In other modes scenes are appended to the lowest free slot from 1 on, and a scene that
        // finds no slot is dropped.
        const int32_t slot = mode == ApplyMode::Replace ? k : LowestFreeSlot(1);
        if (slot < 0) {
            continue;
        }
        auto scene = std::make_unique<Scene>();
        if (!LoadStoredScene(*scene, storedPath)) {
            continue;
        }
        PlaceScene(slot, std::move(scene));
        // The return value is the slot of the last scene placed, -1 when none loaded, and also -1
        // for an unreadable image.
        last = slot;
    }

    if (record.hasSequenceTrack) {
        m_sequence.Load(record.sequenceTrack);
    }
    if (record.hasOutputPath) {
        m_outputPath = record.outputPath;
    }

    // retired is set only in Replace mode with a current scene, so other modes leave the current
    // scene alone.
    if (retired) {
        int32_t first = -1;
        for (int32_t slot = 0; slot < kProjectSlots && first < 0; ++slot) {
            if (m_scenes[static_cast<size_t>(slot)]) {
                first = slot;
            }
        }
        if (first < 0) {
            // Nothing loaded: the project keeps one empty scene.
            retired->Reset();
            m_scenes[static_cast<size_t>(m_currentSlot)] = std::move(retired);
            MakeCurrent(m_currentSlot);
        } else {
            // The lowest filled slot becomes current, and retired is freed only after MakeCurrent
            // has moved currentScene away from it.
            m_scenes[static_cast<size_t>(first)]->SetLastTime(-1.0f);
            MakeCurrent(first);
            retired.reset();
        }
    }
    return last;
}

void Project::SeekProject(double time) {
    // The lowest filled slot is the default scene, which takes every frame before the target not
    // taken by another scene's key.
    int32_t defaultSlot = -1;
    for (int32_t slot = 0; slot < kProjectSlots && defaultSlot < 0; ++slot) {
        if (m_scenes[static_cast<size_t>(slot)]) {
            defaultSlot = slot;
        }
    }
    if (defaultSlot < 0) {
        return;
    }
    const int32_t frame = FrameAt(time, m_keysPerSecond);
    std::array<int64_t, kProjectSlots> showing{};
    int64_t others = 0;
    // Counts the keys strictly before the target frame for each scene; keys naming the default
    // slot, an empty slot or a slot out of range are not counted.
    for (int32_t i = 0; i < m_sequence.SlotCount(); ++i) {
        const int32_t keyFrame = m_sequence.Frame(i);
        if (keyFrame < 0 || keyFrame >= frame) {
            continue;
        }
        const int32_t slot = m_sequence.Record(i)[0];
        if (slot < kProjectSlots && m_scenes[static_cast<size_t>(slot)] && slot != defaultSlot) {
            ++showing[static_cast<size_t>(slot)];
            ++others;
        }
    }
    // Example: frame 30 with 4 earlier keys for slot 2 and 6 for slot 3 gives the default 20; at 6
    // keys per second the three clocks get 0.667 s, 1 s and 3.333 s before folding.
    showing[static_cast<size_t>(defaultSlot)] = frame - others;
    for (int32_t slot = 0; slot < kProjectSlots; ++slot) {
        Scene* scene = m_scenes[static_cast<size_t>(slot)].get();
        if (scene == nullptr) {
            continue;
        }
        const float x =
            m_keysPerSecond > 0.0f
                ? static_cast<float>(static_cast<double>(showing[static_cast<size_t>(slot)]) /
                                     static_cast<double>(m_keysPerSecond))
                : 0.0f;
        scene->Clock().SetTime(scene->Clock().Folded(x));
        scene->Clock().SetDirection(0);
    }
    int32_t active = defaultSlot;
    // A key exactly on the target frame takes over from the default scene when its slot holds a
    // scene.
    if (const uint8_t* record = m_sequence.Find(frame)) {
        if (SceneAt(record[0]) != nullptr) {
            active = record[0];
        }
    }
    SetActiveScene(active);
    m_time = time;
    // Marked as ticked at this time, so the next Tick with a later time only looks for keys
    // crossed since then.
    m_ticked = true;
}

void Project::PlayerTick(double applicationTime) {
    // Example: the first call passes 0.001, and a call 2 s later passes 2.001.
    constexpr double kFirstPlayerTime = 0.001;
    if (m_playerStart < 0.0) {
        m_playerStart = applicationTime;
    }
    Tick(kFirstPlayerTime + (applicationTime - m_playerStart));
}

void Project::EditorTick() {
    m_clock.SetLength(m_valueA);
    // Nothing happens while the clock's direction is 0 and its time equals the one last passed on.
    if (m_clock.Direction() == 0 && m_clock.Time() == m_editorTickTime) {
        return;
    }
    m_clock.Tick();
    m_editorTickTime = m_clock.Time();
    Tick(m_clock.Time());
}

void Project::Tick(double time) {
    if (!m_ticked || time < m_time) {
        // Starting or going back: the scene in effect is the one of the latest
        // key at or before the time, else the default scene.
        const int32_t frame = FrameAt(time, m_keysPerSecond);
        int32_t best = -1;
        int32_t bestFrame = -1;
        for (int32_t i = 0; i < m_sequence.SlotCount(); ++i) {
            const int32_t keyFrame = m_sequence.Frame(i);
            // Example: keys at frame 0 (slot 1) and frame 12 (slot 2), with time 1.5 s at 6 keys
            // per second, give frame 9, so slot 1 becomes current.
            if (keyFrame >= 0 && keyFrame <= frame && keyFrame > bestFrame) {
                bestFrame = keyFrame;
                best = m_sequence.Record(i)[0];
            }
        }
        // A key naming an empty slot, or no key at all, falls back to the lowest filled slot; with
        // no scenes, active stays -1 and SetActiveScene does nothing.
        int32_t active = SceneAt(best) != nullptr ? best : -1;
        for (int32_t slot = 0; slot < kProjectSlots && active < 0; ++slot) {
            if (m_scenes[static_cast<size_t>(slot)]) {
                active = slot;
            }
        }
        SetActiveScene(active);
        m_time = time;
        m_ticked = true;
        return;
    }
    // Forward step: a key counts as crossed when from < key <= to, so a key on the starting frame
    // is not taken twice. Example: from 9 to 13 crosses a key at 12, and when several keys are
    // crossed the latest one wins.
    const int32_t from = FrameAt(m_time, m_keysPerSecond);
    const int32_t to = FrameAt(time, m_keysPerSecond);
    int32_t passed = -1;
    int32_t passedFrame = -1;
    for (int32_t i = 0; i < m_sequence.SlotCount(); ++i) {
        const int32_t keyFrame = m_sequence.Frame(i);
        if (keyFrame > from && keyFrame <= to && keyFrame > passedFrame) {
            passedFrame = keyFrame;
            passed = m_sequence.Record(i)[0];
        }
    }
    // A crossed key that names an empty slot is ignored, and the current scene stays.
    if (SceneAt(passed) != nullptr) {
        SetActiveScene(passed);
    }
    m_time = time;
}

}  // namespace scene
