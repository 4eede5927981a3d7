/*
 * Checks GLProgram from source text to pixels: compiling, linking, finding attributes and
 * uniforms, caching uniform values, filling the built-in matrices and reporting failures.
 * createWithByteArrays does the build in one step and returns null on any failure, while
 * initWithByteArrays, link and updateUniforms are the separate steps, in that order. Uniform
 * setters compare against a copy kept in the program, so the tests count which calls reach GL and
 * read the values back. The Director's matrix stacks supply whatever matrices a
 * setUniformsForBuiltins call leaves out.
 */
#include <GLES2/gl2.h>

#include <cmath>

#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "EngineTest.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "platform-linux/EglSurface.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

namespace {

using ge::GLProgram;
using ge::Mat4;
using ge::test::GLCallCounter;
using ge::test::RGBA;

// Adds nothing to the base fixture but a suite name; the gl member used to present and read pixels
// is inherited.
class GLProgramTest : public ge::test::GLTest {};

const char* kColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_color = a_color;
}
)";

// Reading all three elements keeps the active size of u_weights at 3, which a test checks. As
// their sum scales the colour, weights adding up to 1 leave it unchanged.
const char* kColorFrag = R"(
varying vec4 v_color;
uniform vec4 u_tint;
uniform float u_weights[3];
void main() {
    gl_FragColor = v_color * u_tint * (u_weights[0] + u_weights[1] + u_weights[2]);
}
)";

// Uses the projection only, like the programs fed with world-space vertices.
const char* kProjectionOnlyVert = R"(
attribute vec4 a_position;
void main() { gl_Position = GE_PMatrix * a_position; }
)";

// Reads no varying, so it links with a vertex shader that writes none.
const char* kWhiteFrag = "void main() { gl_FragColor = vec4(1.0); }\n";

TEST_F(GLProgramTest, LinksWithFixedAttributesAndUserUniforms) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kColorFrag);
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);

    ASSERT_NE(program->getVertexAttrib("a_position"), nullptr);
    ASSERT_NE(program->getVertexAttrib("a_color"), nullptr);
    // The indices are fixed slots, not whatever the linker picks: drawing code passes
    // VERTEX_ATTRIB_POSITION and VERTEX_ATTRIB_COLOR to GL without asking the program.
    EXPECT_EQ(program->getVertexAttrib("a_position")->index, 0u);
    EXPECT_EQ(program->getVertexAttrib("a_color")->index, 1u);
    EXPECT_EQ(program->getVertexAttrib("a_color")->type, static_cast<GLenum>(GL_FLOAT_VEC4));

    // Built-ins stay out of the user uniforms; arrays are known by their bare name.
    EXPECT_EQ(program->getUniforms().size(), 2u);
    EXPECT_EQ(program->getUniform("GE_MVPMatrix"), nullptr);
    ASSERT_NE(program->getUniform("u_weights"), nullptr);
    EXPECT_EQ(program->getUniform("u_weights")->size, 3);
    // The bare array name leads to the location of element 0, so a setter given this location
    // writes from the start of the array.
    EXPECT_EQ(program->getUniform("u_weights")->location, program->getUniformLocation("u_weights[0]"));
    ASSERT_NE(program->getUniform("u_tint"), nullptr);
    EXPECT_EQ(program->getUniform("u_tint")->type, static_cast<GLenum>(GL_FLOAT_VEC4));

    EXPECT_TRUE(program->getFlags().usesMVP);
    EXPECT_FALSE(program->getFlags().usesP);
    EXPECT_FALSE(program->getFlags().usesTime);
    EXPECT_NE(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    // A built-in that the shader does not use has location -1.
    EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
    EXPECT_NE(program->getDescription().find("<GLProgram = "), std::string::npos);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, SameUniformValuesReachGLOnce) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kColorFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    Mat4 modelView;
    Mat4::createTranslation(10, 20, 0, &modelView);

    GLCallCounter counter;
    program->setUniformsForBuiltins(Mat4::IDENTITY, modelView);
    program->setUniformsForBuiltins(Mat4::IDENTITY, modelView);
    // Both calls give the same product, so the second stops at the cached copy. Moving x from 10
    // to 11 below changes the matrix and costs one more upload.
    EXPECT_EQ(counter.count("glUniformMatrix4fv"), 1);
    Mat4 moved;
    Mat4::createTranslation(11, 20, 0, &moved);
    program->setUniformsForBuiltins(Mat4::IDENTITY, moved);
    EXPECT_EQ(counter.count("glUniformMatrix4fv"), 2);

    const GLint tint = program->getUniform("u_tint")->location;
    counter.reset();
    program->setUniformLocationWith4f(tint, 1, 0.5f, 0, 1);
    program->setUniformLocationWith4f(tint, 1, 0.5f, 0, 1);
    // Location -1 stands for a uniform that does not exist; the call is dropped before GL, so
    // these three calls count as one.
    program->setUniformLocationWith4f(-1, 1, 0.5f, 0, 1);
    EXPECT_EQ(counter.count("glUniform4f"), 1);
    // Only the last component differs, which shows that the comparison covers all four.
    program->setUniformLocationWith4f(tint, 1, 0.5f, 0, 0.5f);
    EXPECT_EQ(counter.count("glUniform4f"), 2);
}

