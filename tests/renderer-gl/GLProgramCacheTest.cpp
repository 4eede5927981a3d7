/*
 * Tests the cache that maps keys to shader programs, from building through replacement and reload
 * to the pixels drawn. Built-in programs are compiled on their first request, so the tests depend
 * on what has been asked for or filed since the cache was created. Two identities matter
 * throughout: the GLProgram object, which a reload keeps, and its GL program name, which a reload
 * changes. Binding goes through the ge::GL state cache, which has to agree with GL itself. The
 * parameterised test at the end draws a quad with chosen programs and compares one pixel.
 */
#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include "EngineTest.h"
#include "TestSupport.h"
#include "core/math/Mat4.h"
#include "platform-linux/EglSurface.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace {

using ge::GLProgram;
using ge::GLProgramCache;
using ge::test::RGBA;

// The keys are written out as text, while several tests use the GLProgram constants, so a constant
// whose text changed would stop matching. The reload test pairs entries by index over two passes.
const char* const kBuiltinKeys[] = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColor_noMVP",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionTextureColorAlphaTest_NoMV",
    "ShaderPositionColor",
    "ShaderPositionColorTexAsPointsize",
    "ShaderPositionColor_noMVP",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderUIGrayScale",
    "#ShaderETC1ASPositionTextureColor",
    "#ShaderETC1ASPositionTextureColor_noMVP",
    "#ShaderETC1ASPositionTextureGray_noMVP",
    "ShaderLabelDFNormal",
    "ShaderLabelDFGlow",
    "ShaderLabelNormal",
    "ShaderLabelOutline",
    "Shader3DPosition",
    "Shader3DPositionTexture",
    "Shader3DSkinPositionTexture",
    "Shader3DPositionNormal",
    "Shader3DPositionNormalTexture",
    "Shader3DSkinPositionNormalTexture",
};

bool isLinked(GLuint program) {
    // Starts as false so that a query GL rejects, such as one for a name that is no program,
    // counts as not linked.
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

class GLProgramCacheTest : public ge::test::GLTest {};

TEST_F(GLProgramCacheTest, EveryBuiltInProgramCompilesAndLinks) {
    // Capturing starts before the first request because a program is compiled inside getGLProgram,
    // and that is when errors would be logged.
    ge::test::LogCapture logs;
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const char* key : kBuiltinKeys) {
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->getProgram(), 0u);
        EXPECT_TRUE(isLinked(program->getProgram()));
        EXPECT_FALSE(program->getVertexAttribs().empty());
    }
    EXPECT_FALSE(logs.contains("ERROR")) << logs.lines().front();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramCacheTest, BuiltInProgramsUseTheMatricesTheirVerticesNeed) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* noMVP = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(noMVP, nullptr);
    // A program without the combined matrix still needs the projection: it drops the model-view
    // part and not every matrix.
    EXPECT_TRUE(noMVP->getFlags().usesP);
    EXPECT_FALSE(noMVP->getFlags().usesMVP);

    GLProgram* sprite = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_TRUE(sprite->getFlags().usesMVP);
    EXPECT_FALSE(sprite->getFlags().usesP);
    // The sprite program does use a matrix, yet this list is empty: built-in matrices are tracked
    // by the flags, and the list is for the other uniforms, such as the light colours looked up in
    // the next test.
    EXPECT_TRUE(sprite->getUniforms().empty());

    // The draw node feeds its texture coordinate at the fixed location.
    GLProgram* lengthTexture = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    ASSERT_NE(lengthTexture->getVertexAttrib("a_texCoord"), nullptr);
    EXPECT_EQ(lengthTexture->getVertexAttrib("a_texCoord")->index,
              static_cast<GLuint>(GLProgram::VERTEX_ATTRIB_TEX_COORD));

    GLProgram* lit = cache->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
    EXPECT_TRUE(lit->getFlags().usesNormal);
    EXPECT_TRUE(lit->getFlags().usesMV);
    EXPECT_TRUE(lit->getFlags().usesP);
}

