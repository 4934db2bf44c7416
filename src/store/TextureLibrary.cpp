/*
 * Hands out textures by integer id and owns the ones loaded from files. File ids
 * 1..kMaxFileTextureId hold reference-counted records shared by file name; their bytes come from
 * the packs first and from disk otherwise, and a name with a '0' pulls in a numbered frame
 * sequence that GetTexture advances with the runtime clock. Higher id ranges map to cube render
 * targets kept here and to scene and camera textures asked of the render texture source.
 * SaveTextureList and LoadTextureList carry the used records through a KeyedChunkStore. Nothing
 * loads until m_device is set.
 */
#include "store/TextureLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx/device/TextureFromImage.h"
#include "gfx/image/ColourKey.h"
#include "gfx/image/ImageDecode.h"
#include "gfx/image/Resample.h"
#include "platform/ByteIo.h"
#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "store/KeyedChunkStore.h"
#include "store/ResourcePack.h"
#include "store/ResourceSearch.h"

namespace store {
namespace {

// D3DX's mirrored triangle filter, asked for with kMirrorFilterRequest.
constexpr uint32_t kMirrorTriangleFilter = 0x70004;
// rate is this divided by the frame count, and the position is the count times the phase, so the
// frame index grows by 30 per unit of frameStep whatever the sequence length.
constexpr float kSequenceFramesPerSecond = 30.0f;

bool IsFileTextureId(int32_t id) {
    return id >= 1 && id <= kMaxFileTextureId;
}

// A decoded file as the device gets it: the first face only (a cube file
// loads as a plain texture) and a full mip chain when the file has no levels
// of its own.
std::optional<gfx::Image> PrepareImage(std::span<const uint8_t> bytes, bool mirrorFiltering,
                                       std::string* error) {
    std::optional<gfx::Image> image = gfx::DecodeImage(bytes, error);
    if (!image) {
        return std::nullopt;
    }
    // A cube keeps only face 0 of every level, copied into a new plain image of the same format
    // and size.
    if (image->IsCube()) {
        auto face = gfx::Image::Create(image->GetFormat(), image->Width(), image->Height(),
                                       image->LevelCount());
        if (!face) {
            return std::nullopt;
        }
        for (uint32_t level = 0; level < image->LevelCount(); ++level) {
            auto from = image->Surface(0, level);
            std::copy(from.begin(), from.end(), face->Surface(0, level).begin());
        }
        image = std::move(face);
    }
    // Only single-level images get mips; a file with its own chain keeps that chain unchanged.
    if (image->LevelCount() == 1) {
        gfx::GenerateMips(*image, mirrorFiltering ? gfx::ImageFilterFromFlags(kMirrorTriangleFilter)
                                                  : gfx::ImageFilter{});
    }
    return image;
}

// "%.2d" pads to at least two digits: prefix "water", n = 3 and suffix ".jpg" give "water03.jpg",
// while n = 100 gives "water100.jpg".
std::string NumberedName(const std::string& prefix, int32_t n, const std::string& suffix) {
    char number[16];
    std::snprintf(number, sizeof(number), "%.2d", n);
    return prefix + number + suffix;
}

}  // namespace

// m_renderTextures always points at a source, the built-in null one when none is set, so
// GetTexture never checks it for null.
TextureLibrary::TextureLibrary() : m_renderTextures(&m_nullRenderTextures) {}

TextureLibrary::~TextureLibrary() = default;

void TextureLibrary::SetRenderTextureSource(RenderTextureSource* source) {
    m_renderTextures = source != nullptr ? source : &m_nullRenderTextures;
}

std::optional<std::span<const uint8_t>> TextureLibrary::PackedFile(
    std::string_view fileName) const {
    if (m_packs == nullptr) {
        return std::nullopt;
    }
    return m_packs->Find(fileName);
}

// Matches on the file-name part only, ignoring case, and scans only ids below m_nextIdBound; -1
// means no match.
int32_t TextureLibrary::FindByName(std::string_view fileName) const {
    const std::string wanted = platform::FileNameOfPath(fileName);
    const int32_t bound = std::min(m_nextIdBound, kFileTextureSlots);
    for (int32_t id = 1; id < bound; ++id) {
        const auto& record = m_records[static_cast<size_t>(id)];
        if (record && platform::EqualsNoCase(record->name, wanted)) {
            return id;
        }
    }
    return -1;
}

// path is rewritten to the resolved location. A packed file keeps the path as given, since only
// its name is looked up; otherwise the resource search must find it, or -1 is returned.
int32_t TextureLibrary::AddTexture(std::string& path, int32_t wantedId) {
    bool mirrorFiltering = false;
    if (wantedId == kMirrorFilterRequest) {
        mirrorFiltering = true;
        wantedId = -1;
    }

    std::string resolved;
    if (PackedFile(platform::FileNameOfPath(path))) {
        resolved = path;
    } else if (auto found = FindResourceFile(path)) {
        resolved = *found;
    } else {
        return -1;
    }
    path = resolved;

    // A texture already loaded under the same file name is shared. Its count rises, and its mirror
    // flag takes the new request's value, which takes effect at the next LoadBase.
    const int32_t shared = FindByName(resolved);
    if (shared > 0) {
        TextureRecord& record = *m_records[static_cast<size_t>(shared)];
        ++record.referenceCount;
        record.mirrorFiltering = mirrorFiltering;
        return shared;
    }

    // Slot 0 stands for "no texture", so a wanted id of 0 takes any free id.
    int32_t id = -1;
    // Example: wanting id 5 while 5 is taken gives the lowest free id, say 2. A
    // kMirrorFilterRequest became -1 above and also takes the lowest free id.
    if (IsFileTextureId(wantedId) && !m_records[static_cast<size_t>(wantedId)]) {
        id = wantedId;
    } else {
        for (int32_t candidate = 1; candidate <= kMaxFileTextureId; ++candidate) {
            if (!m_records[static_cast<size_t>(candidate)]) {
                id = candidate;
                break;
            }
        }
    }
    if (id < 0) {
        return -1;
    }

    auto record = std::make_unique<TextureRecord>();
    record->mirrorFiltering = mirrorFiltering;
    // A file that does not load leaves the chosen slot empty.
    if (!Load(*record, resolved)) {
        return -1;
    }
    m_records[static_cast<size_t>(id)] = std::move(record);
    // m_nextIdBound stays one past the highest id assigned here, which bounds FindByName's scan.
    m_nextIdBound = std::max(m_nextIdBound, id + 1);
    return id;
}

std::shared_ptr<gfx::Texture> TextureLibrary::LoadBase(const TextureRecord& record,
                                                       bool keyed) const {
    if (m_device == nullptr) {
        return nullptr;
    }
    // fileBytes owns data read from disk, so bytes stays valid through decoding; packed data is
    // read in place.
    std::optional<platform::Bytes> fileBytes;
    std::span<const uint8_t> bytes;
    if (auto packed = PackedFile(record.name)) {
        bytes = *packed;
    } else {
        fileBytes = platform::ReadWholeFile(record.path);
        if (!fileBytes) {
            return nullptr;
        }
        bytes = *fileBytes;
    }
    std::string error;
    std::optional<gfx::Image> image = PrepareImage(bytes, record.mirrorFiltering, &error);
    if (!image) {
        // The message is shown only when not playing, so a running screensaver fails quietly.
        if (!platform::GetRuntime().playing) {
            platform::ShowMessage("Texture %s could not be loaded: %s", record.path.c_str(),
                                  error.c_str());
        }
        return nullptr;
    }
    // The colour key changes the decoded texels before upload, so removing a key needs a fresh
    // load.
    if (keyed) {
        gfx::ApplyColourKey(*image, record.colourKey);
    }
    std::shared_ptr<gfx::Texture> texture;
    if (gfx::Failed(gfx::CreateTextureFromImage(*m_device, *image, gfx::Pool::Managed, &texture))) {
        return nullptr;
    }
    return texture;
}

std::shared_ptr<gfx::Texture> TextureLibrary::LoadFrame(const std::string& fileName,
                                                        const std::string& path) const {
    if (m_device == nullptr) {
        return nullptr;
    }
    std::optional<platform::Bytes> fileBytes;
    std::span<const uint8_t> bytes;
    if (auto packed = PackedFile(fileName)) {
        bytes = *packed;
    } else {
        fileBytes = platform::ReadWholeFile(path);
        if (!fileBytes) {
            return nullptr;
        }
        bytes = *fileBytes;
    }
    // Sequence frames get no mirror filtering and no colour key, and they report no decode error.
    std::optional<gfx::Image> image = PrepareImage(bytes, false, nullptr);
    if (!image) {
        return nullptr;
    }
    std::shared_ptr<gfx::Texture> texture;
    if (gfx::Failed(gfx::CreateTextureFromImage(*m_device, *image, gfx::Pool::Managed, &texture))) {
        return nullptr;
    }
    return texture;
}

// A record starts with one reference. Only a missing base texture fails the load; a missing
// sequence does not.
bool TextureLibrary::Load(TextureRecord& record, const std::string& path) {
    record.name = platform::FileNameOfPath(path);
    record.path = path;
    record.referenceCount = 1;
    record.texture = LoadBase(record, false);
    if (!record.texture) {
        return false;
    }
    LoadSequence(record);
    return true;
}

void TextureLibrary::LoadSequence(TextureRecord& record) {
    record.frameCount = 0;
    const size_t zero = record.name.find('0');
    if (zero != std::string::npos) {
        // "water00.jpg": prefix "water", suffix ".jpg"; the frames are
        // "water01.jpg", "water02.jpg", ... up to the first missing number.
        const std::string prefix = record.name.substr(0, zero);
        // The two characters after the first '0' are taken as the number; when the name ends
        // there, the suffix is empty.
        const std::string suffix =
            zero + 2 <= record.name.size() ? record.name.substr(zero + 2) : std::string();
        const std::string folder = platform::FolderOfPath(record.path);
        std::vector<std::string> paths;
        // Probing stops at the first number found neither in the packs nor, ignoring case, in the
        // base file's folder.
        for (int32_t n = 1; n <= kMaxSequenceProbe; ++n) {
            const std::string name = NumberedName(prefix, n, suffix);
            if (PackedFile(name)) {
                paths.push_back(name);
                continue;
            }
            auto found = platform::FindFileNoCase(folder.empty() ? "." : folder, name);
            if (!found) {
                break;
            }
            paths.push_back(*found);
        }
        // Files beyond kMaxSequenceFrames are dropped. frames holds the base at 0, the frames at
        // 1..frameCount and a null terminator at frameCount + 1.
        record.frameCount = std::min(static_cast<int32_t>(paths.size()), kMaxSequenceFrames);
        paths.resize(static_cast<size_t>(record.frameCount));
        record.frames.assign(static_cast<size_t>(record.frameCount) + 2, nullptr);
        record.frames[0] = record.texture;
        for (int32_t n = 1; n <= record.frameCount; ++n) {
            const std::string& path = paths[static_cast<size_t>(n - 1)];
            auto frame = LoadFrame(platform::FileNameOfPath(path), path);
            // A frame that fails to load leaves its slot and every later slot null, so playback
            // wraps there while frameCount stays unchanged.
            if (!frame) {
                break;
            }
            record.frames[static_cast<size_t>(n)] = std::move(frame);
        }
    } else {
        // A name without '0' keeps frameCount 0 and rate 0, with only the base and a null slot.
        record.frames.assign(2, nullptr);
        record.frames[0] = record.texture;
    }
    record.currentFrame = 0;
    record.phase = 0.0f;
    record.rate = record.frameCount > 0
                      ? kSequenceFramesPerSecond / static_cast<float>(record.frameCount)
                      : 0.0f;
}

std::shared_ptr<gfx::Texture> TextureLibrary::GetTexture(int32_t id) {
    // Ids outside 1..3000 give nothing.
    if (id < 1 || id > 3000) {
        return nullptr;
    }
    if (id <= kMaxFileTextureId) {
        TextureRecord* record = m_records[static_cast<size_t>(id)].get();
        if (record == nullptr) {
            return nullptr;
        }
        if (record->frameCount < 1) {
            return record->texture;
        }
        const platform::Runtime& runtime = platform::GetRuntime();
        const float now = static_cast<float>(runtime.absoluteTime);
        // The phase advances once per distinct absoluteTime, so several lookups in one frame do
        // not speed up the sequence.
        if (now != record->timeStamp) {
            record->phase += runtime.frameStep * record->rate;
            record->timeStamp = now;
        }
        // This also resets a NaN phase, since NaN fails the comparison.
        if (!(record->phase >= 0.0f)) {
            record->phase = 0.0f;
        }
        // Past the last frame the terminator answers, which wraps to frame 0.
        const float position = static_cast<float>(record->frameCount) * record->phase;
        const int32_t last = record->frameCount + 1;
        // Example: with 4 frames the rate is 7.5. After frameStep totals 0.1, the phase is 0.75
        // and position 3 gives frame 3. At 0.2 the position 6 passes last = 5, which is the null
        // terminator, so the phase resets and frame 0 shows.
        const int32_t frame =
            position >= static_cast<float>(last) ? last : static_cast<int32_t>(position);
        record->currentFrame = frame;
        const auto& texture = record->frames[static_cast<size_t>(frame)];
        if (!texture) {
            record->currentFrame = 0;
            record->phase = 0.0f;
            return record->frames[0];
        }
        return texture;
    }
    // Cube ids lie strictly above kCubeTargetBase because cube slot 0 is never filled.
    if (id > kCubeTargetBase && id < kCubeTargetBase + kCubeTargetSlots) {
        const auto& cube = m_cubes[static_cast<size_t>(id - kCubeTargetBase)];
        return cube ? cube->cubeTexture : nullptr;
    }
    if (id >= kFirstSceneTextureId && id <= kLastSceneTextureId) {
        return m_renderTextures->SceneTexture(id - kSceneTextureBase);
    }
    if (IsCameraTextureId(id)) {
        return m_renderTextures->CameraTexture(id - kCameraTextureBase);
    }
    return nullptr;
}

bool TextureLibrary::RenderTextureReady(int32_t id) const {
    // Only camera textures can be not ready; every other id reports ready.
    return !IsCameraTextureId(id) || m_renderTextures->CameraTextureReady(id - kCameraTextureBase);
}

void TextureLibrary::ReleaseTexture(int32_t id) {
    if (!IsFileTextureId(id)) {
        return;
    }
    auto& record = m_records[static_cast<size_t>(id)];
    if (!record) {
        return;
    }
    // At zero references the record and its textures are dropped. m_nextIdBound is not lowered.
    if (--record->referenceCount <= 0) {
        record.reset();
    }
}

void TextureLibrary::ReleaseAll() {
    for (auto& record : m_records) {
        record.reset();
    }
    // With every slot empty, the bound starts again from the next id assigned.
    m_nextIdBound = 1;
}

void TextureLibrary::ReloadTextures() {
    for (auto& record : m_records) {
        if (!record) {
            continue;
        }
        // Keyed texels were made when the key was applied; a reload keeps them.
        std::shared_ptr<gfx::Texture> texture = LoadBase(*record, record->colourKeyOn);
        if (!texture) {
            continue;  // the file went away: the old texture stays until released
        }
        record->texture = std::move(texture);
        // Rebuilding the sequence also reloads its frames and restarts the animation at frame 0.
        LoadSequence(*record);
    }
}

void TextureLibrary::MarkUsed(int32_t id) {
    if (IsFileTextureId(id) && m_records[static_cast<size_t>(id)]) {
        m_records[static_cast<size_t>(id)]->used = true;
    }
}

void TextureLibrary::ClearUsedMarks() {
    for (auto& record : m_records) {
        if (record) {
            record->used = false;
        }
    }
}

// Colour and flag are stored even when the reload below fails. Turning the key off only records
// it; the keyed texels stay until ReloadTextures loads the file unkeyed.
bool TextureLibrary::ApplyColourKey(int32_t id, uint32_t colour, bool on) {
    if (!IsFileTextureId(id) || !m_records[static_cast<size_t>(id)]) {
        return false;
    }
    TextureRecord& record = *m_records[static_cast<size_t>(id)];
    record.colourKey = colour;
    record.colourKeyOn = on;
    if (!on) {
        return true;
    }
    auto texture = LoadBase(record, true);
    if (!texture) {
        return false;
    }
    record.texture = texture;
    // Only the base frame is rekeyed; sequence frames keep their unkeyed texels.
    record.frames[0] = std::move(texture);
    return true;
}

// Writes only records marked with MarkUsed since the last ClearUsedMarks, and never
// mirror-filtered ones. Each entry, under kTextureListEntryKeyBase + id, holds the name and path
// at fixed widths, then the colour key and its flag.
std::vector<uint8_t> TextureLibrary::SaveTextureList() const {
    KeyedChunkStore list;
    std::vector<uint8_t> bound;
    platform::ByteWriter(bound).I32(m_nextIdBound);
    list.Set(kTextureListNextIdKey, bound);
    const int32_t last = std::min(m_nextIdBound, kMaxFileTextureId);
    for (int32_t id = 1; id <= last; ++id) {
        const auto& record = m_records[static_cast<size_t>(id)];
        if (!record || !record->used || record->mirrorFiltering) {
            continue;
        }
        std::vector<uint8_t> entry;
        entry.reserve(kTextureListEntrySize);
        platform::ByteWriter out(entry);
        out.FixedString(record->name, kTextureNameWidth);
        out.FixedString(record->path, kTexturePathWidth);
        out.U32(record->colourKey);
        out.I32(record->colourKeyOn ? 1 : 0);
        list.Set(kTextureListEntryKeyBase + id, entry);
    }
    return list.SerializeToVector();
}

// Returns a pair of saved id and given id for every entry that landed on a different id, either
// because its slot was taken or because it shared an already loaded file.
std::vector<TextureRemap> TextureLibrary::LoadTextureList(std::span<const uint8_t> image) {
    std::vector<TextureRemap> remaps;
    KeyedChunkStore list;
    if (!list.Load(image)) {
        return remaps;
    }
    // Every id becomes a candidate for the sharing scan.
    m_nextIdBound = kFileTextureSlots;
    int32_t damaged = 0;
    // Id 0 means "no texture" and is never saved; an entry under it is ignored.
    for (int32_t id = 1; id <= kMaxFileTextureId; ++id) {
        const std::span<const uint8_t> entry = list.GetSpan(kTextureListEntryKeyBase + id);
        if (entry.data() == nullptr) {
            continue;
        }
        // Entries too short to hold every field are counted and reported once after the loop.
        // Entries whose file cannot be found are skipped without a message.
        if (entry.size() < kTextureListEntrySize) {
            ++damaged;
            continue;
        }
        platform::ByteReader in(entry);
        const std::string name = in.FixedString(kTextureNameWidth);
        std::string path = in.FixedString(kTexturePathWidth);
        const uint32_t key = in.U32();
        const bool keyOn = in.I32() != 0;
        const int32_t got = AddTexture(path, id);
        if (got < 0) {
            continue;
        }
        TextureRecord& record = *m_records[static_cast<size_t>(got)];
        // A saved name replaces the resolved file name. loadedAs keeps the saved id only when it
        // differs from the given one.
        if (!name.empty()) {
            record.name = name;
        }
        record.loadedAs = got == id ? 0 : id;
        if (got != id) {
            remaps.push_back({id, got});
        }
        // The texture shows as it did when the list was saved.
        if (keyOn) {
            ApplyColourKey(got, key, true);
        } else {
            record.colourKey = key;
            record.colourKeyOn = false;
        }
    }
    if (damaged > 0) {
        platform::ShowMessage("%d damaged texture list entries were skipped", damaged);
    }
    return remaps;
}

std::optional<std::string> TextureLibrary::ChooseTextureFile(const std::string& startFolder) {
    platform::OpenFileRequest request;
    request.title = "Select Texture";
    request.filters.push_back(
        {"Texture Files (*.BMP;*.JPG;*.TGA;*.DDS)", {"*.bmp", "*.jpg", "*.tga", "*.dds", "*.png"}});
    request.startFolder = startFolder;
    return platform::ChooseOpenFile(request);
}

// Takes the first free cube slot from 1 and makes a one-level render-target cube in the back
// buffer's format in the default pool. It returns -1 when there is no device, the edge length is
// zero, the table is full or creation fails; a failed creation leaves the slot empty.
int32_t TextureLibrary::AddCubeTarget(const std::string& name, uint16_t edgeLength, int32_t kind,
                                      int32_t flags) {
    if (m_device == nullptr || edgeLength == 0) {
        return -1;
    }
    for (int32_t slot = 1; slot < kCubeTargetSlots; ++slot) {
        auto& cube = m_cubes[static_cast<size_t>(slot)];
        if (cube) {
            continue;
        }
        auto made = std::make_unique<CubeRenderTarget>();
        made->name = name;
        made->edgeLength = edgeLength;
        made->kind = kind;
        made->flags = flags;
        gfx::PresentParameters params;
        m_device->GetPresentParameters(&params);
        if (gfx::Failed(m_device->CreateCubeTexture(edgeLength, 1, gfx::Usage::kRenderTarget,
                                                    params.backBufferFormat, gfx::Pool::Default,
                                                    &made->cubeTexture))) {
            return -1;
        }
        cube = std::move(made);
        // m_cubeCount stays one past the highest slot filled and is not lowered on release.
        m_cubeCount = std::max(m_cubeCount, slot + 1);
        return kCubeTargetBase + slot;
    }
    return -1;
}

void TextureLibrary::ReleaseCubeTarget(int32_t id) {
    if (id > kCubeTargetBase && id < kCubeTargetBase + kCubeTargetSlots) {
        m_cubes[static_cast<size_t>(id - kCubeTargetBase)].reset();
    }
}

const CubeRenderTarget* TextureLibrary::CubeTarget(int32_t id) const {
    if (id > kCubeTargetBase && id < kCubeTargetBase + kCubeTargetSlots) {
        return m_cubes[static_cast<size_t>(id - kCubeTargetBase)].get();
    }
    return nullptr;
}

// Drops only the device textures; the descriptions stay so RestoreCubeTextures can recreate each
// released cube at its edge length.
void TextureLibrary::ReleaseCubeTextures() {
    for (auto& cube : m_cubes) {
        if (cube) {
            cube->cubeTexture.reset();
        }
    }
}

void TextureLibrary::RestoreCubeTextures() {
    if (m_device == nullptr) {
        return;
    }
    gfx::PresentParameters params;
    m_device->GetPresentParameters(&params);
    for (auto& cube : m_cubes) {
        // If creation fails here, the cube keeps no texture, and GetTexture returns null for it.
        if (cube && !cube->cubeTexture) {
            m_device->CreateCubeTexture(cube->edgeLength, 1, gfx::Usage::kRenderTarget,
                                        params.backBufferFormat, gfx::Pool::Default,
                                        &cube->cubeTexture);
        }
    }
}

// Non-file ids and empty slots give null.
const TextureRecord* TextureLibrary::Record(int32_t id) const {
    return IsFileTextureId(id) ? m_records[static_cast<size_t>(id)].get() : nullptr;
}

TextureLibrary* GetTextureLibrary() {
    return platform::GetRuntime().textureLibrary;
}

}  // namespace store