TEST_F(GLProgramTest, LongerArrayUpdateReplacesTheCachedCopy) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kColorFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint weights = program->getUniform("u_weights")->location;
    const GLfloat one[1] = {0.25f};
    const GLfloat three[3] = {0.25f, 0.5f, 0.125f};

    GLCallCounter counter;
    program->setUniformLocationWith1fv(weights, one, 1);
    // The first float equals the cached one, so comparing just the 4 bytes already held would
    // wrongly skip this upload. The new length of 12 bytes has to count as a change, and the
    // cached copy has to grow with it.
    program->setUniformLocationWith1fv(weights, three, 3);  // larger than the first copy
    program->setUniformLocationWith1fv(weights, three, 3);
    EXPECT_EQ(counter.count("glUniform1fv"), 2);

    GLfloat read[3] = {};
    // Element 2 is written only by the three-element upload, so reading it back proves that the
    // longer update arrived in full.
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_weights[2]"), &read[2]);
    EXPECT_FLOAT_EQ(read[2], 0.125f);
}

TEST_F(GLProgramTest, ProgramWithoutMVPNeverComputesIt) {
    GLProgram* program = GLProgram::createWithByteArrays(kProjectionOnlyVert, kWhiteFrag);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->getFlags().usesP);
    EXPECT_FALSE(program->getFlags().usesMVP);
    EXPECT_FALSE(program->getFlags().usesMV);
    program->use();
    // The whole call list is compared below rather than one count, so an upload for any other
    // built-in would also fail the test.
    GLCallCounter counter;
    Mat4 modelView;
    Mat4::createTranslation(1, 2, 3, &modelView);
    program->setUniformsForBuiltins(Mat4::IDENTITY, modelView);
    // Only the projection is sent.
    EXPECT_EQ(counter.calls(), (std::vector<std::string>{
                                   "glUniformMatrix4fv(" +
                                   std::to_string(program->getBuiltInUniformLocation(GLProgram::UNIFORM_P_MATRIX)) +
                                   ")"}));
}

TEST_F(GLProgramTest, CompileFailureLogsTheFramedSourceAndTheInfoLog) {
    ge::test::LogCapture logs;
    GLProgram* program = GLProgram::createWithByteArrays("void main() { gl_Position = undefined_thing; }\n", kWhiteFrag);
    EXPECT_EQ(program, nullptr);
    EXPECT_TRUE(logs.contains("ge: ERROR: Failed to compile vertex shader"));
    const auto lines = logs.lines();
    // One captured entry can span many lines, since the message carries the full shader source.
    // rfind with position 0 is a plain test for the prefix.
    auto framed = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("ge: ERROR: Failed to compile shader:\n", 0) == 0;
    });
    ASSERT_NE(framed, lines.end());
    // The logged source includes what the engine put in front: precision, built-in uniforms and
    // the end marker. Line numbers in a driver's message refer to this longer text, not to the
    // string the caller passed.
    EXPECT_NE(framed->find("precision highp float;"), std::string::npos);
    EXPECT_NE(framed->find("uniform mat4 GE_MVPMatrix;"), std::string::npos);
    EXPECT_NE(framed->find("//GE INCLUDES END"), std::string::npos);
    EXPECT_NE(framed->find("undefined_thing"), std::string::npos);
    // The info log follows and names the problem.
    ASSERT_NE(framed + 1, lines.end());
    EXPECT_NE((framed + 1)->find("undefined_thing"), std::string::npos) << *(framed + 1);

    logs.clear();
    // An int cannot be assigned to the vec4 gl_FragColor, so this fragment shader fails while the
    // vertex shader compiles.
    EXPECT_EQ(GLProgram::createWithByteArrays(kProjectionOnlyVert, "void main() { gl_FragColor = 1; }"), nullptr);
    EXPECT_TRUE(logs.contains("ge: ERROR: Failed to compile fragment shader"));

    // The failed shader keeps its info log for the caller.
    auto* failed = new GLProgram();
    // create returns null on failure and leaves nothing to ask, so the program is built by hand to
    // get at its log. Made with new, it belongs to the test and needs the release below.
    EXPECT_FALSE(failed->initWithByteArrays(kProjectionOnlyVert, "void main() { gl_FragColor = 1; }"));
    EXPECT_NE(failed->getFragmentShaderLog().find("error"), std::string::npos);
    EXPECT_EQ(failed->getVertexShaderLog(), "");
    failed->release();
}

