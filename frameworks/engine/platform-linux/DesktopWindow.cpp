#include "platform-linux/DesktopWindow.h"

#include <dlfcn.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_EGL
#include <GLFW/glfw3native.h>

#include "platform-linux/EglView.h"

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
    decltype(&::glfwSetCursorPosCallback) SetCursorPosCallback = nullptr;
    decltype(&::glfwSetMouseButtonCallback) SetMouseButtonCallback = nullptr;
    decltype(&::glfwSetWindowIconifyCallback) SetWindowIconifyCallback = nullptr;
    decltype(&::glfwSetWindowUserPointer) SetWindowUserPointer = nullptr;
    decltype(&::glfwSwapInterval) SwapInterval = nullptr;
    decltype(&::glfwTerminate) Terminate = nullptr;
    decltype(&::glfwWindowHint) WindowHint = nullptr;
    decltype(&::glfwWindowShouldClose) WindowShouldClose = nullptr;
};

Glfw g_glfw;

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
    loaded.SetCursorPosCallback = reinterpret_cast<decltype(loaded.SetCursorPosCallback)>(dlsym(library, "glfwSetCursorPosCallback"));
    loaded.SetMouseButtonCallback = reinterpret_cast<decltype(loaded.SetMouseButtonCallback)>(dlsym(library, "glfwSetMouseButtonCallback"));
    loaded.SetWindowIconifyCallback = reinterpret_cast<decltype(loaded.SetWindowIconifyCallback)>(dlsym(library, "glfwSetWindowIconifyCallback"));
    loaded.SetWindowUserPointer = reinterpret_cast<decltype(loaded.SetWindowUserPointer)>(dlsym(library, "glfwSetWindowUserPointer"));
    loaded.SwapInterval = reinterpret_cast<decltype(loaded.SwapInterval)>(dlsym(library, "glfwSwapInterval"));
    loaded.Terminate = reinterpret_cast<decltype(loaded.Terminate)>(dlsym(library, "glfwTerminate"));
    loaded.WindowHint = reinterpret_cast<decltype(loaded.WindowHint)>(dlsym(library, "glfwWindowHint"));
    loaded.WindowShouldClose = reinterpret_cast<decltype(loaded.WindowShouldClose)>(dlsym(library, "glfwWindowShouldClose"));
    const void* all[] = {reinterpret_cast<const void*>(loaded.CreateWindow), reinterpret_cast<const void*>(loaded.DefaultWindowHints), reinterpret_cast<const void*>(loaded.DestroyWindow), reinterpret_cast<const void*>(loaded.GetEGLContext), reinterpret_cast<const void*>(loaded.GetEGLDisplay), reinterpret_cast<const void*>(loaded.GetEGLSurface), reinterpret_cast<const void*>(loaded.GetError), reinterpret_cast<const void*>(loaded.GetWindowUserPointer), reinterpret_cast<const void*>(loaded.Init), reinterpret_cast<const void*>(loaded.MakeContextCurrent), reinterpret_cast<const void*>(loaded.PollEvents), reinterpret_cast<const void*>(loaded.SetCursorPosCallback), reinterpret_cast<const void*>(loaded.SetMouseButtonCallback), reinterpret_cast<const void*>(loaded.SetWindowIconifyCallback), reinterpret_cast<const void*>(loaded.SetWindowUserPointer), reinterpret_cast<const void*>(loaded.SwapInterval), reinterpret_cast<const void*>(loaded.Terminate), reinterpret_cast<const void*>(loaded.WindowHint), reinterpret_cast<const void*>(loaded.WindowShouldClose)};
    for (const void* function : all) {
        if (!function) {
            *error = "the GLFW library lacks functions of version 3.3";
            dlclose(library);
            return false;
        }
    }
    g_glfw = loaded;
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
    g_glfw.WindowHint(GLFW_RESIZABLE, GLFW_FALSE);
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
    g_glfw.SetWindowIconifyCallback(window, [](GLFWwindow* w, int iconified) {
        DesktopWindow* self = from(w);
        if (self && self->_onIconify) self->_onIconify(iconified == GLFW_TRUE);
    });
    return desktop;
}

DesktopWindow::~DesktopWindow() {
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

}  // namespace ge
