// The draw node's buffers, shape geometry and pixels, and the immediate
// drawing functions.
#include <functional>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "scene/PointArray.h"
#include "core/Configuration.h"
#include "scene/DrawNode.h"
#include "scene/DrawPrimitives.h"
#include "scene/ShapeGeometry.h"

namespace drawtest {
namespace {

using ge::Color4F;
using ge::DrawNode;
using ge::Vec2;

// Reads the buffers a draw node keeps.
class DrawNodeProbe : public DrawNode {
public:
    explicit DrawNodeProbe(float defaultLineWidth = DEFAULT_LINE_WIDTH) : DrawNode(defaultLineWidth) {}
    // The node goes to the autorelease pool, so a test uses the raw pointer without releasing it.
    // A failing init is reported but does not stop the test.
    static DrawNodeProbe* create(float defaultLineWidth = DEFAULT_LINE_WIDTH) {
        auto* node = new DrawNodeProbe(defaultLineWidth);
        EXPECT_TRUE(node->init());
        node->autorelease();
        return node;
    }
    using DrawNode::reserveTriangles;
    // Counts the vertex after the last one as used (no shape adds just one).
    void useOneMoreTriangleVertex() {
        // Copies the last used vertex into the next slot without reserving room first, so the
        // buffer must already hold at least one vertex and have count below capacity. It is the
        // way to reach a count that is not a multiple of 3.
        _triangles.vertices[_triangles.count] = _triangles.vertices[_triangles.count - 1];
        ++_triangles.count;
    }
    // These accessors return references to the live buffers, so count, capacity and the vertices
    // pointer reflect each later draw call. A vertices pointer saved by a test must be read again
    // once the buffer may have grown.
    const Buffer& triangles() const { return _triangles; }
    const Buffer& points() const { return _points; }
    const Buffer& lines() const { return _lines; }
    float lineWidth() const { return _lineWidth; }
};

const Color4F kRed(1, 0, 0, 1);
const Color4F kGreen(0, 1, 0, 1);

// Compares position and texture coordinates within 1e-4 and leaves the colour out, so tests that
// care about colour check it separately. A mismatch is reported without ending the test, so
// callers guard their indices themselves.
void expectVertex(const ge::V2F_C4B_T2F& v, Vec2 position, Vec2 texCoords) {
    EXPECT_NEAR(v.vertices.x, position.x, 1e-4f);
    EXPECT_NEAR(v.vertices.y, position.y, 1e-4f);
    EXPECT_NEAR(v.texCoords.u, texCoords.x, 1e-4f);
    EXPECT_NEAR(v.texCoords.v, texCoords.y, 1e-4f);
}

using DrawNodeTest = DrawingTest;

TEST_F(DrawNodeTest, EachShapeAddsItsVerticesToItsBufferWithoutGrowth) {
    const Vec2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Vec2 triangle[3] = {{0, 0}, {10, 0}, {5, 5}};
    // One shape with the vertex count it must leave in each of the three buffers. Checking all
    // three also catches a shape that writes to the wrong buffer.
    struct Row {
        const char* shape;
        std::function<void(DrawNode*)> draw;
        int triangles, points, lines;
    };
    // Filled shapes are fans of n - 2 triangles: the square gives 2 × 3 = 6, the circle of 8 gives
    // 6 × 3 = 18. A visible border adds 6 vertices per edge, so the bordered square has 6 + 4 × 6
    // = 30. Outlines store 2 vertices per line: the circle of 4 has 5 points, the last on top of
    // the first, and a closing line, hence 5 × 2 = 10; going to the centre adds one more line.
    // Curves are open, so 10 segments give 20.
    const std::vector<Row> rows = {
        {"segment", [](DrawNode* n) { n->drawSegment({0, 0}, {10, 10}, 2, kRed); }, 18, 0, 0},
        {"dot", [](DrawNode* n) { n->drawDot({5, 5}, 3, kRed); }, 6, 0, 0},
        {"triangle", [](DrawNode* n) { n->drawTriangle({0, 0}, {1, 0}, {0, 1}, kRed); }, 3, 0, 0},
        {"bordered square", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 1, kGreen); }, 30, 0, 0},
        {"square, clear border", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 1, Color4F(0, 1, 0, 0)); }, 6,
         0, 0},
        {"square, no border width", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 0, kGreen); }, 6, 0, 0},
        {"solid rect", [](DrawNode* n) { n->drawSolidRect({0, 0}, {4, 4}, kRed); }, 6, 0, 0},
        {"solid circle of 8", [](DrawNode* n) { n->drawSolidCircle({0, 0}, 5, 0, 8, kRed); }, 18, 0, 0},
        {"point", [](DrawNode* n) { n->drawPoint({1, 1}, 4, kRed); }, 0, 1, 0},
        {"points", [&](DrawNode* n) { n->drawPoints(triangle, 3, kRed); }, 0, 3, 0},
        {"line", [](DrawNode* n) { n->drawLine({0, 0}, {5, 5}, kRed); }, 0, 0, 2},
        {"rect", [](DrawNode* n) { n->drawRect({0, 0}, {5, 5}, kRed); }, 0, 0, 8},
        {"closed poly of 3", [&](DrawNode* n) { n->drawPoly(triangle, 3, true, kRed); }, 0, 0, 6},
        {"open poly of 3", [&](DrawNode* n) { n->drawPoly(triangle, 3, false, kRed); }, 0, 0, 4},
        {"circle of 4", [](DrawNode* n) { n->drawCircle({0, 0}, 5, 0, 4, false, kRed); }, 0, 0, 10},
        {"circle of 4 to centre", [](DrawNode* n) { n->drawCircle({0, 0}, 5, 0, 4, true, kRed); }, 0, 0, 12},
        {"quad bezier of 10", [](DrawNode* n) { n->drawQuadBezier({0, 0}, {5, 10}, {10, 0}, 10, kRed); }, 0, 0, 20},
        {"cubic bezier of 5", [](DrawNode* n) { n->drawCubicBezier({0, 0}, {1, 5}, {5, 1}, {9, 9}, 5, kRed); }, 0, 0,
         10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shape);
        // A fresh node per row makes the counts absolute rather than accumulated, and lets the
        // starting capacities be checked before each shape.
        DrawNodeProbe* node = DrawNodeProbe::create();
        EXPECT_EQ(node->triangles().capacity, 512);
        EXPECT_EQ(node->points().capacity, 64);
        EXPECT_EQ(node->lines().capacity, 256);
        row.draw(node);
        EXPECT_EQ(node->triangles().count, row.triangles);
        EXPECT_EQ(node->points().count, row.points);
        EXPECT_EQ(node->lines().count, row.lines);
        // The capacities must be the same as before drawing: every shape here fits in the initial
        // buffers, and reserving room that already exists must not grow them.
        EXPECT_EQ(node->triangles().capacity, 512);
        EXPECT_EQ(node->points().capacity, 64);
        EXPECT_EQ(node->lines().capacity, 256);
    }
}

