// Stored images of passes, materials and material tables.

#include <gtest/gtest.h>

#include "fx/MaterialTable.h"
#include "fx/TexturePass.h"
#include "fx/VertexShaderPass.h"
#include "platform/ByteIo.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "store/KeyedChunkStore.h"

namespace {

using fx::TexturePass;
using fx::TextureStage;

// Parses a saved image into a chunk store. A failed parse is only a non-fatal expectation, so the
// caller still gets a store to inspect, possibly an empty one.
store::KeyedChunkStore StoreOf(const std::vector<uint8_t>& image) {
    store::KeyedChunkStore s;
    EXPECT_TRUE(s.Load(image));
    return s;
}

// A pass with every stored field away from its default.
void FillPass(TexturePass& pass, int32_t seed) {
    pass.enabled = 0;
    pass.alphaBlend = 1;
    // The seed shifts srcBlend, textureFactor, alphaRef, the stage texture ids and the
    // texture-factor key frame. Passes filled with different seeds therefore save to different
    // images.
    pass.srcBlend = 3 + seed;
    pass.destBlend = 6;
    pass.textureFactor = 0x80112233u + static_cast<uint32_t>(seed);
    pass.fillMode = 2;
    pass.cullMode = 1;
    pass.zWrite = 0;
    pass.zTest = 0;
    pass.useLights = 0;
    pass.fogOff = 1;
    pass.minFilter = 1;
    pass.magFilter = 3;
    pass.mipFilter = 2;
    pass.mipLodBias = -1.25f;
    pass.zFunc = 6;
    pass.alphaFunc = 5;
    pass.alphaRef = 0.5f + static_cast<float>(seed);
    pass.alphaTest = 1;
    pass.noSort = 1;
    // All four stages are enabled. With seed 0, stage i gets texture id 10 × (i + 1) and colorOp 7
    // + i, so stage 2 has texture 30 and colorOp 9.
    for (int i = 0; i < 4; ++i) {
        TextureStage& s = pass.stages[static_cast<size_t>(i)];
        s.enabled = 1;
        s.textureId = 10 * (i + 1) + seed;
        s.colorOp = 7 + i;
        s.alphaOp = 2;
        s.colorArg1 = 0x13;
        s.colorArg2 = 0;
        s.alphaArg1 = 3;
        s.alphaArg2 = 0x11;
    }
    pass.colours.use = 0;
    pass.colours.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
    pass.colours.ambient = {0.5f, 0.6f, 0.7f, 0.8f};
    pass.colours.specular = {0.9f, 1.0f, 1.5f, 0.25f};
    pass.colours.power = 42.0f;
    const float rgba[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The diffuse channel is keyed at frame 3 and the specular channel at frame 9, with the same
    // RGBA. The power key is written as a two-float value with its second float zero.
    pass.colours.DiffuseTrack().SetValueKey(3, rgba);
    pass.colours.SpecularTrack().SetValueKey(9, rgba);
    const float power[2] = {7.0f, 0.0f};
    pass.colours.PowerTrack().SetValueKey(9, power);
    pass.TextureFactorTrack().SetValueKey(4 + seed, rgba);
}

// Fields are compared one by one so that a failure names the field that differs. The animated
// channels are compared through their saved bytes rather than directly.
void ExpectSamePass(const TexturePass& a, const TexturePass& b) {
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.alphaBlend, b.alphaBlend);
    EXPECT_EQ(a.srcBlend, b.srcBlend);
    EXPECT_EQ(a.destBlend, b.destBlend);
    EXPECT_EQ(a.textureFactor, b.textureFactor);
    EXPECT_EQ(a.fillMode, b.fillMode);
    EXPECT_EQ(a.cullMode, b.cullMode);
    EXPECT_EQ(a.zWrite, b.zWrite);
    EXPECT_EQ(a.zTest, b.zTest);
    EXPECT_EQ(a.useLights, b.useLights);
    EXPECT_EQ(a.fogOff, b.fogOff);
    EXPECT_EQ(a.minFilter, b.minFilter);
    EXPECT_EQ(a.magFilter, b.magFilter);
    EXPECT_EQ(a.mipFilter, b.mipFilter);
    EXPECT_EQ(a.mipLodBias, b.mipLodBias);
    EXPECT_EQ(a.zFunc, b.zFunc);
    EXPECT_EQ(a.alphaFunc, b.alphaFunc);
    EXPECT_EQ(a.alphaRef, b.alphaRef);
    EXPECT_EQ(a.alphaTest, b.alphaTest);
    EXPECT_EQ(a.noSort, b.noSort);
    EXPECT_EQ(a.stages, b.stages);
    EXPECT_EQ(a.colours.use, b.colours.use);
    EXPECT_EQ(a.colours.diffuse, b.colours.diffuse);
    EXPECT_EQ(a.colours.ambient, b.colours.ambient);
    EXPECT_EQ(a.colours.specular, b.colours.specular);
    EXPECT_EQ(a.colours.power, b.colours.power);
    // The channels come back with their keys (compared through their images).
    EXPECT_EQ(const_cast<TexturePass&>(a).colours.Save(),
              const_cast<TexturePass&>(b).colours.Save());
    EXPECT_EQ(a.TextureFactorTrack().Save().SerializeToVector(),
              b.TextureFactorTrack().Save().SerializeToVector());
}

// Re-saving the loaded pass must give the same bytes as the original, so every stored field
// survives a load followed by a save.
TEST(TexturePassStorage, EveryFieldComesBack) {
    TexturePass pass;
    FillPass(pass, 0);
    TexturePass loaded;
    ASSERT_TRUE(loaded.Load(pass.Save()));
    ExpectSamePass(pass, loaded);
    EXPECT_EQ(loaded.Save(), pass.Save());
}

// The raw layout of each chunk is checked, not only the round trip.
TEST(TexturePassStorage, ChunksAtTheirOffsets) {
    TexturePass pass;
    FillPass(pass, 0);
    // Disabling stages 1 and 3 shows that stage chunks are keyed 10 + stage index and that
    // disabled stages get no chunk.
    pass.stages[1].enabled = 0;
    pass.stages[3].enabled = 0;
    const store::KeyedChunkStore image = StoreOf(pass.Save());

    const auto main = image.GetSpan(0);
    // Chunk 0 holds five 4-byte fields (20 bytes), then 104 zero bytes, then six 4-byte fields (24
    // bytes): 20 + 104 + 24 = 148.
    ASSERT_EQ(main.size(), 148u);
    platform::ByteReader in(main);
    EXPECT_EQ(in.I32(), 0);            // enabled
    EXPECT_EQ(in.I32(), 1);            // alphaBlend
    EXPECT_EQ(in.I32(), 3);            // srcBlend
    EXPECT_EQ(in.I32(), 6);            // destBlend
    EXPECT_EQ(in.U32(), 0x80112233u);  // textureFactor
    // The 104 bytes between textureFactor and fillMode must all be zero.
    for (int i = 0; i < 104; ++i) {
        ASSERT_EQ(in.U8(), 0) << i;
    }
    EXPECT_EQ(in.I32(), 2);  // fillMode
    EXPECT_EQ(in.I32(), 1);  // cullMode
    EXPECT_EQ(in.I32(), 0);  // zWrite
    EXPECT_EQ(in.I32(), 0);  // zTest
    EXPECT_EQ(in.I32(), 0);  // useLights
    EXPECT_EQ(in.I32(), 1);  // fogOff

    // Chunk 3 holds nine 4-byte values in this order: minFilter 1, magFilter 3, mipFilter 2,
    // mipLodBias -1.25, zFunc 6, alphaFunc 5, alphaRef 0.5, alphaTest 1, noSort 1.
    const auto filters = image.GetSpan(3);
    ASSERT_EQ(filters.size(), 36u);
    platform::ByteReader f(filters);
    EXPECT_EQ(f.I32(), 1);
    EXPECT_EQ(f.I32(), 3);
    EXPECT_EQ(f.I32(), 2);
    EXPECT_EQ(f.F32(), -1.25f);
    EXPECT_EQ(f.I32(), 6);
    EXPECT_EQ(f.I32(), 5);
    EXPECT_EQ(f.F32(), 0.5f);
    EXPECT_EQ(f.I32(), 1);
    EXPECT_EQ(f.I32(), 1);

    // Only the enabled stages 0 and 2 are stored.
    EXPECT_TRUE(image.Has(10));
    EXPECT_FALSE(image.Has(11));
    EXPECT_TRUE(image.Has(12));
    EXPECT_FALSE(image.Has(13));
    // A stage chunk holds ten 4-byte values. The 2nd and 4th values are read past without being
    // checked. The 3rd is the texture id: 10 × (2 + 1) + 0 = 30. The 5th is colorOp: 7 + 2 = 9.
    const auto stage = image.GetSpan(12);
    ASSERT_EQ(stage.size(), 40u);
    platform::ByteReader s(stage);
    EXPECT_EQ(s.I32(), 1);
    s.I32();
    EXPECT_EQ(s.I32(), 30);
    s.I32();
    EXPECT_EQ(s.I32(), 9);     // colorOp
    EXPECT_EQ(s.I32(), 2);     // alphaOp
    EXPECT_EQ(s.I32(), 0x13);  // colorArg1
    EXPECT_EQ(s.I32(), 0);
    EXPECT_EQ(s.I32(), 3);
    EXPECT_EQ(s.I32(), 0x11);

    // Chunk 1 is itself a serialized chunk store for the colour set, so it is copied out and
    // parsed again.
    const auto colours =
        StoreOf(std::vector<uint8_t>(image.GetSpan(1).begin(), image.GetSpan(1).end()));
    const auto record = colours.GetSpan(0);
    // The colour record's layout is: use at offset 0, then diffuse, ambient and specular as four
    // floats each at offsets 4, 20 and 36, then power at 52. The two words at 56 and 60 must read
    // 0 and 1.
    ASSERT_EQ(record.size(), 64u);
    EXPECT_EQ(platform::GetU32(&record[0]), 0u);
    EXPECT_EQ(platform::GetF32(&record[4]), 0.1f);
    EXPECT_EQ(platform::GetF32(&record[20]), 0.5f);
    EXPECT_EQ(platform::GetF32(&record[36]), 0.9f);
    EXPECT_EQ(platform::GetF32(&record[52]), 42.0f);
    EXPECT_EQ(platform::GetU32(&record[56]), 0u);
    EXPECT_EQ(platform::GetU32(&record[60]), 1u);
    // Keys 10 to 13 of the colour store must each hold a channel image.
    for (int key : {10, 11, 12, 13}) {
        EXPECT_TRUE(colours.Has(key)) << key;
    }
}

// When chunk 3 is absent, Load derives zFunc from zTest: 4 if zTest is nonzero, 8 if it is zero.
// It also sets alphaTest to 0 and minFilter to 2. The target is preset to alphaTest 1 and
// minFilter 1 to show these values are overwritten rather than kept.
TEST(TexturePassStorage, MissingFilterChunkTakesZFunctionFromZTest) {
    for (int32_t zTest : {0, 1}) {
        TexturePass pass;
        pass.zTest = zTest;
        pass.zFunc = 6;
        pass.alphaTest = 1;
        pass.minFilter = 3;
        store::KeyedChunkStore image = StoreOf(pass.Save());
        std::vector<uint8_t> withoutFilters;
        {
            store::KeyedChunkStore copy;
            for (const auto& entry : image.Entries()) {
                if (entry.key != 3) {
                    copy.Set(entry.key, entry.blob);
                }
            }
            withoutFilters = copy.SerializeToVector();
        }
        TexturePass loaded;
        loaded.alphaTest = 1;
        loaded.minFilter = 1;
        ASSERT_TRUE(loaded.Load(withoutFilters));
        EXPECT_EQ(loaded.zFunc, zTest ? 4 : 8);
        EXPECT_EQ(loaded.alphaTest, 0);
        EXPECT_EQ(loaded.minFilter, 2);
    }
}

// A default pass saves no stage chunks. Loading it must reset every stage to
// TextureStage::Cleared(), including stage 1, which the target had enabled with texture 9.
TEST(TexturePassStorage, AbsentStagesLoadCleared) {
    TexturePass pass;
    TexturePass loaded;
    loaded.stages[1].enabled = 1;
    loaded.stages[1].textureId = 9;
    ASSERT_TRUE(loaded.Load(pass.Save()));
    for (const TextureStage& s : loaded.stages) {
        EXPECT_EQ(s, TextureStage::Cleared());
    }
}

// Chunks 0, 3 and 11 are replaced with 20-byte blocks that are too short. Load returns false but
// still applies what it can.
TEST(TexturePassStorage, DamagedChunksAreReportedAndSkipped) {
    TexturePass pass;
    pass.fillMode = 1;
    store::KeyedChunkStore image = StoreOf(pass.Save());
    const std::vector<uint8_t> shortBlock(20, 0xee);
    image.Set(0, shortBlock);
    image.Set(3, shortBlock);
    image.Set(11, shortBlock);
    TexturePass loaded;
    EXPECT_FALSE(loaded.Load(image.SerializeToVector()));
    // The saved fillMode was 1, so reading 3 shows that the short chunk 0 was skipped rather than
    // partly applied.
    EXPECT_EQ(loaded.fillMode, 3);  // chunk 0 was not read
    EXPECT_EQ(loaded.stages[1], TextureStage::Cleared());

    platform::MessageRecorder messages;
    // These four bytes do not parse as a chunk store. Load fails before touching any field, so the
    // preset fillMode 2 stays.
    const std::vector<uint8_t> garbage = {0xff, 0xff, 0xff, 0x7f};
    TexturePass untouched;
    untouched.fillMode = 2;
    EXPECT_FALSE(untouched.Load(garbage));
    EXPECT_EQ(untouched.fillMode, 2);
}

// Kinds 102 to 104 each create a VertexShaderPass with its own display name and a lightIndex that
// starts at -1.
TEST(VertexShaderPassStorage, LightIndexAndInnerPassComeBack) {
    struct Case {
        int32_t kind;
        const char* name;
    };
    for (const Case& c :
         {Case{102, "BumpMap Shader"}, Case{103, "Toon Shader"}, Case{104, "Fur/Grass Shader"}}) {
        auto pass = fx::CreatePass(c.kind);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->Kind(), c.kind);
        EXPECT_STREQ(pass->Name(), c.name);
        auto& shader = static_cast<fx::VertexShaderPass&>(*pass);
        EXPECT_EQ(shader.lightIndex, -1);
        shader.lightIndex = 3;
        // Seed 1 makes the inner pass differ from a seed-0 fill.
        FillPass(shader.Inner(), 1);

        const store::KeyedChunkStore image = StoreOf(pass->Save());
        // Chunk 0 is the 4-byte light index and chunk 1 holds the inner pass image.
        ASSERT_EQ(image.GetSpan(0).size(), 4u);
        EXPECT_EQ(platform::GetU32(image.GetSpan(0).data()), 3u);
        EXPECT_TRUE(image.Has(1));

        auto loaded = fx::CreatePass(c.kind);
        ASSERT_TRUE(loaded->Load(pass->Save()));
        auto& loadedShader = static_cast<fx::VertexShaderPass&>(*loaded);
        EXPECT_EQ(loadedShader.lightIndex, 3);
        ExpectSamePass(shader.Inner(), loadedShader.Inner());
    }
}

