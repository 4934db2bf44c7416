// Draw throughput of GlDevice against a hand-written OpenGL loop.
//
// One frame: 5000 draws of a small textured box (12 triangles) into a 640×480
// target, with the texture, the material and the stage-0 colour operation
// changing between draws, and a world matrix per box. The raw loop draws the
// same geometry with one fixed shader (a directional light times a texture
// times a colour), binding the texture and setting the colour and matrix per
// draw. Each runs on its own headless context; a frame ends with glFinish.
// The ratio of the two frame times and the device's program count are printed
// after the runs.
//
// A fur frame: the same geometry drawn as 312 objects of 16 shells each (4992
// draws) through the FurShade vertex program, the shell offset and texture
// offset registers changing before every draw, the matrices per object and
// blending on for the shells, as the fur pass draws. Its raw peer runs the
// same GLSL with the same uniform updates.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/GlDevice.h"
#include "gfx/device/VertexProgram.h"
#include "gfx/mesh/Mesh.h"

namespace {

using namespace gfx;

// Compares GlDevice with hand-written GL on two workloads and prints the ratios of their frame
// times. SharedGeometry builds the box vertices, 5000 world matrices and four 8x8 textures once;
// both paths use this data. Each benchmark function keeps its own static scene, either DeviceScene
// or RawScene. That gives every benchmark its own headless context, created on the first run and
// made current at the start of each run. BM_GlDeviceFrame and BM_RawGlFrame draw the
// state-changing box frame. BM_GlDeviceFurFrame and BM_RawGlFurFrame draw 312 objects x 16 shells
// with the FurShade program. RatioReporter records each benchmark's real time per frame, and main
// divides device by raw.
constexpr int kDraws = 5000;
constexpr int kTextures = 4;
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// Holds the data both paths draw, built once by SharedGeometry. The vertices and 16-bit indices
// are copied into device buffers or GL buffers. viewProj is used only where matrices are combined
// on the CPU: the raw loop and the fur registers.
struct Geometry {
    std::vector<uint8_t> vertices;  // XYZ | NORMAL | TEX1
    std::vector<uint16_t> indices;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    std::vector<Matrix> worlds;
    Matrix viewProj;
    std::vector<std::vector<uint32_t>> textures;  // 8×8 A8R8G8B8 texels each
};

const Geometry& SharedGeometry() {
    // The lambda runs once, on the first call from any benchmark. The result is const and shared.
    static const Geometry g = [] {
        Geometry geo;
        std::optional<Mesh> box = CreateBox(0.08f, 0.08f, 0.08f);
        std::optional<Mesh> mesh = box->CloneFvf(0, Fvf::kXyz | Fvf::kNormal | Fvf::kTex1);
        for (uint32_t v = 0; v < mesh->VertexCount(); ++v) {
            const Vec3 p = mesh->Position(v);
            // The texture coordinates are a planar map of x and y. p.x * 6 + 0.5 puts x = 0 at u =
            // 0.5, so each face of the small box covers only part of the 8x8 checker.
            mesh->SetTexCoord(v, 0, Vec2(p.x * 6.0f + 0.5f, p.y * 6.0f + 0.5f));
        }
        const auto bytes = mesh->VertexBytes();
        geo.vertices.assign(bytes.begin(), bytes.end());
        // The indices are narrowed to 16 bits to match the Index16 buffer and GL_UNSIGNED_SHORT. A
        // box has far fewer than 65536 vertices.
        for (uint32_t i : mesh->Indices()) {
            geo.indices.push_back(static_cast<uint16_t>(i));
        }
        geo.vertexCount = mesh->VertexCount();
        geo.faceCount = mesh->FaceCount();
        geo.fvf = mesh->GetFvf();
        geo.stride = mesh->Stride();
        // The boxes sit on a grid of 100 columns by 50 rows. For example, i = 4999 gives column
        // 99, x = 2, and row 49, y = 1.5. Each box is also turned by 0.01 radian more than the one
        // before.
        for (int i = 0; i < kDraws; ++i) {
            const float x = -2.0f + 4.0f * static_cast<float>(i % 100) / 99.0f;
            const float y = -1.5f + 3.0f * static_cast<float>(i / 100) / 49.0f;
            geo.worlds.push_back(Matrix::RotationY(0.01f * static_cast<float>(i)) *
                                 Matrix::Translation(x, y, 0.0f));
        }
        // These are the same view and projection that BM_GlDeviceFrame sets on the device, so the
        // raw and device paths place boxes identically.
        geo.viewProj = Matrix::LookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}) *
                       Matrix::PerspectiveFovLH(0.7853982f, 4.0f / 3.0f, 1.0f, 100.0f);
        for (int t = 0; t < kTextures; ++t) {
            std::vector<uint32_t> texels(64);
            for (int j = 0; j < 64; ++j) {
                // The ternary binds as odd ? white : (opaque black | 0x40 << shift). The shift (8
                // * t) % 24 gives 0, 8, 16, 0 for t = 0 to 3, so textures 0 and 3 share a colour.
                // Adding t to the parity flips the checker phase between neighbouring textures.
                texels[j] =
                    ((j % 8 + j / 8 + t) % 2) ? 0xffffffffu : 0xff000000u | (0x40u << (8 * t % 24));
            }
            geo.textures.push_back(std::move(texels));
        }
        return geo;
    }();
    return g;
}