TEST_F(DrawNodeTest, BuffersGrowByTheLargerOfTheRequestAndTheirCapacity) {
    // 511 used and 3 more: the capacity doubles.
    DrawNodeProbe* full = DrawNodeProbe::create();
    // 170 triangles use 510 vertices. The extra vertex below makes 511, one short of the capacity,
    // so the buffer is not full and yet cannot take another triangle.
    for (int i = 0; i < 170; ++i) full->drawTriangle({0, 0}, {1, 0}, {0, 1}, kRed);
    full->useOneMoreTriangleVertex();
    EXPECT_EQ(full->triangles().capacity, 512);
    // Needs 511 + 3 = 514 vertices. The capacity grows by max(3, 512) = 512 to 1024, not just by
    // the 2 missing slots.
    full->drawTriangle({0, 0}, {1, 0}, {0, 1}, kRed);
    EXPECT_EQ(full->triangles().count, 514);
    EXPECT_EQ(full->triangles().capacity, 1024);
    // What was there survives the move.
    expectVertex(full->triangles().vertices[509], {0, 1}, {0, 0});
    // The extra vertex sits at index 510, so the new triangle fills 511 to 513. Its third corner
    // being here shows that writing continued at the old count after the buffer grew.
    expectVertex(full->triangles().vertices[513], {0, 1}, {0, 0});

    // 600 at once on an empty node: 512 + 600.
    DrawNodeProbe* fan = DrawNodeProbe::create();
    // A fan over 202 points has 200 triangles, which is 600 vertices. That is more than the
    // capacity of 512, so the request decides the growth instead of doubling. Only the number of
    // points matters here; the zigzag shape is arbitrary.
    std::vector<Vec2> polygon(202);
    for (size_t i = 0; i < polygon.size(); ++i) polygon[i] = Vec2(static_cast<float>(i), static_cast<float>(i % 2));
    fan->drawSolidPoly(polygon.data(), static_cast<unsigned int>(polygon.size()), kRed);
    EXPECT_EQ(fan->triangles().count, 600);
    EXPECT_EQ(fan->triangles().capacity, 1112);

    // Points and lines grow the same way.
    for (int i = 0; i < 65; ++i) fan->drawPoint({0, 0}, 1, kRed);
    EXPECT_EQ(fan->points().capacity, 128);
    // Each line takes 2 vertices, so 129 lines need 258 and pass the capacity of 256 by one line.
    // The points above pass theirs of 64 with the 65th. Both requests are smaller than the
    // capacity, so both buffers double.
    for (int i = 0; i < 129; ++i) fan->drawLine({0, 0}, {1, 1}, kRed);
    EXPECT_EQ(fan->lines().capacity, 512);
}

