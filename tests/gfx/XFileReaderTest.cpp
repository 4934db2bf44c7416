// The .x reader on small files built in the tests: the text syntax with its
// separators and comments, templates, data objects, references, the binary
// encoding, and the messages of malformed files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/xfile/MsZip.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XWriter.h"

namespace gfx {
namespace {

// Views the string's bytes without copying, so the string must outlive the span.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Unlike the mesh tests' helper, the text must carry its own header, and a failure is not reported
// here; the message is handed back only when the caller asks for it.
std::unique_ptr<XDocument> Load(const std::string& text, std::string* error = nullptr) {
    std::string message;
    auto document = StandardXFile().LoadFromMemory(Bytes(text), &message);
    if (error != nullptr) {
        *error = message;
    }
    return document;
}

// Reads every value through Number, so integers and floats alike come out as doubles in flat file
// order.
std::vector<double> Numbers(const XDataObject& object) {
    std::vector<double> values;
    for (size_t i = 0; i < object.ValueCount(); ++i) {
        values.push_back(object.Number(i));
    }
    return values;
}

// at() throws on a missing index, which gtest reports as a failure instead of reading past the
// end.
const XDataObject& OwnedChild(const XDataObject& object, size_t index) {
    return *object.Children().at(index).object;
}

// Little-endian binary token helpers for hand-made binary files.
struct BinaryBuilder {
    // The file built so far, starting with the 16 header bytes.
    std::vector<uint8_t> bytes;
    // Copies exactly 16 bytes of the header, without its terminator; the default declares 32-bit
    // floats.
    explicit BinaryBuilder(const char* header = "xof 0303bin 0032") {
        bytes.assign(header, header + 16);
    }
    // Little-endian: the low byte goes first.
    BinaryBuilder& U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    BinaryBuilder& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    // Writes a 16-bit token code, a 32-bit byte count and the raw characters with no terminator.
    // The same layout with another code serves for strings, as TextureFilename uses below.
    BinaryBuilder& Name(const std::string& text, uint16_t token = 1) {
        U16(token).U32(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Writes a token code, a 32-bit count and that many 32-bit values.
    BinaryBuilder& Ints(std::vector<uint32_t> values) {
        U16(6).U32(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) {
            U32(v);
        }
        return *this;
    }
    // Copies each float's bit pattern into an integer, so the value is written exactly and
    // little-endian like the rest.
    BinaryBuilder& Floats(std::vector<float> values) {
        U16(7).U32(static_cast<uint32_t>(values.size()));
        for (float v : values) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            U32(bits);
        }
        return *this;
    }
};

constexpr const char* kHeader = "xof 0303txt 0032\n";

// The quad's flat values: 0 is the vertex count, 1-12 the coordinates of the four vertices, 13 the
// face count, and 14-18 the face's corner count and its indices.
TEST(XFileReader, ReadsFramesMatricesAndMeshValuesInFileOrder) {
    auto document = Load(std::string(kHeader) + R"(
Frame Root {
  FrameTransformMatrix {
    2.0, 0.0, 0.0, 0.0,
    0.0, 2.0, 0.0, 0.0,
    0.0, 0.0, 2.0, 0.0,
    1.5, -2.5, 3.25, 1.0;;
  }
  Frame A { }
  Frame B {
    Mesh quad {
      4;
      0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
      1;
      4;0,1,2,3;;
    }
  }
}
)");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->Objects().size(), 1u);
    const XDataObject& root = *document->Objects()[0];
    EXPECT_EQ(root.TemplateName(), "Frame");
    EXPECT_EQ(root.Name(), "Root");
    // The matrix and both frames are children in the order they were written.
    ASSERT_EQ(root.Children().size(), 3u);
    const XDataObject& matrix = OwnedChild(root, 0);
    EXPECT_EQ(matrix.TemplateName(), "FrameTransformMatrix");
    EXPECT_EQ(Numbers(matrix),
              (std::vector<double>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1.5, -2.5, 3.25, 1}));
    // Sibling order is file order.
    EXPECT_EQ(OwnedChild(root, 1).Name(), "A");
    EXPECT_EQ(OwnedChild(root, 2).Name(), "B");
    const XDataObject& mesh = OwnedChild(OwnedChild(root, 2), 0);
    EXPECT_EQ(mesh.Name(), "quad");
    EXPECT_EQ(Numbers(mesh),
              (std::vector<double>{4, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 4, 0, 1, 2, 3}));
    // FindMember gives a member's slice of the flat values by first index and scalar count; the
    // four vectors make twelve floats.
    const XMemberValues* vertices = mesh.FindMember("vertices");
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->first, 1u);
    EXPECT_EQ(vertices->count, 12u);
    const XMemberValues* faces = mesh.FindMember("faces");
    ASSERT_NE(faces, nullptr);
    // The faces member begins after the face count and spans the corner count plus four indices.
    EXPECT_EQ(faces->first, 14u);
    EXPECT_EQ(faces->count, 5u);
    // Counts are stored as DWORD and coordinates as float, following the template's member types.
    EXPECT_EQ(mesh.ValueType(0), XPrimitive::Dword);
    EXPECT_EQ(mesh.ValueType(1), XPrimitive::Float);
}

// Every layout encodes two vertices, (1,2,3) and (4,5,6), and one triangle 0,1,1, and all must
// yield the same twelve values.
TEST(XFileReader, SeparatorsCommentsAndLineEndsDoNotChangeTheValues) {
    const std::vector<double> expected = {2, 1, 2, 3, 4, 5, 6, 1, 3, 0, 1, 1};
    const char* kBodies[] = {
        // the usual layout
        "Mesh m {\n2;\n1.0;2.0;3.0;,\n4.0;5.0;6.0;;\n1;\n3;0,1,1;;\n}\n",
        // almost no whitespace
        "Mesh m{2;1;2;3;,4;5;6;;1;3;0,1,1;;}",
        // commas everywhere, CRLF, comments of both kinds
        "Mesh m {\r\n 2, // count\r\n 1,2,3, 4,5,6,\r\n # faces\r\n 1, 3, 0, 1, 1\r\n}\r\n",
        // doubled separators and exponent notation
        "Mesh m {2;;; 1.0E+00;2e0;0.3e1;;,4;5;6;;;1;3;0;1;1;;;}",
    };
    for (const char* body : kBodies) {
        SCOPED_TRACE(body);
        std::string error;
        auto document = Load(std::string(kHeader) + body, &error);
        ASSERT_NE(document, nullptr) << error;
        EXPECT_EQ(Numbers(*document->Objects().at(0)), expected);
    }
}

// Names may begin with a digit and contain hyphens and dots. -1.#IND00 reads as NaN, 1.#INF00 as
// infinity, and .5 without a leading zero as 0.5.
TEST(XFileReader, AcceptsNamesWithDigitsAndHyphensAndUnusualNumbers) {
    auto document = Load(std::string(kHeader) +
                         "Frame 3DS-Object.01 { }\n"
                         "Frame 01 { }\n"
                         "Vector v { -1.#IND00; 1.#INF00; .5; }\n");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->Objects().size(), 3u);
    EXPECT_EQ(document->Objects()[0]->Name(), "3DS-Object.01");
    EXPECT_EQ(document->Objects()[1]->Name(), "01");
    const XDataObject& v = *document->Objects()[2];
    EXPECT_TRUE(std::isnan(v.Number(0)));
    EXPECT_TRUE(std::isinf(v.Number(1)));
    EXPECT_DOUBLE_EQ(v.Number(2), 0.5);
}

