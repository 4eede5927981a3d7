#pragma once
// The main screen the platform shows the game on: its bounds in points and
// the scale from points to pixels. There is no physical screen here; the
// values come from the command line or configuration, with the defaults of
// a 640 x 1136 pixel phone.
#include "core/math/Geometry.h"

namespace ge {

class Screen {
public:
    static Rect getMainScreenBounds();
    static float getMainScreenScale();
    // A size or scale at or below zero is refused (logged).
    static bool setMainScreen(const Size& pointSize, float scale);
};

}  // namespace ge