// The texture coordinates hold the direction from the shape's centre line or centre towards each
// vertex, with length 1 along each axis. They do not depend on the size of the shape, while the
// positions do.
TEST_F(DrawNodeTest, SegmentsDotsAndBordersCarryTheirEdgeVectors) {
    DrawNodeProbe* node = DrawNodeProbe::create();
    // Along +x with radius 2: N = (0, 1), T = (-1, 0).
    node->drawSegment({0, 0}, {10, 0}, 2, kRed);
    // This pointer is used again for the dot after clear(). That works because clearing keeps the
    // buffer and the few vertices drawn here never make it grow; it is fetched again before the
    // polygon is checked.
    const ge::V2F_C4B_T2F* v = node->triangles().vertices;
    expectVertex(v[0], {12, -2}, {1, -1});   // the cap reaches past the end
    expectVertex(v[1], {12, 2}, {1, 1});
    expectVertex(v[2], {10, -2}, {0, -1});
    expectVertex(v[7], {0, -2}, {0, -1});
    expectVertex(v[12], {-2, -2}, {-1, -1});  // and before the start
    expectVertex(v[16], {-2, 2}, {-1, 1});
    EXPECT_EQ(v[0].colors, ge::Color4B(255, 0, 0, 255));

    node->clear();
    // The dot is a square of two triangles around its centre: 5 - 3 = 2 and 5 + 3 = 8 on both
    // axes, with the corners at ±1 in texture space.
    node->drawDot({5, 5}, 3, Color4F(0, 0, 1, 0.5f));
    expectVertex(v[0], {2, 2}, {-1, -1});
    expectVertex(v[2], {8, 8}, {1, 1});
    expectVertex(v[5], {8, 2}, {1, -1});
    EXPECT_EQ(v[0].colors, ge::Color4B(0, 0, 255, 127));  // 0.5 × 255, truncated

    // Square, counter-clockwise: at the first corner both edge normals meet.
    node->clear();
    const Vec2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The fill comes first, as a fan from corner 0: (P0, P1, P2) and then (P0, P2, P3), so vertex
    // 5 is P3. The border pairs start at vertex 6.
    node->drawPolygon(square, 4, kRed, 1, kGreen);
    v = node->triangles().vertices;
    expectVertex(v[0], {0, 0}, {0, 0});
    expectVertex(v[5], {0, 10}, {0, 0});
    // First border pair: corner 0 to corner 1, normal (0, 1).
    expectVertex(v[6], {-1, -1}, {0, -1});    // inner0 = P0 - (1, 1)
    // The edges meeting at corner 1 have the normals (0, 1) and (-1, 0), which add up to (-1, 1).
    // With a border width of 1 the corner moves to (10, 0) - (-1, 1) = (11, -1), and the opposite
    // side to (9, 1). For this winding the normals point into the square, so the inner points lie
    // outside it and the outer points inside.
    expectVertex(v[7], {11, -1}, {0, -1});    // inner1 = P1 - (-1, 1)
    expectVertex(v[8], {9, 1}, {0, 1});       // outer1
    expectVertex(v[10], {1, 1}, {0, 1});      // outer0
    EXPECT_EQ(v[6].colors, ge::Color4B(0, 255, 0, 255));
}

