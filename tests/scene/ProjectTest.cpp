/*
 * Checks scene::Project end to end: new, save and open of project files, applying project records
 * in replace and append mode, seeking and ticking through the sequence whose keys pick the current
 * scene slot, activating, deleting and opening scenes into slots, and the file dialogs.
 * ProjectTest swaps in NameFiles, whose scene files hold only the scene's name, and empty file
 * choosers, so a test that wants a dialog installs one. TearDown destroys the project and then
 * restores the previous choosers. Throughout, the shared scene runtime's current scene is checked
 * against the project's current slot. ProjectFileTest repeats one round trip with real scene
 * files.
 */
#include "scene/Project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "SceneTestSupport.h"
#include "platform/ByteIo.h"
#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "store/KeyedChunkStore.h"
#include "store/ProjectRecord.h"

namespace {

using scene::ApplyMode;
using scene::Project;
using scene::Scene;

// Reads a serialized store image and returns its keys in the order the store lists them, so tests
// can compare write order as well as the key set. A failed load is recorded as a non-fatal failure
// rather than stopping the test.
std::vector<int32_t> KeysOf(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    EXPECT_TRUE(store.Load(image));
    std::vector<int32_t> keys;
    for (const auto& entry : store.Entries()) {
        keys.push_back(entry.key);
    }
    return keys;
}

// Scene files reduced to what the project needs of them: the file holds the
// scene's name, so tests can tell which file a slot was loaded from. (The
// real scene files go through the end-to-end test.)
class ProjectTest : public scenetest::SceneFixture {
protected:
    // The choosers are replaced by empty ones, so an empty path chooses nothing unless a test
    // installs its own; the old ones are kept for TearDown. The project is built only after the
    // fixture is ready and gets NameFiles before any test uses it.
    void SetUp() override {
        SceneFixture::SetUp();
        previousOpen = platform::SetOpenFileChooser({});
        previousSave = platform::SetSaveFileChooser({});
        project = std::make_unique<Project>();
        project->SetSceneFileFunctions(NameFiles());
    }
    // The project is destroyed first, while the fixture and the installed choosers still stand;
    // only then are the choosers saved in SetUp put back.
    void TearDown() override {
        project.reset();
        platform::SetOpenFileChooser(previousOpen);
        platform::SetSaveFileChooser(previousSave);
        SceneFixture::TearDown();
    }

    // Scene file functions where a file's bytes are the scene's name. Load returns -1 when the
    // file cannot be read and -2 when it is empty, so an empty file counts as no scene; only on
    // success is the scene reset, named and given the path, and 0 returned. Save sets the path
    // only after the name is written, so a failed write leaves the scene's path as it was.
    static scene::SceneFileFunctions NameFiles() {
        scene::SceneFileFunctions files;
        files.load = [](Scene& scene, const std::string& path) -> int32_t {
            std::optional<platform::Bytes> bytes = platform::ReadWholeFile(path);
            if (!bytes) {
                return -1;
            }
            if (bytes->empty()) {
                return -2;
            }
            scene.Reset();
            scene.SetName(std::string(bytes->begin(), bytes->end()));
            scene.SetFilePath(path);
            return 0;
        };
        files.save = [](Scene& scene, const std::string& path) {
            if (!platform::WriteWholeFile(path, scene.Name().data(), scene.Name().size())) {
                return false;
            }
            scene.SetFilePath(path);
            return true;
        };
        return files;
    }

    // Writes a file in the format NameFiles reads, so loading it gives a scene called sceneName;
    // an empty sceneName makes a file that load rejects with -2.
    std::string WriteScene(const std::string& fileName, const std::string& sceneName) {
        const std::string path = dir / fileName;
        EXPECT_TRUE(platform::WriteWholeFile(path, sceneName.data(), sceneName.size()));
        return path;
    }

    // A record naming scene files by slot.
    std::vector<uint8_t> RecordWith(const std::vector<std::pair<int, std::string>>& scenes) {
        store::ProjectRecord record;
        for (const auto& [slot, path] : scenes) {
            // Each pair fills one slot of the record's path table; slots not named keep whatever a
            // fresh record holds.
            record.scenePaths[static_cast<size_t>(slot)] = path;
        }
        // The serialized store is what OpenProject reads from a file and what ApplyProjectRecord
        // takes directly.
        return record.Build().SerializeToVector();
    }

