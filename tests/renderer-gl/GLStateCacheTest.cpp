/*
 * Checks that the ge::GL functions drop GL calls that would change nothing, and that they forget
 * what they know when it stops being true. Most tests make a change twice and compare the calls
 * recorded by GLCallCounter, often as an exact ordered list in which enums appear in hex. Deleting
 * an object or calling invalidateStateCache has to clear the matching records, or a needed bind
 * would be skipped later.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "EngineTest.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "renderer/GLStateCache.h"

namespace {

using ge::test::GLCallCounter;
using Strings = std::vector<std::string>;

class GLStateCacheTest : public ge::test::GLTest {};

TEST_F(GLStateCacheTest, RepeatedProgramUseReachesGLOnce) {
    GLuint program = glCreateProgram();
    GLCallCounter counter;
    ge::GL::useProgram(program);
    ge::GL::useProgram(program);
    EXPECT_EQ(counter.count("glUseProgram"), 1);

    // Deleting the program in use forgets it: using the same name again reaches GL.
    ge::GL::deleteProgram(program);
    ge::GL::useProgram(0);
    ge::GL::useProgram(0);
    // One call comes from the first use and one from the first useProgram(0). The delete left no
    // program on record, so that zero has to go through, while its repeat is dropped.
    EXPECT_EQ(counter.count("glUseProgram"), 2);
    EXPECT_EQ(counter.count("glDeleteProgram"), 1);
}

TEST_F(GLStateCacheTest, BlendOneZeroDisablesBlending) {
    GLCallCounter counter;
    // These factors write the source unchanged, just as GL does with blending off, so the cache
    // disables blending and sends no glBlendFunc.
    ge::GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(counter.calls(), (Strings{"glDisable(0x0BE2)"}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    counter.reset();
    ge::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ge::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(counter.calls(), (Strings{"glEnable(0x0BE2)", "glBlendFunc(0x0302, 0x0303)"}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
}

TEST_F(GLStateCacheTest, TextureBindingsAreCachedPerUnit) {
    GLCallCounter counter;
    ge::GL::bindTexture2DN(1, 5);
    ge::GL::bindTexture2DN(1, 5);
    EXPECT_EQ(counter.calls(), (Strings{"glActiveTexture(0x84C1)", "glBindTexture(0x0DE1, 5)"}));

    counter.reset();
    // bindTexture2D works on unit 0. Texture 5 is already bound on unit 1, but that says nothing
    // about unit 0, so both calls are needed.
    ge::GL::bindTexture2D(5);
    EXPECT_EQ(counter.calls(), (Strings{"glActiveTexture(0x84C0)", "glBindTexture(0x0DE1, 5)"}));

    // Unit 0 is already active: only the bind reaches GL.
    counter.reset();
    ge::GL::bindTexture2D(6);
    EXPECT_EQ(counter.calls(), (Strings{"glBindTexture(0x0DE1, 6)"}));
}

TEST_F(GLStateCacheTest, DeletedTextureIsBoundAgain) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ge::GL::bindTexture2DN(0, texture);
    ge::GL::bindTexture2DN(2, texture);
    GLCallCounter counter;
    // GL drops a deleted texture from the units it is bound to, so the cache must forget it on
    // both unit 0 and unit 2; otherwise the binds below would be skipped.
    ge::GL::deleteTexture(texture);
    ge::GL::bindTexture2DN(0, texture);
    ge::GL::bindTexture2DN(2, texture);
    EXPECT_EQ(counter.count("glDeleteTextures"), 1);
    EXPECT_EQ(counter.count("glBindTexture"), 2);
}

TEST_F(GLStateCacheTest, VertexAttribFlagsToggleOnlyWhatChanged) {
    GLCallCounter counter;
    ge::GL::enableVertexAttribs(3);
    EXPECT_EQ(counter.calls(), (Strings{"glEnableVertexAttribArray(0)", "glEnableVertexAttribArray(1)"}));
    counter.reset();
    ge::GL::enableVertexAttribs(7);
    EXPECT_EQ(counter.calls(), (Strings{"glEnableVertexAttribArray(2)"}));
    counter.reset();
    // The mask is the complete set wanted, not an addition: going from 7 to the texture coordinate
    // bit switches off 0 and 1 and leaves 2 alone.
    ge::GL::enableVertexAttribs(ge::VERTEX_ATTRIB_FLAG_TEX_COORD);
    EXPECT_EQ(counter.calls(), (Strings{"glDisableVertexAttribArray(0)", "glDisableVertexAttribArray(1)"}));
    GLint enabled = 0;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
}

TEST_F(GLStateCacheTest, InvalidateSendsEverythingAgain) {
    ge::Director* director = ge::Director::getInstance();
    ge::Mat4 moved;
    ge::Mat4::createTranslation(3, 4, 5, &moved);
    director->pushMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(ge::Director::MATRIX_STACK_MODELVIEW, moved);
    ge::GL::useProgram(0);
    ge::GL::bindTexture2D(3);
    ge::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ge::GL::enableVertexAttribs(1);
    // Besides the GL records this resets the Director's matrices: the translation loaded above
    // reads as identity afterwards. Code in the middle of drawing has to load its matrices again.
    ge::GL::invalidateStateCache();
    EXPECT_EQ(director->getMatrix(ge::Director::MATRIX_STACK_MODELVIEW), ge::Mat4::IDENTITY);

    GLCallCounter counter;
    ge::GL::useProgram(0);
    ge::GL::bindTexture2D(3);
    ge::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ge::GL::enableVertexAttribs(1);
    // The active unit is still known to be unit 0; attribute 0 counts as disabled.
    EXPECT_EQ(counter.calls(), (Strings{"glUseProgram(0)", "glBindTexture(0x0DE1, 3)", "glEnable(0x0BE2)",
                                        "glBlendFunc(0x0001, 0x0303)", "glEnableVertexAttribArray(0)"}));
}

TEST_F(GLStateCacheTest, VertexArrayObjectsBindWhenOffered) {
    ASSERT_TRUE(ge::Configuration::getInstance()->supportsShareableVAO());
    // Starting at -1 makes a result of 0 proof that the query wrote it.
    GLint bound = -1;
    ge::GL::bindVAO(0);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
