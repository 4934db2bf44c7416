/*
 * Checks how store::FindResourceFile turns a stored path, often one written on another machine,
 * into a file that exists now, using the folders in a platform::SearchLocations. The fixture
 * creates temp, scene, project, include and program folders, with three program subfolders, inside
 * a fresh temporary folder. Put drops a one-byte file at a relative spot, and Find searches those
 * locations. The tests cover folder order, changes of case and extension, the working folder, and
 * paths that must not resolve.
 */
#include "store/ResourceSearch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

class ResourceSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"temp", "scene", "project", "include", "prog/Textures",
                                   "prog/Objects", "prog/Extra"}) {
            platform::MakeFolders(dir / folder);
        }
        locations.tempFolder = dir / "temp";
        locations.lastSceneFolder = dir / "scene";
        locations.projectFolder = dir / "project";
        locations.resourceIncludeFolder = dir / "include";
        locations.programFolder = dir / "prog";
        locations.subfolders = {"Textures", "Objects", "Extra"};
    }
    void Put(const std::string& relative) {
        platform::MakeFolders(platform::FolderOfPath(dir / relative));
        platform::WriteWholeFile(dir / relative, platform::Bytes{1});
    }
    std::optional<std::string> Find(const std::string& wanted) {
        return store::FindResourceFile(wanted, locations);
    }

    testsupport::TempDir dir;
    platform::SearchLocations locations;
};

// Each Put adds the file to a place searched before the previous one, so every lookup must switch
// to the newest copy: the program subfolder, then the project, scene and temp folders, and finally
// a path that exists as given beats them all.
TEST_F(ResourceSearchTest, FindsMovedFilesInOrder) {
    Put("prog/Objects/reef.x");
    EXPECT_EQ(Find("C:\\Quillax\\objects\\reef.x"), dir / "prog/Objects/reef.x");
    Put("project/reef.x");
    EXPECT_EQ(Find("C:\\Quillax\\objects\\reef.x"), dir / "project/reef.x");
    Put("scene/reef.x");
    EXPECT_EQ(Find("C:\\Quillax\\objects\\reef.x"), dir / "scene/reef.x");
    Put("temp/reef.x");
    EXPECT_EQ(Find("C:\\Quillax\\objects\\reef.x"), dir / "temp/reef.x");
    Put("here/reef.x");
    EXPECT_EQ(Find(dir / "here/reef.x"), dir / "here/reef.x");
}

TEST_F(ResourceSearchTest, TriesOtherImageExtensionsAndCase) {
    Put("prog/Textures/Sand.JPG");
    EXPECT_EQ(Find("d:\\art\\sand.jpg"), dir / "prog/Textures/Sand.JPG");
    Put("prog/Extra/rock.dds");
    EXPECT_EQ(Find("rock.bmp"), dir / "prog/Extra/rock.dds");
    Put("include/kelp.tga");
    EXPECT_EQ(Find("/old/place/kelp.tga"), dir / "include/kelp.tga");
}

TEST_F(ResourceSearchTest, AFileFoundThroughTheWorkingFolderIsNamedAbsolutely) {
    Put("work/Sand.png");
    // Both lookups run while the work folder is current; it is restored before the checks so the
    // rest of the run sees the old working folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir / "work");
    auto exact = Find("Sand.png");
    auto otherCase = Find("./sand.PNG");
    std::filesystem::current_path(before);
    EXPECT_EQ(exact, dir / "work/Sand.png");
    EXPECT_EQ(otherCase, dir / "work/Sand.png");
}

TEST_F(ResourceSearchTest, ShortOrMissingPathsAreNotFound) {
    // A file named ab sits in the program folder, yet "ab" must not resolve, so very short names
    // are refused; a name ending in a slash has no file part at all.
    Put("prog/ab");
    EXPECT_FALSE(Find("ab").has_value());
    EXPECT_FALSE(Find("").has_value());
    EXPECT_FALSE(Find("nowhere/missing.bmp").has_value());
    EXPECT_FALSE(Find("folder/").has_value());
}

}  // namespace
