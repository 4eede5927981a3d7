// Render textures: sizes, off-screen passes read back as images, the sprite
// that shows the texture, auto-draw, and saving files.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MagickDecode.h"
#include "RttFixture.h"
#include "core/Configuration.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/RenderTexture.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace ge::test {
namespace {

const RGBA kRed{255, 0, 0, 255};
const RGBA kBlue{0, 0, 255, 255};
const RGBA kTransparent{0, 0, 0, 0};

std::string fileStart(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    return bytes.substr(0, count);
}

const std::string kPngMagic("\x89PNG", 4);
const std::string kJpegMagic("\xFF\xD8", 2);

class RenderTextureTest : public RttTest {
protected:
    // A 40 x 30 texture cleared to blue with a red 20 x 10 block at (5, 5).
    RenderTexture* drawRedBlockOnBlue() {
        RenderTexture* rt = RenderTexture::create(40, 30);
        EXPECT_NE(rt, nullptr);
        if (!rt) return nullptr;
        LayerColor* block = LayerColor::create(Color4B(255, 0, 0, 255), 20, 10);
        block->setPosition(Vec2(5, 5));
        rt->beginWithClear(0, 0, 1, 1);
        block->visit();
        rt->end();
        renderer()->render();
        return rt;
    }
};

TEST_F(RenderTextureTest, SizesArePointsTimesTheContentScale) {
    director->setContentScaleFactor(2.0f);
    RenderTexture* rt = RenderTexture::create(100, 50);
    director->setContentScaleFactor(1.0f);
    ASSERT_NE(rt, nullptr);
    Texture2D* texture = rt->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 200);
    EXPECT_EQ(texture->getPixelsHigh(), 100);
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_EQ(rt->getFullRect(), Rect(0, 0, 100, 50));
    EXPECT_EQ(rt->getFullViewport(), Rect(0, 0, 200, 100));
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_EQ(rt->getSprite()->getParent(), rt);
    EXPECT_TRUE(rt->getSprite()->isFlippedY());

    // With a depth-stencil buffer the framebuffer is complete as well.
    RenderTexture* withDepth = RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, 0x88F0);
    ASSERT_NE(withDepth, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, withDepth->getFBO());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(RenderTextureTest, SizesWithoutPixelsAreRefused) {
    const int tooLarge = Configuration::getInstance()->getMaxTextureSize() + 1;
    const struct {
        int w, h;
    } cases[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {tooLarge, 4}};
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(RenderTexture::create(c.w, c.h), nullptr) << c.w << " x " << c.h;
        EXPECT_TRUE(log.contains("RenderTexture: refused a size")) << c.w << " x " << c.h;
    }
}

TEST_F(RenderTextureTest, APassDrawsIntoTheTextureOnly) {
    const Mat4 projectionBefore = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    GLint screenBinding = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenBinding);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderTexture* rt = drawRedBlockOnBlue();
    ASSERT_NE(rt, nullptr);

    // The pass leaves the screen, the framebuffer binding, the viewport and
    // the matrix stacks as they were.
    EXPECT_EQ(surfacePixel(10, 8), (RGBA{0, 0, 0, 255}));
    GLint binding = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, screenBinding);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_PROJECTION), projectionBefore);

    // Bottom-up as GL reads them: the block covers rows 5 .. 14 from the bottom.
    Image* bottomUp = rt->newImage(false);
    ASSERT_NE(bottomUp, nullptr);
    ASSERT_EQ(bottomUp->getWidth(), 40);
    ASSERT_EQ(bottomUp->getHeight(), 30);
    EXPECT_EQ(imagePixel(bottomUp, 5, 5), kRed);
    EXPECT_EQ(imagePixel(bottomUp, 24, 14), kRed);
    EXPECT_EQ(imagePixel(bottomUp, 25, 14), kBlue);
    EXPECT_EQ(imagePixel(bottomUp, 24, 15), kBlue);
    EXPECT_EQ(imagePixel(bottomUp, 4, 4), kBlue);
    EXPECT_EQ(imagePixel(bottomUp, 39, 29), kBlue);

    // Top-down: the same rows in reverse order.
    Image* topDown = rt->newImage(true);
    ASSERT_NE(topDown, nullptr);
    for (int row = 0; row < 30; ++row) {
        for (int x : {0, 5, 24, 25}) {
            ASSERT_EQ(imagePixel(topDown, x, row), imagePixel(bottomUp, x, 29 - row)) << x << ", " << row;
        }
    }
    EXPECT_EQ(imagePixel(topDown, 5, 29 - 5), kRed);
    bottomUp->release();
    topDown->release();
}

