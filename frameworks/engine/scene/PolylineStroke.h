#pragma once
// Turns a polyline into the vertices of a triangle strip of constant width:
// every point gets a left and a right vertex at half the stroke from it,
// bent at corners, and pairs that would make the strip cross are swapped.
#include "core/math/Vec2.h"

namespace ge {

// Recomputes points offset .. offset + count - 1 of `points` into
// vertices[2i] and vertices[2i + 1] (room for two vertices per point), then
// repairs crossing pairs from the point before offset on. Fewer than two
// points in all write nothing.
void gePolylineToStripVertices(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                               unsigned int count);

// Whether the line through A and B meets the line through C and D; *T is
// where along A-B (0 at A, 1 at B). False for parallel lines or when A equals
// B or C equals D.
bool geLineIntersectParameter(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy,
                              float* T);

}  // namespace ge
