// The quads of one flush reach GL in one upload and are drawn from it batch
// by batch: draws past the reach of 16-bit indices move the attribute
// pointers, and the next frame starts from the front again.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "EngineTest.h"
#include "GLCallCounter.h"
#include "TestShaders.h"
#include "core/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"

namespace ge {
namespace {

using test::RGBA;

constexpr int kSide = 64;
constexpr int kPixels = kSide * kSide;

// Quad i covers pixel i % 4096 and carries i in its colour, so the surface
// shows which quad was drawn last on every pixel.
RGBA colourOf(int quad, uint8_t tag) {
    return RGBA{static_cast<uint8_t>(quad & 0xFF), static_cast<uint8_t>(quad >> 8), tag, 255};
}

class QuadUploadTest : public test::GLTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        if (!GetParam()) {
            // A configuration that has not read the GPU offers no VAOs.
            Configuration::destroyInstance();
        }
        ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), GetParam());
        GLProgram* program = GLProgram::createWithByteArrays(test::kColorVertexShader, test::kColorFragmentShader);
        ASSERT_NE(program, nullptr);
        state = GLProgramState::create(program);
        ASSERT_NE(state, nullptr);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        pixelToClip.m[0] = 2.0f / kSide;
        pixelToClip.m[5] = 2.0f / kSide;
        pixelToClip.m[12] = -1.0f;
        pixelToClip.m[13] = -1.0f;
        glViewport(0, 0, kSide, kSide);
    }

    // Renders `count` one-pixel quads in commands of `perCommand`; every
    // fifth command blends (with opaque colours, so the pixels stay the
    // same) and breaks the material in the middle of the run.
    void renderQuads(int count, int perCommand, uint8_t tag) {
        quads.assign(static_cast<size_t>(count), V3F_C4B_T2F_Quad());
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(i % kPixels % kSide);
            const float y = static_cast<float>(i % kPixels / kSide);
            V3F_C4B_T2F_Quad& q = quads[static_cast<size_t>(i)];
            q.tl.vertices = Vec3(x, y + 1, 0);
            q.bl.vertices = Vec3(x, y, 0);
            q.tr.vertices = Vec3(x + 1, y + 1, 0);
            q.br.vertices = Vec3(x + 1, y, 0);
            const RGBA c = colourOf(i, tag);
            q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = Color4B(c[0], c[1], c[2], c[3]);
        }
        commands = std::vector<QuadCommand>(static_cast<size_t>((count + perCommand - 1) / perCommand));
        for (size_t k = 0; k < commands.size(); ++k) {
            const int first = static_cast<int>(k) * perCommand;
            const int n = std::min(perCommand, count - first);
            const BlendFunc blend = k % 5 == 4 ? BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA} : BlendFunc::DISABLE;
            commands[k].init(0.f, 0u, state, blend, &quads[static_cast<size_t>(first)], n, pixelToClip);
            renderer->addCommand(&commands[k], nullptr);
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        renderer->render();
    }

    // Every pixel shows the last quad drawn on it.
    void expectLastQuads(int count, uint8_t tag) {
        const std::vector<uint8_t> pixels = gl.pixels();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kPixels) * 4);
        for (int p = 0; p < kPixels; ++p) {
            int last = p;
            while (last + kPixels < count) last += kPixels;
            const uint8_t* px = &pixels[static_cast<size_t>(p) * 4];
            ASSERT_EQ((RGBA{px[0], px[1], px[2], px[3]}), colourOf(last, tag)) << "pixel " << p;
        }
        EXPECT_EQ(renderer->getDrawnVertices(), static_cast<int64_t>(count) * 6);
    }

    GLProgramState* state = nullptr;
    std::unique_ptr<Renderer> renderer;
    Mat4 pixelToClip;
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<QuadCommand> commands;
};

TEST_P(QuadUploadTest, DrawsPastTheIndexPatternAndStartsOverNextFrame) {
    // 300-quad commands: a draw straddles quad 16,384, the end of what one
    // placement of the attribute pointers reaches.
    const int many = Renderer::INDEXED_QUADS + 512;
    test::GLCallCounter counter;
    renderQuads(many, 300, 77);
    // Dozens of draw calls, one upload.
    EXPECT_EQ(counter.count("glBufferData"), 1);
    EXPECT_GT(counter.count("glDrawElements"), 50);
    expectLastQuads(many, 77);

    // A smaller frame draws from the front of its own upload.
    renderQuads(5000, 512, 150);
    expectLastQuads(5000, 150);
}

// The staging array grows to the largest frame, not to twice it: 10,000
// quads (40,000 vertices) keep room for at most a quarter more.
TEST_P(QuadUploadTest, StagingKeepsRoomForTheLargestFrameNotTwice) {
    for (int count : {4500, 7000, 10000, 6000}) {
        renderQuads(count, 250, 9);
        expectLastQuads(count, 9);
    }
    EXPECT_GE(renderer->getStagingCapacity(), 40000u);
    EXPECT_LE(renderer->getStagingCapacity(), 50000u);
}

INSTANTIATE_TEST_SUITE_P(VertexArrays, QuadUploadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithVAO" : "WithoutVAO";
                         });

}  // namespace
}  // namespace ge
