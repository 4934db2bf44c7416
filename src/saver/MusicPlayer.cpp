/*
 * Plays one background music file at a time on SDL_mixer, choosing MIDI music, a looping WAV
 * sample or a decoded stream by the file's extension. The audio device is opened lazily on the
 * first supported file, and only once: if that fails the player still records the file, kind and
 * playing state, but nothing is heard. Streams that restart before their end rely on the program
 * calling Tick often, which polls a LoopTimer against the player's clock. StopMusic releases every
 * loaded music and sample, and the destructor closes the mixer only when it was opened. The volume
 * is kept in fields and applied to the mix whenever the device is open.
 */
#include "saver/MusicPlayer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Timer.h"

namespace saver {
namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkBytes = 2048;

// Only the file name's last dot counts, so dots in directory names are ignored; "Song.MP3" gives
// ".mp3", and a name without a dot gives "", which matches no player.
std::string Extension(const std::string& path) {
    std::string name = platform::FileNameOfPath(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : platform::ToLower(name.substr(dot));
}

// SDL_mixer's Timidity looks for a "timidity.cfg" of the timidity package;
// without one it is pointed at the patch set the project installs
// (Debian's freepats). TIMIDITY_CFG, when set, wins as usual.
void ConfigureMidi() {
    // An explicit TIMIDITY_CFG is left for SDL_mixer to use.
    if (std::getenv("TIMIDITY_CFG") != nullptr) {
        return;
    }
    // If any of these standard configs exists, Timidity finds it on its own and nothing is set.
    for (const char* config :
         {"/etc/timidity.cfg", "/etc/timidity/timidity.cfg", "/usr/share/timidity/timidity.cfg"}) {
        if (platform::FileExists(config)) {
            return;
        }
    }
    const char* freepats = "/etc/timidity/freepats.cfg";
    // Set only when that file exists; otherwise the mixer's defaults stay.
    if (platform::FileExists(freepats)) {
        Mix_SetTimidityCfg(freepats);
    }
}

}  // namespace

void LoopTimer::Start(double now, double period) {
    // A period of 0 or less leaves the timer stopped, so Due never fires; the first tick is one
    // period after now.
    m_running = period > 0.0;
    m_period = period;
    m_next = now + period;
}

bool LoopTimer::Due(double now) {
    // Period 10 started at 0: Due(12) fires and moves the next tick to 20; Due(35) fires once, 30
    // is already past, so the next tick becomes 45.
    if (!m_running || now < m_next) {
        return false;
    }
    m_next += m_period;
    if (m_next <= now) {
        m_next = now + m_period;  // late: one tick, as a window timer gives
    }
    return true;
}

MusicPlayer::MusicPlayer(Clock clock) : m_clock(std::move(clock)) {}

MusicPlayer::~MusicPlayer() {
    // Music and sample are freed before the mixer closes; the audio subsystem is shut down only if
    // EnsureAudio opened it.
    StopMusic();
    if (m_audioOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

double MusicPlayer::Now() const {
    return m_clock ? m_clock() : platform::MonotonicSeconds();
}

bool MusicPlayer::EnsureAudio() {
    // Only the first call tries to open the device; later calls return the remembered result, so a
    // failed device keeps the player silent for its whole life.
    if (m_audioTried) {
        return m_audioOpen;
    }
    m_audioTried = true;
    // The program keeps its own handling of SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    // The MIDI config is set before the mixer starts, so it is in place before any file is loaded.
    ConfigureMidi();
    // The result is not checked: a format without a decoder only fails later, when Mix_LoadMUS
    // cannot read the file.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MID);
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkBytes) != 0) {
        // Undoes the init steps so the player is left with the device closed and m_audioOpen
        // false.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_audioOpen = true;
    // Applies a volume set before the device existed.
    ApplyVolume();
    return true;
}

void MusicPlayer::PlayMusic(const std::string& path) {
    // A missing file leaves whatever plays untouched. The same path, with case ignored, is also
    // skipped after StopMusic, because the current path is kept.
    if (!platform::FileExists(path) || platform::EqualsNoCase(path, m_currentPath)) {
        return;
    }
    // Recorded before the extension checks, so an unsupported file also becomes current and asking
    // for it again does nothing.
    m_currentPath = path;
    StopMusic();
    if (path.size() < 2) {
        return;
    }
    const std::string extension = Extension(path);
    const bool midi = extension == ".mid" || extension == ".midi";
    const bool restarted = extension == ".mp3" || extension == ".asf";
    const bool looped = extension == ".ogg" || extension == ".oga" || extension == ".flac";
    if (!midi && extension != ".wav" && !restarted && !looped) {
        return;  // everything was stopped above and nothing plays
    }
    // Kind and state below are set even when this is false, so a silent player still reports the
    // file as playing.
    const bool audio = EnsureAudio();
    if (midi) {
        if (audio) {
            m_midi = Mix_LoadMUS(path.c_str());
            // Loops -1 repeats without end; if playing fails the music is freed so Audible reports
            // nothing.
            if (m_midi != nullptr && Mix_PlayMusic(m_midi, -1) != 0) {
                Mix_FreeMusic(m_midi);
                m_midi = nullptr;
            }
        }
        m_kind = MusicKind::Midi;
        m_state = kStatePlaying;
        return;
    }
    if (extension == ".wav") {
        if (audio) {
            m_sample = Mix_LoadWAV(path.c_str());
            if (m_sample != nullptr) {
                // Channel -1 takes the first free channel and loops -1 repeats forever; a failure
                // returns -1, which the stop and Audible checks respect.
                m_sampleChannel = Mix_PlayChannel(-1, m_sample, -1);
            }
        }
        m_kind = MusicKind::Sample;
        m_state = kStatePlaying;
    } else {
        if (audio) {
            PlayStream(path, restarted);
        }
        m_kind = MusicKind::Stream;
        m_state = kStatePlaying;
    }
}

void MusicPlayer::PlayStream(const std::string& path, bool restartBeforeEnd) {
    m_stream = Mix_LoadMUS(path.c_str());
    if (m_stream == nullptr) {
        return;  // no decoder reads it: nothing plays
    }
    // Mix_MusicDuration gives a negative value for an unknown length. A 120 s MP3 gives a period
    // of 118.5 s, so it restarts at 118.5 s, 237 s and so on.
    const double period = Mix_MusicDuration(m_stream) - kLoopLead;
    // A stream no longer than the lead (or of unknown length) loops at its
    // end instead: a timer of no period would restart it without pause.
    if (restartBeforeEnd && period > 0.0) {
        // Played once, with no loop; the timer starts only when playing succeeded.
        if (Mix_PlayMusic(m_stream, 0) == 0) {
            m_loop.Start(Now(), period);
        }
    } else {
        Mix_PlayMusic(m_stream, -1);
    }
}

void MusicPlayer::Tick() {
    // Each due tick plays the stream again from its start and counts one restart.
    if (m_stream != nullptr && m_loop.Due(Now())) {
        Mix_PlayMusic(m_stream, 0);
        ++m_restarts;
    }
}

void MusicPlayer::StopMidi() {
    if (m_midi != nullptr) {
        // Only halted when this player holds MIDI music, since streams share the one music
        // channel.
        Mix_HaltMusic();
        Mix_FreeMusic(m_midi);
        m_midi = nullptr;
    }
    // The kind is cleared only when it was MIDI, so a playing sample or stream keeps its kind.
    if (m_kind == MusicKind::Midi) {
        m_kind = MusicKind::None;
    }
}

void MusicPlayer::StopStreamAndSample() {
    // Stopping the timer first makes LoopPeriod report 0 and keeps Tick from restarting anything.
    m_loop.Stop();
    if (m_stream != nullptr) {
        Mix_HaltMusic();
        Mix_FreeMusic(m_stream);
        m_stream = nullptr;
    }
    if (m_sample != nullptr) {
        // The channel is halted before the chunk it plays is freed.
        if (m_sampleChannel >= 0) {
            Mix_HaltChannel(m_sampleChannel);
        }
        Mix_FreeChunk(m_sample);
        m_sample = nullptr;
    }
    m_sampleChannel = -1;
}

void MusicPlayer::StopMusic() {
    StopMidi();
    StopStreamAndSample();
    m_kind = MusicKind::None;
    m_state = kStateStopped;
}

bool MusicPlayer::Audible() const {
    if (!m_audioOpen) {
        return false;
    }
    // The music channel is shared, so it counts only while this player holds a MIDI or stream
    // music.
    if ((m_midi != nullptr || m_stream != nullptr) && Mix_PlayingMusic() != 0) {
        return true;
    }
    return m_sample != nullptr && m_sampleChannel >= 0 && Mix_Playing(m_sampleChannel) != 0;
}

void MusicPlayer::SetVolume(float left, float right) {
    m_volumeLeft = std::clamp(left, 0.0f, 65535.0f);
    m_volumeRight = std::clamp(right, 0.0f, 65535.0f);
    ApplyVolume();
}

void MusicPlayer::ApplyVolume() {
    if (!m_audioOpen) {
        return;
    }
    // The whole mix, scaled per side (255 each leaves it unchanged).
    auto level = [](float volume) { return static_cast<Uint8>(volume / 65535.0f * 255.0f + 0.5f); };
    // MIX_CHANNEL_POST pans the final mix, so music and samples are scaled alike.
    Mix_SetPanning(MIX_CHANNEL_POST, level(m_volumeLeft), level(m_volumeRight));
}

void StepSceneMusic(MusicPlayer& player, const std::string& musicPath, double sceneTime) {
    if (musicPath.empty()) {
        return;
    }
    // A scene whose first frame comes at 0.1 s misses the exact 0 check; the first frame past 0.2
    // s that finds the player stopped starts the file.
    if (sceneTime == 0.0 || (sceneTime > 0.2 && player.State() == MusicPlayer::kStateStopped)) {
        player.PlayMusic(musicPath);
    }
}

}  // namespace saver
