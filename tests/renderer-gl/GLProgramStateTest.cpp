/*
 * Exercises GLProgramState, which stores uniform values and attribute pointers for one GLProgram,
 * against a live GL context. A test takes the shared state through the getOrCreate calls or a
 * separate one through create, stores values by name or location, then lets apply, applyUniforms
 * or applyAttributes send them. The outcome is checked by asking GL directly, by counting GL calls
 * with GLCallCounter and by reading captured log lines. A counter is created or reset just before
 * the calls it measures, because program building and earlier setters may touch GL too.
 */
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "EngineTest.h"
#include "TestSupport.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"

namespace {

using ge::GLProgram;
using ge::GLProgramState;
using ge::test::GLCallCounter;

// GE_MVPMatrix is used without a declaration here: GLProgram puts the declarations of its built-in
// uniforms in front of the source before compiling it.
const char* kVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// All four uniforms feed the output colour, which keeps them active after linking. Taking one out
// of the expression would let the linker drop it and break the uniform count of 4 that a test
// below expects.
const char* kFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D u_mask;
uniform sampler2D u_detail;
uniform vec4 u_tint;
uniform float u_strength;
void main() {
    gl_FragColor = u_tint * u_strength * texture2D(u_mask, v_texCoord) * texture2D(u_detail, v_texCoord);
}
)";

class GLProgramStateTest : public ge::test::GLTest {
protected:
    // ASSERT_NE cannot be used in a function that returns a value, so a failed build is recorded
    // as a test failure and the null pointer still goes back to the caller.
    GLProgram* makeProgram() {
        GLProgram* program = GLProgram::createWithByteArrays(kVert, kFrag);
        EXPECT_NE(program, nullptr);
        return program;
    }
};

TEST_F(GLProgramStateTest, NodesOfOneProgramShareOneState) {
    GLProgramState* a = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    // The literal spells the same key as the constant above, so the lookup has to go by the text
    // of the name.
    GLProgramState* b = GLProgramState::getOrCreateWithGLProgramName("ShaderPosition_uColor");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    a->setUniformVec4("u_color", ge::Vec4(1, 0, 0, 1));
    EXPECT_EQ(b->getUniformValue("u_color"), a->getUniformValue("u_color"));

    GLProgramState* other = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor");
    EXPECT_NE(other, a);

    // A state of its own is never the shared one.
    GLProgramState* own = GLProgramState::create(a->getGLProgram());
    EXPECT_NE(own, a);
    EXPECT_EQ(own->getGLProgram(), a->getGLProgram());
}

TEST_F(GLProgramStateTest, CacheDestructionLeavesHeldStatesAlive) {
    GLProgram* program = makeProgram();
    GLProgramState* first = GLProgramState::getOrCreateWithGLProgram(program);
    first->retain();  // a node holding it
    ge::GLProgramStateCache::destroyInstance();
    // The lookup after the destruction starts from an empty cache, so it has to build another
    // state for the same program, while the held one stays valid beside it.
    GLProgramState* second = GLProgramState::getOrCreateWithGLProgram(program);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->getGLProgram(), program);
    // The one reference left is the retain above; the destroyed cache gave up its own. The release
    // below is therefore the last, and first must not be used after it.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
}

TEST_F(GLProgramStateTest, TextureUniformsGetTheirOwnUnitsFromOne) {
    GLProgramState* state = GLProgramState::create(makeProgram());
    GLuint textures[3] = {};
    glGenTextures(3, textures);
    state->setUniformTexture("u_mask", textures[0]);
    state->setUniformTexture("u_detail", textures[1]);
    state->setUniformTexture("u_mask", textures[2]);  // keeps its unit

    // No use() comes first: building the program left it current, and glUniform calls act on the
    // current program.
    state->applyUniforms();

    GLint unit = -1;
    GLProgram* program = state->getGLProgram();
    glGetUniformiv(program->getProgram(), program->getUniform("u_mask")->location, &unit);
    EXPECT_EQ(unit, 1);
    glGetUniformiv(program->getProgram(), program->getUniform("u_detail")->location, &unit);
    EXPECT_EQ(unit, 2);
    // Indexed by texture unit. Slot 0 is only filler, since the loop checks units 1 and 2: u_mask
    // took unit 1 and ends with textures[2], u_detail took unit 2 with textures[1].
    const GLuint expected[3] = {0, textures[2], textures[1]};
    for (GLuint textureUnit : {1u, 2u}) {
        GLint bound = 0;
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), expected[textureUnit]) << "unit " << textureUnit;
    }
    ge::GL::invalidateStateCache();  // the test changed the active unit itself
}

TEST_F(GLProgramStateTest, MissingUniformsAndAttributesAreLoggedAndIgnored) {
    GLProgramState* state = GLProgramState::create(makeProgram());
    ge::test::LogCapture logs;
    state->setUniformFloat("u_nothing", 1.0f);
    state->setUniformVec2(9999, ge::Vec2(1, 2));
    state->setVertexAttribPointer("a_nothing", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    EXPECT_TRUE(logs.contains("ge: warning: Uniform not found: u_nothing"));
    EXPECT_TRUE(logs.contains("ge: warning: Uniform at location not found: 9999"));
    EXPECT_TRUE(logs.contains("ge: warning: Attribute not found: a_nothing"));
    // Still the four uniforms of kFrag: a failed lookup must not add a record for the unknown
    // name.
    EXPECT_EQ(state->getUniformCount(), 4);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    EXPECT_EQ(state->getUniformValue("u_nothing"), nullptr);
}

TEST_F(GLProgramStateTest, BuiltInSpriteProgramHasNoUserUniforms) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getUniformCount(), 0);
    EXPECT_EQ(state->getVertexAttribCount(), 3);
}

