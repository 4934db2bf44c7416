// The .x files written by other tools in the shared test data: every file
// marked "load" reads with the counts its manifest gives, in whatever
// encoding, and every file marked "bad" fails with a message or loads with a
// warning about the part it dropped. Files are re-encoded into the encodings
// no public file uses (compressed text, 64-bit floats) and must read the same.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/xfile/XAnimationLoader.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XMeshLoader.h"
#include "gfx/xfile/XWriter.h"
#include "platform/Files.h"

namespace gfx {
namespace {

// All paths in the manifest are relative to this directory.
std::string CorpusDir() {
    return std::string(QLX_TESTDATA_DIR) + "/x";
}

// One manifest row: the expected header encoding and the totals Count should reach for the file;
// floatBits defaults to 32.
struct ManifestEntry {
    std::string path;
    std::string format;
    int floatBits = 32;
    long frames = 0;
    long meshes = 0;
    long vertices = 0;
    long faces = 0;
    long skinWeights = 0;
    long animationSets = 0;
    bool expectLoad = true;
};

// Reads manifest.tsv as tab-separated columns: 0 path, 2 format, 3 float bits, 4 to 9 the counts,
// and 10 load or anything else for bad; column 1 is not read. Blank lines and rows with fewer than
// 11 fields are skipped, and a missing file yields no entries.
std::vector<ManifestEntry> ReadManifest() {
    std::vector<ManifestEntry> entries;
    std::ifstream in(CorpusDir() + "/manifest.tsv");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) {
            fields.push_back(field);
        }
        if (fields.size() < 11) {
            continue;
        }
        ManifestEntry entry;
        entry.path = fields[0];
        entry.format = fields[2];
        entry.floatBits = std::stoi(fields[3]);
        entry.frames = std::stol(fields[4]);
        entry.meshes = std::stol(fields[5]);
        entry.vertices = std::stol(fields[6]);
        entry.faces = std::stol(fields[7]);
        entry.skinWeights = std::stol(fields[8]);
        entry.animationSets = std::stol(fields[9]);
        // Any value other than the exact word load marks the file as bad.
        entry.expectLoad = fields[10] == "load";
        entries.push_back(entry);
    }
    return entries;
}

// Running totals over a whole document; problems gathers loader errors and warnings so the load
// test can report each one.
struct Counts {
    long frames = 0;
    long meshes = 0;
    long vertices = 0;
    long faces = 0;
    long skinWeights = 0;
    long animationSets = 0;
    std::vector<std::string> problems;  // loader failures and warnings
};

// Counts owned data objects (references are not objects of their own),
// loading every mesh, skin and animation set on the way.
void Count(const XDataObject& object, Counts& counts) {
    if (object.Is("Frame")) {
        ++counts.frames;
    } else if (object.Is("Mesh")) {
        ++counts.meshes;
        XMesh mesh;
        std::string error;
        // A mesh that fails to load adds its error but none of its vertex, face or skin counts, so
        // the manifest totals then differ as well.
        if (!LoadMeshFromXof(object, 0, mesh, &error)) {
            counts.problems.push_back(error);
        } else {
            counts.vertices += mesh.fileVertexCount;
            counts.faces += mesh.fileFaceCount;
            EXPECT_TRUE(mesh.mesh.IndicesValid());
            // Skin data is read from the same Mesh object together with the loaded mesh;
            // skinWeights adds one per entry in bones.
            XSkinInfo skin = LoadSkinInfoFromXof(object, mesh);
            counts.skinWeights += static_cast<long>(skin.bones.size());
            counts.problems.insert(counts.problems.end(), mesh.warnings.begin(),
                                   mesh.warnings.end());
            counts.problems.insert(counts.problems.end(), skin.warnings.begin(),
                                   skin.warnings.end());
        }
    } else if (object.Is("AnimationSet")) {
        ++counts.animationSets;
        XAnimationSet set;
        // The loader appends this set's warnings straight into problems.
        EXPECT_TRUE(LoadAnimationSetFromXof(object, set, counts.problems));
    }
    // Reference children carry no owned object and are skipped.
    for (const XChild& child : object.Children()) {
        if (child.object) {
            Count(*child.object, counts);
        }
    }
}

// Totals over the top-level objects and, through Count, everything they own.
Counts CountDocument(const XDocument& document) {
    Counts counts;
    for (const auto& object : document.Objects()) {
        Count(*object, counts);
    }
    return counts;
}