    std::unique_ptr<Project> project;
    platform::OpenFileChooser previousOpen;
    platform::SaveFileChooser previousSave;
};

TEST_F(ProjectTest, NewProjectHasItsDefaultsAndOneCurrentScene) {
    project->SetName("Reef");
    project->SetKeysPerSecond(4.0f);
    project->SetAuthor("someone");
    project->SetScreensaverId(9);
    project->SetSequenceKey(3, 0);
    // With -1 the file goes to the lowest free slot; slot 0 holds the project's first scene, so it
    // lands in 1, and NewProject must drop it.
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("b.X2", "Second"), -1), 1);
    project->NewProject();

    // Each value set above is back at its default, and the sequence key set at frame 3 is gone.
    EXPECT_EQ(project->Name(), "Untitled Screen Saver");
    EXPECT_EQ(project->KeysPerSecond(), 10.0f);
    EXPECT_EQ(project->ValueA(), 60.0f);
    EXPECT_EQ(project->ValueB(), 0u);
    EXPECT_EQ(project->Author(), "");
    EXPECT_EQ(project->ScreensaverId(), 0);
    EXPECT_EQ(project->SceneLevel(), 0);
    EXPECT_EQ(project->ProjectPath(), "");
    EXPECT_EQ(project->Sequence().KeyCount(), 0);
    EXPECT_EQ(project->SceneCount(), 1);
    // The bound is one past the highest occupied slot: with only slot 0 left it is 1.
    EXPECT_EQ(project->SceneCountBound(), 1);
    ASSERT_NE(project->SceneAt(0), nullptr);
    EXPECT_EQ(project->CurrentSlot(), 0);
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, project->SceneAt(0));
    // The scene that was current is kept, emptied.
    EXPECT_EQ(project->SceneAt(0)->Name(), Scene::kDefaultName);
    EXPECT_EQ(project->ScenePath(0), "");
}

TEST_F(ProjectTest, NewProjectSavedAtOnceHoldsOnlyTheFixedKeys) {
    const std::string path = dir / "new.P3";
    ASSERT_TRUE(project->SaveProject(path));
    std::optional<platform::Bytes> bytes = platform::ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    // A fresh project's one scene has no file, so only the five fixed keys are written.
    EXPECT_EQ(KeysOf(*bytes), (std::vector<int32_t>{1, 2, 3, 10, 11}));
    // Saving adopts the path it was given as the project path.
    EXPECT_EQ(project->ProjectPath(), path);

    // A scene whose file does not exist gives no key either; one that
    // exists does, in front of the fixed keys.
    project->SetScenePath(0, dir / "gone.X2");
    // A path whose file does not exist writes no key for its slot.
    EXPECT_EQ(KeysOf(project->BuildProjectRecord()), (std::vector<int32_t>{1, 2, 3, 10, 11}));
    project->SetScenePath(0, WriteScene("here.X2", "Here"));
    // A scene key is 100 plus its slot, so slot 0 gives 100 and slot 1 gives 101, as in the
    // save-all test.
    EXPECT_EQ(KeysOf(project->BuildProjectRecord()), (std::vector<int32_t>{100, 1, 2, 3, 10, 11}));
}

