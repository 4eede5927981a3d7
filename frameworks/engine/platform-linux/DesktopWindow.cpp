/*
 * Opens a desktop window with an OpenGL ES 2 context on EGL through GLFW and turns its events into
 * engine input. loadGlfw fills the function table g_glfw at run time, and the window's methods
 * call through that table, so it has to succeed first. The callbacks that open installs run inside
 * pollEvents, find their object through the window's user pointer and pass mouse, key, text and
 * size changes on to the view given to attach. Beside this, watchDisplay runs a thread that
 * notices a vanished display and gives the main thread a limited time to shut down.
 */
#include "platform-linux/DesktopWindow.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_EGL
#include <GLFW/glfw3native.h>

#include "core/Director.h"
#include "core/EventMouse.h"
#include "core/KeyCodes.h"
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
    // decltype only takes the type from the GLFW header and makes no reference to the function
    // itself, so the program links without the library.
    decltype(&::glfwCreateWindow) CreateWindow = nullptr;
    decltype(&::glfwDefaultWindowHints) DefaultWindowHints = nullptr;
    decltype(&::glfwDestroyWindow) DestroyWindow = nullptr;
    decltype(&::glfwGetEGLContext) GetEGLContext = nullptr;
    decltype(&::glfwGetEGLDisplay) GetEGLDisplay = nullptr;
    decltype(&::glfwGetEGLSurface) GetEGLSurface = nullptr;
    decltype(&::glfwGetError) GetError = nullptr;
    decltype(&::glfwGetMonitorWorkarea) GetMonitorWorkarea = nullptr;
    decltype(&::glfwGetPrimaryMonitor) GetPrimaryMonitor = nullptr;
    decltype(&::glfwGetWindowUserPointer) GetWindowUserPointer = nullptr;
    decltype(&::glfwInit) Init = nullptr;
    decltype(&::glfwMakeContextCurrent) MakeContextCurrent = nullptr;
    decltype(&::glfwPollEvents) PollEvents = nullptr;
    decltype(&::glfwSetCharCallback) SetCharCallback = nullptr;
    decltype(&::glfwSetCursorPosCallback) SetCursorPosCallback = nullptr;
    decltype(&::glfwSetFramebufferSizeCallback) SetFramebufferSizeCallback = nullptr;
    decltype(&::glfwSetKeyCallback) SetKeyCallback = nullptr;
    decltype(&::glfwSetMouseButtonCallback) SetMouseButtonCallback = nullptr;
    decltype(&::glfwSetScrollCallback) SetScrollCallback = nullptr;
    decltype(&::glfwSetWindowIconifyCallback) SetWindowIconifyCallback = nullptr;
    decltype(&::glfwSetWindowUserPointer) SetWindowUserPointer = nullptr;
    decltype(&::glfwSwapInterval) SwapInterval = nullptr;
    decltype(&::glfwTerminate) Terminate = nullptr;
    decltype(&::glfwWindowHint) WindowHint = nullptr;
    decltype(&::glfwWindowHintString) WindowHintString = nullptr;
    decltype(&::glfwWindowShouldClose) WindowShouldClose = nullptr;
};

// Filled in one assignment when every required function was found; a non-null Init therefore means
// that the table can be used.
Glfw g_glfw;

// Whether the window system's connection broke (the display went away):
// GLFW and EGL carry on without telling, and the driver's present on a
// broken connection never returns, so the connection's error state is asked
// and a thread watches its socket for the display hanging up. The X
// libraries are already loaded by GLFW; without them nothing is watched.
struct XConnection {
    // X types are passed as void pointers, so no X header is needed to build this.
    void* (*GetX11Display)() = nullptr;          // glfwGetX11Display
    void* (*GetXCBConnection)(void*) = nullptr;  // XGetXCBConnection
    int (*ConnectionHasError)(void*) = nullptr;  // xcb_connection_has_error
    int (*GetFileDescriptor)(void*) = nullptr;   // xcb_get_file_descriptor
    // XSetIOErrorHandler: the X library ends the process itself when it
    // meets the broken connection first, unless a handler of ours does.
    void* (*SetIOErrorHandler)(int (*)(void*)) = nullptr;
};

