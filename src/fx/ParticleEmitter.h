#pragma once
// The emitter of a particle system: a fixed pool of 1000 particles spawned at
// a rate, flying under a gravity of their own that changes over their life,
// turning from a start to a middle and an end colour and size, drawn as
// camera-facing quads. Every parameter but the variabilities can be keyed.
// An end size of exactly 4.0 is bubble mode: random constant sizes, bigger
// bubbles rising straighter and faster.
//
// The owning object calls Update(dt) then Draw once per drawn frame, with dt
// the frame step x 0.1, and gives both the EmitterFrame of the moment.
//
// Random numbers: TriRand = (r1 - r2) / 32767 with r1, r2 drawn one after
// the other from the random source (0 to 32767), a triangular spread over
// [-1, 1]. A spawn draws, in this order: colour r, g, b, a; size; gravity;
// the point between the previous and current emitter position; box x, y, z;
// the two direction angles; speed; with wobble on, wobble rate and amplitude.
//
// Kind data (a plain keyed chunk store):
//   key 0        the 228-byte parameter block (little-endian):
//     0   float[3]  prevEmitterPosition
//     12  float[3]  emitterPosition
//     24  12 bytes  reserved (written as zero, ignored)
//     36  float[3]  boxSize
//     48  float     startSize, 52 middleSize, 56 endSize, 60 sizeVariability
//     64  float[4]  startColour RGBA, 80 middleColour, 96 colourVariability,
//                   112 endColour
//     128 float     speed, 132 speedVariability
//     136 float     lifetime, 140 lifetimeVariability (kept, not used)
//     144 float     spread (degrees)
//     148 float     emissionAccumulator
//     152 int32     emissionRate (particles per second)
//     156 float[3]  gravityStart, 168 gravityEnd
//     180 float[3]  startDirection, 192 endDirection
//     204 float     startStrength, 208 endStrength, 212 gravityVariability
//     216 float     wobbleRateVariability, 220 wobbleAmplitude
//     224 4 bytes   reserved (written as zero, ignored): the fields above fill
//                   224 bytes of the block's 228
//   keys 10..21  the tracks (saved AnimChannel each): middle colour, start
//                colour, end colour, speed, spread, emission (rate x 100),
//                lifetime, middle size, start size, end size, gravity start,
//                gravity end
// A block shorter than 228 bytes is skipped (the parameters keep their
// values); each track present replaces its track. Particles are not stored.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "anim/AnimChannel.h"
#include "anim/AnimatedParams.h"
#include "gfx/device/Device.h"
#include "gfx/math/Matrix.h"
#include "gfx/mesh/Fvf.h"
#include "platform/Colour.h"

namespace fx {

class ParticleEmitter;

struct Particle {
    gfx::Vec3 prevPosition;
    gfx::Vec3 position;
    gfx::Vec3 velocity;
    platform::ColourF colour{1.0f, 0.0f, 0.0f, 0.5f};
    // Per second, over the first and the second half of the life.
    platform::ColourF colourRate1;
    platform::ColourF colourRate2;
    float age = -1.0f;  // seconds; dead below 0
    float life = 0.0f;
    float size = 1.0f;
    float sizeRate1 = 0.0f;
    float sizeRate2 = 0.0f;
    gfx::Vec3 gravity;
    gfx::Vec3 gravityRate;
    // Horizontal sway.
    float wobbleRate = 0.0f;
    float wobbleAmplitude = 0.0f;
    const ParticleEmitter* owner = nullptr;  // Not owned.