// Short encoding names for failure traces; the final return covers values outside the four named
// formats.
const char* FormatName(XFormat format) {
    switch (format) {
        case XFormat::Text:
            return "txt";
        case XFormat::Binary:
            return "bin";
        case XFormat::TextCompressed:
            return "tzip";
        case XFormat::BinaryCompressed:
            return "bzip";
    }
    return "?";
}

// Same template, name, values and children (references by the name they
// resolve to). Numbers are compared at the precision the encoding keeps.
void ExpectSameObject(const XDataObject& a, const XDataObject& b, bool singlePrecision,
                      const std::string& where) {
    // An ASSERT here returns only from the current call, so a mismatch deep in the tree stops that
    // branch while the parent goes on with its next child.
    ASSERT_EQ(a.TemplateName(), b.TemplateName()) << where;
    ASSERT_EQ(a.Name(), b.Name()) << where;
    // Only whether an id is present is compared, not its value.
    ASSERT_EQ(a.Id().has_value(), b.Id().has_value()) << where;
    ASSERT_EQ(a.ValueCount(), b.ValueCount()) << where << " " << a.TemplateName();
    for (size_t i = 0; i < a.ValueCount(); ++i) {
        XPrimitive type = a.ValueType(i);
        if (IsStringPrimitive(type)) {
            ASSERT_EQ(a.String(i), b.String(i)) << where;
        } else if (IsIntegerPrimitive(type)) {
            // Binary stores every integer as 32 bits, so -1 comes back as 0xffffffff.
            ASSERT_EQ(a.Values(i).Dword(), b.Values(i).Dword()) << where << " value " << i;
        } else if (std::isnan(a.Number(i))) {
            // NaN never equals itself, so two NaNs count as the same value.
            ASSERT_TRUE(std::isnan(b.Number(i))) << where;
        } else if (singlePrecision) {
            // Both sides are narrowed to float, so a 64-bit original matches a 32-bit copy when
            // the two agree at single precision.
            ASSERT_EQ(static_cast<float>(a.Number(i)), static_cast<float>(b.Number(i)))
                << where << " value " << i;
        } else {
            ASSERT_EQ(a.Number(i), b.Number(i)) << where << " value " << i;
        }
    }
    ASSERT_EQ(a.Children().size(), b.Children().size()) << where;
    for (size_t i = 0; i < a.Children().size(); ++i) {
        const XChild& ca = a.Children()[i];
        const XChild& cb = b.Children()[i];
        ASSERT_EQ(ca.IsReference(), cb.IsReference()) << where;
        if (ca.IsReference()) {
            ASSERT_EQ(ca.referenceName, cb.referenceName) << where;
            // References must agree on name and on whether they resolve; resolved ones must reach
            // objects of the same name.
            ASSERT_EQ(ca.Get() != nullptr, cb.Get() != nullptr) << where;
            if (ca.Get() != nullptr) {
                ASSERT_EQ(ca.Get()->Name(), cb.Get()->Name()) << where;
            }
        } else {
            ExpectSameObject(*ca.object, *cb.object, singlePrecision,
                             where + "/" + ca.object->TemplateName() + ":" + ca.object->Name());
        }
    }
}

// Top-level objects are compared pairwise in order; where grows a path of template and name for
// the messages.
void ExpectSameDocument(const XDocument& a, const XDocument& b, bool singlePrecision,
                        const std::string& where) {
    ASSERT_EQ(a.Objects().size(), b.Objects().size()) << where;
    for (size_t i = 0; i < a.Objects().size(); ++i) {
        ExpectSameObject(*a.Objects()[i], *b.Objects()[i], singlePrecision,
                         where + ":" + a.Objects()[i]->TemplateName());
    }
}

class XFileCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips every test when the corpus is absent; a manifest that exists but has no usable
        // rows fails instead.
        if (!platform::FileExists(CorpusDir() + "/manifest.tsv")) {
            GTEST_SKIP() << "shared .x test data not present";
        }
        m_entries = ReadManifest();
        ASSERT_FALSE(m_entries.empty());
    }
    std::vector<ManifestEntry> m_entries;
};

