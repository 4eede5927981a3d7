#include "platform-linux/EglSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define GE_KEEP_GL_DRIVER_LOADED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GE_KEEP_GL_DRIVER_LOADED 1
#endif
#endif
#ifdef GE_KEEP_GL_DRIVER_LOADED
#include <dlfcn.h>
#include <link.h>
#endif

#include "core/Log.h"
#include "platform-linux/DepthBufferUse.h"
#include "platform-linux/GLExtensions.h"

namespace ge {

namespace {

std::string g_lastError;
uint64_t g_storageGeneration = 0;
// The surface made current last; its depth buffer is made on first use.
EglSurface* g_lastCurrent = nullptr;

bool g_hasWindowTarget = false;
EglSurface::WindowTarget g_windowTarget;

// One EGL display serves every surface of the process; it is terminated when
// the last surface goes.
struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    int users = 0;
};
SharedDisplay g_display;

bool hasExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    const size_t length = std::strlen(name);
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == extensions || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

#ifdef GE_KEEP_GL_DRIVER_LOADED
// Under AddressSanitizer only: the driver module that eglInitialize loaded
// stays mapped after eglTerminate. Unmapped, it would leave its own
// process-lifetime allocations unreachable and without names, and the leak
// check at exit would report them as ours.
void keepGLDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "/dri/") || std::strstr(name, "libgallium"))) {
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            }
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) {
        if (void* handle = dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
    }
}
#endif

// Guards g_display: a driver loader's thread acquires it too.
std::mutex g_displayMutex;

// Prefers Mesa's surfaceless platform: it needs no X or Wayland server.
EGLDisplay acquireDisplay(std::string& error) {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    if (g_display.users > 0) {
        ++g_display.users;
        return g_display.display;
    }
    EGLDisplay display = EGL_NO_DISPLAY;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
    }
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display is available";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = "EGL cannot be initialised (error " + hex(eglGetError()) + ")";
        return EGL_NO_DISPLAY;
    }
    g_display.display = display;
    g_display.users = 1;
#ifdef GE_KEEP_GL_DRIVER_LOADED
    keepGLDriverLoaded();
#endif
    return display;
}

void releaseDisplay() {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    if (g_display.users <= 0) return;
    if (--g_display.users == 0) {
        eglTerminate(g_display.display);
        g_display.display = EGL_NO_DISPLAY;
    }
}

// What a headless surface needs from EGL before its first GL call: a use of
// the shared display, a context for the configuration's bits and, where a
// context cannot be current without a surface, a 1x1 pbuffer. Made with EGL
// calls only, so any thread may make them; the thread that draws makes the
// context current.
struct ContextParts {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface pbuffer = EGL_NO_SURFACE;
    std::string error;  // why they could not be made; nothing is held then
};

void releaseParts(ContextParts& parts) {
    if (parts.pbuffer != EGL_NO_SURFACE) eglDestroySurface(parts.display, parts.pbuffer);
    if (parts.context != EGL_NO_CONTEXT) eglDestroyContext(parts.display, parts.context);
    if (parts.display != EGL_NO_DISPLAY) releaseDisplay();
    parts = ContextParts();
}