TEST_F(RenderTextureTest, ASecondPassWithoutClearKeepsTheFirst) {
    RenderTexture* rt = drawRedBlockOnBlue();
    ASSERT_NE(rt, nullptr);
    LayerColor* corner = LayerColor::create(Color4B(0, 255, 0, 255), 5, 5);
    corner->setPosition(Vec2(35, 25));
    rt->begin();
    corner->visit();
    rt->end();
    renderer()->render();

    Image* image = rt->newImage(false);
    EXPECT_EQ(imagePixel(image, 10, 10), kRed);
    EXPECT_EQ(imagePixel(image, 37, 27), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(imagePixel(image, 30, 20), kBlue);
    image->release();

    rt->clear(0, 0, 0, 0);
    renderer()->render();
    image = rt->newImage(false);
    EXPECT_EQ(imagePixel(image, 10, 10), kTransparent);
    image->release();
}

TEST_F(RenderTextureTest, AVirtualViewportDrawsItsPartOfTheFullTarget) {
    // The texture is the 32 x 32 square at (16, 16) of the 64 x 64 window,
    // drawn with the window's own projection.
    RenderTexture* rt = RenderTexture::create(32, 32);
    ASSERT_NE(rt, nullptr);
    rt->setKeepMatrix(true);
    rt->setVirtualViewport(Vec2(16, 16), Rect(0, 0, kSize, kSize), Rect(0, 0, kSize, kSize));
    LayerColor* block = LayerColor::create(Color4B(255, 0, 0, 255), 4, 4);
    block->setPosition(Vec2(20, 22));
    rt->beginWithClear(0, 0, 1, 1);
    block->visit();
    rt->end();
    renderer()->render();

    Image* image = rt->newImage(false);
    EXPECT_EQ(imagePixel(image, 4, 6), kRed);
    EXPECT_EQ(imagePixel(image, 7, 9), kRed);
    EXPECT_EQ(imagePixel(image, 8, 6), kBlue);
    EXPECT_EQ(imagePixel(image, 3, 6), kBlue);
    image->release();
}

TEST_F(RenderTextureTest, TheSpriteShowsTheTextureUprightOnScreen) {
    // Red in the texture's top half, blue in the bottom half.
    RenderTexture* rt = RenderTexture::create(20, 20);
    ASSERT_NE(rt, nullptr);
    LayerColor* top = LayerColor::create(Color4B(255, 0, 0, 255), 20, 10);
    top->setPosition(Vec2(0, 10));
    rt->beginWithClear(0, 0, 1, 1);
    top->visit();
    rt->end();
    renderer()->render();

    Scene* scene = Scene::create();
    rt->setPosition(Vec2(32, 32));  // the sprite is centred on the node
    scene->addChild(rt);
    director->runWithScene(scene);
    frame();
    frame();
    EXPECT_EQ(surfacePixel(32, 38), kRed);
    EXPECT_EQ(surfacePixel(32, 26), kBlue);
    EXPECT_EQ(surfacePixel(32, 45), (RGBA{0, 0, 0, 255}));
}

TEST_F(RenderTextureTest, OtherChildrenAreDrawnOnlyInAutoDraw) {
    RenderTexture* rt = RenderTexture::create(20, 20);
    ASSERT_NE(rt, nullptr);
    rt->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 20, 20));
    Scene* scene = Scene::create();
    scene->addChild(rt);  // at the origin: the sprite's centre at (0, 0)
    director->runWithScene(scene);
    frame();
    frame();
    Image* image = rt->newImage(false);
    EXPECT_EQ(imagePixel(image, 10, 10), kTransparent);
    image->release();
    EXPECT_EQ(surfacePixel(15, 15), (RGBA{0, 0, 0, 255}));  // not on screen either

    rt->setAutoDraw(true);
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(Color4F(0, 0, 1, 1));
    frame();
    image = rt->newImage(false);
    EXPECT_EQ(imagePixel(image, 10, 10), kRed);
    image->release();
}

