#pragma once
// The fixed records of a scene file: scene settings, placements, cameras,
// lights and frame nodes. Every record is written field by field at the
// offsets below and read back defensively: an absent key keeps what the item
// has, a record shorter than its layout is ignored.
//
// Colours in records are packed A8R8G8B8 (platform::PackColour) and unpacked
// as byte x (1 / 255).
//
// Scene settings (140 bytes; unlisted bytes zero):
//   0   colour   background          28  float  clock: last absolute time (-1 unset)
//   4   colour   ambient             32  float  clock: length
//   8   colour   fog colour          36  float  keys per second
//   12  int32    fog on              40  float  time scale
//   16  float    fog begin           44  int32  clock: play mode
//   20  float    fog end             48  int32  clock: direction
//   24  float    clock: time         52  int32  active camera index
//   136 int32    background-image flag
// Render to texture (12 bytes): int32 enabled, interval, texture size.
//
// Placement (a plain store):
//   key 0    368 bytes  placement data:
//            0 position, 12 scale, 24 direction, 36 up, 48 motion, 60 world
//            rotation speed, 72 own-axis rotation speed, 84 centre offset (3
//            floats each); 96 int32 motion active; 100 int32 world rotation
//            active; 104 char[256] display name; 360 float constant; 364 int32
//            record-enabled flag
//   key 1    152 bytes  offset 32: space mode byte, the rest zero (mode 100
//                       when the key is absent)
//   key 100  1 byte     orientation mode
//   key 10..13          position, direction, up and scale channels
// Motion and rotation speeds go through the block's setters, so the active
// flags follow from the vectors (the stored flags are not read).
//
// Camera (a plain store):
//   key 0    28 bytes: fov, aspect, near, far (floats), 16 int32 flag A,
//            20 float constant, 24 float second constant
//   key 2    24 bytes: 0 int32 animated, 4 int32 texture size, 8 int32
//            render to texture, 12 int32 texture count, 16 int32 flag B, 20
//            zero (the slot gives the camera its index)
//   key 1    placement; keys 10, 11 the field-of-view and aspect channels
// The projection is rebuilt from the four values after reading.
//
// Light (a plain store):
//   key 0    160 bytes: 0 the device light record (104 bytes: type, diffuse,
//            specular, ambient (4 floats each), position, direction (3 floats
//            each), range, falloff, attenuation 0..2, theta, phi), 104 int32
//            light type, 108 int32 world rotation active, 112 position, 124
//            direction, 136 world rotation speed (3 floats each), 148 base
//            diffuse (packed), 152 int32 on, 156 int32 flag
//   key 2    4 bytes: base specular (packed)
//   key 1    placement; keys 12, 13 the diffuse and specular channels
//
// Frame node (a plain store):
//   key 1    528 bytes: 0 char[512] node name; 512 int32 material "Use" of
//            the node's binding; 516 int32 material number; 520 int32 render
//            group; 524 int32 kind code of the extension (0 none)
//   key 0    older header (read only, 556 bytes or more): name at 12; "Use"
//            at 540, and when it is set the material number at 544; render
//            group at 548; kind code at 552
//   key 10   placement
//   key 11   the binding's own ColourSet (only when it has one)
//   key 100 + 10 g + s   TextureWrap of pass row g (< 20), stage s (< 4)
//   key 20 + 2 g + s     older wraps, g < 4, s < 2 (read only, with key 0)
//   key 8    the shared TextureWrap, written with every node, read by every node
//   key 9    the extension's own data (ObjectExtension::Save / Load)

#include <cstdint>
#include <span>
#include <vector>

#include "fx/TextureWrap.h"
#include "store/KeyedChunkStore.h"

namespace anim {
class AnimChannel;
}

namespace scene {

class Camera;
class Light;
class Scene;
class SceneObject;
class TransformBlock;

namespace SceneRecord {
inline constexpr uint32_t kSettingsSize = 140;
inline constexpr uint32_t kRenderToTextureSize = 12;
inline constexpr uint32_t kPlacementSize = 368;
inline constexpr uint32_t kSpaceRecordSize = 152;
inline constexpr uint32_t kSpaceModeOffset = 32;
inline constexpr uint32_t kCameraViewSize = 28;
inline constexpr uint32_t kCameraTargetSize = 24;
inline constexpr uint32_t kLightDataSize = 160;
inline constexpr uint32_t kDeviceLightSize = 104;
inline constexpr uint32_t kNodeHeaderSize = 528;
inline constexpr uint32_t kOldNodeHeaderSize = 556;
inline constexpr uint32_t kNodeNameWidth = 512;
inline constexpr uint32_t kDisplayNameWidth = 256;

// Placement keys.
inline constexpr int32_t kPlacementDataKey = 0;
inline constexpr int32_t kPlacementSpaceKey = 1;
inline constexpr int32_t kPlacementOrientationKey = 100;
inline constexpr int32_t kPositionChannelKey = 10;
inline constexpr int32_t kDirectionChannelKey = 11;
inline constexpr int32_t kUpChannelKey = 12;
inline constexpr int32_t kScaleChannelKey = 13;

// Camera and light keys.
inline constexpr int32_t kItemDataKey = 0;
inline constexpr int32_t kItemPlacementKey = 1;
inline constexpr int32_t kItemExtraKey = 2;
inline constexpr int32_t kFieldOfViewChannelKey = 10;
inline constexpr int32_t kAspectChannelKey = 11;
inline constexpr int32_t kDiffuseChannelKey = 12;
inline constexpr int32_t kSpecularChannelKey = 13;

// Node keys.
inline constexpr int32_t kOldNodeHeaderKey = 0;
inline constexpr int32_t kNodeHeaderKey = 1;
inline constexpr int32_t kSharedWrapKey = 8;
inline constexpr int32_t kKindDataKey = 9;
inline constexpr int32_t kNodePlacementKey = 10;
inline constexpr int32_t kOwnColoursKey = 11;
inline constexpr int32_t kFirstOldWrapKey = 20;
inline constexpr int32_t kOldWrapRows = 4;
inline constexpr int32_t kOldWrapStages = 2;
inline constexpr int32_t kFirstWrapKey = 100;
}  // namespace SceneRecord

// The wrap that every node record carries along (key 8): the last one read
// is the one in use.
fx::TextureWrap& SharedTextureWrap();

// A channel as a saved animated value (plain store image), and back; false
// when the image was damaged (the channel then has no keys).
std::vector<uint8_t> SaveChannelImage(const anim::AnimChannel& channel);
bool LoadChannelImage(anim::AnimChannel& channel, std::span<const uint8_t> image);

std::vector<uint8_t> SaveSceneSettings(const Scene& scene);
void LoadSceneSettings(Scene& scene, std::span<const uint8_t> record);
std::vector<uint8_t> SaveRenderToTexture(const Scene& scene);
void LoadRenderToTexture(Scene& scene, std::span<const uint8_t> record);

std::vector<uint8_t> SavePlacement(TransformBlock& block);
void LoadPlacement(TransformBlock& block, std::span<const uint8_t> image);

std::vector<uint8_t> SaveCamera(Camera& camera);
void LoadCamera(Camera& camera, std::span<const uint8_t> image);

std::vector<uint8_t> SaveLight(Light& light);
void LoadLight(Light& light, std::span<const uint8_t> image);

// One frame node (not its children).
std::vector<uint8_t> SaveNode(SceneObject& node);
void LoadNode(SceneObject& node, std::span<const uint8_t> image);

}  // namespace scene
