/*
 * Builds an XMesh from a Mesh data object and reads its skin. LoadMeshFromXof resets the output
 * and calls LoadMesh. LoadMesh checks counts with Count, ReadFloats and ReadFaces, then reads
 * normals, texture coordinates, colours and materials. It then splits file vertices per normal
 * through an EdgeMap keyed by (vertex, normal), cuts faces into fan triangles, writes vertex
 * records into the created Mesh and sets adjacency. Errors are formatted by Fail with Label, and
 * problems that are not fatal go to the warnings. LoadSkinInfoFromXof needs the XMesh loaded from
 * the same object, because it maps file vertex indices through vertexOrigin and reads triangles
 * from that mesh.
 */
#include "gfx/xfile/XMeshLoader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/mesh/Fvf.h"
#include "platform/Colour.h"

namespace gfx {

namespace {

// Marks a file vertex that no face has tied to a normal yet. A real normal index is below
// nNormals, itself a 32-bit count, so it is at most 0xfffffffe and never equals this.
constexpr uint32_t kNoNormal = 0xffffffffu;
// More materials than any model uses; a larger count is a damaged file.
constexpr uint32_t kMaxMeshMaterials = 65536;

// Builds the prefix of every message and warning: the template name, then the quoted object name
// when it is not empty, then the object's position as text.
std::string Label(const XDataObject& object) {
    std::string label = object.TemplateName();
    if (!object.Name().empty()) {
        label += " '" + object.Name() + "'";
    }
    return label + " at " + object.Position().ToString();
}

// Always returns false so a caller can write return Fail(...). A null error drops the message, and
// an existing message is overwritten.
bool Fail(std::string* error, const XDataObject& object, const std::string& message) {
    if (error != nullptr) {
        *error = Label(object) + ": " + message;
    }
    return false;
}

// The single integer of a member, or false when the object lacks it.
bool Count(const XDataObject& object, const char* member, uint32_t& value) {
    // Only a member with exactly one value is accepted. The cursor's Ok reports whether that value
    // read as a dword, and value is written even when false comes back.
    const XMemberValues* values = object.FindMember(member);
    if (values == nullptr || values->count != 1) {
        return false;
    }
    XValueCursor cursor = object.Values(values->first);
    value = cursor.Dword();
    return cursor.Ok();
}

// Faces as the file gives them: corner lists in one array.
struct FaceList {
    std::vector<uint32_t> start;  // per face, into corners; one extra entry at the end
    std::vector<uint32_t> corners;