    bool Alive() const { return age >= 0.0f; }
};

// The stored parameters (the block above), with their defaults.
struct ParticleParams {
    gfx::Vec3 prevEmitterPosition;
    gfx::Vec3 emitterPosition;
    gfx::Vec3 boxSize;
    float startSize = 0.1f;
    float middleSize = 0.1f;
    float endSize = 0.1f;
    float sizeVariability = 0.0f;
    platform::ColourF startColour{1.0f, 0.5f, 0.0f, 1.0f};
    platform::ColourF middleColour{1.0f, 0.5f, 0.0f, 1.0f};
    platform::ColourF colourVariability;
    platform::ColourF endColour{1.0f, 0.5f, 0.0f, 1.0f};
    float speed = 20.0f;
    float speedVariability = 0.0f;
    float lifetime = 0.5f;
    float lifetimeVariability = 0.0f;
    float spread = 0.01f;
    float emissionAccumulator = 0.0f;
    int32_t emissionRate = 150;
    // Derived: strength x direction.
    gfx::Vec3 gravityStart;
    gfx::Vec3 gravityEnd;
    gfx::Vec3 startDirection{0.0f, 1.0f, 0.0f};
    gfx::Vec3 endDirection{0.0f, 1.0f, 0.0f};
    float startStrength = 0.0f;
    float endStrength = 0.0f;
    float gravityVariability = 0.0f;
    float wobbleRateVariability = 0.0f;
    float wobbleAmplitude = 0.0f;
};

// What the emitter reads from its object, camera and scene at a frame.
struct EmitterFrame {
    // The owning object's world matrix and scale.
    gfx::Matrix world = gfx::Matrix::Identity();
    gfx::Vec3 scale{1.0f, 1.0f, 1.0f};
    // The current camera's rotation: quads drawn with it face the camera.
    gfx::Matrix billboard = gfx::Matrix::Identity();
    // The aquarium's scene variant: from 5 on the emitter works at the
    // object's origin and particles are drawn offset by the world
    // translation; it also sets the height above which particles die
    // (42 in variants 1 and 3, 65 from 5 on, else 55).
    int32_t sceneVariant = 6;
    // Scene time (seconds) and the key time the tracks are sampled at.
    float sceneTime = 0.0f;
    float keyTime = 0.0f;
};

class ParticleEmitter {
public:
    static constexpr int32_t kPoolSize = 1000;
    static constexpr uint32_t kParamBytes = 228;
    static constexpr int32_t kParamKey = 0;
    static constexpr int32_t kFirstTrackKey = 10;
    // A setter given this value only answers the current value.
    static constexpr float kQuery = 1234.0f;
    // The end size that switches bubble mode on, and what it sets.
    static constexpr float kBubbleEndSize = 4.0f;
    static constexpr float kBubbleStartSize = 0.2f;
    static constexpr float kBubbleSizeVariability = 0.2f;
    static constexpr uint32_t kQuadStride = 32;
    static constexpr int32_t kSineSteps = 255;

    enum class Track : int32_t {
        MiddleColour,
        StartColour,
        EndColour,
        Speed,
        Spread,
        Emission,
        Lifetime,
        MiddleSize,
        StartSize,
        EndSize,
        GravityStart,
        GravityEnd,
    };
    static constexpr int32_t kTrackCount = 12;

    enum class ColourWhich : int32_t { Start = 1, Middle = 2, End = 3 };

    // A source of random numbers from 0 to 32767.
    using RandomSource = std::function<int()>;
    // The key frame setters record at, or nothing while recording is off.
    using RecordSource = std::function<std::optional<int32_t>()>;

    ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    ParticleParams& Params() { return m_params; }
    const ParticleParams& Params() const { return m_params; }
    // Paused: emission only accumulates. Local space: the emitter position is
    // left as set instead of following the object.
    bool paused = false;
    bool localSpace = false;
    // Particles alive after the last update's steps (spawns not counted).
    int32_t LiveCount() const { return m_liveCount; }
    const Particle& ParticleAt(int32_t index) const {
        return m_particles[static_cast<size_t>(index)];
    }
    Particle& MutableParticleAt(int32_t index) { return m_particles[static_cast<size_t>(index)]; }

    // Default: platform::Rand15. Tests give scripted numbers.
    void SetRandomSource(RandomSource source) { m_random = std::move(source); }
    // Default: never records.
    void SetRecordSource(RecordSource source) { m_record = std::move(source); }
    float TriRand();