TEST_F(GLProgramStateTest, AttributePointerSetsItsFlagAndEnablesTheArray) {
    GLProgramState* state = GLProgramState::create(makeProgram());
    const GLfloat positions[] = {0, 0, 1, 0, 0, 1};
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    EXPECT_EQ(state->getVertexAttribsFlags(), ge::VERTEX_ATTRIB_FLAG_POSITION);

    GLCallCounter counter;
    state->applyAttributes(true);
    EXPECT_EQ(counter.count("glEnableVertexAttribArray"), 1);
    EXPECT_EQ(counter.count("glVertexAttribPointer"), 1);
    GLint enabled = GL_FALSE;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // GL reports the address of the caller's array, so the state passes the pointer on without
    // copying the vertices. The array has to stay alive until the draw.
    EXPECT_EQ(pointer, positions);
}

// A layout GL refuses would leave the array enabled on no data at the draw
// (the driver then reads near address 0): refused, logged, nothing enabled.
TEST_F(GLProgramStateTest, AttributeLayoutsGLRefusesAreRefusedAndEnableNothing) {
    const GLfloat positions[] = {0, 0, 1, 0, 0, 1};
    struct Case {
        GLint size;
        GLenum type;
        GLsizei stride;
        bool taken;
    };
    // The accepted rows have 1 to 4 components, a type that ES 2 takes for vertex data and a
    // stride of zero or more. Each refused row breaks just one of these, so a failure points to
    // the check concerned.
    const Case cases[] = {
        {2, GL_FLOAT, 0, true},       {4, GL_UNSIGNED_BYTE, 8, true}, {1, GL_SHORT, 2, true},
        {2, 0, 0, false},             {2, GL_INT, 0, false},          {2, GL_UNSIGNED_INT, 0, false},
        {2, 0x140A, 0, false},        {2, GL_REPEAT, 0, false},       {0, GL_FLOAT, 0, false},
        {5, GL_FLOAT, 0, false},      {-1, GL_FLOAT, 0, false},       {2, GL_FLOAT, -4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " of 0x" << std::hex << c.type << std::dec << ", stride " << c.stride);
        // Each case gets a fresh state, or the flag set by an accepted layout would still be there
        // when a refused one is checked.
        GLProgramState* state = GLProgramState::create(makeProgram());
        ge::test::LogCapture logs;
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, c.size, c.type, GL_FALSE, c.stride, positions);
        EXPECT_EQ(state->getVertexAttribsFlags(), c.taken ? ge::VERTEX_ATTRIB_FLAG_POSITION : 0u);
        EXPECT_EQ(logs.contains("ge: warning: Attribute a_position refused"), !c.taken);
        GLCallCounter counter;
        state->applyAttributes(true);
        EXPECT_EQ(counter.count("glVertexAttribPointer"), c.taken ? 1 : 0);
        // A clean error state shows that the bad layout was stopped before GL saw it, not merely
        // rejected by GL.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLProgramStateTest, SecondApplyOfUnchangedValuesSendsNothing) {
    GLProgramState* state = GLProgramState::create(makeProgram());
    state->setUniformVec4("u_tint", ge::Vec4(1, 0.5f, 0.25f, 1));
    state->setUniformFloat("u_strength", 0.75f);
    ge::Mat4 modelView;
    ge::Mat4::createTranslation(5, 6, 0, &modelView);

    ge::GL::useProgram(0);  // building the program left it in use

    GLCallCounter counter;
    state->apply(modelView);
    EXPECT_EQ(counter.count("glUseProgram"), 1);
    EXPECT_EQ(counter.count("glUniform4f"), 1);
    EXPECT_EQ(counter.count("glUniform1f"), 1);
    // The vertex shader reads only the combined matrix, so a single matrix upload is expected.
    EXPECT_EQ(counter.count("glUniformMatrix4fv"), 1);

    counter.reset();
    state->apply(modelView);
    EXPECT_EQ(counter.count("glUseProgram"), 0);
    // The prefix covers the glUniform variants together, so neither the two user values nor the
    // matrix may be sent again.
    EXPECT_EQ(counter.countPrefix("glUniform"), 0);

    GLfloat tint[4] = {};
    GLProgram* program = state->getGLProgram();
    glGetUniformfv(program->getProgram(), program->getUniform("u_tint")->location, tint);
    EXPECT_FLOAT_EQ(tint[1], 0.5f);

    // A callback replaces the stored value.
    int calls = 0;
    // Storing a callback takes the place of the 0.75 set earlier; applyUniforms then calls it once
    // with the uniform's record instead of sending a number.
    state->setUniformCallback("u_strength", [&calls](GLProgram*, ge::Uniform* uniform) {
        ++calls;
        EXPECT_EQ(uniform->name, "u_strength");
    });
    state->applyUniforms();
    EXPECT_EQ(calls, 1);
}

TEST_F(GLProgramStateTest, SwitchingProgramDropsTheOldValues) {
    GLProgramState* state = GLProgramState::create(makeProgram());
    state->setUniformFloat("u_strength", 2.0f);
    GLProgram* colour = ge::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    state->setGLProgram(colour);
    EXPECT_EQ(state->getGLProgram(), colour);
    EXPECT_EQ(state->getUniformCount(), 2);  // u_color, u_pointSize
    EXPECT_EQ(state->getUniformValue("u_strength"), nullptr);
    state->apply(ge::Mat4::IDENTITY);  // stale names from the old program do nothing
    EXPECT_EQ(state->getUniformCount(), 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
