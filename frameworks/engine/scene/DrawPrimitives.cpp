/*
 * Draws shapes at once through GL from vertex arrays in client memory. Point lists are checked
 * first, circles and curves come from the shapes helpers; then prepare() puts the program,
 * matrices and colour in place and drawArrays() issues one call and counts it. The program, its
 * uniform locations, the current colour and the point size sit in one state shared by the whole
 * namespace, so a colour or size holds until it is set again. The program is fetched by the first
 * draw that needs it.
 */
#include "scene/DrawPrimitives.h"

#include <GLES2/gl2.h>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/PointArray.h"
#include "scene/ShapeGeometry.h"

namespace ge::DrawPrimitives {

namespace {

// releaseProgram() resets the program and the locations but leaves colour and point size, so these
// survive a change of program.
struct State {
    GLProgram* program = nullptr;  // retained while held
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
    bool initialized = false;
    Color4F color{1, 1, 1, 1};
    float pointSize = 1.0f;
};

State& state() {
    static State s;
    return s;
}

// Uses the program with the Director's matrices and the colour; false
// when the program cannot be had.
bool prepare(const Color4F& color) {
    // Costs one flag test once the program is held. After releaseProgram() this is where the next
    // draw fetches it again.
    ensureProgram();
    State& s = state();
    if (!s.program) return false;
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    s.program->use();
    s.program->setUniformsForBuiltins();
    s.program->setUniformLocationWith4f(s.colorLocation, color.r, color.g, color.b, color.a);
    return true;
}

// Draws client-side positions; counts the call for the statistics.
void drawArrays(GLenum mode, const Vec2* vertices, unsigned int count) {
    // With a buffer bound, GL would read the pointer below as an offset into that buffer; binding
    // 0 makes it a memory address. GL reads the memory during glDrawArrays, so callers may pass
    // arrays that live on their own stack.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
}

bool acceptable(const Vec2* points, unsigned int count, const char* operation) {
    if (points && count > 0 && count <= shapes::kMaxShapePoints) return true;
    log("ge: DrawPrimitives: %s refused %u points", operation, count);
    return false;
}

}  // namespace

void ensureProgram() {
    State& s = state();
    // The flag is set only after a successful fetch, so a failed one is tried, and logged, again
    // at the next draw.
    if (s.initialized) return;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (!program) {
        log("ge: DrawPrimitives: no single-colour program");
        return;
    }
    // This reference keeps the program alive for as long as the state points to it;
    // releaseProgram() gives it back.
    program->retain();
    s.program = program;
    s.colorLocation = program->getUniformLocation("u_color");
    s.pointSizeLocation = program->getUniformLocation("u_pointSize");
    s.initialized = true;
}

void releaseProgram() {
    State& s = state();
    if (s.program) s.program->release();
    s.program = nullptr;
    s.colorLocation = s.pointSizeLocation = -1;
    s.initialized = false;
}

void drawPoint(const Vec2& point) { drawPoints(&point, 1); }

void drawPoints(const Vec2* points, unsigned int numberOfPoints) {
    // The points are checked before prepare(), so a refused call leaves the GL state as it was.
    if (!acceptable(points, numberOfPoints, "drawPoints") || !prepare(state().color)) return;
    state().program->setUniformLocationWith1f(state().pointSizeLocation, state().pointSize);
    drawArrays(GL_POINTS, points, numberOfPoints);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    if (!prepare(state().color)) return;
    const Vec2 vertices[2] = {origin, destination};
    drawArrays(GL_LINES, vertices, 2);
}

void drawRect(const Vec2& origin, const Vec2& destination) {
    // Four separate lines, so one rectangle counts as four batches and eight vertices in the
    // statistics.
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // The corners must go round the edge, because drawSolidPoly() fans out from the first one.
    // From (0,0) to (4,2) they are (0,0), (4,0), (4,2), (0,2), giving the triangles 0-1-2 and
    // 0-2-3.
    const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(corners, 4, color);
}

void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon) {
    if (!acceptable(points, numberOfPoints, "drawPoly") || !prepare(state().color)) return;
    // For n points a loop draws n lines, the last one back to the first point; a strip draws n -
    // 1.
    drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, points, numberOfPoints);
}

void drawSolidPoly(const Vec2* points, unsigned int numberOfPoints, const Color4F& color) {
    if (!acceptable(points, numberOfPoints, "drawSolidPoly") || !prepare(color)) return;
    // A fan fills a convex outline correctly. One or two points pass the check, but GL makes no
    // triangle from them.
    drawArrays(GL_TRIANGLE_FAN, points, numberOfPoints);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY) {
    shapes::ShapePoints points = shapes::circle(center, radius, angle, segments, scaleX, scaleY, drawLineToCenter);
    if (points.empty() || !prepare(state().color)) return;
    drawArrays(GL_LINE_STRIP, points.data(), points.size());
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY) {
    // No centre is appended here: the fan starts at the first point of the rim. The fill takes the
    // current colour, while drawSolidRect() and drawSolidPoly() are given theirs.
    shapes::ShapePoints points = shapes::circle(center, radius, angle, segments, scaleX, scaleY, false);
    if (points.empty() || !prepare(state().color)) return;
    drawArrays(GL_TRIANGLE_FAN, points.data(), points.size());
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments) {
    shapes::ShapePoints points = shapes::quadBezier(origin, control, destination, segments);
    if (points.empty() || !prepare(state().color)) return;
    drawArrays(GL_LINE_STRIP, points.data(), points.size());
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments) {
    shapes::ShapePoints points = shapes::cubicBezier(origin, control1, control2, destination, segments);
    if (points.empty() || !prepare(state().color)) return;
    drawArrays(GL_LINE_STRIP, points.data(), points.size());
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments) {
    if (!config) {
        log("ge: DrawPrimitives: drawCardinalSpline without control points");
        return;
    }
    const std::vector<Vec2>& controls = config->getControlPoints();
    shapes::ShapePoints points = shapes::cardinalSpline(controls.data(), static_cast<unsigned int>(controls.size()),
                                                        tension, segments);
    if (points.empty() || !prepare(state().color)) return;
    drawArrays(GL_LINE_STRIP, points.data(), points.size());
}

void drawCatmullRom(PointArray* points, unsigned int segments) { drawCardinalSpline(points, 0.5f, segments); }

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    state().color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setDrawColor4F(float r, float g, float b, float a) { state().color = Color4F(r, g, b, a); }

void setPointSize(float pointSize) {
    // Scaled when set, not when drawn: 4 points at a factor of 2 are stored as 8, and a later
    // change of the factor needs a new call.
    state().pointSize = pointSize * Director::getInstance()->getContentScaleFactor();
}

}  // namespace ge::DrawPrimitives
