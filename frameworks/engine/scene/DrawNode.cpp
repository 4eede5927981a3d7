/*
 * Collects shapes as vertices in three growing arrays, for triangles, points and lines, and draws
 * each array with a single GL call. The shape methods only append vertices and mark their array
 * dirty. draw then queues one command for each array that is not empty, and the command's callback
 * uploads the array if it is dirty and draws it. Shapes stay from frame to frame until clear. init
 * must succeed first, as it makes the memory, the GL buffers and the callbacks that the rest
 * relies on.
 */
#include "scene/DrawNode.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "platform-linux/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/RendererEnvironment.h"
#include "scene/PointArray.h"
#include "scene/ShapeGeometry.h"

namespace ge {

namespace {

constexpr int kVertexBytes = static_cast<int>(sizeof(V2F_C4B_T2F));
// The byte size of a buffer must fit GL's signed sizes.
constexpr int kMaxVertices = INT_MAX / kVertexBytes;
const char* const kAlphaUniform = "u_alpha";

// (x, y) turned a quarter to the left: (-y, x).
Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Tex2F& texCoords = Tex2F(0, 0)) {
    V2F_C4B_T2F v;
    v.vertices = position;
    v.colors = color;
    v.texCoords = texCoords;
    return v;
}

Tex2F tex(const Vec2& v) { return Tex2F(v.x, v.y); }

// Points the three attributes at the bound array buffer.
void pointAttributesAtBuffer() {
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kVertexBytes,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, vertices)));
    // GL_TRUE normalizes the bytes, so a colour channel of 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexBytes,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexBytes,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, texCoords)));
}

}  // namespace

DrawNode* DrawNode::create(float defaultLineWidth) {
    return createWith<DrawNode>([defaultLineWidth](DrawNode* node) {
        // Both widths are set, so that clear returns to the width given here.
        node->_lineWidth = node->_defaultLineWidth = defaultLineWidth;
        return node->init();
    });
}

DrawNode::DrawNode(float defaultLineWidth) : _lineWidth(defaultLineWidth), _defaultLineWidth(defaultLineWidth) {}

DrawNode::~DrawNode() {
    for (Buffer* buffer : {&_triangles, &_points, &_lines}) {
        std::free(buffer->vertices);
        buffer->vertices = nullptr;
        // The name is 0 when init failed before setupBuffer ran, and then there is nothing to
        // delete.
        if (buffer->vbo) glDeleteBuffers(1, &buffer->vbo);
    }
    if (_usesVAO) {
        // Binds array 0 first, so that none of the arrays about to be deleted is the current one.
        GL::bindVAO(0);
        const GLExtensionFunctions& procs = glExtensions();
        for (Buffer* buffer : {&_triangles, &_points, &_lines}) {
            if (buffer->vao && procs.deleteVertexArraysOES) procs.deleteVertexArraysOES(1, &buffer->vao);
        }
    }
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    // The memory must come before setupBuffer, which sizes and fills each GL buffer from the
    // capacity and pointer reserved here.
    if (!reserveTriangles(INITIAL_TRIANGLE_CAPACITY) || !reservePoints(INITIAL_POINT_CAPACITY) ||
        !reserveLines(INITIAL_LINE_CAPACITY)) {
        return false;
    }

    const GLExtensionFunctions& procs = glExtensions();
    // The vertex array path needs all three functions. If one is missing, bindBuffer sets the
    // attributes up again for each draw.
    _usesVAO = renderenv::supportsShareableVAO() && procs.genVertexArraysOES && procs.bindVertexArrayOES &&
               procs.deleteVertexArraysOES;
    for (Buffer* buffer : {&_triangles, &_points, &_lines}) setupBuffer(*buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The callbacks read the transform and flags of the frame being drawn.
    _triangles.command.func = [this] { onDraw(_drawTransform, _drawFlags); };
    _points.command.func = [this] { onDrawGLPoint(_drawTransform, _drawFlags); };
    _lines.command.func = [this] { onDrawGLLine(_drawTransform, _drawFlags); };
    _triangles.dirty = _points.dirty = _lines.dirty = true;
    return true;
}

void DrawNode::setupBuffer(Buffer& buffer) {
    if (_usesVAO) {
        glExtensions().genVertexArraysOES(1, &buffer.vao);
        GL::bindVAO(buffer.vao);
    }
    glGenBuffers(1, &buffer.vbo);
    // Must be bound before pointAttributesAtBuffer: each attribute pointer records the buffer that
    // is bound at the time of the call, and the vertex array keeps that record.
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kVertexBytes) * buffer.capacity, buffer.vertices,
                 GL_STREAM_DRAW);
    if (_usesVAO) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        pointAttributesAtBuffer();
        GL::bindVAO(0);
    }
}

