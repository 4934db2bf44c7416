#pragma once
// The animated colours of a pass or a light: diffuse, ambient (shown to the
// user as "Emissive"), specular and power, each with a key channel, and the
// device material they evaluate to.
//
// Stored image (a plain keyed chunk store):
//   key 0   64 bytes
//     0   int32     use (new sets 1)
//     4   float[4]  diffuse RGBA
//     20  float[4]  ambient RGBA
//     36  float[4]  specular RGBA
//     52  float     power
//     56  int32     0
//     60  int32     1 (ignored on reading)
//   key 10, 11, 12  the diffuse, ambient and specular channels (saved AnimChannel)
//   key 13          the power channel
// Colour channels hold RGBA keys (4 floats); the power channel holds 2-float
// keys whose first float is the power.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "anim/AnimChannel.h"
#include "gfx/device/DeviceTypes.h"
#include "platform/Colour.h"

namespace fx {

// The key frame a value setter records at, or nothing when recording is off.
using RecordFrame = std::optional<int32_t>;

// The frame for a setter: truncate(time × keysPerSecond) while the runtime's
// recording flag is set, else nothing.
RecordFrame RecordingFrame(float sceneTime, float keysPerSecond);

enum class ColourSelector : int32_t { Diffuse = 1, Ambient = 2, Specular = 3 };

class ColourSet {
public:
    static constexpr uint32_t kRecordSize = 64;
    static constexpr int32_t kRecordKey = 0;
    static constexpr int32_t kDiffuseKey = 10;
    static constexpr int32_t kAmbientKey = 11;
    static constexpr int32_t kSpecularKey = 12;
    static constexpr int32_t kPowerKey = 13;

    ColourSet();

    // Samples the channels at t × keysPerSecond (once per distinct t) and
    // rebuilds deviceMaterial: diffuse, ambient, specular and power from the
    // set, emissive (0, 0, 0, 1); red, green and blue of diffuse and specular
    // limited to at most 1.
    void Evaluate(float t, float keysPerSecond);

    // Editor setters; a key is also written at frame when given.
    void SetColour(ColourSelector which, const platform::ColourF& colour, RecordFrame frame = {});
    // The colour picker's form: packed ARGB, selector 1 diffuse, 2 ambient, 3
    // specular; other selectors change nothing.
    void SetPackedColour(int32_t selector, uint32_t argb, RecordFrame frame = {});
    void SetPower(float value, RecordFrame frame = {});

    std::vector<uint8_t> Save() const;
    // Absent keys keep their values; false when the image or a part was damaged.
    bool Load(std::span<const uint8_t> image);

    anim::AnimChannel& DiffuseTrack() { return m_diffuseTrack; }
    anim::AnimChannel& AmbientTrack() { return m_ambientTrack; }
    anim::AnimChannel& SpecularTrack() { return m_specularTrack; }
    anim::AnimChannel& PowerTrack() { return m_powerTrack; }

    int32_t use = 1;
    platform::ColourF diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    platform::ColourF ambient{0.0f, 0.0f, 0.0f, 1.0f};
    platform::ColourF specular{0.0f, 0.0f, 0.0f, 1.0f};
    float power = 10.0f;
    gfx::Material deviceMaterial;

private:
    anim::AnimChannel& Track(ColourSelector which);

    anim::AnimChannel m_diffuseTrack;
    anim::AnimChannel m_ambientTrack;
    anim::AnimChannel m_specularTrack;
    anim::AnimChannel m_powerTrack;
    float m_lastTime = -1.0f;
};

// Loads a saved AnimChannel held in a blob; false when it was damaged.
bool LoadChannel(anim::AnimChannel& channel, std::span<const uint8_t> blob);

}  // namespace fx
