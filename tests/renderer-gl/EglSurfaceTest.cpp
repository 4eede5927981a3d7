/*
 * Draws with real GL contexts on EglSurface objects and reads the pixels and framebuffer
 * attachments back. Much of it turns on which surface is current on the thread: create leaves the
 * new surface current, makeCurrent switches, and a destroyed surface restores the one before it.
 * Surfaces belong to the enclosing autorelease pool, so the pool's scope decides when they end.
 * Depth and stencil storage is attached on demand, and failures are reported as null plus a text
 * from getLastError. The last group covers DriverLoader, which prepares a context ahead for the
 * next create to take.
 */
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "TestSupport.h"
#include "core/Ref.h"
#include "platform-linux/DepthBufferUse.h"
#include "platform-linux/EglSurface.h"

namespace {

using ge::EglSurface;
using ge::test::GLTestContext;
using ge::test::RGBA;

// Reads the framebuffer bound at the time, so callers bind the surface's default framebuffer
// first. The type is asked for before the name because OpenGL ES 2.0 raises an error when the name
// of an empty attachment is queried. The result is 0 for anything but a renderbuffer.
GLint attachmentName(GLenum attachment) {
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER) return 0;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
}

TEST(EglSurface, ClearsAndReadsBackAKnownColour) {
    GLTestContext gl(32, 16);
    ASSERT_TRUE(gl.ok()) << gl.error();
    EXPECT_EQ(gl.width(), 32);
    EXPECT_EQ(gl.height(), 16);

    // The green value 0.5 is 127.5 in eight bits and is expected to be stored as 128.
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.surface()->present();
    EXPECT_EQ(gl.pixel(0, 0), (RGBA{255, 128, 0, 255}));
    EXPECT_EQ(gl.pixel(31, 15), (RGBA{255, 128, 0, 255}));

    // A scissored clear shows where the rows are: readImage is top-down.
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so this turns only the bottom row blue. In a top-down image
    // that row comes last, at byte 15 * 32 * 4 = 1920 of 2048, while byte 0 still holds the orange
    // of the top row.
    glScissor(0, 0, 32, 1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    auto image = gl.surface()->readImage();
    ASSERT_EQ(image.size(), 32u * 16u * 4u);
    const size_t lastRow = 15u * 32u * 4u;
    EXPECT_EQ((RGBA{image[lastRow], image[lastRow + 1], image[lastRow + 2], image[lastRow + 3]}),
              (RGBA{0, 0, 255, 255}));
    EXPECT_EQ((RGBA{image[0], image[1], image[2], image[3]}), (RGBA{255, 128, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EglSurface, HasRgba8ColourAndDepth24Stencil8) {
    GLTestContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    // Must come before the queries: depth and stencil storage is not there from the start, and the
    // bit counts describe only what is attached.
    ASSERT_TRUE(gl.surface()->attachDepthBuffer());
    GLint bits[6] = {};
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i) glGetIntegerv(names[i], &bits[i]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_EQ(bits[4], 24);
    EXPECT_EQ(bits[5], 8);
}

TEST(EglSurface, DepthFormatDecidesTheAttachments) {
    ge::AutoreleasePool pool;
    struct Case {
        uint32_t depthFormat;
        bool depth;
        bool stencil;
    };
    // The packed format fills both attachments, the 16-bit one fills depth alone, and 0 asks for
    // neither, so ensureStorage must leave that surface with colour only.
    for (Case c : {Case{EglSurface::kDepth24Stencil8, true, true}, Case{EglSurface::kDepth16, true, false},
                   Case{0, false, false}}) {
        SCOPED_TRACE(c.depthFormat);
        EglSurface::Config config;
        config.width = 4;
        config.height = 4;
        config.depthFormat = c.depthFormat;
        EglSurface* surface = EglSurface::create(config);
        ASSERT_NE(surface, nullptr) << EglSurface::getLastError();
        ASSERT_TRUE(surface->makeCurrent());
        glBindFramebuffer(GL_FRAMEBUFFER, surface->getDefaultFramebuffer());
        // No depth or stencil until the first use asks for them.
        EXPECT_EQ(attachmentName(GL_DEPTH_ATTACHMENT), 0);
        EXPECT_EQ(attachmentName(GL_STENCIL_ATTACHMENT), 0);
        // Takes no surface argument: it works on the one that is current, hence the makeCurrent
        // above.
        ge::depthbuffer::ensureStorage();
        EXPECT_EQ(attachmentName(GL_COLOR_ATTACHMENT0), static_cast<GLint>(surface->getColorRenderbuffer()));
        EXPECT_EQ(attachmentName(GL_DEPTH_ATTACHMENT) != 0, c.depth);
        EXPECT_EQ(attachmentName(GL_STENCIL_ATTACHMENT) != 0, c.stencil);
        if (c.depth) {
            EXPECT_EQ(attachmentName(GL_DEPTH_ATTACHMENT), static_cast<GLint>(surface->getDepthBuffer()));
        }
        // Holds for format 0 too, since a framebuffer with only a colour attachment is complete.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
}

// A surface's end makes it current to delete its names, then gives the
// thread back the context it had: the depth buffer made on first use must
// go to the surface that is current again, not to the one that ended.
TEST(EglSurface, TheDepthBufferGoesToTheCurrentSurfaceAfterAnotherEnds) {
    ge::AutoreleasePool pool;
    EglSurface::Config config;
    config.width = 4;
    config.height = 4;
    config.depthFormat = EglSurface::kDepth24Stencil8;
    EglSurface* kept = EglSurface::create(config);
    ASSERT_NE(kept, nullptr) << EglSurface::getLastError();
    {
        // This pool owns the second surface and destroys it at the closing brace. By then the
        // first surface is current, so the one that ends has to switch to itself and back again.
        ge::AutoreleasePool inner;
        EglSurface* ended = EglSurface::create(config);
        ASSERT_NE(ended, nullptr) << EglSurface::getLastError();
        ASSERT_TRUE(kept->makeCurrent());
    }
    ASSERT_TRUE(kept->isCurrent());
    ge::depthbuffer::ensureStorage();
    EXPECT_NE(kept->getDepthBuffer(), 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, kept->getDefaultFramebuffer());
    // In the packed format depth and stencil share one renderbuffer, so the stencil attachment
    // carries the depth buffer's name.
    EXPECT_EQ(attachmentName(GL_STENCIL_ATTACHMENT), static_cast<GLint>(kept->getDepthBuffer()));
}

TEST(EglSurface, Rgb565SurfaceReadsBackRoundedColours) {
    ge::AutoreleasePool pool;
    EglSurface::Config config;
    config.width = 4;
    config.height = 4;
    config.pixelFormat = EglSurface::kFormatRGB565;
    EglSurface* surface = EglSurface::create(config);
    ASSERT_NE(surface, nullptr) << EglSurface::getLastError();
    // Yellow uses only empty and full channels, which five and six bits hold exactly, so no
    // tolerance is needed. The format stores no alpha, and reading it back gives 255.
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    auto px = surface->readPixels(1, 1, 1, 1);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ((RGBA{px[0], px[1], px[2], px[3]}), (RGBA{255, 255, 0, 255}));
}

TEST(EglSurface, ResizeReallocatesTheBuffers) {
    GLTestContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    ASSERT_TRUE(gl.surface()->resize(40, 20));
    EXPECT_EQ(gl.width(), 40);
    EXPECT_EQ(gl.height(), 20);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl.pixel(39, 19), (RGBA{0, 255, 0, 255}));
    // Asks for 41 columns of a surface 40 wide. A rectangle that leaves the surface yields an
    // empty result, not a clipped one.
    EXPECT_TRUE(gl.surface()->readPixels(0, 0, 41, 1).empty());

    ge::test::LogCapture logs;
    EXPECT_FALSE(gl.surface()->resize(0, 20));
    // Both an empty size and a huge one are turned down, and the surface keeps the 40 x 20 it had.
    EXPECT_FALSE(gl.surface()->resize(1 << 30, 20));
    EXPECT_TRUE(logs.contains("refused"));
    EXPECT_EQ(gl.width(), 40);
}

TEST(EglSurface, UnavailableConfigurationFailsWithAReason) {
    ge::AutoreleasePool pool;
    ge::test::LogCapture logs;
    EglSurface::Config config;
    config.width = 4;
    config.height = 4;
    // No configuration offers this many stencil bits, so create fails. The reason has to name the
    // setting that could not be met.
    config.stencilBits = 64;
    EXPECT_EQ(EglSurface::create(config), nullptr);
    EXPECT_NE(EglSurface::getLastError().find("stencil 64 bits"), std::string::npos) << EglSurface::getLastError();
    EXPECT_TRUE(logs.contains("cannot create the GL surface"));

    config.stencilBits = 8;
    config.width = 0;
    EXPECT_EQ(EglSurface::create(config), nullptr);
    EXPECT_NE(EglSurface::getLastError().find("invalid surface size"), std::string::npos);

    // A good configuration still works afterwards.
    config.width = 4;
    EXPECT_NE(EglSurface::create(config), nullptr) << EglSurface::getLastError();
    // A successful create also clears the reason left by the failure before it.
    EXPECT_TRUE(EglSurface::getLastError().empty());
}

// Draws red on one surface, then blue on the other, and returns to the first. Finding red there
// shows that the two do not share a colour buffer.
TEST(EglSurface, TwoSurfacesKeepTheirOwnFrames) {
    ge::AutoreleasePool pool;
    EglSurface::Config config;
    config.width = 4;
    config.height = 4;
    EglSurface* a = EglSurface::create(config);
    EglSurface* b = EglSurface::create(config);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->makeCurrent());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(b->makeCurrent());
    EXPECT_FALSE(a->isCurrent());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(a->makeCurrent());
    auto px = a->readPixels(0, 0, 1, 1);
    EXPECT_EQ((RGBA{px[0], px[1], px[2], px[3]}), (RGBA{255, 0, 0, 255}));
    EXPECT_NE(a->getDescription().find("size = 4x4"), std::string::npos);
}

// Sets only the size and leaves the rest at the defaults, so a loader and a surface configured by
// separate calls ask for the same thing.
EglSurface::Config smallConfig() {
    EglSurface::Config config;
    config.width = 4;
    config.height = 4;
    return config;
}

// Clears `surface` to a colour and reads it back.
RGBA clearedPixel(EglSurface* surface) {
    // The clear goes to whichever context is current, so the surface passed in must already be the
    // current one.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    surface->present();
    const auto px = surface->readPixels(0, 0, 1, 1);
    // A failed readback becomes a zeroed colour, which cannot equal the opaque green the callers
    // expect, so it shows up as a mismatch without indexing an empty vector.
    return px.size() == 4 ? RGBA{px[0], px[1], px[2], px[3]} : RGBA{};
}

TEST(EglSurfaceDriverLoader, TheNextSurfaceDrawsOnTheContextMadeAhead) {
    ge::AutoreleasePool pool;
    EglSurface::DriverLoader loader(smallConfig());
    EglSurface* surface = EglSurface::create(smallConfig());
    ASSERT_NE(surface, nullptr) << EglSurface::getLastError();
    EXPECT_TRUE(surface->isCurrent());
    EXPECT_EQ(clearedPixel(surface), (RGBA{0, 255, 0, 255}));
    // The loader has had its turn: a second surface makes its own context.
    EglSurface* second = EglSurface::create(smallConfig());
    ASSERT_NE(second, nullptr) << EglSurface::getLastError();
    EXPECT_TRUE(second->isCurrent());
    EXPECT_FALSE(surface->isCurrent());
    EXPECT_EQ(clearedPixel(second), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(EglSurfaceDriverLoader, ASurfaceOfOtherBitsMakesItsOwnContext) {
    ge::AutoreleasePool pool;
    EglSurface::Config loaded = smallConfig();
    loaded.stencilBits = 64;  // no configuration offers it: the loader fails
    // The loader's failure concerns a configuration the surface never asked for, so create must
    // succeed on its own and not pass that failure on.
    EglSurface::DriverLoader loader(loaded);
    EglSurface* surface = EglSurface::create(smallConfig());
    ASSERT_NE(surface, nullptr) << EglSurface::getLastError();
    EXPECT_EQ(clearedPixel(surface), (RGBA{0, 255, 0, 255}));
}

TEST(EglSurfaceDriverLoader, ItsFailureIsTheSurfacesWithTheSameReason) {
    ge::AutoreleasePool pool;
    ge::test::LogCapture logs;
    EglSurface::Config config = smallConfig();
    config.stencilBits = 64;
    {
        // Loader and surface share the impossible configuration here, so the caller must see the
        // same null, reason and log line as without a loader. The scope ends the loader before the
        // good surface is made.
        EglSurface::DriverLoader loader(config);
        EXPECT_EQ(EglSurface::create(config), nullptr);
        EXPECT_NE(EglSurface::getLastError().find("stencil 64 bits"), std::string::npos)
            << EglSurface::getLastError();
        EXPECT_TRUE(logs.contains("cannot create the GL surface"));
    }
    // Nothing is left behind: a good surface still works.
    EglSurface* surface = EglSurface::create(smallConfig());
    ASSERT_NE(surface, nullptr) << EglSurface::getLastError();
    EXPECT_EQ(clearedPixel(surface), (RGBA{0, 255, 0, 255}));
}

TEST(EglSurfaceDriverLoader, WhatNoSurfaceTookIsReleasedAndASecondLoaderIsIgnored) {
    ge::AutoreleasePool pool;
    ge::test::LogCapture logs;
    // A surface that lives across the loaders shares their display.
    EglSurface* before = EglSurface::create(smallConfig());
    ASSERT_NE(before, nullptr) << EglSurface::getLastError();
    {
        EglSurface::DriverLoader loader(smallConfig());
        EglSurface::DriverLoader second(smallConfig());
        EXPECT_TRUE(logs.contains("a second loader does nothing"));
    }
    // Each loader ends without any surface having taken its context. Going round twice shows that
    // the first one's release leaves room for the next.
    for (int i = 0; i < 2; ++i) {
        EglSurface::DriverLoader unused(smallConfig());
    }
    // Loaders have come and gone since this surface was made, so it is made current explicitly.
    // Drawing on it shows that releasing their contexts did not take the shared display down.
    ASSERT_TRUE(before->makeCurrent());
    EXPECT_EQ(clearedPixel(before), (RGBA{0, 255, 0, 255}));
    EglSurface* after = EglSurface::create(smallConfig());
    ASSERT_NE(after, nullptr) << EglSurface::getLastError();
    EXPECT_EQ(clearedPixel(after), (RGBA{0, 255, 0, 255}));
}

}  // namespace
