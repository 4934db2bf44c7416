#pragma once
// Texture-coordinate generation for one mesh, pass row and stage: a texture
// matrix built from the wrap's mode, size, tile and origin, animated by
// rotation and translation steps in fixed 1/60 s ticks, applied to camera-
// space positions.
//
// Modes: 0 "Original" (the mesh's own coordinates), 1 "Spherical",
// 2 "Camera Nrm", 3 "Projected", 4 cube mapping (hidden in the editor),
// 5 "Sph 2".
//
// Stored image (a plain keyed chunk store), key 0, 84 bytes:
//   0   int16     mode
//   2   int16     pass
//   4   float[3]  size
//   16  float[3]  direction (radians)
//   28  float[3]  rotation step (radians per tick)
//   40  float[3]  velocity vector
//   52  float[2]  origin
//   60  float[2]  tile
//   68  float[2]  velocity
//   76  int32     rotating
//   80  int32     moving

#include <cstdint>
#include <span>
#include <vector>

#include "fx/DrawContext.h"
#include "gfx/math/Matrix.h"
#include "gfx/math/Vector.h"

namespace fx {

class TextureWrap {
public:
    static constexpr uint32_t kRecordSize = 84;
    static constexpr int32_t kRecordKey = 0;
    // A tile of 0 would divide by zero; it is kept as this instead.
    static constexpr float kSmallestTile = 0.01f;
    static constexpr float kTick = 0.016666f;
    // Wraps whose origin x is exactly this follow the water flow speed.
    static constexpr float kWaterFlowOrigin = 69.0f;

    TextureWrap();

    // Sets the texture matrix and coordinate generation of stage on the
    // device, first advancing the animation by the context's frame step.
    void Apply(uint32_t stage, const DrawContext& context);

    void SetMode(int16_t mode);
    void SetPass(int16_t pass) { m_pass = pass; }
    void SetSize(const gfx::Vec3& size);
    // A tile component of 0 is kept as kSmallestTile.
    void SetTile(float x, float y);
    void SetOrigin(float x, float y);
    // The velocity is turned through the direction (yaw = direction.y,
    // pitch = direction.x, roll = direction.z) into the velocity vector that
    // each tick moves by.
    void SetVelocity(float x, float y);
    void SetDirection(const gfx::Vec3& direction);
    // Sets the vector each tick moves by directly (the editor's drags),
    // leaving the velocity and direction as they are.
    void SetVelocityVector(const gfx::Vec3& vector);
    // Radians per tick; the step rotation is yaw-pitch-roll of (y, x, z).
    void SetRotationStep(const gfx::Vec3& step);

    int16_t Mode() const { return m_mode; }
    int16_t Pass() const { return m_pass; }
    const gfx::Vec3& Size() const { return m_size; }
    const gfx::Vec3& Direction() const { return m_direction; }
    const gfx::Vec3& RotationStep() const { return m_rotationStep; }
    const gfx::Vec3& VelocityVector() const { return m_velocityVector; }
    const gfx::Vec2& Origin() const { return m_origin; }
    const gfx::Vec2& Tile() const { return m_tile; }
    const gfx::Vec2& Velocity() const { return m_velocity; }
    bool Rotating() const { return m_rotating != 0; }
    bool Moving() const { return m_moving != 0; }
    const gfx::Matrix& BaseMatrix() const { return m_baseMatrix; }
    const gfx::Matrix& AnimMatrix() const { return m_animMatrix; }
    float TimeAccumulator() const { return m_timeAccumulator; }

    std::vector<uint8_t> Save() const;
    // False (wrap unchanged) when the image or its record is damaged.
    bool Load(std::span<const uint8_t> image);

private:
    void UpdateBase();
    void UpdateSteps();
    // Advances the animation matrix by whole ticks; returns the ticks taken.
    int32_t Advance(float seconds);

    int16_t m_mode = 3;
    int16_t m_pass = 0;
    gfx::Vec3 m_size{2.0f, 2.0f, 2.0f};
    gfx::Vec3 m_direction{};
    gfx::Vec3 m_rotationStep{};
    int32_t m_rotating = 0;
    gfx::Vec3 m_velocityVector{};
    gfx::Vec2 m_origin{0.5f, 0.5f};
    gfx::Vec2 m_tile{1.0f, 1.0f};
    gfx::Vec2 m_velocity{};
    int32_t m_moving = 0;
    gfx::Matrix m_baseMatrix;
    gfx::Matrix m_animMatrix = gfx::Matrix::Identity();
    gfx::Matrix m_rotationStepMatrix = gfx::Matrix::Identity();
    gfx::Matrix m_translationStepMatrix = gfx::Matrix::Identity();
    float m_timeAccumulator = 0.0f;
};

}  // namespace fx