// Kind 199 saves exactly the four bytes 'N', 'u', 'L', 'L'. Its Load accepts any input, even three
// stray bytes, and reports success.
TEST(NullPassStorage, SavesTheFourBytesAndLoadsNothing) {
    auto pass = fx::CreatePass(199);
    ASSERT_NE(pass, nullptr);
    EXPECT_STREQ(pass->Name(), "Null");
    EXPECT_EQ(pass->Save(), (std::vector<uint8_t>{'N', 'u', 'L', 'L'}));
    EXPECT_TRUE(pass->Load(std::vector<uint8_t>{1, 2, 3}));
}

TEST(ShaderPassKinds, UnknownCodesCreateNothing) {
    EXPECT_STREQ(fx::CreatePass(101)->Name(), "Texture Shader");
    // Only 101 to 104 and 199 create passes. The neighbours 100, 105, 198 and 200, and the
    // negative code, give nullptr.
    for (int32_t kind : {0, 100, 105, 198, 200, -101}) {
        EXPECT_EQ(fx::CreatePass(kind), nullptr) << kind;
    }
}

// Builds a chain of five passes in the order 101, 102, 199, 103, 104. The seed varies the texture
// pass, the bump pass's lightIndex and its inner pass, which is filled with seed + 1.
std::unique_ptr<fx::Material> FullMaterial(const std::string& name, int32_t seed) {
    auto material = std::make_unique<fx::Material>(name);
    FillPass(static_cast<TexturePass&>(*material->AddPass(101)), seed);
    auto* bump = static_cast<fx::VertexShaderPass*>(material->AddPass(102));
    bump->lightIndex = seed;
    FillPass(bump->Inner(), seed + 1);
    material->AddPass(199);
    static_cast<fx::VertexShaderPass*>(material->AddPass(103))->lightIndex = 2;
    static_cast<fx::VertexShaderPass*>(material->AddPass(104))->lightIndex = 7;
    return material;
}