// The text holds two backslashes before tex, and both survive, as does the space, because
// backslashes are not escapes.
TEST(XFileReader, ReadsStringsWithoutEscapes) {
    auto document = Load(std::string(kHeader) +
                         "Material m { 1;1;1;1;; 5; 0;0;0;; 0;0;0;;\n"
                         "  TextureFilename { \".\\\\tex ture.png\"; }\n}\n");
    ASSERT_NE(document, nullptr);
    const XDataObject* texture = document->Objects()[0]->FindChild("TextureFilename");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->String(0), ".\\\\tex ture.png");
    EXPECT_EQ(texture->ValueType(0), XPrimitive::String);
}

// TextureFileName differs in case from the registered TextureFilename, yet the object is bound to
// that template and reports its registered spelling.
TEST(XFileReader, TemplateNamesMatchWithoutRegardToCase) {
    auto document = Load(std::string(kHeader) +
                         "Material m { 1;1;1;1;; 5; 0;0;0;; 0;0;0;;\n"
                         "  TextureFileName { \"a.png\"; }\n}\n");
    ASSERT_NE(document, nullptr);
    const XDataObject& texture = OwnedChild(*document->Objects()[0], 0);
    EXPECT_EQ(texture.TemplateName(), "TextureFilename");
    ASSERT_NE(texture.Template(), nullptr);
    EXPECT_EQ(texture.String(0), "a.png");
}

