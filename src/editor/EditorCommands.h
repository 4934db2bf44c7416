#pragma once
// The editor's menu, accelerator and toolbar commands: each a short handler
// that calls the operation of the scene, the project, the render shell or a
// window. Edits of the scene are recorded in the edit history first; the
// commands that replace a changed scene or project, and closing, ask first
// (Save, Discard, Cancel).
//
// The playback commands act on the playing clock: the project's own clock
// while the project plays (or while the timeline shows the project), else
// the current scene's. "Next Key" and "Prev. Key" step one key frame
// (1 / the scene's keys per second).
//
// "Worm" creates a Kupus (kind 112) for the chosen model: there is no kind
// 111, and worm models are one of the Kupus model types.

#include <cstdint>
#include <string>

namespace anim {
class Clock;
}
namespace scene {
class Scene;
}

namespace editor {

class CMainFrame;

class EditorCommands {
public:
    // frame must outlive the commands. Not owned.
    explicit EditorCommands(CMainFrame& frame);

    // Runs a command by its id; false for an id without a handler.
    bool Run(int id);
    // Whether the command's menu item shows a check mark now.
    bool Checked(int id) const;

    // While set, the playback commands act on the project's clock (the
    // timeline shows the project).
    void SetTimelineShowsProject(bool shows) { m_timelineShowsProject = shows; }
    anim::Clock* PlayingClock() const;

    // Asks whether to save changed scenes before what is described goes on:
    // true to go on (saved, or discarded), false to stop (cancelled, or a
    // save did not happen). Asks nothing when nothing changed. which: the
    // scenes in question: the current one, or all of the project's.
    enum class Scope { CurrentScene, Project };
    bool ConfirmDiscard(Scope scope);

    // The answer the question gets without showing it (tests): 0 to show it.
    enum class Answer { Ask, Save, Discard, Cancel };
    void SetAnswer(Answer answer) { m_answer = answer; }

    // Saves a scene to its file, asking for one ("Save Scene") when it has
    // none; false when nothing was written.
    bool SaveSceneToItsFile(scene::Scene& scene);

private:
    scene::Scene* Current() const;
    void NewAll();
    void SaveAll();
    void OpenProject();
    void SaveProject(bool ask);
    void NewScene();
    void OpenScene();
    void SaveScene();
    void LoadObject();
    void LoadSkinnedMesh();
    void ImportScene();
    void DeleteSelected();
    void Clone();
    void AddKind(int32_t code, const char* name);
    void AddDecoration(int32_t code, const char* name);
    void AddCamera();
    void AddLight(int type, const char* name);
    void ToggleRecording();
    void Playback(int id);
    void PlayMusic();
    void ToggleBox(int bit);
    void SetupGrid();
    void Directories();
    void Help();
    void About();
    void AnimSetup();
    void NextCamera();
    void ToggleFullscreen();
    void Undo();
    void Redo();
    void AfterRestore(scene::Scene& scene);
    void ForgetScenes();

    CMainFrame& m_frame;  // Not owned.
    bool m_timelineShowsProject = false;
    Answer m_answer = Answer::Ask;
};

}  // namespace editor