// Compares kinds and pass images position by position, then the whole material image. Pass order
// therefore matters, not just the set of passes.
void ExpectSameMaterial(const fx::Material& a, const fx::Material& b) {
    EXPECT_EQ(a.Name(), b.Name());
    ASSERT_EQ(a.PassCount(), b.PassCount());
    for (int32_t k = 0; k < a.PassCount(); ++k) {
        EXPECT_EQ(a.Pass(k)->Kind(), b.Pass(k)->Kind());
        EXPECT_EQ(a.Pass(k)->Save(), b.Pass(k)->Save()) << k;
    }
    EXPECT_EQ(a.Save(), b.Save());
}

TEST(MaterialStorage, PassesComeBackInChainOrder) {
    auto material = FullMaterial("Sand", 2);
    const store::KeyedChunkStore image = StoreOf(material->Save());
    // The name is a fixed 20-byte field in chunk 0.
    ASSERT_EQ(image.GetSpan(0).size(), 20u);
    EXPECT_EQ(platform::ByteReader(image.GetSpan(0)).FixedString(20), "Sand");
    const int32_t kinds[] = {101, 102, 199, 103, 104};
    // Pass k is stored as a pair of chunks: key 101 + 2k holds its 4-byte kind and key 100 + 2k
    // its image. For k = 4 these are 109 and 108.
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(image.GetSpan(101 + 2 * k).size(), 4u);
        EXPECT_EQ(platform::ByteReader(image.GetSpan(101 + 2 * k)).I32(), kinds[k]);
        EXPECT_TRUE(image.Has(100 + 2 * k));
    }
    fx::Material loaded;
    ASSERT_TRUE(loaded.Load(material->Save()));
    ExpectSameMaterial(*material, loaded);
    // Pass 1 is the bump pass, whose lightIndex was the seed, 2.
    EXPECT_EQ(static_cast<fx::VertexShaderPass*>(loaded.Pass(1))->lightIndex, 2);
}

