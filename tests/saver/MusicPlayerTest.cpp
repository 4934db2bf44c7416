/*
 * Tests MusicPlayer with a fake clock and SDL's dummy audio driver. The file extension, in any
 * case, picks the MIDI, stream or sample player. An MP3 is restarted by a LoopTimer 1.5 s before
 * its decoded end, and StepSceneMusic starts scene music when the scene time allows. Audible
 * reports whether a decoder actually took the file, which is separate from State. The helpers
 * build tiny MIDI, WAV and MP3 files in memory, and the fixture writes them into a TempDir.
 */
#include "saver/MusicPlayer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using saver::MusicKind;
using saver::MusicPlayer;

// A format-0 MIDI file: one piano note of two seconds.
Bytes MidiFile() {
    // 0x83 0x00 is a variable-length delta of 3 * 128 = 384 ticks. At 96 ticks a beat that is four
    // beats, or 2 s at MIDI's default 120 beats a minute.
    const uint8_t track[] = {0x00, 0xC0, 0x00,              // program 0
                             0x00, 0x90, 0x3C, 0x40,        // note on C4
                             0x83, 0x00, 0x80, 0x3C, 0x40,  // 384 ticks later: off
                             0x00, 0xFF, 0x2F, 0x00};       // end of track
    Bytes file;
    platform::ByteWriter out(file);
    // The literal holds embedded zero bytes, so its length is passed explicitly. The header's
    // length field is 6, and its division is 0x60 = 96.
    out.Bytes("MThd\0\0\0\6\0\0\0\1\0\x60", 14);  // format 0, 1 track, 96 ticks a beat
    out.Bytes("MTrk\0\0\0", 7);
    // The track is 16 bytes long, so the zeros written before this byte are the top three bytes of
    // the big-endian track length.
    out.U8(sizeof track);
    out.Bytes(track, sizeof track);
    return file;
}

// A 16-bit mono PCM WAV file of half a second of a 440 Hz tone.
Bytes WavFile() {
    const uint32_t rate = 22050;
    const uint32_t samples = rate / 2;
    Bytes file;
    platform::ByteWriter out(file);
    out.Bytes("RIFF", 4);
    // The RIFF size counts the 36 header bytes after this field plus the data: 36 + 11025 * 2.
    out.U32(36 + samples * 2);
    out.Bytes("WAVEfmt ", 8);
    out.U32(16);
    out.U16(1);  // PCM
    out.U16(1);  // mono
    out.U32(rate);
    // For 16-bit mono the byte rate is two bytes per sample, and the block align below is 2.
    out.U32(rate * 2);
    out.U16(2);
    out.U16(16);
    out.Bytes("data", 4);
    out.U32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        // A step of 0.1254 rad per sample at 22050 Hz is about 440 Hz. The value goes through
        // int16_t so a negative sample is written as its two's-complement pattern.
        out.U16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1254))));
    }
    return file;
}

// An MPEG-1 layer III file of silent frames: 48 kHz mono at 128 kbit/s makes
// frames of exactly 384 bytes and 1152 samples (24 ms); 417 of them last
// 10.008 s. A frame whose side information is all zero decodes to silence.
Bytes Mp3File(int frames = 417) {
    Bytes file;
    for (int f = 0; f < frames; ++f) {
        // 144 * 128000 / 48000 = 384 bytes per frame. Everything after the 4-byte header stays
        // zero.
        Bytes frame(384, 0);
        frame[0] = 0xFF;
        frame[1] = 0xFB;  // MPEG-1, layer III, no CRC
        frame[2] = 0x94;  // 128 kbit/s, 48 kHz, no padding
        frame[3] = 0xC0;  // mono
        file.insert(file.end(), frame.begin(), frame.end());
    }
    return file;
}

class MusicPlayerTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = dir / name;
        EXPECT_TRUE(platform::WriteWholeFile(path, bytes));
        return path;
    }

    // The environment variable is set before any test body creates a player, so the player opens
    // the dummy driver.
    testsupport::ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    testsupport::TempDir dir;
    double now = 0.0;
    MusicPlayer::Clock clock = [this] { return now; };
};

