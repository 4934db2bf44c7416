#pragma once
// Process-wide state that many parts read, gathered in one place. Tests call
// Reset() to start from the state the program has at start-up.

namespace platform {

struct Runtime {
    // Set while a built screensaver plays (resources come from its archive,
    // device errors are not shown).
    bool playing = false;
    // Set when the player runs from a marked executable.
    bool markedPlayer = false;
    // Set while the editor records key frames for changed values.
    bool recording = false;
    // Scene seconds advanced by the last clock tick (at most 0.5 s).
    float frameStep = 0.0f;
    // 1 from program start until an aquarium moves it.
    int sceneChangeGuard = 1;

    void Reset() { *this = Runtime{}; }
};

Runtime& GetRuntime();

}  // namespace platform