// The first four pointers are either all set or all null, so testing ConnectionHasError alone is
// enough elsewhere. SetIOErrorHandler may be null even when they are set.
XConnection g_connection;

// Any library or function missing here leaves g_connection empty; the window still works, but its
// display is not watched.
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
    // The four functions form one chain from the X display to its socket and error state, so a
    // part of them is of no use. The error handler is an extra and not asked for here.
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

// Loads the library once; later calls return at once. On failure g_glfw stays empty and *error
// says why, so another call tries again from the start.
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
    // Filled locally first, so that a library that turns out to be incomplete never leaves a
    // half-filled table in g_glfw.
    Glfw loaded;
    loaded.CreateWindow = reinterpret_cast<decltype(loaded.CreateWindow)>(dlsym(library, "glfwCreateWindow"));
    // Optional: a library without it names the window's class after its title.
    loaded.WindowHintString = reinterpret_cast<decltype(loaded.WindowHintString)>(dlsym(library, "glfwWindowHintString"));
    loaded.DefaultWindowHints = reinterpret_cast<decltype(loaded.DefaultWindowHints)>(dlsym(library, "glfwDefaultWindowHints"));
    loaded.DestroyWindow = reinterpret_cast<decltype(loaded.DestroyWindow)>(dlsym(library, "glfwDestroyWindow"));
    loaded.GetEGLContext = reinterpret_cast<decltype(loaded.GetEGLContext)>(dlsym(library, "glfwGetEGLContext"));
    loaded.GetEGLDisplay = reinterpret_cast<decltype(loaded.GetEGLDisplay)>(dlsym(library, "glfwGetEGLDisplay"));
    loaded.GetEGLSurface = reinterpret_cast<decltype(loaded.GetEGLSurface)>(dlsym(library, "glfwGetEGLSurface"));
    loaded.GetError = reinterpret_cast<decltype(loaded.GetError)>(dlsym(library, "glfwGetError"));
    loaded.GetMonitorWorkarea = reinterpret_cast<decltype(loaded.GetMonitorWorkarea)>(dlsym(library, "glfwGetMonitorWorkarea"));
    loaded.GetPrimaryMonitor = reinterpret_cast<decltype(loaded.GetPrimaryMonitor)>(dlsym(library, "glfwGetPrimaryMonitor"));
    loaded.GetWindowUserPointer = reinterpret_cast<decltype(loaded.GetWindowUserPointer)>(dlsym(library, "glfwGetWindowUserPointer"));
    loaded.Init = reinterpret_cast<decltype(loaded.Init)>(dlsym(library, "glfwInit"));
    loaded.MakeContextCurrent = reinterpret_cast<decltype(loaded.MakeContextCurrent)>(dlsym(library, "glfwMakeContextCurrent"));
    loaded.PollEvents = reinterpret_cast<decltype(loaded.PollEvents)>(dlsym(library, "glfwPollEvents"));
    loaded.SetCharCallback = reinterpret_cast<decltype(loaded.SetCharCallback)>(dlsym(library, "glfwSetCharCallback"));
    loaded.SetCursorPosCallback = reinterpret_cast<decltype(loaded.SetCursorPosCallback)>(dlsym(library, "glfwSetCursorPosCallback"));
    loaded.SetFramebufferSizeCallback = reinterpret_cast<decltype(loaded.SetFramebufferSizeCallback)>(dlsym(library, "glfwSetFramebufferSizeCallback"));
    loaded.SetKeyCallback = reinterpret_cast<decltype(loaded.SetKeyCallback)>(dlsym(library, "glfwSetKeyCallback"));
    loaded.SetMouseButtonCallback = reinterpret_cast<decltype(loaded.SetMouseButtonCallback)>(dlsym(library, "glfwSetMouseButtonCallback"));
    loaded.SetScrollCallback = reinterpret_cast<decltype(loaded.SetScrollCallback)>(dlsym(library, "glfwSetScrollCallback"));
    loaded.SetWindowIconifyCallback = reinterpret_cast<decltype(loaded.SetWindowIconifyCallback)>(dlsym(library, "glfwSetWindowIconifyCallback"));
    loaded.SetWindowUserPointer = reinterpret_cast<decltype(loaded.SetWindowUserPointer)>(dlsym(library, "glfwSetWindowUserPointer"));
    loaded.SwapInterval = reinterpret_cast<decltype(loaded.SwapInterval)>(dlsym(library, "glfwSwapInterval"));
    loaded.Terminate = reinterpret_cast<decltype(loaded.Terminate)>(dlsym(library, "glfwTerminate"));
    loaded.WindowHint = reinterpret_cast<decltype(loaded.WindowHint)>(dlsym(library, "glfwWindowHint"));
    loaded.WindowShouldClose = reinterpret_cast<decltype(loaded.WindowShouldClose)>(dlsym(library, "glfwWindowShouldClose"));
    // A new required function has to be added in three places: the struct, the lookups above and
    // this list. One left out here would stay unnoticed until it is called through a null pointer.
    // glfwGetError and glfwGetMonitorWorkarea came with GLFW 3.3, so an older library is turned
    // away here.
    const void* all[] = {reinterpret_cast<const void*>(loaded.CreateWindow), reinterpret_cast<const void*>(loaded.DefaultWindowHints), reinterpret_cast<const void*>(loaded.DestroyWindow), reinterpret_cast<const void*>(loaded.GetEGLContext), reinterpret_cast<const void*>(loaded.GetEGLDisplay), reinterpret_cast<const void*>(loaded.GetEGLSurface), reinterpret_cast<const void*>(loaded.GetError), reinterpret_cast<const void*>(loaded.GetMonitorWorkarea), reinterpret_cast<const void*>(loaded.GetPrimaryMonitor), reinterpret_cast<const void*>(loaded.GetWindowUserPointer), reinterpret_cast<const void*>(loaded.Init), reinterpret_cast<const void*>(loaded.MakeContextCurrent), reinterpret_cast<const void*>(loaded.PollEvents), reinterpret_cast<const void*>(loaded.SetCharCallback), reinterpret_cast<const void*>(loaded.SetCursorPosCallback), reinterpret_cast<const void*>(loaded.SetFramebufferSizeCallback), reinterpret_cast<const void*>(loaded.SetKeyCallback), reinterpret_cast<const void*>(loaded.SetMouseButtonCallback), reinterpret_cast<const void*>(loaded.SetScrollCallback), reinterpret_cast<const void*>(loaded.SetWindowIconifyCallback), reinterpret_cast<const void*>(loaded.SetWindowUserPointer), reinterpret_cast<const void*>(loaded.SwapInterval), reinterpret_cast<const void*>(loaded.Terminate), reinterpret_cast<const void*>(loaded.WindowHint), reinterpret_cast<const void*>(loaded.WindowShouldClose)};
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

