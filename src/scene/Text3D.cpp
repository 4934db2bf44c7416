/*
 * Implements the 3D text kind. Its settings sit in fixed-size char arrays and plain fields, saved
 * in the record layout. Every setter and every Load clear m_built, so the next Render calls Build.
 * Build turns the settings into a mesh and places it on the owner node, keeping the previous mesh
 * alive in m_retired. The first build after Attach also turns the node upright. Load cancels that
 * turn, so loaded objects keep their saved placement.
 */
#include "scene/Text3D.h"

#include <algorithm>
#include <cstring>

#include "gfx/font/TextMesh.h"
#include "platform/ByteIo.h"
#include "platform/MessageBox.h"
#include "scene/ObjectKinds.h"
#include "scene/SceneObject.h"
#include "scene/SceneRuntime.h"

namespace scene {
namespace {

// These are byte offsets in the 376-byte record. The text fills 0 to 255 and the face 268 to 367.
constexpr size_t kDeviationAt = 256;
constexpr size_t kExtrusionAt = 260;
constexpr size_t kHeightAt = 264;
constexpr size_t kFaceAt = 268;
constexpr size_t kWeightAt = 368;
constexpr size_t kItalicAt = 372;

template <size_t N>
void Fill(std::array<char, N>& field, std::string_view text) {
    // Zeroing first and copying at most N-1 bytes keeps the last byte a terminator. For example, a
    // 300-character text keeps its first 255.
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

// The field's text up to its terminator (the last byte always ends it).
template <size_t N>
std::string Read(const std::array<char, N>& field) {
    // The length is bounded by N-1, so a loaded field with no zero byte still gives at most N-1
    // characters.
    return std::string(field.data(), strnlen(field.data(), N - 1));
}

}  // namespace

Text3D::Text3D() {
    Fill(m_text, "Your 3D Text Here");
    Fill(m_face, "Webdings");
}

int32_t Text3D::Kind() const {
    return KindCode::kText3D;
}

void Text3D::Attach(SceneObject* owner) {
    m_owner = owner;
    // The next build will turn the node upright; a Load that follows clears this again.
    m_turnPending = true;
}

int32_t Text3D::Render(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/) {
    if (!m_built) {
        Build();
    }
    return 0;
}

bool Text3D::Build() {
    // The flag is set first, so a failed build is not retried every frame; only a setter or a Load
    // makes it due again.
    m_built = true;
    if (m_owner == nullptr) {
        return false;
    }
    gfx::TextMeshRequest request;
    request.text = Text();
    request.faceName = FaceName();
    request.weight = m_weight;
    request.italic = m_italic != 0;
    request.deviation = m_deviation;
    request.extrusion = m_extrusion;
    std::optional<gfx::Mesh> mesh = gfx::CreateTextMesh(request);

    // The node being drawn may hold the old mesh until its frame ends.
    m_retired = m_owner->ReleaseMesh();
    if (!mesh) {
        platform::ShowMessage("errfdsfds");
        return false;
    }
    // Bounds are computed after SetMesh, so they come from the new mesh.
    m_owner->SetMesh(MeshObject::FromMesh(std::move(*mesh), kSettingsName));
    m_owner->ComputeBounds();
    if (gfx::Device* device = GetSceneRuntime().device) {
        m_owner->Mesh()->RestoreDeviceObjects(*device);
    }
    m_owner->SetName(kFrameName);
    if (m_turnPending) {
        m_turnPending = false;
        // Row 2 of the rotation becomes the direction and row 1 the up vector, matching
        // RotationBasis, which puts the direction in row 2 and up in row 1. The position is kept.
        const gfx::Matrix turn = gfx::Matrix::RotationYawPitchRoll(kUprightYaw, 0.0f, 0.0f);
        TransformBlock& block = m_owner->Block();
        block.Assign(block.Position(), turn.Row3(2), turn.Row3(1));
    }
    return true;
}

std::vector<uint8_t> Text3D::Save() {
    // The record is zero-filled and the arrays are copied whole, terminators and padding included,
    // so it mirrors them byte for byte.
    std::vector<uint8_t> record(kRecordBytes, 0);
    std::memcpy(record.data(), m_text.data(), kTextBytes);
    platform::PutF32(&record[kDeviationAt], m_deviation);
    platform::PutF32(&record[kExtrusionAt], m_extrusion);
    platform::PutI32(&record[kHeightAt], m_height);
    std::memcpy(&record[kFaceAt], m_face.data(), kFaceBytes);
    platform::PutI32(&record[kWeightAt], m_weight);
    platform::PutI32(&record[kItalicAt], m_italic);
    return record;
}

void Text3D::Load(std::span<const uint8_t> block) {
    m_turnPending = false;
    // A short block leaves the settings and m_built untouched, although the pending turn is
    // already cancelled.
    if (block.size() < kRecordBytes) {
        return;
    }
    std::memcpy(m_text.data(), block.data(), kTextBytes);
    m_deviation = platform::GetF32(&block[kDeviationAt]);
    m_extrusion = platform::GetF32(&block[kExtrusionAt]);
    m_height = platform::GetI32(&block[kHeightAt]);
    std::memcpy(m_face.data(), &block[kFaceAt], kFaceBytes);
    m_weight = platform::GetI32(&block[kWeightAt]);
    m_italic = platform::GetI32(&block[kItalicAt]);
    m_built = false;
}

void Text3D::DeleteDeviceParts() {
    // Only the retired mesh's device objects are handled here; the current mesh sits on the owner
    // node and is not touched.
    if (m_retired != nullptr) {
        m_retired->InvalidateDeviceObjects();
    }
}

void Text3D::InvalidateDeviceParts() {
    if (m_retired != nullptr) {
        m_retired->InvalidateDeviceObjects();
    }
}

std::string Text3D::Text() const {
    return Read(m_text);
}

void Text3D::SetText(std::string_view text) {
    Fill(m_text, text);
    m_built = false;
}

std::string Text3D::FaceName() const {
    return Read(m_face);
}

void Text3D::SetFaceName(std::string_view face) {
    Fill(m_face, face);
    m_built = false;
}

void Text3D::SetDeviation(float deviation) {
    m_deviation = deviation;
    m_built = false;
}

void Text3D::SetExtrusion(float extrusion) {
    m_extrusion = extrusion;
    m_built = false;
}

void Text3D::SetHeight(int32_t height) {
    m_height = height;
    m_built = false;
}

void Text3D::SetWeight(int32_t weight) {
    m_weight = weight;
    m_built = false;
}

void Text3D::SetItalic(bool italic) {
    // Italic is stored as 0 or 1 to match the record's int32 field.
    m_italic = italic ? 1 : 0;
    m_built = false;
}

}  // namespace scene
