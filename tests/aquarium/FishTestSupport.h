#pragma once
// Shared pieces of the aquarium tests: the fixture fish (FixtureFish.h) and
// a fixture that starts from the program's start-up state with a texture
// library on a recording device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FixtureFish.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/PngWriter.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/SceneRuntime.h"
#include "store/TextureLibrary.h"
#include "support/TempDir.h"

namespace fishtest {

// Process-wide state as at start-up, messages recorded, and a texture
// library on a recording device installed for the engine.
class AquariumFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        library.SetDevice(&device);
        platform::GetRuntime().textureLibrary = &library;
        messages = std::make_unique<platform::MessageRecorder>();
    }
    void TearDown() override {
        messages.reset();
        library.ReleaseAll();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
    }

    // Writes the fixture fish and its texture into the data folder under a
    // species' file names.
    void PutSpeciesFiles(const std::string& mesh, const std::string& texture) {
        platform::MakeFolders(dataFolder);
        ASSERT_TRUE(platform::WriteWholeFile(platform::JoinPath(dataFolder, mesh), FixtureFishX()));
        ASSERT_TRUE(gfx::WritePng(platform::JoinPath(dataFolder, texture), FixtureTexture()));
    }

    testsupport::TempDir dir;
    std::string dataFolder = dir / "data";
    gfx::RecordingDevice device;
    store::TextureLibrary library;
    std::unique_ptr<platform::MessageRecorder> messages;
};

}  // namespace fishtest
