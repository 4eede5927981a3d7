#include "platform-linux/DesktopWindow.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_EGL
#include <GLFW/glfw3native.h>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/KeyboardInput.h"

namespace ge {

namespace {

// GLFW is loaded when a window is asked for, not linked: a headless run
// loads nothing of the window system.
struct Glfw {
    decltype(&::glfwCreateWindow) CreateWindow = nullptr;
    decltype(&::glfwDefaultWindowHints) DefaultWindowHints = nullptr;
    decltype(&::glfwDestroyWindow) DestroyWindow = nullptr;
    decltype(&::glfwGetEGLContext) GetEGLContext = nullptr;
    decltype(&::glfwGetEGLDisplay) GetEGLDisplay = nullptr;
    decltype(&::glfwGetEGLSurface) GetEGLSurface = nullptr;
    decltype(&::glfwGetError) GetError = nullptr;
    decltype(&::glfwGetWindowUserPointer) GetWindowUserPointer = nullptr;
    decltype(&::glfwInit) Init = nullptr;
    decltype(&::glfwMakeContextCurrent) MakeContextCurrent = nullptr;
    decltype(&::glfwPollEvents) PollEvents = nullptr;
    decltype(&::glfwSetCharCallback) SetCharCallback = nullptr;
    decltype(&::glfwSetCursorPosCallback) SetCursorPosCallback = nullptr;
    decltype(&::glfwSetFramebufferSizeCallback) SetFramebufferSizeCallback = nullptr;
    decltype(&::glfwSetKeyCallback) SetKeyCallback = nullptr;
    decltype(&::glfwSetMouseButtonCallback) SetMouseButtonCallback = nullptr;
    decltype(&::glfwSetWindowIconifyCallback) SetWindowIconifyCallback = nullptr;
    decltype(&::glfwSetWindowUserPointer) SetWindowUserPointer = nullptr;
    decltype(&::glfwSwapInterval) SwapInterval = nullptr;
    decltype(&::glfwTerminate) Terminate = nullptr;
    decltype(&::glfwWindowHint) WindowHint = nullptr;
    decltype(&::glfwWindowShouldClose) WindowShouldClose = nullptr;
};

Glfw g_glfw;

// Whether the window system's connection broke (the display went away):
// GLFW and EGL carry on without telling, and the driver's present on a
// broken connection never returns, so the connection's error state is asked
// and a thread watches its socket for the display hanging up. The X
// libraries are already loaded by GLFW; without them nothing is watched.
struct XConnection {
    void* (*GetX11Display)() = nullptr;          // glfwGetX11Display
    void* (*GetXCBConnection)(void*) = nullptr;  // XGetXCBConnection
    int (*ConnectionHasError)(void*) = nullptr;  // xcb_connection_has_error
    int (*GetFileDescriptor)(void*) = nullptr;   // xcb_get_file_descriptor
    // XSetIOErrorHandler: the X library ends the process itself when it
    // meets the broken connection first, unless a handler of ours does.
    void* (*SetIOErrorHandler)(int (*)(void*)) = nullptr;
};

XConnection g_connection;

void loadConnectionCheck(void* glfw) {
    XConnection loaded;
    loaded.GetX11Display = reinterpret_cast<void* (*)()>(dlsym(glfw, "glfwGetX11Display"));
    void* x11xcb = dlopen("libX11-xcb.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
        loaded.SetIOErrorHandler = reinterpret_cast<void* (*)(int (*)(void*))>(dlsym(x11, "XSetIOErrorHandler"));
    }
    if (x11xcb) loaded.GetXCBConnection = reinterpret_cast<void* (*)(void*)>(dlsym(x11xcb, "XGetXCBConnection"));
    if (xcb) {
        loaded.ConnectionHasError = reinterpret_cast<int (*)(void*)>(dlsym(xcb, "xcb_connection_has_error"));
        loaded.GetFileDescriptor = reinterpret_cast<int (*)(void*)>(dlsym(xcb, "xcb_get_file_descriptor"));
    }
    if (loaded.GetX11Display && loaded.GetXCBConnection && loaded.ConnectionHasError && loaded.GetFileDescriptor) {
        g_connection = loaded;
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define GE_KEEP_WINDOW_LIBRARIES_LOADED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GE_KEEP_WINDOW_LIBRARIES_LOADED 1
#endif
#endif

bool loadGlfw(std::string* error) {
    if (g_glfw.Init) return true;
#ifdef GE_KEEP_WINDOW_LIBRARIES_LOADED
    // Under AddressSanitizer only: the X libraries GLFW opens stay mapped
    // after it closes them, so that the leak check at exit can name their
    // process-lifetime blocks instead of reporting nameless ones.
    for (const char* name : {"libX11.so.6", "libX11-xcb.so.1", "libxcb.so.1", "libXrandr.so.2", "libXinerama.so.1",
                             "libXcursor.so.1", "libXi.so.6", "libXext.so.6", "libXrender.so.1", "libXxf86vm.so.1"}) {
        dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
#endif
    void* library = dlopen("libglfw.so.3", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        *error = "the GLFW library (libglfw.so.3, Debian package libglfw3) cannot be loaded";
        return false;
    }
    Glfw loaded;
    loaded.CreateWindow = reinterpret_cast<decltype(loaded.CreateWindow)>(dlsym(library, "glfwCreateWindow"));
    loaded.DefaultWindowHints = reinterpret_cast<decltype(loaded.DefaultWindowHints)>(dlsym(library, "glfwDefaultWindowHints"));
    loaded.DestroyWindow = reinterpret_cast<decltype(loaded.DestroyWindow)>(dlsym(library, "glfwDestroyWindow"));
    loaded.GetEGLContext = reinterpret_cast<decltype(loaded.GetEGLContext)>(dlsym(library, "glfwGetEGLContext"));
    loaded.GetEGLDisplay = reinterpret_cast<decltype(loaded.GetEGLDisplay)>(dlsym(library, "glfwGetEGLDisplay"));
    loaded.GetEGLSurface = reinterpret_cast<decltype(loaded.GetEGLSurface)>(dlsym(library, "glfwGetEGLSurface"));
    loaded.GetError = reinterpret_cast<decltype(loaded.GetError)>(dlsym(library, "glfwGetError"));
    loaded.GetWindowUserPointer = reinterpret_cast<decltype(loaded.GetWindowUserPointer)>(dlsym(library, "glfwGetWindowUserPointer"));
    loaded.Init = reinterpret_cast<decltype(loaded.Init)>(dlsym(library, "glfwInit"));
    loaded.MakeContextCurrent = reinterpret_cast<decltype(loaded.MakeContextCurrent)>(dlsym(library, "glfwMakeContextCurrent"));
    loaded.PollEvents = reinterpret_cast<decltype(loaded.PollEvents)>(dlsym(library, "glfwPollEvents"));
    loaded.SetCharCallback = reinterpret_cast<decltype(loaded.SetCharCallback)>(dlsym(library, "glfwSetCharCallback"));
    loaded.SetCursorPosCallback = reinterpret_cast<decltype(loaded.SetCursorPosCallback)>(dlsym(library, "glfwSetCursorPosCallback"));
    loaded.SetFramebufferSizeCallback = reinterpret_cast<decltype(loaded.SetFramebufferSizeCallback)>(dlsym(library, "glfwSetFramebufferSizeCallback"));
    loaded.SetKeyCallback = reinterpret_cast<decltype(loaded.SetKeyCallback)>(dlsym(library, "glfwSetKeyCallback"));
    loaded.SetMouseButtonCallback = reinterpret_cast<decltype(loaded.SetMouseButtonCallback)>(dlsym(library, "glfwSetMouseButtonCallback"));
    loaded.SetWindowIconifyCallback = reinterpret_cast<decltype(loaded.SetWindowIconifyCallback)>(dlsym(library, "glfwSetWindowIconifyCallback"));
    loaded.SetWindowUserPointer = reinterpret_cast<decltype(loaded.SetWindowUserPointer)>(dlsym(library, "glfwSetWindowUserPointer"));
    loaded.SwapInterval = reinterpret_cast<decltype(loaded.SwapInterval)>(dlsym(library, "glfwSwapInterval"));
    loaded.Terminate = reinterpret_cast<decltype(loaded.Terminate)>(dlsym(library, "glfwTerminate"));
    loaded.WindowHint = reinterpret_cast<decltype(loaded.WindowHint)>(dlsym(library, "glfwWindowHint"));
    loaded.WindowShouldClose = reinterpret_cast<decltype(loaded.WindowShouldClose)>(dlsym(library, "glfwWindowShouldClose"));
    const void* all[] = {reinterpret_cast<const void*>(loaded.CreateWindow), reinterpret_cast<const void*>(loaded.DefaultWindowHints), reinterpret_cast<const void*>(loaded.DestroyWindow), reinterpret_cast<const void*>(loaded.GetEGLContext), reinterpret_cast<const void*>(loaded.GetEGLDisplay), reinterpret_cast<const void*>(loaded.GetEGLSurface), reinterpret_cast<const void*>(loaded.GetError), reinterpret_cast<const void*>(loaded.GetWindowUserPointer), reinterpret_cast<const void*>(loaded.Init), reinterpret_cast<const void*>(loaded.MakeContextCurrent), reinterpret_cast<const void*>(loaded.PollEvents), reinterpret_cast<const void*>(loaded.SetCharCallback), reinterpret_cast<const void*>(loaded.SetCursorPosCallback), reinterpret_cast<const void*>(loaded.SetFramebufferSizeCallback), reinterpret_cast<const void*>(loaded.SetKeyCallback), reinterpret_cast<const void*>(loaded.SetMouseButtonCallback), reinterpret_cast<const void*>(loaded.SetWindowIconifyCallback), reinterpret_cast<const void*>(loaded.SetWindowUserPointer), reinterpret_cast<const void*>(loaded.SwapInterval), reinterpret_cast<const void*>(loaded.Terminate), reinterpret_cast<const void*>(loaded.WindowHint), reinterpret_cast<const void*>(loaded.WindowShouldClose)};
    for (const void* function : all) {
        if (!function) {
            *error = "the GLFW library lacks functions of version 3.3";
            dlclose(library);
            return false;
        }
    }
    g_glfw = loaded;
    loadConnectionCheck(library);
    return true;
}

std::string glfwError(const char* fallback) {
    const char* description = nullptr;
    g_glfw.GetError(&description);
    return description ? description : fallback;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(int width, int height, const std::string& title,
                                                   const EglSurface::Config& bits, std::string* error) {
    if (!loadGlfw(error)) return nullptr;
    if (!g_glfw.Init()) {
        *error = "no display can be opened (" + glfwError("the window system cannot be reached") + ")";
        return nullptr;
    }
    g_glfw.DefaultWindowHints();
    g_glfw.WindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    g_glfw.WindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    g_glfw.WindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    g_glfw.WindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    g_glfw.WindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    g_glfw.WindowHint(GLFW_RED_BITS, bits.redBits);
    g_glfw.WindowHint(GLFW_GREEN_BITS, bits.greenBits);
    g_glfw.WindowHint(GLFW_BLUE_BITS, bits.blueBits);
    g_glfw.WindowHint(GLFW_ALPHA_BITS, bits.alphaBits);
    g_glfw.WindowHint(GLFW_DEPTH_BITS, bits.depthBits);
    g_glfw.WindowHint(GLFW_STENCIL_BITS, bits.stencilBits);
    GLFWwindow* window = g_glfw.CreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window) {
        *error = "the display offers no OpenGL ES 2 window on EGL (" + glfwError("no reason given") + ")";
        g_glfw.Terminate();
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> desktop(new DesktopWindow());
    desktop->_window = window;
    g_glfw.SetWindowUserPointer(window, desktop.get());
    g_glfw.MakeContextCurrent(window);
    g_glfw.SwapInterval(1);
    g_glfw.SetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        if (DesktopWindow* self = from(w)) self->mouseButton(button, action);
    });
    g_glfw.SetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        if (DesktopWindow* self = from(w)) self->cursorMoved(x, y);
    });
    g_glfw.SetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
        if (DesktopWindow* self = from(w)) self->keyChanged(key, action);
    });
    g_glfw.SetCharCallback(window, [](GLFWwindow* w, unsigned int codepoint) {
        if (DesktopWindow* self = from(w)) self->characterTyped(codepoint);
    });
    g_glfw.SetFramebufferSizeCallback(window, [](GLFWwindow* w, int width, int height) {
        if (DesktopWindow* self = from(w)) self->resized(width, height);
    });
    g_glfw.SetWindowIconifyCallback(window, [](GLFWwindow* w, int iconified) {
        DesktopWindow* self = from(w);
        if (self && self->_onIconify) self->_onIconify(iconified == GLFW_TRUE);
    });
    return desktop;
}

