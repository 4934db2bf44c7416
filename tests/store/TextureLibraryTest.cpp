/*
 * Exercises store::TextureLibrary, which hands out integer ids for textures loaded through a gfx
 * device. File textures take ids from 1 to 999, are shared by path with a reference count, can
 * animate through numbered sibling files, and carry a colour key. Ids from 1001 name cube render
 * targets, while 2001 to 2049 and 2100 to 2119 are forwarded to a render-texture source. Used
 * textures are saved as a keyed chunk list and loaded back, with ids that are already taken
 * remapped. The fixture resets the shared runtime, clears the search subfolders and installs a
 * recording device before every test.
 */
#include "store/TextureLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "gfx/device/RecordingDevice.h"
#include "gfx/image/Dds.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "gfx/image/Resample.h"
#include "platform/ByteIo.h"
#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "store/KeyedChunkStore.h"
#include "store/ResourcePack.h"
#include "support/TempDir.h"

namespace {

using store::TextureLibrary;
using store::TextureRemap;

// Creates an image and writes argb into every whole texel of level 0; a 4 × 4 A8R8G8B8 image has
// 64 bytes and so gets 16 writes.
gfx::Image Solid(gfx::Format format, uint32_t argb, uint32_t width = 4, uint32_t height = 4) {
    gfx::Image image = *gfx::Image::Create(format, width, height);
    const uint32_t bpp = gfx::BytesPerTexel(format);
    auto surface = image.Surface(0, 0);
    for (size_t i = 0; i + bpp <= surface.size(); i += bpp) {
        gfx::WriteTexel(format, argb, &surface[i]);
    }
    return image;
}

class TextureLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        library.SetDevice(&device);
    }
    void TearDown() override { platform::GetRuntime().Reset(); }

    // A PNG of one colour in the test folder; returns its full path.
    std::string PutPng(const std::string& name, uint32_t argb, uint32_t size = 4) {
        const std::string path = dir / name;
        EXPECT_TRUE(gfx::WritePng(path, Solid(gfx::Format::A8R8G8B8, argb, size, size)));
        return path;
    }
    std::string PutDds(const std::string& name, const gfx::Image& image) {
        const std::string path = dir / name;
        EXPECT_TRUE(platform::WriteWholeFile(path, gfx::WriteDds(image)));
        return path;
    }
    // The path is taken by value, so AddTexture's write-back of the found path never reaches the
    // caller; a wanted id of -1 leaves the choice to the library.
    int32_t Add(std::string path, int32_t wanted = -1) { return library.AddTexture(path, wanted); }
    // Level 0 of a loaded file texture, as stored on the device.
    std::vector<uint8_t> Level0(int32_t id) { return library.Record(id)->texture->LevelData(0); }
    // The next frame: the clock moves on by step seconds.
    std::shared_ptr<gfx::Texture> NextFrame(int32_t id, float step) {
        // Both the per-frame step and the absolute clock move before GetTexture, which is where an
        // animated record picks its frame.
        auto& runtime = platform::GetRuntime();
        runtime.frameStep = step;
        runtime.absoluteTime += step;
        return library.GetTexture(id);
    }

    testsupport::TempDir dir;
    gfx::RecordingDevice device;
    TextureLibrary library;
};

TEST_F(TextureLibraryTest, SameFileIsSharedAndCounted) {
    const std::string path = PutPng("Rock.png", 0xff808080);
    // Ids start at 1, since slot 0 stands for no texture.
    const int32_t first = Add(path);
    ASSERT_EQ(first, 1);
    // Another folder spelling and another case still name the same file.
    const int32_t second = Add(dir / "ROCK.PNG");
    EXPECT_EQ(second, first);
    EXPECT_EQ(library.Record(first)->referenceCount, 2);

    // The first release only drops the count to 1; the record and its texture stay until the
    // second release.
    library.ReleaseTexture(first);
    ASSERT_NE(library.Record(first), nullptr);
    EXPECT_NE(library.GetTexture(first), nullptr);
    library.ReleaseTexture(first);
    EXPECT_EQ(library.Record(first), nullptr);
    EXPECT_EQ(library.GetTexture(first), nullptr);
    // Releasing what is gone, or ids that never were, changes nothing.
    library.ReleaseTexture(first);
    library.ReleaseTexture(0);
    library.ReleaseTexture(-3);
    library.ReleaseTexture(1000);
}