TEST(MaterialStorage, UnknownKindsAreSkippedAndNamesStayShort) {
    store::KeyedChunkStore image;
    // The name takes 30 bytes including its terminator. Load keeps 19 characters, which fit the
    // 20-byte field with a terminator.
    const char longName[] = "A name far longer than twenty";
    image.Set(0, longName, sizeof(longName));
    auto writeKind = [&image](int32_t key, int32_t kind) {
        std::vector<uint8_t> bytes;
        platform::ByteWriter(bytes).I32(kind);
        image.Set(key, bytes);
    };
    TexturePass pass;
    pass.fillMode = 1;
    // Pair 0 (keys 100 and 101) is a texture pass with fillMode 1. Pair 1 holds an image but an
    // unknown kind.
    image.Set(100, pass.Save());
    writeKind(101, 101);
    image.Set(102, pass.Save());
    writeKind(103, 150);  // unknown: skipped
    writeKind(105, 199);  // no image: a null pass
    // Key 140 is 100 + 2 × 20, the 21st pair. Load reads only pairs 0 to 19, so this pair is
    // ignored.
    image.Set(140, pass.Save());
    writeKind(141, 101);  // beyond the 20 pairs: not read
    fx::Material loaded;
    // Load still reports success when it skips unknown kinds and pairs outside that range.
    EXPECT_TRUE(loaded.Load(image.SerializeToVector()));
    EXPECT_EQ(loaded.Name(), "A name far longer t");
    ASSERT_EQ(loaded.PassCount(), 2);
    EXPECT_EQ(loaded.Pass(0)->Kind(), 101);
    EXPECT_EQ(static_cast<TexturePass*>(loaded.Pass(0))->fillMode, 1);
    EXPECT_EQ(loaded.Pass(1)->Kind(), 199);
}

