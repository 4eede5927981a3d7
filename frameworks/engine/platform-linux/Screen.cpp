/*
 * Keeps the screen's size in points and its scale in two process-wide values, replaced together or
 * not at all.
 */
#include "platform-linux/Screen.h"

#include "core/Log.h"

namespace ge {

namespace {
Size g_pointSize(320, 568);
float g_scale = 2.0f;
}  // namespace

Rect Screen::getMainScreenBounds() { return Rect(0, 0, g_pointSize.width, g_pointSize.height); }

float Screen::getMainScreenScale() { return g_scale; }

bool Screen::setMainScreen(const Size& pointSize, float scale) {
    // Written as a negation so that a NaN, which fails every comparison, is refused too.
    if (!(pointSize.width > 0 && pointSize.height > 0 && scale > 0)) {
        log("ge: screen %gx%g points at scale %g refused", pointSize.width, pointSize.height, scale);
        return false;
    }
    g_pointSize = pointSize;
    g_scale = scale;
    return true;
}

}  // namespace ge
