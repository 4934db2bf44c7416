/*
 * Runs one fish from first use to drawing. Prepare builds the model, finds its named bones, draws
 * a size and heading, attaches the pose matrices to the bones and pre-runs the motion. Each frame,
 * Update calls FishStep, which advances the swim queue and, once per motion cycle, the bend,
 * amplitude, turn and pitch controllers. FishStep blends these across the cycle and moves the
 * swimmer through SwimmerStep. FishDeform then writes the pose from the blended values, and World
 * places the hierarchy. Bones hold pointers into m_pose, so writing the pose animates the model.
 */
#include "aquarium/Fish.h"

#include <algorithm>
#include <cmath>

#include "platform/Colour.h"
#include "platform/Runtime.h"

namespace aquarium {
namespace {

using gfx::Matrix;
using gfx::Vec3;
using P = FishTypeParams;

constexpr float kTwoPi = 6.2831855f;

float Clamp(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

}  // namespace

// Every pose matrix starts as identity, so before the first FishDeform the attached bones keep
// their rest pose.
FishPose::FishPose() {
    body.fill(Matrix::Identity());
    spines.fill(Matrix::Identity());
    tail.fill(Matrix::Identity());
    pectoralRight.fill(Matrix::Identity());
    pectoralLeft.fill(Matrix::Identity());
    trailing.fill(Matrix::Identity());
    flapping.fill(Matrix::Identity());
}

// The swimmer gets the address of m_motion.blendedAmplitude, so the pectoral queue reads the live
// blended amplitude. m_motion is declared before m_swimmer, so it is built first.
Fish::Fish(int32_t species, int32_t bodyType, const FishTypeParams& params,
           const FishGlobals& globals, AquariumRandom& random, const TankSize& tank)
    : m_species(species),
      m_bodyType(bodyType),
      m_params(&params),
      m_globals(&globals),
      m_random(&random),
      m_tank(&tank),
      m_swimmer(random, &m_motion.blendedAmplitude) {}

// Setting the previous and blended headings too makes the next blend start from this heading
// instead of swinging in from the old one.
void Fish::SetHeading(float heading) {
    m_motion.heading = heading;
    m_motion.previousHeading = heading;
    m_motion.blendedHeading = heading;
    m_motion.headingSin = std::sin(heading);
    m_motion.headingCos = std::cos(heading);
}

void Fish::FindBones() {
    static constexpr const char* kBody[] = {"b1", "b2", "b3", "b4", "b5"};
    static constexpr const char* kP2[] = {"p2", "p2_2", "p2_3"};
    static constexpr const char* kP3[] = {"p3_1", "p3_2", "p3_3"};
    static constexpr const char* kP4[] = {"p4_1", "p4_2", "p4_3"};
    static constexpr const char* kTail[] = {"p1_top", "p1_mid", "p1_bot"};
    static constexpr const char* kRight[] = {"pr_top", "pr_mid", "pr_bot"};
    static constexpr const char* kLeft[] = {"pl_top", "pl_mid", "pl_bot"};
    static constexpr const char* kLower[] = {"pbl1", "pbl2", "pbr1", "pbr2"};
    FishBones& b = m_bones;
    for (size_t i = 0; i < 5; ++i) {
        b.body[i] = m_model.Find(kBody[i]);
    }
    for (size_t i = 0; i < 3; ++i) {
        b.finRowP2[i] = m_model.Find(kP2[i]);
        b.finRowP3[i] = m_model.Find(kP3[i]);
        b.finRowP4[i] = m_model.Find(kP4[i]);
        b.tail[i] = m_model.Find(kTail[i]);
        b.pectoralRight[i] = m_model.Find(kRight[i]);
        b.pectoralLeft[i] = m_model.Find(kLeft[i]);
    }
    for (size_t i = 0; i < 4; ++i) {
        b.lowerFins[i] = m_model.Find(kLower[i]);
    }
    b.mouthTop = m_model.Find("m_top");
    b.mouthBottom = m_model.Find("m_bot");
    b.bodyPart = m_model.Find("_body");
    b.pectoralRightPart = m_model.Find("_pr");
    b.pectoralLeftPart = m_model.Find("_pl");
    b.lowerRightPart = m_model.Find("_pbr");
    b.lowerLeftPart = m_model.Find("_pbl");
    b.leftEye = m_model.Find("l_eye");
    b.rightEye = m_model.Find("r_eye");
}

void Fish::AttachPose() {
    const P& w = *m_params;
    const FishBones& b = m_bones;
    FishModel& m = m_model;
    for (size_t i = 0; i < 5; ++i) {
        m.Attach(b.body[i], &m_pose.body[i]);
    }
    // Fin rows P2 and P3 share the first trailing matrix; P4 has its own.
    const std::array<const std::array<scene::SceneObject*, 3>*, 3> rows = {&b.finRowP2, &b.finRowP3,
                                                                           &b.finRowP4};
    const std::array<int32_t, 3> flags = {w.I(P::kFinRowP2), w.I(P::kFinRowP3), w.I(P::kFinRowP4)};
    // Row flag 1 puts each bone of the row on its flapping matrix, 0 on a trailing matrix, and 2
    // (row P4 only) on the spines. Any other value leaves the row unattached. For example, flags
    // (0, 1, 2) put P2 on trailing[0], P3 on flapping[0..2] and P4 on spines[0..2].
    for (size_t row = 0; row < 3; ++row) {
        for (size_t i = 0; i < 3; ++i) {
            scene::SceneObject* bone = (*rows[row])[i];
            if (flags[row] == 1) {
                m.Attach(bone, &m_pose.flapping[i]);
            } else if (flags[row] == 0) {
                m.Attach(bone, &m_pose.trailing[row == 2 ? 1 : 0]);
            } else if (row == 2 && flags[row] == 2) {
                m.Attach(bone, &m_pose.spines[i]);
            }
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        m.Attach(b.tail[i], &m_pose.tail[i]);
        m.Attach(b.pectoralRight[i], &m_pose.pectoralRight[i]);
        m.Attach(b.pectoralLeft[i], &m_pose.pectoralLeft[i]);
    }
    // The lower fins move only for species whose P2 row trails. Both lower parts' children share
    // one matrix, so left and right fold alike.
    if (w.I(P::kFinRowP2) == 0) {
        m.AttachChildren(b.lowerRightPart, &m_pose.lowerFins);
        m.AttachChildren(b.lowerLeftPart, &m_pose.lowerFins);
    }
    // Both eyes share one matrix, so they always turn together.
    m.AttachChildren(b.leftEye, &m_pose.eyes);
    m.AttachChildren(b.rightEye, &m_pose.eyes);
    m.Attach(b.mouthTop, &m_pose.mouthTop);
    m.Attach(b.mouthBottom, &m_pose.mouthBottom);
}

void Fish::Prepare(int preRunSteps) {
    const P& w = *m_params;
    m_model.Build();
    FindBones();

    // m_size scales the base plus the drawn variation by 0.03: base 30 plus variation 5 gives
    // 1.05.
    const float variation = m_random->R(0.0f, w.F(P::kSizeVariation), 255);
    m_size = (w.F(P::kSizeBase) + variation) * 0.03f;
    m_base = Matrix::RotationZ(1.57f) * Matrix::RotationX(-1.57f) *
             Matrix::Scaling(m_size, m_size, m_size);
    SetHeading(m_random->R(0.0f, kTwoPi, 200));

    // The swim queue is set up before the pre-run, because FishStep reads its speed and steering.
    m_swimmer.swim.SetUp(w.F(P::kSwimEffort), w.F(P::kMinSpeed), w.F(P::kMaxSpeed));
    AttachPose();
    // The pre-run below calls FishStep only, without FishDeform, so the pose is first written by
    // the first Update.
    m_prepared = true;

    // With 500 steps, t runs 0.04, 0.08, ... up to 20 while the queues advance 0.2 each, 100 in
    // all, and lastTime ends at 20.
    for (int step = 1; step <= preRunSteps; ++step) {
        FishStep(static_cast<float>(step) * kPreRunStepTime, kPreRunFrameStep);
    }
}

// glance is passed by address so the swim queue can redraw it in place; position is a copy of the
// current one.
SwimQueue::Fish Fish::SwimInput() {
    SwimQueue::Fish input;
    input.glance = &m_swimmer.glance;
    input.position = m_swimmer.position;
    input.swimEffort = m_params->F(P::kSwimEffort);
    return input;
}

void Fish::FishStep(float t, float frameStep) {
    const P& w = *m_params;
    FishMotion& m = m_motion;

    // A negative speed becomes 0.01 rather than 0, so the cycle still advances slowly.
    float b = m_swimmer.swim.SpeedValue();
    if (b < 0.0f) {
        b = 0.01f;
    }
    // l is the elapsed fish time times the swim effort. The negated test also catches NaN and a
    // clock that stood still or went back, all of which become 0.01.
    float l = (t - m.lastTime) * w.F(P::kSwimEffort);
    if (!(l > 0.0f)) {
        l = 0.01f;
    }
    m.lastTime = t;

    // Example: effort 2, elapsed 0.04 and speed 0.5 give l = 0.08 and add 0.04 to the phase, most
    // of a 0.05 cycle.
    m.cyclePhase += l * b;
    m.previousSteering = m.steering;
    // previousSteering is taken before Play, so it holds the previous call's steering.
    m_swimmer.swim.Play(frameStep, SwimInput());
    m.steering = m_swimmer.swim.Steering();
    const float s = m.steering;

    // The controllers advance at most once per call, even when several cycles have passed. The
    // trunc removes whole cycles: phase 0.13 with length 0.05 leaves 0.03.
    if (m.cyclePhase >= m.cycleLength) {
        m.cyclePhase -= m.cycleLength * std::trunc(m.cyclePhase / m.cycleLength);

        // Bend filter.
        m.bendRate = (s - m.bendInput) * 15.0f * 0.3f + m.bendRate * 0.7f;
        // bendRate, set just above, low-passes 4.5 times the change in steering with weight 0.7.
        // bend then moves a fifth of the way toward it each cycle, and previousBend keeps the old
        // value for blending.
        m.previousBend = m.bend;
        m.bend = m.bend * 0.8f + m.bendRate * 0.2f;
        m.bendInput = s;

        // Elastic amplitude.
        const float x = b * s;
        // The amplitude input is speed times steering, and its change between cycles drives the
        // accumulator: input going from 0.1 to 0.4 gives d = 0.3.
        m.amplitudeChange = std::fabs(m.amplitudeInput - x);
        m.amplitudeInput = x;
        m.previousAmplitude = m.amplitude;
        const float d = m.amplitudeChange;
        // The accumulator gains d (d p3 + p4) and the sum is scaled by the species speed each
        // cycle, so a speed below 1 makes it decay while steering holds steady.
        m.accumulator = (d * (d * m_globals->p3 + m_globals->p4) + m.accumulator) * w.F(P::kSpeed);
        // Amplitude is 0.65 times the accumulator plus the previous amplitude, then capped from
        // above by the species limit.
        m.amplitude = (m.accumulator + m.previousAmplitude) * 0.65f;
        if (m.amplitude > w.F(P::kAmplitudeLimit)) {
            m.amplitude = w.F(P::kAmplitudeLimit);
        }

        // Turn oscillator.
        const float i1 = 2.0f * s;
        const float i2 = m.amplitude * 0.065f;
        m.previousHeading = m.heading;
        // turnRate mixes steering times amplitude (factor 2 x 0.065 x 0.95 x 1.2, about 0.148)
        // with a tenth of its old value. turn adds it to the last turn and is scaled by the
        // species rotat value.
        m.turnRate = i2 * 0.95f * i1 * 1.2f + m.turnRate * 0.1f;
        m.turn = (m.turn + m.turnRate) * w.F(P::kRotat);
        // turning is never negative and is capped at 5 before use, so the factor 1 - 0.2 turning
        // stays in [0, 1]; a long one-way turn can at most empty the accumulator.
        m.turning = std::min(m.turning, 5.0f);
        m.accumulator *= 1.0f - 0.2f * m.turning;
        m.heading -= m.turn;
        // turning grows while turn keeps its sign (zero counts as either) and resets on a sign
        // change. It is raised after the accumulator used it, so the change takes effect next
        // cycle.
        if ((m.turn >= 0.0f && m.previousTurn >= 0.0f) ||
            (m.turn <= 0.0f && m.previousTurn <= 0.0f)) {
            m.turning += std::fabs(m.turn);
        } else {
            m.turning = 0.0f;
        }
        m.previousTurn = m.turn;
        // Wrapping shifts previousHeading by the same amount, so the blend between the two does
        // not sweep through a full turn.
        if (m.heading > 6.28f) {
            m.heading -= 6.28f;
            m.previousHeading -= 6.28f;
        } else if (m.heading < -6.28f) {
            m.heading += 6.28f;
            m.previousHeading += 6.28f;
        }
        m.headingSin = std::sin(m.heading);
        m.headingCos = std::cos(m.heading);

        // Pitch towards the vertical decision D1.
        m.previousPitch = m.pitch;
        const float target = m_swimmer.vertical[1];
        // The step is amplitude / 7 times frameStep, with amplitude held to [0, 7]: amplitude 3.5
        // and frameStep 0.2 give 0.1.
        const float pitchStep = Clamp(m.amplitude, 0.0f, 7.0f) * 0.14285715f * frameStep;
        // A dead band of plus or minus 0.02 around the target keeps pitch from flipping back and
        // forth; the result is then held to plus or minus 0.8.
        if (m.pitch < target - 0.02f) {
            m.pitch += pitchStep;
        }
        if (m.pitch > target + 0.02f) {
            m.pitch -= pitchStep;
        }
        m.pitch = Clamp(m.pitch, -0.8f, 0.8f);
        m.pitchSin = std::sin(m.pitch);
        m.pitchCos = std::cos(m.pitch);

        m.previousDisplacement = m.displacement;
        // displacement is the unit swimming direction for the heading and pitch: heading 0 and
        // pitch 0 give (0, 0, 1), straight away from the viewer.
        m.displacement = {-m.headingSin * m.pitchCos, m.pitchSin, m.headingCos * m.pitchCos};
    }

    // After the wrap, B lies in [0, 1), and each blended value moves from the previous to the
    // current controller output as B rises.
    const float B = m.cyclePhase / m.cycleLength;
    m.blend = B;
    m.blendedBend = B * m.bend + (1.0f - B) * m.previousBend;
    m.blendedHeading = B * m.heading + (1.0f - B) * m.previousHeading;
    m.blendedAmplitude = B * m.amplitude + (1.0f - B) * m.previousAmplitude;

    const Vec3 along = m.previousDisplacement * (1.0f - B) + m.displacement * B;
    // Velocity averages its old value with the blended direction scaled by the fraction of a cycle
    // that l covers.
    m.velocity = (along * (l / m.cycleLength) + m.velocity) * 0.5f;

    // The move is scaled by gain and blended amplitude, so zero amplitude means no movement this
    // step.
    SwimmerStep(m.velocity * (m.gain * m.blendedAmplitude), frameStep);

    // FishDeform reads blendedPitch for the root tilt.
    m.blendedPitch = (1.0f - B) * m.previousPitch + B * m.pitch;
}

void Fish::SwimmerStep(const Vec3& move, float frameStep) {
    Swimmer& sw = m_swimmer;
    FishMotion& m = m_motion;
    const TankSize& tank = *m_tank;

    sw.mouth.Play(frameStep);
    sw.pectoral.Play(frameStep);

    // The follower steps toward glance at 7 per second and can overshoot by one step, so it
    // settles within 7 x frameStep of the target.
    if (sw.glance > sw.glanceFollower) {
        sw.glanceFollower += 7.0f * frameStep;
    }
    if (sw.glance < sw.glanceFollower) {
        sw.glanceFollower -= 7.0f * frameStep;
    }

    // A period that is not positive freezes the phase. Once the phase passes 1, a new vertical
    // decision and a new period are drawn.
    if (sw.verticalPeriod > 0.0f) {
        sw.verticalPhase += frameStep / sw.verticalPeriod;
    }
    if (sw.verticalPhase > 1.0f) {
        sw.verticalPhase = 0.0f;
        const float y = sw.position.y;
        float D = m_random->R(-0.7f, 0.7f, 255);
        // Three of the ten residues make the decision level swimming.
        if (m_random->Next() % 10 < 3) {
            D = 0.0f;
        }
        if (m_bodyType != 5) {
            // For five of the ten residues, a fish above 30 has an upward decision turned down,
            // and one below 10 has a downward one turned up.
            if (m_random->Next() % 10 < 5) {
                if (y > 30.0f && D > 0.0f) {
                    D = -D;
                }
                if (y < 10.0f && D < 0.0f) {
                    D = -D;
                }
            }
        } else {
            // Bottom dwellers stay in the lower third.
            const int third = static_cast<int>(tank.height) / 3;
            if (y > static_cast<float>(third) && D > 0.0f) {
                D = -D;
            }
        }
        sw.verticalPeriod = m_random->R(1.0f, 2.5f, 200);
        // These floor and ceiling checks apply to every body type and run last, so near either
        // they override the choices above.
        if (y < 5.0f && D < 0.0f) {
            D = -D;
        }
        if (y > tank.height - 5.0f && D > 0.0f) {
            D = -D;
        }
        // The decisions shift down one place and D enters as D3, so it becomes D1, the pitch
        // target, two redraws later.
        sw.vertical = {sw.vertical[1], sw.vertical[2], sw.vertical[3], D};
    }

    Vec3& p = sw.position;
    // Hitting a side wall snaps the heading straight away from it (1.57 at the right wall, 4.71 at
    // the left) and empties the accumulator.
    if (p.x > tank.width - 1.0f) {
        p.x = tank.width - 1.0f;
        m.heading = 1.57f;
        m.previousHeading = 1.57f;
        m.accumulator = 0.0f;
    }
    if (p.x < 1.0f) {
        p.x = 1.0f;
        m.heading = 4.71f;
        m.previousHeading = 4.71f;
        m.accumulator = 0.0f;
    }
    if (p.z > tank.depth - 3.0f) {
        p.z = tank.depth - 3.0f;
        // Turn away from the far glass. A heading kept in its negative form
        // (the wrap allows -6.28 .. 6.28) is judged by its positive one, or
        // a fish heading into the glass that way would never turn.
        const float push = Clamp(m.amplitude, 0.0f, 1.0f) * 0.01f;
        const float judged = m.heading < 0.0f ? m.heading + kTwoPi : m.heading;
        if (judged > 0.2f && judged < 1.7f) {
            m.heading += push;
        }
        if (judged > 4.5f && judged < 6.4f) {
            m.heading -= push;
        }
        m.accumulator = 0.0f;
    }
    // The near, top and bottom walls only clamp the position and empty the accumulator; the
    // heading is left alone.
    if (p.z < 1.0f) {
        p.z = 1.0f;
        m.accumulator = 0.0f;
    }
    if (p.y > tank.height - 1.0f) {
        p.y = tank.height - 1.0f;
        m.accumulator = 0.0f;
    }
    if (p.y < 1.0f) {
        p.y = 1.0f;
        m.accumulator = 0.0f;
    }

    // The move is added after clamping, so the fish can end a step up to one move past a limit;
    // the next step clamps it back.
    p += move;
}

void Fish::FishDeform(float frameStep) {
    const P& w = *m_params;
    FishMotion& m = m_motion;
    FishPose& pose = m_pose;
    const float u = m.blendedBend;
    const float A = m.blendedAmplitude;
    const float s = m.steering;
    const float f = m_swimmer.swim.FinTempo();

    // Body.
    const float v = -0.3f * u / w.F(P::kTailElasticity);
    // Each body bone divides its mix of steering and bend by its own elasticity, so larger values
    // turn that bone less. b4 also feeds rollLag at the end.
    const float b4 = (-u - 0.5f * s) / w.F(P::kElasticity1 + 3);
    pose.body[0] = Matrix::RotationY(-s / w.F(P::kElasticity1));
    pose.body[1] = Matrix::RotationY(-s / w.F(P::kElasticity1 + 1));
    pose.body[2] = Matrix::RotationY((-0.5f * u - s) / w.F(P::kElasticity1 + 2));
    pose.body[3] = Matrix::RotationY(b4);
    pose.body[4] = Matrix::RotationY(v / 3.0f - u / w.F(P::kElasticity1 + 4));

    // Lower fins fold back and up as the tail beats harder.
    const float limit = w.F(P::kAmplitudeLimit);
    // r is the amplitude as a fraction of the species limit, 0 to 1. At full amplitude the lower
    // fins turn 0.6 rad and rise 4 units.
    const float r = Clamp(A, 0.0f, limit) / limit;
    pose.lowerFins = Matrix::RotationZ(0.6f * r) * Matrix::Translation(0.0f, 4.0f * r, 0.0f);

    // Mouth.
    const float o = m_swimmer.mouth.Output();
    float jaw = 0.0f;
    // Body type 4 keeps the top jaw still and swings the bottom jaw wider: output 1 gives 0.04
    // there against 0.02 for other types.
    if (m_bodyType == 4) {
        jaw = (1.6f * o - 1.2f) * 0.1f;
        pose.mouthTop = Matrix::RotationZ(0.0f);
    } else {
        jaw = (o - 0.8f) * 0.1f;
        pose.mouthTop = Matrix::RotationZ(jaw);
    }
    pose.mouthBottom = Matrix::RotationZ(-jaw);

    // Tail fin.
    const float sway = w.F(P::kTailSway);
    const float wTail = -1.2f * u / w.F(P::kTailElasticity);
    const float e = Clamp(A - 1.0f, 0.0f, 4.0f);
    // Above amplitude 1 the tail swing shrinks: k falls from 2 at amplitude 1 or less to 1 at
    // amplitude 5 and above.
    const float k = 2.0f - 0.25f * e;
    // tailPhase advances by 5 x fin tempo per second. The three tail bones lag by 0 rad, 2.2 rad
    // and 4.71 rad, so the swing travels down the tail.
    m.tailPhase += frameStep * f * 5.0f;
    const float phi = m.tailPhase;
    pose.tail[0] = Matrix::RotationY(v - k * std::sin(phi) / sway);
    pose.tail[1] = Matrix::RotationY(wTail - k * std::sin(phi + 2.2f) / sway);
    pose.tail[2] = Matrix::RotationY(v - k * std::sin(phi + 4.71f) / sway);

    // Trailing fin rows.
    const float c = Clamp(u, -1.0f, 1.0f);
    // Bend is clamped to plus or minus 1, so trailing rows swing at most 0.35 rad (P2, P3) and
    // 0.05 rad (P4).
    pose.trailing[0] = Matrix::RotationY(-0.35f * c);
    pose.trailing[1] = Matrix::RotationY(-0.05f * c);

    // Flapping fin rows.
    if (w.I(P::kFinRowP2) == 1 || w.I(P::kFinRowP3) == 1 || w.I(P::kFinRowP4) == 1) {
        // F falls from 1.5 at rest to 0 at amplitude 5, so flapping rows stop when the tail beats
        // hardest.
        const float F = (1.0f - 0.2f * Clamp(A, 0.0f, 5.0f)) * 1.5f;
        static constexpr std::array<float, 3> kOffsets = {0.0f, 2.2f, 4.71f};
        for (size_t i = 0; i < 3; ++i) {
            pose.flapping[i] = Matrix::RotationY(F * std::sin(phi + kOffsets[i]) / sway * f);
        }
    }

    // Pectoral fins.
    if (w.I(P::kPectoralTimer) != 0) {
        // A timer species waves its pectorals on the fish clock. The outer rays of the right and
        // left fins move in opposite phase, the middle rays together, and steering is added to all
        // of them.
        const float a = 10.0f * m.lastTime;
        const float E = 0.15f * std::sin(a);
        const float I = 0.15f * std::sin(a + 1.5f);
        const float J = 0.15f * std::sin(a + 4.5f);
        const float q = -s / w.F(P::kElasticity1);
        pose.pectoralRight = {Matrix::RotationY(q + E), Matrix::RotationY(q + I),
                              Matrix::RotationY(q + J)};
        pose.pectoralLeft = {Matrix::RotationY(q - E), Matrix::RotationY(q + I),
                             Matrix::RotationY(q - J)};
    } else {
        // Otherwise the pectoral queue's three values set the three rays. The left side is always
        // negated, so sign 1 turns the two sides opposite ways and any other value turns them the
        // same way.
        const float sign = w.I(P::kPectoralSign) == 1 ? 1.0f : -1.0f;
        const std::array<float, 3> rays = {m_swimmer.pectoral.Output(), m_swimmer.pectoral.X1(),
                                           m_swimmer.pectoral.X2()};
        for (size_t i = 0; i < 3; ++i) {
            const float angle = rays[i] * w.F(P::kPectoralGain) + w.F(P::kPectoralOffset);
            pose.pectoralRight[i] = Matrix::RotationY(sign * angle);
            pose.pectoralLeft[i] = Matrix::RotationY(-angle);
        }
    }

    // Waving spines.
    if (w.I(P::kFinRowP4) == 2) {
        const float a = 10.0f * m.lastTime;
        pose.spines = {Matrix::RotationX(0.3f * std::sin(a)),
                       Matrix::RotationX(0.3f * std::sin(a + 2.2f)),
                       Matrix::RotationX(0.3f * std::sin(a + 4.71f))};
        // erect runs from 0.2 at rest to -0.2 at the amplitude limit, and the middle spine leans
        // opposite to the outer two.
        const float erect = (1.0f - Clamp(A, 0.0f, limit) / limit) * 0.4f - 0.2f;
        pose.spines[1] = pose.spines[1] * Matrix::RotationZ(-erect);
        pose.spines[0] = pose.spines[0] * Matrix::RotationZ(erect);
        pose.spines[2] = pose.spines[2] * Matrix::RotationZ(erect);
    }

    // The eyes follow the smoothed glance, so they turn gradually.
    pose.eyes = Matrix::RotationY(w.F(P::kEyeGain) * m_swimmer.glanceFollower);

    // rollLag keeps 35% of the sum of b4 and its old value, so the rear body bend feeds into the
    // root roll with a lag.
    m.rollLag = (b4 + m.rollLag) * 0.35f;
    pose.root = Matrix::RotationY(w.F(P::kTiltGain) * m.blendedPitch * 0.5f) *
                Matrix::RotationZ(-m.blendedHeading - m.rollLag);
}

Matrix Fish::World(const FishView& view) const {
    const float k = view.sceneLevel > 1 ? 0.1f : 1.0f;
    Vec3 position = m_swimmer.position * k;
    // The pan shifts x by (0.0222 z + 6) x the pan offset, so farther fish move more: z 35 and
    // offset 1 give about 6.78.
    position.x += (k * m_swimmer.position.z * 0.022222223f + 6.0f) * view.panOffset;
    return m_base * m_pose.root * kDrawingToTank * Matrix::Translation(position) * view.parent;
}

void Fish::Update(float t, float frameStep, const FishView& view) {
    // Preparing here runs the full 500-step pre-run before the first step.
    if (!m_prepared) {
        Prepare();
    }
    FishStep(t, frameStep);
    FishDeform(frameStep);
    m_model.UpdateMatrices(World(view));
}

FishPart Fish::FarSide(const FishView& view, const Vec3& cameraPosition) const {
    // The fish's right in tank space, carried into the world as the fish is.
    const Vec3 right{m_motion.headingCos, 0.0f, m_motion.headingSin};
    const Vec3 side = gfx::TransformNormal(right, view.parent);
    const Matrix world = World(view);
    const Vec3 toFish = gfx::Normalize(world.TranslationPart() - cameraPosition);
    // Looking at the fish from its left, its right side is the far one.
    return gfx::Dot(toFish, side) > 0.0f ? FishPart::Right : FishPart::Left;
}

void Fish::FishDraw(gfx::Device& device, float t, float frameStep, const FishView& view,
                    const Vec3& cameraPosition, int shadingFlag) {
    Update(t, frameStep, view);

    gfx::Material saved;
    // The material is saved whatever the flag, so it can be put back after drawing.
    device.GetMaterial(&saved);
    if (shadingFlag > 0) {
        // Lit by the ambient light alone, so the species texture shows its
        // own colours tinted by the tank's light.
        gfx::Material fish;
        const float grey = shadingFlag == 2 ? 0.6666667f : 1.0f;
        // The aquarium's global tint lets the fish glow a little in the
        // tank's light.
        const platform::ColourF tint = platform::UnpackColour(platform::GetRuntime().globalTint);
        // Black diffuse removes directional lighting, and the emissive tint adds the same glow to
        // every part.
        fish.diffuse = {0.0f, 0.0f, 0.0f, saved.diffuse.a};
        fish.ambient = {grey, grey, grey, 1.0f};
        fish.specular = {0.0f, 0.0f, 0.0f, 1.0f / 255.0f};
        fish.emissive = {tint.r * grey, tint.g * grey, tint.b * grey, 1.0f / 255.0f};
        fish.power = 0.0f;
        device.SetMaterial(fish);
    }

    // The far side is chosen at each draw from the camera, so it changes as the fish turns.
    m_model.Draw(device, FarSide(view, cameraPosition));

    device.SetMaterial(saved);
    // World is left at the aquarium's transform, not at whatever was set before the call.
    device.SetTransform(gfx::TransformState::World, view.parent);
}

}  // namespace aquarium