// ---------------------------------------------------------------- buffers

bool DrawNode::reserve(Buffer& buffer, int n) {
    // Written as a subtraction because buffer.count + n could overflow an int. Once this check
    // passes, the sums below are within range.
    if (n < 0 || n > kMaxVertices - buffer.count) {
        log("ge: DrawNode: cannot hold %d more vertices", n);
        return false;
    }
    if (buffer.capacity >= buffer.count + n) return true;
    // Grows by the larger of the request and itself, so at least doubles.
    const int growth = std::max(n, buffer.capacity);
    // With capacity 256, count 250 and a request for 10, growth is 256 and the new capacity 512. A
    // request for 1000 gives 1256, enough for the 1250 needed. When capped at kMaxVertices the
    // room still suffices, as the first check has shown that count + n fits.
    const int capacity = growth > kMaxVertices - buffer.capacity ? kMaxVertices : buffer.capacity + growth;
    // On success the block may have moved, so callers take a pointer into the array only after
    // reserving. On failure realloc leaves the old block alone, and the shapes already collected
    // stay usable.
    void* grown = std::realloc(buffer.vertices, static_cast<size_t>(capacity) * kVertexBytes);
    if (!grown) {
        log("ge: DrawNode: out of memory for %d vertices", capacity);
        return false;
    }
    buffer.vertices = static_cast<V2F_C4B_T2F*>(grown);
    buffer.capacity = capacity;
    return true;
}

bool DrawNode::append(Buffer& buffer, const V2F_C4B_T2F* vertices, int n) {
    // Adds all n vertices or none. The source must not lie inside the buffer itself, since reserve
    // may move it.
    if (!reserve(buffer, n)) return false;
    std::copy(vertices, vertices + n, buffer.vertices + buffer.count);
    buffer.count += n;
    buffer.dirty = true;
    return true;
}

void DrawNode::clear() {
    // Only the counts are reset; the memory is kept, so refilling the node up to its old size
    // needs no allocation.
    _triangles.count = _points.count = _lines.count = 0;
    _triangles.dirty = _points.dirty = _lines.dirty = true;
    _lineWidth = _defaultLineWidth;
}

// ---------------------------------------------------------------- drawing

void DrawNode::addToRenderer(Buffer& buffer, Renderer* renderer) {
    // An empty array queues no command, so it costs no state change and no draw call.
    if (buffer.count == 0) return;
    buffer.command.init(_globalZOrder, _drawTransform, _drawFlags);
    renderer->addCommand(&buffer.command, this);
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer) return;
    // Copied into members because the callbacks run later, after the arguments of this call may be
    // gone.
    _drawTransform = transform;
    _drawFlags = flags;
    addToRenderer(_triangles, renderer);
    addToRenderer(_points, renderer);
    addToRenderer(_lines, renderer);
}

void DrawNode::bindBuffer(Buffer& buffer) {
    if (buffer.dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        // Sends the whole capacity, not only the vertices in use, and so also resizes the GL
        // buffer after the array has grown. What lies beyond count is never drawn, as the draw
        // calls stop at count.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kVertexBytes) * buffer.capacity, buffer.vertices,
                     GL_STREAM_DRAW);
        buffer.dirty = false;
    }
    if (_usesVAO) {
        // The vertex array already knows its buffer and attributes, so nothing else needs binding
        // even if the upload above was skipped.
        GL::bindVAO(buffer.vao);
    } else {
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        pointAttributesAtBuffer();
    }
}

void DrawNode::unbindBuffer() {
    // Unbound after each draw, so that attribute calls made elsewhere do not alter this node's
    // vertex array.
    if (_usesVAO) GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void DrawNode::countDraw(int vertices) {
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(vertices);
    }
}

