/*
 * Simulates and draws a pool of particles whose look comes from one parameter block, m_params.
 * Update samples the animation tracks into m_params once per scene time, steps every live
 * particle, adds emission to a fractional accumulator and spawns particles into free slots; a
 * negative age marks a slot as free. Draw renders each live particle as a billboard quad from a
 * vertex buffer it makes per device. The setters change m_params and, when the record callback
 * yields a frame, key the new value into the matching track; Save and Load keep the block and the
 * tracks in a keyed chunk store.
 */
#include "fx/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "fx/ColourSet.h"
#include "platform/ByteIo.h"
#include "platform/Random.h"
#include "store/KeyedChunkStore.h"

namespace fx {
namespace {

using gfx::Matrix;
using gfx::Vec3;
using platform::ColourF;

// Gravity values are multiplied by this when a particle spawns, and again when StepParticle
// applies gravity to the velocity. StepParticle flips its sign on y.
constexpr float kGravityScale = 9.8f;
// Each axis of a new particle's gravity, after scaling, is held within plus or minus this.
constexpr float kGravityLimit = 49.0f;
// The lifetime is clamped into this range at spawn, so a zero or negative lifetime still yields
// 0.01.
constexpr float kMinLife = 0.01f;
constexpr float kMaxLife = 10.0f;
// Upper bound of a new particle's size; the lower bound is 0.
constexpr float kMaxSize = 4.0f;
// Upper bound of a new particle's speed; the lower bound is 0.
constexpr float kMaxSpeed = 250.0f;
constexpr float kDegrees = 0.01745328f;
constexpr float kFullTurn = 6.283f;
// The accumulator gains rate x dt x 1.2 per update, so a rate of 50 at dt 0.1 adds 6 particles.
constexpr float kEmissionBoost = 1.2f;
// Added to the random part of a particle's wobble rate.
constexpr float kWobbleBase = 3.0f;
// Entry i of the sine table holds the sine of i times this step.
constexpr float kSineStep = 0.024627453f;
// Track values of the emission are rate x 100.
constexpr float kEmissionTrackScale = 100.0f;
// Undoes kEmissionTrackScale: a track value of 2500 gives a rate of 25.
constexpr double kEmissionFromTrack = 0.01;

// The type decides how many floats a channel holds. Vec2 tracks carry scalars, with the second
// value written as zero.
struct TrackInfo {
    const char* name;  // in the animated parameter list
    anim::ValueType type;
};

// By Track value (the stored order).
constexpr TrackInfo kTrackInfo[ParticleEmitter::kTrackCount] = {
    {"Color Middle", anim::ValueType::Vec4},  {"Color Start", anim::ValueType::Vec4},
    {"Color End", anim::ValueType::Vec4},     {"Speed", anim::ValueType::Vec2},
    {"Theta", anim::ValueType::Vec2},         {"Emission", anim::ValueType::Vec2},
    {"Life", anim::ValueType::Vec2},          {"Size Middle", anim::ValueType::Vec2},
    {"Size Start", anim::ValueType::Vec2},    {"Size End", anim::ValueType::Vec2},
    {"Gravity Start", anim::ValueType::Vec3}, {"Gravity End", anim::ValueType::Vec3},
};

// The order of the animated parameter list.
constexpr ParticleEmitter::Track kListOrder[ParticleEmitter::kTrackCount] = {
    ParticleEmitter::Track::StartColour,  ParticleEmitter::Track::MiddleColour,
    ParticleEmitter::Track::EndColour,    ParticleEmitter::Track::Speed,
    ParticleEmitter::Track::Spread,       ParticleEmitter::Track::Emission,
    ParticleEmitter::Track::Lifetime,     ParticleEmitter::Track::StartSize,
    ParticleEmitter::Track::MiddleSize,   ParticleEmitter::Track::EndSize,
    ParticleEmitter::Track::GravityStart, ParticleEmitter::Track::GravityEnd,
};

// Parameter block offsets.
namespace Offset {
// Vectors take 12 bytes and colours 16, so the start colour fills bytes 64 to 79. Bytes 24 to 35
// hold no field and stay zero in a saved block.
constexpr size_t kPrevEmitterPosition = 0;
constexpr size_t kEmitterPosition = 12;
constexpr size_t kBoxSize = 36;
constexpr size_t kStartSize = 48;
constexpr size_t kMiddleSize = 52;
constexpr size_t kEndSize = 56;
constexpr size_t kSizeVariability = 60;
constexpr size_t kStartColour = 64;
constexpr size_t kMiddleColour = 80;
constexpr size_t kColourVariability = 96;
constexpr size_t kEndColour = 112;
constexpr size_t kSpeed = 128;
constexpr size_t kSpeedVariability = 132;
constexpr size_t kLifetime = 136;
constexpr size_t kLifetimeVariability = 140;
constexpr size_t kSpread = 144;
// The fractional emission is stored as well, so a loaded emitter resumes with the same partial
// particle.
constexpr size_t kEmissionAccumulator = 148;
constexpr size_t kEmissionRate = 152;
constexpr size_t kGravityStart = 156;
constexpr size_t kGravityEnd = 168;
constexpr size_t kStartDirection = 180;
constexpr size_t kEndDirection = 192;
constexpr size_t kStartStrength = 204;
constexpr size_t kEndStrength = 208;
constexpr size_t kGravityVariability = 212;
constexpr size_t kWobbleRateVariability = 216;
constexpr size_t kWobbleAmplitude = 220;
}  // namespace Offset

// Writes x, y and z as consecutive floats; GetVec3 reads them back in the same order.
void PutVec3(uint8_t* at, const Vec3& v) {
    platform::PutF32(at, v.x);
    platform::PutF32(at + 4, v.y);
    platform::PutF32(at + 8, v.z);
}

Vec3 GetVec3(const uint8_t* at) {
    return {platform::GetF32(at), platform::GetF32(at + 4), platform::GetF32(at + 8)};
}

void PutColour(uint8_t* at, const ColourF& c) {
    platform::PutF32(at, c.r);
    platform::PutF32(at + 4, c.g);
    platform::PutF32(at + 8, c.b);
    platform::PutF32(at + 12, c.a);
}

ColourF GetColour(const uint8_t* at) {
    return {platform::GetF32(at), platform::GetF32(at + 4), platform::GetF32(at + 8),
            platform::GetF32(at + 12)};
}

float Clamp(float value, float low, float high) {
    // A value that is not a number takes the low end.
    if (!(value >= low)) {
        return low;
    }
    return value > high ? high : value;
}

// Channels 0 to 3 are r, g, b and a. Any other index also selects alpha.
float& Channel(ColourF& c, int32_t channel) {
    switch (channel) {
        case 0:
            return c.r;
        case 1:
            return c.g;
        case 2:
            return c.b;
        default:
            return c.a;
    }
}

// Any axis other than 0 or 1 selects z.
float& Axis(Vec3& v, int32_t axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Steps all four channels linearly by rate x dt.
ColourF AddScaled(const ColourF& c, const ColourF& rate, float dt) {
    return {c.r + dt * rate.r, c.g + dt * rate.g, c.b + dt * rate.b, c.a + dt * rate.a};
}

// The height above which particles die.
float CeilingOf(int32_t variant) {
    // Variants 1 and 3 give 42 and variants 5 and up give 65. Every other value, including 0, 2, 4
    // and negatives, gives 55.
    if (variant == 1 || variant == 3) {
        return 42.0f;
    }
    return variant >= 5 ? 65.0f : 55.0f;
}

// The sine table index of a wobble phase: truncate(x) mod 255 as a table
// index (phases that are not finite read entry 0).
int32_t SineIndex(float phase) {
    if (!std::isfinite(phase)) {
        return 0;
    }
    // std::fmod keeps the sign of the phase. A phase of -10.5 therefore truncates to -10 and is
    // moved up to entry kSineSteps - 10.
    const double wrapped = std::fmod(static_cast<double>(phase), ParticleEmitter::kSineSteps);
    int32_t index = static_cast<int32_t>(wrapped);
    if (index < 0) {
        index += ParticleEmitter::kSineSteps;
    }
    return index;
}

}  // namespace

// Built once, on the first call, as a function-local static. The constructor calls it, so drawing
// never pays for the build.
const std::array<float, ParticleEmitter::kSineSteps>& ParticleEmitter::SineTable() {
    static const std::array<float, kSineSteps> table = [] {
        std::array<float, kSineSteps> values{};
        for (int32_t i = 0; i < kSineSteps; ++i) {
            values[static_cast<size_t>(i)] = std::sin(static_cast<float>(i) * kSineStep);
        }
        return values;
    }();
    return table;
}

// Makes the unit quad every particle is drawn with: corners at plus or minus 1 in x and y, normals
// along -z and texture coordinates from 0 to 1. It returns null when the buffer cannot be made or
// locked, and Draw then draws nothing.
std::shared_ptr<gfx::VertexBuffer> CreateQuadBuffer(gfx::Device& device) {
    struct QuadVertex {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    static_assert(sizeof(QuadVertex) == ParticleEmitter::kQuadStride);
    // Top-left, top-right, bottom-left, bottom-right is the order a two-triangle strip needs to
    // cover the square.
    static constexpr QuadVertex kCorners[4] = {
        {-1, 1, 0, 0, 0, -1, 0, 0},
        {1, 1, 0, 0, 0, -1, 1, 0},
        {-1, -1, 0, 0, 0, -1, 0, 1},
        {1, -1, 0, 0, 0, -1, 1, 1},
    };
    std::shared_ptr<gfx::VertexBuffer> buffer;
    if (gfx::Failed(device.CreateVertexBuffer(sizeof(kCorners), gfx::Usage::kWriteOnly, kQuadFvf,
                                              gfx::Pool::Managed, &buffer)) ||
        buffer == nullptr) {
        return nullptr;
    }
    uint8_t* data = nullptr;
    // A buffer that cannot be locked is not returned.
    if (gfx::Failed(buffer->Lock(0, 0, &data)) || data == nullptr) {
        return nullptr;
    }
    std::memcpy(data, kCorners, sizeof(kCorners));
    buffer->Unlock();
    return buffer;
}

// Makes one channel per track, in Track order, each with the value type of its kTrackInfo entry.
// Index i of m_tracks therefore matches track i of the stored image.
ParticleEmitter::ParticleEmitter() : m_random(platform::Rand15) {
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        m_tracks[i] = std::make_unique<anim::AnimChannel>(kTrackInfo[i].type);
    }
    SineTable();
}

// Divides the difference of two draws by kRandMax15. With draws in 0..kRandMax15 the result lies
// in -1..1, and values near 0 come up most often because many pairs give small differences.
float ParticleEmitter::TriRand() {
    const int first = m_random();
    const int second = m_random();
    return static_cast<float>(first - second) / static_cast<float>(platform::kRandMax15);
}

// Setters -------------------------------------------------------------------

void ParticleEmitter::RecordScalar(Track track, float value) {
    // No key is set when no record callback is installed or it yields no frame. The parameter has
    // already changed either way.
    if (!m_record) {
        return;
    }
    if (const std::optional<int32_t> frame = m_record()) {
        // Scalar tracks hold two floats, and the second is written as 0.
        const float values[2] = {value, 0.0f};
        TrackOf(track).SetValueKey(*frame, values);
    }
}

void ParticleEmitter::RecordVector(Track track, const Vec3& value) {
    if (!m_record) {
        return;
    }
    if (const std::optional<int32_t> frame = m_record()) {
        const float values[3] = {value.x, value.y, value.z};
        TrackOf(track).SetValueKey(*frame, values);
    }
}

void ParticleEmitter::RecordColour(Track track, const ColourF& colour) {
    if (!m_record) {
        return;
    }
    if (const std::optional<int32_t> frame = m_record()) {
        const float values[4] = {colour.r, colour.g, colour.b, colour.a};
        TrackOf(track).SetValueKey(*frame, values);
    }
}

// kQuery reads the field without touching it. A key is recorded only when the value differs, so
// setting the same value twice adds at most one key.
float ParticleEmitter::SetTracked(float& field, float value, Track track) {
    if (value == kQuery) {
        return field;
    }
    if (value != field) {
        field = value;
        RecordScalar(track, value);
    }
    return field;
}

float ParticleEmitter::SetPlain(float& field, float value) {
    if (value != kQuery) {
        field = value;
    }
    return field;
}

float ParticleEmitter::SetSpeed(float value) {
    return SetTracked(m_params.speed, value, Track::Speed);
}

float ParticleEmitter::SetSpread(float value) {
    return SetTracked(m_params.spread, value, Track::Spread);
}

// The rate is truncated toward zero and held within plus or minus int32 max / 100, so the rate x
// 100 track value stays in int32 range: 12.7 sets 12 and keys 1200. Non-finite values are ignored,
// and the current rate is returned in every case.
float ParticleEmitter::SetEmission(float value) {
    if (value != kQuery && std::isfinite(value)) {
        const float limit = static_cast<float>(std::numeric_limits<int32_t>::max() / 100);
        const int32_t rate = static_cast<int32_t>(Clamp(value, -limit, limit));
        if (rate != m_params.emissionRate) {
            m_params.emissionRate = rate;
            RecordScalar(Track::Emission, static_cast<float>(rate) * kEmissionTrackScale);
        }
    }
    return static_cast<float>(m_params.emissionRate);
}

float ParticleEmitter::SetLifetime(float value) {
    return SetTracked(m_params.lifetime, value, Track::Lifetime);
}

float ParticleEmitter::SetStartSize(float value) {
    return SetTracked(m_params.startSize, value, Track::StartSize);
}

float ParticleEmitter::SetMiddleSize(float value) {
    return SetTracked(m_params.middleSize, value, Track::MiddleSize);
}

float ParticleEmitter::SetEndSize(float value) {
    return SetTracked(m_params.endSize, value, Track::EndSize);
}

void ParticleEmitter::UpdateGravity(bool start) {
    if (start) {
        m_params.gravityStart = m_params.startDirection * m_params.startStrength;
        RecordVector(Track::GravityStart, m_params.gravityStart);
    } else {
        m_params.gravityEnd = m_params.endDirection * m_params.endStrength;
        RecordVector(Track::GravityEnd, m_params.gravityEnd);
    }
}

// An axis other than 0 or 1 writes z.
float ParticleEmitter::SetStartDirection(int32_t axis, float value) {
    float& field = Axis(m_params.startDirection, axis);
    if (value != kQuery && value != field) {
        field = value;
        UpdateGravity(true);
    }
    return field;
}

float ParticleEmitter::SetEndDirection(int32_t axis, float value) {
    float& field = Axis(m_params.endDirection, axis);
    if (value != kQuery && value != field) {
        field = value;
        UpdateGravity(false);
    }
    return field;
}

float ParticleEmitter::SetStartStrength(float value) {
    if (value != kQuery && value != m_params.startStrength) {
        m_params.startStrength = value;
        UpdateGravity(true);
    }
    return m_params.startStrength;
}

float ParticleEmitter::SetEndStrength(float value) {
    if (value != kQuery && value != m_params.endStrength) {
        m_params.endStrength = value;
        UpdateGravity(false);
    }
    return m_params.endStrength;
}

float ParticleEmitter::SetSpeedVariability(float value) {
    return SetPlain(m_params.speedVariability, value);
}

float ParticleEmitter::SetSizeVariability(float value) {
    return SetPlain(m_params.sizeVariability, value);
}

float ParticleEmitter::SetLifetimeVariability(float value) {
    return SetPlain(m_params.lifetimeVariability, value);
}

float ParticleEmitter::SetGravityVariability(float value) {
    return SetPlain(m_params.gravityVariability, value);
}

// One value sets red, green and blue together, and red is returned as the shared value. Alpha has
// its own setter.
float ParticleEmitter::SetColourVariability(float value) {
    if (value != kQuery) {
        m_params.colourVariability.r = value;
        m_params.colourVariability.g = value;
        m_params.colourVariability.b = value;
    }
    return m_params.colourVariability.r;
}

float ParticleEmitter::SetColourVariabilityAlpha(float value) {
    return SetPlain(m_params.colourVariability.a, value);
}

float ParticleEmitter::SetWobbleRateVariability(float value) {
    return SetPlain(m_params.wobbleRateVariability, value);
}

float ParticleEmitter::SetWobbleAmplitude(float value) {
    return SetPlain(m_params.wobbleAmplitude, value);
}

ColourF& ParticleEmitter::Colour(ColourWhich which) {
    switch (which) {
        case ColourWhich::Start:
            return m_params.startColour;
        case ColourWhich::Middle:
            return m_params.middleColour;
        default:
            return m_params.endColour;
    }
}

ParticleEmitter::Track ParticleEmitter::ColourTrack(ColourWhich which) const {
    switch (which) {
        case ColourWhich::Start:
            return Track::StartColour;
        case ColourWhich::Middle:
            return Track::MiddleColour;
        default:
            return Track::EndColour;
    }
}

// A change to one channel keys all four channels of that colour.
float ParticleEmitter::SetColourChannel(ColourWhich which, int32_t channel, float value) {
    ColourF& colour = Colour(which);
    float& field = Channel(colour, channel);
    if (value != kQuery && value != field) {
        field = value;
        RecordColour(ColourTrack(which), colour);
    }
    return field;
}

// selector is cast straight to ColourWhich. Values outside 1..3 are ignored.
void ParticleEmitter::SetColourFromPacked(int32_t selector, uint32_t argb) {
    if (selector < 1 || selector > 3) {
        return;
    }
    const ColourWhich which = static_cast<ColourWhich>(selector);
    constexpr float kByte = 1.0f / 255.0f;
    // The colour is packed as alpha, red, green, blue from the high byte down. 0x80FF0000 gives
    // red 1, green 0, blue 0 and alpha 128/255.
    const ColourF colour{static_cast<float>((argb >> 16) & 0xff) * kByte,
                         static_cast<float>((argb >> 8) & 0xff) * kByte,
                         static_cast<float>(argb & 0xff) * kByte,
                         static_cast<float>(argb >> 24) * kByte};
    // The colour is keyed only when at least one channel changed.
    if (colour != Colour(which)) {
        Colour(which) = colour;
        RecordColour(ColourTrack(which), colour);
    }
}

// Simulation ----------------------------------------------------------------

void ParticleEmitter::Reset() {
    // Marks every slot free. Parameters, accumulator and tracks are left as they are.
    for (Particle& particle : m_particles) {
        particle.age = -1.0f;
    }
}

// Copies each track's value at keyTime into the parameter block. A channel without a track, or
// whose sample fails, leaves its parameter as it was.
void ParticleEmitter::SampleTracks(float keyTime) {
    for (int32_t i = 0; i < kTrackCount; ++i) {
        const Track track = static_cast<Track>(i);
        anim::AnimChannel& channel = TrackOf(track);
        if (channel.Track() == nullptr || !channel.Sample(keyTime)) {
            continue;
        }
        const std::array<float, 4>& v = channel.Value();
        const ColourF colour{v[0], v[1], v[2], v[3]};
        const Vec3 vector{v[0], v[1], v[2]};
        switch (track) {
            case Track::MiddleColour:
                m_params.middleColour = colour;
                break;
            case Track::StartColour:
                m_params.startColour = colour;
                break;
            case Track::EndColour:
                m_params.endColour = colour;
                break;
            case Track::Speed:
                m_params.speed = v[0];
                break;
            case Track::Spread:
                m_params.spread = v[0];
                break;
            case Track::Emission: {
                // The track holds rate x 100. A non-finite result becomes 0; other results are
                // clamped to the int32 range before truncation.
                const double rate = static_cast<double>(v[0]) * kEmissionFromTrack;
                constexpr double kLimit = std::numeric_limits<int32_t>::max();
                m_params.emissionRate =
                    std::isfinite(rate) ? static_cast<int32_t>(std::clamp(rate, -kLimit, kLimit))
                                        : 0;
                break;
            }
            case Track::Lifetime:
                m_params.lifetime = v[0];
                break;
            case Track::MiddleSize:
                m_params.middleSize = v[0];
                break;
            case Track::StartSize:
                m_params.startSize = v[0];
                break;
            case Track::EndSize:
                m_params.endSize = v[0];
                break;
            case Track::GravityStart:
                m_params.gravityStart = vector;
                break;
            case Track::GravityEnd:
                m_params.gravityEnd = vector;
                break;
        }
    }
}

void ParticleEmitter::StepParticle(Particle& p, float dt, float ceiling) {
    const float age = p.age + dt;
    // The test runs before the move, so a particle that rises above the ceiling is freed on the
    // following update.
    if (age >= p.life || p.position.y > ceiling) {
        p.age = -1.0f;
        return;
    }
    p.age = age;
    // prevPosition keeps the last position. The move uses the velocity from before this step's
    // gravity is applied.
    p.prevPosition = p.position;
    p.position += p.velocity * dt;
    p.velocity.x += dt * p.gravity.x * kGravityScale;
    // A positive gravity y lowers the velocity, so it pulls particles down.
    p.velocity.y += dt * p.gravity.y * -kGravityScale;
    p.velocity.z += dt * p.gravity.z * kGravityScale;
    // In the first half of life, colour and size move toward the middle values; in the second
    // half, toward the end values. With a life of 2 the switch happens at age 1.
    if (p.age < p.life * 0.5f) {
        p.colour = AddScaled(p.colour, p.colourRate1, dt);
        p.size += dt * p.sizeRate1;
    } else {
        p.colour = AddScaled(p.colour, p.colourRate2, dt);
        p.size += dt * p.sizeRate2;
    }
    // Gravity itself drifts toward the end gravity at the rate Spawn set.
    p.gravity += p.gravityRate * dt;
}

// Starts a particle in a free slot from the current parameters and the emitter's frame. Every
// random term comes from TriRand.
void ParticleEmitter::Spawn(Particle& p, const EmitterFrame& frame) {
    ParticleParams& e = m_params;
    p.age = 0.0f;
    p.life = Clamp(e.lifetime, kMinLife, kMaxLife);
    // half is the time the particle takes to reach the middle values.
    const float half = p.life * 0.5f;

    // Each channel starts at the start colour plus a random share of its variability, held in
    // 0..1.
    for (int32_t c = 0; c < 4; ++c) {
        const float start = Channel(e.startColour, c);
        const float variability = Channel(e.colourVariability, c);
        Channel(p.colour, c) = Clamp(start + TriRand() * variability, 0.0f, 1.0f);
    }
    // The rates are per second, so the colour reaches the middle colour at half life and the end
    // colour at the end. Start alpha 1, middle alpha 0.5 and a life of 2 give a first rate of
    // -0.5.
    for (int32_t c = 0; c < 4; ++c) {
        Channel(p.colourRate1, c) = (Channel(e.middleColour, c) - Channel(p.colour, c)) / half;
        Channel(p.colourRate2, c) = (Channel(e.endColour, c) - Channel(e.middleColour, c)) / half;
    }

    // An end size equal to kBubbleEndSize selects bubble behaviour. That writes the bubble start
    // size and size variability into m_params itself, so they persist and are saved.
    const bool bubble = e.endSize == kBubbleEndSize;
    if (bubble) {
        e.startSize = kBubbleStartSize;
        e.sizeVariability = kBubbleSizeVariability;
    }
    p.size = Clamp(e.startSize + TriRand() * e.sizeVariability, 0.0f, kMaxSize);
    // Bubbles keep their spawn size for their whole life.
    if (bubble) {
        p.sizeRate1 = 0.0f;
        p.sizeRate2 = 0.0f;
    } else {
        p.sizeRate1 = (e.middleSize - p.size) / half;
        p.sizeRate2 = (e.endSize - e.middleSize) / half;
    }

    // The same random offset g is added to all three axes.
    const float g = TriRand() * e.gravityVariability * kGravityScale;
    p.gravity = {Clamp(g + e.gravityStart.x * kGravityScale, -kGravityLimit, kGravityLimit),
                 Clamp(g + e.gravityStart.y * kGravityScale, -kGravityLimit, kGravityLimit),
                 Clamp(g + e.gravityStart.z * kGravityScale, -kGravityLimit, kGravityLimit)};
    // The rate is chosen so gravity arrives at gravityEnd x 9.8 when age reaches life.
    p.gravityRate = (e.gravityEnd * kGravityScale - p.gravity) / p.life;

    // A zero previous position counts as unset. That covers the first spawn, and also an emitter
    // sitting at the origin; the previous position then becomes the current one.
    if (e.prevEmitterPosition == Vec3{}) {
        e.prevEmitterPosition = e.emitterPosition;
    }
    // u places the particle along the emitter's motion since the previous unpaused update, so
    // particles spread over the path it covered. Each axis is then offset at random, scaled by
    // boxSize.
    const float u = TriRand();
    p.position = e.prevEmitterPosition + (e.emitterPosition - e.prevEmitterPosition) * u;
    p.position.x += e.boxSize.x * (1.0f - 2.0f * TriRand());
    p.position.y += e.boxSize.y * (1.0f - 2.0f * TriRand());
    p.position.z += e.boxSize.z * (1.0f - 2.0f * TriRand());
    p.prevPosition = e.emitterPosition;

    // a tilts the direction away from local y by an amount scaled by the spread, and b turns it
    // around y. With a spread of 0, a is 0 and the direction points straight along local y.
    const float a = TriRand() * e.spread * kDegrees;
    const float b = TriRand() * kFullTurn;
    float spreadScale = 1.0f;
    float length = 1.0f;
    // For bubbles, s is the relative size in -1..1. The largest (s = 1) gets spreadScale 0 and
    // length 1.89, so it goes straight along y and faster. The smallest (s = -1) gets spreadScale
    // 8 and length 0.49.
    if (bubble) {
        const float s = (p.size - e.startSize) / e.sizeVariability;
        spreadScale = 2.0f * (1.0f - s) * (1.0f - s);
        length = (s + 1.7f) * 0.7f;
    }
    const float ea = spreadScale * a;
    const float eb = spreadScale * b;
    // The direction is scaled per axis by the object's scale, then turned into world space by
    // TransformNormal.
    const Vec3 direction{std::sin(ea) * std::cos(eb) * frame.scale.x, std::cos(ea) * frame.scale.y,
                         std::sin(ea) * std::sin(eb) * frame.scale.z};
    p.velocity = gfx::TransformNormal(direction * length, frame.world);
    // The speed is clamped to 0..250 after variability is added, so it never makes the velocity
    // point backwards.
    const float speed = Clamp(TriRand() * e.speedVariability + e.speed, 0.0f, kMaxSpeed);
    p.velocity *= speed;

    p.owner = this;
    // A particle wobbles only when the wobble rate variability is positive.
    if (e.wobbleRateVariability > 0.0f) {
        p.wobbleRate = TriRand() * e.wobbleRateVariability + kWobbleBase;
        p.wobbleAmplitude = TriRand() * e.wobbleAmplitude;
    } else {
        // A reused slot does not keep the sway of its previous particle.
        p.wobbleRate = 0.0f;
        p.wobbleAmplitude = 0.0f;
    }
}

// Runs one step of the whole emitter: sample the tracks, move the emitter, step the particles,
// then spawn.
void ParticleEmitter::Update(float dt, const EmitterFrame& frame) {
    // Tracks are sampled once per scene time, so repeated updates at the same time keep setter
    // changes made in between. Load sets m_lastEvalTime to -1 to force a sample.
    if (frame.sceneTime != m_lastEvalTime) {
        m_lastEvalTime = frame.sceneTime;
        SampleTracks(frame.keyTime);
    }
    // With localSpace set, the emitter position stays as stored. Variants 5 and up put the emitter
    // at the origin, and Draw adds the world translation instead.
    if (!localSpace) {
        m_params.emitterPosition = frame.sceneVariant < 5 ? frame.world.TranslationPart() : Vec3{};
    }

    const float ceiling = CeilingOf(frame.sceneVariant);
    // Counts particles still alive after stepping. Particles spawned below are not counted until
    // the next update.
    m_liveCount = 0;
    for (Particle& particle : m_particles) {
        if (particle.age < 0.0f) {
            continue;
        }
        StepParticle(particle, dt, ceiling);
        if (particle.age >= 0.0f) {
            ++m_liveCount;
        }
    }

    // Rate x dt x 1.2 builds up across updates. A sum that becomes infinite or NaN restarts at 0.
    float& accumulator = m_params.emissionAccumulator;
    accumulator += static_cast<float>(m_params.emissionRate) * dt * kEmissionBoost;
    if (!std::isfinite(accumulator)) {
        accumulator = 0.0f;
    }
    // Pausing stops only the spawning: the accumulator keeps growing and prevEmitterPosition is
    // not updated.
    if (paused) {
        return;
    }
    // Whole particles are taken and the fraction kept, so 3.7 spawns 3 and leaves 0.7. A negative
    // accumulator spawns none.
    const float whole = std::trunc(accumulator);
    accumulator -= whole;
    // More than the pool can take in one update is dropped.
    int32_t count = whole > 0.0f ? static_cast<int32_t>(std::min<float>(whole, kPoolSize)) : 0;
    // Free slots are filled from the front. If fewer slots are free than count, the rest are lost,
    // because the whole part was already subtracted.
    for (size_t i = 0; i < m_particles.size() && count > 0; ++i) {
        if (m_particles[i].age < 0.0f) {
            Spawn(m_particles[i], frame);
            --count;
        }
    }
    // Remembers the position for the next update's spawn interpolation.
    m_params.prevEmitterPosition = m_params.emitterPosition;
}

// Drawing -------------------------------------------------------------------

void ParticleEmitter::ReleaseDeviceObjects() {
    // The next Draw creates the quad again.
    m_quad.reset();
    m_quadDevice = nullptr;
}

// Draws every live particle with one shared quad. The device's world transform is saved and
// restored; the material is left as the last particle's.
void ParticleEmitter::Draw(gfx::Device& device, const EmitterFrame& frame) {
    // A quad made on another device is made again on this one. If that fails, m_quadDevice is
    // cleared so the next Draw tries again.
    if (m_quad == nullptr || m_quadDevice != &device) {
        m_quad = CreateQuadBuffer(device);
        m_quadDevice = m_quad != nullptr ? &device : nullptr;
        if (m_quad == nullptr) {
            return;
        }
    }
    Matrix saved = Matrix::Identity();
    device.GetTransform(gfx::TransformState::World, &saved);
    gfx::Material current;
    device.GetMaterial(&current);
    const ColourF d = current.diffuse;
    // Variants 5 and up simulate at the origin (see Update), so the world translation is added
    // back when drawing.
    const Vec3 offset = frame.sceneVariant >= 5 ? saved.TranslationPart() : Vec3{};
    const std::array<float, kSineSteps>& sine = SineTable();

    device.SetStreamSource(0, m_quad, kQuadStride);
    device.SetVertexShader(kQuadFvf);
    gfx::Material material;
    for (const Particle& p : m_particles) {
        if (p.age < 0.0f) {
            continue;
        }
        const ColourF& c = p.colour;
        // The diffuse colour is black and carries only alpha. The particle's colour goes through
        // ambient and emissive, tinted by the current diffuse: current (1, 0.5, 1, 1) and particle
        // (0.8, 0.8, 0.8, 0.5) give ambient (0.8, 0.4, 0.8, 0.5).
        material.diffuse = {0.0f, 0.0f, 0.0f, d.a * c.a};
        material.ambient = {d.r * c.r, d.g * c.g, d.b * c.b, c.a};
        material.emissive = material.ambient;
        device.SetMaterial(material);

        // Scale, then billboard rotation, then row 3 set to the position, so the quad faces the
        // camera at size p.size.
        Matrix world = Matrix::Scaling(p.size, p.size, p.size) * frame.billboard;
        world.SetRow3(3, p.position + offset);
        // Row 3 holds the translation, so the sway multiplied in front acts along the quad's own x
        // and is scaled and turned with it. Rate 3 at age 0.5 gives phase 1.5 x kSineSteps, which
        // reads entry kSineSteps / 2, truncated.
        if (p.wobbleRate > 0.0f) {
            const float phase = p.wobbleRate * p.age * static_cast<float>(kSineSteps);
            const float sway = sine[static_cast<size_t>(SineIndex(phase))] * p.wobbleAmplitude;
            world = Matrix::Translation(sway, 0.0f, 0.0f) * world;
        }
        device.SetTransform(gfx::TransformState::World, world);
        device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
    }
    device.SetTransform(gfx::TransformState::World, saved);
}

// Stored form ---------------------------------------------------------------

int32_t ParticleEmitter::GetAnimatedParams(anim::AnimatedParamList& list) {
    // Fills the list in editor order, with start colour before middle, naming each channel from
    // kTrackInfo by its stored index. Returns the list's count.
    list.Clear();
    list.SetTitle("Particles");
    for (const Track track : kListOrder) {
        list.Add(kTrackInfo[static_cast<size_t>(track)].name, &TrackOf(track));
    }
    return list.Count();
}

std::vector<uint8_t> ParticleEmitter::SaveParams() const {
    const ParticleParams& e = m_params;
    // The block is zero-filled, so any byte no field covers is saved as 0.
    std::vector<uint8_t> block(kParamBytes, 0);
    uint8_t* at = block.data();
    PutVec3(at + Offset::kPrevEmitterPosition, e.prevEmitterPosition);
    PutVec3(at + Offset::kEmitterPosition, e.emitterPosition);
    PutVec3(at + Offset::kBoxSize, e.boxSize);
    platform::PutF32(at + Offset::kStartSize, e.startSize);
    platform::PutF32(at + Offset::kMiddleSize, e.middleSize);
    platform::PutF32(at + Offset::kEndSize, e.endSize);
    platform::PutF32(at + Offset::kSizeVariability, e.sizeVariability);
    PutColour(at + Offset::kStartColour, e.startColour);
    PutColour(at + Offset::kMiddleColour, e.middleColour);
    PutColour(at + Offset::kColourVariability, e.colourVariability);
    PutColour(at + Offset::kEndColour, e.endColour);
    platform::PutF32(at + Offset::kSpeed, e.speed);
    platform::PutF32(at + Offset::kSpeedVariability, e.speedVariability);
    platform::PutF32(at + Offset::kLifetime, e.lifetime);
    platform::PutF32(at + Offset::kLifetimeVariability, e.lifetimeVariability);
    platform::PutF32(at + Offset::kSpread, e.spread);
    platform::PutF32(at + Offset::kEmissionAccumulator, e.emissionAccumulator);
    platform::PutI32(at + Offset::kEmissionRate, e.emissionRate);
    PutVec3(at + Offset::kGravityStart, e.gravityStart);
    PutVec3(at + Offset::kGravityEnd, e.gravityEnd);
    PutVec3(at + Offset::kStartDirection, e.startDirection);
    PutVec3(at + Offset::kEndDirection, e.endDirection);
    platform::PutF32(at + Offset::kStartStrength, e.startStrength);
    platform::PutF32(at + Offset::kEndStrength, e.endStrength);
    platform::PutF32(at + Offset::kGravityVariability, e.gravityVariability);
    platform::PutF32(at + Offset::kWobbleRateVariability, e.wobbleRateVariability);
    platform::PutF32(at + Offset::kWobbleAmplitude, e.wobbleAmplitude);
    return block;
}

bool ParticleEmitter::LoadParams(std::span<const uint8_t> block) {
    // A short block changes nothing. Values are taken as stored; Spawn clamps them when it uses
    // them.
    if (block.size() < kParamBytes) {
        return false;
    }
    const uint8_t* at = block.data();
    ParticleParams& e = m_params;
    e.prevEmitterPosition = GetVec3(at + Offset::kPrevEmitterPosition);
    e.emitterPosition = GetVec3(at + Offset::kEmitterPosition);
    e.boxSize = GetVec3(at + Offset::kBoxSize);
    e.startSize = platform::GetF32(at + Offset::kStartSize);
    e.middleSize = platform::GetF32(at + Offset::kMiddleSize);
    e.endSize = platform::GetF32(at + Offset::kEndSize);
    e.sizeVariability = platform::GetF32(at + Offset::kSizeVariability);
    e.startColour = GetColour(at + Offset::kStartColour);
    e.middleColour = GetColour(at + Offset::kMiddleColour);
    e.colourVariability = GetColour(at + Offset::kColourVariability);
    e.endColour = GetColour(at + Offset::kEndColour);
    e.speed = platform::GetF32(at + Offset::kSpeed);
    e.speedVariability = platform::GetF32(at + Offset::kSpeedVariability);
    e.lifetime = platform::GetF32(at + Offset::kLifetime);
    e.lifetimeVariability = platform::GetF32(at + Offset::kLifetimeVariability);
    e.spread = platform::GetF32(at + Offset::kSpread);
    e.emissionAccumulator = platform::GetF32(at + Offset::kEmissionAccumulator);
    e.emissionRate = platform::GetI32(at + Offset::kEmissionRate);
    e.gravityStart = GetVec3(at + Offset::kGravityStart);
    e.gravityEnd = GetVec3(at + Offset::kGravityEnd);
    e.startDirection = GetVec3(at + Offset::kStartDirection);
    e.endDirection = GetVec3(at + Offset::kEndDirection);
    e.startStrength = platform::GetF32(at + Offset::kStartStrength);
    e.endStrength = platform::GetF32(at + Offset::kEndStrength);
    e.gravityVariability = platform::GetF32(at + Offset::kGravityVariability);
    e.wobbleRateVariability = platform::GetF32(at + Offset::kWobbleRateVariability);
    e.wobbleAmplitude = platform::GetF32(at + Offset::kWobbleAmplitude);
    return true;
}

std::vector<uint8_t> ParticleEmitter::Save() const {
    store::KeyedChunkStore image;
    // The block goes under kParamKey and track i under kFirstTrackKey + i, in Track order.
    image.Set(kParamKey, SaveParams());
    for (int32_t i = 0; i < kTrackCount; ++i) {
        image.Set(kFirstTrackKey + i, m_tracks[static_cast<size_t>(i)]->Save().SerializeToVector());
    }
    return image.SerializeToVector();
}

bool ParticleEmitter::Load(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return false;
    }
    bool whole = true;
    // An absent block keeps the current parameters. Only a block that is present but short marks
    // the image as damaged.
    const std::span<const uint8_t> block = store.GetSpan(kParamKey);
    if (block.data() != nullptr && !LoadParams(block)) {
        whole = false;
    }
    for (int32_t i = 0; i < kTrackCount; ++i) {
        const std::span<const uint8_t> track = store.GetSpan(kFirstTrackKey + i);
        if (track.data() != nullptr && !LoadChannel(*m_tracks[static_cast<size_t>(i)], track)) {
            whole = false;
        }
    }
    // Forces the next Update to sample the tracks, so tracked values override the loaded block.
    m_lastEvalTime = -1.0f;
    return whole;
}

}  // namespace fx