struct DeviceScene {
    std::unique_ptr<EglHeadlessContext> context;
    std::unique_ptr<GlDevice> device;
    std::shared_ptr<VertexBuffer> vb;
    std::shared_ptr<IndexBuffer> ib;
    std::shared_ptr<Texture> textures[kTextures];
    std::string error;

    ~DeviceScene() {
        // The resources and the device release their names in this context.
        if (context) {
            context->MakeCurrent();
        }
    }

    // Buffers and textures are filled through Lock or LockRect followed by a copy. 256 bytes is 64
    // texels x 4 bytes, one full 8x8 A8R8G8B8 level.
    bool Init() {
        const Geometry& g = SharedGeometry();
        context = EglHeadlessContext::Create(&error);
        if (!context) {
            return false;
        }
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        device = GlDevice::Create(context.get(), params, &error);
        if (!device) {
            return false;
        }
        uint8_t* data = nullptr;
        device->CreateVertexBuffer(static_cast<uint32_t>(g.vertices.size()), 0, g.fvf,
                                   Pool::Managed, &vb);
        vb->Lock(0, 0, &data);
        std::memcpy(data, g.vertices.data(), g.vertices.size());
        vb->Unlock();
        device->CreateIndexBuffer(static_cast<uint32_t>(g.indices.size() * 2), 0, Format::Index16,
                                  Pool::Managed, &ib);
        ib->Lock(0, 0, &data);
        std::memcpy(data, g.indices.data(), g.indices.size() * 2);
        ib->Unlock();
        for (int t = 0; t < kTextures; ++t) {
            device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &textures[t]);
            LockedRect rect;
            textures[t]->LockRect(0, &rect);
            std::memcpy(rect.bits, g.textures[t].data(), 256);
            textures[t]->UnlockRect(0);
        }
        return true;
    }
};