TEST_F(DrawNodeTest, CurvesFollowTheirFormulas) {
    DrawNodeProbe* node = DrawNodeProbe::create();
    // The two numbers before the colour scale x and y separately, which turns the circle into an
    // ellipse: it reaches 10 + 5 × 2 = 20 in x but 20 + 5 × 1 = 25 in y. With 4 segments the
    // points are a quarter turn apart.
    node->drawCircle({10, 20}, 5, 0, 4, false, 2, 1, kRed);
    const ge::V2F_C4B_T2F* v = node->lines().vertices;
    expectVertex(v[0], {20, 20}, {0, 0});  // radius × scale x
    expectVertex(v[1], {10, 25}, {0, 0});
    // Each line stores both of its ends, so vertex 3 is the end of the second line: the point half
    // a turn round, at 10 - 10 = 0 in x.
    expectVertex(v[3], {0, 20}, {0, 0});
    expectVertex(v[9], {20, 20}, {0, 0});  // closing line back to the first point

    node->clear();
    // Two segments put the middle point at t = 0.5: 0.25 × (0, 0) + 0.5 × (5, 10) + 0.25 × (10, 0)
    // = (5, 5).
    node->drawQuadBezier({0, 0}, {5, 10}, {10, 0}, 2, kRed);
    v = node->lines().vertices;
    expectVertex(v[1], {5, 5}, {0, 0});  // t = 0.5
    expectVertex(v[3], {10, 0}, {0, 0});

    const Vec2 controls[3] = {{0, 0}, {10, 10}, {20, 0}};
    ge::shapes::ShapePoints spline = ge::shapes::cardinalSpline(controls, 3, 0.5f, 3);
    // Three segments make four points. This has to stop the test on a mismatch, because the checks
    // below index up to 3.
    ASSERT_EQ(spline.size(), 4u);
    EXPECT_TRUE(spline[0].fuzzyEquals(controls[0], 1e-4f));
    EXPECT_TRUE(spline[3].fuzzyEquals(controls[2], 1e-4f));
    // Each third starts on its control point.
    EXPECT_TRUE(spline[1].fuzzyEquals(controls[1], 1e-4f));
}