TEST_F(ProjectTest, SettingsRoundTripThroughTheProjectFile) {
    project->SetName("Coral");
    project->SetKeysPerSecond(5.0f);
    project->SetMusicPath("/music/sea.mid");
    project->SetAuthor("Au Thor");
    project->SetAuthorAddress("au@example.org");
    project->SetSetupMovie("setup.swf");
    project->SetPreviewMovie("preview.swf");
    project->SetOutputPath("/out/Coral.NR");
    project->SetScreensaverId(1201);
    project->SetSceneLevel(3);
    project->SetValueA(42.5f);
    project->SetValueB(7);
    project->SetSequenceKey(20, 0);
    const std::string path = dir / "coral.P3";
    ASSERT_TRUE(project->SaveProject(path));

    // A second project with the same scene functions reads the file back, so every value checked
    // below comes from the file and not from the first project's memory.
    Project other;
    other.SetSceneFileFunctions(NameFiles());
    ASSERT_TRUE(other.OpenProject(path));
    EXPECT_EQ(other.Name(), "Coral");
    EXPECT_EQ(other.KeysPerSecond(), 5.0f);
    EXPECT_EQ(other.MusicPath(), "/music/sea.mid");
    EXPECT_EQ(other.Author(), "Au Thor");
    EXPECT_EQ(other.AuthorAddress(), "au@example.org");
    EXPECT_EQ(other.SetupMovie(), "setup.swf");
    EXPECT_EQ(other.PreviewMovie(), "preview.swf");
    EXPECT_EQ(other.OutputPath(), "/out/Coral.NR");
    EXPECT_EQ(other.ScreensaverId(), 1201);
    EXPECT_EQ(other.SceneLevel(), 3);
    EXPECT_EQ(other.ValueA(), 42.5f);
    EXPECT_EQ(other.ValueB(), 7u);
    EXPECT_EQ(other.ProjectPath(), path);
    // Opening also points the runtime's project search folder at the folder holding the file.
    EXPECT_EQ(platform::GetRuntime().search.projectFolder, platform::FolderOfPath(path));
    // The one sequence key set before saving comes back at frame 20.
    ASSERT_EQ(other.Sequence().KeyCount(), 1);
    ASSERT_NE(other.Sequence().Find(20), nullptr);
}

TEST_F(ProjectTest, MissingSceneFileLeavesItsSlotEmpty) {
    std::vector<std::string> paths;
    for (int slot = 0; slot < 4; ++slot) {
        paths.push_back(WriteScene("s" + std::to_string(slot) + ".X2", "S" + std::to_string(slot)));
    }
    const std::string projectPath = dir / "four.P3";
    ASSERT_TRUE(platform::WriteWholeFile(
        projectPath, RecordWith({{0, paths[0]}, {1, paths[1]}, {2, paths[2]}, {3, paths[3]}})));
    // The record still names slot 3, but its file is gone before the project is opened.
    std::filesystem::remove(paths[3]);

    ASSERT_TRUE(project->OpenProject(projectPath));
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_NE(project->SceneAt(slot), nullptr) << slot;
        EXPECT_EQ(project->SceneAt(slot)->Name(), "S" + std::to_string(slot));
        EXPECT_EQ(project->ScenePath(slot), paths[static_cast<size_t>(slot)]);
    }
    // The slot whose file is missing stays null and is not counted; the other three keep their
    // files' names and paths.
    EXPECT_EQ(project->SceneAt(3), nullptr);
    EXPECT_EQ(project->SceneCount(), 3);
    // Slot 0 is the first occupied slot, so it becomes current.
    EXPECT_EQ(project->CurrentSlot(), 0);
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, project->SceneAt(0));
}

TEST_F(ProjectTest, ReplaceModeReturnsTheLastSlotAndDropsEveryOldScene) {
    // Slot 1 holds Old and slot 0 the project's first scene; Replace must drop both.
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("old.X2", "Old"), -1), 1);
    const std::string a = WriteScene("a.X2", "A");
    const std::string b = WriteScene("b.X2", "B");
    // Scenes load into the slots the record names, 2 and 5, and the last slot loaded, 5, is
    // returned.
    EXPECT_EQ(project->ApplyProjectRecord(RecordWith({{2, a}, {5, b}}), ApplyMode::Replace), 5);
    EXPECT_EQ(project->SceneAt(0), nullptr);
    EXPECT_EQ(project->SceneAt(1), nullptr);
    ASSERT_NE(project->SceneAt(2), nullptr);
    EXPECT_EQ(project->SceneAt(5)->Name(), "B");
    // The first occupied slot becomes current; the runtime never points at a
    // scene that went.
    EXPECT_EQ(project->CurrentSlot(), 2);
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, project->SceneAt(2));
    // One past slot 5, the highest occupied slot.
    EXPECT_EQ(project->SceneCountBound(), 6);
}

