/*
 * Tests the importer of old-format scene files by building such files in memory instead of reading
 * stored samples. Each object becomes a 680-byte record of zeros with its position, direction, up
 * vector and size step written at fixed offsets, followed by a zero-terminated mesh name. That
 * record is wrapped in its own keyed chunk store, the records sit under keys 0, 1, 2… of a list
 * store, and the list sits under key 0 of the outer file store. The tests cover the size-step
 * factor, where imported objects are placed and how they are scaled, the messages for missing or
 * refused files, damaged records, and the default file used when no path is given.
 */
#include "scene/OldSceneImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "SceneTestSupport.h"
#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "scene/Scene.h"
#include "store/KeyedChunkStore.h"

namespace {

using gfx::Vec3;
using scene::Scene;
using scenetest::VecNear;

// The fields of one object as the old format stores them; direction and up default to +z and +y.
struct OldObject {
    Vec3 position;
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    // A signed count of size steps, turned into a scale factor by OldSceneSizeFactor.
    float sizeStep = 0.0f;
    std::string mesh;
};

// The fixed part ends at byte 680: position at 640..651, direction at 652..663, up at 664..675 and
// the size step at 676..679, so the mesh name begins at 680.
std::vector<uint8_t> ObjectRecord(const OldObject& object) {
    std::vector<uint8_t> record(680, 0);
    auto put = [&record](size_t offset, const Vec3& v) {
        platform::PutF32(record.data() + offset, v.x);
        platform::PutF32(record.data() + offset + 4, v.y);
        platform::PutF32(record.data() + offset + 8, v.z);
    };
    put(640, object.position);
    put(652, object.direction);
    put(664, object.up);
    platform::PutF32(record.data() + 676, object.sizeStep);
    record.insert(record.end(), object.mesh.begin(), object.mesh.end());
    record.push_back(0);
    // The record goes into a store of its own under key 0, so each list entry is a serialized
    // store rather than raw record bytes.
    store::KeyedChunkStore inner;
    inner.Set(0, record);
    return inner.SerializeToVector();
}

// Object i is stored under key i, and the list goes under key 0 of the file; an empty vector
// yields a file holding an empty list.
std::vector<uint8_t> OldSceneImage(const std::vector<OldObject>& objects) {
    store::KeyedChunkStore list;
    for (size_t i = 0; i < objects.size(); ++i) {
        list.Set(static_cast<int32_t>(i), ObjectRecord(objects[i]));
    }
    store::KeyedChunkStore file;
    file.Set(0, list.SerializeToVector());
    return file.SerializeToVector();
}

class OldSceneImportTest : public scenetest::SceneFixture {
protected:
    // A failed write is only an EXPECT here, so the path is returned even then and the test goes
    // on.
    std::string WriteOldScene(const std::string& name, const std::vector<OldObject>& objects) {
        const std::string path = dir / name;
        EXPECT_TRUE(platform::WriteWholeFile(path, OldSceneImage(objects)));
        return path;
    }
};

// Each started unit of step multiplies by 0.98 below zero and by 1.02 above it: -2.5 and -3.0 both
// give three factors, -0.1 gives one, 0.5 and 1.0 give one 1.02, and 0 gives 1.
TEST(OldSceneSizeFactor, StepsMultiplyPerStartedUnit) {
    struct Case {
        float step;
        float factor;
    };
    const float f = 0.98f;
    const float g = 1.02f;
    const Case cases[] = {
        {0.0f, 1.0f},      {-2.5f, f * f * f}, {-3.0f, f * f * f}, {-0.1f, f},
        {2.5f, g * g * g}, {1.0f, g},          {0.5f, g},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(scene::OldSceneSizeFactor(c.step), c.factor) << c.step;
    }
    // A NaN step leaves the size unchanged.
    EXPECT_EQ(scene::OldSceneSizeFactor(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    // Damaged steps end; the product goes towards 0 or grows, never loops on.
    EXPECT_LT(scene::OldSceneSizeFactor(-1e30f), 1e-30f);
    EXPECT_GT(scene::OldSceneSizeFactor(1e30f), 1e30f);
}

// Positions are divided by ten, (10, 20, -30) becoming (1, 2, -3), and the scale is 0.1 times the
// step factor; the second name differs from the file only in case, yet both objects import and no
// message is left.
TEST_F(OldSceneImportTest, ObjectsArePlacedInTheCurrentUnits) {
    WriteBoxFile("rock.x", 2.0f, 2.0f, 2.0f);
    const std::string path =
        WriteOldScene("old.D3S", {{{10.0f, 20.0f, -30.0f}, {1, 0, 0}, {0, 0, 1}, -2.5f, "rock.x"},
                                  {{0.0f, 5.0f, 0.0f}, {0, 0, 1}, {0, 1, 0}, 0.0f, "ROCK.X"}});
    Scene scene;
    EXPECT_EQ(scene::ImportOldScene(scene, path), 2);
    ASSERT_EQ(scene.ObjectCount(), 2);
    const scene::TransformBlock& first = scene.Object(0)->Block();
    EXPECT_TRUE(VecNear(first.Position(), {1.0f, 2.0f, -3.0f}));
    EXPECT_TRUE(VecNear(first.Direction(), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(VecNear(first.Up(), {0.0f, 0.0f, 1.0f}));
    // 0.1 × 0.98³ ≈ 0.0941192, so the step scales the base 0.1.
    const float scale = 0.1f * 0.98f * 0.98f * 0.98f;
    EXPECT_TRUE(VecNear(first.Scale(), {scale, scale, scale}, 1e-7f));
    const scene::TransformBlock& second = scene.Object(1)->Block();
    EXPECT_TRUE(VecNear(second.Position(), {0.0f, 0.5f, 0.0f}));
    EXPECT_TRUE(VecNear(second.Scale(), {0.1f, 0.1f, 0.1f}, 1e-7f));
    EXPECT_TRUE(messages.Messages().empty());
}

// A missing path returns 0 and reports "Scene not found".
TEST_F(OldSceneImportTest, RefusedAndMissingFilesSayWhy) {
    Scene scene;
    EXPECT_EQ(scene::ImportOldScene(scene, dir / "nowhere.D3S"), 0);
    EXPECT_TRUE(messages.Saw("Scene not found"));

    messages.Clear();
    // Four bytes put in front of an otherwise valid, empty image make the file one the importer
    // refuses; it reports "ERR" and adds nothing.
    std::vector<uint8_t> image = OldSceneImage({});
    const uint8_t header[] = {0x44, 0x40, 0x5F, 0x00};
    image.insert(image.begin(), header, header + 4);
    const std::string refused = dir / "other.D3S";
    ASSERT_TRUE(platform::WriteWholeFile(refused, image));
    EXPECT_EQ(scene::ImportOldScene(scene, refused), 0);
    EXPECT_TRUE(messages.Saw("ERR"));
    EXPECT_EQ(scene.ObjectCount(), 0);
}

TEST_F(OldSceneImportTest, DamagedRecordsAddNothing) {
    WriteBoxFile("rock.x", 2.0f, 2.0f, 2.0f);
    store::KeyedChunkStore list;
    // Too short for the fields, not a store, and a name that finds no file.
    store::KeyedChunkStore shortRecord;
    shortRecord.Set(0, std::vector<uint8_t>(300, 0));
    list.Set(0, shortRecord.SerializeToVector());
    list.Set(1, std::vector<uint8_t>{1, 2, 3});
    list.Set(2, ObjectRecord({{}, {0, 0, 1}, {0, 1, 0}, 0.0f, "absent.x"}));
    // An empty mesh name finds no file either, so all four entries are skipped.
    list.Set(3, ObjectRecord({{}, {0, 0, 1}, {0, 1, 0}, 0.0f, ""}));
    store::KeyedChunkStore file;
    file.Set(0, list.SerializeToVector());
    const std::string path = dir / "damaged.D3S";
    ASSERT_TRUE(platform::WriteWholeFile(path, file.SerializeToVector()));
    Scene scene;
    EXPECT_EQ(scene::ImportOldScene(scene, path), 0);
    EXPECT_EQ(scene.ObjectCount(), 0);
}

// In an isolated home, no default file means 0 objects and no message; once the file exists at
// DefaultOldScenePath, a call without a path imports it.
TEST_F(OldSceneImportTest, WithoutAPathTheDefaultFileIsImportedWhenPresent) {
    testsupport::IsolatedHome home;
    Scene scene;
    EXPECT_EQ(scene::ImportOldScene(scene), 0);
    EXPECT_TRUE(messages.Messages().empty());

    const std::string defaultPath = scene::DefaultOldScenePath();
    // The default folder does not exist in the isolated home, so it must be created before the
    // file can be written.
    std::filesystem::create_directories(platform::FolderOfPath(defaultPath));
    const std::string mesh = WriteBoxFile("rock.x", 2.0f, 2.0f, 2.0f);
    ASSERT_TRUE(platform::WriteWholeFile(
        defaultPath, OldSceneImage({{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, mesh}})));
    EXPECT_EQ(scene::ImportOldScene(scene), 1);
    EXPECT_EQ(scene.ObjectCount(), 1);
}

}  // namespace