TEST_F(DrawNodeTest, BadShapesAreRefusedWithALogLineAndLeaveTheBuffersAlone) {
    // Only two points exist behind this pointer, so a larger count has to be refused before any
    // point is read.
    const Vec2 two[2] = {{0, 0}, {1, 1}};
    struct Row {
        const char* shape;
        std::function<void(DrawNode*)> draw;
    };
    // The limits differ by shape: filled shapes need at least 3 points or segments, outlines and
    // curves at least 1. The count 0xFFFFFFFF covers arithmetic that wraps: in 32 bits, adding the
    // one extra point of a circle would give 0 and look like a small request.
    const std::vector<Row> rows = {
        {"polygon of 2", [&](DrawNode* n) { n->drawPolygon(two, 2, kRed, 1, kGreen); }},
        {"polygon of 0", [&](DrawNode* n) { n->drawPolygon(two, 0, kRed, 0, kGreen); }},
        {"polygon of -5", [&](DrawNode* n) { n->drawPolygon(two, -5, kRed, 0, kGreen); }},
        {"null polygon", [](DrawNode* n) { n->drawPolygon(nullptr, 4, kRed, 0, kGreen); }},
        {"solid poly of 2", [&](DrawNode* n) { n->drawSolidPoly(two, 2, kRed); }},
        {"huge solid poly", [&](DrawNode* n) { n->drawSolidPoly(two, 0xFFFFFFFFu, kRed); }},
        {"empty poly", [&](DrawNode* n) { n->drawPoly(two, 0, true, kRed); }},
        {"null poly", [](DrawNode* n) { n->drawPoly(nullptr, 3, false, kRed); }},
        {"huge poly", [&](DrawNode* n) { n->drawPoly(two, 0xFFFFFFFFu, false, kRed); }},
        {"null points", [](DrawNode* n) { n->drawPoints(nullptr, 3, kRed); }},
        {"circle of 0 segments", [](DrawNode* n) { n->drawCircle({0, 0}, 5, 0, 0, false, kRed); }},
        {"circle of 2^32-1 segments", [](DrawNode* n) { n->drawCircle({0, 0}, 5, 0, 0xFFFFFFFFu, true, kRed); }},
        {"solid circle of 2", [](DrawNode* n) { n->drawSolidCircle({0, 0}, 5, 0, 2, kRed); }},
        {"bezier of 0", [](DrawNode* n) { n->drawCubicBezier({0, 0}, {1, 1}, {2, 2}, {3, 3}, 0, kRed); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shape);
        DrawNodeProbe* node = DrawNodeProbe::create();
        // The capture starts after the node is created, so only what the shape itself logs can
        // satisfy the check at the end of the loop.
        ge::test::LogCapture log;
        row.draw(node);
        // One sum covers the three buffers: a refused shape must leave no partly written vertices
        // in any of them.
        EXPECT_EQ(node->triangles().count + node->points().count + node->lines().count, 0);
        EXPECT_EQ(node->triangles().capacity, 512);
        EXPECT_EQ(node->lines().capacity, 256);
        EXPECT_FALSE(log.lines().empty());
    }
    // A negative request never reaches the allocator.
    DrawNodeProbe* node = DrawNodeProbe::create();
    EXPECT_FALSE(node->reserveTriangles(-1));
    // Adding the largest int to the current capacity would overflow, so this request must fail as
    // well and leave the capacity at 512.
    EXPECT_FALSE(node->reserveTriangles(0x7FFFFFFF));
    EXPECT_EQ(node->triangles().capacity, 512);
}

TEST_F(DrawNodeTest, ClearEmptiesTheBuffersAndRestoresTheDefaultLineWidth) {
    DrawNodeProbe* node = DrawNodeProbe::create();
    EXPECT_EQ(node->lineWidth(), 2.0f);
    // One shape per buffer, so that the checks after clear() have something to empty in each of
    // the three.
    node->drawSegment({0, 0}, {1, 1}, 1, kRed);
    node->drawPoint({0, 0}, 1, kRed);
    node->drawLine({0, 0}, {1, 1}, kRed);
    node->setLineWidth(5);
    EXPECT_EQ(node->lineWidth(), 5.0f);
    node->clear();
    EXPECT_EQ(node->triangles().count + node->points().count + node->lines().count, 0);
    EXPECT_TRUE(node->triangles().dirty && node->points().dirty && node->lines().dirty);
    EXPECT_EQ(node->lineWidth(), 2.0f);
    // Clearing resets the count but keeps the memory, so a node redrawn every frame does not
    // allocate again.
    EXPECT_EQ(node->triangles().capacity, 512);

    // The width restored is the one given at creation, here 7, and not the general default of 2.
    DrawNodeProbe* wide = DrawNodeProbe::create(7);
    wide->setLineWidth(1);
    wide->clear();
    EXPECT_EQ(wide->lineWidth(), 7.0f);
}

TEST_F(DrawNodeTest, OneDrawCallPerNonEmptyBuffer) {
    DrawNode* node = DrawNode::create();
    drawFrame(node);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    node->drawDot({10, 10}, 4, kRed);
    node->drawSegment({20, 20}, {40, 20}, 3, kRed);
    drawFrame(node);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // drawFrame resets the statistics, so the numbers are per frame. The dot's 6 and the segment's
    // 18 vertices share the triangle buffer and go out as one batch of 24.
    EXPECT_EQ(renderer->getDrawnVertices(), 24);

    node->drawPoint({60, 10}, 4, kGreen);
    node->drawLine({70, 5}, {70, 50}, kGreen);
    drawFrame(node);
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), 27);
}