TEST_F(RenderTextureTest, SavingPicksTheFormatByTheFinalExtension) {
    RenderTexture* rt = drawRedBlockOnBlue();
    ASSERT_NE(rt, nullptr);
    const struct {
        const char* name;
        bool isRGBA;
        const std::string& magic;
        const char* message;  // logged, or ""
    } cases[] = {
        {"Shot.PNG", true, kPngMagic, ""},
        {"plain.png", false, kPngMagic, ""},
        {"a.jpeg", false, kJpegMagic, "Only PNG and JPG format are supported now!"},
        {"x.png.jpg", false, kJpegMagic, ""},
        {"y.jpg", true, kJpegMagic, "RGBA is not supported for JPG format."},
        {"noextension", false, kJpegMagic, "Only PNG and JPG format are supported now!"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        std::vector<std::string> reported;
        bool succeeded = false;
        ASSERT_TRUE(rt->saveToFile(c.name, c.isRGBA, [&](RenderTexture* node, const std::string& path, bool ok) {
            EXPECT_EQ(node, rt);
            reported.push_back(path);
            succeeded = ok;
        })) << c.name;
        EXPECT_TRUE(reported.empty()) << "saved before rendering: " << c.name;
        renderer()->render();

        const std::string expected = writable.str() + "/" + c.name;
        ASSERT_EQ(reported.size(), 1u) << c.name;
        EXPECT_TRUE(std::filesystem::equivalent(reported[0], expected)) << reported[0];
        EXPECT_TRUE(succeeded) << c.name;
        EXPECT_EQ(fileStart(expected, c.magic.size()), c.magic) << c.name;
        if (*c.message) {
            EXPECT_TRUE(log.contains(c.message)) << c.name;
        }
    }

    // The saved picture is the texture, top row first.
    Image* saved = new Image();
    ASSERT_TRUE(saved->initWithImageFile(writable.str() + "/Shot.PNG"));
    EXPECT_EQ(saved->getWidth(), 40);
    EXPECT_EQ(imagePixel(saved, 5, 29 - 5)[0], 255);
    EXPECT_EQ(imagePixel(saved, 5, 0)[2], 255);
    saved->release();
}

// A picture with every alpha from 0 to 255, straight colours that differ
// per pixel, drawn through a premultiplied texture: what a player composes on
// a transparent background.
struct PartlyTransparentPicture {
    static constexpr int kSide = 16;
    std::vector<uint8_t> straight;
    std::vector<uint8_t> premultiplied;  // as the engine premultiplies (c * (a + 1)) >> 8

    PartlyTransparentPicture() {
        for (int i = 0; i < kSide * kSide; ++i) {
            const unsigned a = static_cast<unsigned>(i);
            const unsigned rgb[3] = {230u - a / 4, 40u + a / 2, 200u - a / 2};
            for (unsigned c : rgb) {
                straight.push_back(static_cast<uint8_t>(c));
                premultiplied.push_back(static_cast<uint8_t>((c * (a + 1)) >> 8));
            }
            straight.push_back(static_cast<uint8_t>(a));
            premultiplied.push_back(static_cast<uint8_t>(a));
        }
    }
};

// `sprite` drawn over opaque grey into a new texture; its pixels, bottom row first.
std::vector<uint8_t> drawnOverGrey(Renderer* renderer, Sprite* sprite) {
    RenderTexture* target = RenderTexture::create(PartlyTransparentPicture::kSide, PartlyTransparentPicture::kSide);
    if (!target) return {};
    sprite->setPosition(Vec2(PartlyTransparentPicture::kSide / 2.0f, PartlyTransparentPicture::kSide / 2.0f));
    target->beginWithClear(0.5f, 0.5f, 0.5f, 1);
    sprite->visit();
    target->end();
    renderer->render();
    Image* image = target->newImage(false);
    std::vector<uint8_t> pixels(image->getData(), image->getData() + image->getDataLen());
    image->release();
    return pixels;
}

// A render texture saved as a PNG with alpha holds straight colours, as PNG
// does: read by another program it shows the colours drawn, and loaded back
// it draws as the original did (not darkened once per save).
TEST_F(RenderTextureTest, APngSavedWithAlphaHoldsStraightColoursAndDrawsAsTheOriginal) {
    if (!magickAvailable()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const PartlyTransparentPicture picture;
    const int side = PartlyTransparentPicture::kSide;
    Image* source = new Image();
    ASSERT_TRUE(source->initWithRawData(picture.premultiplied.data(), static_cast<ssize_t>(picture.premultiplied.size()),
                                        side, side, 8, true));
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(source));
    source->release();
    Sprite* original = Sprite::createWithTexture(texture);
    texture->release();

    RenderTexture* rt = RenderTexture::create(side, side);
    ASSERT_NE(rt, nullptr);
    original->setPosition(Vec2(side / 2.0f, side / 2.0f));
    rt->beginWithClear(0, 0, 0, 0);
    original->visit();
    rt->end();
    bool saved = false;
    ASSERT_TRUE(rt->saveToFile("saved.png", Image::Format::PNG, true,
                               [&](RenderTexture*, const std::string&, bool ok) { saved = ok; }));
    renderer()->render();
    ASSERT_TRUE(saved);

    // Another program's reading: the straight colours, to the precision the
    // premultiplied texture kept (a colour of alpha a is known to 255 / a).
    const std::string path = writable.str() + "/saved.png";
    const auto decoded = magickDecode(path);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, side);
    ASSERT_EQ(decoded->height, side);
    int wrong = 0;
    std::string firstWrong;
    for (int row = 0; row < side; ++row) {
        for (int x = 0; x < side; ++x) {
            // A texture's first row is the sprite's top, as it is the file's.
            const size_t at = (static_cast<size_t>(row) * side + x) * 4;
            const size_t file = at;
            const int alpha = picture.straight[at + 3];
            if (alpha == 0) continue;
            for (int c = 0; c < 4; ++c) {
                const int tolerance = c == 3 ? 0 : 255 / alpha + 1;
                const int difference = std::abs(int(decoded->rgba[file + c]) - int(picture.straight[at + c]));
                if (difference > tolerance && wrong++ == 0) {
                    firstWrong = "pixel (" + std::to_string(x) + ", " + std::to_string(row) + ") channel " +
                                 std::to_string(c) + ": " + std::to_string(decoded->rgba[file + c]) + " for " +
                                 std::to_string(picture.straight[at + c]);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first: " << firstWrong;

    // Loaded back, it draws as the original.
    Sprite* reloaded = Sprite::create(path);
    ASSERT_NE(reloaded, nullptr);
    const std::vector<uint8_t> expected = drawnOverGrey(renderer(), original);
    const std::vector<uint8_t> actual = drawnOverGrey(renderer(), reloaded);
    ASSERT_EQ(actual.size(), expected.size());
    int largest = 0;
    for (size_t i = 0; i < actual.size(); ++i) largest = std::max(largest, std::abs(int(actual[i]) - int(expected[i])));
    EXPECT_LE(largest, 2) << "the reloaded picture draws up to " << largest << " off the original";
}

// Each save is its own request: it reads the texture where it stands in the
// render order, writes its own file and calls its own callback once.
TEST_F(RenderTextureTest, SeveralSavesInOneFrameEachWriteTheirOwnFile) {
    RenderTexture* rt = drawRedBlockOnBlue();
    ASSERT_NE(rt, nullptr);
    std::vector<std::string> calls;
    auto saveAs = [&](const std::string& name) {
        return rt->saveToFile(name, true, [&calls, rt](RenderTexture* node, const std::string& path, bool ok) {
            EXPECT_EQ(node, rt);
            calls.push_back(std::filesystem::path(path).filename().string() + (ok ? "" : " (failed)"));
        });
    };
    ASSERT_TRUE(saveAs("before.png"));
    rt->beginWithClear(0, 1, 0, 1);  // the texture turns green between the saves
    rt->end();
    ASSERT_TRUE(saveAs("after.png"));
    ASSERT_TRUE(saveAs("after.jpg"));
    EXPECT_TRUE(calls.empty());
    renderer()->render();
    EXPECT_EQ(calls, (std::vector<std::string>{"before.png", "after.png", "after.jpg"}));

    const auto load = [&](const std::string& name) {
        Image* image = new Image();
        EXPECT_TRUE(image->initWithImageFile(writable.str() + "/" + name)) << name;
        return image;
    };
    Image* before = load("before.png");
    ASSERT_EQ(before->getWidth(), 40);
    EXPECT_EQ(imagePixel(before, 10, 29 - 10), kRed);
    EXPECT_EQ(imagePixel(before, 30, 0), kBlue);
    before->release();
    Image* after = load("after.png");
    ASSERT_EQ(after->getWidth(), 40);
    EXPECT_EQ(imagePixel(after, 10, 29 - 10), (RGBA{0, 255, 0, 255}));
    after->release();
    Image* jpeg = load("after.jpg");
    ASSERT_EQ(jpeg->getRenderFormat(), Texture2D::PixelFormat::RGB888);
    const uint8_t* p = jpeg->getData() + (static_cast<size_t>(19) * 40 + 10) * 3;
    EXPECT_LT(p[0], 16);
    EXPECT_GT(p[1], 239);
    EXPECT_LT(p[2], 16);
    jpeg->release();

    // Done requests are not run again by later frames.
    renderer()->render();
    EXPECT_EQ(calls.size(), 3u);
}

// Passes in one frame keep their own clear values and matrices: each save
// holds the pixels of its own moment.
TEST_F(RenderTextureTest, PassesInOneFrameEachSaveTheirOwnPixels) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    const std::pair<const char*, RGBA> passes[] = {
        {"red.png", kRed}, {"green.png", RGBA{0, 255, 0, 255}}, {"blue.png", kBlue}};
    for (const auto& [name, colour] : passes) {
        rt->beginWithClear(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1);
        rt->end();
        ASSERT_TRUE(rt->saveToFile(name));
    }
    // A pass that only draws (no clear) between them keeps what is there.
    rt->begin();
    LayerColor* block = LayerColor::create(Color4B(255, 0, 0, 255), 4, 4);
    block->visit();
    rt->end();
    ASSERT_TRUE(rt->saveToFile("blue-and-red.png"));
    renderer()->render();
    for (const auto& [name, colour] : passes) {
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(writable.str() + "/" + name)) << name;
        EXPECT_EQ(imagePixel(image, 8, 8), colour) << name;
        image->release();
    }
    Image* last = new Image();
    ASSERT_TRUE(last->initWithImageFile(writable.str() + "/blue-and-red.png"));
    EXPECT_EQ(imagePixel(last, 1, 14), kRed);  // top row first: the block sits at the bottom left
    EXPECT_EQ(imagePixel(last, 12, 4), kBlue);
    last->release();

    // An end without a begin is refused, not a pop of someone else's group.
    LogCapture log;
    rt->end();
    EXPECT_TRUE(log.contains("end without begin"));
}

TEST_F(RenderTextureTest, AFailedWriteReachesTheCallback) {
    RenderTexture* rt = drawRedBlockOnBlue();
    ASSERT_NE(rt, nullptr);
    int calls = 0;
    bool succeeded = true;
    ASSERT_TRUE(rt->saveToFile("no-such-folder/shot.png", true, [&](RenderTexture*, const std::string&, bool ok) {
        ++calls;
        succeeded = ok;
    }));
    renderer()->render();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(succeeded);
}

TEST_F(RenderTextureTest, NamesOutsideTheWritableFolderAreRefused) {
    RenderTexture* rt = drawRedBlockOnBlue();
    ASSERT_NE(rt, nullptr);
    TempDir elsewhere;
    for (const std::string& name : {std::string("../escape.png"), std::string("a/../../escape.png"),
                                    elsewhere.str() + "/abs.png", std::string("")}) {
        LogCapture log;
        int calls = 0;
        EXPECT_FALSE(rt->saveToFile(name, true, [&](RenderTexture*, const std::string&, bool) { ++calls; })) << name;
        EXPECT_TRUE(log.contains("refused a path outside the writable folder")) << name;
        renderer()->render();
        EXPECT_EQ(calls, 0) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(writable.path().parent_path() / "escape.png"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "abs.png"));

    // An absolute name inside the writable folder is used as it is.
    bool succeeded = false;
    EXPECT_TRUE(rt->saveToFile(writable.str() + "/inside.png", true,
                               [&](RenderTexture*, const std::string&, bool ok) { succeeded = ok; }));
    renderer()->render();
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(std::filesystem::exists(writable.path() / "inside.png"));
}

}  // namespace
}  // namespace ge::test
