#pragma once
// A small skinned model written with the project's .x writer, for the skinned
// mesh tests of several layers.
//
// Two bones: "Hip" (the mesh's frame, identity) and its child "Knee" two
// units up. The strip's vertices (mesh space):
//   0 ( 1, 0, 0) Hip 1          1 (-1, 0, 0) Hip 1
//   2 ( 1, 2, 0) Hip and Knee 0.5 each
//   3 (-1, 2, 0) Knee 1, normal (1, 0, 0)
//   4 ( 0, 0, 0) Hip 1 (not counted for the bounding sphere)
// Other normals (0, 0, -1). One material, diffuse (0.25, 0.5, 0.75, 1),
// texture file `texture` when given.
// Keys (4800 ticks a second): Hip scale (1,1,1) at 0 to (3,1,1) at 9600,
// position (0,0,0) to (4,0,0) over the same 2 s; Knee rotation identity at 0
// to a quarter turn about z at 4800 (a 1 s track).
// With a badge, "Knee" also holds a plain mesh "Badge" (one triangle at
// z = -1 over the knee, no skin).

#include <string>
#include <vector>

#include "gfx/mesh/Fvf.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"

namespace testsupport {

struct TwoBoneModel {
    gfx::Mesh strip = *gfx::Mesh::Create(3, 5, 0, gfx::Fvf::kXyz | gfx::Fvf::kNormal);
    gfx::Mesh badge = *gfx::Mesh::Create(1, 3, 0, gfx::Fvf::kXyz | gfx::Fvf::kNormal);
    std::vector<uint8_t> file;

    explicit TwoBoneModel(bool withBadge = false, const std::string& texture = {}) {
        using gfx::Matrix;
        using gfx::Vec3;
        const Vec3 positions[5] = {{1, 0, 0}, {-1, 0, 0}, {1, 2, 0}, {-1, 2, 0}, {0, 0, 0}};
        for (uint32_t v = 0; v < 5; ++v) {
            strip.SetPosition(v, positions[v]);
            strip.SetNormal(v, v == 3 ? Vec3(1, 0, 0) : Vec3(0, 0, -1));
        }
        strip.SetFace(0, 0, 2, 1);
        strip.SetFace(1, 1, 2, 3);
        strip.SetFace(2, 0, 1, 4);
        for (uint32_t v = 0; v < 3; ++v) {
            badge.SetPosition(v, Vec3(static_cast<float>(v % 2), static_cast<float>(v / 2), -1));
            badge.SetNormal(v, Vec3(0, 0, -1));
        }
        badge.SetFace(0, 0, 2, 1);

        gfx::MeshMaterial material;
        material.diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
        material.specular = {0, 0, 0, 1};
        material.emissive = {0, 0, 0, 1};
        material.textureFile = texture;

        gfx::XFrameNode hip;
        hip.name = "Hip";
        hip.matrix = Matrix::Identity();
        gfx::XBoneWeights hipWeights{"Hip", {0, 1, 2, 4}, {1, 1, 0.5f, 1}, Matrix::Identity()};
        gfx::XBoneWeights kneeWeights{"Knee", {2, 3}, {0.5f, 1}, Matrix::Translation(0, -2, 0)};
        hip.meshes.push_back({"Strip", &strip, {material}, {hipWeights, kneeWeights}});
        gfx::XFrameNode knee;
        knee.name = "Knee";
        knee.matrix = Matrix::Translation(0, 2, 0);
        if (withBadge) {
            knee.meshes.push_back({"Badge", &badge, {material}});
        }
        hip.children.push_back(knee);

        gfx::XAnimationSet walk;
        walk.name = "Walk";
        gfx::XAnimation hipKeys;
        hipKeys.frameName = "Hip";
        hipKeys.scaleKeys = {{0, Vec3(1, 1, 1)}, {9600, Vec3(3, 1, 1)}};
        hipKeys.positionKeys = {{0, Vec3(0, 0, 0)}, {9600, Vec3(4, 0, 0)}};
        gfx::XAnimation kneeKeys;
        kneeKeys.frameName = "Knee";
        kneeKeys.rotationKeys = {{0, gfx::Quaternion::Identity()},
                                 {4800, gfx::Quaternion::RotationAxis(Vec3(0, 0, 1), 1.57079633f)}};
        walk.animations = {hipKeys, kneeKeys};
        const std::vector<gfx::XFrameNode> roots = {hip};
        const std::vector<gfx::XAnimationSet> sets = {walk};
        file = gfx::WriteFramesToX(roots, sets);
    }
};

}  // namespace testsupport