DesktopWindow::~DesktopWindow() {
    stopWatching();
    if (_window) g_glfw.DestroyWindow(_window);
    g_glfw.Terminate();
}

DesktopWindow* DesktopWindow::from(GLFWwindow* window) {
    return static_cast<DesktopWindow*>(g_glfw.GetWindowUserPointer(window));
}

EglSurface::WindowTarget DesktopWindow::getTarget() const {
    EglSurface::WindowTarget target;
    target.display = g_glfw.GetEGLDisplay();
    target.context = g_glfw.GetEGLContext(_window);
    target.surface = g_glfw.GetEGLSurface(_window);
    return target;
}

void DesktopWindow::attach(EglView* view, float scale) {
    _view = view;
    _scale = scale > 0.0f ? scale : 1.0f;
}

void DesktopWindow::pollEvents() { g_glfw.PollEvents(); }

bool DesktopWindow::shouldClose() const { return g_glfw.WindowShouldClose(_window) == GLFW_TRUE; }

namespace {
int connectionSocket() {
    if (!g_connection.ConnectionHasError) return -1;
    void* display = g_connection.GetX11Display();
    void* connection = display ? g_connection.GetXCBConnection(display) : nullptr;
    return connection ? g_connection.GetFileDescriptor(connection) : -1;
}
}  // namespace