ContextParts makeContextParts(const EglSurface::Config& config) {
    ContextParts parts;
    auto failure = [&parts](std::string reason) {
        releaseParts(parts);
        parts.error = std::move(reason);
        return parts;
    };
    std::string error;
    parts.display = acquireDisplay(error);
    if (parts.display == EGL_NO_DISPLAY) return failure(error);

    if (!eglBindAPI(EGL_OPENGL_ES_API)) return failure("EGL offers no OpenGL ES");
    const EGLint attributes[] = {EGL_RED_SIZE,        config.redBits,   EGL_GREEN_SIZE,      config.greenBits,
                                 EGL_BLUE_SIZE,       config.blueBits,  EGL_ALPHA_SIZE,      config.alphaBits,
                                 EGL_DEPTH_SIZE,      config.depthBits, EGL_STENCIL_SIZE,    config.stencilBits,
                                 EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,  EGL_PBUFFER_BIT,
                                 EGL_NONE};
    EGLConfig eglConfig = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(parts.display, attributes, &eglConfig, 1, &count) || count < 1) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "no EGL configuration offers OpenGL ES 2 with red %d, green %d, blue %d, alpha %d, "
                      "depth %d and stencil %d bits",
                      config.redBits, config.greenBits, config.blueBits, config.alphaBits, config.depthBits,
                      config.stencilBits);
        return failure(text);
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    parts.context = eglCreateContext(parts.display, eglConfig, EGL_NO_CONTEXT, contextAttributes);
    if (parts.context == EGL_NO_CONTEXT) {
        return failure("an OpenGL ES 2 context cannot be created (error " + hex(eglGetError()) + ")");
    }
    // Everything is drawn into our own framebuffer; a pbuffer is only needed
    // where a context cannot be current without a surface.
    if (!hasExtension(eglQueryString(parts.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        parts.pbuffer = eglCreatePbufferSurface(parts.display, eglConfig, pbufferAttributes);
        if (parts.pbuffer == EGL_NO_SURFACE) {
            return failure("a pbuffer surface cannot be created (error " + hex(eglGetError()) + ")");
        }
    }
    return parts;
}

bool sameBits(const EglSurface::Config& a, const EglSurface::Config& b) {
    return a.redBits == b.redBits && a.greenBits == b.greenBits && a.blueBits == b.blueBits &&
           a.alphaBits == b.alphaBits && a.depthBits == b.depthBits && a.stencilBits == b.stencilBits;
}

// The parts a DriverLoader makes on its thread. Its thread writes `parts`
// only; they are read once the thread is joined.
struct LoadingParts {
    bool active = false;  // a DriverLoader lives
    bool taken = false;   // a surface has had its turn at them
    std::thread thread;
    EglSurface::Config config;
    ContextParts parts;
};
LoadingParts g_loading;

// A surface's parts: the loader's when they are for the same bits (waiting
// for its thread; its failure is the surface's), else new ones.
ContextParts takeContextParts(const EglSurface::Config& config) {
    if (g_loading.active && !g_loading.taken) {
        if (g_loading.thread.joinable()) g_loading.thread.join();
        g_loading.taken = true;
        ContextParts parts = std::move(g_loading.parts);
        g_loading.parts = ContextParts();
        if (sameBits(config, g_loading.config)) return parts;
        // Made before the loader's go, so that the display stays initialised.
        ContextParts own = makeContextParts(config);
        releaseParts(parts);
        return own;
    }
    return makeContextParts(config);
}

// Mesa's software rasterisers copy their pipeline state (about 33 KB) into
// the scene being drawn at every texture, program or blend change, and free
// the scene's blocks once it is drawn. With glibc's default trim threshold
// (128 KB) those blocks went back to the system after every scene, so each
// state change faulted in fresh pages: a frame of 200 buttons, sprites and
// labels alternating, took 20 times as long as with the pages kept. A higher
// threshold keeps the freed heap top for the next frame; the peak is the
// same, since the blocks are needed again at once.
constexpr int kSoftwareRasteriserTrimThreshold = 64 * 1024 * 1024;
// Setting the trim threshold also stops glibc from raising its mmap
// threshold as large blocks are freed, so every block over 128 KB (a content
// file read whole, its parse) came from a fresh mapping, faulted in and
// zeroed page by page: reading a UI file of 645 KB took 530 us instead of 42.
// Blocks up to this size come from the heap, as glibc's own adjustment would
// have it; larger ones (decoded images) are still mapped and given back.
constexpr int kSoftwareRasteriserMmapThreshold = 1024 * 1024;

void keepHeapTopForSoftwareRasteriser() {
    static bool checked = false;
    if (checked) return;
    checked = true;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe"))) return;
    mallopt(M_TRIM_THRESHOLD, kSoftwareRasteriserTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kSoftwareRasteriserMmapThreshold);
}

void reportGLError(const char* where, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) log("OpenGL error 0x%04X in %s %d", error, where, line);
}

}  // namespace

void EglSurface::setWindowTarget(const WindowTarget* target) {
    g_hasWindowTarget = target != nullptr;
    g_windowTarget = target ? *target : WindowTarget();
}

EglSurface* EglSurface::create(const Config& config) {
    return createWith<EglSurface>(&EglSurface::init, config);
}

const std::string& EglSurface::getLastError() { return g_lastError; }

uint64_t EglSurface::getStorageGeneration() { return g_storageGeneration; }

bool EglSurface::fail(const std::string& reason) {
    g_lastError = reason;
    log("ge: cannot create the GL surface: %s", reason.c_str());
    return false;
}