// The objects in order are 0 walk, 1 Hip, 2 red, 3 m and 4 user. The GUID reference is written in
// upper case and the Material's GUID in lower case.
TEST(XFileReader, ResolvesReferencesByNameAndGuidInAnyOrder) {
    auto document = Load(std::string(kHeader) + R"(
AnimationSet walk {
  Animation {
    { hip }
    AnimationKey { 2; 1; 0; 3; 1, 2, 3;;; }
  }
}
Frame Hip { }
Material red <01234567-89ab-cdef-0123-456789abcdef> { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }
Mesh m {
  1; 0;0;0;; 1; 3; 0,0,0;;
  MeshMaterialList { 1; 1; 0;; { <01234567-89AB-CDEF-0123-456789ABCDEF> } }
}
Frame user { { nobody } }
)");
    ASSERT_NE(document, nullptr);
    const XDataObject& animation = OwnedChild(*document->Objects()[0], 0);
    ASSERT_TRUE(animation.Children()[0].IsReference());
    EXPECT_EQ(animation.Children()[0].referenceName, "hip");
    // Resolved to the frame declared later, without regard to case.
    ASSERT_NE(animation.Children()[0].Get(), nullptr);
    EXPECT_EQ(animation.Children()[0].Get(), document->Objects()[1].get());
    // The material list's reference, by GUID, resolves to red. FindChild follows references, so a
    // search by template finds it too.
    const XDataObject& list = OwnedChild(*document->Objects()[3], 0);
    EXPECT_EQ(list.Children()[0].Get(), document->Objects()[2].get());
    EXPECT_EQ(list.FindChild("Material"), document->Objects()[2].get());
    // An unresolved reference is kept, with a warning that names it and its place.
    const XChild& missing = document->Objects()[4]->Children()[0];
    EXPECT_EQ(missing.Get(), nullptr);
    ASSERT_EQ(document->Warnings().size(), 1u);
    EXPECT_NE(document->Warnings()[0].find("'nobody'"), std::string::npos);
    EXPECT_NE(document->Warnings()[0].find("line 15, column 14"), std::string::npos);
    // FindObject matches names without regard to case.
    EXPECT_EQ(document->FindObject("HIP"), document->Objects()[1].get());
}

// Pair is used once before its declaration and is still parsed against it. Member n, at index 2,
// sizes items, so the first Pair has five values and the second, with n = 0 and an empty array,
// has three. The trailing [...] leaves the template open, which lets the second Pair hold a Frame
// child.
TEST(XFileReader, UsesTemplatesTheFileDeclaresEvenAfterTheirFirstUse) {
    auto document = Load(std::string(kHeader) + R"(
Pair first { 7; "seven"; 2; 10, 20; }
template Pair {
  <11111111-2222-3333-4444-555555555555>
  DWORD key;
  STRING value;
  DWORD n;
  array WORD items[n];
  [...]
}
Pair second { 8; "eight"; 0; ; Frame inside { } }
)");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->DeclaredTemplates().size(), 1u);
    const XTemplate& pair = *document->DeclaredTemplates()[0];
    EXPECT_EQ(pair.restriction, XRestriction::Open);
    ASSERT_EQ(pair.members.size(), 4u);
    EXPECT_EQ(pair.members[3].dimensions[0].memberIndex, 2);
    const XDataObject& first = *document->Objects()[0];
    ASSERT_NE(first.Template(), nullptr);
    EXPECT_EQ(first.ValueCount(), 5u);
    EXPECT_EQ(first.String(1), "seven");
    // Values(3) starts a cursor at value 3, the first item.
    EXPECT_EQ(first.Values(3).Dword(), 10u);
    const XDataObject& second = *document->Objects()[1];
    EXPECT_EQ(second.ValueCount(), 3u);
    EXPECT_EQ(OwnedChild(second, 0).Name(), "inside");
}

// Objects of undeclared templates keep their numbers and strings as written, and their children.
// The reference { f } inside Custom resolves to the frame that encloses it.
TEST(XFileReader, KeepsObjectsOfUndeclaredTemplatesWithTheirValuesAndChildren) {
    auto document = Load(std::string(kHeader) + R"(
Frame f {
  FrameMeshName { 1; "Gazebo01.x"; 2.5; }
  Custom { { f } Frame child { } }
  Frame after { }
}
)");
    ASSERT_NE(document, nullptr);
    const XDataObject& frame = *document->Objects()[0];
    ASSERT_EQ(frame.Children().size(), 3u);
    const XDataObject& unknown = OwnedChild(frame, 0);
    EXPECT_EQ(unknown.Template(), nullptr);
    ASSERT_EQ(unknown.ValueCount(), 3u);
    EXPECT_EQ(unknown.Number(0), 1.0);
    EXPECT_EQ(unknown.String(1), "Gazebo01.x");
    EXPECT_EQ(unknown.Number(2), 2.5);
    const XDataObject& custom = OwnedChild(frame, 1);
    EXPECT_EQ(custom.Children()[0].Get(), &frame);
    EXPECT_EQ(OwnedChild(custom, 1).Name(), "child");
    EXPECT_EQ(OwnedChild(frame, 2).Name(), "after");
}