TEST_F(ProjectTest, ReplaceModeWithoutLoadableScenesKeepsOneEmptyScene) {
    // No scene in the record loads, so -1 comes back; the project still ends with exactly one
    // scene, and that scene is current in the runtime.
    EXPECT_EQ(project->ApplyProjectRecord(RecordWith({{4, dir / "none.X2"}}), ApplyMode::Replace),
              -1);
    EXPECT_EQ(project->SceneCount(), 1);
    ASSERT_NE(project->CurrentScene(), nullptr);
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, project->CurrentScene());
}

TEST_F(ProjectTest, AppendModePutsTheFirstSceneIntoTheLowestFreeSlot) {
    // Slots 0 and 1 are taken before appending.
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("one.X2", "One"), -1), 1);
    Scene* current = project->CurrentScene();
    const std::string added = WriteScene("added.X2", "Added");
    const std::string more = WriteScene("more.X2", "More");
    // Stored slot numbers are not kept: slot 0's scene goes to the lowest free slot, 2, and slot
    // 7's to the next free one, 3, which is returned. The current scene does not change.
    EXPECT_EQ(project->ApplyProjectRecord(RecordWith({{0, added}, {7, more}}), ApplyMode::Append),
              3);
    ASSERT_NE(project->SceneAt(2), nullptr);
    EXPECT_EQ(project->SceneAt(2)->Name(), "Added");
    EXPECT_EQ(project->SceneAt(3)->Name(), "More");
    EXPECT_EQ(project->SceneAt(1)->Name(), "One");
    EXPECT_EQ(project->CurrentScene(), current);

    // Slot 0 is never filled by appending, even when it is free.
    ASSERT_EQ(project->ApplyProjectRecord(RecordWith({{4, more}}), ApplyMode::Replace), 4);
    ASSERT_EQ(project->SceneAt(0), nullptr);
    // Appending then starts at slot 1 and returns it.
    EXPECT_EQ(project->ApplyProjectRecord(RecordWith({{0, added}}), ApplyMode::Append), 1);
    EXPECT_EQ(project->SceneAt(0), nullptr);
    EXPECT_EQ(project->SceneAt(1)->Name(), "Added");
}

TEST_F(ProjectTest, DamagedProjectFileIsReportedAndChangesNothing) {
    project->SetName("Kept");
    const std::string path = dir / "bad.P3";
    // Bytes that do not form a store image the project can read.
    const uint8_t junk[] = {0xff, 0xff, 0xff, 0x7f, 1, 2, 3};
    ASSERT_TRUE(platform::WriteWholeFile(path, junk, sizeof junk));
    // The failed open keeps the project's settings and posts exactly one message.
    EXPECT_FALSE(project->OpenProject(path));
    EXPECT_EQ(project->Name(), "Kept");
    EXPECT_EQ(messages.Messages().size(), 1u);
    // A path that does not exist is ignored without a message.
    messages.Clear();
    EXPECT_FALSE(project->OpenProject(dir / "absent.P3"));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(project->Name(), "Kept");
}

TEST_F(ProjectTest, SeekShowsTheSceneOfAKeyExactlyAtTheFrame) {
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("1.X2", "One"), -1), 1);
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("2.X2", "Two"), -1), 2);
    project->SetKeysPerSecond(10.0f);
    // Frame 0 shows slot 1 and frame 50 shows slot 2.
    project->SetSequenceKey(0, 1);
    project->SetSequenceKey(50, 2);
    // Every clock is set running so the test can see that seeking stops them.
    for (int32_t slot = 0; slot < 3; ++slot) {
        project->SceneAt(slot)->Clock().Play(anim::PlayMode::Loop);
    }

    // 5.0 s at 10 keys per second is frame 50, exactly on slot 2's key.
    project->SeekProject(5.0);
    EXPECT_EQ(project->CurrentSlot(), 2);
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, project->SceneAt(2));
    // The project time is the seek time itself.
    EXPECT_EQ(project->Time(), 5.0);

    project->SeekProject(7.0);
    EXPECT_EQ(project->CurrentSlot(), 0);
    // Frame 70: the keys at 0 and 50 lie before it, one frame each for
    // slots 1 and 2; the default scene has the other 68. Every clock stops.
    EXPECT_NEAR(project->SceneAt(0)->Clock().Time(), 6.8f, 1e-5f);
    EXPECT_NEAR(project->SceneAt(1)->Clock().Time(), 0.1f, 1e-6f);
    EXPECT_NEAR(project->SceneAt(2)->Clock().Time(), 0.1f, 1e-6f);
    for (int32_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(project->SceneAt(slot)->Clock().Direction(), 0) << slot;
    }
}