// Asking for the error also clears it in GLFW, so a second call for the same failure would give
// the fallback. The text is copied into the returned string because GLFW owns the original.
std::string glfwError(const char* fallback) {
    const char* description = nullptr;
    g_glfw.GetError(&description);
    return description ? description : fallback;
}

// The engine's key code of a key of the desktop's keyboard (the key's
// unshifted sign for letters, digits and punctuation), 0 for a key the
// engine has no code for.
int engineKeyCode(int key) {
    using K = KeyCode;
    // GLFW numbers letters, digits and function keys in unbroken runs, and the sums rely on
    // KeyCode doing the same: GLFW_KEY_C is two past GLFW_KEY_A and gives KEY_A + 2.
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return static_cast<int>(K::KEY_A) + (key - GLFW_KEY_A);
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return static_cast<int>(K::KEY_0) + (key - GLFW_KEY_0);
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return static_cast<int>(K::KEY_F1) + (key - GLFW_KEY_F1);
    // Keypad digits get the codes of their navigation function whatever the state of Num Lock:
    // keypad 8 is KEY_KP_UP. Some keys share a code, so a listener cannot tell the left super key
    // from the right one, or the keypad's equals sign from the main one.
    static constexpr std::pair<int, KeyCode> kKeys[] = {
        {GLFW_KEY_SPACE, K::KEY_SPACE}, {GLFW_KEY_APOSTROPHE, K::KEY_APOSTROPHE}, {GLFW_KEY_COMMA, K::KEY_COMMA},
        {GLFW_KEY_MINUS, K::KEY_MINUS}, {GLFW_KEY_PERIOD, K::KEY_PERIOD}, {GLFW_KEY_SLASH, K::KEY_SLASH},
        {GLFW_KEY_SEMICOLON, K::KEY_SEMICOLON}, {GLFW_KEY_EQUAL, K::KEY_EQUAL},
        {GLFW_KEY_LEFT_BRACKET, K::KEY_LEFT_BRACKET}, {GLFW_KEY_BACKSLASH, K::KEY_BACK_SLASH},
        {GLFW_KEY_RIGHT_BRACKET, K::KEY_RIGHT_BRACKET}, {GLFW_KEY_GRAVE_ACCENT, K::KEY_GRAVE},
        {GLFW_KEY_ENTER, K::KEY_ENTER}, {GLFW_KEY_TAB, K::KEY_TAB}, {GLFW_KEY_INSERT, K::KEY_INSERT},
        {GLFW_KEY_DELETE, K::KEY_DELETE}, {GLFW_KEY_RIGHT, K::KEY_RIGHT_ARROW}, {GLFW_KEY_LEFT, K::KEY_LEFT_ARROW},
        {GLFW_KEY_DOWN, K::KEY_DOWN_ARROW}, {GLFW_KEY_UP, K::KEY_UP_ARROW}, {GLFW_KEY_PAGE_UP, K::KEY_PG_UP},
        {GLFW_KEY_PAGE_DOWN, K::KEY_PG_DOWN}, {GLFW_KEY_HOME, K::KEY_HOME}, {GLFW_KEY_END, K::KEY_END},
        {GLFW_KEY_CAPS_LOCK, K::KEY_CAPS_LOCK}, {GLFW_KEY_SCROLL_LOCK, K::KEY_SCROLL_LOCK},
        {GLFW_KEY_NUM_LOCK, K::KEY_NUM_LOCK}, {GLFW_KEY_PRINT_SCREEN, K::KEY_PRINT}, {GLFW_KEY_PAUSE, K::KEY_PAUSE},
        {GLFW_KEY_KP_DECIMAL, K::KEY_KP_DELETE}, {GLFW_KEY_KP_DIVIDE, K::KEY_KP_DIVIDE},
        {GLFW_KEY_KP_MULTIPLY, K::KEY_KP_MULTIPLY}, {GLFW_KEY_KP_SUBTRACT, K::KEY_KP_MINUS},
        {GLFW_KEY_KP_ADD, K::KEY_KP_PLUS}, {GLFW_KEY_KP_ENTER, K::KEY_KP_ENTER}, {GLFW_KEY_KP_EQUAL, K::KEY_EQUAL},
        {GLFW_KEY_KP_0, K::KEY_KP_INSERT}, {GLFW_KEY_KP_1, K::KEY_KP_END}, {GLFW_KEY_KP_2, K::KEY_KP_DOWN},
        {GLFW_KEY_KP_3, K::KEY_KP_PG_DOWN}, {GLFW_KEY_KP_4, K::KEY_KP_LEFT}, {GLFW_KEY_KP_5, K::KEY_KP_FIVE},
        {GLFW_KEY_KP_6, K::KEY_KP_RIGHT}, {GLFW_KEY_KP_7, K::KEY_KP_HOME}, {GLFW_KEY_KP_8, K::KEY_KP_UP},
        {GLFW_KEY_KP_9, K::KEY_KP_PG_UP}, {GLFW_KEY_LEFT_SHIFT, K::KEY_SHIFT},
        {GLFW_KEY_RIGHT_SHIFT, K::KEY_RIGHT_SHIFT}, {GLFW_KEY_LEFT_CONTROL, K::KEY_CTRL},
        {GLFW_KEY_RIGHT_CONTROL, K::KEY_RIGHT_CTRL}, {GLFW_KEY_LEFT_ALT, K::KEY_ALT},
        {GLFW_KEY_RIGHT_ALT, K::KEY_RIGHT_ALT}, {GLFW_KEY_LEFT_SUPER, K::KEY_HYPER},
        {GLFW_KEY_RIGHT_SUPER, K::KEY_HYPER}, {GLFW_KEY_MENU, K::KEY_MENU},
    };
    for (const auto& [desktop, code] : kKeys) {
        if (desktop == key) return static_cast<int>(code);
    }
    return 0;
}

}  // namespace