TEST_F(MusicPlayerTest, EachExtensionGoesToItsPlayer) {
    MusicPlayer player(clock);
    std::string midi = Write("a.MID", MidiFile());
    std::string mp3 = Write("b.Mp3", Mp3File());
    std::string wav = Write("tone.wav", WavFile());
    std::string other = Write("c.xyz", Bytes(100, 0));

    player.PlayMusic(midi);
    ASSERT_TRUE(player.AudioOpen()) << "the dummy audio driver opens";
    EXPECT_EQ(player.Kind(), MusicKind::Midi);
    EXPECT_EQ(player.State(), MusicPlayer::kStatePlaying);
    EXPECT_TRUE(player.Audible()) << "the MIDI player needs the installed patch set (freepats)";

    player.PlayMusic(mp3);
    EXPECT_EQ(player.Kind(), MusicKind::Stream);
    EXPECT_TRUE(player.Audible());
    // The loop period is the decoded length of 417 frames of 24 ms, 10.008 s, less 1.5 s.
    EXPECT_NEAR(player.LoopPeriod(), 10.008 - 1.5, 0.03);

    player.PlayMusic(wav);
    EXPECT_EQ(player.Kind(), MusicKind::Sample);
    EXPECT_TRUE(player.Audible());
    // A sample has no loop period and is never restarted by the timer.
    EXPECT_EQ(player.LoopPeriod(), 0.0);

    player.PlayMusic(other);
    EXPECT_EQ(player.Kind(), MusicKind::None);
    EXPECT_EQ(player.State(), MusicPlayer::kStateStopped);
    EXPECT_FALSE(player.Audible());
    // An unknown extension plays nothing and leaves the player stopped, yet the path is still
    // remembered.
    EXPECT_EQ(player.CurrentPath(), other);

    // OGG goes to the stream player; a file no decoder reads plays nothing.
    player.PlayMusic(Write("d.ogg", Bytes(100, 0)));
    EXPECT_EQ(player.Kind(), MusicKind::Stream);
    EXPECT_FALSE(player.Audible());
    // A missing file changes nothing.
    player.PlayMusic(wav);
    // A missing file is ignored, so the WAV started just before keeps playing.
    player.PlayMusic(dir / "missing.mp3");
    EXPECT_EQ(player.Kind(), MusicKind::Sample);
    EXPECT_TRUE(player.Audible());
}

TEST_F(MusicPlayerTest, AnMp3RestartsOneAndAHalfSecondsBeforeItsEnd) {
    MusicPlayer player(clock);
    std::string mp3 = Write("b.mp3", Mp3File());
    player.PlayMusic(mp3);
    ASSERT_TRUE(player.Audible());
    const double period = player.LoopPeriod();
    ASSERT_NEAR(period, 8.508, 0.03);

    now = 5.0;
    // A path that differs only in case counts as the file already playing, so neither the music
    // nor its loop timer restarts.
    player.PlayMusic(dir / "B.MP3");  // the same file: not restarted
    player.Tick();
    EXPECT_EQ(player.Restarts(), 0);
    now = period - 0.01;
    player.Tick();
    EXPECT_EQ(player.Restarts(), 0);
    now = period;
    player.Tick();
    EXPECT_EQ(player.Restarts(), 1);
    EXPECT_TRUE(player.Audible());
    now = 2 * period - 0.01;
    player.Tick();
    EXPECT_EQ(player.Restarts(), 1);
    now = 2 * period;
    player.Tick();
    // A second Tick at the same time does not restart the music again.
    player.Tick();
    EXPECT_EQ(player.Restarts(), 2);

    // Stopped, the loop timer stops with it; the same file is not taken up
    // again.
    player.StopMusic();
    player.PlayMusic(mp3);
    now = 10 * period;
    player.Tick();
    // Even ten periods later there are no restarts, because the stopped player did not take the
    // same file up again.
    EXPECT_EQ(player.Restarts(), 2);
    EXPECT_EQ(player.State(), MusicPlayer::kStateStopped);
}

