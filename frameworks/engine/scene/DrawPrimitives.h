#pragma once
// Immediate drawing: each function draws one shape at once with the
// single-colour program, the Director's current matrices and the current
// colour. Meant for custom drawing callbacks that run while the renderer
// draws. Main thread only.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Vec2.h"

namespace ge {
class PointArray;
}

namespace ge::DrawPrimitives {

// Fetches and holds the single-colour program (once).
void ensureProgram();
// Lets the program go; the next draw fetches it again (after the program
// cache was rebuilt, for instance).
void releaseProgram();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(const Vec2& origin, const Vec2& destination);
// Filled in the given colour; the current colour is left as it was.
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
// A line loop when closed, else a line strip.
void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon);
void drawSolidPoly(const Vec2* points, unsigned int numberOfPoints, const Color4F& color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
// The cardinal spline of tension 0.5.
void drawCatmullRom(PointArray* points, unsigned int segments);

// The current colour: bytes are divided by 255.
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void setDrawColor4F(float r, float g, float b, float a);
// In points: the size given to GL is scaled by the content scale factor.
void setPointSize(float pointSize);

}  // namespace ge::DrawPrimitives
