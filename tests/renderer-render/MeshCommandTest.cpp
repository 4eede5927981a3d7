// Mesh commands: batching of one material, render state, lights.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "EngineTest.h"
#include "RunningScene.h"
#include "core/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "scene/Light.h"

namespace ge {
namespace {

using test::RGBA;

// Positions in clip space; the colour is the mesh's "u_color".
const char* kUnlitVertexShader = R"(
attribute vec4 a_position;
void main() {
    gl_Position = a_position;
}
)";
const char* kUnlitFragmentShader = R"(
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";
// Reads every light uniform (one light of each kind) so that none is
// optimised away.
const char* kLitVertexShader = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
uniform vec3 u_DirLightSourceColor[1];
uniform vec3 u_DirLightSourceDirection[1];
uniform vec3 u_PointLightSourceColor[1];
uniform vec3 u_PointLightSourcePosition[1];
uniform float u_PointLightSourceRangeInverse[1];
uniform vec3 u_SpotLightSourceColor[1];
uniform vec3 u_SpotLightSourcePosition[1];
uniform vec3 u_SpotLightSourceDirection[1];
uniform float u_SpotLightSourceInnerAngleCos[1];
uniform float u_SpotLightSourceOuterAngleCos[1];
uniform float u_SpotLightSourceRangeInverse[1];
uniform vec3 u_AmbientLightSourceColor;
varying vec3 v_light;
void main() {
    gl_Position = a_position;
    v_light = a_normal + u_DirLightSourceColor[0] + u_DirLightSourceDirection[0]
        + u_PointLightSourceColor[0] + u_PointLightSourcePosition[0]
        + vec3(u_PointLightSourceRangeInverse[0])
        + u_SpotLightSourceColor[0] + u_SpotLightSourcePosition[0] + u_SpotLightSourceDirection[0]
        + vec3(u_SpotLightSourceInnerAngleCos[0] + u_SpotLightSourceOuterAngleCos[0]
               + u_SpotLightSourceRangeInverse[0])
        + u_AmbientLightSourceColor;
}
)";
// Multiplying by v_light keeps the vertex shader's sum of uniforms in use. The test with this
// shader reads the uniforms back and checks no pixels.
const char* kLitFragmentShader = R"(
uniform vec4 u_color;
varying vec3 v_light;
void main() {
    gl_FragColor = u_color * vec4(v_light, 1.0);
}
)";

// 2D position and a normal per vertex.
struct Vertex {
    // Five floats make a stride of 20 bytes with the normal at byte 8; makeState describes this
    // layout to GL, so the two must change together.
    float x, y;
    float nx, ny, nz;
};