TEST_F(MusicPlayerTest, StopMidiStopsOnlyTheMidiPlayer) {
    MusicPlayer player(clock);
    player.PlayMusic(Write("wave.wav", WavFile()));
    player.StopMidi();
    EXPECT_TRUE(player.Audible());
    player.PlayMusic(Write("song.mid", MidiFile()));
    player.StopMidi();
    EXPECT_FALSE(player.Audible());
    EXPECT_EQ(player.Kind(), MusicKind::None);
}

TEST_F(MusicPlayerTest, WithoutAnAudioDeviceThePlayerRunsSilent) {
    // This inner ScopedEnv overrides the fixture's driver for this test, so opening audio fails.
    testsupport::ScopedEnv none("SDL_AUDIODRIVER", "no-such-driver");
    MusicPlayer player(clock);
    player.PlayMusic(Write("b.mp3", Mp3File(10)));
    EXPECT_FALSE(player.AudioOpen());
    // Without a device, PlayMusic still records a playing stream, but nothing is audible.
    EXPECT_EQ(player.State(), MusicPlayer::kStatePlaying);
    EXPECT_EQ(player.Kind(), MusicKind::Stream);
    EXPECT_FALSE(player.Audible());
    now = 100.0;
    player.Tick();
    // Nothing was decoded, so the loop timer never fires, even at 100 s.
    EXPECT_EQ(player.Restarts(), 0);
    player.SetVolume(100.0f, 70000.0f);
    // The right volume is capped at 65535.
    EXPECT_EQ(player.VolumeRight(), 65535.0f);
    player.StopMusic();
    EXPECT_EQ(player.State(), MusicPlayer::kStateStopped);
}

TEST(LoopTimer, FiresEveryPeriodAndOnceWhenLate) {
    saver::LoopTimer timer;
    // Before Start, the timer is never due.
    EXPECT_FALSE(timer.Due(100.0));
    timer.Start(0.0, 8.5);
    // The timer fires at 8.5 and again at 17.0. At 40.0 it is more than one period late, so it
    // fires once and the next firing is 40.0 + 8.5 = 48.5, not a catch-up at 25.5 or 34.0.
    const std::pair<double, bool> ticks[] = {{8.4, false},  {8.5, true},   {8.6, false},
                                             {16.9, false}, {17.0, true},  {40.0, true},
                                             {40.1, false}, {48.4, false}, {48.5, true}};
    for (auto [now, due] : ticks) {
        EXPECT_EQ(timer.Due(now), due) << now;
    }
    timer.Start(0.0, 0.0);  // no period: never due
    EXPECT_FALSE(timer.Due(1.0));
}

TEST_F(MusicPlayerTest, SceneMusicStartsAtTimeZeroAndAgainWhenNothingPlays) {
    MusicPlayer player(clock);
    std::string wav = Write("scene.wav", WavFile());
    saver::StepSceneMusic(player, wav, 0.1);
    EXPECT_EQ(player.State(), MusicPlayer::kStateStopped);
    // The call at scene time 0.1 started nothing, and the call at 0.0 starts the file.
    saver::StepSceneMusic(player, wav, 0.0);
    EXPECT_EQ(player.State(), MusicPlayer::kStatePlaying);

    MusicPlayer later(clock);
    saver::StepSceneMusic(later, wav, 0.2);
    EXPECT_EQ(later.State(), MusicPlayer::kStateStopped);
    saver::StepSceneMusic(later, wav, 0.3);
    EXPECT_EQ(later.State(), MusicPlayer::kStatePlaying);
    saver::StepSceneMusic(later, "", 0.0);
    // An empty path leaves the current music path unchanged.
    EXPECT_EQ(later.CurrentPath(), wav);
}

}  // namespace