TEST_F(TextureLibraryTest, AddWritesTheFoundPathBack) {
    PutPng("kelp.png", 0xff00ff00);
    platform::GetRuntime().search.lastSceneFolder = dir.Path();
    std::string path = "C:\\Aquarium\\Textures\\KELP.png";
    // AddTexture finds kelp.png through the last scene folder and overwrites path with the place
    // it was found; name keeps only the file name.
    const int32_t id = library.AddTexture(path, -1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(path, dir / "kelp.png");
    EXPECT_EQ(library.Record(id)->name, "kelp.png");
    EXPECT_EQ(library.Record(id)->path, dir / "kelp.png");

    std::string missing = dir / "nothere.png";
    EXPECT_EQ(library.AddTexture(missing, -1), -1);
    EXPECT_EQ(missing, dir / "nothere.png");
}

TEST_F(TextureLibraryTest, UndecodableFileIsRefusedWithAMessage) {
    platform::WriteWholeFile(dir / "broken.png", platform::Bytes{0x89, 'P', 'N', 'G', 1, 2});
    platform::MessageRecorder messages;
    EXPECT_EQ(Add(dir / "broken.png"), -1);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].find("broken.png"), std::string::npos);
    // A failed load uses up no id, so the bound is still 1.
    EXPECT_EQ(library.NextIdBound(), 1);

    platform::GetRuntime().playing = true;
    messages.Clear();
    EXPECT_EQ(Add(dir / "broken.png"), -1);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(TextureLibraryTest, NoDeviceLoadsNothing) {
    library.SetDevice(nullptr);
    EXPECT_EQ(Add(PutPng("a.png", 0xffffffff)), -1);
}

TEST_F(TextureLibraryTest, WantedIdIsTakenWhenFree) {
    const std::string a = PutPng("a.png", 0xffff0000);
    const std::string b = PutPng("b.png", 0xff0000ff);
    // Wanted id 7 is free, so it is used and the bound moves past it to 8.
    EXPECT_EQ(Add(a, 7), 7);
    EXPECT_EQ(library.NextIdBound(), 8);
    // 7 holds another file: the lowest free id.
    EXPECT_EQ(Add(b, 7), 1);
    // 7 holds this very file: it is shared.
    EXPECT_EQ(Add(a, 7), 7);
    EXPECT_EQ(library.Record(7)->referenceCount, 2);
    // Slot 0 stands for "no texture" and is never handed out.
    EXPECT_EQ(Add(PutPng("c.png", 0xff00ff00), 0), 2);
    EXPECT_EQ(Add(PutPng("d.png", 0xff00ff00), 5000), 3);
}

TEST_F(TextureLibraryTest, MirrorRequestBuildsMirroredMipsAndIsNotSaved) {
    // A texture whose left and right edges differ: wrapped filtering blends
    // them at the border, mirrored filtering does not.
    gfx::Image image = *gfx::Image::Create(gfx::Format::A8R8G8B8, 8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            gfx::WriteTexel(gfx::Format::A8R8G8B8, x < 4 ? 0xffff0000 : 0xff0000ff,
                            &image.Surface(0, 0)[(y * 8 + x) * 4]);
        }
    }
    ASSERT_TRUE(gfx::WritePng(dir / "edge.png", image));
    ASSERT_TRUE(gfx::WritePng(dir / "plain.png", image));

    // kMirrorFilterRequest passed in place of an id asks for mirrored mip filtering; the texture
    // still gets the lowest free id, 1.
    const int32_t mirrored = Add(dir / "edge.png", store::kMirrorFilterRequest);
    const int32_t plain = Add(dir / "plain.png");
    ASSERT_EQ(mirrored, 1);
    ASSERT_EQ(plain, 2);
    EXPECT_TRUE(library.Record(mirrored)->mirrorFiltering);
    EXPECT_FALSE(library.Record(plain)->mirrorFiltering);

    gfx::Image expectMirrored = image;
    gfx::GenerateMips(expectMirrored, gfx::ImageFilterFromFlags(0x70004));
    gfx::Image expectPlain = image;
    gfx::GenerateMips(expectPlain, gfx::ImageFilter{});
    const auto& texture = *library.Record(mirrored)->texture;
    // An 8 × 8 image has levels of 8, 4, 2 and 1 texels per side, hence four. Level 1 must match
    // mips built with the given filter flags, and the plain file's level 1 must match default
    // filtering.
    ASSERT_EQ(texture.LevelCount(), 4u);
    const auto level1 = expectMirrored.Surface(0, 1);
    EXPECT_EQ(texture.LevelData(1), std::vector<uint8_t>(level1.begin(), level1.end()));
    const auto plain1 = expectPlain.Surface(0, 1);
    EXPECT_EQ(library.Record(plain)->texture->LevelData(1),
              std::vector<uint8_t>(plain1.begin(), plain1.end()));
    EXPECT_NE(level1.size(), 0u);

    // Mirror-filtered textures are left out of the saved list even when marked used, so key 101 is
    // absent and key 102 is present.
    library.MarkUsed(mirrored);
    library.MarkUsed(plain);
    store::KeyedChunkStore list;
    ASSERT_TRUE(list.Load(library.SaveTextureList()));
    EXPECT_FALSE(list.Has(100 + mirrored));
    EXPECT_TRUE(list.Has(100 + plain));
}

