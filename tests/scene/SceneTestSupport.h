#pragma once
// Shared pieces of the scene tests: a fixture that starts from the
// program's start-up state, .x files built in code, and a listener that
// records what the scene tells the editor.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "gfx/math/Matrix.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/SceneNotifications.h"
#include "scene/SceneRuntime.h"
#include "support/TempDir.h"

namespace scenetest {

inline ::testing::AssertionResult VecNear(const gfx::Vec3& actual, const gfx::Vec3& expected,
                                          float tolerance = 1e-4f) {
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// Remembers every notification, as "Name kind slot".
class RecordingNotifications final : public scene::SceneNotifications {
public:
    void RefreshTree(scene::Scene&) override { calls.push_back("RefreshTree"); }
    void RefreshTimeline(scene::Scene&) override { calls.push_back("RefreshTimeline"); }
    void RefreshMaterialEditor(scene::Scene&) override { calls.push_back("RefreshMaterialEditor"); }
    void ResetMaterialList() override { calls.push_back("ResetMaterialList"); }
    void ResetTextureList() override { calls.push_back("ResetTextureList"); }
    void RemoveTreeItem(scene::Scene&, int32_t kind, int32_t slot) override {
        calls.push_back("RemoveTreeItem " + std::to_string(kind) + " " + std::to_string(slot));
    }
    void SelectTreeItem(scene::Scene&, int32_t kind, int32_t slot) override {
        calls.push_back("SelectTreeItem " + std::to_string(kind) + " " + std::to_string(slot));
    }
    void ShowSelection(scene::Scene&) override { calls.push_back("ShowSelection"); }

    bool Saw(const std::string& call) const {
        for (const std::string& c : calls) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> calls;
};

// Process-wide state as at start-up, with messages recorded and the
// resource search limited to what a test sets.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        previousNotifications = scene::SetNotifications(&notifications);
    }
    void TearDown() override {
        scene::SetNotifications(previousNotifications);
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
    }

    // Writes a .x file of root frames into the test folder; returns its path.
    std::string WriteFrames(const std::string& name, const std::vector<gfx::XFrameNode>& roots) {
        const std::string path = dir / name;
        EXPECT_TRUE(platform::WriteWholeFile(path, gfx::WriteFramesToX(roots)));
        return path;
    }
    // A file with one frame holding a box mesh of the given size.
    std::string WriteBoxFile(const std::string& name, float w, float h, float d,
                             std::vector<gfx::MeshMaterial> materials = {}) {
        meshes.push_back(*gfx::CreateBox(w, h, d));
        gfx::XFrameNode frame;
        frame.name = "Box";
        frame.meshes.push_back({"BoxMesh", &meshes.back(), std::move(materials)});
        return WriteFrames(name, {frame});
    }
    // A 4 × 4 PNG of one colour in the test folder; returns its path.
    std::string PutPng(const std::string& name, uint32_t argb) {
        gfx::Image image = *gfx::Image::Create(gfx::Format::A8R8G8B8, 4, 4);
        auto surface = image.Surface(0, 0);
        for (size_t i = 0; i + 4 <= surface.size(); i += 4) {
            gfx::WriteTexel(gfx::Format::A8R8G8B8, argb, &surface[i]);
        }
        const std::string path = dir / name;
        EXPECT_TRUE(gfx::WritePng(path, image));
        return path;
    }

    testsupport::TempDir dir;
    platform::MessageRecorder messages;
    RecordingNotifications notifications;
    scene::SceneNotifications* previousNotifications = nullptr;
    // Meshes referenced by frames being written (kept alive while writing).
    std::deque<gfx::Mesh> meshes;
};

}  // namespace scenetest