TEST_F(ProjectTest, SeekFoldsEachSceneTimeByItsPlayMode) {
    struct Case {
        anim::PlayMode mode;
        double seek;
        float shown;
    };
    // Length 10 s; the default scene shows the whole time.
    const Case cases[] = {
        {anim::PlayMode::Loop, 25.0, 5.0f},     {anim::PlayMode::PingPong, 25.0, 5.0f},
        {anim::PlayMode::Once, 25.0, 10.0f},    {anim::PlayMode::PingPong, 15.0, 5.0f},
        {anim::PlayMode::PingPong, 12.0, 8.0f}, {anim::PlayMode::Loop, 3.0, 3.0f},
    };
    // Only slot 0 exists and there are no keys, so the whole seek time goes to its clock, folded
    // with length 10: Loop 25 gives 25 mod 10 = 5; PingPong takes 20 s per round trip, so 25 gives
    // 5, 15 gives 20 - 15 = 5 and 12 gives 20 - 12 = 8; Once stops at the length, 10.
    for (const Case& c : cases) {
        Scene& scene = *project->SceneAt(0);
        // The same scene is reused, so length and mode are set again before each seek.
        scene.Clock().SetLength(10.0f);
        scene.Clock().SetMode(static_cast<int32_t>(c.mode));
        project->SeekProject(c.seek);
        EXPECT_NEAR(scene.Clock().Time(), c.shown, 1e-4f)
            << static_cast<int>(c.mode) << " at " << c.seek;
    }
}

TEST_F(ProjectTest, TickSwitchesScenesAsKeysArePassed) {
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("1.X2", "One"), -1), 1);
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("2.X2", "Two"), -1), 2);
    project->SetSequenceKey(0, 1);
    project->SetSequenceKey(50, 2);
    // Slot 0 is made current first, so the first tick has to switch.
    project->SetActiveScene(0);

    // Tick takes a project time; at 0.001 the key at frame 0 is in effect.
    project->Tick(0.001);
    EXPECT_EQ(project->CurrentSlot(), 1);
    // Between keys the slot last switched to stays current; frame 49 is still before the key at
    // 50.
    project->Tick(4.9);
    EXPECT_EQ(project->CurrentSlot(), 1);
    project->Tick(5.2);  // passes frame 50
    EXPECT_EQ(project->CurrentSlot(), 2);
    project->Tick(9.0);
    EXPECT_EQ(project->CurrentSlot(), 2);
    project->Tick(1.0);  // back in time: the key at 0 is in effect
    EXPECT_EQ(project->CurrentSlot(), 1);
    // Ticking leaves the scene clocks running.
    project->SceneAt(1)->Clock().Play(anim::PlayMode::Once);
    project->Tick(2.0);
    EXPECT_EQ(project->SceneAt(1)->Clock().Direction(), 1);
}

TEST_F(ProjectTest, PlayerTicksCountFromTheFirstOneAtAMillisecond) {
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("1.X2", "One"), -1), 1);
    project->SetSequenceKey(30, 1);
    project->SetActiveScene(0);

    // The first call only fixes the starting wall time; project time begins at 0.001.
    project->PlayerTick(120.0);
    EXPECT_DOUBLE_EQ(project->Time(), 0.001);
    EXPECT_EQ(project->CurrentSlot(), 0);
    project->PlayerTick(122.5);
    // Later calls add the elapsed wall time: 122.5 - 120 = 2.5, plus 0.001, gives 2.501.
    EXPECT_DOUBLE_EQ(project->Time(), 2.501);
    EXPECT_EQ(project->CurrentSlot(), 0);
    project->PlayerTick(123.1);  // project time 3.101 passes frame 30
    EXPECT_EQ(project->CurrentSlot(), 1);
}

