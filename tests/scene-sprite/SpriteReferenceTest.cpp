// Sprites drawn by the Director's frame read back exactly as the same quads
// drawn one by one with plain GL calls: several textures and blend functions
// (so batches break on material), global orders, a run of one material
// longer than a batch, overlaps everywhere, and a custom command in the
// middle that flushes the quads staged before it.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "WindowStage.h"
#include "core/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace ge::test {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kTexSide = 8;

// Queues a custom command that draws nothing: the quads before it are
// flushed and those after it staged anew.
class FlushNode : public Node {
public:
    static FlushNode* create() { return createWith<FlushNode>(&FlushNode::init); }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _command.init(_globalZOrder, transform, flags);
        _command.func = [this] { ++executed; };
        renderer->addCommand(&_command, this);
    }
    int executed = 0;

private:
    CustomCommand _command;
};

Texture2D* makeTexture(int seed, bool translucent) {
    std::vector<uint8_t> pixels(kTexSide * kTexSide * 4);
    for (int i = 0; i < kTexSide * kTexSide; ++i) {
        const uint8_t a = translucent ? static_cast<uint8_t>((i * 37 + seed) % 256) : 255;
        pixels[i * 4 + 0] = static_cast<uint8_t>((i * 13 + seed * 50) % 256 * a / 255);
        pixels[i * 4 + 1] = static_cast<uint8_t>((i * 7 + seed * 90) % 256 * a / 255);
        pixels[i * 4 + 2] = static_cast<uint8_t>((i * 29 + seed * 20) % 256 * a / 255);
        pixels[i * 4 + 3] = a;
    }
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888,
                                      kTexSide, kTexSide, Size(kTexSide, kTexSide)));
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

struct Placed {
    Sprite* sprite;
    int x, y, scale;
};

// The sprites' quads drawn one at a time in the order the engine sorts them
// (ascending global order, equal orders in the order they were added), with
// the sprite program and positions placed by hand.
void drawReference(const std::vector<Placed>& placed, GLuint program, const float clearColour[4]) {
    std::vector<const Placed*> order;
    for (const Placed& p : placed) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) {
        return a->sprite->getGlobalZOrder() < b->sprite->getGlobalZOrder();
    });

    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    // Window pixels to clip space.
    const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1.0f / 1024, 0,
                                  -1, -1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, GLProgram::UNIFORM_NAME_P_MATRIX), 1, GL_FALSE, projection);
    glUniform1i(glGetUniformLocation(program, GLProgram::UNIFORM_NAME_SAMPLER0), 0);
    glActiveTexture(GL_TEXTURE0);
    const GLuint attribs[3] = {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR,
                               GLProgram::VERTEX_ATTRIB_TEX_COORD};
    for (GLuint a : attribs) glEnableVertexAttribArray(a);

    for (const Placed* p : order) {
        const V3F_C4B_T2F_Quad& quad = p->sprite->getQuad();
        const float half = kTexSide * p->scale / 2.0f;
        const float l = p->x - half, r = p->x + half, b = p->y - half, t = p->y + half;
        // tl, bl, tr and br as two triangles: tl bl tr, br tr bl.
        V3F_C4B_T2F v[6] = {quad.tl, quad.bl, quad.tr, quad.br, quad.tr, quad.bl};
        v[0].vertices = Vec3(l, t, 0);
        v[1].vertices = Vec3(l, b, 0);
        v[2].vertices = Vec3(r, t, 0);
        v[3].vertices = Vec3(r, b, 0);
        v[4].vertices = v[2].vertices;
        v[5].vertices = v[1].vertices;
        constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
        glVertexAttribPointer(attribs[0], 3, GL_FLOAT, GL_FALSE, stride, &v[0].vertices);
        glVertexAttribPointer(attribs[1], 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &v[0].colors);
        glVertexAttribPointer(attribs[2], 2, GL_FLOAT, GL_FALSE, stride, &v[0].texCoords);
        glBindTexture(GL_TEXTURE_2D, p->sprite->getTexture()->getName());
        const BlendFunc blend = p->sprite->getBlendFunc();
        if (blend.src == GL_ONE && blend.dst == GL_ZERO) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(blend.src, blend.dst);
        }
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    for (GLuint a : attribs) glDisableVertexAttribArray(a);
    glFinish();
    // The engine's state cache no longer knows what GL holds.
    GL::invalidateStateCache();
}