TEST_F(GLProgramTest, LinkFailureIsReported) {
    // The fragment shader reads a varying the vertex shader never declares.
    const char* frag = "varying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }\n";
    ge::test::LogCapture logs;
    auto* program = new GLProgram();
    // Each shader is valid alone, so compiling succeeds; the unmatched varying only shows when the
    // two are joined in link.
    ASSERT_TRUE(program->initWithByteArrays(kProjectionOnlyVert, frag));
    EXPECT_FALSE(program->link());
    EXPECT_TRUE(logs.contains("Failed to link shader program"));
    program->release();

    // The one-step factory has to turn a link failure into null as well, not only a compile
    // failure.
    EXPECT_EQ(GLProgram::createWithByteArrays(kProjectionOnlyVert, frag), nullptr);
}

TEST_F(GLProgramTest, ResetForgetsTheGLObjects) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kColorFrag);
    ASSERT_NE(program, nullptr);
    // The name is saved first because reset sets it to 0 without deleting the GL program;
    // afterwards nothing else would know it.
    const GLuint name = program->getProgram();
    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    // After a reset the built-in locations read 0 and not -1, so they mean nothing until the
    // program has been rebuilt and updateUniforms has run.
    EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), 0);
    glDeleteProgram(name);  // the test owns the orphan now

    // It can be built again in place and keeps its records' addresses.
    const ge::Uniform* tint = program->getUniform("u_tint");
    ASSERT_TRUE(program->initWithByteArrays(kColorVert, kColorFrag));
    ASSERT_TRUE(program->link());
    // Has to follow link, since GL assigns uniform locations only when the program links.
    program->updateUniforms();
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_EQ(program->getUniform("u_tint"), tint);
}