bool EglSurface::init(const Config& config) {
    g_lastError.clear();
    if (config.width <= 0 || config.height <= 0) {
        return fail("invalid surface size " + std::to_string(config.width) + "x" + std::to_string(config.height));
    }
    if (config.pixelFormat != kFormatRGBA8 && config.pixelFormat != kFormatRGB565) {
        return fail("unknown pixel format " + hex(config.pixelFormat));
    }
    if (config.depthFormat != 0 && config.depthFormat != kDepth16 && config.depthFormat != kDepth24Stencil8) {
        return fail("unknown depth format " + hex(config.depthFormat));
    }
    _pixelFormat = config.pixelFormat;
    _depthFormat = config.depthFormat;
    if (g_hasWindowTarget ? !adoptWindowContext(g_windowTarget) : !createContext(config)) return false;
    keepHeapTopForSoftwareRasteriser();
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    _discardFramebufferSupported = hasExtension(extensions, "GL_EXT_discard_framebuffer");
    _discardFramebuffer = reinterpret_cast<void*>(glExtensions().discardFramebufferEXT);
    if (!_discardFramebuffer) _discardFramebufferSupported = false;
    if (!createFramebuffer()) return false;
    if (!resize(config.width, config.height)) {
        return fail("the framebuffer of " + std::to_string(config.width) + "x" + std::to_string(config.height) +
                    " is not complete");
    }
    reportGLError("EglSurface::init", __LINE__);
    return true;
}

EglSurface::DriverLoader::DriverLoader(const Config& config) {
    if (g_loading.active) {
        log("ge: the GL driver is loading already; a second loader does nothing");
        return;
    }
    g_loading.config = config;
    g_loading.active = true;
    try {
        g_loading.thread = std::thread([] {
            g_loading.parts = makeContextParts(g_loading.config);
            // EGL's state for this thread goes with it.
            eglReleaseThread();
        });
    } catch (const std::system_error& error) {
        // The first surface loads the driver itself, as without a loader.
        log("ge: the GL driver cannot load ahead (%s)", error.what());
        g_loading.active = false;
        return;
    }
    _owner = true;
}

EglSurface::DriverLoader::~DriverLoader() {
    if (!_owner) return;
    if (g_loading.thread.joinable()) g_loading.thread.join();
    releaseParts(g_loading.parts);
    g_loading.active = false;
    g_loading.taken = false;
}

bool EglSurface::createContext(const Config& config) {
    ContextParts parts = takeContextParts(config);
    if (!parts.error.empty()) return fail(parts.error);
    _display = parts.display;
    _holdsDisplay = true;
    _context = parts.context;
    _surface = parts.pbuffer == EGL_NO_SURFACE ? nullptr : parts.pbuffer;
    // The API bound is the calling thread's, whichever thread made the context.
    eglBindAPI(EGL_OPENGL_ES_API);
    if (!makeCurrent()) return fail("the OpenGL ES 2 context cannot be made current (error " + hex(eglGetError()) + ")");
    loadFenceFunctions();
    return true;
}

bool EglSurface::adoptWindowContext(const WindowTarget& target) {
    if (!target.display || !target.context || !target.surface) return fail("the window has no EGL context");
    _display = target.display;
    _context = target.context;
    _surface = target.surface;
    _windowed = true;
#ifdef GE_KEEP_GL_DRIVER_LOADED
    // The window's display loaded the driver: it stays mapped as ours does.
    keepGLDriverLoaded();
#endif
    if (!makeCurrent()) return fail("the window's context cannot be made current (error " + hex(eglGetError()) + ")");
    loadFenceFunctions();
    return true;
}