    // Valid once ReadFaces has pushed the closing entry: count faces have count + 1 starts.
    // Example: faces of 3 and 4 corners give start {0, 3, 7}, so CornerCount(1) is 7 - 3 = 4.
    uint32_t Size() const { return static_cast<uint32_t>(start.size() - 1); }
    uint32_t CornerCount(uint32_t face) const { return start[face + 1] - start[face]; }
};

// Reads count faces (MeshFace: n, then n indices) from the member `member`,
// each index below limit.
bool ReadFaces(const XDataObject& object, const char* countMember, const char* member,
               uint32_t limit, const char* what, FaceList& faces, uint32_t& count,
               std::string* error) {
    const XMemberValues* values = object.FindMember(member);
    // Both the count member and the list member must exist. The count is handed back to the
    // caller, which stores the face count from it.
    if (!Count(object, countMember, count) || values == nullptr) {
        return Fail(error, object, std::string("has no ") + member);
    }
    faces.start.clear();
    faces.corners.clear();
    // Reservations are capped by the values actually present, so a damaged count cannot force a
    // huge allocation. Each face takes at least one value (its corner count), and the rest are
    // corners.
    faces.start.reserve(std::min<size_t>(count, values->count) + 1);
    faces.corners.reserve(values->count > count ? values->count - count : 0);
    std::span<const double> numbers = object.Numbers(values->first, values->count);
    size_t at = 0;
    for (uint32_t face = 0; face < count; ++face) {
        faces.start.push_back(static_cast<uint32_t>(faces.corners.size()));
        // Values are laid out flat as n, i0 .. in-1, n, ... Running out of values before count
        // faces yields -1, which the check below rejects.
        double corners = at < numbers.size() ? numbers[at++] : -1.0;
        // The negated test also rejects NaN. The corner count must fit in the values left, so the
        // inner loop never reads past the span. Example: remaining values {4, 0, 1} give 4 > 2 and
        // fail.
        if (!(corners >= 0.0) || corners > static_cast<double>(numbers.size() - at)) {
            return Fail(error, object, "face " + std::to_string(face) + " is cut short");
        }
        for (size_t k = 0; k < static_cast<size_t>(corners); ++k) {
            double index = numbers[at++];
            // Negated so that NaN and negatives fail, as does anything at or above limit, the
            // vertex or normal count.
            if (!(index >= 0.0 && index < static_cast<double>(limit))) {
                // Values beyond about ±9e18, and NaN, print as ? because converting them to
                // int64_t would be undefined.
                return Fail(error, object,
                            "face " + std::to_string(face) + " uses " + what + " " +
                                (index > -9.0e18 && index < 9.0e18
                                     ? std::to_string(static_cast<int64_t>(index))
                                     : std::string("?")) +
                                " of " + std::to_string(limit));
            }
            faces.corners.push_back(static_cast<uint32_t>(index));
        }
    }
    faces.start.push_back(static_cast<uint32_t>(faces.corners.size()));
    // Leftover values mean the counts inside the list disagree with its length. Example: count 1
    // with values {3, 0, 1, 2, 5} leaves one value over.
    if (at != numbers.size()) {
        return Fail(error, object,
                    std::string("the values of ") + member + " do not match their counts");
    }
    return true;
}

// n vectors of `components` numbers from a member, as a view into the object.
bool ReadFloats(const XDataObject& object, const char* member, uint32_t n, int components,
                std::span<const double>& out, std::string* error) {
    const XMemberValues* values = object.FindMember(member);
    // The member must hold exactly n * components values. Example: nVertices 8 with 3 components
    // needs 24 values.
    if (values == nullptr || values->count != static_cast<size_t>(n) * components) {
        return Fail(
            error, object,
            std::string("member ") + member + " does not hold " + std::to_string(n) + " elements");
    }
    out = object.Numbers(values->first, values->count);
    return true;
}

// Opaque white diffuse with black specular and emissive, and power as MeshMaterial leaves it. Used
// when there is no material list, for unreadable materials, and for materials the list lacks.
MeshMaterial DefaultMaterial() {
    MeshMaterial material;
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    material.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    return material;
}

// Reads values in Material template order: four diffuse components, power, three specular, three
// emissive, the last two given alpha 1. Any failed read resets to the default and returns false.
// The texture name is looked up only after a good read, and only when its first value is a string.
bool ReadMaterial(const XDataObject& object, MeshMaterial& material) {
    material = DefaultMaterial();
    XValueCursor cursor = object.Values();
    material.diffuse = {cursor.Float(), cursor.Float(), cursor.Float(), cursor.Float()};
    material.power = cursor.Float();
    material.specular = {cursor.Float(), cursor.Float(), cursor.Float(), 1.0f};
    material.emissive = {cursor.Float(), cursor.Float(), cursor.Float(), 1.0f};
    if (!cursor.Ok()) {
        material = DefaultMaterial();
        return false;
    }
    const XDataObject* texture = object.FindChild("TextureFilename");
    if (texture != nullptr && texture->ValueCount() > 0 &&
        IsStringPrimitive(texture->ValueType(0))) {
        material.textureFile = std::string(texture->String(0));
    }
    return true;
}

bool LoadMaterials(const XDataObject& meshObject, uint32_t fileFaces, XMesh& out,
                   std::vector<uint32_t>& faceMaterial, std::string* error) {
    // Every face starts at material 0, so faces stay valid when the list is absent or short.
    faceMaterial.assign(fileFaces, 0);
    const XDataObject* list = meshObject.FindChild("MeshMaterialList");
    uint32_t materialCount = 0;
    uint32_t indexCount = 0;
    // A present list must carry both counts; an absent list is not an error.
    if (list != nullptr &&
        (!Count(*list, "nMaterials", materialCount) || !Count(*list, "nFaceIndexes", indexCount))) {
        return Fail(error, *list, "is not laid out as the MeshMaterialList template");
    }
    // No list, or one declaring zero materials, gives a single white material, so attribute 0
    // exists for every face.
    if (list == nullptr || materialCount == 0) {
        out.materials.assign(1, DefaultMaterial());
        return true;
    }
    // Materials the list lacks are made white, so the count is what it costs.
    if (materialCount > kMaxMeshMaterials) {
        return Fail(error, *list,
                    "claims " + std::to_string(materialCount) + " materials; at most " +
                        std::to_string(kMaxMeshMaterials) + " are read");
    }
    const XMemberValues* indexes = list->FindMember("faceIndexes");
    // nFaceIndexes may differ from the face count, but it must match the array it describes.
    if (indexes == nullptr || indexes->count != indexCount) {
        return Fail(error, *list, "faceIndexes does not hold nFaceIndexes values");
    }
    XValueCursor cursor = list->Values(indexes->first);
    uint32_t index = 0;
    // Example: 5 faces with indexes {2, 0, 1} get materials 2, 0, 1, 1, 1. With nFaceIndexes 0,
    // every face keeps 0.
    for (uint32_t face = 0; face < fileFaces; ++face) {
        // Faces beyond the list keep the last index given.
        if (face < indexCount) {
            index = cursor.Dword();
            // Checked against the declared count, not the materials read, since missing ones are
            // filled with white below.
            if (index >= materialCount) {
                return Fail(error, *list,
                            "face " + std::to_string(face) + " uses material " +
                                std::to_string(index) + " of " + std::to_string(materialCount));
            }
        }
        faceMaterial[face] = index;
    }
    if (indexCount > fileFaces) {
        out.warnings.push_back(Label(*list) + ": " + std::to_string(indexCount) +
                               " face indexes for " + std::to_string(fileFaces) +
                               " faces; the surplus is ignored");
    }
    // Material children are taken in order until materialCount are present. Later ones are
    // skipped, and non-Material children are ignored.
    for (const XChild& child : list->Children()) {
        const XDataObject* object = child.Get();
        if (object == nullptr || !object->Is("Material") || out.materials.size() >= materialCount) {
            continue;
        }
        MeshMaterial material;
        if (!ReadMaterial(*object, material)) {
            out.warnings.push_back(Label(*object) + ": unreadable material replaced by white");
        }
        out.materials.push_back(std::move(material));
    }
    if (out.materials.size() < materialCount) {
        out.warnings.push_back(Label(*list) + ": " + std::to_string(out.materials.size()) + " of " +
                               std::to_string(materialCount) +
                               " materials present; the others are white");
        out.materials.resize(materialCount, DefaultMaterial());
    }
    return true;
}

// A map from 64-bit keys to 32-bit values with open addressing, for the
// hundreds of thousands of edges of a large mesh. Keys must not be ~0.
class EdgeMap {
public:
    // Capacity is the smallest power of two, at least 16, that is no less than twice expected, so
    // masking works as a modulo. Example: expected 64 gives 128.
    explicit EdgeMap(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        m_keys.assign(capacity, kEmpty);
        m_values.resize(capacity);
        m_mask = capacity - 1;
    }
    // Inserts key → value unless key is present; returns the value in the map.
    uint32_t Insert(uint64_t key, uint32_t value) {
        // Linear probing from the hashed slot, and the first empty slot ends the probe. The map
        // must never fill up, or a probe for a new key would not end; copyFor grows it before half
        // is used.
        size_t slot = Slot(key);
        while (m_keys[slot] != kEmpty) {
            if (m_keys[slot] == key) {
                return m_values[slot];
            }
            slot = (slot + 1) & m_mask;
        }
        m_keys[slot] = key;
        m_values[slot] = value;
        return value;
    }
    size_t Capacity() const { return m_keys.size(); }
    // Doubles the capacity, keeping the entries.
    void Grow() {
        // Every entry is reinserted because slots depend on the mask, which changes with the
        // capacity.
        std::vector<uint64_t> keys = std::move(m_keys);
        std::vector<uint32_t> values = std::move(m_values);
        m_keys.assign(keys.size() * 2, kEmpty);
        m_values.resize(keys.size() * 2);
        m_mask = m_keys.size() - 1;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != kEmpty) {
                Insert(keys[i], values[i]);
            }
        }
    }
    // Same probe as Insert. Returns a pointer into m_values, which Grow replaces.
    const uint32_t* Find(uint64_t key) const {
        size_t slot = Slot(key);
        while (m_keys[slot] != kEmpty) {
            if (m_keys[slot] == key) {
                return &m_values[slot];
            }
            slot = (slot + 1) & m_mask;
        }
        return nullptr;
    }

private:
    // Marks empty slots, which is why a key of all ones cannot be stored.
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    size_t Slot(uint64_t key) const {
        // Multiplies the key to spread its bits, drops the lowest 20 bits and masks to the table
        // size.
        return static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> 20) & m_mask;
    }
    std::vector<uint64_t> m_keys;
    std::vector<uint32_t> m_values;
    size_t m_mask = 0;
};