TEST_F(GLProgramCacheTest, LitProgramsDeclareOneLightOfEachKind) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const char* key : {GLProgram::SHADER_3D_POSITION_NORMAL, GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
                            GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE}) {
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        for (const char* uniform : {"u_DirLightSourceColor", "u_PointLightSourceColor", "u_SpotLightSourceColor",
                                    "u_PointLightSourcePosition", "u_SpotLightSourceRangeInverse"}) {
            SCOPED_TRACE(uniform);
            ASSERT_NE(program->getUniform(uniform), nullptr);
            // The size is the number of array elements the linked program reports. One per kind
            // agrees with the light limits that Configuration answers by default.
            EXPECT_EQ(program->getUniform(uniform)->size, 1);
        }
    }
    GLProgram* skinned = cache->getGLProgram(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE);
    ASSERT_NE(skinned->getUniform("u_matrixPalette"), nullptr);
    EXPECT_EQ(skinned->getUniform("u_matrixPalette")->size, 180);
}

TEST_F(GLProgramCacheTest, AddedProgramReplacesTheKeyForLaterLookups) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* original = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ge::GLProgramState* earlier = ge::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor");
    ASSERT_NE(earlier, nullptr);
    // Keeps the state alive past the replacement. Were it freed, a new state could land at the
    // same address and the pointer comparison below would mean nothing.
    earlier->retain();

    GLProgram* replacement = GLProgram::createWithByteArrays(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(replacement, nullptr);
    cache->addGLProgram(replacement, GLProgram::SHADER_NAME_POSITION_COLOR);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), replacement);
    EXPECT_EQ(replacement->getReferenceCount(), 2u);  // the pool's and the cache's
    // Filing the same object under its own key again must neither leak a reference nor drop the
    // last one, so the count stays at 2.
    cache->addGLProgram(replacement, GLProgram::SHADER_NAME_POSITION_COLOR);
    EXPECT_EQ(replacement->getReferenceCount(), 2u);

    // The earlier state keeps the program it was made with.
    EXPECT_EQ(earlier->getGLProgram(), original);
    // A state made for the old program must not be handed out once the key means another program,
    // so the lookup gives a new one.
    EXPECT_NE(ge::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor"), earlier);
    earlier->release();

    // Filing null removes the key. The built-in program is not rebuilt in its place, so the next
    // lookup finds nothing.
    cache->addGLProgram(nullptr, "ShaderPositionColor");
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), nullptr);
    EXPECT_EQ(cache->getGLProgram("no such key"), nullptr);
}

TEST_F(GLProgramCacheTest, ReloadRebuildsTheSameObjectsInPlace) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Holds each object with the GL name it had before the reload, in the order of the keys.
    std::vector<std::pair<GLProgram*, GLuint>> before;
    for (const char* key : kBuiltinKeys) {
        GLProgram* program = cache->getGLProgram(key);
        before.emplace_back(program, program->getProgram());
    }
    cache->reloadDefaultGLPrograms();
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(kBuiltinKeys[i]);
        GLProgram* program = cache->getGLProgram(kBuiltinKeys[i]);
        EXPECT_EQ(program, before[i].first);
        // The old name still exists at this point, so GL cannot have given the same number to the
        // rebuilt program, and differing names prove a rebuild.
        EXPECT_NE(program->getProgram(), before[i].second);
        EXPECT_TRUE(isLinked(program->getProgram()));
        glDeleteProgram(before[i].second);  // orphaned by the reload
    }
}

// Asks GL and not the state cache, so that a disagreement between the two becomes visible.
GLuint programInUse() {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return static_cast<GLuint>(program);
}