void EglSurface::presentOnWindow() {
    using BlitFramebuffer = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
    static auto blit = reinterpret_cast<BlitFramebuffer>(eglGetProcAddress("glBlitFramebuffer"));
    EGLint width = 0, height = 0;
    eglQuerySurface(_display, _surface, EGL_WIDTH, &width);
    eglQuerySurface(_display, _surface, EGL_HEIGHT, &height);
    if (blit && width > 0 && height > 0) {
        constexpr GLenum kReadFramebuffer = 0x8CA8, kDrawFramebuffer = 0x8CA9;
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(kReadFramebuffer, _defaultFramebuffer);
        glBindFramebuffer(kDrawFramebuffer, 0);
        // Whole pixels stay sharp when enlarged; a window smaller than the
        // frame averages them, so thin lines and text do not break up.
        const GLenum filter = width < _backingWidth || height < _backingHeight ? GL_LINEAR : GL_NEAREST;
        blit(0, 0, _backingWidth, _backingHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, filter);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    if (!eglSwapBuffers(_display, _surface)) {
        const EGLint error = eglGetError();
        if (error == EGL_CONTEXT_LOST && !_contextLost) {
            _contextLost = true;
            log("ge: the window's OpenGL ES context was lost");
        }
    }
}

void EglSurface::loadFenceFunctions() {
    if (!hasExtension(eglQueryString(_display, EGL_EXTENSIONS), "EGL_KHR_fence_sync")) return;
    void* create = reinterpret_cast<void*>(eglGetProcAddress("eglCreateSyncKHR"));
    void* wait = reinterpret_cast<void*>(eglGetProcAddress("eglClientWaitSyncKHR"));
    void* destroy = reinterpret_cast<void*>(eglGetProcAddress("eglDestroySyncKHR"));
    if (!create || !wait || !destroy) return;
    _createSync = create;
    _clientWaitSync = wait;
    _destroySync = destroy;
}

void EglSurface::fenceFrame() {
    if (!_createSync) {
        glFlush();
        return;
    }
    auto createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(_createSync);
    auto clientWaitSync = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(_clientWaitSync);
    auto destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(_destroySync);
    // The fence follows the frame's commands and is flushed with them.
    EGLSyncKHR fence = createSync(_display, EGL_SYNC_FENCE_KHR, nullptr);
    glFlush();
    if (fence == EGL_NO_SYNC_KHR) {
        static bool logged = false;
        if (!logged) {
            log("ge: a frame fence cannot be created (error %s); frames in flight are not bounded",
                hex(eglGetError()).c_str());
        }
        logged = true;
        return;
    }
    _fences[_fenceCount++] = fence;
    // The oldest frames are waited for until only the newest is in flight.
    // A wait that times out or fails drops the fence all the same: a stuck
    // driver makes frames slow, never stops them.
    constexpr EGLTimeKHR kTimeout = 10000000000ull;  // 10 s in ns
    while (_fenceCount > kMaxFramesInFlight - 1) {
        EGLSyncKHR oldest = _fences[0];
        const EGLint status = clientWaitSync(_display, oldest, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, kTimeout);
        if (status != EGL_CONDITION_SATISFIED_KHR) {
            log("ge: waiting for a frame fence %s", status == EGL_TIMEOUT_EXPIRED_KHR ? "timed out" : "failed");
        }
        destroySync(_display, oldest);
        for (int i = 1; i < _fenceCount; ++i) _fences[i - 1] = _fences[i];
        _fences[--_fenceCount] = nullptr;
    }
}

void EglSurface::releaseFences() {
    auto destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(_destroySync);
    for (int i = 0; i < _fenceCount; ++i) {
        if (destroySync) destroySync(_display, _fences[i]);
        _fences[i] = nullptr;
    }
    _fenceCount = 0;
}

bool EglSurface::createFramebuffer() {
    glGenFramebuffers(1, &_defaultFramebuffer);
    if (!_defaultFramebuffer) return fail("Can't create default frame buffer");
    glGenRenderbuffers(1, &_colorRenderbuffer);
    if (!_colorRenderbuffer) return fail("Can't create default render buffer");
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorRenderbuffer);
    reportGLError("EglSurface::createFramebuffer", __LINE__);
    return true;
}

bool EglSurface::resize(int width, int height) {
    if (!makeCurrent()) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        log("ge: surface size %dx%d refused (GL allows up to %d)", width, height, maxSize);
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _pixelFormat, width, height);
    ++g_storageGeneration;
    _backingWidth = width;
    _backingHeight = height;
    reportGLError("EglSurface::resize", __LINE__);

    // A depth buffer is made on first use (attachDepthBuffer); one in use
    // takes the new size.
    if (_depthBuffer) {
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
        depthbuffer::noteContentsLost();
    }
    glViewport(0, 0, width, height);
    reportGLError("EglSurface::resize", __LINE__);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool EglSurface::makeCurrent() {
    if (!_context) return false;
    if (isCurrent()) {
        g_lastCurrent = this;
        return true;
    }
    EGLSurface surface = _surface ? static_cast<EGLSurface>(_surface) : EGL_NO_SURFACE;
    if (eglMakeCurrent(_display, surface, surface, _context) != EGL_TRUE) return false;
    g_lastCurrent = this;
    return true;
}