TEST_F(ProjectTest, SetActiveSceneIgnoresEmptyAndForeignSlots) {
    std::filesystem::create_directories(dir / "sub");
    // The scene lives in a subfolder so the folder updates checked below can be told apart from
    // dir.
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("sub/third.X2", "Third"), -1), 1);
    project->SetActiveScene(0);
    ASSERT_EQ(project->CurrentSlot(), 0);
    // None of these slots holds a scene, so each call leaves slot 0 current.
    for (int32_t slot : {-1, 2, 49, 50, 1000}) {
        project->SetActiveScene(slot);
        EXPECT_EQ(project->CurrentSlot(), 0) << slot;
    }
    // A last time is set so that the reset to -1 on activation can be seen.
    project->SceneAt(1)->SetLastTime(3.0f);
    project->SetActiveScene(1);
    EXPECT_EQ(project->CurrentSlot(), 1);
    EXPECT_EQ(project->SceneAt(1)->LastTime(), -1.0f);
    // Activating also points the last and the current scene search folders at the scene's folder,
    // with a trailing slash.
    EXPECT_EQ(platform::GetRuntime().search.lastSceneFolder, dir / "sub/");
    EXPECT_EQ(platform::GetRuntime().search.currentSceneFolder, dir / "sub/");
}

TEST_F(ProjectTest, DeletingTheCurrentSceneHandsOverToTheNextAndDropsItsKeys) {
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("1.X2", "One"), -1), 1);
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("2.X2", "Two"), -1), 2);
    // Keys at 0 and 20 show slot 1 and the key at 10 shows slot 2.
    project->SetSequenceKey(0, 1);
    project->SetSequenceKey(10, 2);
    project->SetSequenceKey(20, 1);
    project->SetActiveScene(1);

    // Deleting the current slot 1 moves current to the next occupied slot, 2, and removes both
    // keys that named slot 1, leaving the one at 10.
    project->DeleteSceneFromProject(1);
    EXPECT_EQ(project->SceneAt(1), nullptr);
    EXPECT_EQ(project->CurrentSlot(), 2);
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, project->SceneAt(2));
    EXPECT_EQ(project->Sequence().KeyCount(), 1);
    EXPECT_NE(project->Sequence().Find(10), nullptr);

    // The last slot hands over to the first.
    project->DeleteSceneFromProject(2);
    EXPECT_EQ(project->CurrentSlot(), 0);
    // The key at 10 named slot 2, so the sequence is now empty.
    EXPECT_EQ(project->Sequence().KeyCount(), 0);

    // The only scene is emptied and kept.
    project->SceneAt(0)->SetName("Busy");
    project->DeleteSceneFromProject(0);
    ASSERT_NE(project->SceneAt(0), nullptr);
    EXPECT_EQ(project->SceneAt(0)->Name(), Scene::kDefaultName);
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, project->SceneAt(0));
}

TEST_F(ProjectTest, DeletingAnotherSceneKeepsTheCurrentOne) {
    ASSERT_EQ(project->OpenSceneIntoProject(WriteScene("1.X2", "One"), -1), 1);
    project->SetActiveScene(0);
    // Slot 1 is not current, so current stays at 0 and only slot 1's scene and path go.
    project->DeleteSceneFromProject(1);
    EXPECT_EQ(project->SceneAt(1), nullptr);
    EXPECT_EQ(project->CurrentSlot(), 0);
    EXPECT_EQ(project->ScenePath(1), "");
    project->DeleteSceneFromProject(1);  // already empty
    EXPECT_EQ(project->SceneCount(), 1);
}