// Built-in programs are built when first asked for, possibly between a
// caller's use of its own program and its uniform calls.
TEST_F(GLProgramCacheTest, BuildingOnRequestKeepsTheProgramInUse) {
    GLProgram* own = GLProgram::createWithByteArrays(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(own, nullptr);
    // Covers a caller with its own program bound and one with none, where 0 must be restored just
    // the same.
    for (GLuint before : {own->getProgram(), 0u}) {
        SCOPED_TRACE(before);
        // Empties the cache so that the request below really builds. Without this the second pass
        // would find the program built by the first.
        GLProgramCache::destroyInstance();
        // Binds through the state cache, so that it and GL start from the same program.
        ge::GL::useProgram(before);
        GLProgram* lit = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
        ASSERT_NE(lit, nullptr);
        EXPECT_TRUE(isLinked(lit->getProgram()));
        EXPECT_EQ(programInUse(), before);
        // The state cache agrees with GL: using the new program reaches GL.
        lit->use();
        // If building had left the state cache believing the new program was bound, use() would
        // skip the GL call and the caller's program would still be in place.
        EXPECT_EQ(programInUse(), lit->getProgram());
        // Asked again: the same object, nothing rebuilt.
        EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL), lit);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramCacheTest, ABuiltInKeyFiledBeforeItsFirstRequestKeepsWhatWasFiled) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* replacement = GLProgram::createWithByteArrays(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "void main() { gl_FragColor = vec4(0.5); }");
    ASSERT_NE(replacement, nullptr);
    // Files a replacement while the built-in has not been built yet. The lookup must return it and
    // not build over it.
    cache->addGLProgram(replacement, GLProgram::SHADER_NAME_LABEL_OUTLINE);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_OUTLINE), replacement);
    // Removed before it was ever built: it stays removed.
    cache->addGLProgram(nullptr, GLProgram::SHADER_NAME_LABEL_NORMAL);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL), nullptr);
    // Building them all explicitly files the built-in ones again, as before.
    cache->loadDefaultGLPrograms();
    EXPECT_NE(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_OUTLINE), replacement);
    EXPECT_NE(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL), nullptr);
}

TEST_F(GLProgramCacheTest, ReloadRebuildsWhatWasBuiltAndLeavesTheRestForLater) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* sprite = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(sprite, nullptr);
    const GLuint old = sprite->getProgram();
    cache->reloadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR), sprite);
    EXPECT_NE(sprite->getProgram(), old);
    EXPECT_TRUE(isLinked(sprite->getProgram()));
    // The reload gives the object a new GL program and leaves the old name behind, so the test
    // deletes it.
    glDeleteProgram(old);
    // This key was not requested before the reload, so the lookup is its first build and shows
    // that a reload does not block later ones.
    GLProgram* later = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_GRAYSCALE);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(isLinked(later->getProgram()));
}

TEST(GLProgramCacheWithoutContext, BuiltInsThatCannotBeBuiltAreNotFiled) {
    ge::test::GLTestContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    // Fetched while the context is still current, because eglGetCurrentDisplay returns no display
    // once none is bound.
    EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));

    ge::test::LogCapture logs;
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const char* key : kBuiltinKeys) EXPECT_EQ(cache->getGLProgram(key), nullptr) << key;
    EXPECT_TRUE(logs.contains("the built-in program 'ShaderPositionTextureColor' could not be built"));
    // A failed build is not tried again on every request.
    logs.clear();
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor"), nullptr);
    EXPECT_FALSE(logs.contains("could not be built"));
    EXPECT_EQ(ge::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"), nullptr);
    EXPECT_TRUE(logs.contains("ge: warning: GLProgram 'ShaderPositionTextureColor' not found"));
    // The cache remembers which builds failed. Destroying it lets later tests build these programs
    // again.
    GLProgramCache::destroyInstance();
    // Binds the context again before the helper goes out of scope, so that its cleanup runs with
    // its own context current.
    ASSERT_TRUE(gl.surface()->makeCurrent());
}

// Draws one full-surface quad with a built-in program and a 1x1 texture.
struct PixelCase {
    // The vertex colour is given to all four corners, so interpolation leaves it the same at every
    // pixel.
    const char* key;
    RGBA vertexColor;
    RGBA texel;
    RGBA expected;
};

