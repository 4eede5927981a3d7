/*
 * Converts stored positions, scales and sizes into engine values by switching on a type code, with
 * one file-local resolution factor shared by all three conversions.
 */
#include "scenebuilder/SBPositioning.h"

#include <cmath>

#include "scene/Node.h"

namespace scenebuilder {

namespace {
float g_resolutionScale = 1.0f;

// Single-precision product, then the division by 100, truncated toward zero.
float percentOf(float whole, float percent) {
    // For a whole of 333 and 50 percent the product is 16650, the quotient 166.5 and the result
    // 166; a whole of -333 gives -166.
    const float product = whole * percent;
    return std::trunc(product / 100.0f);
}
}  // namespace

float resolutionScale() { return g_resolutionScale; }
void setResolutionScale(float scale) { g_resolutionScale = scale; }

ge::Vec2 resolvePosition(const ge::Vec2& position, int type, const ge::Size& containerSize,
                         const std::string& /*propertyName*/) {
    const float x = position.x;
    const float y = position.y;
    const float w = containerSize.width;
    const float h = containerSize.height;
    // In a 480 by 320 container, the stored position (10, 20) gives (10, 300) for type 1, (470,
    // 300) for type 2, (470, 20) for type 3 and (48, 64) for type 4.
    switch (type) {
        case 0: return {x, y};
        case 1: return {x, h - y};
        case 2: return {w - x, h - y};
        case 3: return {w - x, y};
        case 4: return {percentOf(w, x), percentOf(h, y)};
        case 5: return {x * g_resolutionScale, y * g_resolutionScale};
        default: return {0.0f, 0.0f};
    }
}

void applyScaleWithType(ge::Node* node, float scaleX, float scaleY, int type, const std::string& /*propertyName*/) {
    if (!node) return;
    // A type other than 1 passes both scales through unchanged.
    if (type == 1) {
        scaleX *= g_resolutionScale;
        scaleY *= g_resolutionScale;
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

ge::Size resolveSize(const ge::Size& size, int type, const ge::Size& containerSize, bool* unknownType) {
    const float a = size.width;
    const float b = size.height;
    const float w = containerSize.width;
    const float h = containerSize.height;
    // Cleared first, so a flag reused between calls tells about this call alone.
    if (unknownType) *unknownType = false;
    switch (type) {
        case 0: return {a, b};
        // A stored 50 by 25 in a 480 by 320 container gives 240 by 80.
        case 1: return {percentOf(a, w), percentOf(b, h)};
        case 2: return {w - a, h - b};
        case 3: return {percentOf(a, w), b};
        case 4: return {a, percentOf(b, h)};
        case 5: return {a * g_resolutionScale, b * g_resolutionScale};
        default:
            if (unknownType) *unknownType = true;
            return {a, b};
    }
}

}  // namespace scenebuilder