TEST_F(DrawNodeTest, ShapesReachThePixelsWithAndWithoutVertexArrayObjects) {
    for (bool withVAO : {true, false}) {
        SCOPED_TRACE(withVAO ? "with VAOs" : "without VAOs");
        if (!withVAO) {
            // A configuration that has not read the GPU offers no VAOs.
            ge::Configuration::destroyInstance();
            ASSERT_FALSE(ge::Configuration::getInstance()->supportsShareableVAO());
        }
        // Created after the configuration has been replaced, so that the node is set up and drawn
        // under the setting being tested. The pass with VAOs runs first because the GPU's
        // capabilities are not read again in this test.
        DrawNode* node = DrawNode::create();
        node->drawDot({20, 20}, 10, kRed);
        node->drawSolidRect({40, 10}, {60, 30}, Color4F(0, 0, 1, 1));
        node->drawLine({80, 5}, {80, 50}, kGreen);
        node->drawPoint({100, 40}, 6, Color4F(1, 1, 1, 1));
        drawFrame(node);

        expectNear(gl.pixel(20, 20), {255, 0, 0, 255});
        // About 7.5 from the dot's centre and so inside its radius of 10. The corner pixel below
        // lies about 12 away, although the dot's square from 10 to 30 covers it.
        expectNear(gl.pixel(27, 20), {255, 0, 0, 255});
        // Inside the dot's square but outside its circle: nothing.
        expectNear(gl.pixel(11, 11), {0, 0, 0, 0}, 0);
        expectNear(gl.pixel(50, 20), {0, 0, 255, 255});
        expectNear(gl.pixel(80, 30), {0, 255, 0, 255});
        expectNear(gl.pixel(100, 40), {255, 255, 255, 255});
        // A point of size 6 at y = 40 covers 37 to 43, so this pixel must stay as cleared. Empty
        // pixels are compared with tolerance 0, since nothing may be blended there at all.
        expectNear(gl.pixel(100, 47), {0, 0, 0, 0}, 0);
        expectNear(gl.pixel(70, 30), {0, 0, 0, 0}, 0);
    }
}