    // Setters: each takes a value and returns the current one; kQuery changes
    // nothing. A changed value of a keyed parameter is also written as a key
    // when the record source gives a frame (emission as rate x 100, the
    // gravity directions and strengths as the gravity start or end vector).
    float SetSpeed(float value);
    float SetSpread(float value);
    float SetEmission(float value);
    float SetLifetime(float value);
    float SetStartSize(float value);
    float SetMiddleSize(float value);
    float SetEndSize(float value);
    float SetStartDirection(int32_t axis, float value);
    float SetEndDirection(int32_t axis, float value);
    float SetStartStrength(float value);
    float SetEndStrength(float value);
    float SetSpeedVariability(float value);
    float SetSizeVariability(float value);
    float SetLifetimeVariability(float value);
    float SetGravityVariability(float value);
    // Red, green and blue together; alpha on its own.
    float SetColourVariability(float value);
    float SetColourVariabilityAlpha(float value);
    float SetWobbleRateVariability(float value);
    float SetWobbleAmplitude(float value);
    // One channel (0 red .. 3 alpha) of a colour.
    float SetColourChannel(ColourWhich which, int32_t channel, float value);
    // The colour picker's entry: packed ARGB, channels / 255; selector 1
    // start, 2 middle, 3 end (others change nothing).
    void SetColourFromPacked(int32_t selector, uint32_t argb);

    // Every particle dies.
    void Reset();
    // Samples the tracks (new scene times only), follows the object, steps
    // the living particles and spawns the accumulated emission.
    void Update(float dt, const EmitterFrame& frame);
    // One quad per living particle with its own material (from the device's
    // current material); the world transform is restored afterwards. The quad
    // buffer is made on first use on this device.
    void Draw(gfx::Device& device, const EmitterFrame& frame);
    // Drops the quad buffer (made again at the next draw).
    void ReleaseDeviceObjects();

    anim::AnimChannel& TrackOf(Track track) { return *m_tracks[static_cast<size_t>(track)]; }
    // "Particles": "Color Start", "Color Middle", "Color End", "Speed",
    // "Theta", "Emission", "Life", "Size Start", "Size Middle", "Size End",
    // "Gravity Start", "Gravity End".
    int32_t GetAnimatedParams(anim::AnimatedParamList& list);

    std::vector<uint8_t> SaveParams() const;
    // False (nothing changed) for a block shorter than 228 bytes.
    bool LoadParams(std::span<const uint8_t> block);
    // The kind data above.
    std::vector<uint8_t> Save() const;
    // False when the image is not a store or a part of it was damaged; what
    // could be read is kept.
    bool Load(std::span<const uint8_t> image);

    // sin(i x 0.024627453) for i = 0..254.
    static const std::array<float, kSineSteps>& SineTable();

private:
    void StepParticle(Particle& particle, float dt, float ceiling);
    void Spawn(Particle& particle, const EmitterFrame& frame);
    void SampleTracks(float keyTime);
    float SetTracked(float& field, float value, Track track);
    float SetPlain(float& field, float value);
    void RecordScalar(Track track, float value);
    void RecordVector(Track track, const gfx::Vec3& value);
    void RecordColour(Track track, const platform::ColourF& colour);
    void UpdateGravity(bool start);
    platform::ColourF& Colour(ColourWhich which);
    Track ColourTrack(ColourWhich which) const;

    ParticleParams m_params;
    int32_t m_liveCount = 0;
    std::array<Particle, kPoolSize> m_particles{};
    std::array<std::unique_ptr<anim::AnimChannel>, kTrackCount> m_tracks;
    float m_lastEvalTime = -1.0f;
    RandomSource m_random;
    RecordSource m_record;
    std::shared_ptr<gfx::VertexBuffer> m_quad;
    gfx::Device* m_quadDevice = nullptr;  // the device m_quad belongs to. Not owned.
};

// The 4-vertex quad shared by particles and lens flares: 32-byte vertices
// (position, normal, one texture coordinate), corners (+-1, +-1, 0),
// normals (0, 0, -1), drawn as a strip of 2 triangles. Null when the device
// refuses the buffer.
std::shared_ptr<gfx::VertexBuffer> CreateQuadBuffer(gfx::Device& device);
inline constexpr uint32_t kQuadFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1;

}  // namespace fx