// Returns null with *error set when there is no library, no display or no suitable window. On
// success the window's context is current on the calling thread, and the returned object owns both
// the window and GLFW's initialised state.
std::unique_ptr<DesktopWindow> DesktopWindow::open(int width, int height, const std::string& title,
                                                   const EglSurface::Config& bits, std::string* error) {
    if (!loadGlfw(error)) return nullptr;
    // GLFW returns true at once when it is already initialised, so this may follow a call of
    // screenWorkArea.
    if (!g_glfw.Init()) {
        *error = "no display can be opened (" + glfwError("the window system cannot be reached") + ")";
        return nullptr;
    }
    // Hints persist in GLFW between windows, so they are reset before this window's own are set.
    g_glfw.DefaultWindowHints();
    g_glfw.WindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    g_glfw.WindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    g_glfw.WindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    g_glfw.WindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    g_glfw.WindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // GLFW treats the bit counts as wishes and picks the closest configuration, so the buffers may
    // come out with other sizes than those asked for.
    g_glfw.WindowHint(GLFW_RED_BITS, bits.redBits);
    g_glfw.WindowHint(GLFW_GREEN_BITS, bits.greenBits);
    g_glfw.WindowHint(GLFW_BLUE_BITS, bits.blueBits);
    g_glfw.WindowHint(GLFW_ALPHA_BITS, bits.alphaBits);
    g_glfw.WindowHint(GLFW_DEPTH_BITS, bits.depthBits);
    g_glfw.WindowHint(GLFW_STENCIL_BITS, bits.stencilBits);
    // The title is the game's; the class names the program for the window
    // system (and for whoever looks for the window).
    if (g_glfw.WindowHintString) {
        g_glfw.WindowHintString(GLFW_X11_CLASS_NAME, kWindowClass);
        g_glfw.WindowHintString(GLFW_X11_INSTANCE_NAME, kWindowClass);
    }
    GLFWwindow* window = g_glfw.CreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window) {
        *error = "the display offers no OpenGL ES 2 window on EGL (" + glfwError("no reason given") + ")";
        // No object exists yet whose destructor would undo Init, so it is undone here, after the
        // reason for the failure has been read.
        g_glfw.Terminate();
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> desktop(new DesktopWindow());
    // From here on the destructor takes care of the window and of Terminate.
    desktop->_window = window;
    // Set before the callbacks are installed, so that the first event already finds its object.
    // The object stays at the same address when the unique_ptr is handed to the caller, which
    // keeps this raw pointer valid.
    g_glfw.SetWindowUserPointer(window, desktop.get());
    g_glfw.MakeContextCurrent(window);
    // The interval belongs to the current context, so this has to follow MakeContextCurrent. With
    // 1, a buffer swap waits for the screen's next refresh.
    g_glfw.SwapInterval(1);
    // GLFW takes plain C function pointers, so these lambdas capture nothing and get their object
    // from the window instead.
    g_glfw.SetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        if (DesktopWindow* self = from(w)) self->mouseButton(button, action);
    });
    g_glfw.SetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        if (DesktopWindow* self = from(w)) self->cursorMoved(x, y);
    });
    g_glfw.SetScrollCallback(window, [](GLFWwindow* w, double x, double y) {
        if (DesktopWindow* self = from(w)) self->scrolled(x, y);
    });
    g_glfw.SetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
        if (DesktopWindow* self = from(w)) self->keyChanged(key, action);
    });
    // Typed text comes from here as code points with the keyboard layout applied; the key callback
    // above tells only which key moved.
    g_glfw.SetCharCallback(window, [](GLFWwindow* w, unsigned int codepoint) {
        if (DesktopWindow* self = from(w)) self->characterTyped(codepoint);
    });
    g_glfw.SetFramebufferSizeCallback(window, [](GLFWwindow* w, int width, int height) {
        if (DesktopWindow* self = from(w)) self->resized(width, height);
    });
    g_glfw.SetWindowIconifyCallback(window, [](GLFWwindow* w, int iconified) {
        DesktopWindow* self = from(w);
        // The handler is optional, and calling an empty std::function would throw.
        if (self && self->_onIconify) self->_onIconify(iconified == GLFW_TRUE);
    });
    return desktop;
}