TEST_F(DrawNodeTest, TheNodesOpacityScalesEveryBuffer) {
    DrawNode* node = DrawNode::create();
    node->drawDot({20, 20}, 10, kRed);
    node->drawDot({50, 20}, 10, Color4F(1, 0, 0, 0.5f));
    node->drawLine({80, 5}, {80, 50}, kGreen);
    node->drawPoint({100, 40}, 6, Color4F(1, 1, 1, 1));
    drawFrame(node);
    // Colours are premultiplied by the shader and blended (one, 1 - alpha).
    expectNear(gl.pixel(20, 20), {255, 0, 0, 255});
    expectNear(gl.pixel(50, 20), {128, 0, 0, 128});

    // The shapes are not added again: the new opacity has to affect vertices already in the
    // buffers. Opaque red becomes 255 × 128 / 255 = 128 in both colour and alpha, and the half
    // transparent dot drops from 128 to 64.
    node->setOpacity(128);
    drawFrame(node);
    expectNear(gl.pixel(20, 20), {128, 0, 0, 128});
    expectNear(gl.pixel(50, 20), {64, 0, 0, 64});
    expectNear(gl.pixel(80, 30), {0, 128, 0, 128});
    expectNear(gl.pixel(100, 40), {128, 128, 128, 128});
}

TEST_F(DrawNodeTest, CatmullRomIsTheCardinalSplineOfTensionHalf) {
    ge::PointArray* controls = ge::PointArray::create(4);
    for (Vec2 p : {Vec2(0, 0), Vec2(20, 30), Vec2(40, 0), Vec2(60, 30)}) controls->addControlPoint(p);
    DrawNodeProbe* catmullRom = DrawNodeProbe::create();
    DrawNodeProbe* cardinal = DrawNodeProbe::create();
    DrawNodeProbe* tight = DrawNodeProbe::create();
    catmullRom->drawCatmullRom(controls, 8, kRed);
    cardinal->drawCardinalSpline(controls, 0.5f, 8, kRed);
    // The contrast case: with another tension some vertex must differ, otherwise the comparison
    // would also pass if the tension were ignored.
    tight->drawCardinalSpline(controls, 1.0f, 8, kRed);
    // Both counts are checked with ASSERT because the loop below reads 16 vertices from the
    // buffers.
    ASSERT_EQ(catmullRom->lines().count, 16);  // 9 points, open
    ASSERT_EQ(cardinal->lines().count, 16);
    bool differs = false;
    for (int i = 0; i < 16; ++i) {
        const ge::V2F_C4B_T2F& v = catmullRom->lines().vertices[i];
        expectVertex(v, cardinal->lines().vertices[i].vertices, {0, 0});
        differs |= !v.vertices.fuzzyEquals(tight->lines().vertices[i].vertices, 1e-3f);
    }
    EXPECT_TRUE(differs);
    // The curve runs from the first control point to the last.
    expectVertex(catmullRom->lines().vertices[0], {0, 0}, {0, 0});
    expectVertex(catmullRom->lines().vertices[15], {60, 30}, {0, 0});

    ge::test::LogCapture log;
    // Empties the earlier curve, so a count of 0 afterwards shows that neither call added
    // anything. The null list and the empty list log one line each.
    catmullRom->clear();
    catmullRom->drawCatmullRom(nullptr, 8, kRed);
    catmullRom->drawCatmullRom(ge::PointArray::create(), 8, kRed);
    EXPECT_EQ(catmullRom->lines().count, 0);
    EXPECT_EQ(log.lines().size(), 2u);
}

// ---------------------------------------------------------------- immediate drawing

class DrawPrimitivesTest : public DrawingTest {
protected:
    // The colour, point size and program belong to the drawing functions, not to the fixture, and
    // would carry over into the next test. They are reset before the base class tears down the
    // engine.
    void TearDown() override {
        ge::DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
        ge::DrawPrimitives::setPointSize(1);
        ge::DrawPrimitives::releaseProgram();
        director->setContentScaleFactor(1);
        DrawingTest::TearDown();
    }
};