TEST_F(TextureLibraryTest, NumberedFilesPlayAsASequenceAndWrap) {
    for (int n = 0; n <= 5; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "water%02d.png", n);
        PutPng(name, 0xff000000u | static_cast<uint32_t>(n * 40));
    }
    // Loading water00.png also loads water01 to water05 as frames. frameCount counts those five
    // siblings, and frames holds the base at 0, the siblings at 1 to 5 and a null entry at 6.
    const int32_t id = Add(dir / "water00.png");
    ASSERT_GT(id, 0);
    const store::TextureRecord& record = *library.Record(id);
    EXPECT_EQ(record.frameCount, 5);
    EXPECT_FLOAT_EQ(record.rate, 6.0f);
    ASSERT_EQ(record.frames.size(), 7u);
    EXPECT_EQ(record.frames[0], record.texture);
    for (int n = 1; n <= 5; ++n) {
        ASSERT_NE(record.frames[static_cast<size_t>(n)], nullptr) << n;
    }
    EXPECT_EQ(record.frames[6], nullptr);

    // 1/32 s per frame: the phase grows by 6/32, the frame is trunc(5 × phase).
    const int expected[] = {0, 1, 2, 3, 4, 5, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        auto texture = NextFrame(id, 1.0f / 32.0f);
        EXPECT_EQ(texture, record.frames[static_cast<size_t>(expected[i])]) << "frame " << i;
    }
    // Asking again within the same absolute time does not advance.
    const int32_t current = library.Record(id)->currentFrame;
    library.GetTexture(id);
    library.GetTexture(id);
    EXPECT_EQ(library.Record(id)->currentFrame, current);
}

TEST_F(TextureLibraryTest, SequenceAdvancesOneImagePerThirtiethOfASecond) {
    for (int n = 0; n <= 5; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "glow%02d.png", n);
        PutPng(name, 0xff000000u | static_cast<uint32_t>(n));
    }
    const int32_t id = Add(dir / "glow00.png");
    const store::TextureRecord& record = *library.Record(id);
    // Half a frame into each thirtieth of a second.
    platform::GetRuntime().frameStep = 0.5f / 30.0f;
    platform::GetRuntime().absoluteTime = 1.0;
    library.GetTexture(id);
    for (int image = 1; image <= 5; ++image) {
        EXPECT_EQ(NextFrame(id, 1.0f / 30.0f), record.frames[static_cast<size_t>(image)]);
    }
    // After water05 the sequence starts again at the base image.
    EXPECT_EQ(NextFrame(id, 1.0f / 30.0f), record.frames[0]);
}

TEST_F(TextureLibraryTest, ZeroWithoutNumberedSiblingIsAStillImage) {
    PutPng("map0.png", 0xff112233);
    PutPng("reef00.png", 0xff112233);
    PutPng("reef01.png", 0xff112233);
    PutPng("reef03.png", 0xff112233);
    const int32_t map = Add(dir / "map0.png");
    const int32_t reef = Add(dir / "reef00.png");
    // map0.png has no map1.png beside it, so a single zero does not start a sequence and
    // frameCount stays 0.
    EXPECT_EQ(library.Record(map)->frameCount, 0);
    // The gap at 02 ends the sequence.
    EXPECT_EQ(library.Record(reef)->frameCount, 1);
    auto base = library.Record(map)->texture;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(NextFrame(map, 0.1f), base);
    }
}