// Positions in a list compared at once.
constexpr uint32_t kGroup = 8;

// Bit j set where ends[j] == wanted, for the kGroup entries from ends.
inline uint32_t MatchMask(const uint32_t* ends, uint32_t wanted) {
#if defined(__SSE2__)
    // Each equal 32-bit lane becomes all ones, and movemask over the lanes seen as floats collects
    // their sign bits, one per lane. Example: ends {5, 7, 5, 9} with wanted 5 give 0b101 for the
    // low four.
    const __m128i key = _mm_set1_epi32(static_cast<int>(wanted));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + 4));
    const auto bits = [&](__m128i four) {
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, key))));
    };
    return bits(low) | (bits(high) << 4);
#else
    // Gives the same mask as the SSE2 path: entry j in bit j.
    uint32_t mask = 0;
    for (uint32_t j = 0; j < kGroup; ++j) {
        mask |= static_cast<uint32_t>(ends[j] == wanted) << j;
    }
    return mask;
#endif
}

// Neighbours across each edge (corner k to k + 1), with vertices made from the
// same file vertex counting as one point. The neighbour of edge a->b is the
// first face, in face order, with an edge b->a that is not the face itself.
//
// Both directions of an edge are listed under its lower point, so each list
// holds everything its edges are matched against; an entry keeps the higher
// point and whether the edge leaves it. Lists are filled in face order, and a
// search compares a group of entries at once into a bit mask, which keeps the
// position of the match out of the branches.
std::vector<uint32_t> Adjacency(std::span<const uint32_t> triangles,
                                const std::vector<uint32_t>& origin, uint32_t points) {
    const size_t corners = triangles.size();
    // Points by corner; the triangles themselves when no vertex was copied.
    std::unique_ptr<uint32_t[]> copiedPoints;
    const uint32_t* point = triangles.data();
    // origin has one entry per mesh vertex. It equals points in size only when no vertex was
    // copied, and then mesh indices already are file vertices.
    if (origin.size() != points) {
        copiedPoints = std::make_unique_for_overwrite<uint32_t[]>(corners);
        for (size_t i = 0; i < corners; ++i) {
            copiedPoints[i] = origin[triangles[i]];
        }
        point = copiedPoints.get();
    }
    // start[p + 2] counts, then (after the sums) start[p + 1] starts, the
    // edges listed under p.
    std::vector<uint32_t> start(static_cast<size_t>(points) + 2, 0);
    // Each triangle's three edges are counted under their lower point.
    for (size_t i = 0; i < corners; i += 3) {
        const uint32_t a = point[i], b = point[i + 1], c = point[i + 2];
        ++start[std::min(a, b) + 2];
        ++start[std::min(b, c) + 2];
        ++start[std::min(c, a) + 2];
    }
    // After the sum, start[p + 1] is the number of edges listed under points below p. Example: one
    // triangle on points 0, 1, 2 counts {0, 0, 2, 1, 0}, summing to {0, 0, 2, 3, 3}.
    for (size_t i = 2; i < start.size(); ++i) {
        start[i] += start[i - 1];
    }
    // Filling moves start[p + 1] to the end of p's list, which is where the
    // list of p + 1 starts: start[p] .. start[p + 1] is then p's list. The
    // last group of a list may read past the end, onto entries no key equals.
    auto ends = std::make_unique_for_overwrite<uint32_t[]>(corners + kGroup);
    // The kGroup padding lets the last group of the last list load eight values without reading
    // past the array.
    std::fill_n(ends.get() + corners, kGroup, kNoNeighbour);
    auto corner = std::make_unique_for_overwrite<uint32_t[]>(corners);
    // Each entry is the higher point * 2, plus 1 when the edge runs from the higher point down.
    // Example: 0->1 is stored under 0 as 2 and 2->0 as 5, 1->2 under 1 as 4, leaving start {0, 2,
    // 3, 3, 3}.
    auto list = [&](uint32_t from, uint32_t to, size_t at) {
        const uint32_t slot = start[std::min(from, to) + 1]++;
        ends[slot] = std::max(from, to) * 2 + (from > to ? 1u : 0u);
        corner[slot] = static_cast<uint32_t>(at);
    };
    for (size_t i = 0; i < corners; i += 3) {
        const uint32_t a = point[i], b = point[i + 1], c = point[i + 2];
        list(a, b, i);
        list(b, c, i + 1);
        list(c, a, i + 2);
    }
    std::vector<uint32_t> adjacency(corners, kNoNeighbour);
    for (uint32_t p = 0; p < points; ++p) {
        const uint32_t begin = start[p];
        const uint32_t end = start[p + 1];
        for (uint32_t e = begin; e < end; ++e) {
            // The reverse edge has the other direction bit, except an edge
            // from a point to itself, which is its own reverse.
            const uint32_t wanted = (ends[e] >> 1) == p ? ends[e] : ends[e] ^ 1u;
            const uint32_t face = corner[e] / 3;
            // Groups are scanned from the start of the list, which is in face order. The lowest
            // set bit is the earliest entry, so the first matching face wins.
            for (uint32_t group = begin; group < end; group += kGroup) {
                uint32_t mask = MatchMask(ends.get() + group, wanted);
                // The last group may cover entries of the following lists, so bits at or past end
                // are cleared.
                if (end - group < kGroup) {
                    mask &= (1u << (end - group)) - 1;
                }
                // A face meets itself only when it repeats a point.
                while (mask != 0 && corner[group + std::countr_zero(mask)] / 3 == face) {
                    mask &= mask - 1;
                }
                if (mask != 0) {
                    // Indexed by corner: adjacency[3t + k] is the neighbour of triangle t across
                    // its edge from corner k to k + 1. Edges with no match keep kNoNeighbour.
                    adjacency[corner[e]] = corner[group + std::countr_zero(mask)] / 3;
                    break;
                }
            }
        }
    }
    return adjacency;
}

}  // namespace