void DrawNode::onDraw(const Mat4& transform, uint32_t) {
    GLProgramState* state = getGLProgramState();
    if (!state || !state->getGLProgram()) return;
    // The state is shared by every draw node: set this node's opacity just
    // before it is applied.
    state->setUniformFloat(kAlphaUniform, _displayedOpacity / 255.0f);
    state->apply(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    bindBuffer(_triangles);
    glDrawArrays(GL_TRIANGLES, 0, _triangles.count);
    unbindBuffer();
    countDraw(_triangles.count);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t) {
    // Looked up by name instead of taken from the node's program state, so a state set on the node
    // changes how the triangles are drawn but not the lines.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith1f(program->getUniformLocation(kAlphaUniform), _displayedOpacity / 255.0f);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    bindBuffer(_lines);
    // The width is read at render time and applies to the whole array: lines added under different
    // widths are all drawn with the last one set.
    glLineWidth(_lineWidth);
    glDrawArrays(GL_LINES, 0, _lines.count);
    unbindBuffer();
    countDraw(_lines.count);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t) {
    // Points need a program of their own, because their first texture coordinate carries a point
    // size.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith1f(program->getUniformLocation(kAlphaUniform), _displayedOpacity / 255.0f);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    bindBuffer(_points);
    glDrawArrays(GL_POINTS, 0, _points.count);
    unbindBuffer();
    countDraw(_points.count);
}

// ---------------------------------------------------------------- points and lines

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    // The size is stored with the vertex, so points of different sizes share one array and one
    // draw call.
    const V2F_C4B_T2F v = vertex(position, Color4B(color), Tex2F(pointSize, 0));
    append(_points, &v, 1);
}

void DrawNode::drawPoints(const Vec2* positions, unsigned int numberOfPoints, const Color4F& color) {
    drawPoints(positions, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* positions, unsigned int numberOfPoints, float pointSize, const Color4F& color) {
    if (numberOfPoints == 0) return;
    // The upper limit is checked while the number is still unsigned, so the conversion to int
    // below cannot turn negative.
    if (!positions || numberOfPoints > static_cast<unsigned int>(kMaxVertices)) {
        log("ge: DrawNode: drawPoints refused %u points", numberOfPoints);
        return;
    }
    const int n = static_cast<int>(numberOfPoints);
    if (!reservePoints(n)) return;
    const Color4B color4B(color);
    // Taken after the reserve, which may have moved the array. The vertices count only once
    // _points.count is raised.
    V2F_C4B_T2F* out = _points.vertices + _points.count;
    for (int i = 0; i < n; ++i) out[i] = vertex(positions[i], color4B, Tex2F(pointSize, 0));
    _points.count += n;
    _points.dirty = true;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Color4B color4B(color);
    // GL_LINES joins vertices in separate pairs, so neighbouring segments share no vertex and
    // unrelated lines can follow each other in the array.
    const V2F_C4B_T2F line[2] = {vertex(origin, color4B), vertex(destination, color4B)};
    append(_lines, line, 2);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Two opposite corners define the sides: (0, 0) and (4, 3) give a path through (4, 0), (4, 3)
    // and (0, 3) back to the start.
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y), color);
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y), color);
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y), color);
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color) {
    drawLine(p1, p2, color);
    drawLine(p2, p3, color);
    drawLine(p3, p4, color);
    drawLine(p4, p1, color);
}