TEST_F(TextureLibraryTest, IdsOutsideTheRangesAnswerNull) {
    const int32_t id = Add(PutPng("a.png", 0xffffffff));
    ASSERT_EQ(id, 1);
    // The values lie on and just outside the edges of the cube range from 1001 and of the render
    // ranges 2001 to 2049 and 2100 to 2119. With no cube target and no render source installed,
    // each must give null, while the loaded file id 1 does not.
    for (int32_t none : {0, -1, 1000, 1001, 1029, 1030, 2000, 2050, 2099, 2120, 3000, 3001}) {
        EXPECT_EQ(library.GetTexture(none), nullptr) << none;
    }
    EXPECT_NE(library.GetTexture(1), nullptr);
}

// Stands in for the scene side: it returns the same texture for every index, records each index
// asked for, and reports camera texture 4 as the only one not ready.
class FakeRenderTextures : public store::RenderTextureSource {
public:
    std::shared_ptr<gfx::Texture> SceneTexture(int32_t n) override {
        sceneAsked.push_back(n);
        return scene;
    }
    std::shared_ptr<gfx::Texture> CameraTexture(int32_t n) override {
        cameraAsked.push_back(n);
        return camera;
    }
    bool CameraTextureReady(int32_t n) const override { return n != 4; }

    std::shared_ptr<gfx::Texture> scene;
    std::shared_ptr<gfx::Texture> camera;
    std::vector<int32_t> sceneAsked;
    std::vector<int32_t> cameraAsked;
};

TEST_F(TextureLibraryTest, RenderTexturesComeFromTheSceneSide) {
    FakeRenderTextures source;
    device.CreateTexture(8, 8, 1, gfx::Usage::kRenderTarget, gfx::Format::A8R8G8B8,
                         gfx::Pool::Default, &source.scene);
    device.CreateTexture(8, 8, 1, gfx::Usage::kRenderTarget, gfx::Format::A8R8G8B8,
                         gfx::Pool::Default, &source.camera);
    EXPECT_EQ(library.GetTexture(2001), nullptr);
    EXPECT_TRUE(library.RenderTextureReady(2104));

    library.SetRenderTextureSource(&source);
    EXPECT_EQ(library.GetTexture(2001), source.scene);
    EXPECT_EQ(library.GetTexture(2049), source.scene);
    EXPECT_EQ(library.GetTexture(2100), source.camera);
    EXPECT_EQ(library.GetTexture(2119), source.camera);
    // The library passes id − 2000 for scene textures and id − 2100 for camera textures, so 2001
    // and 2049 become 1 and 49, and 2100 and 2119 become 0 and 19.
    EXPECT_EQ(source.sceneAsked, (std::vector<int32_t>{1, 49}));
    EXPECT_EQ(source.cameraAsked, (std::vector<int32_t>{0, 19}));
    // 2104 maps to camera texture 4, which the fake reports as not ready; file id 5 is not a
    // render id and reads as ready.
    EXPECT_FALSE(library.RenderTextureReady(2104));
    EXPECT_TRUE(library.RenderTextureReady(2105));
    EXPECT_TRUE(library.RenderTextureReady(5));

    library.SetRenderTextureSource(nullptr);
    EXPECT_EQ(library.GetTexture(2001), nullptr);
}

TEST_F(TextureLibraryTest, CubeTargetsAnswerTheirIds) {
    const int32_t first = library.AddCubeTarget("Sky", 64, 1, 2);
    const int32_t second = library.AddCubeTarget("Water", 32, 0, 0);
    ASSERT_EQ(first, 1001);
    ASSERT_EQ(second, 1002);
    EXPECT_EQ(library.CubeCount(), 3);
    const auto texture = library.GetTexture(first);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetKind(), gfx::Texture::Kind::Cube);
    EXPECT_EQ(texture->Width(), 64u);
    EXPECT_TRUE(texture->IsRenderTarget());
    EXPECT_EQ(library.CubeTarget(first)->name, "Sky");

    // ReleaseCubeTextures drops the device textures while the targets remain, so
    // RestoreCubeTextures can bring them back under the same id.
    library.ReleaseCubeTextures();
    EXPECT_EQ(library.GetTexture(first), nullptr);
    library.RestoreCubeTextures();
    EXPECT_NE(library.GetTexture(first), nullptr);

    library.ReleaseCubeTarget(first);
    EXPECT_EQ(library.GetTexture(first), nullptr);
    // Releasing 1001 frees that id for the next cube target; a size of 0 is refused with -1.
    EXPECT_EQ(library.AddCubeTarget("Again", 16, 0, 0), 1001);
    EXPECT_EQ(library.AddCubeTarget("Empty", 0, 0, 0), -1);
}