namespace {

// On failure it fills error through Fail and leaves out partly filled, for LoadMeshFromXof to
// clear. Materials need the face count, the vertex split must finish before the mesh is created
// with its final vertex count, and adjacency needs the mesh's indices.
bool LoadMesh(const XDataObject& meshObject, uint32_t options, XMesh& out, std::string* error) {
    out.name = meshObject.Name();
    if (!meshObject.Is("Mesh")) {
        return Fail(error, meshObject, "is not a Mesh data object");
    }
    uint32_t vertexCount = 0;
    std::span<const double> positions;
    if (!Count(meshObject, "nVertices", vertexCount) ||
        !ReadFloats(meshObject, "vertices", vertexCount, 3, positions, error)) {
        // Count fails without writing a message while ReadFloats writes one, so the generic text
        // appears only when none was written.
        if (error != nullptr && error->empty()) {
            Fail(error, meshObject, "is not laid out as the Mesh template");
        }
        return false;
    }
    FaceList faces;
    uint32_t faceCount = 0;
    if (!ReadFaces(meshObject, "nFaces", "faces", vertexCount, "vertex", faces, faceCount, error)) {
        return false;
    }
    out.fileVertexCount = vertexCount;
    out.fileFaceCount = faceCount;

    // Normals with their own face indices.
    std::span<const double> normals;
    FaceList normalFaces;
    uint32_t normalFaceCount = 0;
    if (const XDataObject* normalObject = meshObject.FindChild("MeshNormals")) {
        uint32_t normalCount = 0;
        if (!Count(*normalObject, "nNormals", normalCount) ||
            !ReadFloats(*normalObject, "normals", normalCount, 3, normals, error) ||
            !ReadFaces(*normalObject, "nFaceNormals", "faceNormals", normalCount, "normal",
                       normalFaces, normalFaceCount, error)) {
            if (error != nullptr && error->empty()) {
                Fail(error, *normalObject, "is not laid out as the MeshNormals template");
            }
            return false;
        }
        // Corner counts must match face by face so that corner k of a face takes normal index k.
        // Only faces present in both lists are compared.
        for (uint32_t face = 0; face < std::min(faceCount, normalFaceCount); ++face) {
            if (normalFaces.CornerCount(face) != faces.CornerCount(face)) {
                return Fail(error, *normalObject,
                            "face " + std::to_string(face) + " has " +
                                std::to_string(normalFaces.CornerCount(face)) +
                                " normal indices for " + std::to_string(faces.CornerCount(face)) +
                                " corners");
            }
        }
        // A short normal list is allowed, and faces past it get no normals. Extra normal faces are
        // never read.
        if (normalFaceCount != faceCount) {
            out.warnings.push_back(Label(*normalObject) + ": normals for " +
                                   std::to_string(normalFaceCount) + " of " +
                                   std::to_string(faceCount) + " faces");
        }
        out.hasNormals = true;
    }

    std::span<const double> texCoords;
    uint32_t coordCount = 0;
    if (const XDataObject* coordObject = meshObject.FindChild("MeshTextureCoords")) {
        if (!Count(*coordObject, "nTextureCoords", coordCount) ||
            !ReadFloats(*coordObject, "textureCoords", coordCount, 2, texCoords, error)) {
            if (error != nullptr && error->empty()) {
                Fail(error, *coordObject, "is not laid out as the MeshTextureCoords template");
            }
            return false;
        }
        // A count differing from nVertices only gives a warning. Positions past the list get no
        // texture coordinates below.
        if (coordCount != vertexCount) {
            out.warnings.push_back(Label(*coordObject) + ": " + std::to_string(coordCount) +
                                   " texture coordinates for " + std::to_string(vertexCount) +
                                   " vertices");
        }
        out.hasTexCoords = true;
    }

    std::vector<uint32_t> colours;
    if (const XDataObject* colourObject = meshObject.FindChild("MeshVertexColors")) {
        uint32_t colourCount = 0;
        const XMemberValues* entries = colourObject->FindMember("vertexColors");
        if (!Count(*colourObject, "nVertexColors", colourCount) || entries == nullptr ||
            entries->count != static_cast<size_t>(colourCount) * 5) {
            return Fail(error, *colourObject, "is not laid out as the MeshVertexColors template");
        }
        // Vertices named by no entry stay 0xffffffff; a vertex named twice takes the later entry.
        colours.assign(vertexCount, 0xffffffffu);
        XValueCursor cursor = colourObject->Values(entries->first);
        for (uint32_t i = 0; i < colourCount; ++i) {
            uint32_t vertex = cursor.Dword();
            float r = cursor.Float();
            float g = cursor.Float();
            float b = cursor.Float();
            float a = cursor.Float();
            if (vertex >= vertexCount) {
                return Fail(error, *colourObject,
                            "colour " + std::to_string(i) + " is for vertex " +
                                std::to_string(vertex) + " of " + std::to_string(vertexCount));
            }
            // A NaN channel (files carry "1.#QNAN0") packs as 0.
            colours[vertex] = platform::PackColour(r, g, b, a);
        }
        out.hasColours = true;
    }

    std::vector<uint32_t> faceMaterial;
    if (!LoadMaterials(meshObject, faceCount, out, faceMaterial, error)) {
        return false;
    }

    // Mesh vertices: one per file vertex, plus a copy for each further normal
    // a file vertex is used with.
    out.vertexOrigin.resize(vertexCount);
    // The first vertexCount mesh vertices are the file vertices themselves, and copies are
    // appended after them.
    for (uint32_t v = 0; v < vertexCount; ++v) {
        out.vertexOrigin[v] = v;
    }
    std::vector<uint32_t> vertexNormal(vertexCount, kNoNormal);
    // Keys are (vertex << 32) | normal. Both are below their 32-bit counts, so a key never equals
    // the empty marker.
    EdgeMap copies(64);
    size_t copyCount = 0;
    // The copy of a file vertex for another normal, made on first use.
    auto copyFor = [&](uint32_t vertex, uint32_t normal) __attribute__((noinline)) {
        const uint64_t key = (static_cast<uint64_t>(vertex) << 32) | normal;
        // Grows before the table would be half full. Example: at capacity 128 it doubles when
        // copyCount reaches 64, since 64 * 2 + 2 > 128.
        if (copyCount * 2 + 2 > copies.Capacity()) {
            copies.Grow();
        }
        const uint32_t next = static_cast<uint32_t>(out.vertexOrigin.size());
        const uint32_t copy = copies.Insert(key, next);
        // Insert returns next only for a new pair; otherwise the earlier copy is reused. Example:
        // in a 10-vertex file, vertex 4 used with normals 0, 2, 2 yields 4, 10, 10.
        if (copy == next) {
            ++copyCount;
            out.vertexOrigin.push_back(vertex);
            vertexNormal.push_back(normal);
        }
        return copy;
    };
    // Faces become fans of triangles; faces of fewer than three corners are
    // dropped.
    size_t triangleCount = 0;
    uint32_t dropped = 0;
    // A first pass counts triangles, so the arrays are sized once and the limit is checked before
    // allocating.
    for (uint32_t face = 0; face < faceCount; ++face) {
        const uint32_t corners = faces.CornerCount(face);
        if (corners < 3) {
            ++dropped;
        } else {
            triangleCount += corners - 2;
        }
    }
    if (triangleCount > kMaxMeshFaces) {
        return Fail(error, meshObject,
                    "makes " + std::to_string(triangleCount) + " triangles; at most " +
                        std::to_string(kMaxMeshFaces) + " are allowed");
    }
    std::vector<uint32_t> triangles(triangleCount * 3);
    std::vector<uint32_t> attributes(triangleCount);
    out.faceOrigin.resize(triangleCount);
    size_t triangle = 0;
    for (uint32_t face = 0; face < faceCount; ++face) {
        const uint32_t corners = faces.CornerCount(face);
        if (corners < 3) {
            continue;
        }
        // Faces past the normal list use the file vertex unchanged.
        const bool withNormals = out.hasNormals && face < normalFaceCount;
        // The mesh vertex for corner k: the file vertex, or its copy for
        // another normal.
        auto meshVertex = [&](uint32_t k) {
            uint32_t vertex = faces.corners[faces.start[face] + k];
            if (!withNormals) {
                return vertex;
            }
            const uint32_t normal = normalFaces.corners[normalFaces.start[face] + k];
            // The first normal a file vertex meets claims it; a different normal later gets a
            // copy.
            if (vertexNormal[vertex] == kNoNormal) {
                vertexNormal[vertex] = normal;
            } else if (vertexNormal[vertex] != normal) {
                vertex = copyFor(vertex, normal);
            }
            return vertex;
        };
        const uint32_t first = meshVertex(0);
        uint32_t previous = meshVertex(1);
        // Fan example: corners a, b, c, d, e give (a, b, c), (a, c, d), (a, d, e), that is corners
        // - 2 triangles, each with the face's material and origin.
        for (uint32_t k = 2; k < corners; ++k, ++triangle) {
            const uint32_t current = meshVertex(k);
            triangles[triangle * 3] = first;
            triangles[triangle * 3 + 1] = previous;
            triangles[triangle * 3 + 2] = current;
            attributes[triangle] = faceMaterial[face];
            out.faceOrigin[triangle] = face;
            previous = current;
        }
    }
    if (dropped > 0) {
        out.warnings.push_back(Label(meshObject) + ": " + std::to_string(dropped) +
                               " faces with fewer than three corners dropped");
    }

    uint32_t fvf = Fvf::kXyz;
    if (out.hasNormals) {
        fvf |= Fvf::kNormal;
    }
    if (out.hasColours) {
        fvf |= Fvf::kDiffuse;
    }
    if (out.hasTexCoords) {
        fvf |= Fvf::kTex1;
    }
    uint32_t meshVertices = static_cast<uint32_t>(out.vertexOrigin.size());
    // Above 65535 vertices, 16-bit indices cannot address every vertex.
    if (meshVertices > 65535) {
        options |= kMesh32Bit;
    }
    // triangles and attributes are moved into the mesh and are not read here afterwards.
    auto mesh = Mesh::CreateWithFaces(meshVertices, std::move(triangles), std::move(attributes),
                                      options, fvf);
    if (!mesh) {
        return Fail(error, meshObject,
                    "cannot make a mesh of " + std::to_string(meshVertices) + " vertices");
    }
    // Vertex records written in place: position first, then the elements at
    // their layout offsets (a mesh starts zeroed, so absent values stay 0).
    const FvfLayout& layout = mesh->Layout();
    uint8_t* record = mesh->VertexBytes().data();
    const size_t stride = static_cast<size_t>(layout.stride);
    auto store3 = [](uint8_t* at, const double* values) {
        const float floats[3] = {static_cast<float>(values[0]), static_cast<float>(values[1]),
                                 static_cast<float>(values[2])};
        std::memcpy(at, floats, sizeof(floats));
    };
    auto store2 = [](uint8_t* at, const double* values) {
        const float floats[2] = {static_cast<float>(values[0]), static_cast<float>(values[1])};
        std::memcpy(at, floats, sizeof(floats));
    };
    // record walks the vertex bytes one stride at a time. A copy reads the position, texture
    // coordinate and colour of its file vertex, but its own normal.
    for (uint32_t v = 0; v < meshVertices; ++v, record += stride) {
        size_t origin = out.vertexOrigin[v];
        store3(record, positions.data() + origin * 3);
        // Vertices that no normal-indexed face used keep kNoNormal and a zero normal.
        if (out.hasNormals && vertexNormal[v] != kNoNormal) {
            store3(record + layout.normal, normals.data() + static_cast<size_t>(vertexNormal[v]) * 3);
        }
        // Positions past a short texture coordinate list keep zeros.
        if (out.hasTexCoords && origin < coordCount) {
            store2(record + layout.texOffset[0], texCoords.data() + origin * 2);
        }
        if (out.hasColours) {
            std::memcpy(record + layout.diffuse, &colours[origin], 4);
        }
    }
    // vertexOrigin merges copies into their file vertex, so faces on both sides of a seam between
    // normals still count as neighbours.
    mesh->SetAdjacency(Adjacency(mesh->Indices(), out.vertexOrigin, vertexCount));
    out.mesh = std::move(*mesh);
    return true;
}

}  // namespace

