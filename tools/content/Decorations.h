#pragma once
// The decoration and rock models of the tanks, with the frame names the
// aquarium's decorations recognise:
//   grass.x, mushroom.x  swaying plants of type 4 ("grass" or "mushroom",
//                        bones b1 .. b5, each the child of the one before)
//   algae.x              type 3 ("algae", b1 .. b5 and the side fronds b6, b7)
//   purpletree.x         type 2 ("purple-tree", b1 .. b5 and branches b6, b7)
//   growth.x             a growth's three lobes m1b1 .. m1b4, m2b1 .. m2b2,
//                        m3b1 .. m3b4 (segment k of each lobe bobs with L_k)
//   clam.x               the shells "front" and "back", hinged on the x axis,
//                        half open at rest
//   starfish.x           "root" with the arms t11 .. t51 and t12 .. t52,
//                        lying in the x-y plane facing -z
//   rock1.x .. rock4.x   lumps of coral rock; reefwall.x, a long wall of it
// Sizes are in model units of about 100 for a plant; the scenes scale them.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct DecorationModel {
    std::string file;
    std::vector<uint8_t> bytes;
    uint32_t triangles = 0;
};

std::vector<DecorationModel> DecorationModels();

}  // namespace content
