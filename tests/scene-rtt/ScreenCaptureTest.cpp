// Screen captures written at the end of a frame, and the child search.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngineReset.h"
#include "RttFixture.h"
#include "director/ScreenCapture.h"
#include "scene/Layer.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

// Checks screen captures by drawing a scene with red above blue, requesting files through
// captureScreen and reading them back from the writable folder. Each request is paired with a
// Capture that counts its callback and keeps the result. An accepted request is answered while the
// next frame is drawn, but a refused one is answered inside the call itself, so the tests look at
// the count on both sides of frame(). The last two tests need no window: one requests a capture
// without a view, the other searches a small node tree by name and path.
struct Capture {
    int calls = 0;
    bool succeeded = false;
    std::string path;

    // The returned function holds this object's address, so the Capture has to stay in place and
    // alive until the frame that answers the request has run.
    utils::CaptureCallback callback() {
        return [this](bool ok, const std::string& output) {
            ++calls;
            succeeded = ok;
            path = output;
        };
    }
};

// Red over the top half of the screen, blue over the bottom half.
class ScreenCaptureTest : public RttTest {
protected:
    void SetUp() override {
        RttTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function. Without this check the
        // scene would be built and run through a director pointer that is still null.
        if (HasFatalFailure()) return;
        Scene* scene = Scene::create();
        LayerColor* top = LayerColor::create(Color4B(255, 0, 0, 255), kSize, kSize / 2);
        // With y growing upwards, moving this layer to y 32 covers rows 32 to 63. The blue layer
        // keeps its default position and covers rows 0 to 31.
        top->setPosition(Vec2(0, kSize / 2));
        scene->addChild(top);
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), kSize, kSize / 2));
        director->runWithScene(scene);
        frame();  // the first frame after the start is skipped
    }

    std::string inWritable(const std::string& name) const { return files->getWritablePath() + name; }

    // Red, green and blue of a saved image's pixel; row 0 is the file's first row.
    static RGBA savedPixel(const std::string& path, int x, int row) {
        Image* image = new Image();
        // An unreadable file leaves this at all zeros. The expected colours have alpha 255, so a
        // failed load cannot pass for a match.
        RGBA pixel{};
        if (image->initWithImageFile(path)) {
            // Saved files may load with or without an alpha channel, so the step per pixel follows
            // the format. For x 10 in row 63 of a 64 wide RGB888 image the offset is (63 * 64 +
            // 10) * 3 = 12126 bytes. Alpha is reported as 255 in both cases to keep comparisons
            // the same.
            const int components = image->getRenderFormat() == PixelFormat::RGB888 ? 3 : 4;
            const uint8_t* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + x) * components;
            pixel = RGBA{p[0], p[1], p[2], 255};
        }
        image->release();
        return pixel;
    }
};

TEST_F(ScreenCaptureTest, ARelativeNameLandsInTheWritableFolderTopRowFirst) {
    Capture capture;
    utils::captureScreen(capture.callback(), "screen.png");
    EXPECT_EQ(capture.calls, 0);  // written when the frame is drawn
    frame();
    ASSERT_EQ(capture.calls, 1);
    EXPECT_TRUE(capture.succeeded);
    EXPECT_EQ(capture.path, inWritable("screen.png"));

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(capture.path));
    EXPECT_EQ(image->getFileType(), Image::Format::PNG);
    EXPECT_EQ(image->getWidth(), kSize);
    EXPECT_EQ(image->getHeight(), kSize);
    image->release();
    // Red is the upper half of the screen, so finding it in row 0 shows that the file starts with
    // the top row. Rows kept in the surface's bottom-up order would give blue here.
    EXPECT_EQ(savedPixel(capture.path, 10, 0), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(savedPixel(capture.path, 10, kSize - 1), (RGBA{0, 0, 255, 255}));

    // Once only: the next frame writes nothing more.
    frame();
    EXPECT_EQ(capture.calls, 1);
}

TEST_F(ScreenCaptureTest, TwoCapturesInOneFrameKeepTheirOwnNamesAndCallbacks) {
    // Both requests are made before a frame is drawn, so the second must neither replace the first
    // nor take over its name or callback.
    Capture first, second;
    utils::captureScreen(first.callback(), "first.png");
    utils::captureScreen(second.callback(), "second.jpg");
    frame();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(first.path, inWritable("first.png"));
    EXPECT_EQ(second.path, inWritable("second.jpg"));
    EXPECT_TRUE(first.succeeded && second.succeeded);

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(second.path));
    // The format follows the extension of the requested name: .jpg gives a JPG, where the first
    // test got a PNG from .png.
    EXPECT_EQ(image->getFileType(), Image::Format::JPG);
    image->release();
    EXPECT_TRUE(std::filesystem::exists(first.path));
}

