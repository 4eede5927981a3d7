#include "platform-linux/DesktopWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_EGL
#include <GLFW/glfw3native.h>

#include "platform-linux/EglView.h"

namespace ge {

namespace {

std::string glfwError(const char* fallback) {
    const char* description = nullptr;
    glfwGetError(&description);
    return description ? description : fallback;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(int width, int height, const std::string& title,
                                                   const EglSurface::Config& bits, std::string* error) {
    if (!glfwInit()) {
        *error = "no display can be opened (" + glfwError("the window system cannot be reached") + ")";
        return nullptr;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, bits.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, bits.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, bits.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, bits.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, bits.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, bits.stencilBits);
    GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window) {
        *error = "the display offers no OpenGL ES 2 window on EGL (" + glfwError("no reason given") + ")";
        glfwTerminate();
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> desktop(new DesktopWindow());
    desktop->_window = window;
    glfwSetWindowUserPointer(window, desktop.get());
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        if (DesktopWindow* self = from(w)) self->mouseButton(button, action);
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        if (DesktopWindow* self = from(w)) self->cursorMoved(x, y);
    });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int iconified) {
        DesktopWindow* self = from(w);
        if (self && self->_onIconify) self->_onIconify(iconified == GLFW_TRUE);
    });
    return desktop;
}

DesktopWindow::~DesktopWindow() {
    if (_window) glfwDestroyWindow(_window);
    glfwTerminate();
}

DesktopWindow* DesktopWindow::from(GLFWwindow* window) {
    return static_cast<DesktopWindow*>(glfwGetWindowUserPointer(window));
}

EglSurface::WindowTarget DesktopWindow::getTarget() const {
    EglSurface::WindowTarget target;
    target.display = glfwGetEGLDisplay();
    target.context = glfwGetEGLContext(_window);
    target.surface = glfwGetEGLSurface(_window);
    return target;
}

void DesktopWindow::attach(EglView* view, float scale) {
    _view = view;
    _scale = scale > 0.0f ? scale : 1.0f;
}

void DesktopWindow::pollEvents() { glfwPollEvents(); }

bool DesktopWindow::shouldClose() const { return glfwWindowShouldClose(_window) == GLFW_TRUE; }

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
