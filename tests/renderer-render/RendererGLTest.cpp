// The renderer on a real (headless Mesa) GL context: order of execution,
// batching into draw calls, and pixels read back.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "EngineTest.h"
#include "RunningScene.h"
#include "TestShaders.h"
#include "TestSupport.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Ref.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace ge {
namespace {

using test::RGBA;

// Positions in clip space come from the command's model-view; colours pass
// straight through (TestShaders.h), or are tinted by a uniform of their own,
// which rules out merging.
const char* kTintFragmentShader = R"(
varying vec4 v_color;
uniform vec4 u_tint;
void main() {
    gl_FragColor = v_color * u_tint;
}
)";

// (x, y) is the bottom left corner, in pixels with y pointing up. The texture coordinates are left
// alone, as the shaders of these tests use only the colour.
V3F_C4B_T2F_Quad makeQuad(float x, float y, float w, float h, Color4B color) {
    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices = Vec3(x, y + h, 0);
    quad.bl.vertices = Vec3(x, y, 0);
    quad.tr.vertices = Vec3(x + w, y + h, 0);
    quad.br.vertices = Vec3(x + w, y, 0);
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    return quad;
}

// Alpha is 255 in all three, so blending with GL_ONE, GL_ONE_MINUS_SRC_ALPHA gives the same pixels
// as no blending: the old pixel is multiplied by 1 - 1 = 0.
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);