// Gives each test a cleared surface, the director's renderer with its counters at zero, and one
// unlit program state. A test makes a rectangle with makeRect, fills a command with initMesh, adds
// it to the renderer and calls render, then looks at pixels, counters, recorded GL calls or
// uniforms.
class MeshCommandTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        renderer.initGLView();
        // The tests compare absolute batch and vertex counts, so counting has to start from zero.
        renderer.clearDrawStats();
        glViewport(0, 0, gl.width(), gl.height());
        // Opaque black is what the tests expect to read wherever no mesh was drawn.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        unlit = makeState(kUnlitVertexShader, kUnlitFragmentShader, false);
        ASSERT_NE(unlit, nullptr);
        unlit->retain();  // main-loop calls clear the autorelease pool
    }

    // Runs even when an assertion in SetUp failed, so unlit may still be null. The release pairs
    // with the retain in SetUp.
    void TearDown() override {
        for (GLuint buffer : buffers) glDeleteBuffers(1, &buffer);
        if (unlit) unlit->release();
        test::resetEngine();
    }

    // Builds a program and a state that describes the Vertex layout to it. The pointers passed are
    // byte offsets into a vertex buffer, not client memory. withNormals must be true for the lit
    // shader, which declares a_normal, and false for the unlit one, which does not. Returns null
    // when the program cannot be made, so callers check the result.
    GLProgramState* makeState(const char* vsh, const char* fsh, bool withNormals) {
        GLProgram* program = GLProgram::createWithByteArrays(vsh, fsh);
        if (!program) return nullptr;
        GLProgramState* state = GLProgramState::create(program);
        state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                      reinterpret_cast<GLvoid*>(0));
        if (withNormals) {
            state->setVertexAttribPointer("a_normal", 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                          reinterpret_cast<GLvoid*>(2 * sizeof(float)));
        }
        return state;
    }

    // A rectangle in clip space as 4 vertices and 6 indices; returns the two
    // buffer names.
    std::array<GLuint, 2> makeRect(float x0, float y0, float x1, float y1) {
        const Vertex vertices[] = {{x0, y0, 0, 0, 0}, {x1, y0, 0, 0, 0}, {x0, y1, 0, 0, 0}, {x1, y1, 0, 0, 0}};
        // The two triangles share the edge from vertex 1 to vertex 2. Both run counter-clockwise
        // when x0 < x1 and y0 < y1, which is GL's default front face, so the rectangle survives
        // back-face culling.
        const GLushort indices[] = {0, 1, 2, 2, 1, 3};
        std::array<GLuint, 2> names{};
        glGenBuffers(2, names.data());
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        // Leaves no buffer bound, since GL would take a later client-memory pointer as an offset
        // into a buffer that was still bound.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Both names are kept for TearDown, which deletes them; callers do not own them.
        buffers.push_back(names[0]);
        buffers.push_back(names[1]);
        return names;
    }

    // Sets up a command for a rectangle from makeRect, whose 6 indices are 16-bit. The material ID
    // is made from the same state, buffers and blend function as the draw itself, so commands set
    // up alike get equal IDs and can share a batch.
    void initMesh(MeshCommand& mesh, GLProgramState* state, std::array<GLuint, 2> rect,
                  Vec4 color = Vec4(1, 1, 1, 1)) {
        mesh.init(0.f, 0u, state, BlendFunc::DISABLE, rect[0], rect[1], GL_TRIANGLES, GL_UNSIGNED_SHORT,
                  6, Mat4::IDENTITY);
        mesh.genMaterialID(0, state, rect[0], rect[1], BlendFunc::DISABLE);
        mesh.setDisplayColor(color);
    }

    // Compares whole recorded strings, arguments included, so "glEnable(0x0B44)" does not count
    // the enabling of other capabilities.
    static int countCalls(const test::GLCallCounter& counter, const std::string& call) {
        const auto calls = counter.calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    // Current value of a uniform of the state's program.
    std::vector<float> uniform(GLProgramState* state, const char* name, int components) {
        // glGetUniformfv takes no buffer size and writes as many floats as the uniform has; 16
        // leaves room for a 4 x 4 matrix. If the name is not found GL writes nothing, and the -1
        // values stay to show it.
        std::vector<float> values(16, -1.f);
        GLuint program = state->getGLProgram()->getProgram();
        glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
        values.resize(components);
        return values;
    }

    // Bound while the fixture is constructed, which is before SetUp runs.
    Renderer& renderer = *Director::getInstance()->getRenderer();
    GLProgramState* unlit = nullptr;
    std::vector<GLuint> buffers;
};