struct ColourKeyCase {
    const char* name;
    gfx::Format format;
    uint32_t texel;  // as stored in the format
    uint32_t key;
    bool cleared;
};

class TextureColourKey : public TextureLibraryTest,
                         public ::testing::WithParamInterface<ColourKeyCase> {};

TEST_P(TextureColourKey, KeysOnlyTheFormatsThatHaveKeys) {
    const ColourKeyCase& c = GetParam();
    // Each texel is written byte by byte from the low end of c.texel, repeating every bpp bytes.
    // The image is stored as DDS so that its format survives loading, as the next check requires.
    gfx::Image image = *gfx::Image::Create(c.format, 4, 4);
    const uint32_t bpp = gfx::BytesPerTexel(c.format);
    auto surface = image.Surface(0, 0);
    for (size_t i = 0; i < surface.size(); ++i) {
        surface[i] = static_cast<uint8_t>(c.texel >> (8 * (i % bpp)));
    }
    const int32_t id = Add(PutDds("keyed.dds", image));
    ASSERT_GT(id, 0);
    ASSERT_EQ(library.Record(id)->texture->GetFormat(), c.format);
    const std::vector<uint8_t> before = Level0(id);

    EXPECT_TRUE(library.ApplyColourKey(id, c.key, true));
    EXPECT_EQ(library.Record(id)->colourKey, c.key);
    EXPECT_TRUE(library.Record(id)->colourKeyOn);
    const std::vector<uint8_t> after = Level0(id);
    // Texels that match the key are zeroed outright; texels that do not match are left as they
    // were.
    if (c.cleared) {
        EXPECT_EQ(after, std::vector<uint8_t>(before.size(), 0));
    } else {
        EXPECT_EQ(after, before);
    }
    // The drawn texture is the keyed one.
    EXPECT_EQ(library.GetTexture(id), library.Record(id)->texture);

    // Switching the key off keeps the keyed texels until the next load.
    EXPECT_TRUE(library.ApplyColourKey(id, c.key, false));
    EXPECT_FALSE(library.Record(id)->colourKeyOn);
    EXPECT_EQ(Level0(id), after);
}

// In A1R5G5B5, 0xfc00 has the alpha bit and all five red bits set, so a red key clears it and a
// green key does not. In A8R8G8B8 the same RGB is cleared only when its alpha is already 0.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextureColourKey,
    ::testing::Values(
        ColourKeyCase{"R5G6B5", gfx::Format::R5G6B5, 0xf800, 0xff0000, false},
        ColourKeyCase{"A1R5G5B5", gfx::Format::A1R5G5B5, 0xfc00, 0xff0000, true},
        ColourKeyCase{"A1R5G5B5Other", gfx::Format::A1R5G5B5, 0xfc00, 0x00ff00, false},
        ColourKeyCase{"A4R4G4B4", gfx::Format::A4R4G4B4, 0xf0f0, 0x00ff00, true},
        ColourKeyCase{"A8R8G8B8Clear", gfx::Format::A8R8G8B8, 0x00123456, 0x123456, true},
        ColourKeyCase{"A8R8G8B8Opaque", gfx::Format::A8R8G8B8, 0xff123456, 0x123456, false}),
    [](const ::testing::TestParamInfo<ColourKeyCase>& info) { return info.param.name; });

TEST_F(TextureLibraryTest, ColourKeyOfAnEmptySlotFails) {
    EXPECT_FALSE(library.ApplyColourKey(4, 0xff00ff, true));
}