TEST_F(DrawPrimitivesTest, EachShapeIsOneDrawOfItsVertexCount) {
    namespace dp = ge::DrawPrimitives;
    const Vec2 points[3] = {{1, 1}, {5, 1}, {3, 4}};
    ge::PointArray* controls = ge::PointArray::create();
    for (const Vec2& p : points) controls->addControlPoint(p);
    struct Row {
        const char* shape;
        std::function<void()> draw;
        int vertices;
    };
    // Vertices are not doubled per line as in the draw node: a closed triangle is 3 vertices, and
    // a rectangle fill 4. Circles have one vertex more than segments, plus one for the centre
    // line, and curves also have segments + 1.
    const std::vector<Row> rows = {
        {"point", [] { dp::drawPoint({1, 1}); }, 1},
        {"points", [&] { dp::drawPoints(points, 3); }, 3},
        {"line", [] { dp::drawLine({0, 0}, {5, 5}); }, 2},
        {"poly", [&] { dp::drawPoly(points, 3, true); }, 3},
        {"solid poly", [&] { dp::drawSolidPoly(points, 3, kRed); }, 3},
        {"solid rect", [] { dp::drawSolidRect({0, 0}, {3, 3}, kRed); }, 4},
        {"circle of 8", [] { dp::drawCircle({10, 10}, 5, 0, 8, false); }, 9},
        {"circle of 8 to centre", [] { dp::drawCircle({10, 10}, 5, 0, 8, true); }, 10},
        {"solid circle of 8", [] { dp::drawSolidCircle({10, 10}, 5, 0, 8); }, 9},
        {"quad bezier of 6", [] { dp::drawQuadBezier({0, 0}, {5, 5}, {9, 0}, 6); }, 7},
        {"cubic bezier of 6", [] { dp::drawCubicBezier({0, 0}, {5, 5}, {6, 6}, {9, 0}, 6); }, 7},
        {"catmull-rom of 6", [&] { dp::drawCatmullRom(controls, 6); }, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shape);
        // Without this reset the counts would add up from row to row.
        renderer->clearDrawStats();
        row.draw();
        EXPECT_EQ(renderer->getDrawnBatches(), 1);
        EXPECT_EQ(renderer->getDrawnVertices(), row.vertices);
    }
    // The rectangle is four lines.
    renderer->clearDrawStats();
    dp::drawRect({0, 0}, {4, 4});
    EXPECT_EQ(renderer->getDrawnBatches(), 4);

    ge::test::LogCapture log;
    renderer->clearDrawStats();
    dp::drawPoly(points, 0, false);
    dp::drawCircle({0, 0}, 5, 0, 0, false);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    // One line for each refused shape: the polygon without points and the circle without segments.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(DrawPrimitivesTest, SolidShapesUseTheirColourAndLeaveTheCurrentOne) {
    namespace dp = ge::DrawPrimitives;
    clearFrame();
    dp::setDrawColor4B(0, 255, 0, 255);
    // Drawn between setting green and using it: the blue given here must not replace the current
    // colour, which the point below still has to use.
    dp::drawSolidRect({10, 10}, {30, 30}, Color4F(0, 0, 1, 1));
    dp::setPointSize(4);
    dp::drawPoint({50, 20});
    glFinish();
    expectNear(gl.pixel(20, 20), {0, 0, 255, 255}, 0);
    expectNear(gl.pixel(50, 20), {0, 255, 0, 255}, 0);
    // The point of size 4 covers y from 18 to 22, so row 23 is just outside it.
    expectNear(gl.pixel(50, 23), {0, 0, 0, 0}, 0);
}

TEST_F(DrawPrimitivesTest, PointSizeIsInPointsTimesTheContentScale) {
    namespace dp = ge::DrawPrimitives;
    director->setContentScaleFactor(2);
    dp::setPointSize(3);
    clearFrame();
    dp::drawPoint({40, 40});
    glFinish();
    // 6 pixels wide around the centre: 37 .. 42.
    int lit = 0;
    // The scan is wider than the point on both sides, so a point that came out too large is
    // noticed too. The frame was cleared to alpha 0, so any alpha above that counts as lit.
    for (int x = 30; x < 50; ++x) lit += gl.pixel(x, 40)[3] > 0 ? 1 : 0;
    EXPECT_EQ(lit, 6);
}

}  // namespace
}  // namespace drawtest
