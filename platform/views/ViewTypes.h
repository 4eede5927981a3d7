#pragma once
// Plain values the view toolkit shares: colours, fonts, text alignment and
// the touch a view is handed.
#include <cstdint>
#include <string>

namespace platform::ui {

// Geometry in points, as doubles (the layout arithmetic of the screens is
// specified in them).
struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double minX() const { return x; }
    double midX() const { return x + width * 0.5; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double midY() const { return y + height * 0.5; }
    double maxY() const { return y + height; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};
// Insets of a rectangle's edges (positive moves an edge inwards).
struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    bool operator==(const EdgeInsets&) const = default;
};

struct Color {
    double r = 0, g = 0, b = 0, a = 0;

    static Color rgba(double r, double g, double b, double a = 1.0) { return {r, g, b, a}; }
    // A grey: red = green = blue = white.
    static Color white(double white, double alpha = 1.0) { return {white, white, white, alpha}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color red() { return {1, 0, 0, 1}; }
    bool isClear() const { return a <= 0.0; }
    bool operator==(const Color&) const = default;
};

// A font by name and size in points. An empty name is the system font;
// names ending in "-Bold" (and the bold system font) draw bold.
struct Font {
    std::string name;
    double size = 17.0;
    bool bold = false;

    static Font system(double size) { return {"", size, false}; }
    static Font boldSystem(double size) { return {"", size, true}; }
    static Font named(const std::string& name, double size);
    bool operator==(const Font&) const = default;
};

enum class TextAlignment { Natural, Left, Center, Right };

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class View;
class Window;

// One finger on the screen. Locations are in the window's points (origin
// at the top left).
struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    Point location;
    Point previousLocation;
    View* view = nullptr;      // the view the touch began on
    Window* window = nullptr;

    // The location in `view`'s own coordinates (the window's when null).
    Point locationInView(const View* view) const;
};

}  // namespace platform::ui
