#pragma once
// Where the two decorative side images go. The scene is designed 640 units
// wide and 1136 tall and scaled to the screen height; a screen with more
// than 10 points to spare on each side gets "bg_left.jpg" and
// "bg_right.jpg" over the edges of the GL content.
#include "core/math/Geometry.h"

namespace ge {

struct SideImageFrames {
    static constexpr const char* kLeftImage = "bg_left.jpg";
    static constexpr const char* kRightImage = "bg_right.jpg";
    static constexpr double kDesignWidth = 640;
    static constexpr double kDesignHeight = 1136;
    // At least this many design units of each image show.
    static constexpr double kMinimumWidth = 96;

    bool shown = false;
    Rect left;
    Rect right;
};

// Frames in points for a screen of the given size in points. When the
// margins are narrower than 96 design units the images overhang the screen
// edges; the left one then starts at a negative x.
SideImageFrames computeSideImageFrames(double screenWidth, double screenHeight);

}  // namespace ge
