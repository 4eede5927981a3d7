// Renderer throughput: N quads of one texture per frame, one quad command
// each (as N sprites would queue them).
//
//   BM_RendererCpu      the engine's own work per frame with the driver's
//                       uploads and draws turned into no-ops (CPU time)
//   BM_RendererFrame    whole frames on Mesa, finished with glFinish
//   BM_ReferenceFrame   a hand-written GLES2 loop that uploads the same
//                       vertices and draws them with one call: the ceiling
//
// Frames per second are reported as the "fps" counter.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "GLTestContext.h"
#include "TestShaders.h"
#include "core/Ref.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"

// While set, the GL calls that hand vertex data and draws to the driver do
// nothing, so that only the engine's own CPU work is measured.
static bool g_nullDriver = false;

// Looks the name up with RTLD_NEXT, which searches the libraries loaded after the one holding this
// code. The wrappers below share their names with the GL and EGL functions, so a plain lookup
// could find the wrapper again and recurse without end.
template <typename Fn>
static Fn realGL(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" {

// Defined under the driver's own exported name, so calls from the engine's code bind to this
// definition and pass through the g_nullDriver test on their way to the driver.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    // A function-local static, so dlsym runs on the first call and later calls pay just for the
    // initialisation check, which keeps the wrapper's own cost out of the measured CPU time.
    static auto real = realGL<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    if (!g_nullDriver) real(mode, count, type, indices);
}

void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    static auto real = realGL<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    if (!g_nullDriver) real(target, size, data, usage);
}

void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    static auto real = realGL<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    if (!g_nullDriver) real(target, offset, size, data);
}

// Filled in by eglGetProcAddress below when the engine asks for these extension functions. They
// are reached through pointers rather than linked names, so they are swapped at the lookup instead
// of being redefined like the three functions above.
static PFNGLMAPBUFFEROESPROC s_realMapBuffer = nullptr;
static PFNGLUNMAPBUFFEROESPROC s_realUnmapBuffer = nullptr;
// Stands in for mapped buffer memory while the null driver is on. The engine still writes its
// vertices somewhere real, so the cost of that copy stays in the measurement; one mapping may hold
// up to VBO_SIZE vertices.
alignas(16) static unsigned char s_scratch[ge::Renderer::VBO_SIZE * sizeof(ge::V3F_C4B_T2F)];

static void* GL_APIENTRY nullableMapBuffer(GLenum target, GLenum access) {
    return g_nullDriver ? s_scratch : s_realMapBuffer(target, access);
}

// GL_TRUE tells the caller that the buffer's contents survived the mapping, so the null path looks
// like a normal success.
static GLboolean GL_APIENTRY nullableUnmapBuffer(GLenum target) {
    return g_nullDriver ? GL_TRUE : s_realUnmapBuffer(target);
}

// Swaps in the two wrappers by exact name and hands back other functions untouched. The proc test
// keeps a null result null, so a driver without the extension still looks that way to the engine.
__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* name) {
    static auto real = realGL<__eglMustCastToProperFunctionPointerType (*)(const char*)>("eglGetProcAddress");
    auto proc = real(name);
    if (proc && std::strcmp(name, "glMapBufferOES") == 0) {
        s_realMapBuffer = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(proc);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&nullableMapBuffer);
    }
    if (proc && std::strcmp(name, "glUnmapBufferOES") == 0) {
        s_realUnmapBuffer = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(proc);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&nullableUnmapBuffer);
    }
    return proc;
}

}  // extern "C"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

// The GL context, program and texture shared by every benchmark.
struct Scene {
    // Declared first so that the context exists before the constructor body makes GL calls.
    ge::test::GLTestContext gl{kWidth, kHeight};
    ge::GLProgram* program = nullptr;
    ge::GLProgramState* state = nullptr;
    GLuint texture = 0;
    ge::Mat4 pixelToClip;

    // Built on the first call and shared from then on. A failed setup is kept too: ok() stays
    // false and the benchmarks skip with an error.
    static Scene& get() {
        static Scene scene;
        return scene;
    }

    bool ok() const { return gl.ok() && program && state && texture; }

private:
    // An early return leaves the later members null or zero, which is what ok() tests.
    Scene() {
        if (!gl.ok()) return;
        program = ge::GLProgram::createWithByteArrays(ge::test::kTextureVertexShader, ge::test::kTextureFragmentShader);
        if (!program) return;
        program->retain();
        state = ge::GLProgramState::create(program);
        state->retain();

        const std::vector<unsigned char> pixels(16 * 16 * 4, 255);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The default minifying filter reads mipmaps, and just level 0 is uploaded; without this
        // the texture would be incomplete and not sample its white pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The raw glBindTexture above went past the engine's state cache, which must forget what
        // it believes is bound or it could skip a bind that is needed.
        ge::GL::invalidateStateCache();

        // Column-major scale and offset from pixels to clip space: x = 0 gives -1, x = 480 gives
        // 480 * 2 / 960 - 1 = 0, and x = 960 gives 1.
        pixelToClip.m[0] = 2.0f / kWidth;
        pixelToClip.m[5] = 2.0f / kHeight;
        pixelToClip.m[12] = -1.0f;
        pixelToClip.m[13] = -1.0f;
        glViewport(0, 0, kWidth, kHeight);
    }
};

// Small quads (sprite-sized bullets, particles, glyphs) keep the fill
// rate from hiding the cost of geometry and draw calls.
constexpr float kQuadSize = 8;