TEST_F(TextureLibraryTest, SavedListHoldsTheUsedTextures) {
    const int32_t a = Add(PutPng("a.png", 0xffff0000), 3);
    const int32_t b = Add(PutPng("b.png", 0xff00ff00), 9);
    const int32_t c = Add(PutPng("c.png", 0xff0000ff));
    ASSERT_EQ(a, 3);
    ASSERT_EQ(b, 9);
    ASSERT_EQ(c, 1);
    library.MarkUsed(a);
    library.MarkUsed(b);
    library.ApplyColourKey(b, 0x00ff00, true);
    // Ids 0 and 2000 are not file textures, so marking them adds nothing to the list.
    library.MarkUsed(0);
    library.MarkUsed(2000);

    store::KeyedChunkStore list;
    ASSERT_TRUE(list.Load(library.SaveTextureList()));
    // Chunk 0 holds the id bound as a four-byte integer: with 9 the highest id, the bound is 10. A
    // UsedCount of 3 is that chunk plus the entries for a and b, since c was never marked.
    const auto bound = list.GetSpan(0);
    ASSERT_EQ(bound.size(), 4u);
    EXPECT_EQ(platform::ByteReader(bound).I32(), 10);
    EXPECT_EQ(list.UsedCount(), 3);
    EXPECT_FALSE(list.Has(100 + c));

    const auto entry = list.GetSpan(100 + b);
    // An entry is 520 bytes: a 255-byte name, a 257-byte path, the key and the on flag. Both
    // strings end in a zero, at byte 254 and at byte 255 + 257 − 1 = 511.
    ASSERT_EQ(entry.size(), 520u);
    platform::ByteReader in(entry);
    EXPECT_EQ(in.FixedString(255), "b.png");
    EXPECT_EQ(in.FixedString(257), dir / "b.png");
    EXPECT_EQ(in.U32(), 0x00ff00u);
    EXPECT_EQ(in.I32(), 1);
    EXPECT_EQ(entry[254], 0);
    EXPECT_EQ(entry[511], 0);

    // Once the marks are cleared, only the bound chunk is written.
    library.ClearUsedMarks();
    ASSERT_TRUE(list.Load(library.SaveTextureList()));
    EXPECT_EQ(list.UsedCount(), 1);
}

// Builds a list entry in the layout SaveTextureList writes, so tests can feed LoadTextureList by
// hand.
std::vector<uint8_t> ListEntry(const std::string& name, const std::string& path, uint32_t key = 0,
                               int32_t keyOn = 0) {
    std::vector<uint8_t> entry;
    platform::ByteWriter out(entry);
    out.FixedString(name, 255);
    out.FixedString(path, 257);
    out.U32(key);
    out.I32(keyOn);
    return entry;
}

TEST_F(TextureLibraryTest, LoadingAListMovesTakenIdsAndReportsThePairs) {
    // This library already holds sand as id 3 and rock as id 12.
    Add(PutPng("one.png", 0xff000001), 1);
    Add(PutPng("two.png", 0xff000002), 2);
    ASSERT_EQ(Add(PutPng("sand.png", 0xffc2b280)), 3);
    ASSERT_EQ(Add(PutPng("rock.png", 0xff555555), 12), 12);
    PutPng("kelp.png", 0xff00aa00);
    PutPng("coral.png", 0xffff7f50);

    store::KeyedChunkStore list;
    std::vector<uint8_t> bound;
    platform::ByteWriter(bound).I32(40);
    list.Set(0, bound);
    list.Set(100 + 12, ListEntry("sand.png", "D:\\old\\sand.png"));  // loaded here as 3
    list.Set(100 + 20, ListEntry("kelp.png", dir / "kelp.png"));     // free: keeps 20
    list.Set(100 + 2, ListEntry("coral.png", dir / "coral.png"));    // 2 is taken by two.png
    list.Set(100 + 30, ListEntry("gone.png", dir / "gone.png"));     // missing: skipped
    platform::GetRuntime().search.lastSceneFolder = dir.Path();

    // Sand is found through the last scene folder and matches id 3, so it is shared there and 12
    // maps to 3. Coral wanted 2, which two.png holds, so it takes the lowest free id, 4. Remaps
    // come in ascending old id, loadedAs keeps the old id or 0 when the id is unchanged, and the
    // missing gone.png leaves 30 empty.
    const std::vector<TextureRemap> remaps = library.LoadTextureList(list.SerializeToVector());
    EXPECT_EQ(remaps, (std::vector<TextureRemap>{{2, 4}, {12, 3}}));
    EXPECT_EQ(library.Record(20)->name, "kelp.png");
    EXPECT_EQ(library.Record(20)->loadedAs, 0);
    EXPECT_EQ(library.Record(4)->name, "coral.png");
    EXPECT_EQ(library.Record(4)->loadedAs, 2);
    EXPECT_EQ(library.Record(3)->loadedAs, 12);
    EXPECT_EQ(library.Record(3)->referenceCount, 2);
    EXPECT_EQ(library.Record(30), nullptr);
    EXPECT_EQ(library.NextIdBound(), 1000);
}

