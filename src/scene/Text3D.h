#pragma once
// The 3D text (kind 101): a line of text turned into an extruded mesh
// (gfx::CreateTextMesh) drawn like any mesh with its node's material. The
// mesh is the node's, named "Settings"; the node is named "3D Text Frame".
// The mesh is (re)built at the next Render after the kind was made, loaded
// or edited. A text that gives no mesh shows "errfdsfds" and leaves the
// object without a mesh.
//
// The face is matched to the nearest installed one; a face that cannot show
// the text (a symbol font such as "Webdings", a face without some of its
// characters) gives way to one that can (gfx/font/FontFace.h). The text
// lies in the x-y plane from the origin along +x, one unit per em, the
// extrusion along -z; the height is kept for the record only.
//
// A new text object (one that was not loaded) is turned upright towards a
// camera looking along +x, as the default camera does: its first build sets
// its direction and up from the yaw/pitch/roll rotation (1.57, 0, 0). Later
// builds leave the placement alone, so that a text the user turned stays so.
//
// Kind data: the 376-byte record, stored byte for byte:
//   0    char[256]  text, zero-terminated ("Your 3D Text Here")
//   256  float      deviation: largest distance from the true outlines (0.01)
//   260  float      extrusion: depth of the letters (0.5)
//   264  int32      height of the font (12)
//   268  char[100]  face name, zero-terminated ("Webdings")
//   368  int32      weight (400)
//   372  int32      italic, 0 or 1 (0)
// A record shorter than 376 bytes is skipped.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scene/MeshObject.h"
#include "scene/ObjectExtension.h"

namespace scene {

class Text3D : public ObjectExtension {
public:
    static constexpr uint32_t kRecordBytes = 376;
    static constexpr size_t kTextBytes = 256;
    static constexpr size_t kFaceBytes = 100;
    static constexpr const char* kFrameName = "3D Text Frame";
    static constexpr const char* kSettingsName = "Settings";
    static constexpr float kUprightYaw = 1.57f;

    Text3D();

    ObjectExtension* Self() override { return this; }
    int32_t Kind() const override;
    void Attach(SceneObject* owner) override;
    // Builds the mesh when it is due.
    int32_t Render(int32_t a, int32_t b, int32_t c, int32_t d) override;
    std::vector<uint8_t> Save() override;
    void Load(std::span<const uint8_t> block) override;
    void DeleteDeviceParts() override;
    void InvalidateDeviceParts() override;

    // (Re)builds the mesh from the settings; false (and "errfdsfds") when no
    // mesh could be made.
    bool Build();
    bool Built() const { return m_built; }

    // The settings; every setter makes the mesh due for a rebuild. Texts
    // longer than 255 characters and face names longer than 99 are cut.
    std::string Text() const;
    void SetText(std::string_view text);
    std::string FaceName() const;
    void SetFaceName(std::string_view face);
    float Deviation() const { return m_deviation; }
    void SetDeviation(float deviation);
    float Extrusion() const { return m_extrusion; }
    void SetExtrusion(float extrusion);
    int32_t Height() const { return m_height; }
    void SetHeight(int32_t height);
    int32_t Weight() const { return m_weight; }
    void SetWeight(int32_t weight);
    bool Italic() const { return m_italic != 0; }
    void SetItalic(bool italic);

private:
    SceneObject* m_owner = nullptr;  // Not owned.
    std::array<char, kTextBytes> m_text{};
    float m_deviation = 0.01f;
    float m_extrusion = 0.5f;
    int32_t m_height = 12;
    std::array<char, kFaceBytes> m_face{};
    int32_t m_weight = 400;
    int32_t m_italic = 0;
    bool m_built = false;
    bool m_turnPending = false;
    // The mesh of the previous build: the frame being drawn may still hold it.
    std::unique_ptr<MeshObject> m_retired;
};

}  // namespace scene
