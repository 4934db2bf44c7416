/*
 * Composes a seeded, loopable ambient piece as a format-1 standard MIDI file. ComposeMidi picks a
 * chord progression and then, bar by bar, fills four NoteEvent lists (pad, bass, melody, sparkle)
 * with scale degrees, which Degree turns into keys. NoteTrack turns each list into sorted on/off
 * edges on its own channel. TrackWriter writes the events with delta times into an MTrk chunk. The
 * file is the MThd header, then a tempo track, then the four note tracks in that order.
 */
#include "Music.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ContentRandom.h"

namespace content {
namespace {

// Ticks per quarter note. It is written into the header as the file's division, so every tick
// value here is in these units and one 4/4 bar is 1920 ticks.
constexpr int kTicksPerQuarter = 480;
constexpr int kBar = 4 * kTicksPerQuarter;

// A note placed in absolute ticks from the start of the piece; NoteTrack clips its length to the
// piece's end.
struct NoteEvent {
    int start = 0;  // ticks
    int length = 0;
    int key = 60;
    int velocity = 64;
};

// One track's events in time order, with running delta times.
class TrackWriter {
public:
    // Writes a meta event (0xFF, type, length, data) at the writer's current time. Delta(0) never
    // moves time back, so its delta is always 0.
    void Meta(int type, const std::vector<uint8_t>& data) {
        Delta(0);
        m_bytes.push_back(0xff);
        m_bytes.push_back(static_cast<uint8_t>(type));
        Length(data.size());
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    }
    // Writes the event bytes at an absolute tick. Each int is truncated to a byte, so callers pass
    // status bytes already combined, such as 0x90 | channel.
    void Event(int tick, std::initializer_list<int> bytes) {
        Delta(tick);
        for (int b : bytes) {
            m_bytes.push_back(static_cast<uint8_t>(b));
        }
    }
    // Appends the end-of-track meta at endTick and wraps the body in an MTrk chunk whose length is
    // a big-endian 32-bit byte count. The writer's bytes are not cleared, so each writer is
    // finished once.
    std::vector<uint8_t> Finish(int endTick) {
        Delta(endTick);
        m_bytes.insert(m_bytes.end(), {0xff, 0x2f, 0x00});
        std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
        const uint32_t size = static_cast<uint32_t>(m_bytes.size());
        for (int shift : {24, 16, 8, 0}) {
            chunk.push_back(static_cast<uint8_t>(size >> shift));
        }
        chunk.insert(chunk.end(), m_bytes.begin(), m_bytes.end());
        return chunk;
    }

private:
    // Turns an absolute tick into the delta from the last event. A tick earlier than the current
    // time is written with delta 0 instead of going back, so events must arrive in time order to
    // keep their ticks.
    void Delta(int tick) {
        const uint32_t delta = static_cast<uint32_t>(std::max(0, tick - m_now));
        m_now = std::max(m_now, tick);
        Length(delta);
    }
    // A variable-length quantity.
    void Length(size_t value) {
        // Splits the value into 7-bit groups, least significant first, then writes them most
        // significant first with the high bit set on all but the last byte. For example, 480 gives
        // groups 0x60 and 0x03, written as 0x83 0x60. At most five groups (35 bits) are kept.
        uint8_t groups[5];
        int count = 0;
        do {
            groups[count++] = static_cast<uint8_t>(value & 0x7f);
            value >>= 7;
        } while (value != 0 && count < 5);
        while (count > 0) {
            --count;
            m_bytes.push_back(static_cast<uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
        }
    }

    std::vector<uint8_t> m_bytes;
    int m_now = 0;
};

// Opens the channel with a program change and controllers 7 (volume), 10 (pan) and 91 (reverb
// send) at tick 0. Notes are cut at endTick, and a note that would end at or before its start is
// dropped, including any note starting at or after endTick.
std::vector<uint8_t> NoteTrack(int channel, int program, int volume, int pan, int reverb,
                               std::vector<NoteEvent> notes, int endTick) {
    TrackWriter track;
    track.Event(0, {0xc0 | channel, program});
    track.Event(0, {0xb0 | channel, 7, volume});
    track.Event(0, {0xb0 | channel, 10, pan});
    track.Event(0, {0xb0 | channel, 91, reverb});
    struct Edge {
        int tick;
        bool on;
        int key;
        int velocity;
    };
    // Each note becomes separate on and off edges, so that all of them can be put into the single
    // time order that TrackWriter needs.
    std::vector<Edge> edges;
    for (const NoteEvent& n : notes) {
        const int end = std::min(n.start + n.length, endTick);
        if (end <= n.start) {
            continue;
        }
        edges.push_back({n.start, true, n.key, n.velocity});
        edges.push_back({end, false, n.key, 0});
    }
    // Offs before ons at the same tick, so a repeated note sounds again.
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        // stable_sort keeps the list order among edges that share both tick and kind.
        return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
    });
    for (const Edge& e : edges) {
        if (e.on) {
            track.Event(e.tick, {0x90 | channel, e.key, e.velocity});
        } else {
            // A note-off uses status 0x80 with velocity 0.
            track.Event(e.tick, {0x80 | channel, e.key, 0});
        }
    }
    return track.Finish(endTick);
}

// Scale steps (semitones from the tonic) of each mode.
std::vector<int> Scale(int mode) {
    // Any mode other than 1, 2 or 3 gets the default seven-step set. Mode 3 has only five steps,
    // which changes the degree arithmetic below.
    switch (mode) {
        case 1:
            return {0, 2, 3, 5, 7, 8, 10};
        case 2:
            return {0, 2, 4, 6, 7, 9, 11};
        case 3:
            return {0, 2, 4, 7, 9};
        default:
            return {0, 2, 3, 5, 7, 9, 10};
    }
}

// The key of scale degree d (any integer) above the tonic.
int Degree(const std::vector<int>& scale, int tonic, int degree) {
    const int size = static_cast<int>(scale.size());
    // Uses floor division so that negative degrees wrap into the octave below. In a five-step
    // scale, degree -1 gives octave -1 and step 4, so the key is tonic - 12 + 9. Degree 7 in a
    // seven-step scale gives tonic + 12.
    const int octave = degree >= 0 ? degree / size : -((-degree + size - 1) / size);
    const int step = degree - octave * size;
    return tonic + octave * 12 + scale[static_cast<size_t>(step)];
}

}  // namespace