TEST_F(TextureLibraryTest, ListRoundTripKeepsIdsAndKeys) {
    const int32_t a = Add(PutPng("a.png", 0xffff0000), 5);
    gfx::Image image = *gfx::Image::Create(gfx::Format::A1R5G5B5, 2, 2);
    for (uint8_t& byte : image.Surface(0, 0)) {
        byte = 0xff;
    }
    const int32_t b = Add(PutDds("b.dds", image), 8);
    library.MarkUsed(a);
    library.MarkUsed(b);
    library.ApplyColourKey(b, 0xffffff, true);
    const std::vector<uint8_t> saved = library.SaveTextureList();

    TextureLibrary other;
    other.SetDevice(&device);
    // Ids 5 and 8 are free in the new library, so nothing is remapped.
    EXPECT_TRUE(other.LoadTextureList(saved).empty());
    ASSERT_NE(other.Record(5), nullptr);
    ASSERT_NE(other.Record(8), nullptr);
    EXPECT_EQ(other.Record(5)->path, dir / "a.png");
    EXPECT_EQ(other.Record(8)->colourKey, 0xffffffu);
    EXPECT_TRUE(other.Record(8)->colourKeyOn);
    // The stored key is in force again after loading.
    EXPECT_EQ(other.Record(8)->texture->LevelData(0), std::vector<uint8_t>(8, 0));
}

TEST_F(TextureLibraryTest, DamagedListsLoadNothingBad) {
    Add(PutPng("a.png", 0xffff0000));
    platform::MessageRecorder messages;
    store::KeyedChunkStore list;
    list.Set(100 + 6, ListEntry("a.png", dir / "a.png"));
    std::vector<uint8_t> shortEntry(100, 'x');
    list.Set(100 + 7, shortEntry);
    list.Set(100 + 0, ListEntry("b.png", PutPng("b.png", 0xff00ff00)));
    // a.png at key 106 matches the loaded id 1, giving the one remap. The 100-byte entry at key
    // 107 is not loaded. Key 100 would mean id 0, which is never used, so b.png is not loaded
    // either.
    EXPECT_EQ(library.LoadTextureList(list.SerializeToVector()),
              (std::vector<TextureRemap>{{6, 1}}));
    EXPECT_EQ(library.Record(7), nullptr);
    EXPECT_EQ(library.FindByName("b.png"), -1);
    ASSERT_EQ(messages.Messages().size(), 1u);

    messages.Clear();
    const std::vector<uint8_t> garbage = {9, 0, 0, 0, 1, 2};
    // Bytes that do not parse as a chunk list load nothing and raise a message.
    EXPECT_TRUE(library.LoadTextureList(garbage).empty());
    EXPECT_FALSE(messages.Messages().empty());
}

TEST_F(TextureLibraryTest, ReleaseAllEmptiesTheLibrary) {
    Add(PutPng("a.png", 0xffff0000), 40);
    Add(PutPng("b.png", 0xffff0000));
    library.ReleaseAll();
    EXPECT_EQ(library.NextIdBound(), 1);
    EXPECT_EQ(library.Record(40), nullptr);
    EXPECT_EQ(library.Record(1), nullptr);
    EXPECT_EQ(Add(dir / "b.png"), 1);
}

TEST_F(TextureLibraryTest, RefusesTheThousandthFile) {
    gfx::Image image = Solid(gfx::Format::A8R8G8B8, 0xffffffff, 1, 1);
    const std::vector<uint8_t> png = gfx::EncodePng(image);
    for (int i = 1; i <= 999; ++i) {
        // Names without a '0', so that no sequence is probed for.
        std::string name = "t";
        // Writes i in base 9, lowest digit first, with digits '1' to '9', so the names stay
        // distinct and contain no '0'; 10 is 11 in base 9 and becomes "t22".
        for (int rest = i; rest > 0; rest /= 9) {
            name += static_cast<char>('1' + rest % 9);
        }
        const std::string path = dir / (name + ".png");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        ASSERT_EQ(Add(path), i);
    }
    // Ids 1 to 999 are all in use, so the thousandth file gets -1 and the bound stops at 1000.
    EXPECT_EQ(Add(PutPng("last.png", 0xff000000)), -1);
    EXPECT_EQ(library.NextIdBound(), 1000);
}

