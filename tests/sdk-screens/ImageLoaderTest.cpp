// Pictures from the local SDK server: PNGs are shown and kept, anything
// else (an error status, text, a huge body, another scheme) shows nothing,
// and a view shows only its latest address's picture.
#include "ScreensFixture.h"
#include "views/ImageLoader.h"

#include <filesystem>
#include <set>

#include "foundation/PrivateFiles.h"

namespace screentest {
namespace {

using ImageLoading = ScreensFixture;

TEST_F(ImageLoading, PngsAreShownAndKeptOtherRepliesShowNothing) {
    const std::string png = solidPng(8, 6, 1, 2, 3);
    server.reply("/icons/a.png", {200, "image/png", png});
    server.reply("/icons/missing.png", {404, "text/plain", "no"});
    server.reply("/icons/text.png", {200, "text/plain", "not a picture"});
    server.reply("/icons/huge.png", {200, "image/png", png + std::string(ui::ImageLoader::kMaxBytes, 'x')});
    server.reply("/icons/cut.png", {200, "image/png", png, std::chrono::milliseconds(0), true});
    struct Case {
        std::string url;
        bool shown;
    } cases[] = {
        {server.baseURL() + "/icons/a.png", true},
        {server.baseURL() + "/icons/missing.png", false},
        {server.baseURL() + "/icons/text.png", false},
        {server.baseURL() + "/icons/huge.png", false},
        {server.baseURL() + "/icons/cut.png", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"not an address", false},
    };
    for (const Case& c : cases) {
        auto view = ui::RemoteImageView::create({0, 0, 42, 42});
        view->setImageURL(c.url);
        settle();
        EXPECT_EQ(view->image() != nullptr, c.shown) << c.url;
        if (c.shown) {
            EXPECT_EQ(view->image()->pixelWidth(), 8);
        }
    }
    // A kept picture shows at once, without another fetch.
    size_t fetches = ui::ImageLoader::shared().fetchCount();
    auto again = ui::RemoteImageView::create();
    again->setImageURL(cases[0].url);
    EXPECT_NE(again->image(), nullptr);
    EXPECT_EQ(ui::ImageLoader::shared().fetchCount(), fetches);
}

TEST_F(ImageLoading, AViewShowsOnlyItsLatestAddressAndFetchesAreShared) {
    server.reply("/icons/slow.png", {200, "image/png", solidPng(4, 4, 9, 9, 9), std::chrono::milliseconds(200)});
    server.reply("/icons/fast.png", {200, "image/png", solidPng(2, 2, 9, 9, 9)});
    auto reused = ui::RemoteImageView::create();
    auto other = ui::RemoteImageView::create();
    reused->setImageURL(server.baseURL() + "/icons/slow.png");
    other->setImageURL(server.baseURL() + "/icons/slow.png");
    reused->setImageURL(server.baseURL() + "/icons/fast.png");  // the cell was reused for another row
    settle();
    ASSERT_NE(reused->image(), nullptr);
    EXPECT_EQ(reused->image()->pixelWidth(), 2) << "the late picture of the old address is not shown";
    ASSERT_NE(other->image(), nullptr);
    EXPECT_EQ(requestsTo("/icons/slow.png").size(), 1u) << "one fetch for two views";
}

// The pictures kept in memory are the most recently used ones: past the
// limit the least recently used goes and is fetched again when asked for.
TEST_F(ImageLoading, KeptPicturesAreTheMostRecentlyUsed) {
    ui::ImageLoader::shared().setLimits({2, 512, 32u << 20});
    for (const char* name : {"a", "b", "c"}) {
        server.reply(std::string("/icons/") + name + ".png", {200, "image/png", solidPng(2, 2, 1, 2, 3)});
    }
    auto load = [&](const char* name) {
        auto view = ui::RemoteImageView::create();
        view->setImageURL(server.baseURL() + "/icons/" + name + ".png");
        settle();
        return view->image() != nullptr;
    };
    ASSERT_TRUE(load("a"));
    ASSERT_TRUE(load("b"));
    ASSERT_TRUE(load("a"));  // a use: "b" is now the least recent
    ASSERT_TRUE(load("c"));
    const size_t fetches = ui::ImageLoader::shared().fetchCount();
    EXPECT_EQ(fetches, 3u);
    ASSERT_TRUE(load("a"));
    EXPECT_EQ(ui::ImageLoader::shared().fetchCount(), fetches) << "kept";
    ASSERT_TRUE(load("b"));
    EXPECT_EQ(ui::ImageLoader::shared().fetchCount(), fetches + 1) << "let go, fetched again";
}

// The cache folder keeps its bound across runs: what earlier runs left past
// it goes at the first load, least recently used first, and each new
// picture's file takes the place of the least recently used one.
TEST_F(ImageLoading, TheCacheFolderStaysWithinItsBoundAcrossRuns) {
    namespace fs = std::filesystem;
    const std::string folder = platform::files::privateFolder("image-cache");
    ASSERT_TRUE(platform::files::ensurePrivateFolder(folder));
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 40; ++i) {
        const std::string path = folder + "earlier-" + std::to_string(i) + ".png";
        ASSERT_TRUE(platform::files::writePrivateFile(path, std::string(100, 'x')));
        fs::last_write_time(path, now - std::chrono::hours(100 - i));  // 39 is the most recent
    }
    ui::ImageLoader::shared().setLimits({4, 10, 32u << 20});
    server.reply("/icons/new.png", {200, "image/png", solidPng(2, 2, 1, 2, 3)});
    auto view = ui::RemoteImageView::create();
    view->setImageURL(server.baseURL() + "/icons/new.png");
    settle();
    ASSERT_NE(view->image(), nullptr);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left.size(), 10u);
    EXPECT_TRUE(fs::exists(view->image()->path()));
    for (int i = 31; i < 40; ++i) EXPECT_EQ(left.count("earlier-" + std::to_string(i) + ".png"), 1u) << i;

    // A bound in bytes holds the same way.
    ui::ImageLoader::shared().reset();
    ui::ImageLoader::shared().setLimits({4, 512, 450});
    view->setImageURL(server.baseURL() + "/icons/new.png");
    settle();
    ASSERT_NE(view->image(), nullptr);
    uint64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
    EXPECT_LE(bytes, 450u);
    EXPECT_TRUE(fs::exists(view->image()->path()));
}

}  // namespace
}  // namespace screentest