TEST(XFileReader, IgnoresASurplusClosingBraceWithAWarning) {
    auto document = Load(std::string(kHeader) + "Frame a { }\n}\nFrame b { }\n");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Objects().size(), 2u);
    ASSERT_EQ(document->Warnings().size(), 1u);
    EXPECT_NE(document->Warnings()[0].find("line 3, column 1"), std::string::npos);
}

// Builds Frame root holding a Mesh of two vertices and one triangle, its MeshMaterialList, a
// Material and a TextureFilename, then a reference back to root. With wideTerminator, two zero
// bytes follow the code after the string, so it reads as the same number in a 32-bit field; both
// widths must give the same document.
TEST(XFileReader, ReadsBinaryTokensIncludingStringTerminatorsOfBothWidths) {
    for (bool wideTerminator : {false, true}) {
        SCOPED_TRACE(wideTerminator ? "32-bit terminator" : "16-bit terminator");
        BinaryBuilder file;
        file.Name("Frame").Name("root").U16(10);
        file.Name("Mesh").U16(10).Ints({2}).Floats({1, 2, 3, 4, 5, 6}).Ints({1, 3, 0, 1, 1});
        file.Name("MeshMaterialList").U16(10).Ints({1, 1, 0});
        file.Name("Material").U16(10).Floats({1, 0.5f, 0.25f, 1, 8, 0, 0, 0, 0, 0, 0});
        file.Name("TextureFilename").U16(10).Name("wood.bmp", 2).U16(20);
        if (wideTerminator) {
            file.U16(0);
        }
        // Closes TextureFilename, Material, MeshMaterialList and Mesh, innermost first.
        file.U16(11).U16(11).U16(11).U16(11);
        file.U16(10).Name("root").U16(11);  // a reference inside the frame
        file.U16(11);
        std::string error;
        auto document = StandardXFile().LoadFromMemory(file.bytes, &error);
        ASSERT_NE(document, nullptr) << error;
        EXPECT_EQ(document->Header().format, XFormat::Binary);
        const XDataObject& root = *document->Objects().at(0);
        EXPECT_EQ(root.Name(), "root");
        const XDataObject& mesh = OwnedChild(root, 0);
        // The same values as in the text layouts above.
        EXPECT_EQ(Numbers(mesh), (std::vector<double>{2, 1, 2, 3, 4, 5, 6, 1, 3, 0, 1, 1}));
        const XDataObject& material = OwnedChild(OwnedChild(mesh, 0), 0);
        // Value 1 of the material is the green channel of its face colour.
        EXPECT_FLOAT_EQ(static_cast<float>(material.Number(1)), 0.5f);
        EXPECT_EQ(OwnedChild(material, 0).String(0), "wood.bmp");
        // The second child of root is the reference to root itself.
        EXPECT_EQ(root.Children().at(1).Get(), &root);
    }
}

