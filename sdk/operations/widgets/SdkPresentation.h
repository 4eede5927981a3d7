#pragma once
// How the SDK's screens show one another: over the current context, with
// the presented view's background black at 50 %, animated.
#include "views/ViewController.h"
#include "views/Window.h"

namespace sdk_screens {

namespace ui = platform::ui;

// The key window's root controller (the window is made when missing).
ui::ViewController* rootController();
// The top of the presented chain from the key window's root controller.
ui::ViewController* topController();
// Backdrop, style and an animated presentation from `from` (false, logged,
// when `from` is null or cannot present).
bool presentOverContext(ui::ViewController* from, ui::ViewController* screen);
// Fonts of the screens.
inline ui::Font helvetica(double size) { return ui::Font::named("Helvetica", size); }
inline ui::Font helveticaBold(double size) { return ui::Font::named("Helvetica-Bold", size); }
// The main screen's width and height in points, now.
double screenWidth();
double screenHeight();

}  // namespace sdk_screens
