#pragma once
// A node that keeps vector shapes until cleared. Shapes become vertices in
// three growable buffers: triangles (filled shapes, anti-aliased dots,
// segments and polygon borders, whose texture coordinates carry the distance
// to the edge), points and lines. Each non-empty buffer is drawn once per
// frame by its own custom command; a buffer is uploaded to GL only after it
// changed.
#include <GLES2/gl2.h>

#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/TextureProtocol.h"
#include "renderer/Types.h"
#include "scene/Node.h"

namespace ge {

class PointArray;

class DrawNode : public Node, public BlendProtocol {
public:
    static constexpr float DEFAULT_LINE_WIDTH = 2.0f;
    // Vertices each buffer holds after init.
    static constexpr int INITIAL_TRIANGLE_CAPACITY = 512;
    static constexpr int INITIAL_POINT_CAPACITY = 64;
    static constexpr int INITIAL_LINE_CAPACITY = 256;

    // Null when init fails.
    static DrawNode* create(float defaultLineWidth = DEFAULT_LINE_WIDTH);

    // --- points and lines (drawn as GL points and lines) ----------------------
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* positions, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* positions, unsigned int numberOfPoints, float pointSize, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    // One line per pair of neighbours, plus the closing line when closed.
    void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    // Angle in radians; segments + 1 points, the centre appended on request.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    // An open curve of segments + 1 points through the control points.
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    // The cardinal spline of tension 0.5.
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);

    // --- filled shapes (triangles) ---------------------------------------------
    // A disc of the radius, anti-aliased by the shader.
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // A thick line with round caps.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A convex polygon filled as a fan, with a border of the width outside and
    // inside the edges when the width is positive and the border colour not
    // fully transparent. Fewer than three vertices draw nothing.
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* points, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Forgets every shape and restores the default line width; the buffers
    // keep their capacity.
    void clear();

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    // GL line width of the lines.
    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    virtual void onDraw(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLLine(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLPoint(const Mat4& transform, uint32_t flags);

    bool init() override;

    explicit DrawNode(float defaultLineWidth = DEFAULT_LINE_WIDTH);
    ~DrawNode() override;

protected:
    // One vertex buffer: CPU copy, GL objects and its render command.
    struct Buffer {
        GLuint vao = 0;
        GLuint vbo = 0;
        int capacity = 0;
        int count = 0;
        V2F_C4B_T2F* vertices = nullptr;
        bool dirty = false;
        CustomCommand command;
    };

    // Make room for n more vertices: the capacity grows by the larger of n
    // and itself. False (logged) when n is negative, the capacity would pass
    // the engine's limit or the memory cannot be had; the buffer is then
    // unchanged.
    bool reserveTriangles(int n) { return reserve(_triangles, n); }
    bool reservePoints(int n) { return reserve(_points, n); }
    bool reserveLines(int n) { return reserve(_lines, n); }

    static bool reserve(Buffer& buffer, int n);
    // Reserves and appends n vertices; false when the room cannot be had.
    static bool append(Buffer& buffer, const V2F_C4B_T2F* vertices, int n);
    void setupBuffer(Buffer& buffer);
    // Uploads when dirty and binds the buffer's vertex layout.
    void bindBuffer(Buffer& buffer);
    void unbindBuffer();
    void addToRenderer(Buffer& buffer, Renderer* renderer);
    static void countDraw(int vertices);

    Buffer _triangles;
    Buffer _points;
    Buffer _lines;
    bool _usesVAO = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    float _lineWidth;
    float _defaultLineWidth;
    // The frame's transform and flags for the commands' callbacks.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

}  // namespace ge
