/*
 * Plays a scene, project, tank data file or built screensaver headless, at a fixed time step,
 * through an EGL context and a GL device of the requested size. ParsePlayArguments turns the
 * command line into a PlayRequest, and Play renders each frame with scene::DrawFrame while timing
 * it. Play then reads chosen frames back into PNG files and/or a caller's sink. PlayState owns the
 * loaded project and resource packs for one play, and its destructor puts back the process-wide
 * runtime, setup and platform state that Play and LoadInput change. PlayCommand handles help, runs
 * a play and prints the statistics, returning 0, 1 for a failed play or 2 for bad arguments.
 */
#include "PlayCommand.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <span>

#include "app/setup/AppSetup.h"
#include "aquarium/Aquarium.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/GlDevice.h"
#include "gfx/image/PngWriter.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "saver/SettingsRecords.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"
#include "store/PackedArchive.h"
#include "store/ResourcePack.h"
#include "store/SaverMarker.h"

namespace tool {
namespace {

// Upper bound for each side of --size, so a request like 8193x10 is rejected while parsing.
constexpr uint32_t kMaxSide = 8192;
constexpr double kMaxFps = 1000.0;
constexpr double kMaxSeconds = 24.0 * 3600.0;

// Accepts only a whole decimal string: from_chars rejects a sign, spaces and an empty string,
// reports overflow above the uint32_t range as an error, and the end check refuses trailing text
// such as "12a".
bool ParseUnsigned(const std::string& text, uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// strtod skips leading spaces and reads forms like "1e2", while "inf" and "nan" are refused by the
// finiteness check and "2.5s" by the end check; value is only written on success.
bool ParseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// Splits at the first 'x' or 'X': "640x480" gives 640 by 480, while "640", "x480" or "0x480" fail;
// both sides must be 1 to kMaxSide.
bool ParseSize(const std::string& text, uint32_t& width, uint32_t& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    return ParseUnsigned(text.substr(0, x), width) && ParseUnsigned(text.substr(x + 1), height) &&
           width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// Reads a comma-separated list such as "3,7,1" into {3,7,1}; an empty text, an empty item ("3,,7"
// or "3,") or a species above 42 fails, and so does a list longer than kFishSlots.
bool ParseFish(const std::string& text, std::vector<int32_t>& fish) {
    fish.clear();
    size_t start = 0;
    // The <= lets a text ending in a comma yield one last empty item, which is then rejected.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        uint32_t species = 0;
        if (!ParseUnsigned(item, species) || species > 42) {
            return false;
        }
        fish.push_back(static_cast<int32_t>(species));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return !fish.empty() && fish.size() <= saver::AquariumSettings::kFishSlots;
}

// The calling thread's CPU time in seconds.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example 2 s and 500000000 ns give 2.5; only this thread counts, so the driver's own
    // threads are not included.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The value below which the given fraction of the values lie (the lower
// one of two middle values for the median).
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // Rank is 1-based: four values at 0.5 give rank 2, the lower middle value; twenty values at
    // 0.95 give rank 19, index 18. A fraction of 0 still picks the smallest, through the max with
    // 1.
    const double rank = std::ceil(fraction * static_cast<double>(values.size()));
    const size_t index = static_cast<size_t>(std::max(rank, 1.0)) - 1;
    return values[std::min(index, values.size() - 1)];
}

// What a play changes in the process, put back afterwards.
class PlayState {
public:
    explicit PlayState(app::AppSetup& setup) : m_setup(setup) {}
    // Clears the tick and aquarium hooks before the project is destroyed, because projectTick
    // holds a raw pointer to it. The aquarium kinds are registered again without this play's
    // services, and the textures are released while the device still exists, before
    // SetDevice(nullptr).
    ~PlayState() {
        scene::SceneRuntime& runtime = scene::GetSceneRuntime();
        runtime.hooks.projectTick = nullptr;
        runtime.hooks.aquariumUpdate = nullptr;
        // runtime.project is only cleared when it is still this play's project, so a pointer set
        // elsewhere is left alone.
        if (runtime.project == project.get()) {
            runtime.project = nullptr;
        }
        project.reset();
        runtime.currentScene = nullptr;
        runtime.device = nullptr;
        m_setup.SetPacks(nullptr);
        platform::Runtime& platformRuntime = platform::GetRuntime();
        platformRuntime.playing = false;
        platformRuntime.markedPlayer = false;
        platformRuntime.sceneChangeGuard = 0;
        aquarium::RegisterAquariumKinds();
        m_setup.Textures().ReleaseAll();
        m_setup.Textures().ReleaseCubeTextures();
        m_setup.SetDevice(nullptr);
    }
    PlayState(const PlayState&) = delete;
    PlayState& operator=(const PlayState&) = delete;

    // Created by Play before LoadInput; LoadInput dereferences it without a check.
    std::unique_ptr<scene::Project> project;
    // First holds the screensaver's data and Second the tank's; SetPacks hands this object to the
    // setup until the destructor takes it back.
    store::ResourcePacks packs;

private:
    app::AppSetup& m_setup;
};

// Loads a tank data file's "bgdata" into pack.
bool LoadTank(const std::string& path, store::ResourcePack& pack, std::string& error) {
    // platform::ReadWholeFile yields no value when the file cannot be read, which is reported
    // separately from a file that opens but is not a tank.
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        error = "cannot read " + path;
        return false;
    }
    store::PackedArchive archive;
    // The tank's archive is opened with the fixed TankKey, whereas LoadSaver takes its key from
    // the saver file.
    archive.Open(*bytes, store::PackedArchive::TankKey());
    const std::optional<std::span<const uint8_t>> data = archive.Find("bgdata");
    if (!data || !pack.Load(*data)) {
        error = path + " is not a tank data file";
        return false;
    }
    return true;
}

// Loads a built screensaver's "scrdata" into pack.
bool LoadSaver(const std::string& path, store::ResourcePack& pack, std::string& error) {
    // Without a saver file the archive is never opened, and the lookup below is what decides the
    // failure.
    std::optional<store::SaverFile> saver = store::ReadSaverFile(path);
    store::PackedArchive archive;
    if (saver) {
        std::vector<uint8_t> key(saver->Key().begin(), saver->Key().end());
        archive.Open(saver->Image(), key);
    }
    const std::optional<std::span<const uint8_t>> data = archive.Find("scrdata");
    if (!data || !pack.Load(*data)) {
        error = path + " is not a built screensaver";
        return false;
    }
    return true;
}

// Picks the loader by the lowercase extension: .x2 opens one scene into the project, .p3 a whole
// project. Anything else counts as a saver, or as a tank for .nr, together with an optional
// companion of the other kind. A project without scenes fails as well.
bool LoadInput(app::AppSetup& setup, const PlayRequest& request, PlayState& state,
               std::string& error) {
    scene::Project& project = *state.project;
    const std::string lower = platform::ToLower(request.path);
    if (lower.ends_with(".x2")) {
        if (project.OpenSceneIntoProject(request.path, 0) != 0) {
            error = "cannot load the scene " + request.path;
            return false;
        }
        return true;
    }
    if (lower.ends_with(".p3")) {
        if (!project.OpenProject(request.path) || project.SceneCount() == 0) {
            error = "cannot load the project " + request.path;
            return false;
        }
        return true;
    }
    const bool tank = lower.ends_with(".nr");
    store::ResourcePack& saverPack = state.packs.First();
    store::ResourcePack& tankPack = state.packs.Second();
    if (tank) {
        if (!LoadTank(request.path, tankPack, error) ||
            (!request.companion.empty() && !LoadSaver(request.companion, saverPack, error))) {
            return false;
        }
    } else if (!LoadSaver(request.path, saverPack, error) ||
               (!request.companion.empty() && !LoadTank(request.companion, tankPack, error))) {
        return false;
    }
    // The player flags and packs are set before the project record is applied, and the PlayState
    // destructor resets them again even when loading fails.
    platform::Runtime& runtime = platform::GetRuntime();
    runtime.playing = true;
    runtime.markedPlayer = true;
    setup.SetPacks(&state.packs);
    // Whenever a tank takes part its record wins: "x.nr" alone, "x.nr --saver s" and "s --tank
    // x.nr" all read the tank's record, and only a saver without a companion uses its own.
    const store::ResourcePack& recordPack =
        tank || !request.companion.empty() ? tankPack : saverPack;
    const std::optional<std::span<const uint8_t>> record = recordPack.ProjectRecord();
    if (!record || project.ApplyProjectRecord(*record, scene::ApplyMode::Replace) < 0) {
        error = "no scene to play in " + request.path;
        return false;
    }
    return true;
}

}  // namespace

// Printed for --help, and after the error when the arguments are refused.
const char* const kPlayHelp =
    "usage: qlxm-tool play FILE --size WxH --fps N --seconds S [--out DIR --every K]\n"
    "                      [--stats] [--data DIR] [--fish LIST] [--change-at S]\n"
    "                      [--no-bubbles] [--no-water]\n"
    "                      [--saver SAVER | --tank TANK.NR]\n"
    "Plays a scene (.X2), a project (.P3), a tank data file (.NR) or a built\n"
    "screensaver headless with the player's frame loop at a fixed step of 1/N s:\n"
    "the project, the scene clocks, the aquarium, its fish, particles and\n"
    "decorations advance exactly as in the player.\n"
    "  --out DIR      write every K-th frame (--every, default 1) as frame_NNNNN.png\n"
    "  --stats        print the frames, the engine's CPU time per frame (median and\n"
    "                 95th percentile, the GL device and driver apart), the whole\n"
    "                 frame time and the peak memory\n"
    "  --data DIR     the fish models and textures (default: the settings' data folder)\n"
    "  --fish LIST    the fish selection, species numbers 0 to 42 (1: random), up to 12\n"
    "  --change-at S  start a scene change (fade out, next scene, fade in) at S seconds\n"
    "  --no-bubbles, --no-water  the tank settings' bubble and water switches off\n"
    "  --saver FILE   with a tank: the screensaver that carries the fish\n"
    "  --tank FILE    with a screensaver: the tank to show\n"
    "Needs an EGL display (Mesa's surfaceless platform works without a screen).\n";

std::optional<PlayRequest> ParsePlayArguments(const std::vector<std::string>& args,
                                              std::string& error) {
    PlayRequest request;
    bool haveSize = false;
    bool haveFps = false;
    bool haveSeconds = false;
    // Options may come in any order; a repeated option overwrites the earlier value.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--size" || arg == "--fps" || arg == "--seconds" ||
                                arg == "--out" || arg == "--every" || arg == "--data" ||
                                arg == "--fish" || arg == "--change-at" || arg == "--saver" ||
                                arg == "--tank";
        // Checked before any args[++i] below, so a value-taking option as the last argument is
        // reported instead of reading past the end.
        if (takesValue && i + 1 >= args.size()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        if (arg == "--size") {
            if (!ParseSize(args[++i], request.width, request.height)) {
                error = "--size wants WIDTHxHEIGHT (1 to 8192 each), not '" + args[i] + "'";
                return std::nullopt;
            }
            haveSize = true;
        } else if (arg == "--fps") {
            if (!ParseNumber(args[++i], request.fps) || request.fps <= 0.0 ||
                request.fps > kMaxFps) {
                error = "--fps wants frames per second above 0, not '" + args[i] + "'";
                return std::nullopt;
            }
            haveFps = true;
        } else if (arg == "--seconds") {
            if (!ParseNumber(args[++i], request.seconds) || request.seconds <= 0.0 ||
                request.seconds > kMaxSeconds) {
                error = "--seconds wants a time above 0, not '" + args[i] + "'";
                return std::nullopt;
            }
            haveSeconds = true;
        } else if (arg == "--out") {
            request.outDir = args[++i];
        } else if (arg == "--every") {
            if (!ParseUnsigned(args[++i], request.every) || request.every == 0) {
                error = "--every wants a whole number above 0, not '" + args[i] + "'";
                return std::nullopt;
            }
        } else if (arg == "--stats") {
            request.stats = true;
        } else if (arg == "--no-bubbles") {
            request.noBubbles = true;
        } else if (arg == "--no-water") {
            request.noWater = true;
        } else if (arg == "--data") {
            request.dataFolder = args[++i];
        } else if (arg == "--fish") {
            if (!ParseFish(args[++i], request.fish)) {
                error = "--fish wants up to 12 species numbers 0 to 42, not '" + args[i] + "'";
                return std::nullopt;
            }
        } else if (arg == "--change-at") {
            if (!ParseNumber(args[++i], request.changeAt) || request.changeAt < 0.0) {
                error = "--change-at wants seconds (0 or more), not '" + args[i] + "'";
                return std::nullopt;
            }
        } else if (arg == "--saver" || arg == "--tank") {
            // Both options fill the same field; LoadInput decides from the main file's extension
            // whether it is read as tank or saver.
            request.companion = args[++i];
        } else if (!arg.empty() && arg[0] != '-' && request.path.empty()) {
            request.path = arg;
        } else {
            error = "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
    }
    // Missing items are reported one at a time in this order: file, size, fps, seconds.
    if (request.path.empty()) {
        error = "no file to play given";
    } else if (!haveSize) {
        error = "--size is missing";
    } else if (!haveFps) {
        error = "--fps is missing";
    } else if (!haveSeconds) {
        error = "--seconds is missing";
    } else {
        return request;
    }
    return std::nullopt;
}

bool Play(app::AppSetup& setup, const PlayRequest& request, PlayStats& stats, std::string& error,
          const FrameSink& sink) {
    stats = {};
    // All checks that need no graphics run first, so a wrong path fails without an EGL display.
    if (!platform::FileExists(request.path)) {
        error = "cannot find " + request.path;
        return false;
    }
    if (!request.companion.empty() && !platform::FileExists(request.companion)) {
        error = "cannot find " + request.companion;
        return false;
    }
    if (!request.outDir.empty() && !platform::MakeFolders(request.outDir)) {
        error = "cannot make the folder " + request.outDir;
        return false;
    }
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        error = "no EGL display to render with";
        return false;
    }
    std::unique_ptr<gfx::EglHeadlessContext> context = gfx::EglHeadlessContext::Create(&error);
    if (context == nullptr) {
        error = "no EGL context: " + error;
        return false;
    }
    gfx::PresentParameters params;
    params.backBufferWidth = request.width;
    params.backBufferHeight = request.height;
    std::unique_ptr<gfx::GlDevice> device = gfx::GlDevice::Create(context.get(), params, &error);
    if (device == nullptr) {
        error = "no device: " + error;
        return false;
    }

    setup.SetDevice(device.get());
    // Declared after device and context, so its destructor runs while both still exist.
    PlayState state(setup);
    aquarium::AquariumServices services;
    // The fish draw their random numbers from a fixed clock, so a play
    // repeats exactly (as the generator of the particles is seeded fixed).
    services.clock = [] { return int64_t{1000000}; };
    if (!request.dataFolder.empty()) {
        services.fishResources = aquarium::FishResources{request.dataFolder, request.dataFolder};
    }
    // The settings callback is only installed when the fish or the bubble and water switches are
    // given. The fish list is padded with zeros to kFishSlots, so "--fish 3,7" fills slots 0 and 1
    // with 3 and 7 and the rest with 0. The lambda keeps its own copies, not references into
    // request.
    if (!request.fish.empty() || request.noBubbles || request.noWater) {
        std::vector<int32_t> fish = request.fish;
        fish.resize(saver::AquariumSettings::kFishSlots, 0);
        const bool chosen = !request.fish.empty();
        const bool bubbles = !request.noBubbles;
        const bool water = !request.noWater;
        services.settings = [fish, chosen, bubbles, water](int variant, int32_t) {
            saver::TankSettings settings = saver::TankSettings::Defaults(variant);
            if (chosen) {
                std::copy(fish.begin(), fish.end(), settings.aquarium.fish.begin());
            }
            settings.aquarium.showBubbles = bubbles ? 1 : 0;
            settings.aquarium.showWater = water ? 1 : 0;
            return settings;
        };
    }
    aquarium::RegisterAquariumKinds(services);
    // The same particles every time: they draw from the C library's generator.
    std::srand(1);

    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    state.project = std::make_unique<scene::Project>();
    runtime.project = state.project.get();
    runtime.device = device.get();
    if (!LoadInput(setup, request, state, error)) {
        return false;
    }
    // Written before each frame and read through the projectTick hook, so the project's tick sees
    // the same time as the frame.
    double applicationTime = 0.0;
    scene::Project* project = state.project.get();
    runtime.hooks.projectTick = [project, &applicationTime] {
        project->PlayerTick(applicationTime);
    };

    const double step = 1.0 / request.fps;
    // Rounded to whole frames and at least one: 2.5 s at 30 fps gives 75 frames, while 0.01 s at
    // 30 fps rounds to 0 and becomes 1.
    const uint32_t frames =
        std::max<uint32_t>(1, static_cast<uint32_t>(std::llround(request.seconds * request.fps)));
    std::vector<double> engine;
    std::vector<double> inDevice;
    std::vector<double> whole;
    engine.reserve(frames);
    inDevice.reserve(frames);
    whole.reserve(frames);
    bool changed = false;
    gfx::Image picture;
    for (uint32_t k = 0; k < frames; ++k) {
        // Time runs from one step, not from zero: at 30 fps frame 0 is at 1/30 s and frame 74 at
        // 2.5 s.
        applicationTime = static_cast<double>(k + 1) * step;
        // Starts the change once, at the first frame whose time reaches changeAt; without an
        // aquarium it is tried again on every later frame.
        if (request.changeAt >= 0.0 && !changed && applicationTime >= request.changeAt) {
            if (aquarium::Aquarium* aquarium = aquarium::CurrentAquarium()) {
                aquarium->StartSceneChange();
                changed = true;
            }
        }
        // Read again on every frame because a scene change can replace the current scene.
        scene::Scene* current = runtime.currentScene;
        if (current == nullptr) {
            error = "no scene to play";
            return false;
        }
        scene::FrameInput input;
        input.applicationTime = applicationTime;
        input.milliseconds = static_cast<int64_t>(std::llround(applicationTime * 1000.0));
        input.elapsed = static_cast<float>(step);
        // The engine's share: this thread's CPU time for the frame less the
        // time its calls spent in the GL device (which the driver's threads
        // finish after; the frame's time includes that).
        device->ResetCallSeconds();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        scene::DrawFrame(*device, *current, input);
        const double cpu = ThreadCpuSeconds() - cpuStart;
        // Taken before Finish, so the engine's share is not reduced by the wait for the driver;
        // inDevice below reads the counter again after Finish.
        const double calls = device->CallSeconds();
        device->Finish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        whole.push_back(seconds * 1000.0);
        inDevice.push_back(device->CallSeconds() * 1000.0);
        // Clamped at zero in case the measured device time exceeds the thread's CPU time.
        engine.push_back(std::max(0.0, cpu - calls) * 1000.0);

        // Frames 0, K, 2K and so on are kept; with neither an output folder nor a sink nothing is
        // read back at all.
        if (k % request.every != 0 || (request.outDir.empty() && !sink)) {
            continue;
        }
        if (gfx::Failed(device->ReadTarget(&picture))) {
            error = "frame " + std::to_string(k) + " could not be read back";
            return false;
        }
        // A8R8G8B8: what blending left in alpha is not shown by a screen.
        std::span<uint8_t> texels = picture.Surface(0, 0);
        // Sets the byte at offset 3 of each four-byte texel, where this layout stores alpha, to
        // opaque.
        for (size_t i = 3; i < texels.size(); i += 4) {
            texels[i] = 0xff;
        }
        if (!request.outDir.empty()) {
            char name[32];
            // Named by frame index, not by kept count: with --every 5 the files are frame_00000,
            // frame_00005 and so on.
            std::snprintf(name, sizeof(name), "frame_%05u.png", k);
            const std::string path = platform::JoinPath(request.outDir, name);
            std::string writeError;
            if (!gfx::WritePng(path, picture, &writeError)) {
                error = "cannot write " + path + ": " + writeError;
                return false;
            }
        }
        if (sink) {
            sink(k, applicationTime, picture);
        }
    }
    // Percentiles of the per-frame values in milliseconds; the device series contributes only a
    // median.
    stats.frames = frames;
    stats.engineMedianMs = Percentile(engine, 0.5);
    stats.engineP95Ms = Percentile(engine, 0.95);
    stats.deviceMedianMs = Percentile(inDevice, 0.5);
    stats.frameMedianMs = Percentile(whole, 0.5);
    stats.frameP95Ms = Percentile(whole, 0.95);
    rusage usage{};
    // ru_maxrss is the process's peak resident size in KiB on Linux; if getrusage fails the value
    // stays at the zero from the reset at the start.
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        stats.peakMemoryKiB = usage.ru_maxrss;
    }
    return true;
}