// Equal arguments must give equal IDs. After that b differs from a in one argument at a time: the
// state, the second buffer, then the blend function.
TEST_F(MeshCommandTest, MaterialIdsFollowWhatTheDrawsShare) {
    MeshCommand a, b;
    // The two ints only lend their addresses, as two distinct state pointers.
    int stateA = 0, stateB = 0;
    a.genMaterialID(3, &stateA, 4, 5, BlendFunc::ALPHA_PREMULTIPLIED);
    b.genMaterialID(3, &stateA, 4, 5, BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
    const uint32_t id = a.getMaterialID();
    b.genMaterialID(3, &stateB, 4, 5, BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_NE(b.getMaterialID(), id);
    b.genMaterialID(3, &stateA, 4, 6, BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_NE(b.getMaterialID(), id);
    b.genMaterialID(3, &stateA, 4, 5, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_NE(b.getMaterialID(), id);
    EXPECT_EQ(a.getType(), RenderCommand::Type::MESH_COMMAND);
}

// The colour channels times 255 give the expected bytes: 0.2, 0.4 and 0.6 become 51, 102 and 153.
// The vertex counter follows the 6 indices drawn, not the 4 vertices stored. The rectangle covers
// the left half, so the pixel at x 50 keeps the clear colour.
TEST_F(MeshCommandTest, DrawsInItsDisplayColourAndCounts) {
    MeshCommand mesh;
    initMesh(mesh, unlit, makeRect(-1, -1, 0, 1), Vec4(0.2f, 0.4f, 0.6f, 1.f));
    renderer.addCommand(&mesh, nullptr);
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 1);
    EXPECT_EQ(renderer.getDrawnVertices(), 6);
    EXPECT_EQ(gl.pixel(10, 32), (RGBA{51, 102, 153, 255}));
    EXPECT_EQ(gl.pixel(50, 32), (RGBA{0, 0, 0, 255}));
}

// Counts changes of the culling state to see how often a material is set up, as the number of
// draws alone would not show it.
TEST_F(MeshCommandTest, MeshesOfOneMaterialShareTheirSetUp) {
    auto rect = makeRect(-1, -1, 0, 1);
    MeshCommand first, second, other;
    for (MeshCommand* mesh : {&first, &second, &other}) {
        initMesh(*mesh, unlit, rect);
        // Culling gives each set-up and each restore a GL call that can be counted.
        mesh->setCullFaceEnabled(true);
    }
    // Replaces the ID alone; the command still draws with blending disabled, so it is the
    // differing ID that parts it from the first two.
    other.genMaterialID(0, unlit, rect[0], rect[1], BlendFunc::ALPHA_PREMULTIPLIED);

    // first and second run as one batch: the render state is set once and
    // restored once; other starts a batch of its own.
    test::GLCallCounter counter;
    renderer.addCommand(&first, nullptr);
    renderer.addCommand(&second, nullptr);
    renderer.addCommand(&other, nullptr);
    renderer.render();
    // The batch counter counts draws, so sharing a set-up does not lower it: three draws, but two
    // set-ups.
    EXPECT_EQ(renderer.getDrawnBatches(), 3);
    EXPECT_EQ(countCalls(counter, "glEnable(0x0B44)"), 2);   // GL_CULL_FACE
    EXPECT_EQ(countCalls(counter, "glDisable(0x0B44)"), 2);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// Two quad commands with the same state stand on either side of a mesh. Joining them into one draw
// would move one of them across the mesh and break the order, so three draws are expected, with 6
// vertices for each quad and 6 for the mesh.
TEST_F(MeshCommandTest, AMeshSplitsARunOfQuads) {
    // Quads take the fixed attributes; their state sets no attribute values.
    GLProgram* program = GLProgram::createWithByteArrays(kUnlitVertexShader, kUnlitFragmentShader);
    ASSERT_NE(program, nullptr);
    GLProgramState* quadState = GLProgramState::create(program);
    // Value-initialised, so all corners coincide and the quads cover no pixels; the counters are
    // all that this test reads.
    std::vector<V3F_C4B_T2F_Quad> quads(1);
    QuadCommand before, after;
    before.init(0.f, 0u, quadState, BlendFunc::DISABLE, quads.data(), 1, Mat4::IDENTITY);
    after.init(0.f, 0u, quadState, BlendFunc::DISABLE, quads.data(), 1, Mat4::IDENTITY);
    MeshCommand mesh;
    initMesh(mesh, unlit, makeRect(-1, -1, 0, 1));
    renderer.addCommand(&before, nullptr);
    renderer.addCommand(&mesh, nullptr);
    renderer.addCommand(&after, nullptr);
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 3);
    EXPECT_EQ(renderer.getDrawnVertices(), 18);
}

// Checks that a transparent mesh with the depth test on is drawn, and that the test is off again
// afterwards so that it cannot affect later draws.
TEST_F(MeshCommandTest, TransparentMeshesDrawAtOnceAndRestoreTheirState) {
    MeshCommand mesh;
    initMesh(mesh, unlit, makeRect(0, -1, 1, 1), Vec4(0, 1, 0, 1));
    mesh.setTransparent(true);
    mesh.setDepthTestEnabled(true);
    renderer.addCommand(&mesh, nullptr);
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 1);
    EXPECT_EQ(gl.pixel(50, 32), (RGBA{0, 255, 0, 255}));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// Puts lights of each kind in the running scene, renders one mesh and reads back what reached the
// program. Colours arrive as 0 to 1 scaled by intensity, ranges as their inverse (4 becomes 0.25)
// and spot angles as cosines of radians.
TEST_F(MeshCommandTest, LightsOfTheRunningSceneReachTheShader) {
    Scene* scene = test::runScene();
    auto* red = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 0, 0));
    red->setIntensity(0.5f);
    auto* ignored = DirectionLight::create(Vec3(1, 0, 0), Color3B(0, 255, 0));  // beyond the maximum of 1
    auto* point = PointLight::create(Vec3(3, 4, 5), Color3B(0, 0, 255), 4.f);
    auto* spot = SpotLight::create(Vec3(0, -1, 0), Vec3(1, 2, 3), Color3B(255, 255, 0), 0.5f, 1.0f, 10.f);
    auto* ambient = AmbientLight::create(Color3B(51, 102, 255));
    auto* offAmbient = AmbientLight::create(Color3B(255, 255, 255));
    // If this white light were counted, the ambient sum would no longer be 51/255, 102/255 and 1,
    // which the test expects as 0.2, 0.4 and 1.0.
    offAmbient->setEnabled(false);
    // The order matters: red goes in before ignored and so takes the one directional slot.
    for (BaseLight* light : std::initializer_list<BaseLight*>{red, ignored, point, spot, ambient, offAmbient}) {
        scene->addChild(light);
    }

    GLProgramState* lit = makeState(kLitVertexShader, kLitFragmentShader, true);
    ASSERT_NE(lit, nullptr);
    MeshCommand mesh;
    initMesh(mesh, lit, makeRect(-1, -1, 1, 1));
    renderer.addCommand(&mesh, nullptr);
    // The uniforms get their values during this call, so they can be read only after it.
    renderer.render();

    // The size check comes first because a mismatch would index past the end of expected. A failed
    // ASSERT leaves the lambda alone, and the test goes on to the next uniform.
    auto near = [](std::vector<float> actual, std::vector<float> expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << i;
    };
    near(uniform(lit, "u_DirLightSourceColor", 3), {0.5f, 0, 0});
    near(uniform(lit, "u_DirLightSourceDirection", 3), {0, 0, -1});
    near(uniform(lit, "u_PointLightSourceColor", 3), {0, 0, 1});
    near(uniform(lit, "u_PointLightSourcePosition", 3), {3, 4, 5});
    near(uniform(lit, "u_PointLightSourceRangeInverse", 1), {0.25f});
    near(uniform(lit, "u_SpotLightSourceColor", 3), {1, 1, 0});
    near(uniform(lit, "u_SpotLightSourcePosition", 3), {1, 2, 3});
    near(uniform(lit, "u_SpotLightSourceDirection", 3), {0, -1, 0});
    near(uniform(lit, "u_SpotLightSourceInnerAngleCos", 1), {std::cos(0.5f)});
    near(uniform(lit, "u_SpotLightSourceOuterAngleCos", 1), {std::cos(1.0f)});
    near(uniform(lit, "u_SpotLightSourceRangeInverse", 1), {0.1f});
    near(uniform(lit, "u_AmbientLightSourceColor", 3), {0.2f, 0.4f, 1.0f});

    // A light mask of 0 takes every light away.
    mesh.setLightMask(0);
    renderer.addCommand(&mesh, nullptr);
    renderer.render();
    // A program keeps its uniform values between draws, so the slots without a light must be
    // overwritten with zeros. Otherwise the values of the first render would still be read here.
    near(uniform(lit, "u_DirLightSourceColor", 3), {0, 0, 0});
    near(uniform(lit, "u_PointLightSourceColor", 3), {0, 0, 0});
    near(uniform(lit, "u_SpotLightSourceRangeInverse", 1), {0});
    near(uniform(lit, "u_AmbientLightSourceColor", 3), {0, 0, 0});
}

// The unlit state describes no normals, so the white directional light must leave the mesh alone.
// A white mesh under an ambient light of 128, 64, 255 then reads back as exactly that colour.
TEST_F(MeshCommandTest, WithoutNormalsOnlyAmbientLightTints) {
    Scene* scene = test::runScene();
    auto* ambient = AmbientLight::create(Color3B(128, 64, 255));
    scene->addChild(ambient);
    scene->addChild(DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255)));

    MeshCommand mesh;
    initMesh(mesh, unlit, makeRect(-1, -1, 0, 1), Vec4(1, 1, 1, 1));
    renderer.addCommand(&mesh, nullptr);
    renderer.render();
    EXPECT_EQ(gl.pixel(10, 32), (RGBA{128, 64, 255, 255}));

    // No matching ambient light: the colour channels go dark, alpha stays.
    ambient->setLightFlag(LightFlag::LIGHT1);
    // The light's flag and the mesh's mask now have nothing in common, which leaves an ambient sum
    // of zero to multiply the colour by.
    mesh.setLightMask(static_cast<unsigned int>(LightFlag::LIGHT0));
    renderer.addCommand(&mesh, nullptr);
    renderer.render();
    // The second draw covers the same pixels with blending disabled, so no clear is needed between
    // the two.
    EXPECT_EQ(gl.pixel(10, 32), (RGBA{0, 0, 0, 255}));
}

}  // namespace
}  // namespace ge
