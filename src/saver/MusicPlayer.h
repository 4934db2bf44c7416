#pragma once
// Background music: one file at a time, played on SDL2_mixer by its
// extension. MIDI files go to the MIDI player (Timidity with the installed
// patch set, or FluidSynth with a sound font) and loop without end; WAV files
// are loaded whole as a sample that repeats without end; MP3 files are
// streamed and restarted 1.5 s before their end by a loop timer; OGG and FLAC
// files are streamed and loop at their end. Any other extension stops what
// plays and plays nothing.
//
// Only SDL's audio is used, never its video. The audio device is opened on
// the first file played; when there is none (a machine without sound) the
// player runs silent: files are taken as played and nothing is heard. The
// volume is the program's own mixer volume; the system mixer is never
// touched.

#include <cstdint>
#include <functional>
#include <string>

struct _Mix_Music;
struct Mix_Chunk;

namespace saver {

enum class MusicKind {
    None,
    Midi,    // the MIDI player
    Sample,  // a WAV file repeated without end
    Stream,  // MP3, OGG, FLAC (and ASF, which no decoder here reads)
};

// The loop timer of a stream that restarts before its end: due every period
// from its start; when serviced late it is due once, then again a period
// after that.
class LoopTimer {
public:
    void Start(double now, double period);
    void Stop() { m_running = false; }
    bool Running() const { return m_running; }
    double Period() const { return m_period; }
    // True when the timer fired since the last call.
    bool Due(double now);

private:
    bool m_running = false;
    double m_period = 0.0;
    double m_next = 0.0;
};

class MusicPlayer {
public:
    // Seconds on a monotonic clock; tests give their own.
    using Clock = std::function<double()>;
    // A stream restarts this long before its end.
    static constexpr double kLoopLead = 1.5;
    static constexpr int kStateStopped = 0;
    static constexpr int kStatePlaying = 2;

    explicit MusicPlayer(Clock clock = {});
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Starts the file. Nothing happens when it does not exist or when it is
    // the current file (case ignored). Otherwise it becomes the current file,
    // whatever plays stops, and the file plays by its extension.
    void PlayMusic(const std::string& path);
    // Stops every player; the state becomes 0. The current file stays, so
    // asking for it again does not start it.
    void StopMusic();
    // Stops the MIDI player only.
    void StopMidi();
    // Services the loop timer; the program calls it from a frequent timer.
    void Tick();

    int State() const { return m_state; }
    const std::string& CurrentPath() const { return m_currentPath; }
    // The player of the file last started (None after a stop).
    MusicKind Kind() const { return m_kind; }
    // The restart period of the playing stream in seconds (its duration -
    // 1.5 s), 0 when none restarts.
    double LoopPeriod() const { return m_loop.Running() ? m_loop.Period() : 0.0; }
    // How often the stream was restarted by the loop timer.
    int Restarts() const { return m_restarts; }
    // Whether the audio device is open; false: the player runs silent.
    bool AudioOpen() const { return m_audioOpen; }
    // Whether something is heard now (false when silent or stopped).
    bool Audible() const;

    // The program's own volume per channel, 0..65535 (65535 = unchanged).
    void SetVolume(float left, float right);
    float VolumeLeft() const { return m_volumeLeft; }
    float VolumeRight() const { return m_volumeRight; }

private:
    bool EnsureAudio();
    void StopStreamAndSample();
    void PlayStream(const std::string& path, bool restartBeforeEnd);
    void ApplyVolume();
    double Now() const;

    Clock m_clock;
    std::string m_currentPath;
    int m_state = kStateStopped;
    MusicKind m_kind = MusicKind::None;
    bool m_audioTried = false;
    bool m_audioOpen = false;
    _Mix_Music* m_midi = nullptr;
    _Mix_Music* m_stream = nullptr;
    Mix_Chunk* m_sample = nullptr;
    int m_sampleChannel = -1;
    LoopTimer m_loop;
    int m_restarts = 0;
    float m_volumeLeft = 65535.0f;
    float m_volumeRight = 65535.0f;
};

// The music of a scene in music mode 0, called every frame with the scene's
// music file ("" for none) and its scene time: at scene time 0 the file is
// played; past 0.2 s it is played again whenever nothing plays.
void StepSceneMusic(MusicPlayer& player, const std::string& musicPath, double sceneTime);

}  // namespace saver