// Once 20 passes are present, AddPass returns nullptr both for the valid kind 101 and for 77. A
// full chain of 20 survives a save and a load.
TEST(MaterialStorage, ChainHoldsAtMostTwentyPasses) {
    fx::Material material("Many");
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(material.AddPass(199), nullptr);
    }
    EXPECT_EQ(material.AddPass(101), nullptr);
    EXPECT_EQ(material.AddPass(77), nullptr);
    fx::Material loaded;
    ASSERT_TRUE(loaded.Load(material.Save()));
    EXPECT_EQ(loaded.PassCount(), 20);
}

// MovePass takes a pass out and reinserts it at the target index, shifting the others. From [101,
// 103, 199, 102], moving 2 to 0 gives [199, 101, 103, 102], and then moving 0 to 3 gives [101,
// 103, 102, 199].
TEST(MaterialOrder, PassesMoveWithinTheChainAndSlotsSwap) {
    fx::Material material;
    const int32_t kinds[] = {fx::kTexturePassKind, fx::kToonPassKind, fx::kNullPassKind,
                             fx::kBumpMapPassKind};
    for (int32_t kind : kinds) {
        ASSERT_NE(material.AddPass(kind), nullptr);
    }
    auto order = [&material] {
        std::vector<int32_t> codes;
        for (int32_t k = 0; k < material.PassCount(); ++k) {
            codes.push_back(material.Pass(k)->Kind());
        }
        return codes;
    };
    fx::ShaderPass* null = material.Pass(2);
    EXPECT_TRUE(material.MovePass(2, 0));
    EXPECT_EQ(order(), (std::vector<int32_t>{199, 101, 103, 102}));
    // The moved pass keeps its identity: the same object now sits at index 0.
    EXPECT_EQ(material.Pass(0), null);
    EXPECT_TRUE(material.MovePass(0, 3));
    EXPECT_EQ(order(), (std::vector<int32_t>{101, 103, 102, 199}));
    // An index equal to the pass count, or a negative index, makes MovePass return false and
    // leaves the order unchanged.
    EXPECT_FALSE(material.MovePass(3, 4));
    EXPECT_FALSE(material.MovePass(-1, 0));
    EXPECT_EQ(order(), (std::vector<int32_t>{101, 103, 102, 199}));

    fx::MaterialTable table;
    // The first material created takes slot 1. After the swap it sits in slot 7, and slot 1
    // becomes the lowest free slot again.
    fx::Material* first = table.CreateMaterial();
    EXPECT_TRUE(table.Swap(1, 7));
    EXPECT_EQ(table.At(1), nullptr);
    EXPECT_EQ(table.At(7), first);
    EXPECT_EQ(table.LowestFreeSlot(), 1);
    // Slot 0 and kSlots lie outside the usable range, so Swap refuses them and slot 7 keeps its
    // material.
    EXPECT_FALSE(table.Swap(0, 7));
    EXPECT_FALSE(table.Swap(7, fx::MaterialTable::kSlots));
    EXPECT_EQ(table.At(7), first);
}