TEST(XFileReader, BinaryIntegersOfNarrowMembersAreThirtyTwoBitPatterns) {
    // Header { WORD major; WORD minor; DWORD flags; } with -1 written as
    // 0xFFFFFFFF in each: the WORDs read -1, the DWORD keeps its value.
    BinaryBuilder file;
    file.Name("Header").U16(10).Ints({0xffffffffu, 0xfffffffeu, 0xffffffffu}).U16(11);
    std::string error;
    auto document = StandardXFile().LoadFromMemory(file.bytes, &error);
    ASSERT_NE(document, nullptr) << error;
    // The 32-bit patterns read as signed for the WORD members, 0xFFFFFFFE giving -2, and as
    // unsigned for the DWORD.
    EXPECT_EQ(Numbers(*document->Objects()[0]), (std::vector<double>{-1, -2, 4294967295.0}));

    // Below -32768 a WORD does not fit; the message gives the value as stored.
    BinaryBuilder tooLow;
    // As a signed value 0x80000000 is -2147483648, far below -32768.
    tooLow.Name("Header").U16(10).Ints({0x80000000u, 0, 0}).U16(11);
    EXPECT_EQ(StandardXFile().LoadFromMemory(tooLow.bytes, &error), nullptr);
    EXPECT_NE(error.find("value 2147483648.000000 does not fit WORD Header.major"),
              std::string::npos)
        << error;

    // A negative WORD from a text file survives a binary copy.
    const std::string text = "xof 0303txt 0032\nHeader { -1; 2; 3; }";
    auto fromText = StandardXFile().LoadFromMemory(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        &error);
    ASSERT_NE(fromText, nullptr) << error;
    // Writing the object as binary with 32-bit floats and reading it back keeps the WORD at -1.
    auto copy = StandardXFile().LoadFromMemory(WriteXFile(*fromText, {XFormat::Binary, 32}), &error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_EQ(Numbers(*copy->Objects()[0]), (std::vector<double>{-1, 2, 3}));
}

// A binary GUID is a 32-bit field, two 16-bit fields and eight single bytes; the eight bytes
// appear in order as the last two groups of the text form.
TEST(XFileReader, ReadsBinaryTemplateDeclarations) {
    BinaryBuilder file;
    // template Pair { <guid> DWORD n; array FLOAT v[n]; [...] }
    file.U16(31).Name("Pair").U16(10).U16(5).U32(0x11111111).U16(0x2222).U16(0x3333);
    for (int i = 0; i < 8; ++i) {
        file.bytes.push_back(static_cast<uint8_t>(i));
    }
    // The member n, ending in its separator.
    file.U16(41).Name("n").U16(20);
    // The array member v, sized by n.
    file.U16(52).U16(42).Name("v").U16(14).Name("n").U16(15).U16(20);
    // The open restriction, then the closing brace.
    file.U16(14).U16(18).U16(18).U16(18).U16(15).U16(11);
    // An object of the new template, with n = 2 and two floats.
    file.Name("Pair").U16(10).Ints({2}).Floats({1.5f, 2.5f}).U16(11);
    std::string error;
    auto document = StandardXFile().LoadFromMemory(file.bytes, &error);
    ASSERT_NE(document, nullptr) << error;
    ASSERT_EQ(document->DeclaredTemplates().size(), 1u);
    const XTemplate& pair = *document->DeclaredTemplates()[0];
    EXPECT_EQ(pair.guid->ToString(), "11111111-2222-3333-0001-020304050607");
    EXPECT_EQ(pair.restriction, XRestriction::Open);
    EXPECT_EQ(Numbers(*document->Objects()[0]), (std::vector<double>{2, 1.5, 2.5}));
}

// A 0302 header declaring 64-bit floats. Each double goes in as two 32-bit halves, low half first,
// so values such as 0.1 that a float cannot hold come back exactly.
TEST(XFileReader, ReadsSixtyFourBitFloats) {
    BinaryBuilder file("xof 0302bin 0064");
    file.Name("Vector").U16(10).U16(7).U32(3);
    for (double v : {0.1, -2.0, 1e100}) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        file.U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
    file.U16(11);
    auto document = StandardXFile().LoadFromMemory(file.bytes);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Header().floatBits, 64);
    EXPECT_EQ(Numbers(*document->Objects()[0]), (std::vector<double>{0.1, -2.0, 1e100}));
}

TEST(XFileReader, ReadsCompressedText) {
    // substr(16) keeps only the newline of kHeader, so the compressed text is a newline and the
    // frames. The 16-byte header stays uncompressed in front and declares compressed text.
    std::string text = std::string(kHeader).substr(16) + "Frame a { Frame b { } }\n";
    std::vector<uint8_t> file = {'x', 'o', 'f', ' ', '0', '3', '0', '3',
                                 't', 'z', 'i', 'p', '0', '0', '3', '2'};
    auto packed = MsZipCompress(Bytes(text));
    file.insert(file.end(), packed.begin(), packed.end());
    std::string error;
    auto document = StandardXFile().LoadFromMemory(file, &error);
    ASSERT_NE(document, nullptr) << error;
    EXPECT_EQ(document->Header().format, XFormat::TextCompressed);
    EXPECT_EQ(OwnedChild(*document->Objects()[0], 0).Name(), "b");
}

TEST(XFileReader, RefusesNestingDeeperThanTheLimitWithoutCrashing) {
    std::string text = kHeader;
    // One hundred thousand unclosed frames: the load must fail with a message about nesting
    // instead of crashing.
    for (int i = 0; i < 100000; ++i) {
        text += "Frame{";
    }
    std::string error;
    EXPECT_EQ(Load(text, &error), nullptr);
    EXPECT_NE(error.find("nest"), std::string::npos) << error;
}

