#pragma once
// A window on the desktop (X11, through GLFW, loaded on first use) with an OpenGL ES 2
// context on EGL, for running the client where it can be seen and played:
// the engine's GL surface draws into that context and presents onto the
// window (EglSurface::WindowTarget); the mouse's buttons, moves and wheel
// reach the mouse listeners, and the left button is also one touch of the
// platform view; keys reach the keyboard listeners with the engine's key
// codes, or become the phone's back key or typing
// (platform-linux/KeyboardInput.h); resizing the window resizes the view
// under the GL view's resolution policy; closing and minimising the window
// are reported.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform-linux/EglSurface.h"
#include "platform-linux/MouseInput.h"

struct GLFWwindow;

namespace ge {

class EglView;

class DesktopWindow {
public:
    // A window of width x height pixels with the colour, depth and stencil
    // bits asked; null with the reason in `error` when there is no display,
    // or it offers no EGL OpenGL ES 2 window.
    static std::unique_ptr<DesktopWindow> open(int width, int height, const std::string& title,
                                               const EglSurface::Config& bits, std::string* error);
    // The primary screen's work area (without panels) in pixels; false with
    // the reason when there is no display or it reports none.
    static bool screenWorkArea(int* width, int* height, std::string* error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    EglSurface::WindowTarget getTarget() const;

    // Mouse input goes to the view as touches, at window pixels divided by
    // `scale` (the view's points); a resized window gives the view its size
    // divided by `scale`.
    void attach(EglView* view, float scale);
    // Called with true when the window is minimised, false when restored.
    void setIconifyHandler(std::function<void(bool)> handler) { _onIconify = std::move(handler); }

    // Handles what the window system queued: input, resizing, close, minimise.
    void pollEvents();
    // The window's close button was pressed.
    bool shouldClose() const;
    // The connection to the display broke (the window system went away):
    // nothing shows or arrives any more.
    bool isDisplayLost() const;
    // Watches the connection from a thread of its own. When the display
    // hangs up, isDisplayLost turns true; when the window is still open
    // `grace` later (the main thread stuck in the driver's present, which
    // does not return on a broken connection), `stuck` is called on that
    // thread: it is expected to end the process. It is also called when the
    // X library itself meets the broken connection first.
    void watchDisplay(std::function<void()> stuck, std::chrono::milliseconds grace);

    // The window's class (WM_CLASS) on X11, whatever its title.
    static constexpr const char* kWindowClass = "ge-client";

private:
    DesktopWindow() = default;
    static DesktopWindow* from(GLFWwindow* window);
    void mouseButton(int button, int action);
    void cursorMoved(double x, double y);
    void scrolled(double x, double y);
    void keyChanged(int key, int action);
    void characterTyped(unsigned int codepoint);
    void resized(int width, int height);
    void stopWatching();

    GLFWwindow* _window = nullptr;
    EglView* _view = nullptr;  // not retained: the Director's GL view holds it
    float _scale = 1.0f;
    MouseInput _mouse;
    std::function<void(bool)> _onIconify;
    int _backKeyHeldBy = 0;  // the key that pressed the back key, 0 when up
    std::atomic<bool> _displayLost = false;
    std::thread _watch;
    int _watchStop = -1;  // eventfd that ends the watch
};

}  // namespace ge