TEST_F(ProjectTest, OpenSceneIntoProjectNewOrOther) {
    const std::string first = WriteScene("first.X2", "First");
    // With -1 the scene goes to the lowest free slot and becomes current.
    EXPECT_EQ(project->OpenSceneIntoProject(first, -1), 1);
    EXPECT_EQ(project->CurrentSlot(), 1);
    EXPECT_EQ(project->ScenePath(1), first);

    // "Open Other": into the current scene; the slot value comes back.
    const std::string other = WriteScene("other.X2", "Other");
    EXPECT_EQ(project->OpenSceneIntoProject(other, 0), 0);
    EXPECT_EQ(project->SceneAt(1)->Name(), "Other");
    EXPECT_EQ(project->ScenePath(1), other);
    // Loading into the current slot adds no scene.
    EXPECT_EQ(project->SceneCount(), 2);

    // A missing file fails both for a new slot and for the current one.
    EXPECT_EQ(project->OpenSceneIntoProject(dir / "missing.X2", -1), -1);
    EXPECT_EQ(project->OpenSceneIntoProject(dir / "missing.X2", 0), -1);
    // A file that is not a scene is not placed.
    EXPECT_EQ(project->OpenSceneIntoProject(WriteScene("empty.X2", ""), -1), -1);
    EXPECT_EQ(project->SceneCount(), 2);
    // Without a chooser installed nothing is chosen.
    EXPECT_EQ(project->OpenSceneIntoProject("", -1), -1);

    // Every slot taken.
    for (int32_t slot = 2; slot < scene::kProjectSlots; ++slot) {
        // Slots 2 up to the last are filled one by one, and each call returns the slot it filled.
        ASSERT_EQ(project->OpenSceneIntoProject(first, -1), slot);
    }
    // With no free slot left the scene is not placed.
    EXPECT_EQ(project->OpenSceneIntoProject(first, -1), -1);
}

TEST_F(ProjectTest, OpenDialogsAskWithTheirTitles) {
    std::vector<platform::OpenFileRequest> asked;
    const std::string sceneFile = WriteScene("chosen.X2", "Chosen");
    // The chooser records each request and always answers with the scene file.
    platform::SetOpenFileChooser([&](const platform::OpenFileRequest& request) {
        asked.push_back(request);
        return std::optional<std::string>(sceneFile);
    });
    // An empty path asks the chooser, and its answer loads into the first free slot, 1.
    EXPECT_EQ(project->OpenSceneIntoProject("", -1), 1);
    EXPECT_FALSE(project->OpenProject(""));  // the chosen file is no project
    // Each empty path asked the chooser once, in call order.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Load Scene");
    EXPECT_EQ(asked[0].filters.at(0).label, "X2-Files (*.X2)");
    EXPECT_EQ(asked[1].title, "Load Project");
    EXPECT_EQ(asked[1].filters.at(0).label, "P3-Files (*.P3)");
}

TEST_F(ProjectTest, SaveAllScenesOffersTheChooserForScenesWithoutAFile) {
    const std::string kept = WriteScene("kept.X2", "Kept");
    ASSERT_EQ(project->OpenSceneIntoProject(kept, -1), 1);
    project->SceneAt(1)->SetName("Kept Changed");
    project->SceneAt(0)->SetName("Fresh");

    std::vector<std::string> titles;
    // The chooser answers a project request with all.P3 and every other request with fresh.X2.
    platform::SetSaveFileChooser([&](const platform::OpenFileRequest& request) {
        titles.push_back(request.title);
        if (request.title == "Save Project") {
            return std::optional<std::string>(dir / "all.P3");
        }
        return std::optional<std::string>(dir / "fresh.X2");
    });
    // Slot 0 has no file, so its save asks with a title built from the scene's name; slot 1 is
    // written to its own file without asking; then the project, having no path, asks for one.
    project->SaveAllScenes();
    EXPECT_EQ(titles, (std::vector<std::string>{"Save > Fresh < As", "Save Project"}));
    EXPECT_EQ(project->ScenePath(0), dir / "fresh.X2");
    const std::string changed = "Kept Changed";
    EXPECT_EQ(platform::ReadWholeFile(kept).value_or(platform::Bytes{}),
              platform::Bytes(changed.begin(), changed.end()));
    // Both slots now have files, so the project holds keys 100 and 101 in front of the fixed ones.
    EXPECT_EQ(KeysOf(platform::ReadWholeFile(dir / "all.P3").value()),
              (std::vector<int32_t>{100, 101, 1, 2, 3, 10, 11}));

    // With the project file in place, it is saved there without asking.
    titles.clear();
    project->SaveAllScenes();
    EXPECT_TRUE(titles.empty());
}