bool EglSurface::attachDepthBuffer() {
    if (_depthBuffer) return true;
    if (_depthFormat == 0 || !_defaultFramebuffer || !isCurrent()) return false;
    glGenRenderbuffers(1, &_depthBuffer);
    if (!_depthBuffer) {
        log("ge: Can't create depth buffer");
        return false;
    }
    GLint framebuffer = 0, renderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
    if (_depthFormat == kDepth24Stencil8) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
    }
    // Nothing could draw into a buffer that did not exist: cleared now, it
    // holds what the frame's clear would have left.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    GLint stencilWrites = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilWrites);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(~0u);
    glClear(GL_DEPTH_BUFFER_BIT | (_depthFormat == kDepth24Stencil8 ? GL_STENCIL_BUFFER_BIT : 0));
    glStencilMask(static_cast<GLuint>(stencilWrites));
    glDepthMask(depthWrites);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    reportGLError("EglSurface::attachDepthBuffer", __LINE__);
    depthbuffer::noteCleared();
    return true;
}

void EglSurface::attachDepthBufferOfCurrent() {
    if (g_lastCurrent && g_lastCurrent->isCurrent()) g_lastCurrent->attachDepthBuffer();
}

bool EglSurface::isCurrent() const { return _context && eglGetCurrentContext() == _context; }

void EglSurface::present() {
    if (!isCurrent()) return;
    // Only a depth buffer that the next frame clears anyway is dropped: one
    // that still holds the cleared value is kept, and the clear skipped.
    if (_discardFramebufferSupported && _depthBuffer && depthbuffer::mayHoldDepth()) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (static_cast<GLuint>(bound) == _defaultFramebuffer) {
            GLenum attachments[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            const GLsizei count = _depthFormat == kDepth24Stencil8 ? 2 : 1;
            reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(_discardFramebuffer)(GL_FRAMEBUFFER, count, attachments);
            depthbuffer::noteContentsLost();
        }
    }
    fenceFrame();
    if (_windowed) presentOnWindow();
}

std::vector<uint8_t> EglSurface::readPixels(int x, int y, int width, int height) const {
    std::vector<uint8_t> pixels;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _backingWidth || y + height > _backingHeight) {
        return pixels;
    }
    if (!isCurrent()) {
        log("ge: readPixels needs the surface's context to be current");
        return pixels;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return pixels;
}

std::vector<uint8_t> EglSurface::readImage() const {
    std::vector<uint8_t> pixels = readPixels(0, 0, _backingWidth, _backingHeight);
    if (pixels.empty()) return pixels;
    const size_t rowBytes = static_cast<size_t>(_backingWidth) * 4;
    std::vector<uint8_t> row(rowBytes);
    for (int top = 0, bottom = _backingHeight - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels.data() + rowBytes * static_cast<size_t>(top);
        uint8_t* b = pixels.data() + rowBytes * static_cast<size_t>(bottom);
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    return pixels;
}

std::string EglSurface::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof text, "<EglSurface = %08zX | size = %ix%i>", reinterpret_cast<size_t>(this),
                  _backingWidth, _backingHeight);
    return text;
}

void EglSurface::destroyFramebuffer() {
    auto deleteRenderbuffer = [](uint32_t& name) {
        if (name) glDeleteRenderbuffers(1, &name);
        name = 0;
    };
    if (_defaultFramebuffer) glDeleteFramebuffers(1, &_defaultFramebuffer);
    _defaultFramebuffer = 0;
    deleteRenderbuffer(_colorRenderbuffer);
    deleteRenderbuffer(_depthBuffer);
}

EglSurface::~EglSurface() {
    // Making this surface current below names it the last current one; the
    // name goes back to the surface before it, which is current again after.
    EglSurface* const lastCurrentBefore = g_lastCurrent == this ? nullptr : g_lastCurrent;
    releaseFences();
    if (_context) {
        // GL names belong to this context: make it current to delete them,
        // then give the thread back the context it had before.
        EGLContext previous = eglGetCurrentContext();
        EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
        EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
        if (makeCurrent()) destroyFramebuffer();
        if (previous != EGL_NO_CONTEXT && previous != _context) {
            eglMakeCurrent(_display, previousDraw, previousRead, previous);
        } else if (!_windowed) {
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        // A window's context and surface are the window's to destroy.
        if (!_windowed) eglDestroyContext(_display, _context);
    }
    if (_surface && !_windowed) eglDestroySurface(_display, _surface);
    if (_holdsDisplay) releaseDisplay();
    g_lastCurrent = lastCurrentBefore;
}

}  // namespace ge