// The first differing pixel and how many differ; empty when equal.
std::string compare(const std::vector<uint8_t>& engine, const std::vector<uint8_t>& reference) {
    if (engine.size() != reference.size()) return "sizes differ";
    int differing = 0;
    std::string first;
    for (size_t i = 0; i < engine.size(); i += 4) {
        if (std::equal(&engine[i], &engine[i] + 4, &reference[i])) continue;
        if (differing++ == 0) {
            const int p = static_cast<int>(i / 4);
            first = "at " + std::to_string(p % kWidth) + "," + std::to_string(p / kWidth) + " engine " +
                    std::to_string(engine[i]) + " " + std::to_string(engine[i + 1]) + " " +
                    std::to_string(engine[i + 2]) + " " + std::to_string(engine[i + 3]) + ", reference " +
                    std::to_string(reference[i]) + " " + std::to_string(reference[i + 1]) + " " +
                    std::to_string(reference[i + 2]) + " " + std::to_string(reference[i + 3]);
        }
    }
    return differing ? std::to_string(differing) + " pixels differ, first " + first : std::string();
}

TEST(SpriteReference, EngineFramesMatchPlainGLDrawsPixelForPixel) {
    WindowStage stage(kWidth, kHeight, "sprite reference");
    ASSERT_TRUE(stage.ok()) << stage.error();
    Scene* scene = stage.runScene();

    Texture2D* textures[3] = {makeTexture(1, false), makeTexture(2, true), makeTexture(3, true)};
    const BlendFunc blends[4] = {BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, BlendFunc{GL_ONE, GL_ONE},
                                 BlendFunc::DISABLE, BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
    const float orders[4] = {-1.0f, 0.0f, 0.0f, 3.0f};
    uint32_t seed = 7u;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };

    std::vector<Placed> placed;
    FlushNode* flush = nullptr;
    for (int i = 0; i < 1000; ++i) {
        if (i == 150) {
            flush = FlushNode::create();
            scene->addChild(flush);
        }
        // 860 sprites of one texture and blend first: after the flush a run
        // of one material longer than a batch; then every combination.
        const bool mixed = i >= 860;
        Texture2D* texture = mixed ? textures[next(3)] : textures[0];
        Sprite* sprite = Sprite::createWithTexture(texture);
        ASSERT_NE(sprite, nullptr);
        Placed p{sprite, 4 + static_cast<int>(next(kWidth - 8)), 4 + static_cast<int>(next(kHeight - 8)), 1};
        if (mixed) {
            sprite->setBlendFunc(blends[next(4)]);
            sprite->setGlobalZOrder(orders[next(4)]);
            p.scale = 1 + static_cast<int>(next(2));
            if (next(3) == 0) sprite->setColor(Color3B(200, static_cast<uint8_t>(next(256)), 90));
            if (next(3) == 0) sprite->setOpacity(static_cast<uint8_t>(next(256)));
        } else {
            sprite->setBlendFunc(blends[0]);
        }
        sprite->setScale(static_cast<float>(p.scale));
        sprite->setPosition(static_cast<float>(p.x), static_cast<float>(p.y));
        scene->addChild(sprite);
        placed.push_back(p);
    }
    const GLuint program = placed.front().sprite->getGLProgramState()->getGLProgram()->getProgram();

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (frame == 1) {
            // Every third sprite moves; the buffers are reused.
            for (size_t i = 0; i < placed.size(); i += 3) {
                placed[i].x = 4 + (placed[i].x + 5) % (kWidth - 8);
                placed[i].sprite->setPosition(static_cast<float>(placed[i].x), static_cast<float>(placed[i].y));
            }
        }
        const int executedBefore = flush->executed;
        stage.frame();
        EXPECT_EQ(flush->executed, executedBefore + 1);
        EXPECT_GT(stage.director->getRenderer()->getDrawnBatches(), 3);
        const std::vector<uint8_t> engine = stage.pixels();

        float clearColour[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        drawReference(placed, program, clearColour);
        const std::vector<uint8_t> reference = stage.pixels();
        EXPECT_EQ(compare(engine, reference), "");
    }
}

}  // namespace
}  // namespace ge::test
