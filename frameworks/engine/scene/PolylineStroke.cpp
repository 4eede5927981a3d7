/*
 * Builds strip vertices in two passes: the first offsets each point to both sides along a
 * direction chosen from its neighbours, the second swaps pairs that would twist the strip. The
 * second pass relies on geLineIntersectParameter to tell whether the diagonals of a quad cross.
 */
#include "scene/PolylineStroke.h"

#include <algorithm>
#include <cmath>

namespace ge {

namespace {

constexpr float kSharpCorner = 1.2217305f;     // 70 degrees
constexpr float kNearlyStraight = 2.9670596f;  // 170 degrees

Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }

}  // namespace

void gePolylineToStripVertices(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                               unsigned int count) {
    // The offset counts points already done, so n is the total. The point before offset and its
    // vertices must still be in place, since both passes read them.
    const unsigned int n = count + offset;
    if (n <= 1 || !points || !vertices) return;
    const float half = stroke * 0.5f;
    const unsigned int last = n - 1;

    for (unsigned int i = offset; i < n; ++i) {
        const Vec2 p1 = points[i];
        Vec2 direction;
        if (i == 0) {
            direction = perp((p1 - points[1]).getNormalized());
        } else if (i == last) {
            direction = perp((points[i - 1] - p1).getNormalized());
        } else {
            const Vec2 a = (points[i + 1] - p1).getNormalized();
            // Both vectors point away from the corner, so a straight line measures 180 degrees and
            // a hairpin close to 0.
            const Vec2 b = (points[i - 1] - p1).getNormalized();
            // Rounding can push the cosine just past 1; acos must not see it.
            const float angle = std::acos(std::clamp(a.dot(b), -1.0f, 1.0f));
            if (angle < kSharpCorner) {
                // At a sharp corner the pair lies across the bisector, which cuts the tip off
                // square.
                direction = perp(((a + b) * 0.5f).getNormalized());
            } else if (angle < kNearlyStraight) {
                // The pair lies along the bisector. For (0,0), (10,0), (10,10) and stroke 2, the
                // middle point has a 90 degree angle and gets about (9.29, 0.71) and (10.71,
                // -0.71).
                direction = ((a + b) * 0.5f).getNormalized();
            } else {
                // Near 180 degrees a and b almost cancel, so their sum has no dependable
                // direction. The line between the two neighbours is used instead.
                direction = perp((points[i + 1] - points[i - 1]).getNormalized());
            }
        }
        direction = direction * half;
        vertices[2 * i] = p1 + direction;
        vertices[2 * i + 1] = p1 - direction;
    }

    // A pair whose diagonals to the next pair do not cross within the
    // segment makes a twisted quad: swap the next pair.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < last; ++i) {
        const Vec2 p1 = vertices[2 * i];
        const Vec2 p2 = vertices[2 * i + 1];
        const Vec2 p3 = vertices[2 * i + 2];
        const Vec2 p4 = vertices[2 * i + 3];
        float s = 0.0f;
        const bool crosses = geLineIntersectParameter(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &s);
        if (!crosses || !(s >= 0.0f && s <= 1.0f)) {
            vertices[2 * i + 2] = p4;
            vertices[2 * i + 3] = p3;
        }
    }
}

bool geLineIntersectParameter(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy,
                              float* T) {
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) return false;

    // A becomes the origin, so only B, C and D need converting from here on.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;
    const float distAB = std::sqrt(Bx * Bx + By * By);
    const float cosine = Bx / distAB;
    const float sine = By / distAB;

    // Rotate so that A-B lies on the positive x axis.
    float x = Cx * cosine + Cy * sine;
    Cy = Cy * cosine - Cx * sine;
    Cx = x;
    x = Dx * cosine + Dy * sine;
    Dy = Dy * cosine - Dx * sine;
    Dx = x;

    // Equal heights above A-B mean parallel lines, and the division below would be by zero.
    if (Cy == Dy) return false;
    // Finds where C-D crosses height 0. With A (0,0), B (4,0), C (2,-1) and D (2,3) the crossing
    // is at x = 2, so T is 0.5.
    if (T) *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distAB;
    return true;
}

}  // namespace ge
