#pragma once
// One swimming fish: its model, its locomotion (Swimmer), its controllers
// (FishMotion) and the animation matrices its deformation writes into the
// model's bones. The aquarium owns its fish (FishSchool) and drives them:
// FishDraw once per frame with the fish clock, or Update where nothing is
// drawn.
//
// Spaces (see docs/aquarium.md):
//   tank space    the swimmer's: x across the tank (0 .. width), y up
//                 (0 .. height), z away from the viewer (0 .. depth); a
//                 heading h points the fish along (-sin h, 0, cos h).
//   drawing space z up: the base matrix and the root transform act here;
//                 a fish at rest lies along -x (head) with its back to +z,
//                 RotZ turns its heading and RotY tilts its head.
//   model space   the .x file's; the base matrix RotZ(1.57) x RotX(-1.57)
//                 takes it into drawing space (model +y: head, -x: back).
// The world matrix is base x root x kDrawingToTank x translation x the
// aquarium's transform, kDrawingToTank taking drawing space into tank space
// (x -> -z, y -> -x, z -> y).

#include <array>
#include <cstdint>

#include "aquarium/AquariumRandom.h"
#include "aquarium/FishModel.h"
#include "aquarium/FishQueues.h"
#include "aquarium/FishTypeParams.h"
#include "gfx/device/Device.h"
#include "gfx/math/Matrix.h"

