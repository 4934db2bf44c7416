/*
 * Writes the generated content set under a folder: fish meshes and species textures into fish,
 * effect ramps into Textures, MIDI music into both music and tank, and the tank's textures,
 * decoration models and caustic sequences into tank. Each writer stops at its first failed file
 * and leaves a message in error, while report.files gathers each path written before that. The
 * steps are chained with &&, so nothing after a failure runs.
 */
#include "ContentSet.h"

#include "Canvas.h"
#include "Decorations.h"
#include "FishMesh.h"
#include "FishPlan.h"
#include "Music.h"
#include "SpeciesTextures.h"
#include "TankTextures.h"
#include "platform/Files.h"

namespace content {
namespace {

// A path enters the report only after its write succeeded; a failure sets error and leaves the
// report as it was.
bool Written(bool ok, const std::string& path, ContentReport& report, std::string& error) {
    if (!ok) {
        error = "cannot write " + path;
        return false;
    }
    report.files.push_back(path);
    return true;
}

bool WriteFishModels(const std::string& folder, ContentReport& report, std::string& error) {
    int count = 0;
    // FishPlans returns the array and fills count through its out parameter.
    const FishPlan* plans = FishPlans(&count);
    for (int i = 0; i < count; ++i) {
        const std::string path = platform::JoinPath(folder, plans[i].mesh);
        if (!Written(platform::WriteWholeFile(path, BuildFishModel(plans[i])), path, report,
                     error)) {
            return false;
        }
    }
    return true;
}

bool WriteSpeciesTextures(const std::string& folder, ContentReport& report, std::string& error) {
    for (const SpeciesArt& species : SpeciesArtList()) {
        const std::string path = platform::JoinPath(folder, species.texture);
        // Species art gets DXT5 mips with clamped edges, since it does not tile.
        const gfx::Image art = WithMips(PaintSpecies(species), gfx::Format::Dxt5, false);
        if (!Written(WriteDdsFile(path, art), path, report, error)) {
            return false;
        }
    }
    return true;
}

bool WriteMusic(const std::string& folder, ContentReport& report, std::string& error) {
    for (const TankMusic& tank : TankMusicList()) {
        // Only these six fields come from the tank's entry; the other MusicStyle fields keep their
        // defaults.
        MusicStyle style;
        style.seed = tank.seed;
        style.tonic = tank.tonic;
        style.mode = tank.mode;
        style.tempo = tank.tempo;
        style.bars = tank.bars;
        style.melodyProgram = tank.melodyProgram;
        const std::string path = platform::JoinPath(folder, tank.file);
        if (!Written(platform::WriteWholeFile(path, ComposeMidi(style)), path, report, error)) {
            return false;
        }
    }
    return true;
}

bool WriteTankTextures(const std::string& folder, ContentReport& report, std::string& error) {
    for (const TankTexture& texture : TankTextures()) {
        const std::string path = platform::JoinPath(folder, texture.file);
        if (!Written(WriteDdsFile(path, texture.image), path, report, error)) {
            return false;
        }
    }
    for (const DecorationModel& model : DecorationModels()) {
        const std::string path = platform::JoinPath(folder, model.file);
        if (!Written(platform::WriteWholeFile(path, model.bytes), path, report, error)) {
            return false;
        }
    }
    // Bright sequences for the light sheets, a dim one for the light laid on
    // top of sand and rock.
    if (!WriteCausticSequence(folder, "caust", 101, 1.0f, report.files) ||
        !WriteCausticSequence(folder, "causb", 202, 1.0f, report.files) ||
        !WriteCausticSequence(folder, "causd", 303, 0.32f, report.files)) {
        error = "cannot write the caustic sequences into " + folder;
        return false;
    }
    return true;
}

}  // namespace

const std::vector<TankMusic>& TankMusicList() {
    // Harp over D dorian for the reef; celesta over A lydian for the lagoon;
    // pan flute over a pentatonic E for the twilight tank.
    static const std::vector<TankMusic> list = {
        {"CoralReef.mid", 11, 50, 0, 64.0f, 48, 46},
        {"Lagoon.mid", 23, 57, 2, 70.0f, 56, 8},
        {"Twilight.mid", 37, 52, 3, 58.0f, 40, 75},
    };
    return list;
}

bool WriteEffectTextures(const std::string& folder, ContentReport& report, std::string& error) {
    // The toon shading ramp: dark, middle and light steps across 64 texels.
    Canvas shade(64, 8);
    // With 64 texels the steps fall at texel centres: texels 0 to 18 (u up to 0.289) get 0.35,
    // texels 19 to 44 get 0.7 and texels 45 to 63 get 1.0.
    shade.Paint([](float u, float, Rgba& pixel) {
        const float level = u < 0.3f ? 0.35f : (u < 0.7f ? 0.7f : 1.0f);
        pixel = {level, level, level, 1.0f};
    });
    const std::string shadePath = platform::JoinPath(folder, "64shade.bmp");
    // The shade ramp goes out as an uncompressed BMP with no mips.
    if (!Written(WriteBmpFile(shadePath, shade.ToImage()), shadePath, report, error)) {
        return false;
    }
    // The silhouette ramp: black where the surface turns away (u near 0).
    Canvas edge(64, 64);
    edge.Paint([](float u, float, Rgba& pixel) {
        // Black below u 0.18, white above 0.3, eased between; stored as DXT1 with clamped mips.
        const float level = SmoothStep(0.18f, 0.3f, u);
        pixel = {level, level, level, 1.0f};
    });
    const std::string edgePath = platform::JoinPath(folder, "edgeimage.dds");
    return Written(WriteDdsFile(edgePath, WithMips(edge.ToImage(), gfx::Format::Dxt1, false)),
                   edgePath, report, error);
}

bool WriteContentSet(const std::string& folder, ContentReport& report, std::string& error) {
    const std::string fish = platform::JoinPath(folder, "fish");
    const std::string textures = platform::JoinPath(folder, "Textures");
    const std::string music = platform::JoinPath(folder, "music");
    const std::string tank = platform::JoinPath(folder, "tank");
    // All four folders are made before any file is written, so a missing folder fails before
    // anything is written.
    for (const std::string& sub : {fish, textures, music, tank}) {
        if (!platform::MakeFolders(sub)) {
            error = "cannot make the folder " + sub;
            return false;
        }
    }
    // The tanks' music also lies with the tanks' shared files, which a
    // screensaver build packs whole.
    return WriteFishModels(fish, report, error) && WriteSpeciesTextures(fish, report, error) &&
           WriteEffectTextures(textures, report, error) && WriteMusic(music, report, error) &&
           WriteMusic(tank, report, error) && WriteTankTextures(tank, report, error);
}

}  // namespace content