bool DesktopWindow::isDisplayLost() const {
    if (_displayLost) return true;
    if (!g_connection.ConnectionHasError) return false;
    void* display = g_connection.GetX11Display();
    void* connection = display ? g_connection.GetXCBConnection(display) : nullptr;
    return connection && g_connection.ConnectionHasError(connection) != 0;
}

namespace {
// What ends the process when the X library finds the connection broken.
std::function<void()> g_onConnectionBroken;

int connectionBroken(void*) {
    if (g_onConnectionBroken) g_onConnectionBroken();
    std::_Exit(1);
}
}  // namespace

void DesktopWindow::watchDisplay(std::function<void()> stuck, std::chrono::milliseconds grace) {
    const int socket = connectionSocket();
    if (socket < 0 || _watch.joinable()) return;
    if (g_connection.SetIOErrorHandler) {
        g_onConnectionBroken = stuck;
        g_connection.SetIOErrorHandler(connectionBroken);
    }
    _watchStop = eventfd(0, EFD_CLOEXEC);
    if (_watchStop < 0) return;
    _watch = std::thread([this, socket, stuck = std::move(stuck), grace] {
        // Only a hang-up wakes this thread: the window's events are read by
        // the main thread.
        pollfd watched[2] = {{socket, POLLRDHUP, 0}, {_watchStop, POLLIN, 0}};
        for (;;) {
            if (poll(watched, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (watched[1].revents != 0) return;
            if (watched[0].revents != 0) break;
        }
        _displayLost = true;
        pollfd stop{_watchStop, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&stop, 1, static_cast<int>(grace.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0 && stuck) stuck();
    });
}

void DesktopWindow::stopWatching() {
    if (!_watch.joinable()) return;
    const uint64_t one = 1;
    if (write(_watchStop, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) log("ge: the display watch cannot be stopped");
    _watch.join();
    close(_watchStop);
    _watchStop = -1;
}

void DesktopWindow::mouseButton(int button, int action) {
    if (button != GLFW_MOUSE_BUTTON_LEFT || !_view) return;
    const std::vector<EglView::TouchPoint> touch{
        {kMouseTouchId, static_cast<float>(_cursorX) / _scale, static_cast<float>(_cursorY) / _scale}};
    if (action == GLFW_PRESS && !_pressed) {
        _pressed = true;
        _view->touchesBegan(touch);
    } else if (action == GLFW_RELEASE && _pressed) {
        _pressed = false;
        _view->touchesEnded(touch);
    }
}

void DesktopWindow::cursorMoved(double x, double y) {
    _cursorX = x;
    _cursorY = y;
    if (!_pressed || !_view) return;
    _view->touchesMoved({{kMouseTouchId, static_cast<float>(x) / _scale, static_cast<float>(y) / _scale}});
}

// Escape is the phone's back key; so is Backspace, unless a text field has
// the keyboard, where it deletes. Return ends a line there. Held keys repeat
// deleting and returns, never the back key.
void DesktopWindow::keyChanged(int key, int action) {
    const bool typing = keyboard::isTaken(_view);
    if (key == GLFW_KEY_ESCAPE || (key == GLFW_KEY_BACKSPACE && !typing)) {
        if (action == GLFW_PRESS && _backKeyHeldBy == 0) {
            _backKeyHeldBy = key;
            keyboard::sendBackKey(true);
        } else if (action == GLFW_RELEASE && _backKeyHeldBy == key) {
            _backKeyHeldBy = 0;
            keyboard::sendBackKey(false);
        }
        return;
    }
    if (action == GLFW_RELEASE) {
        // A back key held by Backspace is let go even when a text field
        // took the keyboard meanwhile.
        if (key == _backKeyHeldBy) {
            _backKeyHeldBy = 0;
            keyboard::sendBackKey(false);
        }
        return;
    }
    if (!typing) return;
    if (key == GLFW_KEY_BACKSPACE) {
        keyboard::deleteBackward(_view);
    } else if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) {
        keyboard::pressReturn(_view);
    }
}

void DesktopWindow::characterTyped(unsigned int codepoint) {
    if (!keyboard::isTaken(_view)) return;
    std::string utf8;
    if (!StringUtils::UTF32ToUTF8(std::u32string(1, static_cast<char32_t>(codepoint)), utf8)) return;
    keyboard::typeText(_view, utf8);
}

// The engine's frame keeps the window's pixels per point: the view takes
// the window's size divided by the scale, and the GL view applies its
// resolution policy to the new size.
void DesktopWindow::resized(int width, int height) {
    if (!_view || width < 1 || height < 1) return;
    const float pixelsPerPoint = _scale * _view->getContentScaleFactor();
    const Rect frame(0, 0, static_cast<float>(width) / pixelsPerPoint, static_cast<float>(height) / pixelsPerPoint);
    if (frame.size.width < 1.0f || frame.size.height < 1.0f) return;
    Director* director = Director::getInstance();
    auto* glView = director ? dynamic_cast<GLViewImpl*>(director->getOpenGLView()) : nullptr;
    if (glView && glView->getView() == _view) {
        glView->resizeView(frame);
    } else {
        _view->setFrame(frame);
    }
}

}  // namespace ge