TEST_F(ProjectTest, SaveAllScenesWithoutAChooserSavesWhatHasAFile) {
    const std::string kept = WriteScene("kept.X2", "Kept");
    ASSERT_EQ(project->OpenSceneIntoProject(kept, -1), 1);
    project->SceneAt(1)->SetName("Renamed");
    // Without a chooser the scene without a file and the project without a path are skipped, while
    // the scene with a file is still written.
    project->SaveAllScenes();
    EXPECT_EQ(project->ScenePath(0), "");
    EXPECT_EQ(project->ProjectPath(), "");
    const platform::Bytes expected{'R', 'e', 'n', 'a', 'm', 'e', 'd'};
    EXPECT_EQ(platform::ReadWholeFile(kept).value_or(platform::Bytes{}), expected);
}

TEST_F(ProjectTest, OlderHeaderIsReadWhenTheNewOneIsAbsent) {
    store::KeyedChunkStore stored;
    // An older header under key 0, read because the newer keys are absent: the name at offset 0,
    // keys per second as a float at 256, the two bytes at 512 read low byte first as the
    // screensaver id 0x1234, and the scene level at 514.
    std::vector<uint8_t> header(516, 0);
    const std::string name = "Old Tank";
    std::copy(name.begin(), name.end(), header.begin());
    platform::PutF32(header.data() + 256, 8.0f);
    header[512] = 0x34;
    header[513] = 0x12;
    header[514] = 5;
    stored.Set(0, header);
    // The record names no scenes, so -1 comes back, yet the header's settings are still taken.
    EXPECT_EQ(project->ApplyProjectRecord(stored.SerializeToVector(), ApplyMode::Append), -1);
    EXPECT_EQ(project->Name(), "Old Tank");
    EXPECT_EQ(project->KeysPerSecond(), 8.0f);
    EXPECT_EQ(project->ScreensaverId(), 0x1234);
    EXPECT_EQ(project->SceneLevel(), 5);
}

}  // namespace

namespace {

// The same project operations on real scene files.
class ProjectFileTest : public scenetest::SceneFixture {};

TEST_F(ProjectFileTest, ScenesAndSequenceComeBackFromTheProjectFile) {
    const std::string box = WriteBoxFile("box.x", 2.0f, 2.0f, 2.0f);
    const std::string projectPath = dir / "real.P3";
    {
        // This project uses the default scene file functions, not NameFiles.
        scene::Project project;
        ASSERT_GE(project.CurrentScene()->AddObjectFromFile(box), 0);
        ASSERT_GE(project.CurrentScene()->AddObjectFromFile(box), 0);
        // Saving the current scene to first.X2 gives slot 0 the file the project then records.
        ASSERT_TRUE(scene::SaveScene(*project.CurrentScene(), dir / "first.X2"));
        {
            scene::Scene second;
            ASSERT_GE(second.AddObjectFromFile(box), 0);
            ASSERT_TRUE(scene::SaveScene(second, dir / "second.X2"));
        }
        ASSERT_EQ(project.OpenSceneIntoProject(dir / "second.X2", -1), 1);
        // Frame 30 shows slot 1.
        project.SetSequenceKey(30, 1);
        ASSERT_TRUE(project.SaveProject(projectPath));
    }
    scene::Project reopened;
    ASSERT_TRUE(reopened.OpenProject(projectPath));
    ASSERT_EQ(reopened.SceneCount(), 2);
    // Scene names come from the file names without their extensions.
    EXPECT_EQ(reopened.SceneAt(0)->Name(), "first");
    EXPECT_EQ(reopened.SceneAt(0)->ObjectCount(), 2);
    EXPECT_EQ(reopened.SceneAt(1)->Name(), "second");
    EXPECT_EQ(reopened.SceneAt(1)->ObjectCount(), 1);
    EXPECT_EQ(reopened.ScenePath(1), dir / "second.X2");
    EXPECT_EQ(reopened.CurrentSlot(), 0);
    // 3.0 s lands on frame 30, so slot 1 becomes current.
    reopened.SeekProject(3.0);
    EXPECT_EQ(reopened.CurrentSlot(), 1);
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
