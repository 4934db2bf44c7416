/*
 * Builds and applies an animated texture transform for one stage. Changes to mode, size, tile or
 * origin rebuild the base matrix, and changes to velocity, direction or rotation step rebuild the
 * per-tick step matrices. Apply advances the accumulated animation matrix by whole ticks of the
 * frame step and combines it with the base. Depending on the mode, it then adds a pan offset or
 * the world-view transform and sets the inverse as the stage's texture transform. Save and Load
 * write and read one fixed record, and Load rebuilds the derived matrices afterwards.
 */
#include "fx/TextureWrap.h"

#include <cmath>

#include "platform/ByteIo.h"
#include "store/KeyedChunkStore.h"

namespace fx {
namespace {

using gfx::Matrix;
using gfx::StageState;

// One tick of animation per 1/60 s, counted as the system always counted it.
constexpr double kTicksPerSecond = 60.0024;
// More than a second of animation in one frame is not caught up.
constexpr float kMaxAccumulated = 1.0f;

// Guards every division by tile in UpdateBase: 0 becomes kSmallestTile, so a mode-1 tile of 0
// scales by 100 instead of infinity.
float TileValue(float v) {
    return v == 0.0f ? TextureWrap::kSmallestTile : v;
}

}  // namespace

// Builds the base from the default fields; the step matrices stay identity until a step setter
// runs.
TextureWrap::TextureWrap() {
    UpdateBase();
}

void TextureWrap::UpdateBase() {
    // Mode 2 scales by the tile and translates by the raw origin. The other modes translate by the
    // origin times the size; for example, the default mode 3 with size 2 and tile 1 scales by 2
    // and translates by 0.5 × 2 = 1 in x and y.
    if (m_mode == 2) {
        m_baseMatrix = Matrix::Scaling(m_tile.x, m_tile.y, 1.0f) *
                       Matrix::Translation(m_origin.x, m_origin.y, 0.0f);
        return;
    }
    gfx::Vec3 scale;
    if (m_mode == 1) {
        scale = {1.0f / m_tile.x, 1.0f / m_tile.y, 1.0f};
    } else if (m_mode == 5) {
        scale = {m_tile.x, m_tile.y, 1.0f};
    } else {
        scale = {m_size.x / m_tile.x, m_size.y / m_tile.y, 1.0f};
    }
    m_baseMatrix = Matrix::Scaling(scale) *
                   Matrix::Translation(m_origin.x * m_size.x, m_origin.y * m_size.y, 0.0f);
}

void TextureWrap::UpdateSteps() {
    // Both step matrices are rebuilt together, so they always match the current fields.
    m_rotationStepMatrix =
        Matrix::RotationYawPitchRoll(m_rotationStep.y, m_rotationStep.x, m_rotationStep.z);
    m_translationStepMatrix = Matrix::Translation(m_velocityVector);
}

void TextureWrap::SetMode(int16_t mode) {
    m_mode = mode;
    UpdateBase();
}

void TextureWrap::SetSize(const gfx::Vec3& size) {
    m_size = size;
    UpdateBase();
}

void TextureWrap::SetTile(float x, float y) {
    m_tile = {TileValue(x), TileValue(y)};
    UpdateBase();
}

void TextureWrap::SetOrigin(float x, float y) {
    m_origin = {x, y};
    UpdateBase();
}

void TextureWrap::SetVelocity(float x, float y) {
    m_velocity = {x, y};
    // Only the x and y components decide moving; the vector derived from them may still have a z
    // component.
    m_moving = (x != 0.0f || y != 0.0f) ? 1 : 0;
    const Matrix turn = Matrix::RotationYawPitchRoll(m_direction.y, m_direction.x, m_direction.z);
    // TransformNormal applies only the rotation. With no direction, a velocity of (1, 0) gives the
    // vector (1, 0, 0).
    m_velocityVector = gfx::TransformNormal(gfx::Vec3{x, y, 0.0f}, turn);
    UpdateSteps();
}

void TextureWrap::SetVelocityVector(const gfx::Vec3& vector) {
    m_velocityVector = vector;
    m_moving = (vector.x != 0.0f || vector.y != 0.0f || vector.z != 0.0f) ? 1 : 0;
    UpdateSteps();
}

void TextureWrap::SetDirection(const gfx::Vec3& direction) {
    m_direction = direction;
    // Re-runs SetVelocity so the vector follows the new direction; this replaces any vector set
    // through SetVelocityVector.
    SetVelocity(m_velocity.x, m_velocity.y);
}

void TextureWrap::SetRotationStep(const gfx::Vec3& step) {
    m_rotationStep = step;
    m_rotating = (step.x != 0.0f || step.y != 0.0f || step.z != 0.0f) ? 1 : 0;
    UpdateSteps();
}

int32_t TextureWrap::Advance(float seconds) {
    // Negative, infinite or NaN totals reset to 0, and at most kMaxAccumulated seconds are kept,
    // so a long stall advances about 60 ticks at most.
    m_timeAccumulator += seconds;
    if (!std::isfinite(m_timeAccumulator) || m_timeAccumulator < 0.0f) {
        m_timeAccumulator = 0.0f;
    }
    if (m_timeAccumulator > kMaxAccumulated) {
        m_timeAccumulator = kMaxAccumulated;
    }
    // Nothing moves until more than one tick has built up, and the time stays accumulated for the
    // next call.
    if (!(m_timeAccumulator > kTick)) {
        return 0;
    }
    // For example, 0.05 s gives int(0.05 × 60.0024) = 3 ticks.
    const int32_t ticks =
        static_cast<int32_t>(static_cast<double>(m_timeAccumulator) * kTicksPerSecond);
    for (int32_t i = 0; i < ticks; ++i) {
        // Within each tick, rotation is applied before translation.
        if (m_rotating) {
            m_animMatrix = m_animMatrix * m_rotationStepMatrix;
        }
        if (m_moving) {
            m_animMatrix = m_animMatrix * m_translationStepMatrix;
        }
    }
    // Removes whole ticks until at most one remains: 0.05 takes three subtractions and leaves
    // about 0.000002.
    while (m_timeAccumulator > kTick) {
        m_timeAccumulator =
            static_cast<float>(static_cast<double>(m_timeAccumulator) - static_cast<double>(kTick));
    }
    return ticks;
}

void TextureWrap::Apply(uint32_t stage, const DrawContext& context) {
    if (context.device == nullptr) {
        return;
    }
    gfx::Device& device = *context.device;
    const gfx::TransformState texture = gfx::TextureTransformState(stage);
    // Mode 0 restores the mesh's own coordinates and returns before Advance, so its animation does
    // not progress.
    if (m_mode == 0) {
        device.SetTransform(texture, Matrix::Identity());
        device.SetTextureStageState(stage, StageState::TextureTransformFlags,
                                    gfx::TextureTransform::kDisable);
        device.SetTextureStageState(stage, StageState::TexCoordIndex, 0u);
        return;
    }
    if (m_mode == 4) {
        device.SetTextureStageState(stage, StageState::TexCoordIndex,
                                    gfx::TexCoordGen::kCameraSpaceReflectionVector);
        device.SetTextureStageState(stage, StageState::TextureTransformFlags,
                                    gfx::TextureTransform::kCount3);
    }

    float step = context.frameStep;
    // Exact equality selects water-flow wraps. For example, a frame step of 0.02 at flow speed 2
    // advances 0.02 × 2 × 0.7 = 0.028 s.
    if (m_origin.x == kWaterFlowOrigin) {
        step = context.frameStep * context.waterFlowSpeed * 0.7f;
    }
    Advance(step);

    Matrix t = m_baseMatrix * m_animMatrix;
    // Modes 1, 2 and 5 add an x pan proportional to the world matrix's m[3][2] entry. The
    // remaining modes other than 4 append the full world-view transform.
    if (m_mode == 1 || m_mode == 2 || m_mode == 5) {
        Matrix world;
        device.GetTransform(gfx::TransformState::World, &world);
        t = t * Matrix::Translation(context.panOffset * world.m[3][2], 0.0f, 0.0f);
    } else if (m_mode != 4) {
        Matrix world;
        Matrix view;
        device.GetTransform(gfx::TransformState::World, &world);
        device.GetTransform(gfx::TransformState::View, &view);
        t = t * (world * view);
    }
    // A singular matrix (a size of 0) has no inverse: the coordinates pass unchanged.
    const Matrix inverse = gfx::Inverse(t).value_or(Matrix::Identity());
    // The inverse maps the camera-space positions generated below back into texture space.
    device.SetTransform(texture, inverse);
    device.SetTextureStageState(stage, StageState::TextureTransformFlags,
                                gfx::TextureTransform::kCount2);
    device.SetTextureStageState(stage, StageState::TexCoordIndex,
                                gfx::TexCoordGen::kCameraSpacePosition);
}

// Fields go out in the order Load reads them. Mode and pass are stored as 16 bits, so -1 is
// written as 0xFFFF and loads back as -1.
std::vector<uint8_t> TextureWrap::Save() const {
    std::vector<uint8_t> record;
    record.reserve(kRecordSize);
    platform::ByteWriter out(record);
    out.U16(static_cast<uint16_t>(m_mode));
    out.U16(static_cast<uint16_t>(m_pass));
    for (const gfx::Vec3* v : {&m_size, &m_direction, &m_rotationStep, &m_velocityVector}) {
        out.F32(v->x);
        out.F32(v->y);
        out.F32(v->z);
    }
    for (const gfx::Vec2* v : {&m_origin, &m_tile, &m_velocity}) {
        out.F32(v->x);
        out.F32(v->y);
    }
    out.I32(m_rotating);
    out.I32(m_moving);
    store::KeyedChunkStore image;
    image.Set(kRecordKey, record);
    return image.SerializeToVector();
}

// A store that fails to parse, or a short record, returns false before any field changes. A store
// without the record returns true and leaves the wrap as it is.
bool TextureWrap::Load(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return false;
    }
    const std::span<const uint8_t> record = store.GetSpan(kRecordKey);
    if (record.data() == nullptr) {
        return true;
    }
    if (record.size() < kRecordSize) {
        return false;
    }
    platform::ByteReader in(record);
    m_mode = static_cast<int16_t>(in.U16());
    m_pass = static_cast<int16_t>(in.U16());
    for (gfx::Vec3* v : {&m_size, &m_direction, &m_rotationStep, &m_velocityVector}) {
        v->x = in.F32();
        v->y = in.F32();
        v->z = in.F32();
    }
    for (gfx::Vec2* v : {&m_origin, &m_tile, &m_velocity}) {
        v->x = in.F32();
        v->y = in.F32();
    }
    m_rotating = in.I32();
    m_moving = in.I32();
    // Stored tiles are guarded again before UpdateBase divides by them. The accumulated animation
    // matrix and time are kept across the load.
    m_tile = {TileValue(m_tile.x), TileValue(m_tile.y)};
    UpdateBase();
    UpdateSteps();
    return true;
}

}  // namespace fx
