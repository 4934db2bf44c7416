#pragma once
// The project: up to 50 scenes, each kept in its own scene file, the
// scene-sequence track that says which scene plays when, and the
// screensaver's name, music, texts, movies, identification and output file.
// Its stored form is the project record (store/ProjectRecord.h), written as
// the project file (*.P3) and packed into built screensavers.
//
// The process has one project (SceneRuntime::project); it owns its scenes,
// and one of them is always the runtime's current scene.
//
// Sequence track: 12-byte records filed under key frames (frame = truncate(
// time x sequence keys per second)); byte 0 of a record is the scene slot
// shown from that key on.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "anim/Clock.h"
#include "anim/KeyTrack.h"
#include "store/ProjectRecord.h"

namespace scene {

class Scene;

inline constexpr int32_t kProjectSlots = store::kMaxProjectScenes;
inline constexpr uint32_t kSequenceRecordSize = 12;
inline constexpr const char* kProjectFilter = "P3-Files (*.P3)";
inline constexpr const char* kSceneFilter = "X2-Files (*.X2)";

enum class ApplyMode : int32_t { Replace = 0, Append = 1 };

// How scenes reach their files (scene/SceneFile.h by default). load: -1 when
// the file is missing (the scene untouched), 0 when loaded, another negative
// value when the file cannot be read or is not a scene. save: true when
// written. Both record the file's path in the scene (Scene::FilePath).
struct SceneFileFunctions {
    std::function<int32_t(Scene& scene, const std::string& path)> load;
    std::function<bool(Scene& scene, const std::string& path)> save;
};

class Project {
public:
    static constexpr const char* kDefaultName = "Untitled Screen Saver";
    static constexpr float kDefaultKeysPerSecond = 10.0f;
    static constexpr float kDefaultValueA = 60.0f;

    // A new project: one empty scene in slot 0, made the runtime's current scene.
    Project();
    // The runtime's current scene is dropped when it is one of ours.
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Replaces how scene files are read and written (tests, tools).
    void SetSceneFileFunctions(SceneFileFunctions functions);

    // Deletes every scene but the current one, which is emptied and moved to
    // slot 0; releases every texture, empties the sequence track and sets
    // every member to its default.
    void NewProject();
    // Without a path the open dialog "Load Project" asks for one. A path that
    // does not exist is ignored; a file that is not a project record is
    // reported and leaves the project as it was. Otherwise the project starts
    // anew and takes the file's scenes and settings. True when loaded.
    bool OpenProject(const std::string& path = {});
    // Without a path the save dialog "Save Project" asks for one. Writes the
    // project record as the whole file and remembers the path.
    bool SaveProject(const std::string& path = {});
    // Saves every scene to its file (a scene without one is offered the save
    // dialog "Save > <scene name> < As"), then the project to its remembered
    // file when that exists, else as SaveProject without a path asks.
    void SaveAllScenes();
    // Without a path the open dialog "Load Scene" asks for one. slot -1:
    // a new scene in the lowest free slot, made current; returns that slot.
    // Any other slot: the current scene is emptied and the file loaded into
    // it; returns slot as given. -1 when no file was loaded.
    int32_t OpenSceneIntoProject(const std::string& path, int32_t slot);
    // Removes a scene and every sequence key that shows it. The current scene
    // hands over to the next scene in slot order; the only scene is emptied
    // and kept.
    void DeleteSceneFromProject(int32_t slot);
    // Makes a slot's scene the current one (empty slots, slots outside 0..49
    // and the current scene itself do nothing).
    void SetActiveScene(int32_t slot);

    store::ProjectRecord Record() const;
    // The plain image of Record().Build(): keys 100 + k for each slot whose
    // scene file exists, then 1, 2, 3, 10 and 11.
    std::vector<uint8_t> BuildProjectRecord() const;
    // Takes the settings of a project record and its scenes: Replace puts
    // the scene of key 100 + k into slot k (every slot's old scene goes),
    // Append puts each into the lowest free slot from 1. A scene whose file
    // cannot be found leaves its slot empty. Returns the last slot filled, or
    // -1 (also when the image is not a store; the project is then unchanged).
    int32_t ApplyProjectRecord(std::span<const uint8_t> image, ApplyMode mode);

    // Positions playback at time (seconds): every scene's clock shows its
    // showing time folded by its play mode and is stopped; the scene whose
    // sequence key lies exactly at the time's frame becomes current, else the
    // default scene (the first occupied slot).
    void SeekProject(double time);
    // Advances playback to time: each sequence key passed since the previous
    // tick makes the scene it names current. Going back in time, or the first
    // tick, positions as SeekProject does.
    void Tick(double time);
    // The player's tick at the shell's application time: project time runs
    // from 0.001 s at the first call.
    void PlayerTick(double applicationTime);
    // The editor's tick, every frame: while the project's own clock moves
    // (the user plays the project), advances it and ticks the sequence at its
    // time; a stopped clock leaves the current scene and its clock alone.
    void EditorTick();
    // The project's own playback clock (its length is value A); stopped in a
    // new project.
    anim::Clock& Clock() { return m_clock; }
    double Time() const { return m_time; }