// Sets up one plain colour program, the Director's renderer and a pixel-to-clip matrix, so that
// tests can place quads in pixels and read them back at the same coordinates.
class RendererGLTest : public test::GLTest {
protected:
    void SetUp() override {
        // Has to come first, since everything after it works with GL.
        test::GLTest::SetUp();
        program = GLProgram::createWithByteArrays(test::kColorVertexShader, test::kColorFragmentShader);
        // A failed assertion in SetUp() keeps the test body from running, so no test meets a null
        // program or state.
        ASSERT_NE(program, nullptr);
        state = GLProgramState::create(program);
        ASSERT_NE(state, nullptr);
        renderer.initGLView();
        // Tests compare absolute counts of batches and vertices, which therefore have to start
        // from zero.
        renderer.clearDrawStats();
        // Pixels of the 64 x 64 surface to clip space.
        pixelToClip.m[0] = 2.0f / gl.width();
        // m[0] and m[5] scale, m[12] and m[13] shift: on either axis pixel 0 becomes -1, pixel 32
        // becomes 0 and pixel 64 becomes 1.
        pixelToClip.m[5] = 2.0f / gl.height();
        pixelToClip.m[12] = -1.0f;
        pixelToClip.m[13] = -1.0f;
        glViewport(0, 0, gl.width(), gl.height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Commands set up here share a material unless the program state or the blend function
    // differs. They are handed quads.data(), so the callers keep the vector alive and unchanged
    // until render() is done.
    void initQuads(QuadCommand& command, std::vector<V3F_C4B_T2F_Quad>& quads,
                   GLProgramState* programState = nullptr, float order = 0.f,
                   BlendFunc blend = BlendFunc::DISABLE) {
        command.init(order, 0u, programState ? programState : state, blend, quads.data(),
                     static_cast<int64_t>(quads.size()), pixelToClip);
    }

    void TearDown() override {
        // The Director goes while the context still lives.
        test::resetEngine();
    }

    // Group commands take their queues from the Director's renderer.
    Renderer& renderer = *Director::getInstance()->getRenderer();
    GLProgram* program = nullptr;
    GLProgramState* state = nullptr;
    Mat4 pixelToClip;
};

TEST_F(RendererGLTest, VisitsCommandsByGlobalOrderThenArrival) {
    std::vector<std::string> visited;
    const std::vector<std::pair<float, std::string>> added = {
        {3.f, "3"}, {-1.f, "-1"}, {0.f, "0 first"}, {0.f, "0 second"}, {-2.f, "-2"}};
    std::vector<CustomCommand> commands(added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        commands[i].init(added[i].first);
        // The name is copied into the callback, while all callbacks append to the one list, which
        // so records the order of execution.
        commands[i].func = [&visited, name = added[i].second] { visited.push_back(name); };
        renderer.addCommand(&commands[i], nullptr);
    }
    renderer.render();
    // Only the two commands of order 0 depend on arrival; the others were added out of order and
    // have to be sorted.
    EXPECT_EQ(visited, (std::vector<std::string>{"-2", "-1", "0 first", "0 second", "3"}));

    // Everything was forgotten: a second render runs nothing.
    visited.clear();
    renderer.render();
    EXPECT_TRUE(visited.empty());
}

TEST_F(RendererGLTest, GroupsAreVisitedWhereTheyStandAndNest) {
    std::vector<std::string> visited;
    // The callbacks keep only the pointer to the name, which is enough for string literals.
    auto record = [&visited](CustomCommand& command, float order, const char* name) {
        command.init(order);
        command.func = [&visited, name] { visited.push_back(name); };
    };
    CustomCommand first, inner1, inner2, deepest, last, early;
    GroupCommand outer, nested;
    record(first, 0.f, "first");
    record(inner1, 0.f, "inner 1");
    record(deepest, 0.f, "deepest");
    record(inner2, -5.f, "inner 2");  // sorted within its own group only
    record(last, 0.f, "last");
    record(early, -1.f, "early");

    renderer.addCommand(&first, nullptr);
    outer.init(0.f);
    renderer.addCommand(&outer, nullptr);
    // The group command itself stands in the main queue and marks the place where its contents
    // run; what is added from here on goes into its own queue.
    renderer.pushGroup(outer.getRenderQueueID());
    renderer.addCommand(&inner1, nullptr);
    nested.init(0.f);
    renderer.addCommand(&nested, nullptr);
    renderer.pushGroup(nested.getRenderQueueID());
    renderer.addCommand(&deepest, nullptr);
    renderer.popGroup();
    // The pop before this line made outer current again, so inner 2 is a sibling of inner 1 and
    // nested, not of deepest.
    renderer.addCommand(&inner2, nullptr);
    renderer.popGroup();
    renderer.addCommand(&last, nullptr);
    renderer.addCommand(&early, nullptr);

    renderer.render();
    // The main queue sorts to early, first, outer, last. At outer the renderer turns to inner 2
    // (-5), inner 1 and nested, and at nested to deepest, before it comes back for last. The -5
    // does not lift inner 2 above early, which has only -1.
    EXPECT_EQ(visited, (std::vector<std::string>{"early", "first", "inner 2", "inner 1", "deepest",
                                                 "last"}));
}

TEST_F(RendererGLTest, QuadsOfOneMaterialShareADrawCall) {
    std::vector<V3F_C4B_T2F_Quad> a = {makeQuad(0, 0, 8, 8, kRed)};
    std::vector<V3F_C4B_T2F_Quad> b = {makeQuad(16, 0, 8, 8, kGreen)};
    QuadCommand qa, qb;
    initQuads(qa, a);
    initQuads(qb, b);
    // A material id of 0 marks a command that may not be merged, so equal ids alone would not be
    // enough.
    EXPECT_NE(qa.getMaterialID(), 0u);
    EXPECT_EQ(qa.getMaterialID(), qb.getMaterialID());

    test::GLCallCounter counter;
    renderer.addCommand(&qa, nullptr);
    renderer.addCommand(&qb, nullptr);
    renderer.render();
    EXPECT_EQ(counter.count("glDrawElements"), 1);
    EXPECT_EQ(renderer.getDrawnBatches(), 1);
    // Vertices are counted as drawn through the indices: two triangles, or 6, for each quad, not
    // its 4 corners.
    EXPECT_EQ(renderer.getDrawnVertices(), 12);

    renderer.clearDrawStats();
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(renderer.getDrawnVertices(), 0);
}

TEST_F(RendererGLTest, ACustomCommandSplitsTheBatch) {
    std::vector<V3F_C4B_T2F_Quad> a = {makeQuad(0, 0, 8, 8, kRed)};
    std::vector<V3F_C4B_T2F_Quad> b = {makeQuad(16, 0, 8, 8, kGreen)};
    QuadCommand qa, qb;
    CustomCommand between;
    // A value that no count can have, so a callback that never ran would fail the check.
    int drawsBeforeCustom = -1;
    test::GLCallCounter counter;
    between.func = [&] { drawsBeforeCustom = counter.count("glDrawElements"); };
    initQuads(qa, a);
    initQuads(qb, b);
    // The two quads share a material and would make one draw call if they were neighbours. A
    // custom command may draw or change GL state itself, so whatever was queued before it has to
    // reach GL first.
    renderer.addCommand(&qa, nullptr);
    renderer.addCommand(&between, nullptr);
    renderer.addCommand(&qb, nullptr);
    renderer.render();
    EXPECT_EQ(drawsBeforeCustom, 1);  // the first quad was flushed before it
    EXPECT_EQ(counter.count("glDrawElements"), 2);
    EXPECT_EQ(renderer.getDrawnBatches(), 2);
    // Both quads are 8 wide: (4, 4) lies in the one from x 0 to 8, (20, 4) in the one from 16 to
    // 24.
    EXPECT_EQ(gl.pixel(4, 4), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(20, 4), (RGBA{0, 255, 0, 255}));
}

TEST_F(RendererGLTest, DifferentMaterialsAndOwnUniformsDrawApart) {
    GLProgram* tintProgram = GLProgram::createWithByteArrays(test::kColorVertexShader, kTintFragmentShader);
    ASSERT_NE(tintProgram, nullptr);
    GLProgramState* tinted = GLProgramState::create(tintProgram);
    ASSERT_NE(tinted, nullptr);
    // A tint of all ones leaves the colour as it is. What counts is that the state has a uniform
    // value of its own, which a shared draw call could not tell apart.
    tinted->setUniformVec4("u_tint", Vec4(1, 1, 1, 1));

    std::vector<V3F_C4B_T2F_Quad> quads = {makeQuad(0, 0, 4, 4, kRed)};
    QuadCommand plain1, plain2, blended, own1, own2;
    // All five commands use the same quad, so only program state, blending and own uniforms can
    // set their materials apart.
    initQuads(plain1, quads);
    initQuads(plain2, quads);
    initQuads(blended, quads, nullptr, 0.f, BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    initQuads(own1, quads, tinted);
    initQuads(own2, quads, tinted);
    EXPECT_NE(blended.getMaterialID(), plain1.getMaterialID());
    // Id 0 rules out merging, even between own1 and own2, which share one program state.
    EXPECT_EQ(own1.getMaterialID(), 0u);

    // Re-initialising with the same material keeps the id.
    const uint32_t id = plain1.getMaterialID();
    initQuads(plain1, quads);
    EXPECT_EQ(plain1.getMaterialID(), id);

    // A texture object stands for its GL name.
    auto* texture = new Texture2D();
    const uint8_t white[4] = {255, 255, 255, 255};
    ASSERT_TRUE(texture->initWithData(white, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    QuadCommand byObject, byName;
    byObject.init(0.f, texture, state, BlendFunc::DISABLE, quads.data(), 1, pixelToClip);
    byName.init(0.f, texture->getName(), state, BlendFunc::DISABLE, quads.data(), 1, pixelToClip);
    EXPECT_EQ(byObject.getTextureID(), texture->getName());
    EXPECT_EQ(byObject.getMaterialID(), byName.getMaterialID());
    // The texture is part of the material, so it differs from plain1, which has texture 0 but the
    // same state and blending.
    EXPECT_NE(byObject.getMaterialID(), id);
    // byObject and byName are never queued, so the texture may go before render().
    texture->release();

    for (QuadCommand* command : {&plain1, &plain2, &blended, &own1, &own2}) {
        renderer.addCommand(command, nullptr);
    }
    renderer.render();
    // plain1 + plain2, blended, own1, own2.
    EXPECT_EQ(renderer.getDrawnBatches(), 4);
    // Five quads of 6 vertices each: merging saves draw calls but drops no quad.
    EXPECT_EQ(renderer.getDrawnVertices(), 30);
}

// Two materials (the second blends, which on opaque colours draws the same)
// in the order A B A B ...: a quad joins the earlier batch of its material
// only when nothing drawn in between overlaps it.
TEST_F(RendererGLTest, AQuadJoinsAnEarlierBatchOnlyPastQuadsItDoesNotOverlap) {
    // With an identity projection the positions that come out of pixelToClip are already the final
    // ones, so pixel distances decide what overlaps.
    Director::getInstance()->loadIdentityMatrix(Director::MATRIX_STACK_PROJECTION);
    const BlendFunc other{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    struct Case {
        const char* name;
        // x of the four quads (8 x 8 at y 0): A, B, A, B.
        float x[4];
        bool joining;
        // Side by side, the third quad joins the first and the fourth the second: 2 draws. In "A
        // over B" the third (10 to 18) meets the second (6 to 14) and opens a batch of its own,
        // but the fourth, at 30, may still pass it to join the second: 3 draws.
        int draws;
    };
    const Case cases[] = {
        {"side by side", {0, 10, 20, 30}, true, 2},
        {"side by side, joining off", {0, 10, 20, 30}, false, 4},
        // The second A lies under the first B: it must come after it.
        {"A over B", {0, 6, 10, 30}, true, 3},
        // The second B only overlaps the first A, which stays before it.
        {"B over the first A", {0, 10, 20, 4}, true, 2},
        // Quads that touch count as overlapping.
        {"touching", {0, 8, 16, 30}, true, 3},
    };
    const Color4B colours[4] = {kRed, kGreen, kBlue, Color4B(255, 255, 0, 255)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases cover different pixels, so each has to start from black.
        glClear(GL_COLOR_BUFFER_BIT);
        renderer.setJoiningEarlierBatches(c.joining);
        // The outer vector has its final size from the start, and each inner one is filled before
        // its address goes into a command.
        std::vector<std::vector<V3F_C4B_T2F_Quad>> quads(4);
        QuadCommand commands[4];
        for (int i = 0; i < 4; ++i) {
            quads[i] = {makeQuad(c.x[i], 0, 8, 8, colours[i])};
            // Even quads are material A, without blending, and odd ones material B.
            initQuads(commands[i], quads[i], nullptr, 0.f, i % 2 ? other : BlendFunc::DISABLE);
            renderer.addCommand(&commands[i], nullptr);
        }
        // Made anew for each case, so that every count starts at zero.
        test::GLCallCounter counter;
        renderer.render();
        EXPECT_EQ(counter.count("glDrawElements"), c.draws);
        // Each pixel shows the last quad over it in command order.
        for (int x = 0; x < 40; ++x) {
            RGBA expected{0, 0, 0, 255};
            for (int i = 0; i < 4; ++i) {
                // A quad at x covers the pixels x to x + 7. Later quads overwrite the expectation
                // as they would overwrite the surface, so a quad that joined too early a batch
                // shows up as a wrong colour.
                if (x >= c.x[i] && x < c.x[i] + 8) {
                    expected = {colours[i].r, colours[i].g, colours[i].b, 255};
                }
            }
            ASSERT_EQ(gl.pixel(x, 4), expected) << "x " << x;
        }
    }
    renderer.setJoiningEarlierBatches(true);
}

// Under a perspective projection a quad whose corners are all in front of
// the eye may join an earlier batch; one reaching behind the eye (its area on
// screen unknown) joins none.
TEST_F(RendererGLTest, QuadsReachingBehindTheEyeKeepTheirOrder) {
    Mat4 perspective;
    Mat4::createPerspective(60, 1, 0.1f, 100, &perspective);
    const BlendFunc other{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    // pixelToClip leaves z alone, and the perspective matrix turns it into w = -z. So z = -10
    // gives w = 10, in front of the eye, and z = 5 gives w = -5, behind it.
    for (const float lastZ : {-10.0f, 5.0f}) {
        SCOPED_TRACE(lastZ);
        Director::getInstance()->loadMatrix(Director::MATRIX_STACK_PROJECTION, perspective);
        std::vector<V3F_C4B_T2F_Quad> quads[3] = {{makeQuad(0, 0, 8, 8, kRed)},
                                                  {makeQuad(10, 0, 8, 8, kGreen)},
                                                  {makeQuad(20, 0, 8, 8, kBlue)}};
        QuadCommand commands[3];
        for (int i = 0; i < 3; ++i) {
            for (V3F_C4B_T2F* vertex : {&quads[i][0].tl, &quads[i][0].bl, &quads[i][0].tr, &quads[i][0].br}) {
                // Only the third quad changes between the two rounds; the first two stay in front
                // of the eye.
                vertex->vertices.z = i == 2 ? lastZ : -10.0f;
            }
            initQuads(commands[i], quads[i], nullptr, 0.f, i == 1 ? other : BlendFunc::DISABLE);
            renderer.addCommand(&commands[i], nullptr);
        }
        test::GLCallCounter counter;
        renderer.render();
        // In front, the third quad passes the green one, which it does not overlap, and joins the
        // red one: 2 draws. Behind the eye it may not pass anything and opens a third batch.
        EXPECT_EQ(counter.count("glDrawElements"), lastZ < 0 ? 2 : 3);
    }
    Director::getInstance()->loadIdentityMatrix(Director::MATRIX_STACK_PROJECTION);
}

TEST_F(RendererGLTest, The513thQuadStartsANewDrawCall) {
    // 513 one-pixel quads, one command each, all of one material.
    std::vector<V3F_C4B_T2F_Quad> quads;
    for (int i = 0; i < 513; ++i) {
        // The first 512 quads fill rows 0 to 7, and the last one is the first pixel of row 8. Only
        // that one is blue, so it can be told apart on the surface.
        quads.push_back(makeQuad(static_cast<float>(i % 64), static_cast<float>(i / 64), 1, 1,
                                 i == 512 ? kBlue : kGreen));
    }
    std::vector<QuadCommand> commands(quads.size());
    // The addresses are taken only now that quads is complete; push_back() may have moved the
    // elements before.
    for (size_t i = 0; i < quads.size(); ++i) {
        commands[i].init(0.f, 0u, state, BlendFunc::DISABLE, &quads[i], 1, pixelToClip);
        renderer.addCommand(&commands[i], nullptr);
    }
    test::GLCallCounter counter;
    renderer.render();
    // One batch holds at most 512 quads, so the material alone does not decide: 512 + 1.
    EXPECT_EQ(counter.count("glDrawElements"), 2);
    EXPECT_EQ(renderer.getDrawnBatches(), 2);
    EXPECT_EQ(renderer.getDrawnVertices(), 513 * 6);
    // The second batch starts again at the front of the buffer.
    EXPECT_EQ(gl.pixel(0, 0), (RGBA{0, 255, 0, 255}));
    // Quad 511 is pixel (63, 7), the last of the first batch, and quad 512 is pixel (0, 8), the
    // only one of the second.
    EXPECT_EQ(gl.pixel(511 % 64, 511 / 64), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(512 % 64, 512 / 64), (RGBA{0, 0, 255, 255}));
}

TEST_F(RendererGLTest, ALargeQuadCommandIsDrawnInRunsOfTheBufferSize) {
    // 1300 one-pixel quads in a single command, behind 10 batched quads.
    std::vector<V3F_C4B_T2F_Quad> before;
    for (int i = 0; i < 10; ++i) {
        // Row 63 is free for the other two commands: the 1300 quads end at pixel (19, 20).
        before.push_back(makeQuad(static_cast<float>(i), 63, 1, 1, kRed));
    }
    std::vector<V3F_C4B_T2F_Quad> large;
    for (int i = 0; i < 1300; ++i) {
        // Red and green together are different for each i, so a quad drawn in a wrong place is
        // noticed. i / 251 reaches at most 5, and 5 * 40 = 200 still fits into a byte.
        const Color4B color(static_cast<GLubyte>(i % 251), static_cast<GLubyte>(i / 251 * 40), 200, 255);
        large.push_back(makeQuad(static_cast<float>(i % 64), static_cast<float>(i / 64), 1, 1, color));
    }
    std::vector<V3F_C4B_T2F_Quad> after = {makeQuad(63, 63, 1, 1, kBlue)};
    QuadCommand qBefore, qLarge, qAfter;
    initQuads(qBefore, before);
    initQuads(qLarge, large);
    initQuads(qAfter, after);
    renderer.addCommand(&qBefore, nullptr);
    renderer.addCommand(&qLarge, nullptr);
    renderer.addCommand(&qAfter, nullptr);
    // The large command does not fit behind the 10 quads, so these are closed off as a batch of
    // their own. It then fills two batches of 512, and its last 1300 - 1024 = 276 quads stay open
    // for the blue one, which has the same material.
    renderer.render();

    // 10 | 512 | 512 | 276 + 1
    EXPECT_EQ(renderer.getDrawnBatches(), 4);
    EXPECT_EQ(renderer.getDrawnVertices(), (10 + 1300 + 1) * 6);
    auto pixels = gl.pixels();
    for (int i = 0; i < 1300; ++i) {
        const int x = i % 64, y = i / 64;
        // The pixels lie row by row with y pointing up, four bytes each, so the coordinates of the
        // quads can be used as they are.
        const uint8_t* p = &pixels[(y * 64 + x) * 4];
        ASSERT_EQ((RGBA{p[0], p[1], p[2], p[3]}),
                  (RGBA{static_cast<uint8_t>(i % 251), static_cast<uint8_t>(i / 251 * 40), 200, 255}))
            << "quad " << i;
    }
    EXPECT_EQ(gl.pixel(0, 63), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(63, 63), (RGBA{0, 0, 255, 255}));
}

TEST_F(RendererGLTest, TwoColouredQuadsReadBackExactly) {
    // The second quad is not square and its colour channels all differ, so swapped sides or
    // channels would show.
    std::vector<V3F_C4B_T2F_Quad> quads = {makeQuad(8, 8, 16, 16, Color4B(255, 0, 0, 255)),
                                           makeQuad(32, 24, 24, 32, Color4B(12, 200, 77, 255))};
    QuadCommand command;
    initQuads(command, quads);
    renderer.addCommand(&command, nullptr);
    renderer.render();

    auto pixels = gl.pixels();
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            RGBA expected{0, 0, 0, 255};
            // The upper bounds are exclusive: 16 pixels from 8 on end at 23. The loops go over the
            // whole surface, so a pixel drawn outside the quads fails too.
            if (x >= 8 && x < 24 && y >= 8 && y < 24) expected = {255, 0, 0, 255};
            if (x >= 32 && x < 56 && y >= 24 && y < 56) expected = {12, 200, 77, 255};
            const uint8_t* p = &pixels[(y * 64 + x) * 4];
            ASSERT_EQ((RGBA{p[0], p[1], p[2], p[3]}), expected) << "at " << x << "," << y;
        }
    }
}

TEST_F(RendererGLTest, WithoutVertexArrayObjectsTheSameQuadsAreDrawn) {
    // A configuration that has not read the GPU offers no VAOs, so a new
    // renderer sets its attribute arrays up on every draw instead.
    Configuration::destroyInstance();
    ASSERT_FALSE(Configuration::getInstance()->supportsShareableVAO());
    // The fixture's renderer was initialised in SetUp(), before the configuration was dropped. A
    // renderer initialised afterwards is needed to take the path without VAOs.
    Renderer plain;
    plain.initGLView();

    std::vector<V3F_C4B_T2F_Quad> quads;
    for (int i = 0; i < 600; ++i) {
        // Blue grows by one every 4 quads and red repeats only after 256, so no two of the 600
        // quads have the same colour.
        quads.push_back(makeQuad(static_cast<float>(i % 64), static_cast<float>(i / 64), 1, 1,
                                 Color4B(static_cast<GLubyte>(i % 256), 100, static_cast<GLubyte>(i / 4), 255)));
    }
    QuadCommand command;
    // It has no callback and still ends the batch. Without it the 88 remaining quads and the last
    // one would share a draw call, for 2 batches instead of 3.
    CustomCommand between;
    QuadCommand after;
    // The 600 quads end in row 9, so this one covers none of them.
    std::vector<V3F_C4B_T2F_Quad> last = {makeQuad(40, 40, 8, 8, kBlue)};
    initQuads(command, quads);
    initQuads(after, last);
    plain.addCommand(&command, nullptr);
    plain.addCommand(&between, nullptr);
    plain.addCommand(&after, nullptr);
    plain.render();
    EXPECT_EQ(plain.getDrawnBatches(), 3);  // 512 | 88, then after the custom command 1

    auto pixels = gl.pixels();
    for (int i = 0; i < 600; ++i) {
        const uint8_t* p = &pixels[((i / 64) * 64 + i % 64) * 4];
        ASSERT_EQ((RGBA{p[0], p[1], p[2], p[3]}),
                  (RGBA{static_cast<uint8_t>(i % 256), 100, static_cast<uint8_t>(i / 4), 255}))
            << "quad " << i;
    }
    EXPECT_EQ(gl.pixel(44, 44), (RGBA{0, 0, 255, 255}));
}

TEST_F(RendererGLTest, CommandTransformsAreAppliedOnTheCpu) {
    // One quad at the origin, moved by two different model-views: still one call.
    std::vector<V3F_C4B_T2F_Quad> quad = {makeQuad(0, 0, 4, 4, kGreen)};
    Mat4 moved = pixelToClip;
    // In clip space the 64 pixels span 2 units, so 40 pixels are 1.25 and the 20 below are 0.625.
    moved.m[12] += 2.0f * 40 / gl.width();
    moved.m[13] += 2.0f * 20 / gl.height();
    QuadCommand here, there;
    here.init(0.f, 0u, state, BlendFunc::DISABLE, quad.data(), 1, pixelToClip);
    there.init(0.f, 0u, state, BlendFunc::DISABLE, quad.data(), 1, moved);
    renderer.addCommand(&here, nullptr);
    renderer.addCommand(&there, nullptr);
    renderer.render();
    // The matrices differ but are applied to the vertices before the upload, so they are no part
    // of the material and do not split the batch.
    EXPECT_EQ(renderer.getDrawnBatches(), 1);
    EXPECT_EQ(gl.pixel(2, 2), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(42, 22), (RGBA{0, 255, 0, 255}));
    // This pixel lies between the two places and stays black: the quad was moved there, not
    // stretched.
    EXPECT_EQ(gl.pixel(20, 10), (RGBA{0, 0, 0, 255}));
}

TEST_F(RendererGLTest, TransparentCommandsComeLastWithDepthTestInDescendingOrder) {
    std::vector<std::string> visited;
    CustomCommand opaque, farther, nearer, alsoNearer;
    // Both flags start at the opposite of what is expected, so a callback that never ran cannot
    // pass for a correct one.
    bool depthTestDuringTransparent = false;
    bool depthTestDuringOpaque = true;
    // The opaque command has the highest order of all and still has to run first, because the
    // transparent pass follows all numbered queues.
    opaque.init(10.f);
    opaque.func = [&] {
        visited.push_back("opaque");
        depthTestDuringOpaque = glIsEnabled(GL_DEPTH_TEST);
    };
    farther.init(1.f);
    farther.setTransparent(true);
    farther.func = [&] { visited.push_back("1"); };
    nearer.init(2.f);
    nearer.setTransparent(true);
    nearer.func = [&] {
        visited.push_back("2");
        depthTestDuringTransparent = glIsEnabled(GL_DEPTH_TEST);
    };
    // The same order as nearer: ties keep their arrival, although the orders run downwards.
    alsoNearer.init(2.f);
    alsoNearer.setTransparent(true);
    alsoNearer.func = [&] { visited.push_back("2 again"); };
    // Added with the lowest order first and the opaque command in between, so the expected
    // sequence cannot come from arrival alone.
    renderer.addCommand(&farther, nullptr);
    renderer.addCommand(&nearer, nullptr);
    renderer.addCommand(&opaque, nullptr);
    renderer.addCommand(&alsoNearer, nullptr);
    renderer.render();
    EXPECT_EQ(visited, (std::vector<std::string>{"opaque", "2", "2 again", "1"}));
    EXPECT_FALSE(depthTestDuringOpaque);
    EXPECT_TRUE(depthTestDuringTransparent);
    // The depth test is on only for the transparent pass and must not leak into what is drawn
    // next.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(RendererGLTest, ATransparentGroupDrawsItsQuads) {
    std::vector<V3F_C4B_T2F_Quad> quads = {makeQuad(0, 0, 8, 8, kBlue)};
    QuadCommand inside;
    GroupCommand group;
    group.init(1.f);
    // Only the group is transparent. The quad inside is an ordinary command in the group's queue
    // and is reached when the transparent pass comes to the group.
    group.setTransparent(true);
    renderer.addCommand(&group, nullptr);
    renderer.pushGroup(group.getRenderQueueID());
    initQuads(inside, quads);
    renderer.addCommand(&inside, nullptr);
    renderer.popGroup();
    renderer.render();
    // The quads gathered in the group have to be flushed before render() ends, as nothing follows
    // here that would force them out.
    EXPECT_EQ(renderer.getDrawnBatches(), 1);
    EXPECT_EQ(gl.pixel(4, 4), (RGBA{0, 0, 255, 255}));
}

TEST_F(RendererGLTest, SecondFrameOfAStaticSceneSetsNoStateAgain) {
    std::vector<V3F_C4B_T2F_Quad> quads = {makeQuad(0, 0, 8, 8, kRed), makeQuad(10, 0, 8, 8, kRed)};
    QuadCommand command;
    initQuads(command, quads);
    renderer.addCommand(&command, nullptr);
    renderer.render();

    // Made after the first frame, which may set program, texture and blending; only the second
    // frame is counted.
    test::GLCallCounter counter;
    initQuads(command, quads);
    // render() forgets its commands, so even an unchanged scene has to queue them again for every
    // frame.
    renderer.addCommand(&command, nullptr);
    renderer.render();
    // Shows that the second frame did draw; otherwise the zeros below would prove nothing.
    EXPECT_EQ(counter.count("glDrawElements"), 1);
    EXPECT_EQ(counter.count("glUseProgram"), 0);
    EXPECT_EQ(counter.count("glBindTexture"), 0);
    EXPECT_EQ(counter.count("glBlendFunc"), 0);
}

TEST_F(RendererGLTest, EmptyQuadCommandsDrawNothing) {
    QuadCommand none, nullQuads;
    none.init(0.f, 0u, state, BlendFunc::DISABLE, nullptr, 0, pixelToClip);
    // A count of 5 with no quads behind it: the pointer has to be checked as well as the count, or
    // the renderer would read from null.
    nullQuads.init(0.f, 0u, state, BlendFunc::DISABLE, nullptr, 5, pixelToClip);
    renderer.addCommand(&none, nullptr);
    renderer.addCommand(&nullQuads, nullptr);
    renderer.render();
    // Not even an empty batch is counted for the two commands.
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
}

}  // namespace
}  // namespace ge