float MusicLength(const MusicStyle& style) {
    // Bars times four quarters, turned into seconds with the tempo in quarters per minute: 48 bars
    // at 66 give 192 × 60 / 66 ≈ 174.5 seconds.
    return static_cast<float>(style.bars) * 4.0f * 60.0f / style.tempo;
}

std::vector<uint8_t> ComposeMidi(const MusicStyle& style) {
    // Every random draw below comes from this one generator in a fixed order. Reordering, adding
    // or removing a draw changes every later note.
    ContentRandom random(style.seed);
    const std::vector<int> scale = Scale(style.mode);
    const int size = static_cast<int>(scale.size());
    const int endTick = style.bars * kBar;

    // An eight-bar progression of chord roots (scale degrees) repeated over
    // the piece; the last bar always returns to the first chord's root.
    const std::array<std::array<int, 8>, 3> progressions = {{
        {0, 0, 5, 5, 3, 3, 4, 4},
        {0, 6, 5, 6, 3, 4, 0, 4},
        {0, 3, 0, 5, 0, 3, 4, 4},
    }};
    // The first draw picks one of the three progressions.
    const auto& progression = progressions[static_cast<size_t>(random.Below(3))];
    // Progression values are degrees for a seven-step scale. For the five-step scale they are
    // taken mod 5, so 5 and 6 become 0 and 1.
    const auto chordRoot = [&](int bar) {
        return size == 5 ? progression[static_cast<size_t>(bar % 8)] % 5
                         : progression[static_cast<size_t>(bar % 8)];
    };

    std::vector<NoteEvent> pad;
    std::vector<NoteEvent> bass;
    std::vector<NoteEvent> melody;
    std::vector<NoteEvent> sparkle;
    // With seven steps this is degree 9, the third step of the octave above the tonic.
    int melodyDegree = size + 2;  // a comfortable start above the tonic
    for (int bar = 0; bar < style.bars; ++bar) {
        const int start = bar * kBar;
        const int root = chordRoot(bar);
        // Pad: the chord (root, third, fifth, and a ninth in every other bar),
        // held for the bar; the first bar of each eight swells a little.
        const int padVelocity = 44 + (bar % 8 == 0 ? 8 : 0);
        // Degrees root, root + 2 and root + 4 stack thirds within the scale. The root + 8 below is
        // the ninth an octave up, played 8 softer.
        for (int add : {0, 2, 4}) {
            pad.push_back({start, kBar, Degree(scale, style.tonic, root + add), padVelocity});
        }
        if (bar % 2 == 1) {
            pad.push_back({start, kBar, Degree(scale, style.tonic, root + 8), padVelocity - 8});
        }
        // Bass: the root on beat one, the fifth on beat three, now and then.
        bass.push_back({start, kBar / 2 + kBar / 4, Degree(scale, style.tonic - 24, root), 58});
        // The root above lasts three beats (1440 ticks). When this draw is non-zero, the fifth
        // (root + 4 degrees) fills the fourth beat from tick 1440 of the bar.
        if (random.Below(3) != 0) {
            bass.push_back({start + kBar / 2 + kBar / 4, kBar / 4,
                            Degree(scale, style.tonic - 24, root + 4), 46});
        }
        // Melody: rests in the first two bars and in the last one; phrases
        // of a few notes wandering by steps, ending on a chord tone.
        if (bar >= 2 && bar < style.bars - 1) {
            // A phrase starts on beat one or beat two. It stops early once tick reaches the bar's
            // end, although its notes may ring on into the next bar.
            int tick = start + (random.Below(2) == 0 ? 0 : kTicksPerQuarter);
            const int notes = 1 + random.Below(4);
            for (int n = 0; n < notes && tick < start + kBar; ++n) {
                const int step = random.Below(5) - 2;
                // The walk is clamped to [size, 2·size + 3], which is degrees 7 to 17 for a
                // seven-step scale.
                melodyDegree = std::clamp(melodyDegree + step, size, size * 2 + 3);
                if (n == notes - 1) {
                    // Land on the chord.
                    const int chordTones[3] = {root, root + 2, root + 4};
                    // Chooses the chord tone, in any of four octaves, nearest to the current
                    // degree. Ties keep the first one found because the test is strict. The result
                    // may leave the clamp range until the next step clamps it again.
                    int best = melodyDegree;
                    int bestDistance = 99;
                    for (int tone : chordTones) {
                        for (int octave = 0; octave <= 3; ++octave) {
                            const int candidate = tone + octave * size;
                            if (std::abs(candidate - melodyDegree) < bestDistance) {
                                bestDistance = std::abs(candidate - melodyDegree);
                                best = candidate;
                            }
                        }
                    }
                    melodyDegree = best;
                }
                // The spacing is one to three eighths of 240 ticks each, plus a quarter for the
                // phrase's last note. Each note sounds for twice its spacing, so consecutive notes
                // overlap.
                const int length = (random.Below(3) + 1) * kTicksPerQuarter / 2 +
                                   (n == notes - 1 ? kTicksPerQuarter : 0);
                melody.push_back({tick, length * 2, Degree(scale, style.tonic, melodyDegree),
                                  52 + random.Below(18)});
                tick += length;
            }
        }
        // Sparkles: a high chord tone now and then.
        if (bar > 0 && bar < style.bars - 1 && random.Below(3) == 0) {
            // Placed on one of the bar's eight eighth positions, two octaves above the tonic, on
            // the chord's root, third or fifth.
            const int at = start + random.Below(8) * kTicksPerQuarter / 2;
            sparkle.push_back({at, kTicksPerQuarter * 2,
                               Degree(scale, style.tonic + 24, root + 2 * random.Below(3)),
                               34 + random.Below(12)});
        }
    }

    // MThd header: length 6, format 1, five tracks, then the division in two big-endian bytes. The
    // five tracks are the tempo track plus the four note tracks below, so this count must change
    // with them.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5};
    file.push_back(static_cast<uint8_t>(kTicksPerQuarter >> 8));
    file.push_back(static_cast<uint8_t>(kTicksPerQuarter & 0xff));

    TrackWriter tempo;
    // The set-tempo meta takes microseconds per quarter in three big-endian bytes: 66 quarters per
    // minute gives lround(909090.9) = 909091.
    const uint32_t microseconds = static_cast<uint32_t>(std::lround(60000000.0 / style.tempo));
    tempo.Meta(0x51, {static_cast<uint8_t>(microseconds >> 16),
                      static_cast<uint8_t>(microseconds >> 8), static_cast<uint8_t>(microseconds)});
    // Time signature 4/4: numerator 4, denominator as a power of two (2), 24 MIDI clocks per
    // metronome click, and 8 thirty-seconds per quarter.
    tempo.Meta(0x58, {4, 2, 24, 8});
    const std::vector<uint8_t> tempoChunk = tempo.Finish(endTick);
    file.insert(file.end(), tempoChunk.begin(), tempoChunk.end());
    // Channels 0 to 3 in this order. The arguments after the program are volume, pan and reverb
    // send.
    for (const std::vector<uint8_t>& chunk :
         {NoteTrack(0, style.padProgram, 90, 64, 90, pad, endTick),
          NoteTrack(1, style.bassProgram, 88, 58, 50, bass, endTick),
          NoteTrack(2, style.melodyProgram, 100, 72, 80, melody, endTick),
          NoteTrack(3, style.sparkleProgram, 70, 40, 100, sparkle, endTick)}) {
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

}  // namespace content