// n quads spread over the screen, with their own colours.
std::vector<ge::V3F_C4B_T2F_Quad> makeQuads(int n) {
    std::vector<ge::V3F_C4B_T2F_Quad> quads(n);
    for (int i = 0; i < n; ++i) {
        // The modulus is the window size less one quad, so quads stay wholly inside: for i = 26,
        // 962 % 952 puts x at 10.
        const float x = static_cast<float>((i * 37) % (kWidth - static_cast<int>(kQuadSize)));
        const float y = static_cast<float>((i * 53) % (kHeight - static_cast<int>(kQuadSize)));
        const ge::Color4B color(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 3), 200, 255);
        ge::V3F_C4B_T2F_Quad& q = quads[i];
        q.tl = {ge::Vec3(x, y + kQuadSize, 0), color, ge::Tex2F(0, 0)};
        q.bl = {ge::Vec3(x, y, 0), color, ge::Tex2F(0, 1)};
        q.tr = {ge::Vec3(x + kQuadSize, y + kQuadSize, 0), color, ge::Tex2F(1, 0)};
        q.br = {ge::Vec3(x + kQuadSize, y, 0), color, ge::Tex2F(1, 1)};
    }
    return quads;
}

// kIsRate divides the iteration count by the benchmark's elapsed time, which is CPU time unless
// UseRealTime is set. Items are quads: iterations times N.
void reportFps(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One engine frame: every "sprite" re-initialises its command and queues it.
void engineFrame(ge::Renderer& renderer, std::vector<ge::QuadCommand>& commands,
                 std::vector<ge::V3F_C4B_T2F_Quad>& quads) {
    Scene& scene = Scene::get();
    for (size_t i = 0; i < commands.size(); ++i) {
        // The command and the renderer are given addresses into the two vectors, so neither vector
        // may be resized before render() returns.
        commands[i].init(0.f, scene.texture, scene.state, ge::BlendFunc::ALPHA_PREMULTIPLIED,
                         &quads[i], 1, scene.pixelToClip);
        renderer.addCommand(&commands[i], nullptr);
    }
    renderer.render();
}

void BM_RendererCpu(benchmark::State& state) {
    Scene& scene = Scene::get();
    if (!scene.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    auto quads = makeQuads(n);
    std::vector<ge::QuadCommand> commands(n);
    ge::Renderer renderer;
    renderer.initGLView();
    // Set after initGLView so that the renderer's own buffer setup still reaches the driver.
    g_nullDriver = true;
    for (auto _ : state) {
        renderer.clearDrawStats();
        engineFrame(renderer, commands, quads);
    }
    // The flag is global to the process; left on, the benchmarks that run next would draw nothing.
    g_nullDriver = false;
    state.counters["draws"] = static_cast<double>(renderer.getDrawnBatches());
    reportFps(state);
}

void BM_RendererFrame(benchmark::State& state) {
    Scene& scene = Scene::get();
    if (!scene.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    auto quads = makeQuads(n);
    std::vector<ge::QuadCommand> commands(n);
    ge::Renderer renderer;
    renderer.initGLView();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Reset per frame so that "draws" reports the last frame's batches rather than a running
        // total.
        renderer.clearDrawStats();
        engineFrame(renderer, commands, quads);
        glFinish();
    }
    state.counters["draws"] = static_cast<double>(renderer.getDrawnBatches());
    reportFps(state);
}

void BM_ReferenceFrame(benchmark::State& state) {
    Scene& scene = Scene::get();
    if (!scene.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // The same quads, already in clip space, with 32-bit indices so that one
    // call draws them all.
    auto quads = makeQuads(n);
    // Done once before timing, so the loop doesn't pay for the transform.
    for (auto& q : quads) {
        for (ge::V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            v->vertices.x = v->vertices.x * scene.pixelToClip.m[0] + scene.pixelToClip.m[12];
            v->vertices.y = v->vertices.y * scene.pixelToClip.m[5] + scene.pixelToClip.m[13];
        }
    }
    // At 50000 quads there are 200000 vertices, beyond the 65535 a 16-bit index can reach. GLES2
    // accepts GL_UNSIGNED_INT indices through the OES_element_index_uint extension.
    std::vector<GLuint> indices(static_cast<size_t>(n) * 6);
    for (int i = 0; i < n; ++i) {
        const GLuint base = static_cast<GLuint>(i) * 4;
        // Vertices lie as tl, bl, tr, br. Quad 2 has base 8 and gives 8, 9, 10 and 11, 10, 9: two
        // triangles sharing the bl-tr edge, both counter-clockwise.
        const GLuint pattern[6] = {base, base + 1, base + 2, base + 3, base + 2, base + 1};
        std::memcpy(&indices[static_cast<size_t>(i) * 6], pattern, sizeof(pattern));
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);

    glUseProgram(scene.program->getProgram());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const GLsizei stride = sizeof(ge::V3F_C4B_T2F);
    // Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so the bind
    // must come first. Offsets follow the vertex layout: three floats take 12 bytes, then four
    // colour bytes bring the texture coordinates to 16.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(quads.size() * sizeof(ge::V3F_C4B_T2F_Quad));

    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Replaces the storage of the same buffer object, so the attribute pointers set above stay
        // valid.
        glBufferData(GL_ARRAY_BUFFER, bytes, quads.data(), GL_DYNAMIC_DRAW);
        glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_INT, nullptr);
        glFinish();
    }

    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    // This function changed program, texture, blend and attribute state with raw GL calls, so the
    // cache must be dropped before an engine benchmark relies on it again.
    ge::GL::invalidateStateCache();
    reportFps(state);
}

}  // namespace

BENCHMARK(BM_RendererCpu)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
// Wall time, because glFinish may wait on work done outside this thread, which its CPU time would
// miss. BM_RendererCpu above keeps the default CPU time.
BENCHMARK(BM_RendererFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