void BM_GlDeviceFrame(benchmark::State& state) {
    // This static DeviceScene belongs to this function alone. BM_GlDeviceFurFrame has its own,
    // with its own context and device.
    static DeviceScene scene;
    static bool ready = scene.Init();
    if (!ready) {
        state.SkipWithError(("no device: " + scene.error).c_str());
        return;
    }
    scene.context->MakeCurrent();
    const Geometry& g = SharedGeometry();
    GlDevice& d = *scene.device;
    // View, projection, light and stream are set on every run, not only the first, so each
    // repetition starts from the same device state.
    d.SetTransform(TransformState::View, Matrix::LookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}));
    d.SetTransform(TransformState::Projection,
                   Matrix::PerspectiveFovLH(0.7853982f, 4.0f / 3.0f, 1.0f, 100.0f));
    Light light;
    light.direction = {0.3f, -0.4f, 1.0f};
    d.SetLight(0, light);
    d.LightEnable(0, true);
    // Passing the FVF code, not a created shader handle, selects the device's fixed-function path
    // for this vertex format.
    d.SetVertexShader(g.fvf);
    d.SetStreamSource(0, scene.vb, g.stride);
    d.SetIndices(scene.ib, 0);
    // The periods 3, 4 and 7 have no common factor. The texture, material and colour-operation
    // triple therefore repeats only every 84 draws, and each draw changes all three.
    const TextureOp ops[3] = {TextureOp::Modulate, TextureOp::Modulate2x, TextureOp::Add};
    Material materials[7];
    for (int m = 0; m < 7; ++m) {
        // These are the same colours BM_RawGlFrame uploads as u_color, so both paths shade the
        // boxes alike.
        materials[m].diffuse = {0.3f + 0.1f * m, 0.9f - 0.1f * m, 0.5f, 1.0f};
        materials[m].ambient = materials[m].diffuse;
    }
    for (auto _ : state) {
        d.Clear(0, nullptr, ClearFlags::kTarget | ClearFlags::kZBuffer, 0xff000000u, 1.0f, 0);
        d.BeginScene();
        for (int i = 0; i < kDraws; ++i) {
            d.SetTexture(0, scene.textures[i % kTextures]);
            d.SetMaterial(materials[i % 7]);
            d.SetTextureStageState(0, StageState::ColorOp, ops[i % 3]);
            d.SetTransform(TransformState::World, g.worlds[i]);
            d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, g.vertexCount, 0, g.faceCount);
        }
        d.EndScene();
        d.Finish();
    }
    // This is the number of programs the device built for the state combinations it met, read
    // after the loop.
    state.counters["programs"] = static_cast<double>(d.CachedProgramCount());
}
BENCHMARK(BM_GlDeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Fixed shader of the raw path: one directional light, N dot -L, scales the material colour. The
// normal is turned by the upper 3x3 of the world matrix only, which here is a rotation plus a
// translation.
const char* const kRawVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_wvp;
uniform mat4 u_world;
uniform vec3 u_lightDir;
uniform vec4 u_color;
out vec4 v_color;
out vec2 v_uv;
void main() {
    gl_Position = u_wvp * vec4(a_position, 1.0);
    vec3 n = mat3(u_world) * a_normal;
    v_color = vec4(u_color.rgb * max(dot(n, -u_lightDir), 0.0), u_color.a);
    v_uv = a_uv;
}
)";

const char* const kRawFragment = R"(#version 330 core
uniform sampler2D u_tex;
in vec4 v_color;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = texture(u_tex, v_uv) * v_color; }
)";

// Plain GL objects for the raw path. They are created by Init in this scene's own context and stay
// bound for the rest of the run.
struct RawScene {
    std::unique_ptr<EglHeadlessContext> context;
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fbo = 0, color = 0, depth = 0;
    GLuint textures[kTextures] = {};
    GLint wvp = -1, world = -1, colorLoc = -1;
    std::string error;

    // The program, VAO, element buffer and offscreen framebuffer are left bound when Init returns.
    // BM_RawGlFrame relies on that and binds only textures and uniforms. The result is whether the
    // framebuffer is complete.
    bool Init() {
        const Geometry& g = SharedGeometry();
        context = EglHeadlessContext::Create(&error);
        if (!context) {
            return false;
        }
        auto compile = [](GLenum type, const char* text) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            return s;
        };
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, kRawVertex));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, kRawFragment));
        glLinkProgram(program);
        glUseProgram(program);
        wvp = glGetUniformLocation(program, "u_wvp");
        world = glGetUniformLocation(program, "u_world");
        colorLoc = glGetUniformLocation(program, "u_color");
        glUniform3f(glGetUniformLocation(program, "u_lightDir"), 0.3f, -0.4f, 1.0f);
        glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size()), g.vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * 2),
                     g.indices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(g.stride);
        glEnableVertexAttribArray(0);
        // The offsets 0, 12 and 24 match the XYZ | NORMAL | TEX1 layout: 3 floats, 3 floats, 2
        // floats.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
        glGenTextures(kTextures, textures);
        for (int t = 0; t < kTextures; ++t) {
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            // On a little-endian host a 0xAARRGGBB texel is stored as B, G, R, A in memory, which
            // is what GL_BGRA with GL_UNSIGNED_BYTE reads.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         g.textures[t].data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        // The raw path draws into its own 640x480 colour texture and depth-stencil renderbuffer
        // rather than any default surface.
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth);
        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
};