void DrawNode::drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon, const Color4F& color) {
    // Half the vertex limit, because a closed polygon takes two vertices for each point.
    if (!points || numberOfPoints == 0 || numberOfPoints > static_cast<unsigned int>(kMaxVertices / 2)) {
        log("ge: DrawNode: drawPoly refused %u points", numberOfPoints);
        return;
    }
    const int n = static_cast<int>(numberOfPoints);
    // Four points make 8 vertices when closed and 6 when open. A single open point makes 0 and is
    // dropped quietly below.
    const int vertexCount = closePolygon ? 2 * n : 2 * n - 2;
    if (vertexCount == 0 || !reserveLines(vertexCount)) return;

    const Color4B color4B(color);
    V2F_C4B_T2F* out = _lines.vertices + _lines.count;
    for (int i = 0; i < n - 1; ++i) {
        *out++ = vertex(points[i], color4B);
        *out++ = vertex(points[i + 1], color4B);
    }
    if (closePolygon) {
        *out++ = vertex(points[n - 1], color4B);
        *out++ = vertex(points[0], color4B);
    }
    _lines.count += vertexCount;
    _lines.dirty = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color) {
    // The path is drawn closed. Without the line to the centre its last point already repeats the
    // first, so the closing segment has no length.
    shapes::ShapePoints points = shapes::circle(center, radius, angle, segments, scaleX, scaleY, drawLineToCenter);
    if (!points.empty()) drawPoly(points.data(), points.size(), true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                              const Color4F& color) {
    // Drawn as an open path: closing it would add a straight line from the destination back to the
    // origin.
    shapes::ShapePoints points = shapes::quadBezier(origin, control, destination, segments);
    if (!points.empty()) drawPoly(points.data(), points.size(), false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color) {
    shapes::ShapePoints points = shapes::cubicBezier(origin, control1, control2, destination, segments);
    if (!points.empty()) drawPoly(points.data(), points.size(), false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color) {
    if (!config) {
        log("ge: DrawNode: drawCardinalSpline without control points");
        return;
    }
    // Only a reference to the control points, used within this call; the node keeps neither them
    // nor the config.
    const std::vector<Vec2>& controls = config->getControlPoints();
    shapes::ShapePoints points = shapes::cardinalSpline(controls.data(), static_cast<unsigned int>(controls.size()),
                                                        tension, segments);
    if (!points.empty()) drawPoly(points.data(), points.size(), false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color) {
    // A null array is logged and refused by drawCardinalSpline, so it needs no check here.
    drawCardinalSpline(points, 0.5f, segments, color);
}

// ---------------------------------------------------------------- filled shapes

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    const Color4B c(color);
    // The dot is a square of side 2 * radius made of two triangles. Its texture coordinates give
    // the distance from the centre in radii: length 1 where the circle touches the sides, about
    // 1.41 at the corners. That lets the fragment program tell the disc from the corners.
    const V2F_C4B_T2F a = vertex(Vec2(position.x - radius, position.y - radius), c, Tex2F(-1, -1));
    const V2F_C4B_T2F b = vertex(Vec2(position.x - radius, position.y + radius), c, Tex2F(-1, 1));
    const V2F_C4B_T2F e = vertex(Vec2(position.x + radius, position.y + radius), c, Tex2F(1, 1));
    const V2F_C4B_T2F f = vertex(Vec2(position.x + radius, position.y - radius), c, Tex2F(1, -1));
    const V2F_C4B_T2F triangles[6] = {a, b, e, a, e, f};
    append(_triangles, triangles, 6);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    const Color4B c(color);
    // n is the unit normal of the segment and t, a quarter turn further, points from its end back
    // towards its start. For (0, 0) to (10, 0), n is (0, 1) and t is (-1, 0).
    const Vec2 n = perp(to - from).getNormalized();
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    // With that segment and radius 2, v0 and v1 are (12, -2) and (12, 2), v2 and v3 (10, -2) and
    // (10, 2), v4 and v5 (0, -2) and (0, 2), v6 and v7 (-2, -2) and (-2, 2). The shape thus
    // reaches one radius beyond both ends.
    const Vec2 v0 = to - (nw + tw);
    const Vec2 v1 = to + (nw - tw);
    const Vec2 v2 = to - nw;
    const Vec2 v3 = to + nw;
    const Vec2 v4 = from - nw;
    const Vec2 v5 = from + nw;
    const Vec2 v6 = from - (nw - tw);
    const Vec2 v7 = from + (nw + tw);
    // Two triangles for the cap at the end, two for the body, two for the cap at the start. Across
    // the body the texture coordinates run from -n to n, with length 0 on the axis. In the caps
    // they also grow along the segment, so their length is the distance from the end point in
    // radii.
    const V2F_C4B_T2F triangles[18] = {
        vertex(v0, c, tex(-(n + t))), vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v4, c, tex(-n)),    vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),    vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),    vertex(v7, c, tex(t + n)), vertex(v5, c, tex(n)),
    };
    append(_triangles, triangles, 18);
}