// Gives the primary monitor's area without panels and docks, and can be used before any window
// exists. GLFW stays initialised afterwards. *width and *height are written only on success.
bool DesktopWindow::screenWorkArea(int* width, int* height, std::string* error) {
    if (!loadGlfw(error)) return false;
    if (!g_glfw.Init()) {
        *error = "no display can be opened (" + glfwError("the window system cannot be reached") + ")";
        return false;
    }
    GLFWmonitor* monitor = g_glfw.GetPrimaryMonitor();
    int x = 0, y = 0, w = 0, h = 0;
    // Without a monitor the sizes stay 0 and the check below reports the failure.
    if (monitor) g_glfw.GetMonitorWorkarea(monitor, &x, &y, &w, &h);
    if (w < 1 || h < 1) {
        *error = "the display reports no screen size";
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

// The watch thread uses this object and the connection's socket, so it has to end before the
// window and the connection go away.
DesktopWindow::~DesktopWindow() {
    stopWatching();
    if (_window) g_glfw.DestroyWindow(_window);
    g_glfw.Terminate();
}

DesktopWindow* DesktopWindow::from(GLFWwindow* window) {
    return static_cast<DesktopWindow*>(g_glfw.GetWindowUserPointer(window));
}

// The handles still belong to GLFW and are of use only as long as this window exists.
EglSurface::WindowTarget DesktopWindow::getTarget() const {
    EglSurface::WindowTarget target;
    target.display = g_glfw.GetEGLDisplay();
    target.context = g_glfw.GetEGLContext(_window);
    target.surface = g_glfw.GetEGLSurface(_window);
    return target;
}

// Mouse positions and window sizes are divided by the scale, so zero, a negative value or NaN is
// replaced by 1.
void DesktopWindow::attach(EglView* view, float scale) {
    _view = view;
    _mouse.setView(view);
    _scale = scale > 0.0f ? scale : 1.0f;
}

void DesktopWindow::pollEvents() { g_glfw.PollEvents(); }

bool DesktopWindow::shouldClose() const { return g_glfw.WindowShouldClose(_window) == GLFW_TRUE; }

namespace {
// Gives -1 when the X functions were not loaded or GLFW has no X display; watchDisplay then starts
// nothing.
int connectionSocket() {
    if (!g_connection.ConnectionHasError) return -1;
    void* display = g_connection.GetX11Display();
    void* connection = display ? g_connection.GetXCBConnection(display) : nullptr;
    return connection ? g_connection.GetFileDescriptor(connection) : -1;
}
}  // namespace

// The watch thread's flag answers first. Without it the connection is asked directly, so a loss is
// also noticed when no watch is running.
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

// The X library would end the process itself once this handler returned, so it does not return.
// _Exit leaves out exit handlers and static destructors, which might touch the broken connection
// again.
int connectionBroken(void*) {
    if (g_onConnectionBroken) g_onConnectionBroken();
    std::_Exit(1);
}
}  // namespace

// Starts the watch; does nothing without an X socket or while a watch is already running. stuck is
// called from the watch thread when the display is gone and stopWatching has not been called
// within the grace time, or from whichever thread is in the X library when that finds the break
// first.
void DesktopWindow::watchDisplay(std::function<void()> stuck, std::chrono::milliseconds grace) {
    const int socket = connectionSocket();
    if (socket < 0 || _watch.joinable()) return;
    if (g_connection.SetIOErrorHandler) {
        // Copied here because the thread below takes the original by move.
        g_onConnectionBroken = stuck;
        g_connection.SetIOErrorHandler(connectionBroken);
    }
    // An eventfd starts at 0 and becomes readable once stopWatching writes to it, which wakes the
    // thread from its poll. EFD_CLOEXEC keeps programs started by this process from inheriting it.
    _watchStop = eventfd(0, EFD_CLOEXEC);
    if (_watchStop < 0) return;
    _watch = std::thread([this, socket, stuck = std::move(stuck), grace] {
        // Only a hang-up wakes this thread: the window's events are read by
        // the main thread.
        pollfd watched[2] = {{socket, POLLRDHUP, 0}, {_watchStop, POLLIN, 0}};
        for (;;) {
            // Waits without a time limit; a signal merely interrupts the call, and the loop starts
            // it again.
            if (poll(watched, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Looked at before the socket, so a requested stop wins when both arrive together.
            if (watched[1].revents != 0) return;
            // poll reports POLLHUP and POLLERR without being asked for them, so any result on the
            // socket counts as the loss of the display.
            if (watched[0].revents != 0) break;
        }
        // Set before the grace time starts, so that the main thread can see the loss through
        // isDisplayLost and shut down by itself.
        _displayLost = true;
        pollfd stop{_watchStop, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&stop, 1, static_cast<int>(grace.count()));
        } while (ready < 0 && errno == EINTR);
        // 0 means that the time ran out with no stop request. With a grace of 2000 ms, a main
        // thread that calls stopWatching after 500 ms makes poll return 1, and stuck is not
        // called.
        if (ready == 0 && stuck) stuck();
    });
}

// Wakes the watch thread and waits for its end; without a running watch it does nothing. It must
// not be called from within stuck on the watch thread, which would then be joining itself.
void DesktopWindow::stopWatching() {
    if (!_watch.joinable()) return;
    // An eventfd accepts only writes of at least eight bytes, hence the 64-bit value.
    const uint64_t one = 1;
    if (write(_watchStop, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) log("ge: the display watch cannot be stopped");
    // Joined before the descriptor is closed, so the thread never polls a closed or reused number.
    _watch.join();
    close(_watchStop);
    _watchStop = -1;
}

void DesktopWindow::mouseButton(int button, int action) {
    if (action != GLFW_PRESS && action != GLFW_RELEASE) return;
    _mouse.button(button, action == GLFW_PRESS);
}

// Events queued together are handled in order, each at its own place.
void DesktopWindow::cursorMoved(double x, double y) {
    // Turns window coordinates into the view's: at a scale of 2, a cursor at 300 is passed on as
    // 150.
    _mouse.moved(static_cast<float>(x) / _scale, static_cast<float>(y) / _scale);
}

// Scroll values are wheel steps and not positions, so the scale does not apply to them.
void DesktopWindow::scrolled(double x, double y) { _mouse.scrolled(static_cast<float>(x), static_cast<float>(y)); }

// Escape is the phone's back key; so is Backspace, unless a text field has
// the keyboard, where it deletes. Return ends a line there. Held keys repeat
// deleting and returns, never the back key. Every other key reaches the
// keyboard listeners with its engine key code, pressed (again while held)
// and released.
void DesktopWindow::keyChanged(int key, int action) {
    // Asked anew for each event, because a text field may gain or lose the keyboard between a
    // press and its release.
    const bool typing = keyboard::isTaken(_view);
    if (key == GLFW_KEY_ESCAPE || (key == GLFW_KEY_BACKSPACE && !typing)) {
        // _backKeyHeldBy holds the key that counts as the pressed back key, or 0. Escape down,
        // Backspace down, Backspace up, Escape up therefore sends one press and one release; the
        // second key and all repeats are dropped.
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
            // Only Backspace gets here, since Escape has already returned above.
            _backKeyHeldBy = 0;
            keyboard::sendBackKey(false);
            return;
        }
        if (!typing) {
            // engineKeyCode gives 0 for keys without an engine code, and those are not reported.
            if (const int code = engineKeyCode(key)) keyboard::sendKey(code, false);
        }
        return;
    }
    // What is left is a press or a repeat, and both are sent as pressed.
    if (!typing) {
        if (const int code = engineKeyCode(key)) keyboard::sendKey(code, true);
        return;
    }
    // Letters and other signs are not handled while typing, as they arrive as text through
    // characterTyped; handling them here too would enter them twice.
    if (key == GLFW_KEY_BACKSPACE) {
        keyboard::deleteBackward(_view);
    } else if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) {
        keyboard::pressReturn(_view);
    }
}

void DesktopWindow::characterTyped(unsigned int codepoint) {
    // Without a text field the character is dropped, as the listeners have already had the key
    // from keyChanged.
    if (!keyboard::isTaken(_view)) return;
    std::string utf8;
    // A code point that cannot be converted is ignored, so the text field receives only whole
    // UTF-8 characters.
    if (!StringUtils::UTF32ToUTF8(std::u32string(1, static_cast<char32_t>(codepoint)), utf8)) return;
    keyboard::typeText(_view, utf8);
}

// The engine's frame keeps the window's pixels per point: the view takes
// the window's size divided by the scale, and the GL view applies its
// resolution policy to the new size.
void DesktopWindow::resized(int width, int height) {
    // A minimised window can report a size of 0 by 0, and before attach there is no view to
    // resize; the old frame stays in both cases.
    if (!_view || width < 1 || height < 1) return;
    // The new size comes in framebuffer pixels. With a scale of 2 and a content scale factor of 1,
    // 1280 by 720 pixels become a frame of 640 by 360 points.
    const float pixelsPerPoint = _scale * _view->getContentScaleFactor();
    const Rect frame(0, 0, static_cast<float>(width) / pixelsPerPoint, static_cast<float>(height) / pixelsPerPoint);
    // A window of a few pixels can still come out below one point after the division, so the
    // result is checked as well.
    if (frame.size.width < 1.0f || frame.size.height < 1.0f) return;
    Director* director = Director::getInstance();
    auto* glView = director ? dynamic_cast<GLViewImpl*>(director->getOpenGLView()) : nullptr;
    // The GL view is used only if it shows this very view. During start-up there may be no
    // director or GL view yet, and then the view takes the frame directly.
    if (glView && glView->getView() == _view) {
        glView->resizeView(frame);
    } else {
        _view->setFrame(frame);
    }
}

}  // namespace ge