void BM_RawGlFrame(benchmark::State& state) {
    static RawScene scene;
    static bool ready = scene.Init();
    if (!ready) {
        state.SkipWithError(("no context: " + scene.error).c_str());
        return;
    }
    scene.context->MakeCurrent();
    const Geometry& g = SharedGeometry();
    float colors[7][4];
    for (int m = 0; m < 7; ++m) {
        const float c[4] = {0.3f + 0.1f * m, 0.9f - 0.1f * m, 0.5f, 1.0f};
        std::memcpy(colors[m], c, sizeof(c));
    }
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kDraws; ++i) {
            glBindTexture(GL_TEXTURE_2D, scene.textures[i % kTextures]);
            glUniform4fv(scene.colorLoc, 1, colors[i % 7]);
            // Matrix is combined in row-vector order (world x viewProj) and uploaded without
            // transposing. GL therefore sees the transpose, and u_wvp * v in the shader equals v *
            // M.
            const Matrix wvp = g.worlds[i] * g.viewProj;
            glUniformMatrix4fv(scene.wvp, 1, GL_FALSE, &wvp.m[0][0]);
            glUniformMatrix4fv(scene.world, 1, GL_FALSE, &g.worlds[i].m[0][0]);
            // faceCount * 3 is the number of indices for a triangle list.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.faceCount * 3), GL_UNSIGNED_SHORT,
                           nullptr);
        }
        glFinish();
    }
}
BENCHMARK(BM_RawGlFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

constexpr int kShells = 16;
// 5000 / 16 = 312 objects, so 4992 draws, close to the 5000 of the box frame.
constexpr int kFurObjects = kDraws / kShells;

// Registers of one fur object: c0..c3 world × view × projection (columns),
// c4 the light vector, c5..c8 the inverse world (rows).
std::array<float, 36> FurObjectConstants(const Geometry& g, int i) {
    // 36 floats make nine vec4 registers, c0 to c8. The light starts at float 16 (c4) and the
    // inverse at float 20 (c5).
    std::array<float, 36> c{};
    const Matrix wvp = Transpose(g.worlds[i] * g.viewProj);
    std::memcpy(c.data(), &wvp.m[0][0], 64);
    const float light[4] = {0.5f, 0.5f, -0.7f, 1.0f};
    std::memcpy(c.data() + 16, light, 16);
    // Inverse returns an empty optional when there is no inverse. The identity is stored in its
    // place.
    const Matrix inverse = Inverse(g.worlds[i]).value_or(Matrix::Identity());
    std::memcpy(c.data() + 20, &inverse.m[0][0], 64);
    return c;
}

// k = 0, the base, gets all zeros. For k >= 1, c15.x = 0.004k and c15.y = 0.9 - k * 0.8 / 15,
// which gives 0.847 at k = 1 and 0.1 at k = 15. c30.x = 0.02 * 0.5 * (k - 1) / 16 rises from 0 at
// k = 1 to 0.00875 at k = 15.
void ShellConstants(int k, float c15[4], float c30[4]) {
    const float offset = 0.5f * static_cast<float>(k - 1) / kShells;
    c15[0] = k == 0 ? 0.0f : 0.004f * static_cast<float>(k);
    c15[1] = k == 0 ? 0.0f : 0.9f - static_cast<float>(k) * (0.8f / 15.0f);
    c15[2] = c15[3] = 0.0f;
    c30[0] = k == 0 ? 0.0f : 0.02f * offset;
    c30[1] = c30[2] = c30[3] = 0.0f;
}

void BM_GlDeviceFurFrame(benchmark::State& state) {
    static DeviceScene scene;
    static bool ready = scene.Init();
    if (!ready) {
        state.SkipWithError(("no device: " + scene.error).c_str());
        return;
    }
    scene.context->MakeCurrent();
    const Geometry& g = SharedGeometry();
    GlDevice& d = *scene.device;
    uint32_t fur = 0;
    // Input registers 0, 3 and 7 receive the position, normal and texture coordinate. These are
    // the v0, v3 and v7 inputs that the raw peer declares.
    const std::vector<VertexElement> declaration = {{0, VertexElementType::Float3},
                                                    {3, VertexElementType::Float3},
                                                    {7, VertexElementType::Float2}};
    // The fur shader is created anew on every run and deleted after the loop, so repetitions do
    // not accumulate shaders on the static device.
    if (Failed(d.CreateVertexShader(declaration, VertexProgram::FurShade, &fur))) {
        state.SkipWithError("no vertex shader");
        return;
    }
    d.SetVertexShader(fur);
    d.SetStreamSource(0, scene.vb, g.stride);
    d.SetIndices(scene.ib, 0);
    d.SetTexture(0, scene.textures[0]);
    d.SetTextureStageState(0, StageState::ColorArg2, TextureArg::kDiffuse);
    d.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    std::vector<std::array<float, 36>> objects;
    for (int i = 0; i < kFurObjects; ++i) {
        objects.push_back(FurObjectConstants(g, i));
    }
    for (auto _ : state) {
        d.Clear(0, nullptr, ClearFlags::kTarget | ClearFlags::kZBuffer, 0xff000000u, 1.0f, 0);
        d.BeginScene();
        for (int i = 0; i < kFurObjects; ++i) {
            // The nine per-object registers are uploaded once per object. Only c15 and c30 change
            // between its 16 shells.
            d.SetVertexShaderConstant(0, objects[i].data(), 9);
            for (int k = 0; k < kShells; ++k) {
                float c15[4];
                float c30[4];
                ShellConstants(k, c15, c30);
                if (k <= 1) {
                    d.SetRenderState(RenderState::AlphaBlendEnable, k == 1);
                    d.SetRenderState(RenderState::ZWriteEnable, k == 0);
                }
                d.SetVertexShaderConstant(15, c15, 1);
                d.SetVertexShaderConstant(30, c30, 1);
                d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, g.vertexCount, 0,
                                       g.faceCount);
            }
        }
        d.EndScene();
        d.Finish();
    }
    // Switches back to the fixed-function format, deletes the shader and restores blending and
    // depth writes. The next run on this static device then starts as this one did.
    d.SetVertexShader(g.fvf);
    d.DeleteVertexShader(fur);
    d.SetRenderState(RenderState::AlphaBlendEnable, false);
    d.SetRenderState(RenderState::ZWriteEnable, true);
}
BENCHMARK(BM_GlDeviceFurFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RawGlFurFrame(benchmark::State& state) {
    static RawScene scene;
    static bool ready = scene.Init();
    if (!ready) {
        state.SkipWithError(("no context: " + scene.error).c_str());
        return;
    }
    scene.context->MakeCurrent();
    // The program and its uniform locations are statics, built once per process and reused by
    // every repetition.
    static GLuint program = 0;
    static GLint c0 = -1, c15 = -1, c30 = -1;
    if (program == 0) {
        const std::string vertex = std::string(
                                       "#version 330 core\n"
                                       "layout(location = 0) in vec4 v0;\n"
                                       "layout(location = 1) in vec4 v3;\n"
                                       "layout(location = 2) in vec4 v7;\n"
                                       "uniform vec4 c[96];\n"
                                       "out vec4 v_color;\nout vec4 v_uv;\n") +
                                   VertexProgramHelpers() +
                                   "void main() {\n"
                                   "    vec4 oPos; vec4 oD0 = vec4(1.0); vec4 oT[8];\n" +
                                   VertexProgramBody(VertexProgram::FurShade) +
                                   "    gl_Position = oPos;\n"
                                   "    v_color = clamp(oD0, 0.0, 1.0);\n    v_uv = oT[0];\n}\n";
        const char* fragment =
            "#version 330 core\nuniform sampler2D u_tex;\nin vec4 v_color;\nin vec4 v_uv;\n"
            "out vec4 o_color;\n"
            "void main() { o_color = texture(u_tex, v_uv.xy) * v_color; }\n";
        auto compile = [](GLenum type, const char* text) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            return s;
        };
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, vertex.c_str()));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
        glLinkProgram(program);
        // Elements of the uniform array have consecutive locations. The nine-vector upload at c[0]
        // therefore fills c[0] to c[8], matching SetVertexShaderConstant(0, ..., 9).
        c0 = glGetUniformLocation(program, "c[0]");
        c15 = glGetUniformLocation(program, "c[15]");
        c30 = glGetUniformLocation(program, "c[30]");
    }
    // The VAO from RawScene::Init supplies 3, 3 and 2 components. GL fills the missing components
    // of the vec4 inputs with 0, 0, 0, 1. Depth testing and face culling stay enabled from Init.
    glUseProgram(program);
    glBindTexture(GL_TEXTURE_2D, scene.textures[0]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Geometry& g = SharedGeometry();
    std::vector<std::array<float, 36>> objects;
    for (int i = 0; i < kFurObjects; ++i) {
        objects.push_back(FurObjectConstants(g, i));
    }
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kFurObjects; ++i) {
            glUniform4fv(c0, 9, objects[i].data());
            for (int k = 0; k < kShells; ++k) {
                float shell[4];
                float offset[4];
                ShellConstants(k, shell, offset);
                if (k <= 1) {
                    k == 1 ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                    glDepthMask(k == 0 ? GL_TRUE : GL_FALSE);
                }
                glUniform4fv(c15, 1, shell);
                glUniform4fv(c30, 1, offset);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.faceCount * 3),
                               GL_UNSIGNED_SHORT, nullptr);
            }
        }
        glFinish();
    }
    // Puts back the program, blending and depth-mask state that Init left, so a repetition begins
    // the same way.
    glUseProgram(scene.program);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}