// One malformed input and a part of the message it must produce.
struct BadCase {
    const char* name;
    std::string input;
    const char* message;  // a part of the expected message
};

TEST(XFileReader, MalformedFilesFailWithTheProblemAndItsPosition) {
    const std::string h = kHeader;
    const BadCase kCases[] = {
        {"short", "xof 0303", "shorter than the 16-byte header"},
        {"magic", "xog 0303txt 0032", "does not start with \"xof \""},
        {"version", "xof 0403txt 0032", "unsupported version 0403"},
        {"format", "xof 0303zip 0032", "unknown format \"zip \""},
        {"float size", "xof 0303txt 0016", "unknown float size \"0016\""},
        {"ends inside", h + "Frame a {\n  Frame b {\n",
         "line 4, column 1: the file ends inside Frame 'b' (opened at line 3, column 3)"},
        {"missing brace", h + "Frame a Frame b { }",
         "line 2, column 9: expected '{' to open Frame"},
        {"first line", "xof 0303txt 0032 Frame a Frame", "line 1, column 26: expected '{'"},
        {"number expected", h + "Vector { 1; x; 3; }",
         "line 2, column 13: expected a number for Vector.y, found name 'x'"},
        // Faults inside runs of numbers read in bulk are still placed exactly.
        {"bad vector in a run", h + "Mesh { 3; 0;0;0;, 1;x;0;, 0;1;0;; 0;; }",
         "line 2, column 21: expected a number for Vector.y, found name 'x'"},
        {"fraction in an index run", h + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1,2.5;; }",
         "line 3, column 11: value 2.5 does not fit DWORD MeshFace.faceVertexIndices"},
        {"count too large", h + "Mesh { 4000000000; 0;0;0;; }",
         "array Mesh.vertices of 4000000000 elements"},
        {"word range", h + "Header { 70000; 0; 0; }", "value 70000 does not fit WORD Header.major"},
        {"fraction for integer", h + "Header { 1.5; 0; 0; }", "value 1.5 does not fit WORD"},
        {"unterminated string", h + "TextureFilename { \"abc; }",
         "line 2, column 19: string without a closing quote"},
        {"bad guid", h + "Frame a <1234> { }", "malformed GUID <1234>"},
        {"stray value", h + "Frame a { 12; }",
         "line 2, column 11: unexpected number 12 after the members of Frame 'a'"},
        {"bad reference", h + "Frame a { { } }", "malformed reference"},
        {"top level value", h + "42;", "expected a template or a data object, found number 42"},
        {"template without type",
         h + "template T { <11111111-2222-3333-4444-555555555555> array x; }", "array member"},
        {"array size name", h + "template T { DWORD n; array DWORD v[m]; }",
         "array size m is not an earlier integer member of template T"},
        {"unknown member type", h + "template T { Nothing n; }\nT { 1; }",
         "template T uses unknown type Nothing"},
    };
    // Each input must fail, and its message must contain the expected part.
    for (const BadCase& bad : kCases) {
        SCOPED_TRACE(bad.name);
        std::string error;
        EXPECT_EQ(Load(bad.input, &error), nullptr);
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    }
}

// Byte offsets count from the start of the file, header included. In unknown token, the 16 header
// bytes and the 11 bytes of the name Frame put the bad code at byte 27.
TEST(XFileReader, MalformedBinaryFilesFailWithTheProblemAndItsOffset) {
    struct Case {
        const char* name;
        BinaryBuilder file;
        const char* message;
    };
    std::vector<Case> cases;
    {
        BinaryBuilder b;
        b.Name("Vector").U16(10).U16(7).U32(3).U32(0);  // list of 3 floats with 1 present
        cases.push_back({"list past end", b, "byte 30: a list of 3 values runs past the end"});
    }
    {
        BinaryBuilder b;
        // The length field claims 1000 bytes right after the header, at byte 16.
        b.U16(1).U32(1000).Name("x");
        cases.push_back({"name past end", b, "byte 16: a text of 1000 bytes runs past the end"});
    }
    {
        BinaryBuilder b;
        b.Name("Frame").U16(99);
        cases.push_back({"unknown token", b, "byte 27: unknown binary token 99"});
    }
    {
        BinaryBuilder b;
        // One byte where a 16-bit token code is needed.
        b.Name("Frame").U16(10).bytes.push_back(11);
        cases.push_back({"cut token", b, "a token is cut off at the end of the data"});
    }
    {
        // A float where a count stands: too large for any count, or no number.
        BinaryBuilder b;
        // The message gives 1e30f as the exact integer the float holds.
        b.Name("Mesh").U16(10).Floats({1e30f}).Floats({0, 0, 0});
        cases.push_back({"huge float count", b,
                         "array Mesh.vertices of 1000000015047466219876688855040 elements is "
                         "larger than the rest of the file"});
        BinaryBuilder n;
        // A NaN is not a count at all and is refused as such.
        n.Name("Mesh").U16(10).Floats({std::nanf("")}).Floats({0, 0, 0});
        cases.push_back(
            {"nan count", n, "byte 44: array size nan for Mesh.vertices is not a count"});
    }
    {
        BinaryBuilder b;
        // A string token where Vector.y, a float, is expected.
        b.Name("Vector").U16(10).Ints({1}).Name("two", 2).U16(20);
        cases.push_back(
            {"string for float", b, "expected a number for Vector.y, found string 'two'"});
    }
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        std::string error;
        EXPECT_EQ(StandardXFile().LoadFromMemory(bad.file.bytes, &error), nullptr);
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    }
}

