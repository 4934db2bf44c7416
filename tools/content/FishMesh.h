#pragma once
// The fish models, built over their body plans (FishPlan.h) in the fish
// model convention of the aquarium: fish space with x towards the tail, y
// towards the back and z to the fish's right, the snout at x = -20 and the
// tail tip at x = 28 (48 units), under one top frame "_body" that turns fish
// space into model space; below it every frame is a translation (except the
// right pectoral rays of most types, which carry a half turn about their
// outward axis, undone in their vertices), with the bones and parts the
// motion animates:
//   b1 .. b5 (body segments, each the child of the one before), m_top and
//   m_bot (jaws), l_eye and r_eye (each with an eyeball child), p1_top,
//   p1_mid, p1_bot (tail fin), p2, p2_2, p2_3 (dorsal), p3_1 .. p3_3 (anal),
//   p4_1 .. p4_3 (second dorsal or spines), _pr and _pl with their rays,
//   _pbr and _pbl with two rays each.
// Texture coordinates are the side view of the species pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct FishPlan;

struct FishMeshStats {
    uint32_t triangles = 0;
    std::vector<std::string> frames;
};

// The .x file of a body plan (text format). The materials are white and
// name no texture (the aquarium sets each species' own) unless texture is
// given, for showing a model on its own. stats, when given, receive the
// triangle count and every frame name.
std::vector<uint8_t> BuildFishModel(const FishPlan& plan, FishMeshStats* stats = nullptr,
                                    const std::string& texture = {});

}  // namespace content
