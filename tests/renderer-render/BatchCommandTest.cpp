// Batch commands: a texture atlas drawn at its place in the frame.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <vector>

#include "GLCallCounter.h"
#include "GLTestContext.h"
#include "RunningScene.h"
#include "TestShaders.h"
#include "core/Director.h"
#include "renderer/BatchCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace ge {
namespace {

using test::RGBA;

// A quad from x0 to x1 across the whole height, in clip space.
V3F_C4B_T2F_Quad band(float x0, float x1, Color4B color) {
    // Clip-space y is 1 at the top, while the texture's second coordinate runs from 0 at the top
    // to 1 at the bottom.
    V3F_C4B_T2F_Quad quad;
    quad.tl = {Vec3(x0, 1, 0), color, Tex2F(0, 0)};
    quad.bl = {Vec3(x0, -1, 0), color, Tex2F(0, 1)};
    quad.tr = {Vec3(x1, 1, 0), color, Tex2F(1, 0)};
    quad.br = {Vec3(x1, -1, 0), color, Tex2F(1, 1)};
    return quad;
}

TEST(BatchCommand, DrawsTheAtlasBetweenQuadRuns) {
    test::GLTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Renderer& renderer = *Director::getInstance()->getRenderer();
    // Done before any command is drawn, as the renderer needs its GL objects in the current
    // context.
    renderer.initGLView();
    glViewport(0, 0, gl.width(), gl.height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    GLProgram* program = GLProgram::createWithByteArrays(test::kTextureVertexShader, test::kTextureFragmentShader);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    // A single white texel leaves the vertex colours as they are, so the expected pixels below are
    // the quads' own colours.
    auto* white = new Texture2D();
    const uint8_t pixel[4] = {255, 255, 255, 255};
    ASSERT_TRUE(white->initWithData(pixel, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    TextureAtlas* atlas = TextureAtlas::createWithTexture(white, 4);
    ASSERT_NE(atlas, nullptr);
    const V3F_C4B_T2F_Quad green1 = band(-0.5f, -0.25f, Color4B(0, 255, 0, 255));
    // A darker green than the first quad's, so the pixel checks can tell the two atlas quads
    // apart.
    const V3F_C4B_T2F_Quad green2 = band(0.0f, 0.25f, Color4B(0, 128, 0, 255));
    atlas->insertQuad(&green1, 0);
    atlas->insertQuad(&green2, 1);

    // Both quads share a material, but the batch between them splits the run.
    V3F_C4B_T2F_Quad red = band(-1, -0.5f, Color4B(255, 0, 0, 255));
    V3F_C4B_T2F_Quad blue = band(0.5f, 1, Color4B(0, 0, 255, 255));
    QuadCommand before, after;
    // All three commands get the same order value, 0, so they are drawn in the order they are
    // added. Blending is off, which lets the pixels be compared exactly.
    before.init(0.f, white, state, BlendFunc::DISABLE, &red, 1, Mat4::IDENTITY);
    after.init(0.f, white, state, BlendFunc::DISABLE, &blue, 1, Mat4::IDENTITY);
    BatchCommand batch;
    batch.init(0.f, program, BlendFunc::DISABLE, atlas, Mat4::IDENTITY);
    EXPECT_EQ(batch.getType(), RenderCommand::Type::BATCH_COMMAND);
    EXPECT_EQ(batch.getTextureID(), white->getName());

    // Created after the setup, so it counts only the draws of this render. The commands are handed
    // over by address and stay alive on the stack until render() has run.
    test::GLCallCounter counter;
    renderer.addCommand(&before, nullptr);
    renderer.addCommand(&batch, nullptr);
    renderer.addCommand(&after, nullptr);
    renderer.render();
    // One draw each for the red quad, the whole atlas and the blue quad. Joining red and blue into
    // one run would give 2, and drawing the atlas quad by quad would give 4.
    EXPECT_EQ(counter.count("glDrawElements"), 3);
    // On a view 64 pixels wide, clip-space x maps to (x + 1) × 32: red covers 0 to 16, the greens
    // 16 to 24 and 32 to 40, blue 48 to 64. Column 28 lies in the gap between the greens and keeps
    // the clear colour.
    EXPECT_EQ(gl.pixel(4, 32), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(20, 32), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(36, 32), (RGBA{0, 128, 0, 255}));
    EXPECT_EQ(gl.pixel(60, 32), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(gl.pixel(28, 32), (RGBA{0, 0, 0, 255}));

    // Without an atlas there is nothing to draw.
    BatchCommand empty;
    // init must accept a null atlas: the texture name becomes 0, and rendering the command issues
    // no draw call.
    empty.init(0.f, program, BlendFunc::DISABLE, nullptr, Mat4::IDENTITY);
    EXPECT_EQ(empty.getTextureID(), 0u);
    test::GLCallCounter quiet;
    renderer.addCommand(&empty, nullptr);
    renderer.render();
    EXPECT_EQ(quiet.count("glDrawElements"), 0);

    // The texture came from new, so the test gives up its own reference, after the last render and
    // before the engine is reset.
    white->release();
    test::resetEngine();
}

}  // namespace
}  // namespace ge
