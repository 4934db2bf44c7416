#pragma once
// The side view of each generated fish body plan, shared by the species
// textures and the fish meshes so that the picture fits the model.
//
// Fish space: the fish is 1 long, the snout at x = 0 and the tail tip at
// x = 1, y up, z to the fish's left; the body axis is y = 0. A species
// texture covers x 0..1 as u and y from +span/2 (v = 0) to -span/2 (v = 1).

#include <string>

namespace content {

enum class TailShape { Rounded, Truncate, Lunate };
enum class FinStyle { Soft, Spiny, Spines };  // spines: separate rays, no membrane

struct FinPlan {
    float start = 0.0f;  // x where the fin leaves the body
    float end = 0.0f;    // x of its last ray on the body
    float height = 0.0f;
    float peak = 0.5f;   // where along the fin it is highest (0 front, 1 back)
    float trail = 0.0f;  // how far it streams back beyond end
    FinStyle style = FinStyle::Soft;
    bool Present() const { return end > start && height > 0.0f; }
};

struct PectoralPlan {
    float x = 0.3f;  // root
    float y = -0.02f;
    float length = 0.12f;
    float spread = 0.6f;   // half the fan's opening angle (radians)
    float angle = -0.35f;  // direction of its middle ray below the axis (radians)
    bool separateRays = false;
};

struct FishPlan {
    std::string mesh;        // the mesh file name of the species table
    float span = 1.0f;       // the height the texture covers
    float bodyStart = 0.0f;  // where the body (behind a beak) starts
    float bodyEnd = 0.8f;    // the caudal peduncle
    float top = 0.2f;        // largest half-heights of the body
    float bottom = 0.2f;
    float peakAt = 0.45f;    // where along the body it is highest (0..1)
    float fullness = 0.6f;   // below 1: a blunter, fuller outline
    float peduncle = 0.05f;  // half-height at the peduncle
    float thickness = 0.1f;  // largest half-width
    float beak = 0.0f;       // length of a thin snout in front of the body
    float beakHeight = 0.015f;
    float eyeX = 0.15f;
    float eyeY = 0.04f;
    float eyeRadius = 0.03f;
    float tailHeight = 0.15f;
    TailShape tail = TailShape::Rounded;
    FinPlan dorsal;   // the main dorsal fin (fin row p2)
    FinPlan dorsal2;  // a first, spiny dorsal, spines or sail (fin row p4)
    FinPlan anal;
    PectoralPlan pectoral;
    float pelvicX = 0.3f;
    float pelvicLength = 0.06f;

    // Half-heights of the body outline at x (0 outside the body or beak).
    float Top(float x) const;
    float Bottom(float x) const;
    // Half-width of the body at x.
    float HalfWidth(float x) const;
    // The fin's outer edge above the body top (dorsal) or below the bottom
    // (anal) at x, and where its inner edge lies (beyond the body for a
    // trailing streamer): 0 height where it has none.
    float FinOuter(const FinPlan& fin, float x) const;
    float FinInner(const FinPlan& fin, float x) const;
    // The tail fin's half-height at x (x from bodyEnd to 1), 0 in the notch.
    float TailHalfHeight(float x, float y) const;
};

enum class Region { None, Body, Dorsal, Dorsal2, Anal, Tail, Pectoral, Pelvic, Eye };

// What a side-view point shows (fins in front of the body where they lie
// on it).
Region Classify(const FishPlan& plan, float x, float y);

// The eleven body plans by mesh file name (case ignored); null for others.
const FishPlan* FindFishPlan(const std::string& meshFile);
const FishPlan* FishPlans(int* count);

}  // namespace content