void DrawNode::drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // 9k - 6 vertices must stay countable.
    if (!vertices || count < 3 || count > kMaxVertices / 9) {
        log("ge: DrawNode: drawPolygon needs at least 3 vertices, got %d", vertices ? count : 0);
        return;
    }
    const bool outline = borderWidth > 0.0f && borderColor.a > 0.0f;
    // The fill takes 3 vertices for each of count - 2 triangles, and the border 6 for each edge.
    // Four corners need 6 without a border and 6 + 24 = 30 with one, which is 9 * 4 - 6.
    const int vertexCount = outline ? 9 * count - 6 : 3 * (count - 2);
    if (!reserveTriangles(vertexCount)) return;

    const Color4B fill(fillColor);
    V2F_C4B_T2F* out = _triangles.vertices + _triangles.count;
    // A fan around the first vertex: four corners give triangles 0-1-2 and 0-2-3. This suits
    // convex polygons; a concave one may be filled outside its outline.
    for (int i = 0; i < count - 2; ++i) {
        *out++ = vertex(vertices[0], fill);
        *out++ = vertex(vertices[i + 1], fill);
        *out++ = vertex(vertices[i + 2], fill);
    }

    if (outline) {
        struct ExtrudeVertex {
            Vec2 offset;
            Vec2 normal;
        };
        auto* extrude = static_cast<ExtrudeVertex*>(std::malloc(sizeof(ExtrudeVertex) * static_cast<size_t>(count)));
        if (!extrude) {
            log("ge: DrawNode: out of memory for a polygon border of %d vertices", count);
            // The count has not been raised yet, so the fill vertices already written are ignored
            // and the polygon is left out as a whole.
            return;
        }
        for (int i = 0; i < count; ++i) {
            // Adding count keeps the index from going negative: for i = 0 and four corners it is
            // 3, the last corner.
            const Vec2 a = vertices[(i - 1 + count) % count];
            const Vec2 b = vertices[i];
            const Vec2 c = vertices[(i + 1) % count];
            const Vec2 na = perp(b - a).getNormalized();
            const Vec2 nb = perp(c - b).getNormalized();
            // The offset is the mitre at this corner, scaled so that it lies exactly 1 away from
            // both adjoining edges. Normals (1, 0) and (0, 1) have dot product 0 and give (1, 1);
            // on a straight run, where both normals are equal, it is that normal itself.
            extrude[i] = {(na + nb) * (1.0f / (na.dot(nb) + 1.0f)), nb};
        }
        const Color4B border(borderColor);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            // The border reaches borderWidth to each side of the edge, so it is twice that wide in
            // total. Which side is inner depends on the winding of the points, but the area
            // covered is the same.
            const Vec2 inner0 = vertices[i] - extrude[i].offset * borderWidth;
            const Vec2 inner1 = vertices[j] - extrude[j].offset * borderWidth;
            const Vec2 outer0 = vertices[i] + extrude[i].offset * borderWidth;
            const Vec2 outer1 = vertices[j] + extrude[j].offset * borderWidth;
            // The edge's own normal, not the mitre, goes into the texture coordinates: they run
            // from -m to m across the border, with length 0 on the polygon's edge and 1 on both
            // rims.
            const Vec2 m = extrude[i].normal;
            *out++ = vertex(inner0, border, tex(-m));
            *out++ = vertex(inner1, border, tex(-m));
            *out++ = vertex(outer1, border, tex(m));
            *out++ = vertex(inner0, border, tex(-m));
            *out++ = vertex(outer0, border, tex(m));
            *out++ = vertex(outer1, border, tex(m));
        }
        std::free(extrude);
    }
    // Raised only after everything is written, and by the exact number reserved, so vertexCount
    // must match what the loops above write.
    _triangles.count += vertexCount;
    _triangles.dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Listed in order around the rectangle, since the fan in drawPolygon follows the order of the
    // points.
    const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(corners, 4, color);
}

void DrawNode::drawSolidPoly(const Vec2* points, unsigned int numberOfPoints, const Color4F& color) {
    // A number too large for int becomes INT_MAX, which drawPolygon refuses as over its limit,
    // instead of wrapping to a negative count.
    const int count = numberOfPoints > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(numberOfPoints);
    // A border width of 0 turns the outline off, so the border colour is not used.
    drawPolygon(points, count, color, 0.0f, Color4F(0, 0, 0, 0));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color) {
    shapes::ShapePoints points = shapes::circle(center, radius, angle, segments, scaleX, scaleY, false);
    // The last point repeats the first: the polygon takes the others.
    if (!points.empty()) drawSolidPoly(points.data(), segments, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    const Color4B c(color);
    // The texture coordinates stay at (0, 0), as in a polygon's fill; only dots, segments and
    // borders carry distances there.
    const V2F_C4B_T2F triangle[3] = {vertex(p1, c), vertex(p2, c), vertex(p3, c)};
    append(_triangles, triangle, 3);
}

}  // namespace ge