TEST_F(ScreenCaptureTest, AnEmptyCallbackStillWritesAndAnAbsoluteNameIsKept) {
    // This absolute path lies inside the writable folder, which is why it is accepted. It must
    // come back unchanged, without the folder put in front a second time.
    const std::string absolute = inWritable("absolute.png");
    utils::captureScreen(nullptr, "quiet.png");
    Capture capture;
    utils::captureScreen(capture.callback(), absolute);
    frame();
    EXPECT_TRUE(std::filesystem::exists(inWritable("quiet.png")));
    EXPECT_EQ(capture.path, absolute);
    EXPECT_TRUE(capture.succeeded);
}

TEST_F(ScreenCaptureTest, RefusedNamesAndFailedWritesAreReported) {
    TempDir elsewhere;
    // Three ways to miss the folder: climbing out with "..", an absolute path into another folder,
    // and an empty name.
    for (const std::string& name : {std::string("../escape.png"), elsewhere.str() + "/abs.png", std::string()}) {
        LogCapture log;
        Capture capture;
        utils::captureScreen(capture.callback(), name);
        EXPECT_EQ(capture.calls, 1) << name;  // at once
        EXPECT_FALSE(capture.succeeded) << name;
        EXPECT_TRUE(log.contains("refused a path outside the writable folder")) << name;
        // A refused request must not stay queued, or this frame would raise the count to 2.
        frame();
        EXPECT_EQ(capture.calls, 1) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "abs.png"));

    // This name stays within the writable folder, but its subfolder does not exist, so the write
    // itself fails. The callback still comes once, with the full path that was tried.
    Capture unwritable;
    utils::captureScreen(unwritable.callback(), "no-such-folder/screen.png");
    frame();
    EXPECT_EQ(unwritable.calls, 1);
    EXPECT_FALSE(unwritable.succeeded);
    EXPECT_EQ(unwritable.path, inWritable("no-such-folder/screen.png"));
}

TEST(ScreenCaptureWithoutView, IsRefusedAtOnce) {
    Director* director = Director::getInstance();
    // There is no fixture here, so this relies on earlier tests having left the Director without a
    // view.
    ASSERT_EQ(director->getOpenGLView(), nullptr);
    LogCapture log;
    Capture capture;
    utils::captureScreen(capture.callback(), "screen.png");
    EXPECT_EQ(capture.calls, 1);
    EXPECT_FALSE(capture.succeeded);
    EXPECT_TRUE(log.contains("no GL view"));
    // No fixture tears the engine down after this test, so it clears the state left by using the
    // Director.
    resetEngine();
}

TEST(FindChildren, CollectsEveryMatchInOrder) {
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* other = Node::create();
    Node* leaf = Node::create();
    root->addChild(a, 0, "item");
    root->addChild(other, 0, "other");
    root->addChild(b, 0, "item");
    other->addChild(leaf, 0, "item");

    // A plain name matches direct children only, in the order they were added. The leaf is also
    // called "item" but sits one level deeper, so it is left out.
    EXPECT_EQ(utils::findChildren(*root, "item"), (std::vector<Node*>{a, b}));
    // A leading "//" searches every level, which adds the leaf to a and b. Only the number and the
    // leaf's presence are checked, not the order.
    const std::vector<Node*> everywhere = utils::findChildren(*root, "//item");
    EXPECT_EQ(everywhere.size(), 3u);
    EXPECT_NE(std::find(everywhere.begin(), everywhere.end(), leaf), everywhere.end());
    // A slash steps down one level: first to the child "other", then to its child "item".
    EXPECT_EQ(utils::findChildren(*root, "other/item"), (std::vector<Node*>{leaf}));
    EXPECT_TRUE(utils::findChildren(*root, "nothing").empty());
    // The starting node is not a candidate: the leaf bears the name itself, yet the result is
    // empty.
    EXPECT_TRUE(utils::findChildren(*leaf, "item").empty());
}

}  // namespace
}  // namespace ge::test
