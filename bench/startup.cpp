// Start-up of a game whose entry script is empty, phase by phase. Each
// iteration launches in a fresh child process, so the GL driver is loaded and
// every engine singleton made as at a real launch:
//   egl_ms       EGL display, context and the 640 x 1136 view surface with
//                depth and stencil (EglView::create)
//   director_ms  the Director taking the view: renderer buffers, GL state (the
//                statistics labels wait until statistics are first shown)
//   lua_ms       the Lua engine: the stack, every module of the launch, the
//                empty entry script
//   frames_ms    the first two frames, drawn and finished (glFinish)
// Beside it, in another fresh child in the same iteration, the baseline: the
// least a GLES2 program does to show its first textured frame on the same
// display (EGL display and context, a 640 x 1136 colour and depth-stencil
// framebuffer, one textured program compiled and linked, a 1 x 1 texture,
// one quad drawn, glFinish). ratio = our total / the baseline's.
//
// BM_ClientProcess runs the client itself (`ge-client --frames 2` on an empty
// game) from fork to exit: beyond the phases above it holds the dynamic
// linking of the client's libraries, the settings and the SDK glue, and the
// teardown. Its baseline is the plain child above, forked (the few libraries
// it needs are already mapped): the difference is the client's own cost.
//   build/bench/bench_startup
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "platform-linux/EglView.h"
#include "platform-linux/FileUtilsLinux.h"
#include "platform-linux/GEDirectorCaller.h"
#include "platform-linux/GLView.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 640;
constexpr int kHeight = 1136;

double msSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Phases {
    double egl = 0, director = 0, lua = 0, frames = 0;
    double total() const { return egl + director + lua + frames; }
};

// Runs `work` in a child process that writes its Phases to a pipe; false when
// the child failed.
template <typename Work>
bool inChild(Work work, Phases* phases) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(fds[0]);
        Phases measured;
        const bool ok = work(&measured);
        if (ok && write(fds[1], &measured, sizeof measured) != static_cast<ssize_t>(sizeof measured)) _exit(1);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    const bool read_ok = read(fds[0], phases, sizeof *phases) == static_cast<ssize_t>(sizeof *phases);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Our launch, as the client makes it, on a game folder holding an empty
// src/main.lua.
bool launchEngine(const std::string& game, Phases* phases) {
    ge::setLogToStdout(false);
    ge::FileUtilsLinux::setDefaultResourceRoot(game);
    ge::FileUtilsLinux::setDefaultWritablePath(game + "/writable/");
    if (!ge::FileUtils::getInstance()) return false;
    if (!ge::Screen::setMainScreen(ge::Size(kWidth, kHeight), 1.0f)) return false;
    ge::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    ge::GLView::setGLContextAttrs(attrs);
    ge::GLViewImpl::convertAttrs();

    Clock::time_point start = Clock::now();
    ge::EglView* view = ge::EglView::create(ge::Rect(0, 0, kWidth, kHeight), ge::GLViewImpl::getPixelFormat(),
                                            ge::GLViewImpl::getDepthFormat());
    if (!view) return false;
    phases->egl = msSince(start);

    start = Clock::now();
    ge::Director::getInstance()->setOpenGLView(ge::GLViewImpl::createWithEAGLView(view));
    phases->director = msSince(start);

    start = Clock::now();
    std::string error;
    if (!ge::lua::launchLuaEngine("src/main.lua", {}, &error)) return false;
    phases->lua = msSince(start);

    start = Clock::now();
    ge::GEDirectorCaller::sharedDirectorCaller()->startMainLoop();
    if (ge::GEDirectorCaller::runStepped(2, 0) != 2) return false;
    glFinish();
    phases->frames = msSince(start);
    return true;
}

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The baseline: the first textured frame of a plain GLES2 program, on the
// display the engine prefers (Mesa's surfaceless platform).
bool plainFirstFrame(Phases* phases) {
    Clock::time_point start = Clock::now();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getPlatformDisplay
                             ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return false;
    GLuint framebuffer = 0, renderbuffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* GL_RGBA8_OES */, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, 0x88F0 /* GL_DEPTH24_STENCIL8_OES */, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    glViewport(0, 0, kWidth, kHeight);
    phases->egl = msSince(start);

    start = Clock::now();
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER,
                                    "attribute vec4 a_position; attribute vec2 a_texCoord; varying vec2 v_texCoord;"
                                    "void main() { gl_Position = a_position; v_texCoord = a_texCoord; }"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                    "precision mediump float; uniform sampler2D u_texture; varying vec2 v_texCoord;"
                                    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }"));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    GLuint texture = 0;
    const unsigned char texel[4] = {255, 255, 255, 255};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    phases->director = msSince(start);

    start = Clock::now();
    const GLfloat positions[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (int frame = 0; frame < 2; ++frame) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    }
    phases->frames = msSince(start);
    return glGetError() == GL_NO_ERROR;
}

// A game folder with an empty entry script, removed at the end.
struct EmptyGame {
    ge::test::TempDir dir;
    EmptyGame() {
        std::filesystem::create_directories(dir.path() / "src");
        std::filesystem::create_directories(dir.path() / "writable");
        std::ofstream(dir.path() / "src" / "main.lua") << "\n";
    }
    std::string path() const { return dir.path().string(); }
};

void BM_StartupToFirstFrame(benchmark::State& state) {
    EmptyGame game;
    Phases sum, plainSum;
    for (auto _ : state) {
        Phases ours, plain;
        if (!inChild([&](Phases* p) { return launchEngine(game.path(), p); }, &ours) ||
            !inChild(plainFirstFrame, &plain)) {
            state.SkipWithError("a launch failed");
            return;
        }
        sum.egl += ours.egl, sum.director += ours.director, sum.lua += ours.lua, sum.frames += ours.frames;
        plainSum.egl += plain.egl, plainSum.director += plain.director, plainSum.frames += plain.frames;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["egl_ms"] = sum.egl / n;
    state.counters["director_ms"] = sum.director / n;
    state.counters["lua_ms"] = sum.lua / n;
    state.counters["frames_ms"] = sum.frames / n;
    state.counters["total_ms"] = sum.total() / n;
    state.counters["plain_egl_ms"] = plainSum.egl / n;
    state.counters["plain_total_ms"] = plainSum.total() / n;
    state.counters["ratio"] = sum.total() / plainSum.total();
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Runs the client on the game; its wall time from fork to exit, or -1.
double clientProcessMs(const std::string& game) {
    const Clock::time_point start = Clock::now();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const std::string writable = game + "/writable";
        execl(GE_CLIENT_PATH, GE_CLIENT_PATH, "--resources", game.c_str(), "--writable", writable.c_str(), "--frames",
              "2", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return msSince(start);
}

void BM_ClientProcess(benchmark::State& state) {
    EmptyGame game;
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const double client = clientProcessMs(game.path());
        const Clock::time_point start = Clock::now();
        Phases unused;
        if (client < 0 || !inChild(plainFirstFrame, &unused)) {
            state.SkipWithError("a launch failed");
            return;
        }
        plain += msSince(start);
        ours += client;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["client_ms"] = ours / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_ClientProcess)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