// The Key elements differ in size, since each carries its own n: the three keys have 2, 0 and 1
// values in v, which gives 19 flat values in all.
TEST(XFileReader, ReadsElementsWithArraysSizedByAMemberInEveryEncoding) {
    // Key elements hold an array sized by their own member and a nested
    // structure; Track holds an array of them, as AnimationKey and Mesh do.
    auto document = Load(std::string(kHeader) + R"(
template Key { <0a0b0c0d-0000-0000-0000-000000000001> WORD n; array FLOAT v[n]; Vector at; DWORD tag; }
template Track { <0a0b0c0d-0000-0000-0000-000000000002> DWORD count; array Key keys[count]; }
Track { 3; 2; 1.5, 2.5;; 1;2;3;; 4;, 0;; 0;0;0;; 5;, 1; 7;; 8;9;10;; 6;; }
)");
    ASSERT_NE(document, nullptr);
    const std::vector<double> kValues = {3, 2, 1.5, 2.5, 1, 2, 3, 4,  0, 0,
                                         0, 0, 5,   1,   7, 8, 9, 10, 6};
    using P = XPrimitive;
    const std::vector<XPrimitive> kTypes = {P::Dword, P::Word,  P::Float, P::Float, P::Float,
                                            P::Float, P::Float, P::Dword, P::Word,  P::Float,
                                            P::Float, P::Float, P::Dword, P::Word,  P::Float,
                                            P::Float, P::Float, P::Float, P::Dword};
    // Checks the values, the type of each value, and that the keys member spans everything after
    // count.
    auto check = [&](const XDocument& read) {
        ASSERT_EQ(read.Objects().size(), 1u);
        const XDataObject& track = *read.Objects()[0];
        EXPECT_EQ(Numbers(track), kValues);
        std::vector<XPrimitive> types;
        for (size_t i = 0; i < track.ValueCount(); ++i) {
            types.push_back(track.ValueType(i));
        }
        EXPECT_EQ(types, kTypes);
        ASSERT_EQ(track.Members().size(), 2u);
        EXPECT_EQ(track.Members()[1].first, 1u);
        EXPECT_EQ(track.Members()[1].count, kValues.size() - 1);
    };
    check(*document);
    // Each encoding the writer supports must read back to the same values and types.
    for (XFormat format :
         {XFormat::Text, XFormat::Binary, XFormat::TextCompressed, XFormat::BinaryCompressed}) {
        SCOPED_TRACE(static_cast<int>(format));
        std::string error;
        auto again = StandardXFile().LoadFromMemory(WriteXFile(*document, {format, 32}), &error);
        ASSERT_NE(again, nullptr) << error;
        check(*again);
    }
}