    // Slots.
    Scene* SceneAt(int32_t slot) const;
    int32_t CurrentSlot() const { return m_currentSlot; }
    Scene* CurrentScene() const { return SceneAt(m_currentSlot); }
    int32_t SceneCount() const;
    // One past the highest slot ever used.
    int32_t SceneCountBound() const { return m_sceneCountBound; }
    int32_t LowestFreeSlot(int32_t from = 0) const;
    // The scene file of a slot: the scene's own file path ("" when the slot
    // is empty or its scene has no file).
    const std::string& ScenePath(int32_t slot) const;
    void SetScenePath(int32_t slot, std::string path);

    anim::KeyTrack& Sequence() { return m_sequence; }
    const anim::KeyTrack& Sequence() const { return m_sequence; }
    // Files a sequence key: from frame on, slot is shown.
    void SetSequenceKey(int32_t frame, int32_t slot);

    // Members stored in the project record.
    float KeysPerSecond() const { return m_keysPerSecond; }
    void SetKeysPerSecond(float value) { m_keysPerSecond = value; }
    // Value A: the project's length in seconds, as the timeline shows it;
    // value B is kept verbatim.
    float ValueA() const { return m_valueA; }
    void SetValueA(float value) { m_valueA = value; }
    uint32_t ValueB() const { return m_valueB; }
    void SetValueB(uint32_t value) { m_valueB = value; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string value) { m_name = std::move(value); }
    const std::string& MusicPath() const { return m_musicPath; }
    void SetMusicPath(std::string value) { m_musicPath = std::move(value); }
    const std::string& OutputPath() const { return m_outputPath; }
    void SetOutputPath(std::string value) { m_outputPath = std::move(value); }
    const std::string& Author() const { return m_author; }
    void SetAuthor(std::string value) { m_author = std::move(value); }
    const std::string& AuthorAddress() const { return m_authorAddress; }
    void SetAuthorAddress(std::string value) { m_authorAddress = std::move(value); }
    const std::string& SetupMovie() const { return m_setupMovie; }
    void SetSetupMovie(std::string value) { m_setupMovie = std::move(value); }
    const std::string& PreviewMovie() const { return m_previewMovie; }
    void SetPreviewMovie(std::string value) { m_previewMovie = std::move(value); }
    // 16-bit in the record.
    int32_t ScreensaverId() const { return m_screensaverId; }
    void SetScreensaverId(int32_t value) { m_screensaverId = value; }
    uint16_t SceneLevel() const { return m_sceneLevel; }
    void SetSceneLevel(uint16_t value) { m_sceneLevel = value; }
    const std::string& ProjectPath() const { return m_projectPath; }

private:
    void ResetMembers();
    void MakeCurrent(int32_t slot);
    void PlaceScene(int32_t slot, std::unique_ptr<Scene> scene);
    // Loads a scene file named by a record: from the packs of a running
    // screensaver, else where the resource search finds it.
    bool LoadStoredScene(Scene& scene, const std::string& storedPath);
    int32_t LoadSceneFile(Scene& scene, const std::string& path);
    bool SaveSceneFile(Scene& scene, const std::string& path);
    void RememberProjectPath(const std::string& path);
    void RefreshEditor();

    std::array<std::unique_ptr<Scene>, kProjectSlots> m_scenes;
    int32_t m_currentSlot = 0;
    int32_t m_sceneCountBound = 1;
    anim::KeyTrack m_sequence{kSequenceRecordSize};
    float m_keysPerSecond = kDefaultKeysPerSecond;
    float m_valueA = kDefaultValueA;
    uint32_t m_valueB = 0;
    std::string m_name = kDefaultName;
    std::string m_musicPath;
    std::string m_outputPath;
    std::string m_author;
    std::string m_authorAddress;
    std::string m_setupMovie;
    std::string m_previewMovie;
    int32_t m_screensaverId = 0;
    uint16_t m_sceneLevel = 0;
    std::string m_projectPath;
    double m_time = 0.0;
    bool m_ticked = false;
    double m_playerStart = -1.0;  // application time of the first player tick
    anim::Clock m_clock;
    float m_editorTickTime = 0.0f;  // clock time of the last editor tick
    SceneFileFunctions m_files;
};

}  // namespace scene
