// GPU-resident vertex and index buffers, vertex streams and primitives.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "EngineTest.h"
#include "RunningScene.h"
#include "TestShaders.h"
#include "core/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Primitive.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

namespace ge {
namespace {

using test::RGBA;

// Twelve bytes: two floats, then the four colour bytes from byte 8 on. makeVertexData repeats
// these offsets, and the buffers that hold such records take sizeof(Vertex) as their vertex size.
struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
};

// Gives each test a black surface and a program that colours by vertex. The drawing tests fill a
// VertexBuffer, describe it through makeVertexData, wrap the result in a Primitive and set its
// count, then draw it directly or through a PrimitiveCommand.
class PrimitiveTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        program = GLProgram::createWithByteArrays(test::kColorVertexShader, test::kColorFragmentShader);
        ASSERT_NE(program, nullptr);
        // A Primitive is created without a program, so the test that calls draw() itself relies on
        // this one being in use.
        program->use();
        glViewport(0, 0, gl.width(), gl.height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Position and colour streams over one buffer of Vertex records.
    VertexData* makeVertexData(VertexBuffer* buffer) {
        VertexData* data = VertexData::create();
        EXPECT_TRUE(data->setStream(buffer, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION,
                                                                  GL_FLOAT, 2)));
        // The last argument asks for normalised values, so a colour byte of 255 reaches the shader
        // as 1.0.
        EXPECT_TRUE(data->setStream(
            buffer, VertexStreamAttribute(8, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true)));
        return data;
    }

    GLProgram* program = nullptr;
};

// A zero or negative size, or a primitive without vertex data, must give null instead of an
// object. Valid sizes are then read back, with 4 bytes for a 32-bit index and 2 for a 16-bit one.
TEST_F(PrimitiveTest, CreationRefusesEmptySizes) {
    EXPECT_EQ(VertexBuffer::create(0, 10), nullptr);
    EXPECT_EQ(VertexBuffer::create(12, 0), nullptr);
    EXPECT_EQ(VertexBuffer::create(-4, 10), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);
    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_TRIANGLES), nullptr);

    VertexBuffer* vertices = VertexBuffer::create(12, 100);
    ASSERT_NE(vertices, nullptr);
    EXPECT_NE(vertices->getVBO(), 0u);
    EXPECT_EQ(vertices->getSizePerVertex(), 12);
    EXPECT_EQ(vertices->getVertexNumber(), 100);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->getSizePerIndex(), 4);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6)->getSizePerIndex(), 2);
}

// An update that runs past the end uploads the part that fits, and one that starts past the end or
// has nothing to copy returns false. The recorded calls show byte offset and byte size: 10
// vertices at 95 of 100 leave 5, hence offset 95 * 12 = 1140 and size 5 * 12 = 60.
TEST_F(PrimitiveTest, UpdatesAreClippedToTheBuffer) {
    VertexBuffer* buffer = VertexBuffer::create(12, 100);
    ASSERT_NE(buffer, nullptr);
    // Large enough for the 200 vertices of the biggest request, so the source itself is never what
    // limits a copy.
    std::vector<uint8_t> source(12 * 200);
    struct Case {
        int count, begin;
        bool done;
        std::string call;  // the upload GL saw, if any
    };
    const Case cases[] = {
        {10, 95, true, "glBufferSubData(0x8892, 1140, 60)"},  // 5 of 10 fit
        {10, -3, true, "glBufferSubData(0x8892, 0, 120)"},    // negative begin = 0
        {100, 0, true, "glBufferSubData(0x8892, 0, 1200)"},
        {200, 0, true, "glBufferSubData(0x8892, 0, 1200)"},
        {0, 0, false, ""},
        {-1, 0, false, ""},
        {5, 100, false, ""},  // starts past the end
        {5, 400, false, ""},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the uploads found belong to that case.
        test::GLCallCounter counter;
        EXPECT_EQ(buffer->updateVertices(source.data(), c.count, c.begin), c.done)
            << c.count << " at " << c.begin;
        std::vector<std::string> uploads;
        for (const std::string& call : counter.calls()) {
            // rfind with position 0 tests for a prefix, whatever the arguments are.
            if (call.rfind("glBufferSubData", 0) == 0) uploads.push_back(call);
        }
        if (c.done) {
            EXPECT_EQ(uploads, std::vector<std::string>{c.call}) << c.count << " at " << c.begin;
        } else {
            // A refused update must not reach GL at all, not even with a size of zero.
            EXPECT_TRUE(uploads.empty()) << c.count << " at " << c.begin;
        }
    }
    EXPECT_FALSE(buffer->updateVertices(nullptr, 5, 0));

    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 10);
    test::GLCallCounter counter;
    // 8 indices from index 6 of 10 leave room for 4, so the upload starts at byte 12 and is 8
    // bytes long.
    EXPECT_TRUE(indices->updateIndices(source.data(), 8, 6));
    EXPECT_EQ(counter.calls().size() >= 1, true);
    bool sawClippedUpload = false;
    for (const std::string& call : counter.calls()) {
        sawClippedUpload |= call == "glBufferSubData(0x8893, 12, 8)";
    }
    EXPECT_TRUE(sawClippedUpload);
}