// Lays out a resource pack: each file's bytes go under key k counting from 1, its path goes as a
// zero-terminated string under key 2k of a path list, and that list goes under key 0. The map is
// ordered, so fish00, fish01 and fish02 get keys 1, 2 and 3.
std::vector<uint8_t> PackPayload(const std::map<std::string, std::vector<uint8_t>>& files) {
    store::KeyedChunkStore paths;
    store::KeyedChunkStore pack;
    int32_t k = 0;
    for (const auto& [path, bytes] : files) {
        ++k;
        paths.Set(2 * k, path.c_str(), static_cast<uint32_t>(path.size() + 1));
        pack.Set(k, bytes);
    }
    pack.Set(0, paths.SerializeToVector());
    return pack.SerializeToVector();
}

TEST_F(TextureLibraryTest, PackedTexturesLoadWhilePlaying) {
    const std::vector<uint8_t> base = gfx::EncodePng(Solid(gfx::Format::A8R8G8B8, 0xff0000ff));
    const std::vector<uint8_t> frame = gfx::EncodePng(Solid(gfx::Format::A8R8G8B8, 0xff00ff00));
    store::ResourcePacks packs;
    ASSERT_TRUE(packs.First().LoadPlain(PackPayload({{"C:\\tank\\fish00.png", base},
                                                     {"C:\\tank\\fish01.png", frame},
                                                     {"C:\\tank\\fish02.png", frame}})));
    library.SetResourcePacks(&packs);

    std::string path = "C:\\elsewhere\\FISH00.png";
    EXPECT_EQ(library.AddTexture(path, -1), -1);

    platform::GetRuntime().playing = true;
    // Only once the playing flag is set does FISH00.png resolve to the packed fish00.png, matched
    // by file name despite the different case and folder; the caller's path is then left as it
    // was.
    const int32_t id = library.AddTexture(path, -1);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(path, "C:\\elsewhere\\FISH00.png");
    // fish01 and fish02 in the pack make it a two-frame sequence.
    EXPECT_EQ(library.Record(id)->frameCount, 2);
    EXPECT_NE(library.Record(id)->frames[2], nullptr);
    // Level 0 of a 4 × 4 A8R8G8B8 blue image is 64 bytes; each texel, 0xff0000ff, is stored low
    // byte first as ff 00 00 ff.
    std::vector<uint8_t> blue(64);
    for (size_t i = 0; i < blue.size(); i += 4) {
        blue[i] = 0xff;
        blue[i + 3] = 0xff;
    }
    EXPECT_EQ(library.Record(id)->texture->LevelData(0), blue);
}

TEST(TextureChooser, AsksForTexturesThroughTheInstalledDialog) {
    EXPECT_FALSE(TextureLibrary::ChooseTextureFile().has_value());
    platform::OpenFileRequest seen;
    // The installed chooser records the request and answers a fixed path; the previous chooser is
    // put back right after the call, before the checks.
    auto previous = platform::SetOpenFileChooser(
        [&seen](const platform::OpenFileRequest& request) -> std::optional<std::string> {
            seen = request;
            return std::string("/art/sand.png");
        });
    EXPECT_EQ(TextureLibrary::ChooseTextureFile("/art"), "/art/sand.png");
    platform::SetOpenFileChooser(previous);
    EXPECT_EQ(seen.title, "Select Texture");
    ASSERT_EQ(seen.filters.size(), 1u);
    EXPECT_EQ(seen.filters[0].label, "Texture Files (*.BMP;*.JPG;*.TGA;*.DDS)");
    EXPECT_EQ(seen.filters[0].patterns,
              (std::vector<std::string>{"*.bmp", "*.jpg", "*.tga", "*.dds", "*.png"}));
    EXPECT_EQ(seen.startFolder, "/art");
}

TEST(TextureLibraryAccess, TheEngineReachesTheInstalledLibrary) {
    platform::GetRuntime().Reset();
    // GetTextureLibrary answers whatever runtime.textureLibrary points at; Reset clears it both
    // before and after the test.
    EXPECT_EQ(store::GetTextureLibrary(), nullptr);
    TextureLibrary library;
    platform::GetRuntime().textureLibrary = &library;
    EXPECT_EQ(store::GetTextureLibrary(), &library);
    platform::GetRuntime().Reset();
}

}  // namespace