BENCHMARK(BM_RawGlFurFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Prints the runs as usual and remembers each one's time per frame.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Times are stored by the run's full name, in the run's time unit, which is milliseconds for
    // all four benchmarks here. Failed or skipped runs are never stored, so main prints no ratio
    // for them.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the medians stand for the runs.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            if (!run.error_occurred && run.iterations > 0) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                if (run.counters.count("programs") != 0) {
                    // Only BM_GlDeviceFrame sets this counter.
                    programs = run.counters.at("programs").value;
                }
            }
        }
    }
    std::map<std::string, double> times;
    double programs = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double device = 0.0;
    double raw = 0.0;
    double deviceFur = 0.0;
    double rawFur = 0.0;
    // rfind(prefix, 0) == 0 is a prefix test, so names with suffixes such as /min_time or
    // /real_time still match. "BM_GlDeviceFrame" does not match "BM_GlDeviceFurFrame", because the
    // two differ right after "BM_GlDeviceF".
    for (const auto& [name, time] : reporter.times) {
        if (name.rfind("BM_GlDeviceFrame", 0) == 0) {
            device = time;
        } else if (name.rfind("BM_RawGlFrame", 0) == 0) {
            raw = time;
        } else if (name.rfind("BM_GlDeviceFurFrame", 0) == 0) {
            deviceFur = time;
        } else if (name.rfind("BM_RawGlFurFrame", 0) == 0) {
            rawFur = time;
        }
    }
    // A ratio is printed only when both of its runs produced a time. For example, 12 ms for the
    // device against 8 ms raw prints 1.500.
    if (device > 0.0 && raw > 0.0) {
        std::printf(
            "GlDevice / raw GL frame time: %.3f (%.2f ms / %.2f ms), programs cached: %.0f\n",
            device / raw, device, raw, reporter.programs);
    }
    if (deviceFur > 0.0 && rawFur > 0.0) {
        std::printf("GlDevice / raw GL fur frame time: %.3f (%.2f ms / %.2f ms)\n",
                    deviceFur / rawFur, deviceFur, rawFur);
    }
    benchmark::Shutdown();
    return 0;
}
