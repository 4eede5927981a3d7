#pragma once
// The GL surface of the Linux platform: an OpenGL ES 2 context on EGL (Mesa)
// with no display. The engine draws into an offscreen framebuffer that stands
// in for the screen: a colour renderbuffer and an optional depth (or
// depth-stencil) renderbuffer of the surface size, made when the depth or
// stencil test is first switched on (depthbuffer::ensureStorage): a 2D game
// never pays for it (llvmpipe fills a new buffer at once, 2.8 MB at
// 1136 x 640). Presenting a frame flushes
// GL; the frame stays readable with readPixels until the next one is drawn.
//
// Nothing else makes the client wait for the GPU here, so presenting bounds
// the frames in flight as a swap chain does: each presented frame gets an EGL
// fence, and presenting waits for the fence of the frame before it, so the
// driver holds at most kMaxFramesInFlight frames (the one being drawn and the
// one the GPU still renders) and a frame's time includes its rendering.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Ref.h"

namespace ge {

class EglSurface : public Ref {
public:
    // GL internal formats of the framebuffer's buffers.
    static constexpr uint32_t kFormatRGB565 = 0x8D62;
    static constexpr uint32_t kFormatRGBA8 = 0x8058;
    static constexpr uint32_t kDepth16 = 0x81A5;
    static constexpr uint32_t kDepth24Stencil8 = 0x88F0;

    struct Config {
        int width = 0;
        int height = 0;
        // Bits asked of the EGL configuration (the GL context attributes).
        int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
        int depthBits = 24, stencilBits = 8;
        // Formats of the offscreen framebuffer; depthFormat 0 = no depth buffer.
        uint32_t pixelFormat = kFormatRGBA8;
        uint32_t depthFormat = kDepth24Stencil8;
    };

    // A window's EGL display, context and window surface, made and owned by
    // a window back end (DesktopWindow). While one is set, a new surface
    // uses that context instead of making its own, and presenting also
    // copies the frame onto the window (scaled to its size) and swaps.
    struct WindowTarget {
        void* display = nullptr;  // EGLDisplay
        void* context = nullptr;  // EGLContext
        void* surface = nullptr;  // EGLSurface of the window
    };
    // Null goes back to headless surfaces.
    static void setWindowTarget(const WindowTarget* target);

    // Loading the GL driver (EGL's display) and making a context take most
    // of a launch. A DriverLoader does both on a thread of its own from its
    // construction, with no GL call, so that the launch goes on meanwhile;
    // the next headless surface waits for it and takes its context when the
    // configuration's bits are the same (else makes its own, on the same
    // display), and a failure is reported by that surface as it would have
    // been. Destroying the loader waits for the thread and releases what no
    // surface took. One at a time: a second is ignored while one lives.
    class DriverLoader {
    public:
        explicit DriverLoader(const Config& config);
        ~DriverLoader();
        DriverLoader(const DriverLoader&) = delete;
        DriverLoader& operator=(const DriverLoader&) = delete;

    private:
        bool _owner = false;
    };

    // Creates the context, makes it current and builds the framebuffer.
    // Null on failure; the reason is logged and kept in getLastError().
    static EglSurface* create(const Config& config);
    static const std::string& getLastError();

    bool makeCurrent();
    bool isCurrent() const;
    // Reallocates the buffers for a new size; false when the framebuffer is
    // not complete afterwards.
    bool resize(int width, int height);
    // Ends the frame: drops the depth contents when GL allows it and they
    // may hold anything but the cleared value (DepthBufferUse.h), flushes and
    // waits until no more than kMaxFramesInFlight frames are unfinished.
    void present();

    // Makes and attaches the depth (or depth-stencil) buffer, cleared, if the
    // configuration has one and it is not made yet; the bindings are kept.
    // False when there is none or it cannot be made. Only while current.
    bool attachDepthBuffer();
    // The same for the surface made current last, if it still is.
    static void attachDepthBufferOfCurrent();

    // Counts new storage of any surface's buffers (creation, resizing): a
    // picture kept from before is gone.
    static uint64_t getStorageGeneration();

    static constexpr int kMaxFramesInFlight = 2;
    // Presented frames whose fence has not been waited for yet (at most
    // kMaxFramesInFlight - 1 after present; 0 without fences).
    int getFramesInFlight() const { return _fenceCount; }
    // Whether this surface presents onto a window, and whether the window's
    // context was lost while presenting (logged; nothing shows any more).
    bool isWindowed() const { return _windowed; }
    bool isContextLost() const { return _contextLost; }

    // Whether frames are fenced (EGL_KHR_fence_sync is offered).
    bool hasFrameFences() const { return _createSync != nullptr; }

    // RGBA bytes of a rectangle of the presented frame, rows bottom-up as GL
    // reads them. Empty when the rectangle leaves the surface.
    std::vector<uint8_t> readPixels(int x, int y, int width, int height) const;
    // The whole frame as RGBA, rows top-down (the order of image files).
    std::vector<uint8_t> readImage() const;

    int getWidth() const { return _backingWidth; }
    int getHeight() const { return _backingHeight; }
    uint32_t getPixelFormat() const { return _pixelFormat; }
    uint32_t getDepthFormat() const { return _depthFormat; }
    uint32_t getDefaultFramebuffer() const { return _defaultFramebuffer; }
    uint32_t getColorRenderbuffer() const { return _colorRenderbuffer; }
    uint32_t getDepthBuffer() const { return _depthBuffer; }  // 0 until first used
    bool isDiscardFramebufferSupported() const { return _discardFramebufferSupported; }
    std::string getDescription() const;

    ~EglSurface() override;

private:
    friend struct CreateAccess;
    EglSurface() = default;
    bool init(const Config& config);
    bool fail(const std::string& reason);
    bool createContext(const Config& config);
    bool adoptWindowContext(const WindowTarget& target);
    void presentOnWindow();
    bool createFramebuffer();
    void destroyFramebuffer();
    void loadFenceFunctions();
    void fenceFrame();
    void releaseFences();

    void* _display = nullptr;  // EGLDisplay
    void* _context = nullptr;  // EGLContext
    void* _surface = nullptr;  // EGLSurface: a 1x1 pbuffer when surfaceless is not offered
    bool _holdsDisplay = false;
    bool _windowed = false;  // context and surface belong to the window
    bool _contextLost = false;
    int _backingWidth = 0;
    int _backingHeight = 0;
    uint32_t _pixelFormat = kFormatRGBA8;
    uint32_t _depthFormat = 0;
    uint32_t _defaultFramebuffer = 0;
    uint32_t _colorRenderbuffer = 0;
    uint32_t _depthBuffer = 0;
    bool _discardFramebufferSupported = false;
    void* _discardFramebuffer = nullptr;  // glDiscardFramebufferEXT
    // EGL_KHR_fence_sync, and the fences of the frames in flight, oldest first.
    void* _createSync = nullptr;
    void* _clientWaitSync = nullptr;
    void* _destroySync = nullptr;
    void* _fences[kMaxFramesInFlight] = {};
    int _fenceCount = 0;
};

}  // namespace ge