TEST(MaterialTableStorage, TableRoundTripKeepsSlots) {
    fx::MaterialTable table;
    ASSERT_NE(table.CreateMaterial(), nullptr);
    ASSERT_NE(table.CreateMaterial(), nullptr);
    ASSERT_NE(table.CreateMaterial(), nullptr);
    // A new material is named "Material #n" after its slot n.
    EXPECT_EQ(table.At(2)->Name(), "Material #2");
    FillPass(static_cast<TexturePass&>(*table.At(1)->AddPass(101)), 3);
    table.At(3)->AddPass(103);
    auto* fourth = table.CreateMaterial();
    fourth->SetName("Water");
    FillPass(static_cast<TexturePass&>(*fourth->AddPass(101)), 4);
    fx::Material* removed = table.At(2);
    ASSERT_NE(removed, nullptr);

    const std::vector<uint8_t> saved = table.Save();
    const store::KeyedChunkStore image = StoreOf(saved);
    // A table image has one chunk per occupied slot, keyed 100 + slot.
    EXPECT_EQ(image.UsedCount(), 4);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(image.Has(100 + n)) << n;
    }

    fx::MaterialTable loaded;
    // The target already holds five materials before loading. After Load it holds only the four
    // loaded ones and slot 5 is empty, so Load replaces the contents instead of merging into them.
    loaded.CreateMaterial();
    loaded.CreateMaterial();
    loaded.CreateMaterial();
    loaded.CreateMaterial();
    loaded.CreateMaterial();
    ASSERT_TRUE(loaded.Load(saved));
    EXPECT_EQ(loaded.Count(), 4);
    EXPECT_EQ(loaded.At(5), nullptr);
    for (int n = 1; n <= 4; ++n) {
        ExpectSameMaterial(*table.At(n), *loaded.At(n));
    }
    EXPECT_EQ(loaded.At(4)->Name(), "Water");
}