bool LoadMeshFromXof(const XDataObject& meshObject, uint32_t options, XMesh& out,
                     std::string* error) {
    // Reset first so nothing of an earlier mesh remains, and again on failure so a caller never
    // sees a half-filled result.
    out = XMesh();
    std::string message;
    if (!LoadMesh(meshObject, options, out, &message)) {
        if (error != nullptr) {
            *error = message.empty() ? Label(meshObject) + ": cannot be read" : message;
        }
        out = XMesh();
        return false;
    }
    return true;
}

XSkinInfo LoadSkinInfoFromXof(const XDataObject& meshObject, const XMesh& mesh) {
    XSkinInfo skin;
    // Mesh vertices per file vertex, as compressed lists.
    uint32_t fileVertices = mesh.fileVertexCount;
    // first is a prefix count: the mesh vertices made from file vertex f are made[first[f]] up to
    // made[first[f + 1] - 1]. Example: vertexOrigin {0, 1, 2, 1} gives first {0, 1, 3, 4} and made
    // {0, 1, 3, 2}, so file vertex 1 maps to mesh vertices 1 and 3.
    std::vector<uint32_t> first(static_cast<size_t>(fileVertices) + 1, 0);
    for (uint32_t origin : mesh.vertexOrigin) {
        ++first[origin + 1];
    }
    for (size_t i = 1; i < first.size(); ++i) {
        first[i] += first[i - 1];
    }
    std::vector<uint32_t> made(mesh.vertexOrigin.size());
    {
        // fill is a moving write position per file vertex. Walking v upward keeps each group in
        // ascending order.
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (uint32_t v = 0; v < mesh.vertexOrigin.size(); ++v) {
            made[fill[mesh.vertexOrigin[v]]++] = v;
        }
    }

    bool haveHeader = false;
    if (const XDataObject* header = meshObject.FindChild("XSkinMeshHeader")) {
        // Only the first two header values are read. If either is unreadable, the maxima are
        // computed from the weights instead.
        XValueCursor cursor = header->Values();
        uint32_t perVertex = cursor.Dword();
        uint32_t perFace = cursor.Dword();
        if (cursor.Ok()) {
            skin.maxWeightsPerVertex = perVertex;
            skin.maxWeightsPerFace = perFace;
            haveHeader = true;
        }
    }
    for (const XChild& child : meshObject.Children()) {
        const XDataObject* object = child.object.get();
        if (object == nullptr || !object->Is("SkinWeights")) {
            continue;
        }
        XBoneWeights bone;
        // The name and count are read in template order. Each array must then hold count values,
        // and the matrix 16.
        XValueCursor cursor = object->Values();
        bone.boneName = std::string(cursor.String());
        uint32_t count = cursor.Dword();
        const XMemberValues* indices = object->FindMember("vertexIndices");
        const XMemberValues* weights = object->FindMember("weights");
        const XMemberValues* offset = object->FindMember("matrixOffset");
        if (!cursor.Ok() || indices == nullptr || weights == nullptr || offset == nullptr ||
            indices->count != count || weights->count != count || offset->count != 16) {
            skin.warnings.push_back(Label(*object) + ": not laid out as SkinWeights; dropped");
            continue;
        }
        XValueCursor matrix = object->Values(offset->first);
        // The matrix is read row by row into offset.
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                bone.offset.m[row][column] = matrix.Float();
            }
        }
        uint32_t outOfRange = 0;
        XValueCursor indexCursor = object->Values(indices->first);
        XValueCursor weightCursor = object->Values(weights->first);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t vertex = indexCursor.Dword();
            // The weight is read even for a skipped index, so both cursors stay paired.
            float weight = weightCursor.Float();
            if (vertex >= fileVertices) {
                ++outOfRange;
                continue;
            }
            // Each weight goes to every mesh vertex made from the file vertex, so copies made for
            // other normals move with it.
            for (uint32_t k = first[vertex]; k < first[vertex + 1]; ++k) {
                bone.vertices.push_back(made[k]);
                bone.weights.push_back(weight);
            }
        }
        if (outOfRange > 0) {
            skin.warnings.push_back(Label(*object) + ": " + std::to_string(outOfRange) +
                                    " weights for vertices beyond the " +
                                    std::to_string(fileVertices) + " of the mesh dropped");
        }
        skin.bones.push_back(std::move(bone));
    }
    // Without a usable header, maxWeightsPerVertex counts entries per mesh vertex across all
    // bones. maxWeightsPerFace counts the distinct bones over a triangle's three corners.
    if (!haveHeader && !skin.bones.empty()) {
        std::vector<uint32_t> perVertex(mesh.vertexOrigin.size(), 0);
        std::vector<std::vector<uint32_t>> bonesOfVertex(mesh.vertexOrigin.size());
        for (uint32_t b = 0; b < skin.bones.size(); ++b) {
            for (uint32_t v : skin.bones[b].vertices) {
                ++perVertex[v];
                bonesOfVertex[v].push_back(b);
            }
        }
        for (uint32_t n : perVertex) {
            skin.maxWeightsPerVertex = std::max(skin.maxWeightsPerVertex, n);
        }
        auto indices = mesh.mesh.Indices();
        std::vector<uint32_t> faceBones;
        for (size_t face = 0; face + 2 < indices.size(); face += 3) {
            faceBones.clear();
            for (size_t k = 0; k < 3; ++k) {
                const auto& list = bonesOfVertex[indices[face + k]];
                faceBones.insert(faceBones.end(), list.begin(), list.end());
            }
            // Sorting and then unique counts each bone once per triangle. Example: corners with
            // bones {0, 1}, {1} and {2} give 3.
            std::sort(faceBones.begin(), faceBones.end());
            uint32_t distinct = static_cast<uint32_t>(
                std::unique(faceBones.begin(), faceBones.end()) - faceBones.begin());
            skin.maxWeightsPerFace = std::max(skin.maxWeightsPerFace, distinct);
        }
    }
    return skin;
}

}  // namespace gfx