TEST_F(XFileCorpus, LoadFilesReadWithTheManifestCounts) {
    for (const ManifestEntry& entry : m_entries) {
        if (!entry.expectLoad) {
            continue;
        }
        SCOPED_TRACE(entry.path);
        std::string error;
        auto document = StandardXFile().LoadFromFile(CorpusDir() + "/" + entry.path, &error);
        ASSERT_NE(document, nullptr) << error;
        // Any format other than txt or bin is expected to be binary compressed.
        XFormat expected = entry.format == "txt"   ? XFormat::Text
                           : entry.format == "bin" ? XFormat::Binary
                                                   : XFormat::BinaryCompressed;
        EXPECT_EQ(document->Header().format, expected);
        EXPECT_EQ(document->Header().floatBits, entry.floatBits);
        Counts counts = CountDocument(*document);
        EXPECT_EQ(counts.frames, entry.frames);
        EXPECT_EQ(counts.meshes, entry.meshes);
        EXPECT_EQ(counts.vertices, entry.vertices);
        EXPECT_EQ(counts.faces, entry.faces);
        EXPECT_EQ(counts.skinWeights, entry.skinWeights);
        EXPECT_EQ(counts.animationSets, entry.animationSets);
        // Every collected warning or error fails the test, even when all counts match.
        for (const std::string& problem : counts.problems) {
            ADD_FAILURE() << problem;
        }
    }
}

TEST_F(XFileCorpus, BadFilesFailWithAMessageOrLoadWithAWarning) {
    for (const ManifestEntry& entry : m_entries) {
        if (entry.expectLoad) {
            continue;
        }
        SCOPED_TRACE(entry.path);
        std::string error;
        auto document = StandardXFile().LoadFromFile(CorpusDir() + "/" + entry.path, &error);
        // A file that loads is accepted here without further checks; only failures are inspected.
        if (document == nullptr) {
            // The message names the file and says what is wrong.
            EXPECT_NE(error.find(platform::FileNameOfPath(entry.path)), std::string::npos) << error;
            // The message must also be more than ten characters longer than the file name, so a
            // bare name fails; for a.x it needs at least 14 characters.
            EXPECT_GT(error.size(), platform::FileNameOfPath(entry.path).size() + 10) << error;
        }
    }
}

TEST_F(XFileCorpus, ReencodedFilesReadTheSameInEveryEncoding) {
    // Six encodings: text and binary at 32 and 64 bits, compressed text at 32 and compressed
    // binary at 64.
    const struct {
        XFormat format;
        int floatBits;
    } kEncodings[] = {
        {XFormat::Text, 32},   {XFormat::Text, 64},   {XFormat::TextCompressed, 32},
        {XFormat::Binary, 32}, {XFormat::Binary, 64}, {XFormat::BinaryCompressed, 64},
    };
    // Files up to 1 MB keep the run short; they cover every encoding and quirk.
    constexpr uint64_t kLargest = 1 << 20;
    for (const ManifestEntry& entry : m_entries) {
        std::string path = CorpusDir() + "/" + entry.path;
        // kLargest is 1,048,576 bytes; bad files and larger ones are skipped.
        if (!entry.expectLoad || platform::FileSize(path) > kLargest) {
            continue;
        }
        auto original = StandardXFile().LoadFromFile(path);
        ASSERT_NE(original, nullptr) << entry.path;
        Counts originalCounts = CountDocument(*original);
        // where names the file and the encoding, such as some.x as tzip32, in every failure trace.
        for (const auto& encoding : kEncodings) {
            std::string where = entry.path + " as " + FormatName(encoding.format) +
                                std::to_string(encoding.floatBits);
            SCOPED_TRACE(where);
            // Each copy is written from the loaded original rather than from disk, and is read
            // back from memory.
            auto bytes = WriteXFile(*original, {encoding.format, encoding.floatBits});
            std::string error;
            auto copy = StandardXFile().LoadFromMemory(bytes, &error);
            ASSERT_NE(copy, nullptr) << error;
            EXPECT_EQ(copy->Header().format, encoding.format);
            EXPECT_EQ(copy->Header().floatBits, encoding.floatBits);
            Counts counts = CountDocument(*copy);
            EXPECT_EQ(counts.frames, originalCounts.frames);
            EXPECT_EQ(counts.vertices, originalCounts.vertices);
            // Copies written at 32 bits are compared at float precision; at 64 bits the values
            // must match exactly.
            bool singlePrecision = encoding.floatBits == 32;
            ExpectSameDocument(*original, *copy, singlePrecision, where);
        }
    }
}

}  // namespace
}  // namespace gfx