TEST(MaterialTableStorage, FullTableCreatesNothing) {
    fx::MaterialTable table;
    // Usable slots run from 1 to 499. The 500th creation returns nullptr, and LowestFreeSlot
    // reports -1 when no slot is free.
    for (int n = 1; n <= 499; ++n) {
        ASSERT_NE(table.CreateMaterial(), nullptr);
    }
    EXPECT_EQ(table.At(499)->Name(), "Material #499");
    EXPECT_EQ(table.CreateMaterial(), nullptr);
    EXPECT_EQ(table.LowestFreeSlot(), -1);
    EXPECT_EQ(table.At(0), nullptr);
    EXPECT_EQ(table.At(500), nullptr);

    fx::MaterialTable library;
    library.CreateMaterial();
    // Merging into a full table places nothing and returns an empty list of filled slots.
    EXPECT_TRUE(table.Merge(library.Save(), {}).empty());
    table.DeleteAll();
    EXPECT_EQ(table.Count(), 0);
}

// Reads a stage's texture id from a texture pass (kind 101) directly. Any other kind is read as a
// vertex shader pass's inner pass, so callers pass only kinds 101 to 104.
int32_t StageTexture(const fx::Material& material, int32_t pass, int32_t stage) {
    const fx::ShaderPass* p = material.Pass(pass);
    if (p->Kind() == 101) {
        return static_cast<const TexturePass*>(p)->stages[static_cast<size_t>(stage)].textureId;
    }
    return static_cast<const fx::VertexShaderPass*>(p)
        ->Inner()
        .stages[static_cast<size_t>(stage)]
        .textureId;
}