namespace aquarium {

// Tank size in tank units (set by the aquarium every frame).
struct TankSize {
    float width = 115.0f;
    float height = 35.0f;
    float depth = 35.0f;
};

// Drawing space into tank space: (x, y, z) -> (-y, z, -x). The rotation of
// the base matrix with exact quarter turns.
inline constexpr gfx::Matrix kDrawingToTank{0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

// The locomotion state.
struct Swimmer {
    explicit Swimmer(AquariumRandom& random, const float* amplitude)
        : mouth(random), pectoral(random, amplitude), swim(random) {}

    gfx::Vec3 position;  // tank units
    // In [-0.3, 0.3], redrawn on the other side at every swim refill; the
    // follower is the eyes' turn input.
    float glance = 0.0f;
    float glanceFollower = 0.0f;
    // Vertical decisions D0 (oldest) to D3; D1 is the pitch target.
    std::array<float, 4> vertical{};
    float verticalPhase = 0.0f;
    float verticalPeriod = 1.0f;  // seconds
    MouthQueue mouth;
    PectoralQueue pectoral;
    SwimQueue swim;
};

// The controllers, advanced once per motion cycle and blended between.
struct FishMotion {
    float lastTime = 0.0f;
    float cyclePhase = 0.0f;
    float cycleLength = 0.05f;
    float steering = 0.0f;  // s
    float previousSteering = 0.0f;
    float blend = 0.0f;  // B, the position within the current cycle
    // Bend filter.
    float bend = 0.0f;  // u
    float previousBend = 0.0f;
    float bendRate = 0.0f;
    float bendInput = 0.0f;
    // Elastic amplitude.
    float amplitudeChange = 0.0f;  // d
    float amplitude = 0.0f;        // A
    float previousAmplitude = 0.0f;
    float accumulator = 0.0f;  // acc
    float amplitudeInput = 0.0f;
    float gain = 0.5f;  // g
    // Turn oscillator.
    float turnRate = 0.0f;
    float heading = 0.0f;  // h
    float previousHeading = 0.0f;
    float turn = 0.0f;
    float previousTurn = 0.0f;
    float turning = 0.0f;  // accumulated turning, 0 to 5
    float headingSin = 0.0f;
    float headingCos = 1.0f;
    // Pitch.
    float pitch = 0.0f;
    float previousPitch = 0.0f;
    float pitchSin = 0.0f;
    float pitchCos = 1.0f;
    gfx::Vec3 displacement;
    gfx::Vec3 previousDisplacement;
    gfx::Vec3 velocity;
    float tailPhase = 0.0f;  // phi
    float rollLag = 0.0f;    // rho
    // The blended outputs of the cycle.
    float blendedBend = 0.0f;       // u_b
    float blendedHeading = 0.0f;    // h_b
    float blendedAmplitude = 0.0f;  // A_b
    float blendedPitch = 0.0f;      // p_b
};

// The animation matrices the deformation writes (the bones point at them).
struct FishPose {
    std::array<gfx::Matrix, 5> body;
    std::array<gfx::Matrix, 3> spines;
    gfx::Matrix eyes = gfx::Matrix::Identity();
    std::array<gfx::Matrix, 3> tail;
    std::array<gfx::Matrix, 3> pectoralRight;
    std::array<gfx::Matrix, 3> pectoralLeft;
    gfx::Matrix lowerFins = gfx::Matrix::Identity();
    std::array<gfx::Matrix, 2> trailing;  // rows P2 and P3; row P4
    std::array<gfx::Matrix, 3> flapping;
    gfx::Matrix mouthTop = gfx::Matrix::Identity();
    gfx::Matrix mouthBottom = gfx::Matrix::Identity();
    // The fish's own turn and tilt (drawing space).
    gfx::Matrix root = gfx::Matrix::Identity();

    FishPose();
};

// What placing a fish reads from its aquarium.
struct FishView {
    int32_t sceneLevel = 0;  // above 1: positions scaled by 0.1
    float panOffset = 0.0f;  // horizontal pan of the screensaver view (0: none)
    gfx::Matrix parent = gfx::Matrix::Identity();  // the aquarium object's transform
};

// The named bones and parts of a model.
struct FishBones {
    std::array<scene::SceneObject*, 5> body{};           // "b1" .. "b5"
    std::array<scene::SceneObject*, 3> finRowP2{};       // "p2", "p2_2", "p2_3"
    std::array<scene::SceneObject*, 3> finRowP3{};       // "p3_1" .. "p3_3"
    std::array<scene::SceneObject*, 3> finRowP4{};       // "p4_1" .. "p4_3"
    std::array<scene::SceneObject*, 3> tail{};           // "p1_top", "p1_mid", "p1_bot"
    std::array<scene::SceneObject*, 3> pectoralRight{};  // "pr_top", "pr_mid", "pr_bot"
    std::array<scene::SceneObject*, 3> pectoralLeft{};   // "pl_top", "pl_mid", "pl_bot"
    std::array<scene::SceneObject*, 4> lowerFins{};      // "pbl1", "pbl2", "pbr1", "pbr2"
    scene::SceneObject* mouthTop = nullptr;              // "m_top"
    scene::SceneObject* mouthBottom = nullptr;           // "m_bot"
    scene::SceneObject* bodyPart = nullptr;              // "_body"
    scene::SceneObject* pectoralRightPart = nullptr;     // "_pr"
    scene::SceneObject* pectoralLeftPart = nullptr;      // "_pl"
    scene::SceneObject* lowerRightPart = nullptr;        // "_pbr"
    scene::SceneObject* lowerLeftPart = nullptr;         // "_pbl"
    scene::SceneObject* leftEye = nullptr;               // "l_eye"
    scene::SceneObject* rightEye = nullptr;              // "r_eye"
};

class Fish {
public:
    static constexpr int kPreRunSteps = 500;
    static constexpr float kPreRunStepTime = 0.04f;
    // The frame step the queues advance by per pre-run step: the scene
    // seconds of one 0.04 step of the fish clock, which runs at 0.2 times
    // scene time.
    static constexpr float kPreRunFrameStep = 0.2f;

    // bodyType: the species' body type. params, globals, random and tank
    // belong to the aquarium and outlive the fish. Not owned.
    Fish(int32_t species, int32_t bodyType, const FishTypeParams& params,
         const FishGlobals& globals, AquariumRandom& random, const TankSize& tank);
    Fish(const Fish&) = delete;
    Fish& operator=(const Fish&) = delete;

    int32_t Species() const { return m_species; }
    int32_t BodyType() const { return m_bodyType; }
    const FishTypeParams& Params() const { return *m_params; }
    FishModel& Model() { return m_model; }
    const FishModel& Model() const { return m_model; }

    // First-frame preparation: bones and parts looked up, size, base
    // matrix, heading, swim queue, animation matrices attached, then
    // preRunSteps motion steps at 0.04, 0.08, ... so the fish starts in
    // mid-swim.
    void Prepare(int preRunSteps = kPreRunSteps);
    bool Prepared() const { return m_prepared; }

    // Advances the motion to absolute time t (the fish clock); frameStep is
    // the scene seconds of the last clock tick.
    void FishStep(float t, float frameStep);
    // Writes the animation matrices and the root transform.
    void FishDeform(float frameStep);
    // The world matrix for the fish's current state.
    gfx::Matrix World(const FishView& view) const;
    // What FishDraw does without drawing: prepare when needed, step,
    // deform, place the hierarchy.
    void Update(float t, float frameStep, const FishView& view);
    // Update, then the parts in order for a camera at cameraPosition (world
    // space). The fish shading flag 1 or 2 replaces the device's material by
    // one lit by ambient light alone: ambient grey 1.0 (flag 1) or
    // 0.6666667 (flag 2), diffuse black with the material's alpha, emissive
    // the runtime's global tint times the grey (alpha 1/255), specular
    // (0, 0, 0, 1/255); 0 keeps the device's material. The
    // material is put back and the world transform set to view.parent.
    void FishDraw(gfx::Device& device, float t, float frameStep, const FishView& view,
                  const gfx::Vec3& cameraPosition, int shadingFlag);
    // Which side of the fish faces away from a camera at cameraPosition.
    FishPart FarSide(const FishView& view, const gfx::Vec3& cameraPosition) const;

    Swimmer& GetSwimmer() { return m_swimmer; }
    const Swimmer& GetSwimmer() const { return m_swimmer; }
    FishMotion& Motion() { return m_motion; }
    const FishMotion& Motion() const { return m_motion; }
    const FishPose& Pose() const { return m_pose; }
    const FishBones& Bones() const { return m_bones; }
    const gfx::Matrix& BaseMatrix() const { return m_base; }
    float Size() const { return m_size; }

    // Sets the heading (and the previous and blended headings).
    void SetHeading(float heading);

private:
    void FindBones();
    void AttachPose();
    void SwimmerStep(const gfx::Vec3& move, float frameStep);
    SwimQueue::Fish SwimInput();

    int32_t m_species;
    int32_t m_bodyType;
    const FishTypeParams* m_params;  // Not owned; read live.
    const FishGlobals* m_globals;    // Not owned.
    AquariumRandom* m_random;        // Not owned.
    const TankSize* m_tank;          // Not owned.
    FishModel m_model;
    FishBones m_bones;
    FishMotion m_motion;
    Swimmer m_swimmer;
    FishPose m_pose;
    gfx::Matrix m_base = gfx::Matrix::Identity();
    float m_size = 0.0f;
    bool m_prepared = false;
};

}  // namespace aquarium