TEST(XFileReader, FaultsInsideElementsSizedByAMemberArePlacedExactly) {
    const std::string h = std::string(kHeader) +
                          "template Key { <0a0b0c0d-0000-0000-0000-000000000001> WORD n; "
                          "array WORD v[n]; }\n"
                          "template Track { <0a0b0c0d-0000-0000-0000-000000000002> DWORD count; "
                          "array Key keys[count]; }\n";
    // In the first case 70000 is the second value of the second key's v, at column 26. The
    // size-past-the-end case gives a count larger than the remaining text could hold. The
    // AnimationKey case names the nested FloatKeys member, not AnimationKey.
    const BadCase kCases[] = {
        {"value out of range", h + "Track { 3; 1; 5;;, 2; 6, 70000;;, 1; 7;;; }",
         "line 4, column 26: value 70000 does not fit WORD Key.v"},
        {"name for a value", h + "Track { 2; 1; 5;;, 2; 6, x;;; }",
         "line 4, column 26: expected a number for Key.v, found name 'x'"},
        {"fraction for a size", h + "Track { 2; 1; 5;;, 2.5; 6;;; }",
         "line 4, column 20: value 2.5 does not fit WORD Key.n"},
        {"size past the end", h + "Track { 2; 1; 5;;, 60000; 6;;; }",
         "array Key.v of 60000 elements is larger than the rest of the file"},
        {"file ends in a run", h + "Track { 2; 1; 5;;, 3; 6, 7", "found end of file"},
        {"animation key value",
         std::string(kHeader) + "AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, "
                                "10; 4; 1,0,x,0;;; }",
         "line 2, column 50: expected a number for FloatKeys.values, found name 'x'"},
    };
    for (const BadCase& bad : kCases) {
        SCOPED_TRACE(bad.name);
        std::string error;
        EXPECT_EQ(Load(bad.input, &error), nullptr);
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    }
}

// A fresh XFile knows no templates until they are registered. Registering them from a compressed
// binary file holding only templates must give the same set.
TEST(XFileReader, RegistersTemplatesFromAnyEncoding) {
    XFile file;
    // Without templates, a Vector is an unknown object.
    auto bare = file.LoadFromMemory(Bytes(std::string(kHeader) + "Vector { 1; 2; 3; }"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Objects()[0]->Template(), nullptr);
    std::string error;
    ASSERT_TRUE(file.RegisterStandardTemplates(&error)) << error;
    EXPECT_NE(file.Templates().Find("AnimationKey"), nullptr);
    EXPECT_NE(file.Templates().Find("SkinWeights"), nullptr);
    EXPECT_EQ(file.Templates().Find("Mesh")->guid->ToString(),
              "3d82ab44-62da-11cf-ab39-0020af71e433");
    // The same templates written in binary register just as well.
    XFile fromBinary;
    // An empty object list with all registered templates writes a file of declarations only.
    auto binary = WriteXFile({}, file.Templates().All(), {XFormat::BinaryCompressed, 32});
    ASSERT_TRUE(fromBinary.RegisterTemplates(binary, &error)) << error;
    EXPECT_EQ(fromBinary.Templates().Size(), file.Templates().Size());
    const XTemplate* mesh = fromBinary.Templates().Find("Mesh");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->members.size(), 4u);
    EXPECT_EQ(mesh->members[1].typeName, "Vector");
    // vertices is an array of Vector sized by member 0, the vertex count.
    EXPECT_EQ(mesh->members[1].dimensions[0].memberIndex, 0);
    EXPECT_EQ(mesh->restriction, XRestriction::Open);
    // The allowed list of ProgressiveMesh holds two entries.
    EXPECT_EQ(fromBinary.Templates().Find("ProgressiveMesh")->allowed.size(), 2u);
}

TEST(XFileReader, ValueCursorReadsTypedValuesAndMarksMisuse) {
    auto document = Load(std::string(kHeader) +
                         "SkinWeights { \"bone\"; 2; 4, -1; 0.5, 0.25; "
                         "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }");
    ASSERT_NE(document, nullptr);
    XValueCursor cursor = document->Objects()[0]->Values();
    EXPECT_EQ(cursor.String(), "bone");
    EXPECT_EQ(cursor.Dword(), 2u);
    EXPECT_EQ(cursor.Dword(), 4u);
    // -1 stored in a DWORD member reads back as its 32-bit pattern.
    EXPECT_EQ(cursor.Dword(), 0xffffffffu);
    EXPECT_FLOAT_EQ(cursor.Float(), 0.5f);
    EXPECT_TRUE(cursor.Ok());
    // One weight and the sixteen matrix values remain.
    EXPECT_EQ(cursor.Remaining(), 17u);
    cursor.Skip(17);
    EXPECT_TRUE(cursor.Ok());
    // Reading past the end yields 0 and leaves the cursor failed.
    EXPECT_EQ(cursor.Dword(), 0u);
    EXPECT_FALSE(cursor.Ok());
    XValueCursor wrongKind = document->Objects()[0]->Values();
    // Reading a Float where the first value is a string yields 0 and also fails.
    EXPECT_EQ(wrongKind.Float(), 0.0f);
    EXPECT_FALSE(wrongKind.Ok());
}

}  // namespace
}  // namespace gfx