// Follows reference counts to see which buffers the vertex data holds. Setting a stream on a
// semantic already taken must drop the old buffer and keep the new one, and a refused stream must
// change nothing.
TEST_F(PrimitiveTest, ASecondStreamOnOneSemanticReplacesTheFirst) {
    VertexBuffer* first = VertexBuffer::create(12, 4);
    VertexBuffer* second = VertexBuffer::create(12, 4);
    // These references keep both buffers alive to the end of the test, so that their counts can
    // still be read after the data is gone.
    first->retain();
    second->retain();
    {
        auto* data = new VertexData();  // not in the pool, so release destroys it
        EXPECT_TRUE(data->setStream(first, VertexStreamAttribute(0, 0, GL_FLOAT, 2)));
        EXPECT_EQ(first->getReferenceCount(), 3u);  // ours, the pool's, the data's
        EXPECT_TRUE(data->setStream(second, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
        // Back to ours and the pool's: the replaced stream gave up its reference to first.
        EXPECT_EQ(first->getReferenceCount(), 2u);
        EXPECT_EQ(second->getReferenceCount(), 3u);
        EXPECT_EQ(data->getStreamCount(), 1);
        EXPECT_FALSE(data->setStream(nullptr, VertexStreamAttribute(0, 1, GL_FLOAT, 2)));
        // Semantics 16 and -1 lie outside the range that setStream accepts.
        EXPECT_FALSE(data->setStream(first, VertexStreamAttribute(0, 16, GL_FLOAT, 2)));
        EXPECT_FALSE(data->setStream(first, VertexStreamAttribute(0, -1, GL_FLOAT, 2)));
        // Layouts GL refuses (it would leave the array enabled on no data).
        EXPECT_FALSE(data->setStream(first, VertexStreamAttribute(0, 1, 0, 2)));
        EXPECT_FALSE(data->setStream(first, VertexStreamAttribute(0, 1, GL_INT, 2)));
        EXPECT_FALSE(data->setStream(first, VertexStreamAttribute(0, 1, GL_FLOAT, 5)));
        EXPECT_FALSE(data->setStream(first, VertexStreamAttribute(-4, 1, GL_FLOAT, 2)));
        // The seven refused calls left the one good stream in place and added none.
        EXPECT_EQ(data->getStreamCount(), 1);
        data->release();
    }
    // Destroying the data released second, which leaves our reference and the pool's.
    EXPECT_EQ(second->getReferenceCount(), 2u);
    first->release();
    second->release();
}

// Draws one half of the surface without indices and the other with them, then checks that each
// primitive chose the matching GL call and that its pixels arrived.
TEST_F(PrimitiveTest, DrawsWithAndWithoutIndices) {
    // Left half: a red quad from 4 vertices as a triangle strip, no indices.
    const Vertex strip[] = {{-1, -1, 255, 0, 0, 255}, {0, -1, 255, 0, 0, 255},
                            {-1, 1, 255, 0, 0, 255},  {0, 1, 255, 0, 0, 255}};
    VertexBuffer* stripBuffer = VertexBuffer::create(sizeof(Vertex), 4);
    ASSERT_TRUE(stripBuffer->updateVertices(strip, 4, 0));
    Primitive* arrays = Primitive::create(makeVertexData(stripBuffer), nullptr, GL_TRIANGLE_STRIP);
    ASSERT_NE(arrays, nullptr);
    arrays->setCount(4);

    // Right half: a green quad from 6 indices, skipping 3 leading ones.
    const Vertex corners[] = {{0, -1, 0, 255, 0, 255}, {1, -1, 0, 255, 0, 255},
                              {0, 1, 0, 255, 0, 255},  {1, 1, 0, 255, 0, 255}};
    VertexBuffer* cornerBuffer = VertexBuffer::create(sizeof(Vertex), 4);
    ASSERT_TRUE(cornerBuffer->updateVertices(corners, 4, 0));
    // The three leading zeros show whether the start is respected. If it were ignored, the first
    // six entries would give an empty triangle and the triangle 0, 1, 2, and one of the two pixels
    // read on the right would stay black.
    const uint16_t order[] = {0, 0, 0, 0, 1, 2, 2, 1, 3};
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 9);
    ASSERT_TRUE(indices->updateIndices(order, 9, 0));
    Primitive* elements = Primitive::create(makeVertexData(cornerBuffer), indices, GL_TRIANGLES);
    ASSERT_NE(elements, nullptr);
    // Counted in indices, not bytes: entries 3 to 8 form the two triangles.
    elements->setStart(3);
    elements->setCount(6);

    test::GLCallCounter counter;
    arrays->draw();
    elements->draw();
    EXPECT_EQ(counter.count("glDrawArrays"), 1);
    EXPECT_EQ(counter.count("glDrawElements"), 1);
    // The recorded calls show what was asked of GL; this shows that GL accepted it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(gl.pixel(10, 32), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(50, 10), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(50, 55), (RGBA{0, 255, 0, 255}));
}

// Checks that a primitive takes its place among other commands by global order and is included in
// the renderer's counters.
TEST_F(PrimitiveTest, APrimitiveCommandDrawsInOrderAndCounts) {
    Renderer& renderer = *Director::getInstance()->getRenderer();
    renderer.initGLView();
    renderer.clearDrawStats();
    GLProgramState* state = GLProgramState::create(program);

    // A red quad over the whole surface first, then a green strip over the
    // left half from the primitive on top of it.
    const Vertex strip[] = {{-1, -1, 0, 255, 0, 255}, {0, -1, 0, 255, 0, 255},
                            {-1, 1, 0, 255, 0, 255},  {0, 1, 0, 255, 0, 255}};
    VertexBuffer* buffer = VertexBuffer::create(sizeof(Vertex), 4);
    ASSERT_TRUE(buffer->updateVertices(strip, 4, 0));
    Primitive* primitive = Primitive::create(makeVertexData(buffer), nullptr, GL_TRIANGLE_STRIP);
    primitive->setCount(4);

    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices = Vec3(-1, 1, 0);
    quad.bl.vertices = Vec3(-1, -1, 0);
    quad.tr.vertices = Vec3(1, 1, 0);
    quad.br.vertices = Vec3(1, -1, 0);
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = Color4B(255, 0, 0, 255);
    QuadCommand background;
    // The order of -1 puts this quad ahead of the primitive at 0, although it is added after it
    // below.
    background.init(-1.f, 0u, state, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY);
    PrimitiveCommand command;
    command.init(0.f, 0u, state, BlendFunc::DISABLE, primitive, Mat4::IDENTITY);
    EXPECT_EQ(command.getType(), RenderCommand::Type::PRIMITIVE_COMMAND);

    // Added in the reverse of the drawing order on purpose: if commands ran as added, the red quad
    // would cover the green strip and the pixel at x 10 would be red.
    renderer.addCommand(&command, nullptr);
    renderer.addCommand(&background, nullptr);
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 2);
    // The quad counts as 6 vertices, for its two triangles, and the strip as its 4.
    EXPECT_EQ(renderer.getDrawnVertices(), 6 + 4);
    EXPECT_EQ(gl.pixel(10, 32), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(50, 32), (RGBA{255, 0, 0, 255}));
    // The fixture has no TearDown of its own, so the test that went through the director's
    // renderer resets the engine itself.
    test::resetEngine();
}

}  // namespace
}  // namespace ge
