/*
 * Finds the pixel rectangles in which a new frame differs from a kept one. findFrameDamage pairs
 * the quads by index, turns each changed pair into screen bounds with quadPixelBounds and merges
 * the results; false means the rectangles must not be relied on and the whole frame has to be
 * drawn. FrameRecord::view lends a record's data without copying, and keep copies such a view into
 * a record that can be the earlier side of a later comparison.
 */
#include "renderer/FrameDamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ge {

namespace {

// Changed quads compared one by one; past this many the frame is drawn whole
// before any merging is tried.
constexpr size_t kMaxChangedQuadRects = 1024;

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rectangles that overlap or touch become one, until none do.
void mergeRects(std::vector<PixelRect>& rects) {
    bool merged = true;
    // A united rectangle can reach one that was already passed over, so the passes repeat until
    // one of them merges nothing.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size();) {
                if (rectsOverlap(rects[i], rects[j])) {
                    rects[i] = unite(rects[i], rects[j]);
                    // The last rectangle fills the gap and j stays where it is, so the moved one
                    // is compared next.
                    rects[j] = rects.back();
                    rects.pop_back();
                    merged = true;
                } else {
                    ++j;
                }
            }
        }
    }
}

}  // namespace

bool FrameRecord::Settings::operator==(const Settings& other) const {
    return std::memcmp(viewport, other.viewport, sizeof viewport) == 0 && framebuffer == other.framebuffer &&
           std::memcmp(clearColour, other.clearColour, sizeof clearColour) == 0 && resources == other.resources &&
           surface == other.surface;
}

// The pointers lead into this record's vectors, so the view holds only until those change or the
// record goes.
FrameRecord::View FrameRecord::view() const {
    View frame;
    frame.valid = valid;
    frame.settings = settings;
    frame.projection = projection;
    frame.quads = quads.data();
    frame.quadCount = quads.size();
    frame.stateOfQuad = stateOfQuad.data();
    frame.states = states.data();
    frame.stateCount = states.size();
    return frame;
}

// The view must not come from this same record, because assign cannot read from the vector it is
// filling.
void FrameRecord::keep(const View& frame) {
    valid = frame.valid;
    settings = frame.settings;
    projection = frame.projection;
    quads.assign(frame.quads, frame.quads + frame.quadCount);
    stateOfQuad.assign(frame.stateOfQuad, frame.stateOfQuad + frame.quadCount);
    states.assign(frame.states, frame.states + frame.stateCount);
}

bool rectsOverlap(const PixelRect& a, const PixelRect& b) {
    // Touching counts: the merged rectangle then covers both and no more.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

bool quadPixelBounds(const V3F_C4B_T2F_Quad& quad, const Mat4& projection, const int viewport[4],
                     PixelRect* bounds) {
    const V3F_C4B_T2F* corners[4] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    const float* p = projection.m;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const V3F_C4B_T2F* corner : corners) {
        const Vec3& v = corner->vertices;
        const float w = p[3] * v.x + p[7] * v.y + p[11] * v.z + p[15];
        // Dividing by a zero or negative w would give meaningless bounds. The negated test also
        // rejects a NaN.
        if (!(w > 1.0e-6f)) return false;
        const float x = (p[0] * v.x + p[4] * v.y + p[8] * v.z + p[12]) / w;
        const float y = (p[1] * v.x + p[5] * v.y + p[9] * v.z + p[13]) / w;
        // Maps -1..1 to the viewport: with an origin of 0 and a width of 800, x = -0.5 lands on
        // pixel 200.
        const float wx = static_cast<float>(viewport[0]) + (x + 1.0f) * 0.5f * static_cast<float>(viewport[2]);
        const float wy = static_cast<float>(viewport[1]) + (y + 1.0f) * 0.5f * static_cast<float>(viewport[3]);
        minX = std::min(minX, wx);
        maxX = std::max(maxX, wx);
        minY = std::min(minY, wy);
        maxY = std::max(maxY, wy);
    }
    if (!(minX <= maxX && minY <= maxY)) return false;  // a NaN
    // A pixel of margin for rounding; clamped to the viewport, which also
    // keeps huge coordinates out of int.
    const float left = static_cast<float>(viewport[0]);
    const float bottom = static_cast<float>(viewport[1]);
    const float right = left + static_cast<float>(viewport[2]);
    const float top = bottom + static_cast<float>(viewport[3]);
    // For example, minX 10.4 and maxX 20.2 give 9 to 22 inside a large enough viewport.
    const float x0 = std::max(left, std::floor(minX) - 1.0f);
    const float y0 = std::max(bottom, std::floor(minY) - 1.0f);
    const float x1 = std::min(right, std::ceil(maxX) + 1.0f);
    const float y1 = std::min(top, std::ceil(maxY) + 1.0f);
    // A quad wholly outside the viewport is a success with empty bounds, which findFrameDamage
    // leaves out.
    if (x1 <= x0 || y1 <= y0) {
        *bounds = PixelRect{};
        return true;
    }
    *bounds = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

bool findFrameDamage(const FrameRecord& before, const FrameRecord::View& now, std::vector<PixelRect>* damage) {
    damage->clear();
    if (!before.valid || !now.valid || !(before.settings == now.settings)) return false;
    if (std::memcmp(before.projection.m, now.projection.m, sizeof now.projection.m) != 0) return false;
    if (before.quads.size() != now.quadCount) return false;
    const int* viewport = now.settings.viewport;
    for (size_t i = 0; i < now.quadCount; ++i) {
        // States are compared by value through each frame's own index, so a different numbering
        // alone is no change.
        const bool sameState = before.states[before.stateOfQuad[i]] == now.states[now.stateOfQuad[i]];
        if (sameState && std::memcmp(&before.quads[i], &now.quads[i], sizeof(V3F_C4B_T2F_Quad)) == 0) continue;
        PixelRect was, is;
        if (!quadPixelBounds(before.quads[i], before.projection, viewport, &was) ||
            !quadPixelBounds(now.quads[i], now.projection, viewport, &is)) {
            return false;
        }
        // The old place has to be repainted without the quad and the new place with it, so a
        // changed quad adds up to two rectangles; 513 visible ones make 1026 and pass the limit.
        if (was.width > 0) damage->push_back(was);
        if (is.width > 0) damage->push_back(is);
        if (damage->size() > kMaxChangedQuadRects) return false;
    }
    mergeRects(*damage);
    if (damage->size() > static_cast<size_t>(kMaxDamageRects)) return false;
    int64_t area = 0;
    for (const PixelRect& rect : *damage) area += static_cast<int64_t>(rect.width) * rect.height;
    // Merged rectangles no longer overlap, so the sum counts no pixel twice. Damage may cover at
    // most half the viewport: 240000 pixels of 800 by 600. An unchanged frame returns true with an
    // empty list.
    return area * 2 <= static_cast<int64_t>(viewport[2]) * viewport[3];
}

}  // namespace ge
