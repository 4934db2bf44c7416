/*
 * Animated material colours. Each of diffuse, ambient, specular and power has an AnimChannel. A
 * setter writes the plain value and, when given a frame, also a key. Evaluate samples the channels
 * at t × keysPerSecond to refresh the plain values and then builds deviceMaterial. Save packs the
 * plain values into a 64-byte record under key 0 and puts each channel under its own key of a
 * keyed chunk store; Load reads back whatever keys are present. m_lastTime caches the last sampled
 * time, and the setters and Load reset it to -1 so the next Evaluate samples again.
 */
#include "fx/ColourSet.h"

#include "platform/ByteIo.h"
#include "platform/Runtime.h"
#include "store/KeyedChunkStore.h"

namespace fx {
namespace {

void WriteColour(platform::ByteWriter& out, const platform::ColourF& c) {
    out.F32(c.r);
    out.F32(c.g);
    out.F32(c.b);
    // Each colour takes 16 bytes in R, G, B, A order, which matches the record's offsets.
    out.F32(c.a);
}

platform::ColourF ReadColour(platform::ByteReader& in) {
    platform::ColourF c;
    c.r = in.F32();
    c.g = in.F32();
    c.b = in.F32();
    c.a = in.F32();
    return c;
}

platform::ColourF ColourOf(const std::array<float, 4>& v) {
    return {v[0], v[1], v[2], v[3]};
}

// Only the upper bound is enforced, and only on red, green and blue: (1.5, 0.2, -0.1, 2) becomes
// (1, 0.2, -0.1, 2).
platform::ColourF LimitRgb(platform::ColourF c) {
    c.r = c.r > 1.0f ? 1.0f : c.r;
    c.g = c.g > 1.0f ? 1.0f : c.g;
    c.b = c.b > 1.0f ? 1.0f : c.b;
    return c;
}

void SaveChannel(store::KeyedChunkStore& to, int32_t key, const anim::AnimChannel& channel) {
    // Each channel is stored as its own nested chunk-store blob, which LoadChannel reverses.
    to.Set(key, channel.Save().SerializeToVector());
}

}  // namespace

// For example, 2.5 s at 6 keys per second records at frame 15, but only while the runtime's
// recording flag is on.
RecordFrame RecordingFrame(float sceneTime, float keysPerSecond) {
    if (!platform::GetRuntime().recording) {
        return std::nullopt;
    }
    return anim::KeyFrameAt(sceneTime, keysPerSecond);
}

bool LoadChannel(anim::AnimChannel& channel, std::span<const uint8_t> blob) {
    store::KeyedChunkStore store;
    if (!store.Load(blob)) {
        return false;
    }
    return channel.Load(store);
}

ColourSet::ColourSet()
    : m_diffuseTrack(anim::ValueType::Vec4),
      m_ambientTrack(anim::ValueType::Vec4),
      m_specularTrack(anim::ValueType::Vec4),
      m_powerTrack(anim::ValueType::Vec2) {}

// Any other value falls back to diffuse; power has its own channel and no selector.
anim::AnimChannel& ColourSet::Track(ColourSelector which) {
    switch (which) {
        case ColourSelector::Ambient:
            return m_ambientTrack;
        case ColourSelector::Specular:
            return m_specularTrack;
        case ColourSelector::Diffuse:
        default:
            return m_diffuseTrack;
    }
}

void ColourSet::Evaluate(float t, float keysPerSecond) {
    // Sampling is skipped when t is unchanged, but deviceMaterial is rebuilt on every call.
    if (t != m_lastTime) {
        m_lastTime = t;
        // For example, t = 2 s at 6 keys per second samples the channels at 12.
        const float k = t * keysPerSecond;
        // When Sample reports false, the plain value set by a setter or by Load stays.
        if (m_diffuseTrack.Sample(k)) {
            diffuse = ColourOf(m_diffuseTrack.Value());
        }
        if (m_ambientTrack.Sample(k)) {
            ambient = ColourOf(m_ambientTrack.Value());
        }
        // Power follows the specular colour's animation: it is taken from its
        // own channel only while the specular channel has keys. A power
        // channel without keys leaves the power as it is.
        if (m_specularTrack.Sample(k)) {
            specular = ColourOf(m_specularTrack.Value());
            if (m_powerTrack.Sample(k)) {
                // Only the first float of the 2-float power key is used.
                power = m_powerTrack.Value()[0];
            }
        }
    }
    // The limits apply only to the device copy; the plain diffuse and specular values keep any
    // values above 1.
    deviceMaterial.diffuse = LimitRgb(diffuse);
    deviceMaterial.specular = LimitRgb(specular);
    deviceMaterial.power = power;
    // Ambient goes to the device unlimited.
    deviceMaterial.ambient = ambient;
    deviceMaterial.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
}

void ColourSet::SetColour(ColourSelector which, const platform::ColourF& colour,
                          RecordFrame frame) {
    switch (which) {
        case ColourSelector::Diffuse:
            diffuse = colour;
            break;
        case ColourSelector::Ambient:
            ambient = colour;
            break;
        case ColourSelector::Specular:
            specular = colour;
            break;
    }
    if (frame) {
        const float values[4] = {colour.r, colour.g, colour.b, colour.a};
        Track(which).SetValueKey(*frame, values);
        // Resetting the cached time makes the next Evaluate sample the new key even when t has not
        // changed.
        m_lastTime = -1.0f;
    }
}

void ColourSet::SetPackedColour(int32_t selector, uint32_t argb, RecordFrame frame) {
    // The range check comes before the cast, so only the three enumerated selectors reach
    // SetColour.
    if (selector < 1 || selector > 3) {
        return;
    }
    SetColour(static_cast<ColourSelector>(selector), platform::UnpackColour(argb), frame);
}

void ColourSet::SetPower(float value, RecordFrame frame) {
    power = value;
    if (frame) {
        // The power channel holds 2-float keys; the second float is written as 0.
        const float values[2] = {value, 0.0f};
        m_powerTrack.SetValueKey(*frame, values);
        m_lastTime = -1.0f;
    }
}

std::vector<uint8_t> ColourSet::Save() const {
    std::vector<uint8_t> record;
    // 4 (use) + 3 × 16 (colours) + 4 (power) + 4 + 4 = 64 bytes.
    record.reserve(kRecordSize);
    platform::ByteWriter out(record);
    out.I32(use);
    WriteColour(out, diffuse);
    WriteColour(out, ambient);
    WriteColour(out, specular);
    out.F32(power);
    // These two trailing words are written but never read by Load.
    out.I32(0);
    out.I32(1);

    store::KeyedChunkStore image;
    image.Set(kRecordKey, record);
    SaveChannel(image, kDiffuseKey, m_diffuseTrack);
    SaveChannel(image, kAmbientKey, m_ambientTrack);
    SaveChannel(image, kSpecularKey, m_specularTrack);
    SaveChannel(image, kPowerKey, m_powerTrack);
    return image.SerializeToVector();
}

bool ColourSet::Load(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return false;
    }
    bool ok = true;
    const std::span<const uint8_t> record = store.GetSpan(kRecordKey);
    // Null data means the key is absent, and the current values stay. A record shorter than 64
    // bytes is not read and makes the result false, but the channels are still loaded.
    if (record.data() != nullptr) {
        if (record.size() < kRecordSize) {
            ok = false;
        } else {
            platform::ByteReader in(record);
            use = in.I32();
            diffuse = ReadColour(in);
            ambient = ReadColour(in);
            specular = ReadColour(in);
            power = in.F32();
        }
    }
    const std::pair<int32_t, anim::AnimChannel*> channels[] = {{kDiffuseKey, &m_diffuseTrack},
                                                               {kAmbientKey, &m_ambientTrack},
                                                               {kSpecularKey, &m_specularTrack},
                                                               {kPowerKey, &m_powerTrack}};
    for (const auto& [key, channel] : channels) {
        const std::span<const uint8_t> blob = store.GetSpan(key);
        // A damaged channel makes the result false, but the remaining channels are still tried, so
        // a load can be partial.
        if (blob.data() != nullptr && !LoadChannel(*channel, blob)) {
            ok = false;
        }
    }
    // This forces the next Evaluate to resample the loaded channels.
    m_lastTime = -1.0f;
    return ok;
}

}  // namespace fx