TEST(MaterialTableStorage, LibraryLandsInTheLowestFreeSlotsWithRemappedTextures) {
    fx::MaterialTable scene;
    scene.CreateMaterial();
    scene.CreateMaterial();
    scene.CreateMaterial();
    scene.CreateMaterial();
    // Slot 3 is empty; the scene's own material in slot 1 names texture 12 too.
    scene.DeleteMaterial(3);
    auto* own = static_cast<TexturePass*>(scene.At(1)->AddPass(101));
    own->stages[0].enabled = 1;
    own->stages[0].textureId = 12;

    fx::MaterialTable library;
    auto* rock = library.CreateMaterial();
    rock->SetName("Rock");
    auto* rockPass = static_cast<TexturePass*>(rock->AddPass(101));
    rockPass->stages[0].enabled = 1;
    rockPass->stages[0].textureId = 12;
    rockPass->stages[1].enabled = 1;
    rockPass->stages[1].textureId = 3;
    auto* toon = library.CreateMaterial();
    toon->SetName("Fish");
    auto* toonPass = static_cast<fx::VertexShaderPass*>(toon->AddPass(103));
    toonPass->Inner().stages[0].enabled = 1;
    toonPass->Inner().stages[0].textureId = 7;
    library.CreateMaterial()->SetName("Plain");

    // Texture 12 of the library is 3 here, its 3 became 5: each stage moves once.
    const std::vector<store::TextureRemap> remaps = {{12, 3}, {3, 5}, {7, 8}};
    const std::vector<int32_t> filled = scene.Merge(library.Save(), remaps);
    // Library materials fill the lowest free slots in library order: slot 3 first, then 5 and 6
    // past the occupied slot 4. Merge returns those slots.
    EXPECT_EQ(filled, (std::vector<int32_t>{3, 5, 6}));
    EXPECT_EQ(scene.At(3)->Name(), "Rock");
    EXPECT_EQ(scene.At(5)->Name(), "Fish");
    EXPECT_EQ(scene.At(6)->Name(), "Plain");
    EXPECT_EQ(StageTexture(*scene.At(3), 0, 0), 3);
    EXPECT_EQ(StageTexture(*scene.At(3), 0, 1), 5);
    EXPECT_EQ(StageTexture(*scene.At(5), 0, 0), 8);
    // The scene's own materials keep their ids.
    EXPECT_EQ(StageTexture(*scene.At(1), 0, 0), 12);
}

// RemapTextures marks each stage whose id matched, and a marked stage ignores later remaps. Stage
// 3 held 40, which was not in the first list, so it stays unmarked and the second call takes it to
// 41.
TEST(MaterialRemap, EachStageIsRenumberedOnceUntilTheNextLoad) {
    TexturePass pass;
    pass.stages[0].textureId = 12;
    pass.stages[1].textureId = 3;
    pass.stages[3].textureId = 40;
    pass.RemapTextures(std::vector<store::TextureRemap>{{12, 3}, {3, 5}});
    EXPECT_EQ(pass.stages[0].textureId, 3);
    EXPECT_EQ(pass.stages[1].textureId, 5);
    EXPECT_TRUE(pass.StageRemapped(0));
    EXPECT_FALSE(pass.StageRemapped(3));
    pass.RemapTextures(std::vector<store::TextureRemap>{{3, 9}, {5, 9}, {40, 41}});
    EXPECT_EQ(pass.stages[0].textureId, 3);
    EXPECT_EQ(pass.stages[1].textureId, 5);
    EXPECT_EQ(pass.stages[3].textureId, 41);

    // Stage 0 is enabled so its chunk is saved and its id 3 survives the reload. A
    // saved-and-reloaded pass has its remap marks cleared, so 3 → 9 applies again.
    pass.stages[0].enabled = 1;
    pass.Load(pass.Save());
    EXPECT_FALSE(pass.StageRemapped(0));
    pass.RemapTextures(std::vector<store::TextureRemap>{{3, 9}});
    EXPECT_EQ(pass.stages[0].textureId, 9);
}

TEST(ColourSetStorage, DamagedRecordIsReported) {
    fx::ColourSet set;
    store::KeyedChunkStore image = StoreOf(set.Save());
    const std::vector<uint8_t> shortRecord(10, 1);
    // A 10-byte colour record, against the 64-byte layout, fails the load and leaves power at its
    // preset 3.0.
    image.Set(0, shortRecord);
    fx::ColourSet loaded;
    loaded.power = 3.0f;
    EXPECT_FALSE(loaded.Load(image.SerializeToVector()));
    EXPECT_EQ(loaded.power, 3.0f);
}

}  // namespace