// Formats the statistics as five lines, with memory turned from KiB into MiB; the fixed buffer is
// far larger than these lines need.
std::string FormatPlayStats(const PlayStats& stats) {
    char text[512];
    std::snprintf(text, sizeof(text),
                  "frames: %u\n"
                  "engine CPU per frame: median %.3f ms, 95th percentile %.3f ms\n"
                  "GL device and driver per frame: median %.3f ms\n"
                  "frame time: median %.3f ms, 95th percentile %.3f ms\n"
                  "peak memory: %.1f MiB\n",
                  stats.frames, stats.engineMedianMs, stats.engineP95Ms, stats.deviceMedianMs,
                  stats.frameMedianMs, stats.frameP95Ms,
                  static_cast<double>(stats.peakMemoryKiB) / 1024.0);
    return text;
}

int PlayCommand(app::AppSetup& setup, const std::vector<std::string>& args) {
    // --help or -h anywhere wins before parsing, even beside otherwise bad arguments.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kPlayHelp, stdout);
            return 0;
        }
    }
    std::string error;
    const std::optional<PlayRequest> request = ParsePlayArguments(args, error);
    if (!request) {
        std::fprintf(stderr, "play: %s\n%s", error.c_str(), kPlayHelp);
        return 2;
    }
    PlayStats stats;
    // No sink argument is passed here, so frames only go to --out.
    if (!Play(setup, *request, stats, error)) {
        std::fprintf(stderr, "play: %s\n", error.c_str());
        return 1;
    }
    if (request->stats) {
        std::fputs(FormatPlayStats(stats).c_str(), stdout);
    }
    return 0;
}

}  // namespace tool