TEST_F(GLProgramTest, DrawsWithTheBuiltInMatrices) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kColorFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    Mat4 projection;
    // Maps x and y from 0 to 64 onto the whole clip space. The quad is 32 wide and starts at 0, so
    // the translation by 32 places it at x 32 to 64.
    Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1, 1, &projection);
    Mat4 modelView;
    Mat4::createTranslation(32, 0, 0, &modelView);  // the quad covers the right half
    program->setUniformsForBuiltins(projection, modelView);
    program->setUniformLocationWith4f(program->getUniform("u_tint")->location, 1, 1, 1, 1);
    // The weights add up to 1 and the tint is white, so the vertex colour should arrive unchanged.
    const GLfloat weights[3] = {0.5f, 0.25f, 0.25f};
    program->setUniformLocationWith1fv(program->getUniform("u_weights")->location, weights, 3);

    const GLfloat positions[] = {0, 0, 32, 0, 0, 64, 32, 64};
    const GLubyte colors[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    // Enabling goes through the state cache and not straight to GL, so the cache's record of
    // enabled arrays stays true for later tests.
    ge::GL::enableVertexAttribs(ge::VERTEX_ATTRIB_FLAG_POSITION | ge::VERTEX_ATTRIB_FLAG_COLOR);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.surface()->present();

    // x 10 lies left of the moved quad and keeps the clear colour; 40 and 63 lie inside it.
    // Without the translation the first two results would swap.
    EXPECT_EQ(gl.pixel(10, 10), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(40, 10), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(63, 63), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

TEST_F(GLProgramTest, BuiltInsComeFromTheDirectorsStacks) {
    // Every built-in contributes to the position or the varying, so the linker keeps them all and
    // each has a location to read back.
    const char* vert = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec4 v_value;
void main() {
    gl_Position = GE_PMatrix * GE_MVMatrix * a_position + GE_MVPMatrix * a_position;
    v_value = vec4(GE_NormalMatrix * a_normal, 1.0) + GE_Time + GE_SinTime + GE_CosTime + GE_Random01;
}
)";
    const char* frag = "varying vec4 v_value;\nvoid main() { gl_FragColor = v_value; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vert, frag);
    ASSERT_NE(program, nullptr);
    const auto& flags = program->getFlags();
    EXPECT_TRUE(flags.usesP && flags.usesMV && flags.usesMVP && flags.usesNormal && flags.usesTime && flags.usesRandom);

    ge::Director* director = ge::Director::getInstance();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &projection);
    director->loadMatrix(ge::Director::MATRIX_STACK_PROJECTION, projection);
    Mat4 modelView;
    Mat4::createTranslation(7, 8, 9, &modelView);
    modelView.scale(2.0f);
    director->loadMatrix(ge::Director::MATRIX_STACK_MODELVIEW, modelView);

    program->use();
    program->setUniformsForBuiltins();

    // Reads one built-in back from GL. count must match the uniform's type, 16 for a mat4, 9 for a
    // mat3 and 4 for a vec4, because glGetUniformfv writes all components without knowing the size
    // of the buffer.
    auto read = [&](int index, int count) {
        std::vector<GLfloat> values(static_cast<size_t>(count));
        glGetUniformfv(program->getProgram(), program->getBuiltInUniformLocation(index), values.data());
        return values;
    };
    // The projection stands on the left, so a vertex is moved by the model-view first. The
    // comparison below has no tolerance.
    const Mat4 mvp = projection * modelView;
    EXPECT_EQ(read(GLProgram::UNIFORM_MVP_MATRIX, 16), std::vector<GLfloat>(mvp.m, mvp.m + 16));
    EXPECT_EQ(read(GLProgram::UNIFORM_P_MATRIX, 16), std::vector<GLfloat>(projection.m, projection.m + 16));
    EXPECT_EQ(read(GLProgram::UNIFORM_MV_MATRIX, 16), std::vector<GLfloat>(modelView.m, modelView.m + 16));
    // Inverse transpose of the scaled rotation part, translation dropped.
    const auto normal = read(GLProgram::UNIFORM_NORMAL_MATRIX, 9);
    const std::vector<float> expectedNormal = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f};
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(normal[i], expectedNormal[i], 1e-6);

    // No frame has run: the time is 0, so its cosine is 1.
    const double time = director->getTotalFrames() * director->getAnimationInterval();
    EXPECT_NEAR(read(GLProgram::UNIFORM_COS_TIME, 4)[3], std::cos(time), 1e-6);
    EXPECT_NEAR(read(GLProgram::UNIFORM_TIME, 4)[1], time, 1e-6);
    for (GLfloat value : read(GLProgram::UNIFORM_RANDOM01, 4)) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
    }

    // Passing only the model-view takes the projection from the Director.
    Mat4 other;
    Mat4::createTranslation(1, 1, 0, &other);
    program->setUniformsForBuiltins(other);
    const Mat4 otherMvp = projection * other;
    EXPECT_EQ(read(GLProgram::UNIFORM_MVP_MATRIX, 16), std::vector<GLfloat>(otherMvp.m, otherMvp.m + 16));
    // The Director is shared by the whole process; without this reset the matrices loaded above
    // would leak into later tests.
    director->resetMatrixStack();
}

}  // namespace

namespace {

TEST_F(GLProgramTest, ProgramsCanBeReadFromFiles) {
    ge::test::TempDir dir;
    // write returns the path of the new file, which is passed straight to createWithFilenames.
    const std::string vert = dir.write("shaders/plain.vsh", kProjectionOnlyVert);
    const std::string frag = dir.write("shaders/plain.fsh", kWhiteFrag);
    GLProgram* program = GLProgram::createWithFilenames(vert, frag);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->getFlags().usesP);

    // A missing file is empty source: a shader with no main does not link.
    ge::test::LogCapture logs;
    EXPECT_EQ(GLProgram::createWithFilenames(dir.str() + "/shaders/missing.vsh", frag), nullptr);
    EXPECT_TRUE(logs.contains("Failed to link shader program"));
}

}  // namespace
