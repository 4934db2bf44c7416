// Loading .x files into meshes: our reader (parse, then every Mesh object
// through LoadMeshFromXof) against the Open Asset Import Library reading the
// same bytes from memory without post-processing, in the same run. Files: the
// largest of the shared test data in each encoding, and a generated text file
// of 200,000 triangles with normals and texture coordinates. Throughput is
// the file's size on disk per second; the closing table gives our speed over
// the peer's (medians when the runs are repeated).

#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gfx/mesh/Fvf.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XMeshLoader.h"
#include "gfx/xfile/XSceneWriter.h"
#include "platform/Files.h"

namespace {

struct Input {
    std::string label;
    std::vector<uint8_t> bytes;
};

// A 317 × 317 grid of quads (200,000 triangles) with normals and texture
// coordinates, written as text.
std::vector<uint8_t> GeneratedGrid() {
    constexpr uint32_t kSide = 317;
    constexpr uint32_t kVertices = (kSide + 1) * (kSide + 1);
    gfx::Mesh mesh = *gfx::Mesh::Create(kSide * kSide * 2, kVertices, gfx::kMesh32Bit,
                                        gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1);
    for (uint32_t y = 0; y <= kSide; ++y) {
        for (uint32_t x = 0; x <= kSide; ++x) {
            uint32_t v = y * (kSide + 1) + x;
            float fx = static_cast<float>(x) / kSide;
            float fy = static_cast<float>(y) / kSide;
            mesh.SetPosition(
                v, gfx::Vec3(fx * 100.0f, std::sin(fx * 12.0f) * std::cos(fy * 9.0f), fy * 100.0f));
            mesh.SetNormal(v, gfx::Vec3(0.0f, 1.0f, 0.0f));
            mesh.SetTexCoord(v, 0, gfx::Vec2(fx, fy));
        }
    }
    uint32_t face = 0;
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            uint32_t v = y * (kSide + 1) + x;
            mesh.SetFace(face++, v, v + kSide + 1, v + 1);
            mesh.SetFace(face++, v + 1, v + kSide + 1, v + kSide + 2);
        }
    }
    gfx::XFrameNode root;
    root.name = "Grid";
    root.matrix = gfx::Matrix::Identity();
    gfx::MeshMaterial material;
    material.diffuse = {1, 1, 1, 1};
    material.textureFile = "sand.dds";
    root.meshes.push_back({"grid", &mesh, {material}});
    return gfx::WriteFramesToX(std::span<const gfx::XFrameNode>(&root, 1));
}

std::vector<Input>& Inputs() {
    static std::vector<Input> inputs = [] {
        std::vector<Input> list;
        const char* kFiles[][2] = {
            {"dxsdk-chessqueen/ChessQueen.x", "text 3.3 MB"},
            {"blitz3d-747/747.X", "text 1.3 MB"},
            {"assimp-truespace-bin32/fromtruespace_bin32.x", "binary 0.4 MB"},
            {"dxsdk-scannerarm/scannerarm.x", "binary 0.9 MB"},
            {"dxsdk-bat/bat.x", "bzip 1.5 MB"},
            {"dxsdk-skullocc/skullocc.x", "bzip 0.8 MB"},
        };
        for (const auto& file : kFiles) {
            auto bytes = platform::ReadWholeFile(std::string(QLX_TESTDATA_DIR) + "/x/" + file[0]);
            if (bytes) {
                list.push_back({file[1], std::move(*bytes)});
            } else {
                std::fprintf(stderr, "missing test data %s\n", file[0]);
            }
        }
        list.push_back({"generated text 200k triangles", GeneratedGrid()});
        return list;
    }();
    return inputs;
}

size_t LoadOurs(const std::vector<uint8_t>& bytes) {
    auto document = gfx::StandardXFile().LoadFromMemory(bytes);
    if (!document) {
        return 0;
    }
    size_t faces = 0;
    std::vector<const gfx::XDataObject*> stack;
    for (const auto& object : document->Objects()) {
        stack.push_back(object.get());
    }
    gfx::XMesh mesh;
    while (!stack.empty()) {
        const gfx::XDataObject* object = stack.back();
        stack.pop_back();
        if (object->Is("Mesh") && gfx::LoadMeshFromXof(*object, 0, mesh)) {
            faces += mesh.mesh.FaceCount();
        }
        for (const auto& child : object->Children()) {
            if (child.object) {
                stack.push_back(child.object.get());
            }
        }
    }
    return faces;
}

size_t LoadAssimp(const std::vector<uint8_t>& bytes) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "x");
    if (scene == nullptr) {
        return 0;
    }
    size_t faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        faces += scene->mMeshes[i]->mNumFaces;
    }
    return faces;
}

void BM_Load(benchmark::State& state, size_t (*load)(const std::vector<uint8_t>&), size_t index) {
    const Input& input = Inputs()[index];
    state.SetLabel(input.label);
    size_t faces = 0;
    for (auto _ : state) {
        faces = load(input.bytes);
        benchmark::DoNotOptimize(faces);
    }
    if (faces == 0) {
        state.SkipWithError("the file did not load");
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes.size()));
}

// Each file's two readers run one after the other, so that both meet the
// same load on a shared machine.
void RegisterFiles() {
    for (size_t i = 0; i < Inputs().size(); ++i) {
        benchmark::RegisterBenchmark(("BM_Ours/" + std::to_string(i)).c_str(),
                                     [i](benchmark::State& state) { BM_Load(state, LoadOurs, i); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("BM_Assimp/" + std::to_string(i)).c_str(),
            [i](benchmark::State& state) { BM_Load(state, LoadAssimp, i); })
            ->Unit(benchmark::kMillisecond);
    }
}

// Prints, after the usual table, our throughput over the peer's per file.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the medians stand for the runs.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || run.iterations == 0 ||
                (run.run_type == Run::RT_Aggregate && !median)) {
                continue;
            }
            std::string name = run.run_name.str();
            // CPU time: on a shared machine wall time also counts other processes.
            double time = run.GetAdjustedCPUTime();
            std::string file = name.substr(name.find('/') + 1);
            auto& times = name.rfind("BM_Ours", 0) == 0 ? m_ours : m_peer;
            if (median || times.count(file) == 0 || !times[file].median) {
                times[file] = {time, run.report_label, median};
            }
        }
    }
    void Finalize() override {
        std::printf("\nour speed / assimp speed (same bytes, same run, CPU time):\n");
        for (const auto& [file, ours] : m_ours) {
            auto peer = m_peer.find(file);
            if (peer != m_peer.end()) {
                std::printf("  %-32s %6.2fx\n", ours.label.c_str(), peer->second.time / ours.time);
            }
        }
        ConsoleReporter::Finalize();
    }

private:
    struct Time {
        double time = 0.0;
        std::string label;
        bool median = false;
    };
    std::map<std::string, Time> m_ours;
    std::map<std::string, Time> m_peer;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterFiles();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