class BuiltInProgramPixels : public ge::test::GLTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(BuiltInProgramPixels, DrawWhatTheyCompute) {
    const PixelCase& c = GetParam();
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(c.key);
    ASSERT_NE(program, nullptr);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Bound through the state cache, as is the deletion at the end, so that its record of the
    // bound texture stays true for later tests.
    ge::GL::bindTexture2D(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, c.texel.data());

    ge::Mat4 projection;
    // Maps 0 to 64 onto the clip range -1 to 1 on both axes. With an identity model-view the
    // quad's corners land on the viewport's corners.
    ge::Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1, 1, &projection);
    // Uniform calls act on the program in use, so this has to come before the matrices and the
    // reference value are set.
    program->use();
    program->setUniformsForBuiltins(projection, ge::Mat4::IDENTITY);
    // With a reference of 0.5, a texel alpha of 64 (about 0.25) is discarded and one of 200 (about
    // 0.78) passes, as the last two cases expect.
    program->setUniformLocationWith1f(program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                      0.5f);

    // Ordered for a triangle strip: bottom left, bottom right, top left, top right, which makes
    // two triangles covering the square.
    const GLfloat positions[] = {0, 0, 64, 0, 0, 64, 64, 64};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    std::vector<GLubyte> colors;
    // Repeats the colour for each vertex, giving 16 tightly packed bytes. The attribute is
    // normalised, so 255 reaches the shader as 1.0.
    for (int i = 0; i < 4; ++i) colors.insert(colors.end(), c.vertexColor.begin(), c.vertexColor.end());
    ge::GL::enableVertexAttribs(ge::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    // The attributes point straight into these local arrays and GL reads them only at
    // glDrawArrays, so the arrays must live and stay unchanged until then.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    // Source times one plus destination times zero stores the shader's output untouched, alpha
    // included, which is why a case can expect an alpha of 128.
    ge::GL::blendFunc(GL_ONE, GL_ZERO);
    // Blue is what remains where a fragment is discarded, so the failing alpha test can be told
    // from a drawn red pixel.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    const RGBA got = gl.pixel(32, 32);
    // One step of tolerance absorbs rounding in the driver. For instance, 200 * 128 / 255 is 100.4
    // and is expected as 100, and pure red has a luminance of 0.2126 * 255 = 54.2, expected as 54.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1) << "channel " << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ge::GL::deleteTexture(texture);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BuiltInProgramPixels,
    ::testing::Values(
        // colour x texture
        PixelCase{"ShaderPositionTextureColor_noMVP", {255, 128, 255, 255}, {100, 200, 50, 255}, {100, 100, 50, 255}},
        // vertex colour only
        PixelCase{"ShaderPositionColor_noMVP", {10, 20, 30, 255}, {0, 0, 0, 0}, {10, 20, 30, 255}},
        // luminance 0.2126 r + 0.7152 g + 0.0722 b
        PixelCase{"ShaderUIGrayScale", {255, 255, 255, 255}, {255, 0, 0, 255}, {54, 54, 54, 255}},
        // colour with the texture's alpha
        PixelCase{"ShaderPositionTextureA8Color", {200, 100, 50, 255}, {0, 0, 0, 128}, {200, 100, 50, 128}},
        // alpha at or below the reference is discarded: the clear colour stays
        PixelCase{"ShaderPositionTextureColorAlphaTest_NoMV", {255, 255, 255, 255}, {255, 0, 0, 64}, {0, 0, 255, 255}},
        PixelCase{"ShaderPositionTextureColorAlphaTest_NoMV", {255, 255, 255, 255}, {255, 0, 0, 200}, {255, 0, 0, 200}}),
    [](const ::testing::TestParamInfo<PixelCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so other
        // characters are replaced. The index keeps names unique where a key is used twice: the two
        // alpha test cases end in _4 and _5.
        std::string name = info.param.key;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name + "_" + std::to_string(info.index);
    });

}  // namespace
